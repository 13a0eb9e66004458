/*
 * Checks document records through the functions that look them up and through their own state:
 * modified mark, tab colour, browser mode, URL, filter level and the undo and redo links. The
 * fixture provides recording fakes and a program object whose settings the records read without
 * being handed them, so a test changes a flag in program and asks the record again. Tests that
 * need a validation result create a handle in a fake library and attach it to the record. Where a
 * test uses a list, the list does not own its records, and the test sees to their lifetime itself.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/fileinfoextraclass.h"
#include "model/memoryeditdocument.h"
#include "model/memorytabbar.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Compares the whole recorded text, arguments included, so a count for "updateTabCaption(ptr,3)"
// leaves out the same call ending in 1.
int countOf(const std::vector<std::string> &calls, const std::string &call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

} // namespace

// Members are built in this order and destroyed in reverse, so the fakes exist before program does
// and outlive it.
class DocumentTabs : public testing::Test
{
protected:
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    prgclass program;
};

TEST_F(DocumentTabs, TabLookups)
{
    fileinfoclass a(nullptr), b(nullptr), absent(nullptr);
    MemoryTabBar bar;
    EXPECT_EQ(getDocumentOfTab(&bar, -1), nullptr);
    bar.setDocuments({&a, &b});
    bar.current = 1;
    EXPECT_EQ(findTabOfDocument(&bar, &a), 0);
    EXPECT_EQ(findTabOfDocument(&bar, &absent), -1);
    EXPECT_EQ(findTabOfDocument(&bar, nullptr), 1); // the current tab, not -1
    EXPECT_EQ(findTabOfDocument(nullptr, &a), -1);
    // Index -1 asks for the current tab, here 1 and so b. From 0 up it is a position, and 2 is
    // already past the end of two tabs.
    EXPECT_EQ(getDocumentOfTab(&bar, -1), &b);
    EXPECT_EQ(getDocumentOfTab(&bar, 0), &a);
    EXPECT_EQ(getDocumentOfTab(&bar, 2), nullptr);
    EXPECT_EQ(getDocumentOfTab(nullptr, 0), nullptr);
    // With no tab selected, -1 has nothing to refer to and the lookup gives null.
    bar.current = -1;
    EXPECT_EQ(getDocumentOfTab(&bar, -1), nullptr);
}

TEST_F(DocumentTabs, ListLookups)
{
    PointerArrayManagerT<fileinfoclass> list;
    list.setOwns(false);
    // A null list and an empty one both count as unmodified, so a caller needs no check of its
    // own.
    EXPECT_TRUE(areAllDocumentsUnmodified(nullptr));
    EXPECT_TRUE(areAllDocumentsUnmodified(&list));
    fileinfoclass a(&list), b(&list);
    list.add(&a);
    list.add(&b);
    // The last argument decides whether this match counts: 1 finds b, while 0 with the same edit
    // document finds nothing.
    EXPECT_EQ(findDocumentByEditDocument(&list, b.editDocument.get(), 1), &b);
    EXPECT_EQ(findDocumentByEditDocument(&list, b.editDocument.get(), 0), nullptr);
    MemoryEditDocument stranger;
    EXPECT_EQ(findDocumentByEditDocument(&list, &stranger, 1), nullptr);
    EXPECT_TRUE(areAllDocumentsUnmodified(&list));
    ASSERT_TRUE(b.editDocument->insertText(0, u"x"));
    EXPECT_FALSE(areAllDocumentsUnmodified(&list));

    EXPECT_TRUE(isDocumentBlank(nullptr));
    EXPECT_TRUE(isDocumentBlank(a.editDocument.get()));
    // Spaces, a tab, the ideographic space U+3000 and an empty line still leave the document
    // blank.
    a.editDocument->setLines({u"  ", u"\t\u3000", u""});
    EXPECT_TRUE(isDocumentBlank(a.editDocument.get()));
    a.editDocument->setLines({u"  ", u"\u00A0"}); // a no-break space is not white space here
    EXPECT_FALSE(isDocumentBlank(a.editDocument.get()));
    // a and b are declared after list and so are destroyed before it; detaching them leaves no
    // pointers to dead records behind.
    list.detach(&a);
    list.detach(&b);
}

// The caption count runs on through the test: 1 after two refreshes, 2 after two setSaved(false),
// 3 after setSaved(true). The first refresh reports even without an edit, and a repeated state
// adds nothing.
TEST_F(DocumentTabs, ModifiedStateRefreshesTheTabOnlyWhenItChanges)
{
    fileinfoclass record(nullptr);
    EXPECT_TRUE(record.refreshModifiedState());
    EXPECT_TRUE(record.refreshModifiedState());
    EXPECT_EQ(countOf(results.calls, "updateTabCaption(ptr,3)"), 1);
    EXPECT_EQ(countOf(mainWindow.calls, "updateOpenedListDocument(ptr,4)"), 1);
    record.setSaved(false);
    EXPECT_TRUE(record.editDocument->isModified());
    record.setSaved(false);
    EXPECT_EQ(countOf(results.calls, "updateTabCaption(ptr,3)"), 2);
    record.setSaved(true);
    EXPECT_FALSE(record.editDocument->isModified());
    EXPECT_EQ(countOf(results.calls, "updateTabCaption(ptr,3)"), 3);
}

TEST_F(DocumentTabs, TabColourFollowsTheResultWhenAsked)
{
    FakeValidatorLibrary fake;
    fileinfoclass record(nullptr);
    record.tabColour = 0x123456;
    EXPECT_EQ(record.getTabColor(), 0x123456u);
    // This bit lets the validation result choose the colour; without it the record's own tabColour
    // is used, even when a result is attached.
    program.interfaceSettings->Flags5 |= 0x20000;
    EXPECT_EQ(record.getTabColor(), 0x123456u); // no result: its own colour
    const int32_t handle = fake->newHandle();
    fake->integers[{handle, 6000}] = 0;
    fake->integers[{handle, 6001}] = 2;
    ASSERT_EQ(record.setValidationHandle(handle, 0), 0);
    EXPECT_EQ(record.getTabColor(), 0xA6FFFFu);
    // 6001 is still 2, so the value under 6000 takes precedence. The colour is worked out at each
    // call, so changed results show without setting the handle again.
    fake->integers[{handle, 6000}] = 1;
    EXPECT_EQ(record.getTabColor(), 0xA6A6FFu);
    fake->integers[{handle, 6000}] = 0;
    fake->integers[{handle, 6001}] = 0;
    EXPECT_EQ(record.getTabColor(), 0xA6FFA6u);
    program.interfaceSettings->Flags5 &= ~0x20000u;
    EXPECT_EQ(record.getTabColor(), 0x123456u);
}

TEST_F(DocumentTabs, BrowserSourceMode)
{
    fileinfoclass record(nullptr);
    // Read-only at first, so the check below proves that switching the mode on lifts it.
    record.editDocument->setReadOnly(true);
    record.setBrowserSourceMode(true);
    EXPECT_NE(record.flags & fileinfoclass::kBrowserSource, 0u);
    EXPECT_EQ(record.tabColour, 0xFFE5CCu);
    EXPECT_FALSE(record.editDocument->isReadOnly());
    // Cleared so that the last entry checked below can only come from switching the mode off.
    results.calls.clear();
    record.setBrowserSourceMode(false);
    EXPECT_EQ(record.tabColour, fileinfoclass::kButtonFaceColour);
    EXPECT_EQ(record.kind, 7); // the scheme was chosen again
    EXPECT_EQ(results.calls.back(), "updateTabCaption(ptr,1)");

    // A colour the user gave the tab stays through both switches.
    record.tabColour = 0x00FF00;
    record.setBrowserSourceMode(true);
    EXPECT_EQ(record.tabColour, 0x00FF00u);
    // Switching off resets the tab colour only when it is the one the mode put there, as 0xFFE5CC
    // was above; 0x00FF00 is left alone.
    record.setBrowserSourceMode(false);
    EXPECT_EQ(record.tabColour, 0x00FF00u);
}

TEST_F(DocumentTabs, BrowserUrl)
{
    struct Case
    {
        const char16_t *url;
        const char16_t *base;
    };
    const Case cases[] = {
        {u"FILE:///C:/a/b.htm", u"/C:/a/b.htm"},
        {u"file:///home/me/my%20page.html", u"/home/me/my page.html"},
        {u"RES://ieframe.dll/x", u""},
        {u"http://example.com/a", u"http://example.com/a"},
    };
    fileinfoclass record(nullptr);
    for (const Case &c : cases) {
        EXPECT_EQ(record.setBrowserUrl(c.url, 1), 0);
        EXPECT_EQ(record.baseUrl.view(), c.base);
    }
    // Flag 1 sets the base only; the request is first created by the call with flag 2.
    EXPECT_EQ(record.request, nullptr);
    EXPECT_EQ(record.setBrowserUrl(u"http://h/p", 2), 0);
    ASSERT_NE(record.request, nullptr);
    EXPECT_EQ(record.request->URL.view(), u"http://h/p");
    // A final location belongs to the URL it was reached from, so setting a new URL must empty it.
    record.request->finalLocation.setString(u"http://h/q");
    EXPECT_EQ(record.setBrowserUrl(u"http://h/r", 2), 0);
    EXPECT_EQ(record.request->URL.view(), u"http://h/r");
    EXPECT_TRUE(record.request->finalLocation.isEmpty());
}

TEST_F(DocumentTabs, InfoAndFilterLevel)
{
    FakeValidatorLibrary fake;
    fileinfoclass record(nullptr);
    record.editDocument->setLines({u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">", u""});
    EXPECT_EQ(record.getInfo(1) & fileinfoclass::kStateXhtml, 1);
    EXPECT_EQ(record.getInfo(2), 2);
    EXPECT_EQ(record.getInfo(3), 0);
    ASSERT_EQ(record.setValidationHandle(fake->newHandle(), 0), 0);
    // Query 3 goes from 0 to 1 once a validation handle is attached.
    EXPECT_EQ(record.getInfo(3), 1);
    EXPECT_EQ(record.getInfo(9), -1);

    // Here -1 means that the record has no level of its own, whereas for the unknown query 9 it
    // means no answer.
    EXPECT_EQ(record.getInfo(4), -1);
    // A record without its own level falls back to the program's, but only while bit 0x800 of
    // Flags3 is set.
    program.runtime->filterLevel = 2;
    program.interfaceSettings->Flags3 &= ~0x800u;
    EXPECT_EQ(record.getFilterLevel(), -1);
    program.interfaceSettings->Flags3 |= 0x800;
    EXPECT_EQ(record.getFilterLevel(), 2);
    // The value comes first and the query number second. Setting 2 stores nothing because the
    // fallback already gives 2, so the record goes on following the program; 1 differs and is
    // stored.
    EXPECT_EQ(record.setInfo(2, 4), 0);
    EXPECT_EQ(record.filterLevel, -1); // the level it has already
    EXPECT_EQ(record.setInfo(1, 4), 0);
    EXPECT_EQ(record.getInfo(4), 1);
}

// Each tool run makes a new record and keeps the old one as its undo snapshot; three stay.
TEST_F(DocumentTabs, UndoChainKeepsThreeSnapshots)
{
    PointerArrayManagerT<fileinfoclass> list;
    list.setOwns(false);
    auto *current = new fileinfoclass(&list);
    list.add(current);
    // Holds addresses only, 0 to 4 by the end of the loop. The entry for the first record outlives
    // the record, so it must not be followed.
    std::vector<fileinfoclass *> made{current};
    const char16_t *names[] = {u"Tidy", u"Lowercase", u"Uppercase", u"Strip tags"};
    for (const char16_t *description : names) {
        auto *next = new fileinfoclass(nullptr);
        // The new record takes over the old one's slot, found by pointer, and the list must not
        // free the old one, which is about to become the snapshot.
        ASSERT_TRUE(list.setPointer(next, static_cast<uint32_t>(list.findPointer(current)), false));
        // Hands the list link from the old record to the new one. The description is stored on the
        // snapshot: it names the change that was made after it.
        next->setUndoSnapshot(current, description);
        EXPECT_EQ(next->filearray, &list);
        EXPECT_EQ(current->filearray, nullptr);
        EXPECT_EQ(current->majorChangeDescription.view(), description);
        current = next;
        made.push_back(current);
    }
    // Below the current record: three snapshots; the first record is gone.
    EXPECT_EQ(current->undoSnapshot, made[3]);
    // current is made[4], so the chain runs 4, 3, 2, 1 and ends there; adding the fourth snapshot
    // pushed out made[0].
    EXPECT_EQ(made[3]->undoSnapshot, made[2]);
    EXPECT_EQ(made[2]->undoSnapshot, made[1]);
    EXPECT_EQ(made[1]->undoSnapshot, nullptr);

    // Undo: the snapshot takes the document's place and keeps the undone text for redo.
    fileinfoclass *undone = current;
    fileinfoclass *restored = current->undoSnapshot;
    ASSERT_TRUE(list.setPointer(restored, static_cast<uint32_t>(list.findPointer(undone)), false));
    EXPECT_EQ(restored->setRedoSnapshot(undone), 0);
    EXPECT_EQ(restored->redoSnapshot, undone);
    // The link downwards has to be cut, or the two records would point at each other.
    EXPECT_EQ(undone->undoSnapshot, nullptr);
    EXPECT_EQ(restored->filearray, &list);
    EXPECT_EQ(undone->filearray, nullptr);
    EXPECT_TRUE(restored->majorChangeDescription.isEmpty());
    // The description moves with the undone text: it was on the restored record until now.
    EXPECT_EQ(undone->majorChangeDescription.view(), u"Strip tags");

    // Redo: the undone record comes back with the restored one below it.
    ASSERT_TRUE(list.setPointer(undone, static_cast<uint32_t>(list.findPointer(restored)), false));
    // With a null description the text held by the undone record goes back to the snapshot, so
    // undo and redo can alternate without losing it.
    undone->setUndoSnapshot(restored, nullptr);
    EXPECT_EQ(undone->undoSnapshot, restored);
    EXPECT_EQ(restored->redoSnapshot, nullptr);
    EXPECT_EQ(restored->majorChangeDescription.view(), u"Strip tags");
    EXPECT_TRUE(undone->majorChangeDescription.isEmpty());
    // The list does not free its records, so the test does, taking the record out first so that no
    // pointer to it remains.
    list.detach(undone);
    delete undone;
}

TEST_F(DocumentTabs, RefreshingAllDocuments)
{
    PointerArrayManagerT<fileinfoclass> list;
    list.setOwns(false);
    auto css = std::make_unique<fileinfoclass>(&list);
    css->path.setString(u"/w/a.css");
    css->isFile = 1;
    list.add(css.get());
    // Mode 0 chooses the kind from the path again, and 11 is what a .css file gets.
    updateAllDocuments(&list, 0);
    EXPECT_EQ(css->kind, 11);
    results.calls.clear();
    updateAllDocuments(&list, 1);
    // The whole recording is compared, so mode 1 may do nothing else to the results; one listed
    // document gives one entry.
    EXPECT_EQ(results.calls, std::vector<std::string>{"applyMaxLineLengthToParse(ptr,4)"});
    mainWindow.calls.clear();
    updateAllDocuments(&list, 2);
    // Mode 2 redraws through the window: the views first, then one interface update with 67108864,
    // which is 0x4000000.
    EXPECT_EQ(mainWindow.calls, (std::vector<std::string>{"InvalidateDocumentViews(ptr)",
                                                          "UpdateInterface(67108864)"}));
}
