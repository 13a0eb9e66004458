/*
 * Runs document records against a validator library that notes every call and answers with values
 * the tests put in. Text and headers go out through sendDocumentLines and sendHttpHeaders, which
 * the tests check by the noted calls. Results come in through a handle: setValidationHandle binds
 * it to a document, after which counts, positions and tabs are read from it, while output
 * documents and result text take a handle directly. Notes pile up during a test, so they are
 * cleared just before the step being checked.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "foundation/filestorew.h"
#include "model/fileinfoextraclass.h"
#include "model/jobresult.h"
#include "model/memoryeditdocument.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;

// The fake's calls that set job values, in order.
Calls jobCalls(const FakeValidatorState &fake)
{
    Calls found;
    // The opening bracket is part of each prefix, so only these three functions match and not
    // others whose names merely begin alike. Every other call to the library is left out, which
    // keeps the expected lists short.
    for (const std::string &call : fake.calls)
        if (call.rfind("VyxSetInteger(", 0) == 0 || call.rfind("VyxSetStringW(", 0) == 0 ||
            call.rfind("VyxSetFlag(", 0) == 0)
            found.push_back(call);
    return found;
}

int countOf(const Calls &calls, const std::string &call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

} // namespace

// The test framework makes a new object of this class for each test. The documents are local to
// the test bodies and so are destroyed before these members, while the windows and the library
// still exist.
class DocumentResult : public testing::Test
{
protected:
    FakeValidatorState &fake() { return library.state(); }

    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    FakeValidatorLibrary library;
};

TEST_F(DocumentResult, LinesGoToTheJobInOrder)
{
    // A record made from null still has an edit document, which the tests fill directly.
    fileinfoclass document(nullptr);
    document.editDocument->setLines({u"a", u"", u"b"});
    fake().calls.clear();
    ASSERT_TRUE(sendDocumentLines(document.editDocument.get(), 9, &document));
    // First come the two settings, then one string call for each line. The empty middle line is
    // sent too; skipping it would shift the line numbers of everything after it.
    const Calls expected = {"VyxSetInteger(9,5003,0)", "VyxSetInteger(9,5011,2)",
                            "VyxSetStringW(9,8002,a)", "VyxSetStringW(9,8002,)",
                            "VyxSetStringW(9,8002,b)"};
    EXPECT_EQ(jobCalls(fake()), expected);

    // Without a record (a tool on a bare edit document) no line-break style is passed.
    fake().calls.clear();
    ASSERT_TRUE(sendDocumentLines(document.editDocument.get(), 9, nullptr));
    // One setting and three lines make four calls. The call for 5011 is gone, so the first line
    // moves up to index 1.
    EXPECT_EQ(jobCalls(fake()).size(), 4u);
    EXPECT_EQ(jobCalls(fake())[0], "VyxSetInteger(9,5003,0)");
    EXPECT_EQ(jobCalls(fake())[1], "VyxSetStringW(9,8002,a)");

    // A file loaded with CR LF is sent as such; an empty text sends no line.
    document.lineEndsFromFile = true;
    // With lineEndsFromFile set, the edit document's own style decides the value sent for 5011,
    // here 3 for CR LF.
    document.editDocument->setLineBreakStyle(LineBreakStyle::CrLf);
    document.editDocument->setLines({});
    fake().calls.clear();
    ASSERT_TRUE(sendDocumentLines(document.editDocument.get(), 9, &document));
    EXPECT_EQ(jobCalls(fake()), (Calls{"VyxSetInteger(9,5003,0)", "VyxSetInteger(9,5011,3)"}));
    // Without an edit document there is nothing to send, and the call reports failure instead of
    // an empty success.
    EXPECT_FALSE(sendDocumentLines(nullptr, 9, &document));
}

// Regression: a new document was sent as LF while a save with a CR LF preference wrote CR LF.
TEST_F(DocumentResult, NewDocumentIsSentWithTheStyleASaveWrites)
{
    // The preferences belong to the program object, so it has to exist before they can be changed.
    prgclass program;
    // Each pair is a save format and the value that must be sent for it. The numbering runs the
    // opposite way: 1 gives 3, 2 gives 2 and 3 gives 1.
    for (const auto &[format, code] : {std::pair{1, 3}, std::pair{2, 2}, std::pair{3, 1}}) {
        SCOPED_TRACE(format);
        // Set before the record is created, so the test holds whether the preference is read at
        // creation or at sending.
        program.preferences->SaveFileFormat = format;
        fileinfoclass untitled(nullptr);
        untitled.editDocument->setLines({u"a"});
        fake().calls.clear();
        ASSERT_TRUE(sendDocumentLines(untitled.editDocument.get(), 9, &untitled));
        // Index 1 is the second setting of the job, after the one for 5003.
        EXPECT_EQ(jobCalls(fake())[1], "VyxSetInteger(9,5011," + std::to_string(code) + ")");
    }
}

// A refused line must fail the job: checking part of the text would report its results as
// those of the whole document.
TEST_F(DocumentResult, RefusedLineStopsTheSending)
{
    fileinfoclass document(nullptr);
    document.editDocument->setLines({u"a", u"b", u"c"});
    // Makes every string call fail. With three lines in the document, a count of one shows that
    // sending stopped at the first refusal.
    fake().failures["VyxSetStringW"] = -1;
    fake().calls.clear();
    EXPECT_FALSE(sendDocumentLines(document.editDocument.get(), 9, &document));
    EXPECT_EQ(fake().callsNamed("VyxSetStringW").size(), 1u);
}

TEST_F(DocumentResult, IntegersWithoutAHandle)
{
    fileinfoclass document(nullptr);
    struct Case
    {
        uint32_t code;
        int32_t expected;
    };
    // Without a result the answer is usually -1, meaning not known. Codes 4, 8192 and 0x8000 give
    // 0 instead, and 512 gives 1, so callers can't take -1 as the only sign of a missing result.
    for (const Case &c : {Case{1, -1}, Case{2, -1}, Case{4, 0}, Case{8, -1}, Case{9, -1},
                          Case{10, -1}, Case{11, -1}, Case{12, -1}, Case{32, -1}, Case{256, -1},
                          Case{512, 1}, Case{2048, -1}, Case{4096, -1}, Case{8192, 0},
                          Case{0x4000, -1}, Case{0x8000, 0}, Case{0x10000, -1}, Case{0x20000, -1}})
        EXPECT_EQ(document.getInteger(c.code), c.expected) << "code 0x" << std::hex << c.code;
    EXPECT_TRUE(presenter.dialogs.empty());
    // Code 24 differs from the codes above: it also tells the user that no result is available.
    // The list is cleared so that this message is the only entry.
    results.calls.clear();
    EXPECT_EQ(document.getInteger(24), -1);
    EXPECT_EQ(results.calls, Calls{"ShowNotAvailableMessage(1)"});
}

TEST_F(DocumentResult, BadCodeShowsTheErrorBox)
{
    fileinfoclass document(nullptr);
    // An unknown code returns the same -1 as a missing result; only the dialog tells the two
    // apart.
    EXPECT_EQ(document.getInteger(3), -1);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Error"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Error!"));
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Error in call to fileinfoclass::getInteger(); bad getwhat value 3."));
}

TEST_F(DocumentResult, IntegersOfAResult)
{
    fileinfoclass document(nullptr);
    const int32_t handle = fake().newHandle();
    using Message = FakeValidatorState::Message;
    // Six messages: two of type 1, two of type 2, and one each of types 3 and 4. The third
    // argument puts a message in a group, and the fourth marks it as a style message with 1 or an
    // accessibility message with 2.
    fake().addMessage(handle, Message::make(1, u"e1"));
    fake().addMessage(handle, Message::make(1, u"e2", u"Tables"));
    fake().addMessage(handle, Message::make(2, u"styles", {}, 1));
    fake().addMessage(handle, Message::make(2, u"access", {}, 2));
    fake().addMessage(handle, Message::make(3, u"m"));
    fake().addMessage(handle, Message::make(4, u"c"));
    fake().setNamedArray(handle, u"links", {u"a.htm", u"b.htm", u"c.htm"});
    document.setValidationHandle(handle, 0);
    // The link count is known as soon as the handle is bound, before the links themselves are
    // built.
    EXPECT_EQ(document.linkCount, 3u);
    struct Case
    {
        uint32_t code;
        int32_t expected;
    };
    // The order of this table matters. Code 8192 gives -1 at first; asking for code 9 gets the
    // messages read, and the same code then gives 1. Moving code 9 to the front would break the
    // earlier entry.
    for (const Case &c :
         {Case{1, 2}, Case{2, 2}, Case{4, 3}, Case{8, 6}, Case{256, 1}, Case{2048, 1},
          Case{4096, 4}, Case{8192, -1} /* messages not read yet */, Case{9, 3}, Case{8192, 1},
          Case{10, 1}, Case{11, 1}, Case{12, 1}, Case{0x4000, 1}, Case{0x10000, 1},
          Case{0x20000, 1}, Case{512, 0}, Case{24, 6}})
        EXPECT_EQ(document.getInteger(c.code), c.expected) << "code 0x" << std::hex << c.code;
    // The links are built and counted when a link count needs them: three links without an
    // absolute address, not checked.
    EXPECT_EQ(document.getInteger(32), 0);
    EXPECT_EQ(document.getInteger(128), 3);
    EXPECT_EQ(document.links.get()->getInArray(), 3u);
    // Code 24 was among those asked for, but with a result bound it answers 6 and shows no
    // message.
    EXPECT_EQ(countOf(results.calls, "ShowNotAvailableMessage(1)"), 0);
}

