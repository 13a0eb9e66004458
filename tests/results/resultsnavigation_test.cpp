/*
 * Drives the results window of a whole main window and checks that choosing something there leads
 * to the right place in the editor. The tests that open a page trigger Next Message once to
 * validate it, then work with the messages or outline lines the validation left. That first
 * trigger selects nothing, so a test that needs a selected message has to trigger again or choose
 * a row itself. Where the caret is checked, it is compared with the position kept in the message
 * or the structure item. The remaining tests cover moving over the visible tabs and the Message
 * Window in beginner mode.
 */
#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "mainwindow/actionregistry.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/messagelistmodel.h"
#include "results/resultsnavigation.h"
#include "results/resultspane.h"
#include "results/validatecommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// Adds to the base fixture a window that is really on screen, a page written to a temporary
// folder, and short ways to the Main list and its selected message.
class ResultsNavigationTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        // The base has to go first: it installs the results window and ends the start-up state,
        // and the lines below work on the form and settings it leaves.
        ResultsWindowTest::SetUp();
        // Bit 0x400 shows the results pane. These settings are only bits until ApplyViewOptions
        // below puts them into effect, so they are set before it.
        prg->interfaceSettings->Flags40 |= 0x400;
        prg->interfaceSettings->Flags2V45 &= ~0x2000000u;          // no jump after validating
        prg->interfaceSettings->Flags2V45 |= 0x10 | 0x40 | 0x1000; // every message on Main
        form->ApplyViewOptions(0);
        form->resize(1000, 800);
        form->show();
        // A fatal failure here also keeps the test body from running, so no test goes on with a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Writes the bytes to page.html and opens that file in a new tab. The form hands the document
    // back through request.result, so the local pointer must outlive the call; it stays null if
    // nothing is stored there. The name is fixed, so a second call in one test would overwrite the
    // first page.
    fileinfoclass *openPage(const QByteArray &text)
    {
        const QString path = folder.filePath(QStringLiteral("page.html"));
        QFile file(path);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot stand in a function that returns a pointer.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, path);
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    // The newest box the presenter was asked for, or null when there has been none, so a test
    // checks for null before reading its texts.
    const TaskDialogRequest *lastBox() const
    {
        return presenter.dialogs.empty() ? nullptr : &presenter.dialogs.back();
    }
    void nextMessage() { form->commands().action(ActionId::ViewNextMessage)->trigger(); }
    QTreeView *mainList() { return results->resultTabs().listView(ResultsSheet::Main); }
    // Maps the list's current row to its message through the sheet's own model. With nothing
    // selected the index is invalid and its row is -1, which is passed on as it is.
    msginfoclass *selectedMessage()
    {
        const QModelIndex current = mainList()->currentIndex();
        return results->resultTabs().messageList(ResultsSheet::Main)->messageAt(current.row());
    }

    QTemporaryDir folder;
};

// Follows three messages in list order and checks after each step that the row, the document's
// current message and the caret agree. The non-ASCII text makes a column counted in bytes or code
// points differ from one counted in UTF-16 units.
TEST_F(ResultsNavigationTest, NextMessageTakesTheCaretToEachMessageInTurn)
{
    // Line 3 holds a character outside the BMP (two UTF-16 units) before its errors.
    fileinfoclass *document = openPage("<!DOCTYPE html>\n"
                                       "<html><head><title>t</title></head><body>\n"
                                       "<div><p bogus=\"1\">\xF0\x9F\x98\x80 &nosuch; x</p>\n"
                                       "<p>caf\xC3\xA9 &other;</p>\n"
                                       "</body></html>\n");
    ASSERT_NE(document, nullptr);
    // On an unvalidated document Next Message validates and selects nothing.
    nextMessage();
    // A handle of 0 or more marks the document as validated; the tests below use the same check.
    ASSERT_GE(document->validationHandle(), 0);
    EXPECT_FALSE(mainList()->currentIndex().isValid());
    ASSERT_EQ(results->pane().activeSheet(), ResultsSheet::Main);
    // Each of the three presses below must land on a new row; with fewer rows the selection would
    // wrap and the row check would fail.
    ASSERT_GE(mainList()->model()->rowCount(), 3);

    int movedTo = 0;
    for (int press = 0; press < 3; ++press) {
        nextMessage();
        msginfoclass *message = selectedMessage();
        ASSERT_NE(message, nullptr) << press;
        EXPECT_EQ(mainList()->currentIndex().row(), press);
        EXPECT_EQ(document->currentMessage, message);
        if (message->line <= 0)
            continue; // a message of the whole page has no place
        const CursorPosition caret = GetCursorColumnLine(form->editView(0));
        EXPECT_EQ(caret.line, message->line - 1) << press;
        EXPECT_EQ(caret.column, message->charPosition - 1) << press;
        // The two tags before the emoji take 18 characters, so it fills positions 19 and 20 in
        // UTF-16 units and anything above 20 lies past it. Without this count the test could pass
        // with no message there at all.
        movedTo += message->line == 3 && message->charPosition > 20;
    }
    EXPECT_GT(movedTo, 0) << "a message after the emoji on line 3";
}

