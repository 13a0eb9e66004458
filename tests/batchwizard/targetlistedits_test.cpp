/*
 * Tests the list edits, window texts and recent lists of the wizard without opening a window.
 * Targets are built from text and kind, put in a real target list and passed to the edit functions
 * as pointers. A flag edit reports whether anything changed and whether the rows need sorting
 * again, and the list keeps its own unchanged mark, so the tests compare both. The recent-list
 * test works on a plain string array with a maximum count.
 */
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetorder.h"
#include "batchwizard/recentlists.h"
#include "batchwizard/targetlistedits.h"
#include "batchwizard/wizardtexts.h"
#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// A list of targets without rows, made from texts with the kind flags of createTarget.
struct ListFixture
{
    ListFixture(std::initializer_list<std::pair<const char16_t *, uint32_t>> targets)
    {
        // The list owns the targets, and the vector all only borrows them: after deleteTargets()
        // its pointers to deleted targets must not be used.
        list.setOwns(true);
        for (const auto &[text, kind] : targets) {
            Target *target = Job::createTarget(nullptr, text, nullptr,
                                               kind | Job::kTargetNoDisplayData);
            all.push_back(target);
            // Inserts by comparison, so the list's order can differ from that of all. Tests pick
            // targets through all and check positions through the list.
            list.addPointer(target, compareTargetsForList);
        }
        // Building the list marks it changed; the reset leaves only the tested edit to be seen.
        list.setUnchanged(true);
    }
    WizardTargetList list;
    std::vector<Target *> all; // in the order given
};

} // namespace

TEST(WizardTexts, CountsCaptionsAndTitles)
{
    // Only a count of one takes the singular; zero is plural.
    EXPECT_EQ(targetCountText(0), u"0 targets.");
    EXPECT_EQ(targetCountText(1), u"1 target.");
    EXPECT_EQ(targetCountText(12), u"12 targets.");
    EXPECT_EQ(targetPageCaption(1), u"Target List (1)");
    // Without a list file the title ends after the program's name, with no dash.
    EXPECT_EQ(wizardTitle(StrStoreW(u"")), u"Tessaline Pro Batch Wizard");
    EXPECT_EQ(wizardTitle(StrStoreW(u"/tmp/a.lst")), u"Tessaline Pro Batch Wizard - /tmp/a.lst");
    EXPECT_EQ(std::u16string(helpTopicFor(WizardPage::Exclusions)), u"wizard_exclusions_tab.htm");
    EXPECT_EQ(std::u16string(helpTopicFor(WizardPage::BatchProgress)), u"wizard_main.htm");
}

TEST(TargetListEdits, SubfolderFlagTouchesFoldersOnly)
{
    ListFixture files({{u"/a/one.html", Job::kTargetFile}, {u"/a/two.html", Job::kTargetFile}});
    // The flag has no meaning for files, so a selection of files alone changes nothing, asks for
    // no sort and leaves the list's unchanged mark standing.
    const FlagEdit none = setTargetFlags(files.list, files.all, kSetSubfolders, kSortFlags);
    EXPECT_FALSE(none.changed);
    EXPECT_FALSE(none.resort);
    EXPECT_TRUE(files.list.isUnchanged());

    ListFixture mixed({{u"/a", Job::kTargetFolder}, {u"/a/one.html", Job::kTargetFile}});
    // One folder in the selection is enough to report a change, while the file beside it keeps its
    // flags.
    const FlagEdit some = setTargetFlags(mixed.list, mixed.all, kSetSubfolders, kSortFlags);
    EXPECT_TRUE(some.changed);
    EXPECT_TRUE(some.resort);
    EXPECT_FALSE(mixed.list.isUnchanged());
    EXPECT_TRUE(mixed.all[0]->flags & Target::kSubfolders);
    EXPECT_FALSE(mixed.all[1]->flags & Target::kSubfolders);
}

TEST(TargetListEdits, ResortOnlyWhenTheSortedColumnChanged)
{
    struct Case
    {
        uint32_t bits;
        int32_t state;
        bool resort;
    };
    // A sort is needed only if the edit touches the column sorted by. Setting subfolders under
    // kSortFlags needs one, also with the low bit of the state set, but the never-validate flag
    // doesn't, although it is a flag too.
    const Case cases[] = {
        {kClearProcess, kSortProc, true},         {kClearProcess, kSortFullTarget, false},
        {kSetNeverValidate, kSortFlags, false},   {kSetNeverValidate, kSortProc, false},
        {kSetSubfolders, kSortFlags | 1, true},   {kSetSubfolders, kSortProc, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.state);
        // The folder is needed for the kSetSubfolders rows, which would change nothing on files
        // and fail the check for a change.
        ListFixture fixture({{u"/b", Job::kTargetFolder}, {u"/b/x.css", Job::kTargetFile}});
        const FlagEdit edit = setTargetFlags(fixture.list, fixture.all, c.bits, c.state);
        EXPECT_TRUE(edit.changed);
        EXPECT_EQ(edit.resort, c.resort);
    }
}