TEST_F(DocumentResult, StructurePositions)
{
    fileinfoclass document(nullptr);
    EXPECT_EQ(document.getStructureItemPosition(0, 1), -1);
    const int32_t handle = fake().newHandle();
    // Both values are stored under the handle, an item number and index 4, which is the position
    // asked for below. Different numbers show which of the two was read.
    fake().indexedIntegers[{handle, 15010, 4}] = 12;
    fake().indexedIntegers[{handle, 15011, 4}] = 7;
    document.setValidationHandle(handle, 0);
    EXPECT_EQ(document.getStructureItemPosition(4, 1), 12);
    EXPECT_EQ(document.getStructureItemPosition(4, 2), 7);
    // Choice 3 gives the same value as choice 1, and choice 0 gives -1 just as a document without
    // a result does.
    EXPECT_EQ(document.getStructureItemPosition(4, 3), 12);
    EXPECT_EQ(document.getStructureItemPosition(4, 0), -1);
}

TEST_F(DocumentResult, ToolOutputReplacesTheText)
{
    fileinfoclass document(nullptr);
    document.editDocument->setLines({u"old"});
    const int32_t result = fake().newHandle();
    // For this result, 6002 holds the number of lines, 6023 the code page and 6024 the byte order
    // mark, while the lines themselves are under 12000 by index.
    fake().integers[{result, 6002}] = 2;
    fake().integers[{result, 6023}] = 1252;
    fake().integers[{result, 6024}] = 1;
    fake().indexedStrings[{result, 12000, 0}] = u"<P>";
    fake().indexedStrings[{result, 12000, 1}] = u"</P>";
    mainWindow.calls.clear();
    results.calls.clear();
    // The handle is passed in directly and never bound to the document, so tool output can be
    // loaded without replacing the document's validation result.
    EXPECT_EQ(document.loadOutputDocument(result, 1), 0);
    EXPECT_EQ(document.editDocument->text(), u"<P>\n</P>");
    EXPECT_EQ(document.editDocument->codePage(), 1252);
    EXPECT_EQ(document.actualCodePage, 1252);
    EXPECT_EQ(document.requestedCodePage, 1252);
    EXPECT_TRUE(document.editDocument->hasByteOrderMark());
    EXPECT_TRUE(document.actualBom);
    // The old text can't be brought back by undo, yet the document counts as modified because its
    // new text has not been saved.
    EXPECT_FALSE(document.editDocument->canUndo());
    EXPECT_TRUE(document.editDocument->isModified());
    EXPECT_EQ(results.calls, Calls{"updateTabCaption(ptr,3)"});
    EXPECT_EQ(mainWindow.calls, Calls{"updateOpenedListDocument(ptr,4)"});

    // A missing line keeps what was read and reports it.
    fake().integers[{result, 6002}] = 3;
    EXPECT_EQ(LoadJobResultIntoDocument(document.editDocument.get(), nullptr, result), 0);
    EXPECT_EQ(document.editDocument->lineCount(), 2);
    fake().integers[{result, 6002}] = -1;
    EXPECT_EQ(LoadJobResultIntoDocument(document.editDocument.get(), nullptr, result), 0);
    EXPECT_EQ(LoadJobResultIntoDocument(nullptr, nullptr, result), 0);
}

