/*
 * Checks how tab records keep several tab bars in step with the document list they share while
 * tabs are added, refreshed, swapped and deleted. The fixture binds three memory bars to records
 * in bars, two for documents and one for otherDocuments, and open() lists a new document before
 * giving it a tab. The static calls on tabinfoclass then act on the bars, and their requests to
 * the main window and the results are recorded as text. Those recordings grow through a test, so a
 * check on one call has to clear them first or filter them by name.
 */
#include "model/tabinfoclass.h"

#include "appfakes/recordingservices.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/memorytabbar.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Two bars bound to one document list and a third bound to another.
class TabInfoTest : public testing::Test
{
protected:
    // Bars 0 and 1 share documents, so a tab change for that list should show in both and leave
    // bar 2 alone. The records are freed by bars, not here.
    TabInfoTest()
    {
        // The lists only refer to documents. Those from open() belong to owned and others live on
        // a test's stack, so an owning list would free them a second time.
        documents.setOwns(false);
        otherDocuments.setOwns(false);
        for (int i = 0; i < 3; ++i) {
            auto *info = new tabinfoclass();
            info->documents = i < 2 ? &documents : &otherDocuments;
            info->bindTabBar(&barsShown[i]);
            bars.add(info);
        }
    }

    // The returned pointer stays valid until owned lets go of it: when the vector grows it moves
    // the unique_ptrs, not the records.
    fileinfoclass *open(const char16_t *path)
    {
        owned.push_back(std::make_unique<fileinfoclass>(&documents));
        fileinfoclass *document = owned.back().get();
        document->path.setString(path);
        document->isFile = 1;
        documents.add(document);
        EXPECT_EQ(tabinfoclass::AddTab(&bars, &documents, document), 0);
        return document;
    }

    // Declared ahead of bars so that it is destroyed after it: a record that goes away clears the
    // tag of its bar, which must still exist then.
    MemoryTabBar barsShown[3];
    PointerArrayManagerT<tabinfoclass> bars; // owns the records
    PointerArrayManagerT<fileinfoclass> documents;
    PointerArrayManagerT<fileinfoclass> otherDocuments;
    std::vector<std::unique_ptr<fileinfoclass>> owned;
    RecordingMainWindow mainWindow;
    RecordingResults results;
};

// The bracket is part of the match, so asking for selectTab leaves out selectTabWithIndex. Order
// and duplicates are kept, which lets a test count one call per bar.
std::vector<std::string> callsNamed(const std::vector<std::string> &calls, const std::string &name)
{
    std::vector<std::string> found;
    for (const std::string &call : calls)
        if (call.rfind(name + "(", 0) == 0)
            found.push_back(call);
    return found;
}

} // namespace

TEST_F(TabInfoTest, BindingSetsAndClearsTheBarsTag)
{
    EXPECT_EQ(barsShown[0].tabInfo(), bars.getAt(0));
    // Removal destroys the record, so the bar must not be left with a pointer to it.
    bars.remove(0);
    EXPECT_EQ(barsShown[0].tabInfo(), nullptr);
}

TEST_F(TabInfoTest, AddTabSelectsTheFirstDocumentInEveryBoundBar)
{
    fileinfoclass *first = open(u"/w/page.html");
    for (int bar = 0; bar < 2; ++bar) {
        SCOPED_TRACE(bar);
        ASSERT_EQ(barsShown[bar].count(), 1);
        EXPECT_EQ(barsShown[bar].current, 0);
        EXPECT_EQ(barsShown[bar].tabs[0].document, first);
        // The caption is the last part of the path and the hint is the whole of it.
        EXPECT_EQ(barsShown[bar].tabs[0].caption, u"page.html");
        EXPECT_EQ(barsShown[bar].tabs[0].hint, u"/w/page.html");
    }
    EXPECT_EQ(barsShown[2].count(), 0); // bound to another list

    barsShown[0].current = 0;
    open(u"/w/style.css");
    EXPECT_EQ(barsShown[0].current, 0); // a selection stays
    EXPECT_EQ(barsShown[1].count(), 2);
}

// A null bar array or list gives -2, a null document -4, a bar that refuses the tab -5 and a
// record with no bar -3.
TEST_F(TabInfoTest, AddTabResults)
{
    fileinfoclass document(&documents);
    EXPECT_EQ(tabinfoclass::AddTab(nullptr, &documents, &document), -2);
    EXPECT_EQ(tabinfoclass::AddTab(&bars, nullptr, &document), -2);
    EXPECT_EQ(tabinfoclass::AddTab(&bars, &documents, nullptr), -4);
    barsShown[1].refuseTabs = true;
    EXPECT_EQ(tabinfoclass::AddTab(&bars, &documents, &document), -5);
    // barsShown[1] still refuses tabs, but its record no longer reaches it, so the missing bar is
    // what gets reported.
    bars.getAt(1)->bindTabBar(nullptr);
    EXPECT_EQ(tabinfoclass::AddTab(&bars, &documents, &document), -3);
}

