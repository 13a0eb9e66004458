#include "platform/fileservices.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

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