TEST_F(DocumentResult, OutlineFillsTheOutputDocumentOncePerResult)
{
    fileinfoclass document(nullptr);
    document.editDocument->setLines({u"kept"});
    const int32_t handle = fake().newHandle();
    // The outline has its own numbers, 6004 for the count and 12002 for the lines. It goes into
    // the separate output document and leaves the user's text as it was.
    fake().integers[{handle, 6004}] = 2;
    fake().indexedStrings[{handle, 12002, 0}] = u"html";
    fake().indexedStrings[{handle, 12002, 1}] = u"  body";
    EXPECT_EQ(document.loadOutputDocument(handle, 6), 0);
    EXPECT_EQ(document.editDocument->text(), u"kept");
    ASSERT_NE(document.outputDocument, nullptr);
    EXPECT_EQ(document.outputDocument->text(), u"html\n  body");
    EXPECT_TRUE(document.stateFlags & fileinfoclass::kStateOutputFilled);
    // A second load for the same result must be answered from the filled document: the object
    // stays the same and the library isn't called at all.
    const EditDocument *first = document.outputDocument.get();
    fake().calls.clear();
    document.loadOutputDocument(handle, 6);
    EXPECT_EQ(document.outputDocument.get(), first);
    EXPECT_TRUE(fake().calls.empty());

    // An outline with a line missing is not marked filled, so it is read again.
    document.stateFlags = 0;
    fake().integers[{handle, 6004}] = 3;
    document.loadOutputDocument(handle, 2);
    EXPECT_EQ(document.outputDocument->lineCount(), 2);
    EXPECT_FALSE(document.stateFlags & fileinfoclass::kStateOutputFilled);
    // A handle of -1 empties the output document instead of leaving the outline of an earlier
    // result in it.
    document.loadOutputDocument(-1, 2);
    EXPECT_EQ(document.outputDocument->lineCount(), 0);
}