TEST_F(TabInfoTest, UpdateTabRefreshesCaptionImageAndColour)
{
    fileinfoclass *page = open(u"/w/page.html");
    fileinfoclass *other = open(u"/w/other.html");
    // The edit makes the first document modified, which adds "**" to its caption at the next
    // UpdateTab; the unedited neighbour keeps a plain one.
    ASSERT_TRUE(page->editDocument->insertText(0, u"x"));
    EXPECT_EQ(tabinfoclass::UpdateTab(&bars, page, &documents, 0), 0);
    for (int bar = 0; bar < 2; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(barsShown[bar].tabs[0].caption, u"page.html**");
        EXPECT_TRUE(barsShown[bar].tabs[0].modified);
        EXPECT_EQ(barsShown[bar].tabs[1].caption, u"other.html");
    }
    (void)other;

    const auto before = barsShown[0].tabs[0].caption;
    // Flag 1 turns a null document from the error -4 into the result 1. Neither call may alter a
    // caption.
    EXPECT_EQ(tabinfoclass::UpdateTab(&bars, nullptr, &documents, 1), 1);
    EXPECT_EQ(tabinfoclass::UpdateTab(&bars, nullptr, &documents, 0), -4);
    EXPECT_EQ(barsShown[0].tabs[0].caption, before);
    fileinfoclass stranger(&otherDocuments);
    EXPECT_EQ(tabinfoclass::UpdateTab(&bars, &stranger, &documents, 0), 0); // no tab: nothing
}

TEST_F(TabInfoTest, UpdateForFileInfoChangePutsTheNewRecordInTheOldOnesPlace)
{
    open(u"/w/a.html");
    fileinfoclass *old = open(u"/w/b.html");
    fileinfoclass replacement(&documents);
    EXPECT_EQ(
        tabinfoclass::UpdateForFileInfoChange(&bars, &replacement, old, &documents, 1 | 2 | 4), 0);
    EXPECT_EQ(documents.getAt(1), &replacement);
    EXPECT_EQ(documents.getCount(), 2u);
    EXPECT_EQ(barsShown[0].tabs[1].document, &replacement);
    EXPECT_EQ(barsShown[1].tabs[1].document, &replacement);
    // One selection request for each bar bound to the list, hence two equal entries; the opened
    // list and the caption are updated once for both bars.
    EXPECT_EQ(callsNamed(mainWindow.calls, "selectTab"),
              (std::vector<std::string>{"selectTab(ptr,ptr,1)", "selectTab(ptr,ptr,1)"}));
    EXPECT_EQ(callsNamed(mainWindow.calls, "replaceOpenedListDocument").size(), 1u);
    EXPECT_EQ(callsNamed(results.calls, "updateTabCaption"),
              std::vector<std::string>{"updateTabCaption(ptr,1)"});

    // Keeping the selection asks the window for nothing; an old record outside the list with
    // flag 1 is a caller's fault.
    mainWindow.calls.clear();
    fileinfoclass third(&documents);
    // Flag 8 without flag 1 moves the tabs to third but leaves replacement in the list, which is
    // why the next call cannot find third there.
    EXPECT_EQ(tabinfoclass::UpdateForFileInfoChange(&bars, &third, &replacement, &documents, 8), 0);
    EXPECT_TRUE(mainWindow.calls.empty());
    EXPECT_EQ(barsShown[0].tabs[1].document, &third);
    try {
        tabinfoclass::UpdateForFileInfoChange(&bars, &replacement, &third, &documents, 1);
        FAIL() << "no exception";
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(),
                  u"tabinfoclass::UpdateForFileInfoChange(): index is negative, flag 1 set");
    }
    // Slot 1 still points to replacement, a local that dies before the list does.
    documents.setPointer(old, 1, false); // the fixture frees what it opened
}

