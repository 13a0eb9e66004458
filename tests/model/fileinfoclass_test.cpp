/*
 * Drives fileinfoclass, the record of one open document, through construction, state queries,
 * binding of validation results, clearing, copying and destruction. The recording main window and
 * results panes log the calls a record makes, and a fake validator library logs each freed handle,
 * so the tests compare text such as "VyxFreeHandle(5,0)" with what they expect. The logs are
 * emptied just before the step under test, because building a record and binding a handle may log
 * calls of their own. Ownership is the main theme: a result handle, snapshot, request or temporary
 * copy belongs to one record and has to go once, in a fixed order.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/fileinfoextraclass.h"
#include "model/memoryeditdocument.h"
#include "model/msginfoclass.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Matches the whole logged text, arguments included, and ignores the position. Tests that care
// about order compare the complete list or its front instead.
bool called(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Counts exact matches, so the same call logged with another argument is not included.
int countOf(const std::vector<std::string> &calls, const std::string &call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

StrStoreW store(const std::string &text)
{
    return StrStoreW(utf8ToUtf16(text));
}

} // namespace

// The recorders are members, so they exist before a test body creates its first record and are
// still there when the body's local records are destroyed and log their last calls.
class DocumentRecord : public testing::Test
{
protected:
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    TempFolder temp;
};

TEST_F(DocumentRecord, UntitledRecordStartsEmpty)
{
    fileinfoclass document(nullptr);
    EXPECT_EQ(document.isFile, 0);
    EXPECT_TRUE(document.path.isEmpty());
    EXPECT_EQ(document.kind, 0);
    EXPECT_EQ(document.validationHandle(), -1);
    EXPECT_FALSE(document.hasSource());
    EXPECT_FALSE(document.hasText());
    EXPECT_TRUE(document.isEditable());
    EXPECT_TRUE(document.linkCheckDone);
    EXPECT_EQ(document.actualCodePage, -1);
    EXPECT_EQ(document.requestedCodePage, -1);
    EXPECT_EQ(document.filterLevel, -1);
    EXPECT_EQ(document.modifiedShown, -1);
    EXPECT_EQ(document.longLines, -1);
    EXPECT_EQ(document.lineMessagesLine, -1);
    EXPECT_EQ(document.tagCountSort, 3);
    EXPECT_EQ(document.linksSort, 33u);
    EXPECT_EQ(document.messagesSort, 0u);
    EXPECT_EQ(document.tabColour, fileinfoclass::kButtonFaceColour);
    ASSERT_NE(document.editDocument, nullptr);
    // The edit document points back to its record without owning it. The link has to be cut when
    // the record dies, since a view may hold the text for longer.
    EXPECT_EQ(document.editDocument->owner(), &document);
    ASSERT_NE(document.messages, nullptr);
    // A new record counts its empty message list as loaded. Clearing or taking over a result turns
    // this to false, which is how the record notes that messages must be read again.
    EXPECT_TRUE(document.messages->isUnchanged()); // "loaded"
    ASSERT_NE(document.messages->getCounters(), nullptr);
    EXPECT_EQ((*document.messages->getCounters())[0], 0);
    ASSERT_NE(document.categories, nullptr);
    EXPECT_EQ(document.categories->getCount(), 0u);
    EXPECT_FALSE(document.links);
    EXPECT_EQ(document.request, nullptr);
}

// One record is walked through its states, so each check depends on what earlier steps left
// behind: the inserted text stays, and isFile stays 1 until it is set back to 0 before the request
// is added.
TEST_F(DocumentRecord, StateTests)
{
    fileinfoclass document(nullptr);
    // Browser-source mode is tested first: it wins over "from a temporary file".
    document.flags = fileinfoclass::kBrowserSource | fileinfoclass::kFromTemporaryFile;
    EXPECT_TRUE(document.hasSource());
    ASSERT_TRUE(document.editDocument->insertText(0, u"text"));
    EXPECT_FALSE(document.hasText());
    // Without browser-source mode the temporary-file flag decides: there is no source even though
    // isFile is 1, and the text inserted above now counts.
    document.flags = fileinfoclass::kFromTemporaryFile;
    document.isFile = 1;
    EXPECT_FALSE(document.hasSource());
    EXPECT_TRUE(document.hasText());
    // With no flags left, isFile being 1 is enough for a source.
    document.flags = 0;
    EXPECT_TRUE(document.hasSource());

    document.isFile = 0;
    // The record takes ownership of the request. Its presence alone proves nothing: until the URL
    // is filled in, the record has no source and is not a web document.
    document.request = new fileinfoextraclass();
    EXPECT_FALSE(document.hasSource());
    EXPECT_FALSE(document.isWebDocument());
    document.request->URL.setString(u"http://h/p");
    EXPECT_TRUE(document.hasSource());
    EXPECT_TRUE(document.isWebDocument());
    // A file on disk wins over a request that is still attached, so the URL no longer makes it a
    // web document.
    document.isFile = 1;
    EXPECT_FALSE(document.isWebDocument());

    struct KindCase
    {
        int32_t kind;
        bool html, checkable;
    };
    // The two answers are independent. Kind 7 is HTML but not checkable, 11 and 13 are checkable
    // but not HTML, 1 and 33 are both, and 0 and 8 are neither, so one test cannot stand in for
    // the other.
    for (const KindCase &c :
         {KindCase{0, false, false}, KindCase{1, true, true}, KindCase{7, true, false},
          KindCase{11, false, true}, KindCase{13, false, true}, KindCase{33, true, true},
          KindCase{8, false, false}}) {
        document.kind = c.kind;
        EXPECT_EQ(document.isHtmlKind(), c.html) << c.kind;
        EXPECT_EQ(document.isCheckable(), c.checkable) << c.kind;
    }

    // These are the Windows identifiers of UTF-16, UTF-32, UTF-7 and UTF-8, the first two in both
    // byte orders.
    for (int32_t codePage : {1200, 1201, 12000, 12001, 65000, 65001}) {
        document.editDocument->setCodePage(codePage);
        EXPECT_TRUE(document.isUnicodeCodePage()) << codePage;
    }
    // The unset value -1 and 0 must answer false as well, not just the single-byte code pages.
    for (int32_t codePage : {-1, 0, 1252, 20127, 28591}) {
        document.editDocument->setCodePage(codePage);
        EXPECT_FALSE(document.isUnicodeCodePage()) << codePage;
    }
    // Being editable is read from the edit document, so the record needs no flag of its own kept
    // in step.
    document.editDocument->setReadOnly(true);
    EXPECT_FALSE(document.isEditable());
}

TEST_F(DocumentRecord, BoundHandleMakesItCheckableAndIsFreedOnce)
{
    // Declared outside the inner block so that it outlives the record: the last check reads what
    // the record's destructor logged.
    FakeValidatorLibrary fake;
    {
        fileinfoclass document(nullptr);
        document.kind = 8;
        EXPECT_FALSE(document.isCheckable());
        // Binding hands the result to the record. It also reopens the link check and flags the
        // results as changed, so the views can tell that there is something new to show.
        document.setValidationHandle(5, 0);
        EXPECT_EQ(document.validationHandle(), 5);
        EXPECT_TRUE(document.isCheckable());
        EXPECT_FALSE(document.linkCheckDone);
        EXPECT_TRUE(document.flags & fileinfoclass::kResultsChanged);
        fake->calls.clear();
        document.setValidationHandle(5, 0); // the same handle: nothing happens
        EXPECT_TRUE(fake->calls.empty());
        // The record consumes the handle even when it declines to use it. With 2 it keeps its
        // present result and frees the new one, so the caller must not free 6 again.
        document.setValidationHandle(6, 2); // keeps 5, frees 6
        EXPECT_EQ(document.validationHandle(), 5);
        EXPECT_EQ(fake->callsNamed("VyxFreeHandle"),
                  std::vector<std::string>{"VyxFreeHandle(6,0)"});
        document.setValidationHandle(7, 0); // frees 5
        EXPECT_EQ(document.validationHandle(), 7);
        fake->calls.clear();
    }
    // By now 5 and 6 are gone and their calls wiped from the log, which leaves 7 as the one handle
    // for the destructor to free.
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle"), std::vector<std::string>{"VyxFreeHandle(7,0)"});
}

// A released library's handles meant nothing to the next one: freeing them there could free
// another document's result.
TEST_F(DocumentRecord, HandleOfAReleasedLibraryIsDroppedNotFreed)
{
    FakeValidatorLibrary fake;
    fileinfoclass document(nullptr);
    document.setValidationHandle(3, 0);
    UnbindValidatorFunctions();
    // The number 3 is not reset by the unbinding code. The record has to notice that the library
    // it came from is no longer bound, and then answers -1.
    EXPECT_EQ(document.validationHandle(), -1);
    // The same library loaded again: still not that load's handle.
    FakeValidatorLibrary again;
    // Loading may log calls too, so the log is emptied before checking that no free reaches the
    // new library.
    again->calls.clear();
    EXPECT_EQ(document.validationHandle(), -1);
    EXPECT_FALSE(document.isCheckable());
    document.clearResults(1);
    EXPECT_TRUE(again->callsNamed("VyxFreeHandle").empty());
    // The same number under the new load is a different result. The shortcut for an unchanged
    // handle must not apply here, or the record would go on answering -1.
    document.setValidationHandle(3, 0);
    EXPECT_EQ(document.validationHandle(), 3);
}

TEST_F(DocumentRecord, ClearResultsEmptiesViewsAndRebuildsTabs)
{
    FakeValidatorLibrary fake;
    fileinfoclass document(nullptr);
    fileinfoclass other(nullptr);
    document.setValidationHandle(4, 0);
    document.outputDocument = std::make_shared<MemoryEditDocument>();
    // Two state bits are set to show that clearing is selective: the output bit goes together with
    // the output document, while the XHTML bit describes the document itself and stays.
    document.stateFlags = fileinfoclass::kStateOutputFilled | fileinfoclass::kStateXhtml;
    ASSERT_TRUE(document.editDocument->insertText(0, u"line"));
    ASSERT_TRUE(document.editDocument->addMark(EditDocument::kLineMarks, u"line0", 0, 1));
    results.messageViewShowed = true;
    results.calls.clear();
    mainWindow.calls.clear();
    fake->calls.clear();

    // The argument is a set of bits: 3 is 1, which lets the result go, plus 2, which rebuilds the
    // tabs.
    EXPECT_EQ(document.clearResults(3), 0);
    EXPECT_EQ(document.validationHandle(), -1);
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle"), std::vector<std::string>{"VyxFreeHandle(4,0)"});
    EXPECT_TRUE(document.linkCheckDone);
    EXPECT_FALSE(document.messages->isUnchanged());
    EXPECT_EQ(document.outputDocument, nullptr);
    EXPECT_EQ(document.stateFlags, fileinfoclass::kStateXhtml);
    EXPECT_TRUE(document.editDocument->marks(EditDocument::kLineMarks).empty());
    // Order counts here. The views are emptied before the tabs are rebuilt, so no tab is built
    // over rows of the old result.
    const std::vector<std::string> expected = {
        "clearResultViews(ptr)", "setMessagePaneText(null,0)", "updateTabCaption(ptr,0)",
        "updateResultTabs(ptr,4)"};
    EXPECT_EQ(results.calls, expected);
    EXPECT_TRUE(called(mainWindow.calls, "ClearEditorHighlights(ptr)"));

    // Bit 0x10: the tabs stay when the messages list showed another document.
    results.calls.clear();
    results.listDocument = &other;
    // A recognisable number shows where the return value comes from. While the list shows the
    // other document the tabs are skipped and 0 comes back; once it shows this document,
    // clearResults passes on the 9 from updateResultTabs.
    results.updateResultTabsResult = 9;
    EXPECT_EQ(document.clearResults(0x12), 0);
    EXPECT_TRUE(results.calls.empty());
    results.listDocument = &document;
    EXPECT_EQ(document.clearResults(0x12), 9);
    EXPECT_EQ(results.calls, std::vector<std::string>{"updateResultTabs(ptr,0)"});
}

// Builds a record with everything it can own or be referenced by, deletes it through its owning
// list, and then checks each piece from outside. Whatever is inspected afterwards must therefore
// be declared before the inner block.
TEST_F(DocumentRecord, DestructionFreesEverythingOnceInOrder)
{
    FakeValidatorLibrary fake;
    prgclass program;
    const std::string ownFile = temp.write("page.htm", "<p>");
    const std::string previewCopy = temp.write("~vyx__page.htm", "<p>");
    std::shared_ptr<EditDocument> shownByAView;
    {
        auto *document = new fileinfoclass(nullptr);
        program.runtime->documents.make().add(document);
        // The same record sits in two lists, so the second must not own it, or it would be deleted
        // twice.
        program.runtime->wizardDocuments.make().setOwns(false);
        program.runtime->wizardDocuments.get()->add(document);
        document->path = store(ownFile);
        document->isFile = 1;
        document->tempCopyPath = store(previewCopy);
        // Snapshots are full records and may hold snapshots themselves. This makes four in all:
        // the document, its undo snapshot, the redo snapshot inside that one, and its own redo
        // snapshot.
        document->undoSnapshot = new fileinfoclass(nullptr);
        document->undoSnapshot->redoSnapshot = new fileinfoclass(nullptr);
        document->redoSnapshot = new fileinfoclass(nullptr);
        document->request = new fileinfoextraclass();
        document->request->credentials = new QvAuthStore();
        document->request->formData = new StrStoreW(u"a=b");
        document->outputDocument = std::make_shared<MemoryEditDocument>();
        document->setValidationHandle(11, 0);
        document->undoSnapshot->setValidationHandle(12, 0);
        ASSERT_TRUE(document->editDocument->insertText(0, u"<p>\nx"));
        auto *message = new msginfoclass();
        message->owner = document;
        message->markNumber = 0;
        // Offset 4 is the "x", just after the three characters of "<p>" and the line break. The
        // mark's name ends in the message's markNumber, 0, which is how the mark is found and
        // removed along with the message.
        ASSERT_TRUE(document->editDocument->addMark(EditDocument::kBookmarks, u"mark0", 4, 0));
        document->messages->add(message);
        // A second pointer to a message that the messages list already owns; destruction must not
        // free it through both.
        document->currentMessage = message;
        shownByAView = document->editDocument;
        // Being the current document is what makes the record's end visible in the results tabs.
        mainWindow.currentDocument = document;
        mainWindow.calls.clear();
        results.calls.clear();
        fake->calls.clear();

        // The owning list deletes it, as the tab bar does when its tab closes.
        program.runtime->documents.get()->removePointer(document);
    }
    // One entry of the Open Documents list goes, first of all.
    ASSERT_FALSE(mainWindow.calls.empty());
    EXPECT_EQ(mainWindow.calls.front(), "updateOpenedListDocument(ptr,2)");
    // Each of the four records logs its own removal, the document first and the snapshots while
    // they are deleted with it.
    EXPECT_EQ(countOf(mainWindow.calls, "updateOpenedListDocument(ptr,2)"), 4); // with snapshots
    // The current document's results tabs are told the results are new (cleared).
    EXPECT_TRUE(called(results.calls, "updateResultTabs(ptr,4)"));
    // The undo snapshot's result 12 is freed before the document's own 11, so snapshots go while
    // the record still holds its result.
    const std::vector<std::string> frees = {"VyxFreeHandle(12,0)", "VyxFreeHandle(11,0)"};
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle"), frees);
    EXPECT_FALSE(std::filesystem::exists(previewCopy));
    EXPECT_TRUE(std::filesystem::exists(ownFile));
    // A list that does not own the record would keep a dangling pointer unless the record takes
    // itself out.
    EXPECT_EQ(program.runtime->wizardDocuments.get()->getInArray(), 0u);
    // A view still showing the text keeps it, but it no longer leads to the record.
    ASSERT_NE(shownByAView, nullptr);
    EXPECT_EQ(shownByAView->owner(), nullptr);
    EXPECT_EQ(shownByAView->findMark(EditDocument::kBookmarks, u"mark0"), nullptr);
    // The recorder outlives the deleted record, so the stale pointer is dropped before the program
    // object and the fixture are torn down.
    mainWindow.currentDocument = nullptr;
}

// Destruction deletes the file named by tempCopyPath, as the preview copy above shows. When that
// path equals the document's own path the deletion must be skipped, or closing a tab would remove
// the user's file.
TEST_F(DocumentRecord, TemporaryCopiesNeverNameTheDocumentItself)
{
    const std::string ownFile = temp.write("page.htm", "<p>");
    {
        fileinfoclass document(nullptr);
        document.path = store(ownFile);
        document.isFile = 1;
        document.tempCopyPath = store(ownFile);
    }
    EXPECT_TRUE(std::filesystem::exists(ownFile));
}

TEST_F(DocumentRecord, CopyFromTakesStateAndKeepsEachRequest)
{
    FakeValidatorLibrary fake;
    // The list serves as an address to compare with filearray. It must not own anything, as the
    // records here belong to a unique_ptr or the stack.
    PointerArrayManagerT<fileinfoclass> tabs;
    tabs.setOwns(false);
    const std::string oldCopy = temp.write("~vyx__old.htm", "x");
    auto oldRecord = std::make_unique<fileinfoclass>(&tabs);
    // Bound first: binding a result chooses the kind and scheme again.
    oldRecord->setValidationHandle(21, 0);
    oldRecord->path.setString(u"/w/a.htm");
    oldRecord->isFile = 0;
    oldRecord->kind = 1;
    oldRecord->subKind = 7;
    oldRecord->requestedCodePage = 1252;
    oldRecord->actualCodePage = 65001;
    oldRecord->flags = fileinfoclass::kReusableTab;
    oldRecord->tabColour = 0xA6A6FF;
    oldRecord->filterLevel = 2;
    oldRecord->request = new fileinfoextraclass();
    oldRecord->request->URL.setString(u"http://h/p?q#f");
    oldRecord->request->credentials = new QvAuthStore();
    oldRecord->request->credentials->userName.setString(u"user");
    oldRecord->editDocument->setSyntaxSchemeName(u"HTML");
    oldRecord->editDocument->setColourSchemeName(u"default");

    // 15 is 8+4+2+1 and 7 is 4+2+1, so both passes carry bits 2 and 4 and expect the same outcome,
    // with or without bit 8. The old record is the source of both passes, which also shows that
    // copying leaves it intact.
    for (uint32_t flags : {15u, 7u}) {
        SCOPED_TRACE(flags);
        fileinfoclass newRecord(nullptr);
        newRecord.tempCopyPath = store(oldCopy);
        newRecord.setValidationHandle(30, 0);
        fake->calls.clear();
        // A null source is refused with -2, and the record can still take the real copy right
        // after.
        EXPECT_EQ(newRecord.copyFrom(nullptr, flags), -2);
        EXPECT_EQ(newRecord.copyFrom(oldRecord.get(), flags), 0);
        EXPECT_EQ(newRecord.path.view(), u"/w/a.htm");
        EXPECT_EQ(newRecord.kind, 1);
        EXPECT_EQ(newRecord.subKind, 7);
        EXPECT_EQ(newRecord.requestedCodePage, 1252);
        EXPECT_EQ(newRecord.actualCodePage, 65001);
        EXPECT_EQ(newRecord.flags, oldRecord->flags);
        EXPECT_EQ(newRecord.tabColour, 0xA6A6FFu);
        EXPECT_EQ(newRecord.editDocument->syntaxSchemeName(), u"HTML");
        EXPECT_EQ(newRecord.editDocument->colourSchemeName(), u"default");
        // Bit 4 keeps the new record out of the old one's tab list.
        EXPECT_EQ(newRecord.filearray, (flags & 4) ? nullptr : &tabs);
        // Bit 2: this record's results are cleared; the old record keeps its handle.
        EXPECT_EQ(newRecord.validationHandle(), -1);
        EXPECT_EQ(oldRecord->validationHandle(), 21);
        EXPECT_EQ(fake->callsNamed("VyxFreeHandle"),
                  std::vector<std::string>{"VyxFreeHandle(30,0)"});
        EXPECT_FALSE(std::filesystem::exists(oldCopy));
        EXPECT_TRUE(newRecord.tempCopyPath.isEmpty());
        // Both keep the request: the caption and credentials survive the tool run.
        ASSERT_NE(newRecord.request, nullptr);
        ASSERT_NE(oldRecord->request, nullptr);
        // The request is duplicated along with its credentials. Each record frees its own, so a
        // shared pointer would be freed twice.
        EXPECT_NE(newRecord.request, oldRecord->request);
        EXPECT_EQ(newRecord.request->URL.view(), u"http://h/p?q#f");
        ASSERT_NE(newRecord.request->credentials, nullptr);
        EXPECT_EQ(newRecord.request->credentials->userName.view(), u"user");
        StrStoreW caption;
        EXPECT_EQ(newRecord.getFileName(caption, 0x110).view(), u"p");
        // The copy deleted the temporary file, so it is put back for the next pass to delete
        // again.
        temp.write("~vyx__old.htm", "x");
    }
}

TEST_F(DocumentRecord, CopyFromWithoutClearingHandsTheHandleOver)
{
    FakeValidatorLibrary fake;
    auto oldRecord = std::make_unique<fileinfoclass>(nullptr);
    oldRecord->setValidationHandle(21, 0);
    oldRecord->filterLevel = 3;
    oldRecord->linkCheckDone = false;
    auto newRecord = std::make_unique<fileinfoclass>(nullptr);
    newRecord->setValidationHandle(30, 0);
    fake->calls.clear();
    // Without bit 2 the result moves instead of being cleared. The new record's 30 is freed, 21
    // changes owner, and the old record falls to -1 so that two records never hold one handle. The
    // filter level and link check state move along, since they belong to that result.
    ASSERT_EQ(newRecord->copyFrom(oldRecord.get(), 1), 0);
    EXPECT_EQ(newRecord->validationHandle(), 21);
    EXPECT_EQ(oldRecord->validationHandle(), -1);
    EXPECT_EQ(newRecord->filterLevel, 3);
    EXPECT_FALSE(newRecord->linkCheckDone);
    EXPECT_FALSE(newRecord->messages->isUnchanged()); // the messages are read again
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle"), std::vector<std::string>{"VyxFreeHandle(30,0)"});
    // The old record gave its handle away, so its end adds no free; the count stays at the single
    // one for 30.
    oldRecord.reset();
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle").size(), 1u);
    newRecord.reset();
    EXPECT_EQ(fake->callsNamed("VyxFreeHandle").back(), "VyxFreeHandle(21,0)");
}

TEST_F(DocumentRecord, FreeMajorChangeSnapshots)
{
    PointerArrayManagerT<fileinfoclass> documents;
    documents.add(new fileinfoclass(&documents));
    documents.add(new fileinfoclass(&documents));
    documents[0]->undoSnapshot = new fileinfoclass(nullptr);
    documents[1]->redoSnapshot = new fileinfoclass(nullptr);
    // Drops the snapshots but keeps the documents in the list, and resets the pointers so that a
    // later destructor finds nothing to free. A null list is accepted.
    freeMajorChangeSnapshots(&documents);
    freeMajorChangeSnapshots(nullptr);
    EXPECT_EQ(documents[0]->undoSnapshot, nullptr);
    EXPECT_EQ(documents[1]->redoSnapshot, nullptr);
    EXPECT_EQ(documents.getInArray(), 2u);
}
