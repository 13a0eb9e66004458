#include "platform/fileservices.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
// was opened: it is reported, never handed over as the file; by the reader into a buffer of
// the file's size too.
TEST(FileServices, AFileWhoseSizeChangesUnderTheReadIsReported)
{
    TempFolder folder;
    for (bool intoBuffer : {false, true}) {
        for (off_t newSize : {off_t{10}, off_t{100000}, off_t{300000}}) {
            SCOPED_TRACE(testing::Message() << newSize << (intoBuffer ? " into a buffer" : ""));
            const std::string path = folder.write("changing.txt", std::string(100000, 'a'));
            struct stat status;
            int error = 0;
            ReadStep step = ReadStep::Read;
            const int fd = openRegularFile(path, status, error, &step);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::truncate(path.c_str(), newSize), 0);
            std::string bytes;
            bool read = false;
            if (intoBuffer) {
                bytes.assign(static_cast<size_t>(status.st_size), 'x');
                read = readOpenFileExactly(fd, bytes.data(), bytes.size(), error, &step);
            } else {
                read = readOpenFile(fd, status, bytes, error, &step);
            }
            ::close(fd);
            if (newSize == status.st_size) {
                EXPECT_TRUE(read);
                EXPECT_EQ(bytes, std::string(100000, 'a'));
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_EQ(step, ReadStep::Changed);
            EXPECT_EQ(error, EIO);
            if (!intoBuffer) {
                EXPECT_TRUE(bytes.empty());
            }
        }
    }
}

// A copy of a private file was made readable by everyone and narrowed only after it was made:
// whoever opened it in between read on as the copy was written.
TEST(FileServices, ACopyIsMadeReadableByNoMoreThanItsSource)
{
    const mode_t oldMask = ::umask(022);
    const bool root = ::geteuid() == 0;
    constexpr gid_t kOtherGroup = 65534;
    struct Case
    {
        const char *name;
        mode_t sourceMode;
        bool sourceOtherGroup; // as root only
        bool folderOtherGroup; // the folder is set-group-ID with that group (as root only)
        mode_t copyMode;
    };
    std::vector<Case> cases = {
        {"a private source", 0600, false, false, 0600},
        {"a source its group reads", 0640, false, false, 0640},
        {"a source everyone reads", 0644, false, false, 0644},
        {"a source only its owner cannot read", 0044, false, false, 0644},
    };
    if (root) {
        cases.push_back({"a source another group reads", 0640, true, false, 0600});
        cases.push_back({"a folder that gives the source's group", 0640, true, true, 0640});
        cases.push_back({"a folder that gives another group", 0640, false, true, 0600});
    }
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder;
        const std::string source = folder.write("source.css", "body { }\n");
        const std::string out = folder.file("out");
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(source.c_str(), test.sourceMode), 0);
        if (test.sourceOtherGroup) {
            ASSERT_EQ(::chown(source.c_str(), 0, kOtherGroup), 0);
        }
        if (test.folderOtherGroup) {
            ASSERT_EQ(::chown(out.c_str(), 0, kOtherGroup), 0);
            ASSERT_EQ(::chmod(out.c_str(), 02755), 0);
        }
        struct stat status
        {
        };
        ASSERT_EQ(::stat(source.c_str(), &status), 0);
        const int fd = ::open((out + "/copy.css").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              copyCreationMode(status, out));
        ASSERT_GE(fd, 0);
        struct stat made
        {
        };
        ASSERT_EQ(::fstat(fd, &made), 0);
        EXPECT_EQ(made.st_mode & 07777, test.copyMode);
        // Nothing is left for the narrowing to take.
        EXPECT_TRUE(limitReadersTo(fd, status));
        struct stat settled
        {
        };
        ASSERT_EQ(::fstat(fd, &settled), 0);
        EXPECT_EQ(settled.st_mode & 07777, test.copyMode);
        ::close(fd);
    }
    ::umask(oldMask);
}
