#include "webengine/shownfilecopies.h"

#include "copiesin.h"
#include "support/tempfolder.h"

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Copied
{
    QUrl address;
    Refusal refusal = Refusal::None;
};

Copied copyOf(ShownFileCopies &copies, const std::string &path, ShownFileCopies::Place place,
              const char *page)
{
    Copied copied;
    copied.address = copies.copy(QString::fromStdString(path), ShownKind::Shown, place,
                                 QString::fromLatin1(page), copied.refusal);
    return copied;
}

} // namespace

// A video's copy was made whole again for each element naming it and for each showing of its
// page, the older ones kept for ten minutes: a page of a long video reloaded a few times filled
// the disk by gigabytes. A sound or video the page names again unchanged is read from the copy
// it has; changed, it is copied anew.
TEST(ShownFileCopiesTest, AMediumNamedAgainUnchangedIsReadFromTheCopyItHas)
{
    TempFolder folder;
    const std::string video = folder.write("site/v.webm", std::string(300000, 'v'));
    std::filesystem::create_directories(folder.file("copies"));
    ShownFileCopies inFolder(QString::fromStdString(folder.file("copies")));

    const Copied first = copyOf(inFolder, video, ShownFileCopies::Place::FlatInParts, "d1");
    const Copied again = copyOf(inFolder, video, ShownFileCopies::Place::FlatInParts, "d1");
    ASSERT_EQ(first.refusal, Refusal::None);
    EXPECT_EQ(again.address, first.address);
    EXPECT_EQ(copiesIn(folder.file("copies")).size(), 1u);

    std::ofstream(video, std::ios::app) << "more";
    const Copied changed = copyOf(inFolder, video, ShownFileCopies::Place::FlatInParts, "d1");
    ASSERT_EQ(changed.refusal, Refusal::None);
    EXPECT_NE(changed.address, first.address);
    EXPECT_EQ(TempFolder::read(changed.address.toLocalFile().toStdString()).size(), 300004u);
}

// What was copied for a page stayed after the page had gone: a sound's or video's copy for ten
// minutes, any other's for a minute when the engine did not come for it. Another document shown
// in the page takes every copy made for the one before, and a copy made for that one meanwhile
// is not kept.
TEST(ShownFileCopiesTest, CopiesGoWithTheDocumentTheyWereMadeFor)
{
    TempFolder folder;
    const std::string image = folder.write("site/i.png", "picture");
    const std::string sound = folder.write("site/a.wav", std::string(100000, 'a'));
    std::filesystem::create_directories(folder.file("copies"));
    ShownFileCopies copies(QString::fromStdString(folder.file("copies")));
    copies.pageShown(QStringLiteral("d1"));
    ASSERT_EQ(copyOf(copies, image, ShownFileCopies::Place::Flat, "d1").refusal, Refusal::None);
    ASSERT_EQ(copyOf(copies, sound, ShownFileCopies::Place::FlatInParts, "d1").refusal,
              Refusal::None);
    ASSERT_EQ(copyOf(copies, image, ShownFileCopies::Place::UnderItsPath, "d1").refusal,
              Refusal::None);
    ASSERT_EQ(copiesIn(folder.file("copies")).size(), 3u);

    copies.pageShown(QStringLiteral("d2"));
    EXPECT_TRUE(copiesIn(folder.file("copies")).empty());
    // The one shown before asks late; the one shown now may ask before it is known to be shown.
    EXPECT_EQ(copyOf(copies, image, ShownFileCopies::Place::Flat, "d1").refusal, Refusal::Denied);
    EXPECT_TRUE(copiesIn(folder.file("copies")).empty());
    EXPECT_EQ(copyOf(copies, image, ShownFileCopies::Place::Flat, "d3").refusal, Refusal::None);
    EXPECT_EQ(copiesIn(folder.file("copies")).size(), 1u);
    copies.pageShown(QString());
    EXPECT_TRUE(copiesIn(folder.file("copies")).empty());
}
