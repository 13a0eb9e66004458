#include "webengine/shownfileholds.h"

#include "shownin.h"
#include "support/tempfolder.h"

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Held
{
    QUrl address;
    Refusal refusal = Refusal::None;
};

Held holdOf(ShownFileHolds &holds, const std::string &path, ShownFileHolds::Place place,
            const char *page)
{
    Held held;
    held.address = holds.hold(QString::fromStdString(path), ShownKind::Shown, place,
                              QString::fromLatin1(page), held.refusal);
    return held;
}

std::string pathOf(const Held &held)
{
    return held.address.toLocalFile().toStdString();
}

} // namespace

// A video's copy was made whole again for each element naming it and for each showing of its
// page: a page of a long video reloaded a few times filled the disk by gigabytes. A file named
// again, by any name, is held once for its page, and is read as it stands, nothing copied.
TEST(ShownFileHoldsTest, AFileNamedAgainByAnyNameIsHeldOnceAndReadAsItStands)
{
    TempFolder folder;
    const std::string video = folder.write("site/v.webm", std::string(300000, 'v'));
    std::filesystem::create_symlink("v.webm", folder.file("site/linked.webm"));
    std::filesystem::create_directories(folder.file("holds"));
    ShownFileHolds holds(QString::fromStdString(folder.file("holds")));

    const Held first = holdOf(holds, video, ShownFileHolds::Place::FlatInParts, "d1");
    const Held again = holdOf(holds, video, ShownFileHolds::Place::FlatInParts, "d1");
    const Held linked =
        holdOf(holds, folder.file("site/linked.webm"), ShownFileHolds::Place::FlatInParts, "d1");
    ASSERT_EQ(first.refusal, Refusal::None);
    EXPECT_EQ(again.address, first.address);
    EXPECT_EQ(linked.address, first.address);
    EXPECT_EQ(shownIn(folder.file("holds")).size(), 1u);

    std::ofstream(video, std::ios::app) << "more";
    EXPECT_EQ(TempFolder::read(pathOf(first)).size(), 300004u);
    struct stat link
    {
    };
    ASSERT_EQ(::lstat(shownIn(folder.file("holds")).front().c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// What was copied for a page stayed after the page had gone: a sound's or video's copy for ten
// minutes, any other's for a minute when the engine did not come for it. Another document shown
// in the page takes every hold made for the one before at once (while the number a link led to
// still holds its file a while, for an open of the link under way), and one made for that
// document meanwhile is not kept.
TEST(ShownFileHoldsTest, HoldsGoWithTheDocumentTheyWereMadeFor)
{
    TempFolder folder;
    const std::string image = folder.write("site/i.png", "picture");
    const std::string sound = folder.write("site/a.wav", std::string(100000, 'a'));
    std::filesystem::create_directories(folder.file("holds"));
    ShownFileHolds holds(QString::fromStdString(folder.file("holds")));
    holds.pageShown(QStringLiteral("d1"));
    const Held shown = holdOf(holds, image, ShownFileHolds::Place::Flat, "d1");
    ASSERT_EQ(shown.refusal, Refusal::None);
    ASSERT_EQ(holdOf(holds, sound, ShownFileHolds::Place::FlatInParts, "d1").refusal,
              Refusal::None);
    ASSERT_EQ(holdOf(holds, image, ShownFileHolds::Place::UnderItsPath, "d1").refusal,
              Refusal::None);
    ASSERT_EQ(shownIn(folder.file("holds")).size(), 3u);
    const std::filesystem::path number = std::filesystem::read_symlink(pathOf(shown));

    holds.pageShown(QStringLiteral("d2"));
    EXPECT_TRUE(shownIn(folder.file("holds")).empty());
    EXPECT_LT(::open(pathOf(shown).c_str(), O_RDONLY | O_CLOEXEC), 0);
    EXPECT_EQ(TempFolder::read(number.string()), "picture");
    // The one shown before asks late; the one shown now may ask before it is known to be shown.
    EXPECT_EQ(holdOf(holds, image, ShownFileHolds::Place::Flat, "d1").refusal, Refusal::Denied);
    EXPECT_TRUE(shownIn(folder.file("holds")).empty());
    EXPECT_EQ(holdOf(holds, image, ShownFileHolds::Place::Flat, "d3").refusal, Refusal::None);
    EXPECT_EQ(shownIn(folder.file("holds")).size(), 1u);
    holds.pageShown(QString());
    EXPECT_TRUE(shownIn(folder.file("holds")).empty());
}