TEST(TargetListEdits, ProcessOnAllLeavesAnUnchangedListUnchanged)
{
    ListFixture fixture({{u"/a/one.html", Job::kTargetFile}, {u"/a/two.html", Job::kTargetFile}});
    // The first call finds the process flag set and clears it, so it reports a change. The second
    // finds it already clear, and must leave the mark just reset alone.
    EXPECT_TRUE(setProcessOnAll(fixture.list, false, kSortProc).changed);
    fixture.list.setUnchanged(true);
    const FlagEdit again = setProcessOnAll(fixture.list, false, kSortProc);
    EXPECT_FALSE(again.changed);
    EXPECT_TRUE(fixture.list.isUnchanged());
    for (const Target *target : fixture.all)
        EXPECT_FALSE(target->flags & Target::kProcess);
}

TEST(TargetListEdits, OpenInEditorWantsAFileOrAnAddress)
{
    ListFixture fixture({{u"/a", Job::kTargetFolder},
                         {u"/a/b.html", Job::kTargetFile},
                         {u"http://127.0.0.1/", Job::kTargetUrl}});
    // One file or address among the selected targets is enough; a folder alone or an empty
    // selection is not.
    EXPECT_FALSE(hasFileOrAddress({fixture.all[0]}));
    EXPECT_TRUE(hasFileOrAddress({fixture.all[0], fixture.all[1]}));
    EXPECT_TRUE(hasFileOrAddress({fixture.all[2]}));
    EXPECT_FALSE(hasFileOrAddress({}));
}

TEST(TargetListEdits, DeleteKeepsTheOrderOfTheRest)
{
    ListFixture fixture({{u"/a/1.html", Job::kTargetFile},
                         {u"/a/2.html", Job::kTargetFile},
                         {u"/a/3.html", Job::kTargetFile},
                         {u"/a/4.html", Job::kTargetFile}});
    Target stranger(nullptr); // not in the list: left alone
    // The targets are passed in reverse order, and only the two that are in the list count. The
    // stranger lives on the stack, so deleting it through the list would be an error.
    EXPECT_EQ(deleteTargets(fixture.list, {fixture.all[3], fixture.all[1], &stranger}), 2u);
    ASSERT_EQ(fixture.list.getInArray(), 2u);
    EXPECT_EQ(fixture.list[0]->text.view(), u"/a/1.html");
    EXPECT_EQ(fixture.list[1]->text.view(), u"/a/3.html");
    EXPECT_FALSE(fixture.list.isUnchanged());
    EXPECT_EQ(deleteTargets(fixture.list, {}), 0u);
}

TEST(TargetListEdits, DeletingManyIsOnePass)
{
    // 100,000 targets removed one by one would shift the tail 5e9 times.
    WizardTargetList list;
    list.setOwns(true);
    std::vector<Target *> doomed;
    for (int i = 0; i < 100000; ++i) {
        // Created with new and handed to the owning list, which frees both the deleted targets and
        // the rest.
        auto *target = new Target(nullptr);
        target->flags |= Target::kFile;
        const std::string path = "/f/" + std::to_string(i);
        target->text.setString(std::u16string(path.begin(), path.end()).c_str());
        list.add(target);
        // Every even index is taken, 0 to 99998, which makes 50000 targets spread evenly over the
        // list.
        if (i % 2 == 0)
            doomed.push_back(target);
    }
    EXPECT_EQ(deleteTargets(list, doomed), 50000u);
    EXPECT_EQ(list.getInArray(), 50000u);
}

TEST(RecentLists, TopEntryExactComparisonAndMaximum)
{
    StringArrayStoreW lists;
    lists.setMaximumCount(20);
    for (int i = 0; i < 25; ++i) {
        const std::string name = "/lists/" + std::to_string(i) + ".lst";
        addRecentList(lists, StrStoreW(name.c_str()));
    }
    // 25 names are added to a list of at most 20, so five drop out and the newest stands first.
    EXPECT_EQ(lists.getInArray(), 20u);
    EXPECT_EQ(lists.entry(0)->text().view(), u"/lists/24.lst");

    // This name is already in the list, behind 24, 23, 22 and 21. Adding it again moves it to the
    // top instead of storing it twice, so the count stays 20 and 24 becomes the second entry.
    addRecentList(lists, StrStoreW(u"/lists/20.lst"));
    EXPECT_EQ(lists.entry(0)->text().view(), u"/lists/20.lst");
    EXPECT_EQ(lists.getInArray(), 20u);
    EXPECT_EQ(lists.entry(1)->text().view(), u"/lists/24.lst");

    // Two files that differ in case are two entries.
    addRecentList(lists, StrStoreW(u"/lists/A.lst"));
    addRecentList(lists, StrStoreW(u"/lists/a.lst"));
    EXPECT_EQ(lists.entry(0)->text().view(), u"/lists/a.lst");
    EXPECT_EQ(lists.entry(1)->text().view(), u"/lists/A.lst");
    // An empty name is not recorded; the top entry stays as it was.
    addRecentList(lists, StrStoreW(u""));
    EXPECT_EQ(lists.entry(0)->text().view(), u"/lists/a.lst");
}