// Plain Next and Previous go round the ends of the list, while a step limited to errors and
// warnings stops at the last one.
TEST_F(ResultsNavigationTest, NextWrapsButNotForErrorsAndWarningsOnly)
{
    openPage("<!DOCTYPE html>\n<p>a &nosuch;\n<p>b &other;\n");
    ResultsNavigation &navigation = results->navigation();
    nextMessage(); // validates
    const int rows = mainList()->model()->rowCount();
    // With a single row, wrapping to the first and staying on the last would look the same.
    ASSERT_GE(rows, 2);
    // Validation left nothing selected, so the first of these presses selects row 0 and the last
    // one row rows - 1.
    for (int i = 0; i < rows; ++i)
        nextMessage();
    EXPECT_EQ(mainList()->currentIndex().row(), rows - 1);
    nextMessage();
    EXPECT_EQ(mainList()->currentIndex().row(), 0);
    // Previous on the first row wraps to the last.
    form->commands().action(ActionId::ViewPreviousMessage)->trigger();
    EXPECT_EQ(mainList()->currentIndex().row(), rows - 1);
    // Past the last error or warning, errors-and-warnings-only stays where it is.
    navigation.GoToNextMessage(ResultsNavigation::kErrorsAndWarnings);
    EXPECT_EQ(mainList()->currentIndex().row(), rows - 1);
}

// Showing a message sets the document's currentMessage, which serves here as the trace of whether
// a call did its work or was held back by the guard.
TEST_F(ResultsNavigationTest, TheSameMessageIsNotShownTwiceWithinTheGuard)
{
    fileinfoclass *document = openPage("<!DOCTYPE html>\n<p>a &nosuch;\n<p>b &other;\n");
    nextMessage();
    const int rows = mainList()->model()->rowCount();
    ASSERT_GE(rows, 2);
    auto *list = results->resultTabs().messageList(ResultsSheet::Main);
    msginfoclass *first = list->messageAt(0);
    msginfoclass *second = list->messageAt(1);
    ResultsNavigation &navigation = results->navigation();
    navigation.ShowSelectedMessage(document, first, 0);
    EXPECT_EQ(document->currentMessage, first);
    // Cleared by hand so that a second showing would be noticed: if the guard let the call
    // through, the pointer would be set again.
    document->currentMessage = nullptr;
    navigation.ShowSelectedMessage(document, first, 0);
    EXPECT_EQ(document->currentMessage, nullptr) << "guarded";
    // Only the last shown message is guarded.
    navigation.ShowSelectedMessage(document, second, 0);
    // Showing the second message in between replaced the one the guard remembers, so the first
    // goes through again.
    navigation.ShowSelectedMessage(document, first, 0);
    EXPECT_EQ(document->currentMessage, first);
}

