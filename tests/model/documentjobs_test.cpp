/*
 * Runs the validation and tool jobs on documents against a fake validator library and recording
 * windows, then checks which library calls were made, what status was shown and what became of the
 * document. A test opens records in the fixture's list, scripts flags, integers and strings under
 * the fake's result handle, calls one job function and reads the recorded calls back. Calls are
 * matched as whole strings with the handle in them, so tests note fake->nextHandle before the run
 * or subtract one after it. Paths pass between the tests and the functions through prg: the
 * dropped file in its runtime, the last validated file in its tools.
 */
#include "model/documentjobs.h"

#include "app/prgclass.h"
#include "app/settings/toolsclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/jobresult.h"
#include "model/memorytabbar.h"
#include "model/tabinfoclass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Several expectations spell this handle out as "VyxFreeHandle(500,0)", so a change of the value
// has to be made in those strings too.
constexpr int32_t kResult = 500; // the fake's result handle

class DocumentJobs : public testing::Test
{
protected:
    // The body runs before any member is destroyed, so the records go while the fake library, the
    // windows and the program still exist.
    ~DocumentJobs() override
    {
        // Each record takes itself out of the list as it goes.
        while (documents.getCount() > 0)
            delete documents.getAt(0);
    }

    // The fixture's list takes the record, so a test must not delete it. An empty path gives an
    // untitled document that is not a file; path itself must not be null, as its first character
    // is read. Records add up within a test, so a table loop leaves one more in the list for each
    // row that opens one.
    fileinfoclass *open(const char16_t *path, std::vector<std::u16string> lines, int32_t kind = 1)
    {
        auto *document = new fileinfoclass(&documents);
        document->path.setString(path);
        document->isFile = path[0] != 0 ? 1 : 0;
        document->kind = kind;
        document->editDocument->setLines(lines);
        documents.add(document);
        return document;
    }

    // Compares the whole recorded text, arguments included, over everything recorded since calls
    // was last cleared; a different handle or flag is no match.
    bool called(const std::string &call)
    {
        const auto &calls = fake->calls;
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    bool shown(const std::string &text, uint32_t flags) const
    {
        const std::string call = "ShowStatusText(" + text + "," + std::to_string(flags) + ")";
        return std::find(mainWindow.calls.begin(), mainWindow.calls.end(), call) !=
               mainWindow.calls.end();
    }
    // The tool's output as the result of the next run.
    void toolOutput(std::vector<std::u16string> lines)
    {
        // The line count goes under 6002 and each line under 12000 with an index from 0. The
        // script is not used up here: later runs in the same test find the same lines unless the
        // test sets others or resets the fake.
        fake->integers[std::make_pair(kResult, 6002)] = static_cast<int32_t>(lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            fake->indexedStrings[std::make_tuple(kResult, 12000, static_cast<int32_t>(i))] =
                lines[i];
    }

    FakeValidatorLibrary fake;
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    prgclass program;
    PointerArrayManagerT<fileinfoclass> documents;
};

std::vector<std::u16string> linesOf(const fileinfoclass &document)
{
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < document.editDocument->lineCount(); ++i)
        lines.emplace_back(document.editDocument->lineText(i));
    return lines;
}

} // namespace

