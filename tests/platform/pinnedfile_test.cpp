#include "platform/pinnedfile.h"

#include "support/fileattributes.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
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

// A class of the mode with less than the others class refuses its users what others may do:
// the group's members of a 0705 folder or a 0604 file (nobody in nogroup), as its owner those
// of a 0244 file.
TEST(PinnedFile, OnlyWhatEveryUserMayReachAndReadIsOpenToEveryone)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string open = folder.write("pub/open.html", "o\n");
    const std::string closed = folder.write("pub/closed.html", "c\n");
    const std::string hidden = folder.write("home/hidden.html", "h\n");
    const std::string deep = folder.write("home/deeper/deep.html", "d\n");
    const std::string groupFolder = folder.write("group/in.html", "g\n");
    const std::string groupFile = folder.write("pub/group.html", "g\n");
    const std::string ownerFile = folder.write("pub/owner.html", "o\n");
    for (const auto &[path, mode] : std::vector<std::pair<std::string, mode_t>>{
             {open, 0644},
             {closed, 0640},
             {hidden, 0644},
             {deep, 0644},
             {groupFolder, 0644},
             {groupFile, 0604},
             {ownerFile, 0244},
             {folder.file("pub"), 0711}, // searchable, not listable: enough
             {folder.file("home"), 0750},
             {folder.file("home/deeper"), 0755},
             {folder.file("group"), 0705}})
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    const struct
    {
        std::string path;
        bool everyone;
    } cases[] = {
        {open, true},         {closed, false},    {hidden, false},    {deep, false},
        {groupFolder, false}, {groupFile, false}, {ownerFile, false}, {folder.file("pub"), false},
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

// The walk finds the place the system would, one name at a time: each link met is named, and
// a name that cannot be reached fails as an open would.
TEST(PinnedFile, TheWalkFindsWhereAPathLeadsAndNamesEachLinkOnTheWay)
{
    TempFolder folder;
    const std::string page = folder.write("site/docs/page.html", "p\n");
    const std::string root = std::filesystem::canonical(folder.path());
    ASSERT_EQ(::symlink("docs", folder.file("site/d").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/site/d/page.html").c_str(), folder.file("site/abs.html").c_str()),
              0);
    ASSERT_EQ(::symlink("abs.html", folder.file("site/chain.html").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", folder.file("site/loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", folder.file("site/loop2").c_str()), 0);
    const std::string real = root + "/site/docs/page.html";
    const struct
    {
        std::string path;
        std::string realPath; // empty: the pin fails with error
        size_t links;
        int error;
    } cases[] = {
        {page, real, 0, 0},
        {folder.file("site/d/page.html"), real, 1, 0},
        {folder.file("site/chain.html"), real, 3, 0},
        {folder.file("site/docs/../docs/./page.html"), real, 0, 0},
        {folder.file("site/d/../docs/page.html"), real, 1, 0}, // ".." from where the link led
        {folder.file("site/docs/page.html/"), "", 0, ENOTDIR},
        {folder.file("site/docs/page.html/x"), "", 0, ENOTDIR},
        {folder.file("site/loop1"), "", 0, ELOOP},
        {folder.file("site/none.html"), "", 0, ENOENT},
        {folder.file("site/docs/"), root + "/site/docs", 0, 0},
        {"/", "/", 0, 0},
        {"/..", "/", 0, 0},
    };
    for (const auto &entry : cases) {
        PinnedFile file;
        int error = 0;
        const bool pinned = file.pin(entry.path, error);
        EXPECT_EQ(pinned, !entry.realPath.empty()) << entry.path;
        if (!pinned) {
            EXPECT_EQ(error, entry.error) << entry.path;
            continue;
        }
        EXPECT_EQ(file.realPath(), entry.realPath) << entry.path;
        EXPECT_EQ(file.links().size(), entry.links) << entry.path;
    }
    PinnedFile chained;
    int error = 0;
    ASSERT_TRUE(chained.pin(folder.file("site/chain.html"), error));
    ASSERT_EQ(chained.links().size(), 3u);
    EXPECT_EQ(chained.links()[0].path, root + "/site/chain.html");
    EXPECT_EQ(chained.links()[1].target, root + "/site/d/page.html");
    EXPECT_EQ(chained.links()[2].path, root + "/site/d");
    EXPECT_EQ(chained.leafName(), "page.html");
    EXPECT_GE(chained.folderDescriptor(), 0);

    // A relative path walks from the working folder.
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.file("site"));
    PinnedFile relative;
    EXPECT_TRUE(relative.pin("d/page.html", error));
    EXPECT_EQ(relative.realPath(), real);
    std::filesystem::current_path(was);
}

// Another user's link leads only to that user's own files; a link in a sticky folder every
// user may write is followed only when it is the runner's or the folder owner's.
TEST(PinnedFile, AnotherUsersLinkIsJudgedByWhoseFileItLeadsTo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give files to another user";
    const uid_t nobody = 65534;
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string mine = folder.write("mine.html", "root's\n");
    const std::string theirs = folder.write("up/theirs.html", "nobody's\n");
    ASSERT_EQ(::chown(folder.file("up").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(theirs.c_str(), nobody, nobody), 0);
    const auto linkOf = [&](const std::string &name, const std::string &to, uid_t owner) {
        const std::string link = folder.file(name);
        EXPECT_EQ(::symlink(to.c_str(), link.c_str()), 0);
        EXPECT_EQ(::lchown(link.c_str(), owner, owner), 0);
        return link;
    };
    const struct
    {
        std::string path;
        bool foreign;
    } cases[] = {
        {linkOf("up/a.html", mine, nobody), true},
        {linkOf("up/b.html", theirs, nobody), false},
        {linkOf("c.html", mine, 0), false},
        {linkOf("d.html", theirs, 0), false},
        {linkOf("e.html", folder.file("up/a.html"), 0), true}, // root's link to nobody's link
    };
    for (const auto &entry : cases) {
        PinnedFile file;
        int error = 0;
        ASSERT_TRUE(file.pin(entry.path, error)) << entry.path;
        EXPECT_EQ(file.foreignLink() != nullptr, entry.foreign) << entry.path;
        if (entry.foreign) {
            EXPECT_EQ(file.foreignLink()->owner, nobody);
        }
    }

    const std::string shared = folder.file("shared");
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string planted = linkOf("shared/planted.html", mine, nobody);
    PinnedFile file;
    int error = 0;
    EXPECT_FALSE(file.pin(planted, error));
    EXPECT_EQ(error, EACCES);
    EXPECT_TRUE(file.pin(linkOf("shared/own.html", mine, 0), error));
}

// A walk that passes through a folder and leaves it again by ".." looked a name up there all
// the same: whether it found it tells what that folder holds. Every folder the walk looked a
// name up in is judged, whether the walk ended well or not, beside a held folder too.
TEST(PinnedFile, EveryFolderAWalkLooksANameUpInIsJudged)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string root = std::filesystem::canonical(folder.path());
    folder.write("open/page.html", "p\n");
    folder.write("closed/inside/x.html", "x\n");
    std::filesystem::create_directories(folder.file("given"));
    std::filesystem::permissions(folder.file("closed"), std::filesystem::perms(0700));
    ASSERT_EQ(::symlink("../closed/gone/../../open/page.html", folder.file("given/l.html").c_str()),
              0);
    const std::vector<std::string> given = {root + "/given"};
    const struct
    {
        std::string path;
        bool held;
        std::string closed; // the folder judged closed, empty for none
    } cases[] = {
        {folder.file("open/page.html"), true, ""},
        {folder.file("open/none.html"), false, ""},
        {folder.file("closed/inside/../../open/page.html"), true, root + "/closed"},
        {folder.file("closed/gone/../../open/page.html"), false, root + "/closed"},
        {folder.file("closed/inside/x.html"), true, root + "/closed"},
        {folder.file("given/l.html"), false, root + "/closed"},
        {folder.file("given/none.html"), false, ""},
    };
    for (const auto &entry : cases) {
        PinnedFile file;
        int error = 0;
        EXPECT_EQ(file.pin(entry.path, error), entry.held) << entry.path;
        EXPECT_EQ(closedFolderOnWalk(file, given), entry.closed) << entry.path;
        EXPECT_EQ(closedFolderOnWalk(file, {root}), "") << entry.path;
    }
    // Beside a held folder, the walk goes on with what the folder's own walk looked at.
    PinnedFile open;
    PinnedFile beside;
    int error = 0;
    ASSERT_TRUE(open.pin(folder.file("closed/inside/../../open"), error));
    EXPECT_TRUE(beside.pinBeside(open, "page.html", error));
    EXPECT_EQ(beside.realPath(), root + "/open/page.html");
    EXPECT_EQ(closedFolderOnWalk(beside, given), root + "/closed");
    PinnedFile plain;
    ASSERT_TRUE(plain.pin(folder.file("open"), error));
    EXPECT_FALSE(beside.pinBeside(plain, "none.html", error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(closedFolderOnWalk(beside, given), "");
}

// An ACL entry naming a user or a group, or a mask, with less than the others class refused
// those users what the mode (0755, 0644) lets every other user do: a place nobody may not
// enter or read is closed as a 0700 folder is. An ACL that grants every entry is no such
// entry.
TEST(PinnedFile, AnAclEntryWithLessThanTheOthersClassClosesThePlace)
{
    TempFolder folder(TempFolder::Readers::Everyone);
    const std::string root = std::filesystem::canonical(folder.path());
    const auto withAcl = [](const std::string &path, const std::string &entries) {
        const std::string command = "setfacl -m '" + entries + "' '" + path + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    for (const char *name : {"user", "group", "mask", "granted", "pub"})
        folder.write(std::string(name) + "/p.html", "p\n");
    const std::string refused = folder.write("pub/refused.html", "r\n");
    const std::string readable = folder.write("pub/readable.html", "r\n");
    if (!withAcl(folder.file("user"), "u:65534:---"))
        GTEST_SKIP() << "no ACL can be set here (setfacl missing, or a file system without ACLs)";
    ASSERT_TRUE(withAcl(folder.file("group"), "g:65534:r--"));
    ASSERT_TRUE(withAcl(folder.file("mask"), "u:65534:rwx,m::rw-"));
    ASSERT_TRUE(withAcl(folder.file("granted"), "u:65534:r-x,g:65534:--x"));
    ASSERT_TRUE(withAcl(refused, "u:65534:---"));
    ASSERT_TRUE(withAcl(readable, "u:65534:r--"));
    const struct
    {
        std::string path;
        bool everyone;
        std::string closed; // the folder judged closed, empty for none
    } cases[] = {
        {folder.file("user/p.html"), false, root + "/user"},
        {folder.file("group/p.html"), false, root + "/group"},
        {folder.file("mask/p.html"), false, root + "/mask"},
        {folder.file("granted/p.html"), true, ""},
        {refused, false, ""},
        {readable, true, ""},
        {folder.file("user/missing.html"), false, root + "/user"},
    };
    const std::vector<std::string> given = {root + "/elsewhere"};
    for (const auto &entry : cases) {
        PinnedFile file;
        int error = 0;
        (void)file.pin(entry.path, error);
        EXPECT_EQ(file.openToEveryone(), entry.everyone) << entry.path;
        EXPECT_EQ(linkedFileMayBeRead(file, given), entry.everyone) << entry.path;
        EXPECT_EQ(closedFolderOnWalk(file, given), entry.closed) << entry.path;
    }
}

namespace {

// Whether uid (in his groups) may open path for reading, tried by a process of his: the
// system's own judgement.
bool systemLetsRead(uid_t uid, const std::string &path, bool folder)
{
    const UserReach user = UserReach::of(uid);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 ||
            ::setgid(user.groups.empty() ? uid : user.groups.front()) != 0 || ::setuid(uid) != 0)
            _exit(2);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        if (fd < 0)
            _exit(1);
        if (folder && ::faccessat(fd, ".", X_OK, 0) != 0)
            _exit(1);
        _exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

// Another user's target list may name only what he may read himself: a user's reach is judged
// on the walk as the system judges his access, by the owner, group and others classes and by
// the ACL's named users and groups within its mask, each folder on the way searched.
TEST(PinnedFile, AUsersReachIsJudgedAsTheSystemJudgesHisAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give files to another user and act as him";
    const uid_t nobody = 65534;
    const UserReach user = UserReach::of(nobody);
    if (user.groups.empty())
        GTEST_SKIP() << "the user database knows no user 65534 here";
    const gid_t group = user.groups.front();
    struct Case
    {
        const char *name;
        mode_t folderMode;
        gid_t folderGroup; // 0: root's
        mode_t mode;
        uid_t owner;
        gid_t fileGroup;
        const char *acl; // setfacl arguments for the file; null: none
        bool folder;     // the place held is a folder
    };
    const Case cases[] = {
        {"everyone's", 0755, 0, 0644, 0, 0, nullptr, false},
        {"root's group's", 0755, 0, 0640, 0, 0, nullptr, false},
        {"his group's", 0755, 0, 0640, 0, group, nullptr, false},
        {"his own", 0755, 0, 0600, nobody, group, nullptr, false},
        {"his group refused, others let in", 0755, 0, 0604, 0, group, nullptr, false},
        {"in a folder closed to him", 0700, 0, 0644, 0, 0, nullptr, false},
        {"in a folder only searched", 0711, 0, 0644, 0, 0, nullptr, false},
        {"in his group's folder", 0750, group, 0644, 0, 0, nullptr, false},
        {"named in an ACL", 0755, 0, 0600, 0, 0, "u:65534:r--", false},
        {"named in an ACL, refused", 0755, 0, 0644, 0, 0, "u:65534:---", false},
        {"his group in an ACL", 0755, 0, 0600, 0, 0, "g:65534:r--", false},
        {"named in an ACL, masked", 0755, 0, 0600, 0, 0, "u:65534:r--,m::---", false},
        {"a folder he may list", 0755, 0, 0755, 0, 0, nullptr, true},
        {"a folder he may only search", 0755, 0, 0711, 0, 0, nullptr, true},
        {"a folder of his group", 0755, 0, 0750, 0, group, nullptr, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        TempFolder folder(TempFolder::Readers::Everyone);
        const std::string place =
            test.folder ? folder.file("way/place/") : folder.file("way/place");
        if (test.folder)
            std::filesystem::create_directories(place);
        else
            folder.write("way/place", "text");
        ASSERT_EQ(::chown(place.c_str(), test.owner, test.fileGroup), 0);
        ASSERT_EQ(::chmod(place.c_str(), test.mode), 0);
        ASSERT_EQ(::chown(folder.file("way").c_str(), 0, test.folderGroup), 0);
        ASSERT_EQ(::chmod(folder.file("way").c_str(), test.folderMode), 0);
        if (test.acl != nullptr && !setAcl("-m " + std::string(test.acl), place))
            continue; // no ACLs here: the mode's cases still count
        PinnedFile held;
        held.judgeFor(&user);
        int error = 0;
        ASSERT_TRUE(held.pin(place, error)) << error;
        EXPECT_EQ(held.readableByUser(), systemLetsRead(nobody, place, test.folder));
    }
}