// Leaves Main, Errors and Scratch as the visible tabs, so Next has to skip the hidden ones between
// Errors and Scratch, and both directions have to pass over an end.
TEST_F(ResultsNavigationTest, NextAndPreviousTabWrapOverTheVisibleTabs)
{
    ResultsPane &pane = results->pane();
    // Clears the bits of the optional tabs in all three flag words; a tab left on would become an
    // extra stop and shift the expected order.
    prg->interfaceSettings->Flags3 &= ~0x3F0000u;
    prg->interfaceSettings->Flags3 |= 0x10000; // Scratch only
    prg->interfaceSettings->Flags4 &= ~0x200u;
    prg->interfaceSettings->Flags5 &= ~0x200000u;
    pane.UpdateResultsTabsVisibility();
    pane.setActiveSheet(ResultsSheet::Main);
    QAction *next = form->commands().action(ActionId::ViewNextResultsPage);
    QAction *previous = form->commands().action(ActionId::ViewPreviousResultsPage);
    next->trigger();
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Errors);
    next->trigger();
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Scratch);
    next->trigger();
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Main);
    previous->trigger();
    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Scratch);
}

// Bit 0x20 of Flags3 shows the Message Window and 0x800 is beginner mode. With both set the
// command refuses with a box and leaves the panel open; without 0x800 it toggles the panel.
TEST_F(ResultsNavigationTest, TheMessageWindowStaysInBeginnerMode)
{
    auto *panel = form->findChild<QDockWidget *>("MessagePanelSPX");
    ASSERT_NE(panel, nullptr);
    prg->interfaceSettings->Flags3 |= 0x20 | 0x800;
    form->ApplyViewOptions(0);
    ASSERT_FALSE(panel->isHidden());
    QAction *view = form->commands().action(ActionId::ViewMessage);
    view->trigger();
    EXPECT_FALSE(panel->isHidden());
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->title, QStringLiteral("Tessaline: Can't Close Window"));
    EXPECT_EQ(lastBox()->instruction, QStringLiteral("Can't close in beginner mode."));

    prg->interfaceSettings->Flags3 &= ~0x800u;
    view->trigger();
    EXPECT_TRUE(panel->isHidden());
    // The setting follows the panel, so applying the view options later would not bring the closed
    // window back.
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & 0x20);
    view->trigger();
    EXPECT_FALSE(panel->isHidden());
}

// Puts the cursor on an outline line and calls the mouse-up handler directly.
// getStructureItemPosition gives the source line for 1 and the column for 2, both counted from 1.
TEST_F(ResultsNavigationTest, AStructureLineTakesTheEditorToItsSource)
{
    fileinfoclass *document = openPage("<!DOCTYPE html>\n<html><head><title>t</title></head>\n"
                                       "<body>\n  <div>\n    <p>x</p>\n  </div>\n</body></html>\n");
    nextMessage(); // validates
    ASSERT_GE(document->validationHandle(), 0);
    results->pane().setActiveSheet(ResultsSheet::Structure);
    EditorView *structure = results->resultTabs().structureView();
    ASSERT_NE(structure, nullptr);
    ASSERT_GT(structure->lines(), 2);
    int32_t outlineLine = -1;
    for (int32_t line = 0; line < structure->lines() && outlineLine < 0; ++line)
        if (document->getStructureItemPosition(line, 1) >= 4)
            outlineLine = line;
    ASSERT_GE(outlineLine, 0) << "an element from line 4 on in the outline";
    structure->setCursorPosition(outlineLine, 0);
    results->navigation().StructureEdit2MouseUp(structure, Qt::NoModifier);
    const CursorPosition caret = GetCursorColumnLine(form->editView(0));
    EXPECT_EQ(caret.line, document->getStructureItemPosition(outlineLine, 1) - 1);
    EXPECT_EQ(caret.column, document->getStructureItemPosition(outlineLine, 2) - 1);
}