TEST_F(DocumentJobs, ValidationJobCodeFollowsTheKindAndTheLevel)
{
    struct Case
    {
        const char *name;
        int32_t kind;
        int32_t level;
        int32_t jobCode;
        bool sendsLevel;
    };
    // With ordinary levels the kind picks the job code: 1 gives 6, 11 gives 10 and 13 gives 14.
    // Level -2 turns kind 1 into job 8. Negative levels are not sent to the library, while 0 is a
    // real level and is sent.
    const Case cases[] = {
        {"HTML", 1, -1, 6, false},       {"CSS", 11, -1, 10, false},
        {"JavaScript", 13, 0, 14, true}, {"link check", 1, -2, 8, false},
        {"level 3", 1, 3, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The search for ",5004," below looks at every recorded call whatever its handle, so the
        // level sent for the JavaScript row would otherwise be found again in the link check row.
        fake->calls.clear();
        fileinfoclass *document = open(u"/w/page", {u"<p>"}, c.kind);
        EXPECT_EQ(ValidateDocument(document, c.level, 0), 0);
        // The handle of the job just run is nextHandle - 1, which holds as long as one validation
        // takes exactly one new handle.
        EXPECT_TRUE(called("VyxSetInteger(" + std::to_string(fake->nextHandle - 1) + ",5001," +
                           std::to_string(c.jobCode) + ")"));
        const auto sets = fake->callsNamed("VyxSetInteger");
        const bool sentLevel = std::any_of(sets.begin(), sets.end(), [](const std::string &s) {
            return s.find(",5004,") != std::string::npos;
        });
        EXPECT_EQ(sentLevel, c.sendsLevel);
        if (c.sendsLevel) {
            EXPECT_EQ(document->getInfo(4), c.level);
        }
    }
}

// The link check of a style sheet ran the markup link finder over it, which finds none of its
// url() and @import addresses: the library is told to read it as a style sheet.
TEST_F(DocumentJobs, ALinkCheckOfAStyleSheetHasItReadAsAStyleSheet)
{
    struct Case
    {
        const char *name;
        const char16_t *path; // empty: a dropped file
        int32_t kind;
        int32_t level;
        bool styleSheet;
    };
    // Both conditions are needed: a style sheet that is merely validated (level -1) does not get
    // the setting, nor does a page whose links are checked.
    const Case cases[] = {
        {"style sheet, link check", u"/w/site.css", 11, -2, true},
        {"page, link check", u"/w/page.html", 1, -2, false},
        {"style sheet, validation", u"/w/site.css", 11, -1, false},
        {"dropped style sheet, link check", u"", 0, -2, true},
        {"dropped page, link check", u"", 1, -2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake->calls.clear();
        const bool dropped = c.path[0] == 0;
        fileinfoclass *document = dropped ? nullptr : open(c.path, {u"a { }"}, c.kind);
        // Kind 0 stands in the table for the dropped style sheet. A dropped file has no document
        // and so no kind to pass on; the two dropped rows differ only in this path, and the choice
        // has to come from it.
        prg->runtime->dropFile.setString(c.kind == 11 || c.kind == 0 ? u"/w/drop.css"
                                                                     : u"/w/drop.html");
        const int32_t job = fake->nextHandle;
        EXPECT_EQ(ValidateDocument(document, c.level, dropped ? kValidateDropFile : 0), 0);
        EXPECT_EQ(called("VyxSetInteger(" + std::to_string(job) + ",5013,2)"), c.styleSheet);
    }
}

TEST_F(DocumentJobs, ValidateDocumentBindsTheResultAndNamesTheDocument)
{
    fileinfoclass *untitled = open(u"", {u"<p>"});
    const int32_t job = fake->nextHandle;
    EXPECT_EQ(ValidateDocument(untitled, -1, 0), 0);
    EXPECT_TRUE(called("VyxSetStringW(" + std::to_string(job) + ",8000,[Untitled])"));
    EXPECT_TRUE(called("VyxSetStringW(" + std::to_string(job) + ",8002,<p>)"));
    const uint32_t options = 0x4000u | 0x8000u | 0x2000u | 0x100000u;
    // Masking with the same value asks for all four bits (together 0x10E000) and ignores whatever
    // else the word holds.
    EXPECT_EQ(fake->flags[std::make_pair(job, 2000)] & options, options);
    EXPECT_EQ(untitled->validationHandle(), kResult);
    EXPECT_TRUE(called("VyxFreeHandle(" + std::to_string(job) + ",0)"));
    // Only the job handle is released. The result handle now belongs to the document, which still
    // needs it after the call.
    EXPECT_FALSE(called("VyxFreeHandle(500,0)"));
    EXPECT_TRUE(shown("Validating [Untitled]...", 4));
    // Counts over the whole test, as the record is not cleared: the first run brings it to 1, and
    // the quiet run must leave it there.
    auto summaries = [this] {
        return std::count(results.calls.begin(), results.calls.end(), "ShowValidationSummary()");
    };
    EXPECT_EQ(summaries(), 1);
    EXPECT_TRUE(prg->tools->LastValidateToolFile.isEmpty()); // not a file

    fileinfoclass *file = open(u"/w/a.html", {u"<p>"});
    EXPECT_EQ(ValidateDocument(file, -1,
                               kValidateQuiet | kValidateSet2002Bit32 | kValidateClear40000 |
                                   kValidateSetReloadAll),
              0);
    EXPECT_EQ(prg->tools->LastValidateToolFile.view(), u"/w/a.html");
    EXPECT_FALSE(shown("Validating /w/a.html...", 4));
    EXPECT_EQ(summaries(), 1); // quiet: no summary
    // The second job has the handle after the first, since results use the fixed kResult. The
    // comparison is exact: 0x20 (decimal 32) must be the only bit set in this word.
    EXPECT_EQ(fake->flags[std::make_pair(job + 1, 2002)], 0x20u);
    EXPECT_TRUE(fake->flags[std::make_pair(job + 1, 2000)] & 0x40000000u);
}

TEST_F(DocumentJobs, ValidatingADroppedFile)
{
    prg->runtime->dropFile.setString(u"/w/dropped.html");
    const int32_t job = fake->nextHandle;
    EXPECT_EQ(ValidateDocument(nullptr, 0, kValidateDropFile), 0);
    EXPECT_TRUE(called("VyxSetInteger(" + std::to_string(job) + ",5004,0)"));
    EXPECT_TRUE(called("VyxSetStringW(" + std::to_string(job) + ",8000,/w/dropped.html)"));
    // All three bits, 0x800, 0x10 and 0x2, must be set for a dropped file.
    EXPECT_EQ(fake->flags[std::make_pair(job, 2000)] & 0x812u, 0x812u);
    EXPECT_TRUE(called("VyxFreeHandle(500,0)")); // no document keeps the result
    EXPECT_EQ(prg->tools->LastValidateToolFile.view(), u"/w/dropped.html");

    // The dropped path is still set here, but without kValidateDropFile it is not used and a null
    // document is an error.
    EXPECT_EQ(ValidateDocument(nullptr, 0, 0), -7);
}

TEST_F(DocumentJobs, ValidateDocumentFailures)
{
    struct Case
    {
        const char *function;
        int result;
    };
    // Each row breaks one library call, and the result tells which step failed. Without a new
    // handle there is nothing to release; after the later failures the job handle must still be
    // freed. Only a failed run reports to the user.
    const Case cases[] = {
        {"VyxGetNewHandle", -1}, {"VyxSetInteger", -2}, {"VyxSetFlag", -6}, {"VyxRunJob", -3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        // A failure left from the row before would strike first: with VyxGetNewHandle still
        // failing, every row would return -1.
        fake->failures.clear();
        fake->failures[c.function] = -1;
        mainWindow.calls.clear();
        fileinfoclass *document = open(u"/w/a.html", {u"<p>"});
        const int32_t job = fake->nextHandle;
        EXPECT_EQ(ValidateDocument(document, 2, 0), c.result);
        EXPECT_EQ(document->validationHandle(), -1);
        if (c.result != -1) {
            EXPECT_TRUE(called("VyxFreeHandle(" + std::to_string(job) + ",0)"));
        }
        EXPECT_EQ(shown("Validation failed.", 2), c.result == -3);
    }
}

TEST_F(DocumentJobs, RevalidateLastDocument)
{
    EXPECT_EQ(RevalidateLastDocument(), 1);
    ASSERT_EQ(mainWindow.calls.size(), 1u);
    EXPECT_EQ(mainWindow.calls[0],
              "ShowMessageBox(There is no previous document to validate. Please validate a "
              "document first.,Tessaline: No Previous Document,null,Validate a document first.,2)");

    // With a remembered path the file is validated again as a dropped file: the path is copied to
    // dropFile and reaches the library as the job's name.
    prg->tools->LastValidateToolFile.setString(u"/w/last.html");
    EXPECT_EQ(RevalidateLastDocument(), 0);
    EXPECT_EQ(prg->runtime->dropFile.view(), u"/w/last.html");
    EXPECT_TRUE(
        called("VyxSetStringW(" + std::to_string(fake->nextHandle - 1) + ",8000,/w/last.html)"));
}

TEST_F(DocumentJobs, ToolOutputReplacesTheDocumentKeepingTheOldAsUndo)
{
    fake->nameTables[std::make_pair(27002, 2)] = u"Uppercase";
    // Puts the document under test at index 1, so the checks below show that the new record takes
    // the old one's place rather than the front or the end.
    open(u"/w/first.html", {u"x"});
    fileinfoclass *old = open(u"/w/a.html", {u"<p>a</p>"});
    // Starts unmodified, so that the modified state checked later can only come from the
    // replacement.
    old->editDocument->setModified(false);
    MemoryTabBar bar;
    auto &bars = prg->runtime->tabBars.make();
    auto *info = new tabinfoclass();
    info->documents = &documents;
    info->bindTabBar(&bar);
    bars.add(info);
    ASSERT_EQ(tabinfoclass::AddTab(&bars, &documents, documents.getAt(0)), 0);
    ASSERT_EQ(tabinfoclass::AddTab(&bars, &documents, old), 0);
    mainWindow.currentDocument = old;
    toolOutput({u"<P>A</P>"});

    // The null argument makes the tool work on the main window's current document, set above.
    EXPECT_EQ(RunToolOnDocument(nullptr, 2, kToolReplaceDocument), 0);
    fileinfoclass *now = documents.getAt(1);
    // The document is replaced by a new record, not edited. The count stays at 2 because the old
    // record leaves the list and lives on, with its text, as the new one's undo snapshot.
    ASSERT_NE(now, old);
    EXPECT_EQ(documents.getCount(), 2u);
    EXPECT_EQ(now->undoSnapshot, old);
    EXPECT_EQ(linesOf(*now), std::vector<std::u16string>{u"<P>A</P>"});
    EXPECT_EQ(linesOf(*old), std::vector<std::u16string>{u"<p>a</p>"});
    EXPECT_TRUE(now->editDocument->isModified());
    EXPECT_EQ(now->path.view(), u"/w/a.html");
    EXPECT_EQ(bar.tabs[1].document, now);
    EXPECT_TRUE(shown("Uppercase processing completed successfully.", 4));
    EXPECT_TRUE(
        called("VyxSetStringW(" + std::to_string(fake->nextHandle - 1) + ",8000,/w/a.html)"));
    EXPECT_TRUE(called("VyxFreeHandle(500,0)"));
    // The tab info points at bar, a local of this test, so the tab bars are reset before it goes
    // out of scope.
    prg->runtime->tabBars.reset();
}

TEST_F(DocumentJobs, ToolStatusTexts)
{
    struct Case
    {
        const char *name;
        int32_t jobCode;
        uint32_t toolFlags;  // word 3000
        uint32_t errorFlags; // word 3001
        int32_t quoted;      // 15016
        int result;
        const char *status;
        uint32_t statusFlags;
    };
    // The quoted count chooses between singular and plural wording. Bit 0x10 of word 3000 means
    // that nothing changed, which still counts as success; bit 0x2 of word 3001 makes the run
    // return -7.
    const Case cases[] = {
        {"one value quoted", 11, 0, 0, 1, 0, "1 attribute value quoted or changed.", 4},
        {"three values quoted", 11, 0, 0, 3, 0, "3 attribute values quoted or changed.", 4},
        {"nothing changed", 1, 0x10, 0, 0, 0, "Lowercase did not change anything.", 4},
        {"job error", 3, 0, 0x2, 0, -7, "Strip processing encountered an error.", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the script of the previous row, which is why names, flags and output are all set
        // again after it and not once before the loop.
        fake.state().reset();
        fake->nameTables[std::make_pair(27002, 1)] = u"Lowercase";
        fake->nameTables[std::make_pair(27002, 3)] = u"Strip";
        fake->flags[std::make_pair(kResult, 3000)] = c.toolFlags;
        fake->flags[std::make_pair(kResult, 3001)] = c.errorFlags;
        fake->indexedIntegers[std::make_tuple(kResult, 15016, 0)] = c.quoted;
        toolOutput({u"OUT"});
        mainWindow.calls.clear();
        fileinfoclass *document = open(u"/w/a.html", {u"in"});
        mainWindow.currentDocument = document;
        EXPECT_EQ(RunToolOnDocument(nullptr, c.jobCode, kToolReplaceDocument), c.result);
        EXPECT_TRUE(shown(c.status, c.statusFlags));
        if (c.toolFlags & 0x10) {
            // open() appends, so this row's document is the last one. The same pointer there shows
            // that no new record was made, although the library had "OUT" ready as output.
            EXPECT_EQ(documents.getAt(documents.getCount() - 1), document); // untouched
            EXPECT_EQ(linesOf(*document), std::vector<std::u16string>{u"in"});
        }
    }
}

TEST_F(DocumentJobs, TidyOnANonHtmlDocumentAsksTheLibraryFirst)
{
    fileinfoclass *sheet = open(u"/w/a.css", {u"p{}"}, 11);
    mainWindow.currentDocument = sheet;
    EXPECT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 1);
    EXPECT_TRUE(called("VyxDisplayMessage(0,34003,0)"));
    EXPECT_TRUE(shown("Processing not done.", 2));
    // The question comes before any job is created, so a refusal leaves no handle to release.
    EXPECT_TRUE(fake->callsNamed("VyxGetNewHandle").empty());

    // The failures table holds the value a call returns, so 1 is an answer here and not an error.
    fake->failures["VyxDisplayMessage"] = 1; // the library agrees
    toolOutput({u"p {}"});
    EXPECT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 0);
    EXPECT_TRUE(documents.getAt(0)->flags & fileinfoclass::kDetectCodePageOnce);

    mainWindow.currentDocument = nullptr;
    EXPECT_EQ(RunToolOnDocument(nullptr, 1, kToolReplaceDocument), -5);
}

TEST_F(DocumentJobs, RunJobOnDocumentReplacesTheLinesInPlace)
{
    fileinfoclass *document = open(u"/w/a.html", {u"one", u"two"});
    toolOutput({u"ONE", u"TWO", u"three"});
    EXPECT_EQ(RunJobOnDocument(nullptr, document->editDocument.get(), u"/w/a.html", 2), 0);
    // Unlike RunToolOnDocument, this writes into the same edit document, which grows from two
    // lines to three; no record is replaced.
    EXPECT_EQ(linesOf(*document), (std::vector<std::u16string>{u"ONE", u"TWO", u"three"}));
    EXPECT_TRUE(called("VyxSetStringW(1,8000,/w/a.html)"));
    EXPECT_TRUE(called("VyxFreeHandle(1,0)"));
    EXPECT_TRUE(called("VyxFreeHandle(500,0)"));

    // The failures below are added without clearing the earlier ones. This works because each new
    // one strikes at an earlier step than the last: result flags, run, settings, new handle. In
    // the opposite order the first failure would hide the rest.
    fake->flags[std::make_pair(kResult, 3001)] = 0x2;
    EXPECT_EQ(RunJobOnDocument(nullptr, document->editDocument.get(), nullptr, 2), -7);
    fake->failures["VyxRunJob"] = -1;
    EXPECT_EQ(RunJobOnDocument(nullptr, document->editDocument.get(), nullptr, 2), -3);
    fake->failures["VyxSetInteger"] = -1;
    EXPECT_EQ(RunJobOnDocument(nullptr, document->editDocument.get(), nullptr, 2), -2);
    fake->failures["VyxGetNewHandle"] = -1;
    EXPECT_EQ(RunJobOnDocument(nullptr, document->editDocument.get(), nullptr, 2), -1);
}