TEST_F(DocumentResult, ResultTextLines)
{
    fileinfoclass document(nullptr);
    FileStoreW lines;
    // The two failures have their own codes: -2 for a missing handle and -1 for a missing store.
    // Neither leaves a line behind, as the count of two further down shows.
    EXPECT_EQ(document.getResultTextLines(&lines, -1, 1), -2);
    EXPECT_EQ(document.getResultTextLines(nullptr, 3, 1), -1);
    // No line count is set for this text, only the lines at index 0 and 1, and exactly these two
    // are returned.
    fake().indexedStrings[{3, 12005, 0}] = u"<messages>";
    fake().indexedStrings[{3, 12005, 1}] = u"</messages>";
    EXPECT_EQ(document.getResultTextLines(&lines, 3, 1), 0);
    ASSERT_EQ(lines.getLineCount(), 2);
    EXPECT_EQ(lines.getAt(1)->view(), u"</messages>");
}

TEST_F(DocumentResult, HttpHeadersOfAWebDocument)
{
    fileinfoclass document(nullptr);
    // The two code pages differ on purpose. The value sent for 5008 is the requested one, 1252,
    // and not the 65001 of the edit document.
    document.requestedCodePage = 1252;
    document.editDocument->setCodePage(65001);
    fake().calls.clear();
    document.sendHttpHeaders(-1);
    EXPECT_TRUE(fake().calls.empty());
    document.sendHttpHeaders(5);
    EXPECT_EQ(jobCalls(fake()),
              (Calls{"VyxSetInteger(5,5008,1252)", "VyxSetFlag(5,2000,8388608,1)"}));

    // Now the code pages agree and a request record is present. The flag goes out as 0, followed
    // by the charset, the content type and one call for each header line in stored order, with the
    // status line first.
    document.editDocument->setCodePage(1252);
    document.request = new fileinfoextraclass();
    document.request->charset.setString(u"windows-1252");
    document.request->contentType.setString(u"text/html; charset=windows-1252");
    for (const char16_t *line : {u"HTTP/1.1 200 OK", u"Server: test"}) {
        auto *text = new StrStoreW(line);
        document.request->headerLines.addLine(&text, 0);
    }
    fake().calls.clear();
    document.sendHttpHeaders(5);
    const Calls expected = {"VyxSetInteger(5,5008,1252)",
                            "VyxSetFlag(5,2000,8388608,0)",
                            "VyxSetStringW(5,8006,windows-1252)",
                            "VyxSetStringW(5,8008,text/html; charset=windows-1252)",
                            "VyxSetStringW(5,8009,HTTP/1.1 200 OK)",
                            "VyxSetStringW(5,8009,Server: test)"};
    EXPECT_EQ(jobCalls(fake()), expected);
}