// The panel's view is made as the panel first shows: it shows the structure there is, and a
// click in it goes to the source like one in a view made at start.
TEST_F(ResultsNavigationTest, TheStructurePanelsViewMadeOnFirstShowShowsTheStructureAndTakesClicks)
{
    fileinfoclass *document = openPage("<!DOCTYPE html>\n<html><head><title>t</title></head>\n"
                                       "<body>\n  <div>\n    <p>x</p>\n  </div>\n</body></html>\n");
    nextMessage(); // validates
    ASSERT_GE(document->validationHandle(), 0);
    // Fills the structure while the panel's own view does not exist yet, so that view has to pick
    // up the content when it is made.
    results->resultTabs().updateStructureTab(document, ResultTabs::kForce);
    EXPECT_EQ(form->findChild<EditorView *>(QStringLiteral("LMDStructureEdit2")), nullptr);

    form->findChild<QDockWidget *>(QStringLiteral("StructureDockablePanelSPX"))->show();
    QCoreApplication::processEvents();
    auto *view = form->findChild<EditorView *>(QStringLiteral("LMDStructureEdit2"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapNone);
    ASSERT_GT(view->lines(), 2) << "the document's structure";
    int32_t outlineLine = -1;
    for (int32_t line = 0; line < view->lines() && outlineLine < 0; ++line)
        if (document->getStructureItemPosition(line, 1) >= 4)
            outlineLine = line;
    ASSERT_GE(outlineLine, 0);
    view->setCursorPosition(outlineLine, 0);
    // Only the release is sent. A press would first move the cursor to the point clicked, the
    // middle of the viewport, and lose the line set above.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton);
    const CursorPosition caret = GetCursorColumnLine(form->editView(0));
    EXPECT_EQ(caret.line, document->getStructureItemPosition(outlineLine, 1) - 1);

    // Emptied: the view shows what every structure view shows then.
    results->resultTabs().clearResultViews(document);
    EXPECT_EQ(view->editDocument(), form->structurePlaceholder.get());
}

// A hidden sheet's list is made as the sheet first shows: it has the results menu, and a row
// chosen in it takes the caret to the message like the lists made at start.
TEST_F(ResultsNavigationTest, AListMadeAsItsSheetFirstShowsHasTheMenuAndShowsTheChosenMessage)
{
    fileinfoclass *document = openPage("<!DOCTYPE html>\n<p>a &nosuch;\n<p>b\n<p>c &other;\n");
    nextMessage(); // validates
    results->pane().setActiveSheet(ResultsSheet::Warnings);
    QCoreApplication::processEvents();
    results->updateResultTabs(document, ResultTabs::kForce);
    // madeView only looks a view up and does not create it, so a non-null result shows that
    // bringing the sheet forward made the list.
    QTreeView *warnings = results->resultTabs().madeView(ResultsSheet::Warnings);
    ASSERT_NE(warnings, nullptr);
    EXPECT_TRUE(warnings->isVisible());
    EXPECT_EQ(warnings->contextMenuPolicy(), Qt::CustomContextMenu);
    const MessageListModel &list = *results->resultTabs().messageList(ResultsSheet::Warnings);
    // With two rows or more the last is not the first, so a caret led to the first message would
    // not do.
    ASSERT_GE(list.rowCount(), 2);
    const msginfoclass *last = list.messageAt(list.rowCount() - 1);
    ASSERT_NE(last, nullptr);
    warnings->setCurrentIndex(list.index(list.rowCount() - 1, 0));
    EXPECT_EQ(GetCursorColumnLine(form->editView(0)).line, last->line - 1);
}

// The first trigger validates and the second selects the first message, whose text Ctrl+C in the
// list should copy.
TEST_F(ResultsNavigationTest, CopyPutsTheSelectedMessageOnTheClipboard)
{
    openPage("<!DOCTYPE html>\n<p>a &nosuch;\n");
    nextMessage(); // validates
    nextMessage();
    msginfoclass *message = selectedMessage();
    ASSERT_NE(message, nullptr);
    // Emptied first, so that text left by something else cannot satisfy the check. The copy may
    // hold more than the message's text, hence contains below.
    QApplication::clipboard()->clear();
    QTest::keyClick(mainList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(toQString(message->text)))
        << QApplication::clipboard()->text().toStdString();
}
