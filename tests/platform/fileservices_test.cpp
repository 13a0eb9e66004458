#include "platform/fileservices.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileServices, ReadWholeFileReadsEveryByte)
{
    TempFolder folder;
    // Larger than one read buffer, with a NUL inside, so the loop and binary safety both count.
    std::string content(200000, 'x');
    content[70000] = '\0';
    std::string path = folder.write("big.bin", content);
    std::string bytes = "stale";
    int error = 0;
    struct stat info;
    ASSERT_TRUE(readWholeFile(path, bytes, error, nullptr, &info));
    EXPECT_EQ(bytes, content);
    EXPECT_EQ(info.st_size, static_cast<off_t>(content.size()));
}

TEST(FileServices, ReadWholeFileNamesTheFailedStep)
{
    TempFolder folder;
    struct Case
    {
        std::string path;
        int error;
        ReadStep step;
    };
    const Case cases[] = {
        {folder.file("missing"), ENOENT, ReadStep::Open},
        {folder.path(), EISDIR, ReadStep::Inspect},
        {"/dev/null", EINVAL, ReadStep::Inspect},
        {folder.file("fifo"), EINVAL, ReadStep::Inspect}, // refused without waiting for a writer
    };
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = "stale";
        int error = 0;
        ReadStep step = ReadStep::Read;
        EXPECT_FALSE(readWholeFile(c.path, bytes, error, &step));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(step, c.step);
        EXPECT_TRUE(bytes.empty());
    }
}

// A file beyond the caller's limit is refused from its size, before a byte is read: a sparse
// file of 3 GB costs nothing to make and would cost 3 GB to read.
TEST(FileServices, AFileBeyondTheLimitIsRefusedUnread)
{
    TempFolder folder;
    const std::string path = folder.write("sparse.bin", "");
    ASSERT_EQ(::truncate(path.c_str(), 3LL << 30), 0);
    std::string bytes;
    int error = 0;
    ReadStep step = ReadStep::Read;
    EXPECT_FALSE(readWholeFile(path, bytes, error, &step, nullptr, 1u << 20));
    EXPECT_EQ(step, ReadStep::TooLarge);
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(bytes.empty());
    const std::string small = folder.write("small.txt", "12345");
    EXPECT_TRUE(readWholeFile(small, bytes, error, &step, nullptr, 5));
    EXPECT_EQ(bytes, "12345");
    EXPECT_FALSE(readWholeFile(small, bytes, error, &step, nullptr, 4));
    EXPECT_EQ(step, ReadStep::TooLarge);
}

// A file cut short or grown between its size being taken and its end being read is not what
// was opened: it is reported, never handed over as the file.
TEST(FileServices, AFileWhoseSizeChangesUnderTheReadIsReported)
{
    TempFolder folder;
    for (off_t newSize : {off_t{10}, off_t{300000}}) {
        SCOPED_TRACE(newSize);
        const std::string path = folder.write("changing.txt", std::string(100000, 'a'));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat status;
        ASSERT_EQ(::fstat(fd, &status), 0);
        ASSERT_EQ(::truncate(path.c_str(), newSize), 0);
        std::string bytes;
        int error = 0;
        ReadStep step = ReadStep::Read;
        EXPECT_FALSE(readOpenFile(fd, status, bytes, error, &step));
        ::close(fd);
        EXPECT_EQ(step, ReadStep::Changed);
        EXPECT_EQ(error, EIO);
        EXPECT_TRUE(bytes.empty());
    }
}