TEST_F(DocumentResult, ResultsTabAfterAValidation)
{
    fileinfoclass document(nullptr);
    const int32_t handle = fake().newHandle();
    using Message = FakeValidatorState::Message;
    struct Case
    {
        const char *name;
        std::vector<Message> messages;
        uint32_t sheets;
        bool editorShown;
        Calls expected;
    };
    const Message error = Message::make(1);
    const Message warning = Message::make(2);
    const Message groupedWarning = Message::make(2, {}, u"Tables");
    const Message stylesError = Message::make(1, {}, {}, 1);
    const Message accessWarning = Message::make(2, {}, {}, 2);
    // Every expected number contains the 0x40 passed to selectResultsTab: 66 is 64 + 2, 70 is 64 +
    // 6, 74 is 64 + 10, 82 is 64 + 18 and 98 is 64 + 34. The remainder tells which kind of message
    // to move to.
    const Case cases[] = {
        {"errors sheet with errors",
         {error},
         ResultsServices::kErrorsSheetActive,
         true,
         {"GoToNextMessage(66)"}},
        {"errors sheet, only warnings",
         {warning},
         ResultsServices::kErrorsSheetActive,
         true,
         {"GoToNextMessage(70)"}},
        {"warnings sheet",
         {warning},
         ResultsServices::kWarningsSheetActive,
         true,
         {"GoToNextMessage(66)"}},
        {"grouped",
         {groupedWarning},
         ResultsServices::kGroupedSheetVisible,
         true,
         {"GoToNextMessage(74)"}},
        {"grouped sheet hidden", {groupedWarning}, 0, true, {}},
        {"styles",
         {stylesError},
         ResultsServices::kStylesSheetVisible,
         true,
         {"GoToNextMessage(82)"}},
        {"accessibility",
         {accessWarning},
         ResultsServices::kAccessibilitySheetVisible,
         true,
         {"GoToNextMessage(98)"}},
        {"nothing", {}, 0x1F, true, {}},
        {"no editor sheet", {error}, ResultsServices::kErrorsSheetActive, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one handle, and addMessage adds to what it already holds. Without this
        // the messages of earlier cases would still be counted.
        fake().messageCounts.erase(handle);
        for (int32_t id : {6000, 6001, 6003, 6007, 6008})
            fake().integers.erase({handle, id});
        for (const Message &m : c.messages)
            fake().addMessage(handle, m);
        // Drops the previous case's result before the same handle is bound again with new
        // contents.
        document.clearResults(1);
        document.setValidationHandle(handle, 0);
        // The results window reads the messages before the tab is chosen.
        document.updateResults(fileinfoclass::kReadMessages);
        results.sheetState = c.sheets;
        mainWindow.editorSheetShown = c.editorShown;
        results.calls.clear();
        // The mark must be set before the call, or its absence afterwards would prove nothing. It
        // is cleared even in the cases where no move is made.
        EXPECT_TRUE(document.flags & fileinfoclass::kResultsChanged);
        document.selectResultsTab(0x40);
        Calls moves;
        for (const std::string &call : results.calls)
            if (call.rfind("GoToNextMessage", 0) == 0)
                moves.push_back(call);
        EXPECT_EQ(moves, c.expected);
        EXPECT_FALSE(document.flags & fileinfoclass::kResultsChanged);
    }
}

TEST_F(DocumentResult, CodePageAndSavedState)
{
    fileinfoclass document(nullptr);
    // Code page 0 means not known yet. With false as second argument, setCodePage only fills such
    // a gap; with true it also replaces a known value and the requested code page.
    document.editDocument->setCodePage(0);
    document.setCodePage(1252, false);
    EXPECT_EQ(document.editDocument->codePage(), 1252);
    EXPECT_EQ(document.actualCodePage, 1252);
    EXPECT_EQ(document.requestedCodePage, 1252);
    document.setCodePage(65001, false); // known already: unchanged
    EXPECT_EQ(document.actualCodePage, 1252);
    document.requestedCodePage = 28591;
    document.setCodePage(65001, true);
    EXPECT_EQ(document.editDocument->codePage(), 65001);
    EXPECT_EQ(document.requestedCodePage, 65001);

    results.calls.clear();
    EXPECT_TRUE(document.refreshModifiedState());
    EXPECT_TRUE(document.refreshModifiedState()); // no change: the tab is refreshed once
    EXPECT_EQ(results.calls, Calls{"updateTabCaption(ptr,3)"});
    // The list of calls is not cleared any more, so the sizes 2 and 3 mean one further refresh of
    // the tab for each change of the saved state.
    document.setSaved(false);
    EXPECT_TRUE(document.editDocument->isModified());
    EXPECT_EQ(results.calls.size(), 2u);
    document.setSaved(true);
    EXPECT_FALSE(document.editDocument->isModified());
    EXPECT_EQ(results.calls.size(), 3u);
}
