#include "platform/pinnedfile.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string readAll(int fd)
{
    std::string bytes;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
}

} // namespace

TEST(PathLiesIn, AFolderHoldsItselfAndWhatLiesBelowIt)
{
    const struct
    {
        const char *path;
        const char *folder;
        bool in;
    } cases[] = {
        {"/srv/www/a.html", "/srv/www", true},  {"/srv/www/a.html", "/srv/www/", true},
        {"/srv/www", "/srv/www", true},         {"/srv/wwwx/a.html", "/srv/www", false},
        {"/srv/a.html", "/srv/www", false},     {"/anything", "/", true},
        {"/srv/www/a.html", "", false},         {"", "/", false},
        {"/SRV/www/a.html", "/srv/www", false},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(pathLiesIn(entry.path, entry.folder), entry.in)
            << entry.path << " in " << entry.folder;
}

// A path judged first and opened afterwards may lead elsewhere by then: the held file is the
// one opened, whatever its path leads to when it is.
TEST(PinnedFile, TheFileJudgedIsTheFileRead)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string judged = folder.write("pub/page.html", "judged\n");
    const std::string other = folder.write("other.html", "other\n");
    PinnedFile file;
    int error = 0;
    ASSERT_TRUE(file.pin(judged, error)) << error;
    EXPECT_EQ(file.realPath(), judged);
    std::filesystem::rename(judged, folder.file("pub/moved.html"));
    ASSERT_EQ(::symlink(other.c_str(), judged.c_str()), 0);
    const int fd = file.openForReading(error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(readAll(fd), "judged\n");
    ::close(fd);

    // Through a symbolic link, the file it leads to is held and judged by where it lies.
    PinnedFile linked;
    ASSERT_TRUE(linked.pin(judged, error));
    EXPECT_EQ(linked.realPath(), other);

    PinnedFile missing;
    EXPECT_FALSE(missing.pin(folder.file("none.html"), error));
    EXPECT_EQ(error, ENOENT);
}

TEST(PinnedFile, OnlyWhatEveryUserMayReachAndReadIsOpenToEveryone)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string open = folder.write("pub/open.html", "o\n");
    const std::string closed = folder.write("pub/closed.html", "c\n");
    const std::string hidden = folder.write("home/hidden.html", "h\n");
    const std::string deep = folder.write("home/deeper/deep.html", "d\n");
    ::chmod(open.c_str(), 0644);
    ::chmod(closed.c_str(), 0640);
    ::chmod(hidden.c_str(), 0644);
    ::chmod(deep.c_str(), 0644);
    ::chmod(folder.file("pub").c_str(), 0711); // searchable, not listable: enough
    ::chmod(folder.file("home").c_str(), 0750);
    ::chmod(folder.file("home/deeper").c_str(), 0755);
    const struct
    {
        std::string path;
        bool everyone;
    } cases[] = {
        {open, true}, {closed, false}, {hidden, false}, {deep, false}, {folder.file("pub"), false},
    };
    for (const auto &entry : cases) {
        PinnedFile file;
        int error = 0;
        ASSERT_TRUE(file.pin(entry.path, error)) << entry.path;
        EXPECT_EQ(file.openToEveryone(), entry.everyone) << entry.path;
        // Inside a folder it was given, a page may lead anywhere below it.
        EXPECT_TRUE(linkedFileMayBeRead(file, {folder.path()})) << entry.path;
        EXPECT_EQ(linkedFileMayBeRead(file, {folder.file("pub"), "/nowhere"}),
                  entry.everyone || entry.path.starts_with(folder.file("pub")))
            << entry.path;
    }
    // A folder held is no file to read.
    PinnedFile pub;
    int error = 0;
    ASSERT_TRUE(pub.pin(folder.file("pub"), error));
    EXPECT_EQ(pub.openForReading(error), -1);
    EXPECT_EQ(error, EISDIR);
}
