/*
 * Runs a page through the validator library and checks what the results tabs show, then checks the
 * structure tab for documents without results. The helper validate() sends the lines to a job,
 * runs it and binds the result handle to the document; updateResultTabs() then fills the tabs from
 * that document. Clearing the document's results has to empty the list again.
 */
#include "resultsfixture.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/resultspane.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "validator/vyx_api.h"

#include <QTabWidget>
#include <QTreeView>

namespace {

// Validates the lines as HTML with the loaded library and binds the result.
void validate(fileinfoclass &document, const std::vector<std::u16string> &lines)
{
    document.editDocument->setLines(lines);
    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    // The ASSERT macros return from the enclosing function, so this helper must return void, and a
    // failure here ends the helper, not the calling test.
    ASSERT_GE(job, 0);
    ASSERT_GE(CheckedSetInteger(job, vyx::kJobCode, 6), 0);
    ASSERT_TRUE(sendDocumentLines(document.editDocument.get(), job, &document));
    ASSERT_GE(CheckedSetStringW(job, vyx::kJobName, u"page.html"), 0);
    ASSERT_GE(CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, true), 0);
    const int32_t result = CheckedRunJob(nullptr, -1, job, 0);
    // Freed before the result is checked, so a failed run doesn't leave the job behind.
    CheckedFreeHandle(job, 0);
    ASSERT_GE(result, 0);
    document.setValidationHandle(result, 0);
}

} // namespace

TEST_F(ResultsWindowTest, AValidatedPageFillsTheTabs)
{
    ASSERT_TRUE(validatorFunctionsBound());
    fileinfoclass document{nullptr};
    // The stray </span> stands on the third line, which gives the "3" expected in column 1 below.
    validate(document, {u"<!DOCTYPE html>", u"<html><head><title>t</title></head>",
                        u"<body><p>x</span><img src=\"a.png\"></body></html>"});
    ResultsPane &pane = results->pane();
    pane.setActiveSheet(ResultsSheet::Warnings);
    EXPECT_EQ(results->updateResultTabs(&document, 0x10), 0);

    const auto *list =
        pane.sheet(ResultsSheet::Warnings)->findChild<QTreeView *>("ResultsWarningsListView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->index(0, 2).data().toString(), "discarding unexpected </span>");
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), "3");
    QTabWidget *pages = form->resultsPageControl();
    EXPECT_TRUE(pages->tabText(sheetIndex(ResultsSheet::Errors)).startsWith("Errors ("));
    EXPECT_FALSE(pages->tabIcon(sheetIndex(ResultsSheet::Main)).isNull());

    // Every message has a bookmark on its line.
    const msginfoclass *first = document.messages->getAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->markNumber, 0);
    // The number alone proves little, so the mark is looked up in the document and must stand on
    // the message's line.
    EXPECT_EQ(fileinfoclass::findMessageMark(document.editDocument.get(), first->markNumber, 0),
              first->line);

    // The record goes: no view keeps it.
    document.clearResults(1);
    EXPECT_EQ(results->resultsListDocument(), nullptr);
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(ResultsWindowTest, TheStructurePlaceholderIsMadeWhenAStructureViewFirstNeedsIt)
{
    EXPECT_EQ(form->structurePlaceholder, nullptr);
    fileinfoclass document{nullptr};
    document.editDocument->setLines({u"<p>x</p>"});
    EXPECT_EQ(results->resultTabs().updateStructureTab(&document, 0), 1); // not validated
    // Holding a shared pointer keeps the first placeholder alive, so equality at the end can't
    // come from a new one at the same address.
    const std::shared_ptr<SciEditDocument> placeholder = form->structurePlaceholder;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->lineText(0), u"Validate the document (F6) to see the structure.");
    EXPECT_TRUE(placeholder->isReadOnly());
    // The tab and the panel have a view each, and both must show the one document.
    for (EditorView *view :
         {results->resultTabs().structureView(), results->resultTabs().structurePanelView()})
        EXPECT_EQ(view->editDocument(), placeholder.get());
    // Made once: the next document without results shows the same one.
    fileinfoclass other{nullptr};
    EXPECT_EQ(results->resultTabs().updateStructureTab(&other, 0), 1);
    EXPECT_EQ(form->structurePlaceholder, placeholder);
}
