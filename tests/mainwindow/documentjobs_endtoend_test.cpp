/*
 * Runs whole jobs on a live window with real files: open, validate, tidy, undo and close in one
 * test, and a tool's effect on the view in the other. A tool that replaces the document does not
 * edit the open record but puts a new one in its place in the list and the tab, so pointers taken
 * before the run have to be fetched again. The file on disk is compared byte for byte, as tools
 * change only the document in memory.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/editviewnavigation.h"
#include "foundation/qvregistryexw.h"
#include "model/documentjobs.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "model/tabinfoclass.h"
#include "support/tempfolder.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fileBytes(const std::string &path)
{
    // Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an
    // empty string, which then fails the comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::u16string textOf(const fileinfoclass &document)
{
    std::u16string text;
    // Each line gets "\n" whatever the document's own line ends are, so two texts compare by their
    // lines alone.
    for (int32_t i = 0; i < document.editDocument->lineCount(); ++i)
        text += document.editDocument->lineText(i) + u"\n";
    return text;
}

} // namespace

// A broken page through the real library: validated, its messages read, tidied, the tidy
// undone, and the program closed: the file on disk stays as it was and the settings are saved.
TEST_F(MainWindowTest, BrokenPageValidatedTidiedUndoneAndClosed)
{
    TempFolder folder;
    // The missing DOCTYPE provides the message looked for below, and the unclosed paragraphs give
    // the tidy run a "</p>" to add.
    const std::string original = "<html><head><title>t</title></head>\n"
                                 "<body><p>one<p>two <b>bold</body></html>\n";
    const std::string page = folder.write("broken.html", original);
    AddNewFileTabParmClass request;
    fileinfoclass *opened = nullptr;
    assignQString(request.fileName, QString::fromStdString(page));
    request.result = &opened;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_EQ(form->GetCurrentFileInfo(), opened);

    ASSERT_EQ(ValidateDocument(opened, kLevelOfDocument, 0), 0);
    ASSERT_GE(opened->validationHandle(), 0);
    EXPECT_EQ(opened->updateResults(fileinfoclass::kReadMessages), 0);
    ASSERT_GT(opened->messages->getCount(), 0u);
    bool warnsOfTheMissingDoctype = false;
    for (uint32_t i = 0; i < opened->messages->getCount(); ++i)
        if (const msginfoclass *message = opened->messages->getAt(i))
            warnsOfTheMissingDoctype |=
                message->text.view().find(u"DOCTYPE") != std::u16string_view::npos;
    EXPECT_TRUE(warnsOfTheMissingDoctype);

    const std::u16string before = textOf(*opened);
    ASSERT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 0);
    PointerArrayManagerT<fileinfoclass> &documents = *prg->runtime->documents.get();
    // The new record stands at the old one's index, while the old one lives on as its
    // undoSnapshot.
    fileinfoclass *tidied = documents.getAt(0);
    ASSERT_NE(tidied, opened);
    EXPECT_EQ(tidied->undoSnapshot, opened);
    EXPECT_EQ(form->GetCurrentFileInfo(), tidied) << "the tab carries the new record";
    EXPECT_NE(textOf(*tidied), before);
    EXPECT_NE(textOf(*tidied).find(u"</p>"), std::u16string::npos);
    EXPECT_TRUE(tidied->editDocument->isModified());
    EXPECT_EQ(fileBytes(page), original) << "a tool never writes the file";

    // Undo of the major change: the old record takes its place again, in the list and the tabs.
    tidied->undoSnapshot = nullptr;
    ASSERT_EQ(tabinfoclass::UpdateForFileInfoChange(prg->runtime->tabBars.get(), opened, tidied,
                                                    &documents, tabinfoclass::kReplaceInList),
              0);
    EXPECT_EQ(documents.getAt(0), opened);
    EXPECT_EQ(form->GetCurrentFileInfo(), opened);
    // The record has left the list, so its link to the list is cleared before the test, now its
    // owner, deletes it.
    tidied->filearray = nullptr;
    delete tidied;
    EXPECT_EQ(textOf(*opened), before);

    // No real window is 1 wide, so a larger value read back later must have been written at the
    // close.
    prg->interfaceSettings->MainFormWidth = 1;
    form->show();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fileBytes(page), original);
    QvRegistryExW registry(false);
    ASSERT_TRUE(
        registry.openKeyReadOnly(u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface"));
    int width = 0;
    EXPECT_TRUE(registry.readInt(u"MainFormWidth", width, 0));
    EXPECT_GT(width, 1) << "the settings were saved at the exit";
}

TEST_F(MainWindowTest, ATagToolKeepsTheViewsPlace)
{
    TempFolder folder;
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines += "<p>line " + std::to_string(i) + "</p>\n";
    const std::string page = folder.write("long.html", lines);
    AddNewFileTabParmClass request;
    assignQString(request.fileName, QString::fromStdString(page));
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    form->show();
    EditorView *view = form->editView(0);
    ASSERT_TRUE(SetTopLine(view, 100));
    ASSERT_TRUE(TryGoToLineColumn(view, 3, 120, kGoNoScroll | kGoNoFocus));

    ASSERT_EQ(RunToolOnDocument(nullptr, 2, kToolReplaceDocument), 0);
    fileinfoclass *now = form->GetCurrentFileInfo();
    ASSERT_EQ(static_cast<EditDocument *>(view->editDocument()), now->editDocument.get());
    // The upper-case tags prove that the tool ran; without this check an untouched view would pass
    // too.
    EXPECT_EQ(now->editDocument->lineText(120), u"<P>line 120</P>");
    EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 100);
    const CursorPosition caret = GetCursorColumnLine(view);
    EXPECT_EQ(caret.line, 120);
    EXPECT_EQ(caret.column, 3);
    // A view left with its updates off would no longer repaint.
    EXPECT_TRUE(view->updatesEnabled());
}