TEST_F(TabInfoTest, DeleteTabSelectsTheTabThatTakesThePlace)
{
    struct Case
    {
        const char *name;
        int tabs;
        int selected;
        int deleted;
        int reselected; // -1: no selection asked for
    };
    // Closing a tab left of the selection shifts it down: selected 3, deleted 1 gives 2. Closing
    // the selected tab keeps the index, so the right neighbour moves in, unless it was the last: 4
    // becomes 3.
    const Case cases[] = {
        {"selected last of five", 5, 4, 4, 3},
        {"left of the selection keeps its document", 5, 3, 1, 2},
        {"right of the selection", 5, 1, 3, 1},
        {"selected in the middle: its right neighbour", 5, 2, 2, 2},
        {"the only tab", 1, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing else here empties documents, yet its count is expected to equal c.tabs in each
        // case, so freeing the records has to take them out of the list.
        owned.clear();
        for (MemoryTabBar &bar : barsShown)
            bar.clear();
        std::vector<fileinfoclass *> opened;
        // The paths are all the same, so the tabs can be told apart by record pointer only.
        for (int i = 0; i < c.tabs; ++i)
            opened.push_back(open(u"/w/t.html"));
        // Sets the starting selection and drops what opening the tabs reported, so the checks
        // below see DeleteTab alone.
        for (MemoryTabBar &bar : barsShown) {
            bar.current = c.selected;
            bar.reportedChanges = 0;
        }
        fileinfoclass *keptSelected = opened[static_cast<size_t>(c.selected)];
        mainWindow.calls.clear();
        tabinfoclass::DeleteTab(&bars, opened[static_cast<size_t>(c.deleted)], &documents, 0);

        EXPECT_EQ(barsShown[0].count(), c.tabs - 1);
        // The bar must stay silent about the deletion and must not be left on hold afterwards.
        EXPECT_EQ(barsShown[0].reportedChanges, 0);
        EXPECT_FALSE(barsShown[0].held);
        const auto selects = callsNamed(mainWindow.calls, "selectTabWithIndex");
        if (c.reselected < 0) {
            EXPECT_TRUE(selects.empty());
            EXPECT_EQ(barsShown[0].current, -1);
        } else {
            const std::string call =
                "selectTabWithIndex(ptr," + std::to_string(c.reselected) + ",64)";
            EXPECT_EQ(selects, (std::vector<std::string>{call, call}));
        }
        // With selected 3 and deleted 1, index 2 must now show the document that was at 3.
        if (c.deleted < c.selected) {
            EXPECT_EQ(barsShown[0].tabDocument(c.reselected), keptSelected);
        }
        EXPECT_EQ(documents.getCount(), static_cast<uint32_t>(c.tabs)); // still listed
    }
}

TEST_F(TabInfoTest, DeleteTabFlags)
{
    open(u"/w/a.html");
    // Kept out of owned because the second DeleteTab destroys it; a unique_ptr would free it
    // again.
    auto *doomed = new fileinfoclass(&documents);
    documents.add(doomed);
    ASSERT_EQ(tabinfoclass::AddTab(&bars, &documents, doomed), 0);
    open(u"/w/c.html");

    // Without reselection the bars keep their changes to themselves to the end.
    barsShown[0].current = 1;
    barsShown[0].reportedChanges = 0;
    // owned[1] is c.html, the third tab, since doomed never went into owned. Flag 2 is what
    // suppresses the reselection.
    tabinfoclass::DeleteTab(&bars, owned[1].get(), &documents, 2);
    EXPECT_TRUE(callsNamed(mainWindow.calls, "selectTabWithIndex").empty());
    EXPECT_EQ(barsShown[0].reportedChanges, 0);
    EXPECT_FALSE(barsShown[0].held);

    tabinfoclass::DeleteTab(&bars, doomed, &documents, 1 | 4 | 0x1000);
    EXPECT_EQ(documents.findPointer(doomed), -1); // out of the list and destroyed
    EXPECT_EQ(barsShown[0].count(), 1);
    const auto selects = callsNamed(mainWindow.calls, "selectTabWithIndex");
    ASSERT_EQ(selects.size(), 2u);
    // Bar 0 had a.html and doomed left with index 1 selected, so the selection falls to 0. Flags 0
    // lead to a plain 64 in this request; here 4 and 0x1000 come on top, giving 4164.
    EXPECT_EQ(selects[0], "selectTabWithIndex(ptr,0," + std::to_string(68 | 0x1000) + ")");

    // Each tuple has one null in a different place. The casts give all three the same type, which
    // the braced list needs. Unlike AddTab, DeleteTab throws on a null instead of returning a
    // code.
    for (auto args :
         {std::make_tuple(static_cast<PointerArrayManagerT<tabinfoclass> *>(nullptr),
                          owned[0].get(), &documents),
          std::make_tuple(&bars, static_cast<fileinfoclass *>(nullptr), &documents),
          std::make_tuple(&bars, owned[0].get(),
                          static_cast<PointerArrayManagerT<fileinfoclass> *>(nullptr))}) {
        try {
            tabinfoclass::DeleteTab(std::get<0>(args), std::get<1>(args), std::get<2>(args), 0);
            // Not fatal, so the remaining tuples are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &caught) {
            EXPECT_EQ(
                caught.message(),
                u"tabinfoclass::DeleteTab(PointerArrayManagerW(): a needed parameter is NULL");
        }
    }
}
