/*
 * Tests the Go to Line command and the numbered bookmarks at two levels. The parsing of the two
 * boxes is checked directly against a bare document through a table of inputs, while the remaining
 * tests trigger real actions on a main window and read back the cursor, the status text, the menus
 * and the message boxes. Scripted handlers stand in for the user in Go to Line, so a handler has
 * to be queued before the action that opens the dialog.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editormarkers.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/editcommands.h"
#include "mainwindow/gotolineform.h"
#include "mainwindow/gotolineinput.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace {

// Each helper works on the window's current document and active view, so opening a second document
// redirects view() and run() to it.
class EditCommandsTest : public MainWindowTest
{
protected:
    // A new document holding the text; it is current and its view active. (Opening a file
    // would hold its emphasised status text for two seconds.)
    fileinfoclass *openText(const std::string &text)
    {
        // The new tab is handed back through request.result, which points at a local and so is
        // only good for this call. The checks are EXPECT rather than ASSERT because a fatal
        // assertion cannot be used in a function that returns a value; on failure the result may
        // be null.
        AddNewFileTabParmClass request;
        fileinfoclass *opened = nullptr;
        request.result = &opened;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        if (opened != nullptr && !text.empty()) {
            EXPECT_TRUE(opened->editDocument->insertText(
                0, QString::fromStdString(text).toStdU16String()));
        }
        return opened;
    }
    EditorView &view() { return *form->activeEditView; }
    void run(ActionId id) { form->commands().action(id)->trigger(); }
    std::string status() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
    // Go to Line with the two boxes filled and OK.
    void goTo(const QString &line, const QString &position)
    {
        // Queued first, since the dialog opens and closes inside run(). The strings are captured
        // by value, and the cast holds only if the next dialog shown is Go to Line.
        dialogs.then([line, position](QDialog &shown) {
            auto &dialog = static_cast<TGoToLineForm &>(shown);
            dialog.GoToLineEdit->setText(line);
            dialog.GoToCharEdit->setText(position);
            dialog.accept();
        });
        run(ActionId::EditGoToLine);
    }

    ScriptedDialogs dialogs;
};

} // namespace

TEST(GoToLineInput, BoxesLeadToOffsetsOrErrors)
{
    SciEditDocument document;
    // Lines: "0123456789" (10 units, offsets 0-10), "ab" (11-13), "" (14), "last" (15-19).
    document.setText(u"0123456789\nab\n\nlast");
    // The boxes count from 1, but cursorLine and the offsets count from 0. A target of -1 means
    // the cursor stays put. The two flags are independent of the target: line "9" with position
    // "2" and the cursor on line index 1 gives 11 + 2 - 1 = 12 and still flags the line, while
    // line "2" with position "0" goes to that line's start, 11, and flags the position.
    struct Case
    {
        const char16_t *line;
        const char16_t *position;
        int32_t cursorLine;
        GoToLineOutcome expected;
    };
    const Case cases[] = {
        {u"1", u"", 3, {0, true, true}},
        {u"4", u"", 0, {15, true, true}},
        {u"5", u"", 0, {-1, false, true}},           // one past the last line
        {u"0", u"", 0, {-1, false, true}},
        {u"-1", u"", 0, {-1, false, true}},
        {u"abc", u"", 0, {-1, false, true}},
        {u"99999999999", u"", 0, {-1, false, true}}, // past 32 bits
        {u"1", u"999", 3, {10, true, true}},         // the end of a 10-unit line: position 11
        {u"1", u"5", 3, {4, true, true}},
        {u"", u"5", 3, {19, true, true}},            // the cursor's line, capped at its end
        {u"", u"2", 1, {12, true, true}},
        {u"3", u"7", 0, {14, true, true}},           // an empty line has only its end
        {u"9", u"2", 1, {12, false, true}},          // invalid line: still moves in the cursor's
        {u"2", u"0", 0, {11, true, false}},
        {u"2", u"abc", 0, {11, true, false}},
        {u"", u"-3", 0, {-1, true, false}},
        {u"", u"", 0, {-1, true, true}},
    };
    for (const Case &c : cases) {
        // Names the failing row by its two inputs, as the checks below are shared by the whole
        // table.
        SCOPED_TRACE(QString::fromStdU16String(std::u16string(c.line) + u" / " + c.position)
                         .toStdString());
        const GoToLineOutcome got = resolveGoToLine(c.line, c.position, document, c.cursorLine);
        EXPECT_EQ(got.target, c.expected.target);
        EXPECT_EQ(got.lineValid, c.expected.lineValid);
        EXPECT_EQ(got.positionValid, c.expected.positionValid);
    }
}

TEST_F(EditCommandsTest, GoToLineMovesTheCursorAndReportsBadBoxes)
{
    openText("one\ntwo two\nthree\n");
    dialogs.then([](QDialog &shown) {
        auto &dialog = static_cast<TGoToLineForm &>(shown);
        // The text ends in a line break, so an empty fourth line counts towards the range.
        EXPECT_EQ(dialog.GoToLineLabel->text(), QStringLiteral("Go to &line (1-4):"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Go To Line"));
        dialog.GoToLineEdit->setText(QStringLiteral("2"));
        dialog.GoToCharEdit->setText(QStringLiteral("5"));
        dialog.accept();
    });
    run(ActionId::EditGoToLine);
    EXPECT_EQ(GetCursorOffset(&view()), 8);
    EXPECT_FALSE(view().hasSelectedText());
    EXPECT_TRUE(presenter.dialogs.empty());

    goTo(QStringLiteral("5"), QString());
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Invalid Line Number"));
    EXPECT_EQ(presenter.dialogs[0].instruction,
              QStringLiteral("The line number entered is invalid."));
    EXPECT_EQ(presenter.dialogs[0].content, QStringLiteral("Valid line numbers are 1 to 4."));
    EXPECT_EQ(status(), "Valid line numbers are 1 to 4.");
    // With no position to fall back on, a bad line leaves the cursor where it was.
    EXPECT_EQ(GetCursorOffset(&view()), 8);

    goTo(QString(), QStringLiteral("abc"));
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].title, QStringLiteral("Tessaline: Invalid Character Position"));
    EXPECT_EQ(presenter.dialogs[1].content,
              QStringLiteral("You've entered an invalid character position."));

    // Both boxes empty: nothing moves, nothing is said; Cancel the same.
    goTo(QString(), QString());
    // No handler is queued here, so the dialog is shown and ends without being accepted. It still
    // counts as shown: four goTo or scripted runs plus this one make the five below.
    run(ActionId::EditGoToLine);
    EXPECT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(GetCursorOffset(&view()), 8);
    EXPECT_EQ(dialogs.shown.size(), 5u);
}

TEST_F(EditCommandsTest, AnEmptyDocumentSaysSoWithoutTheDialog)
{
    openText("");
    // No handler is queued because the command must stop at the message before any dialog opens.
    run(ActionId::EditGoToLine);
    EXPECT_TRUE(dialogs.shown.empty());
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Document Empty"));
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("This document is empty. Can't go to a line."));
}

TEST_F(EditCommandsTest, TheCaretLabelOpensGoToLine)
{
    openText("one\ntwo\n");
    form->EditorStatusBarLabelClick(form->statusBarItems().DocLocationStatusBarLabel);
    EXPECT_EQ(dialogs.shown, std::vector<QString>{QStringLiteral("GoToLineForm")});
}

TEST_F(EditCommandsTest, BookmarksAreSetReplacedAndGoneTo)
{
    fileinfoclass *page = openText("first line\nsecond line\nthird line\n");
    EditDocument &text = *page->editDocument;
    QMenu *toggle = form->commands().menu(MenuId::EditToggleBookmark);
    QMenu *go = form->commands().menu(MenuId::EditGotoBookmark);

    // A fresh document: nothing checked, nothing to go to.
    emit toggle->aboutToShow();
    emit go->aboutToShow();
    for (int digit = 0; digit <= 9; ++digit) {
        EXPECT_FALSE(form->commands().action(toggleBookmarkAction(digit))->isChecked());
        EXPECT_FALSE(form->commands().action(gotoBookmarkAction(digit))->isEnabled());
    }
    // QAction ignores trigger() while disabled. Go to bookmark 3 was just seen disabled, yet it
    // must work when run below, so closing the menu is part of the sequence.
    emit go->aboutToHide();

    // Offset 13 is in the second line, which starts at 11; offset 25, used next, is in the third,
    // which starts at 23.
    GoToOffset(&view(), 13, kGoCancelSelection);
    run(toggleBookmarkAction(3));
    EXPECT_EQ(EditCommands::bookmarkOffset(text, 3), 13);
    EXPECT_NE(status(), "Deleted old bookmark.");
    GoToOffset(&view(), 25, kGoCancelSelection);
    // The same digit at another offset moves the bookmark instead of clearing it, so the count
    // stays at 1 and the status mentions the old one.
    run(toggleBookmarkAction(3));
    EXPECT_EQ(EditCommands::bookmarkOffset(text, 3), 25);
    EXPECT_EQ(status(), "Deleted old bookmark.");
    EXPECT_EQ(text.markCount(EditDocument::kBookmarks), 1);
    // The bookmark margin shows it on the third line only.
    EXPECT_EQ(view().markersAtLine(2) & (1 << EditorMarkers::kBookmark), 1 << EditorMarkers::kBookmark);
    EXPECT_EQ(view().markersAtLine(1) & (1 << EditorMarkers::kBookmark), 0);

    GoToOffset(&view(), 0, kGoCancelSelection);
    run(gotoBookmarkAction(3));
    EXPECT_EQ(GetCursorOffset(&view()), 25);
    run(gotoBookmarkAction(4)); // not set: nothing happens
    EXPECT_EQ(GetCursorOffset(&view()), 25);

    emit toggle->aboutToShow();
    emit go->aboutToShow();
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        EXPECT_EQ(form->commands().action(toggleBookmarkAction(digit))->isChecked(), digit == 3);
        EXPECT_EQ(form->commands().action(gotoBookmarkAction(digit))->isEnabled(), digit == 3);
    }
    emit go->aboutToHide();

    // Another document has bookmarks of its own.
    openText("other\n");
    emit toggle->aboutToShow();
    EXPECT_FALSE(form->commands().action(toggleBookmarkAction(3))->isChecked());
}

TEST_F(EditCommandsTest, ABookmarkBesideMessageMarksKeepsItsPlaceThroughEdits)
{
    fileinfoclass *page = openText("alpha\nbeta\n");
    EditDocument &text = *page->editDocument;
    // A mark with another name shares the list and the offset with bookmark 0; setting the
    // bookmark must not displace it.
    ASSERT_TRUE(text.addMark(EditDocument::kBookmarks, u"mark1", 6, 0));
    GoToOffset(&view(), 6, kGoCancelSelection);
    run(toggleBookmarkAction(0));
    // Nine units go in ahead of the bookmark, so it moves from 6 to 15.
    ASSERT_TRUE(text.insertText(0, u"new line\n"));
    EXPECT_EQ(EditCommands::bookmarkOffset(text, 0), 15);
    EXPECT_NE(text.findMark(EditDocument::kBookmarks, u"mark1"), nullptr);
    GoToOffset(&view(), 0, kGoCancelSelection);
    run(gotoBookmarkAction(0));
    EXPECT_EQ(GetCursorOffset(&view()), 15);
}
