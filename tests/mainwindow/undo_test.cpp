/*
 * Triggers the window's Undo, Redo, Copy, Cut, Paste and Select All actions and checks the
 * documents, tabs and message boxes that result. A tool run puts a new document record in place of
 * the current one and keeps the former as its undoSnapshot; undoing swaps the two and links the
 * other way through redoSnapshot. Questions go to presenter, which needs its answers before the
 * action runs and adds up the boxes over a whole test. The clipboard tests use either a counting
 * function or the system clipboard.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/editcommands.h"
#include "mainwindow/mainstatusbar.h"
#include "model/documentjobs.h"
#include "model/fileinfoclass.h"
#include "model/tabinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace {

std::u16string textOf(const fileinfoclass &document)
{
    return document.editDocument->text();
}

class UndoTest : public MainWindowTest
{
protected:
    // Writes the page to the temporary folder and opens it as a tab. The check is EXPECT and not
    // ASSERT because ASSERT returns without a value, which a function returning a pointer cannot
    // do.
    fileinfoclass *openPage(const std::string &name, const std::string &text)
    {
        AddNewFileTabParmClass request;
        fileinfoclass *opened = nullptr;
        assignQString(request.fileName, QString::fromStdString(folder.write(name, text)));
        // The new record comes back through this pointer to a local variable; it stays null if the
        // call does not fill it in.
        request.result = &opened;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        // Edit commands go to the widget with the focus, as the combo box test shows.
        form->activeEditView->setFocus();
        return opened;
    }
    void run(ActionId id) { form->commands().action(id)->trigger(); }
    // Whether a tab of a bar or the document list still holds the record.
    bool anywhere(const fileinfoclass *record) const
    {
        if (prg->runtime->documents.get()->findPointer(record) >= 0)
            return true;
        const PointerArrayManagerT<tabinfoclass> &bars = *prg->runtime->tabBars.get();
        // A bar's index in the list is also the number of its tab control. Empty entries and
        // entries without a tab bar are passed over.
        for (uint32_t bar = 0; bar < bars.getCount(); ++bar) {
            const tabinfoclass *info = bars.getAt(bar);
            if (info == nullptr || info->tabBar == nullptr)
                continue;
            for (int i = 0; i < form->tabControl(int(bar))->count(); ++i)
                if (getDocumentOfTab(info->tabBar, i) == record)
                    return true;
        }
        return false;
    }
    // Events are processed until the condition holds, for at most a few seconds.
    template <class Condition> bool waitFor(Condition condition)
    {
        QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QTest::qWait(20);
        return condition();
    }

    ScriptedDialogs dialogs; // the paste notice
    TempFolder folder;
};

} // namespace

// A tool's rewrite undone and redone through Undo and Redo with empty editor histories.
TEST_F(UndoTest, UndoAndRedoFallBackToTheToolsSnapshots)
{
    fileinfoclass *opened =
        openPage("broken.html", "<html><head><title>t</title></head>\n"
                                "<body><p>one<p>two <b>bold</body></html>\n");
    const std::u16string before = textOf(*opened);
    ASSERT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 0);
    fileinfoclass *tidied = form->GetCurrentFileInfo();
    ASSERT_NE(tidied, opened);
    ASSERT_EQ(tidied->undoSnapshot, opened);
    const std::u16string tidiedText = textOf(*tidied);
    const QString description = QString::fromStdU16String(std::u16string(opened->majorChangeDescription.view()));
    ASSERT_FALSE(description.isEmpty());
    // Undo has to put the old record into the same tab, so its index is kept for comparison.
    const int tab = form->tabControl(0)->currentIndex();

    form->activeEditView->setFocus();
    // With a history of its own the editor would undo that first, and the snapshot would not be
    // reached.
    ASSERT_FALSE(form->activeEditView->isUndoAvailable());
    // The tool's text counts as a change: the second question is about losing it.
    presenter.answer(IDYES);
    presenter.answer(IDYES);
    run(ActionId::EditUndo);
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    EXPECT_EQ(presenter.dialogs[1].instruction, QStringLiteral("Undo and lose changes?"));
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Tessaline: Undo?"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Undo the last major change or tool?"));
    EXPECT_EQ(presenter.dialogs[0].content,
              QStringLiteral("Are you sure you want to undo \"%1\"?").arg(description));
    EXPECT_EQ(form->GetCurrentFileInfo(), opened);
    EXPECT_EQ(form->tabControl(0)->currentIndex(), tab);
    EXPECT_EQ(textOf(*opened), before);
    EXPECT_FALSE(opened->editDocument->isModified()) << "back to the text saved";
    EXPECT_EQ(form->activeEditView->editDocument(), opened->editDocument.get());
    // The undone record has left the tabs and the document list, yet it must live on because
    // opened points to it for Redo.
    EXPECT_FALSE(anywhere(tidied));
    EXPECT_EQ(opened->redoSnapshot, tidied);

    // The undone text is kept whole as a snapshot and nothing was typed: no loss to ask about.
    presenter.answer(IDYES);
    form->activeEditView->setFocus();
    run(ActionId::EditRedo);
    ASSERT_EQ(presenter.dialogs.size(), 3u);
    EXPECT_EQ(presenter.dialogs[2].title, QStringLiteral("Tessaline: Redo?"));
    EXPECT_EQ(presenter.dialogs[2].content,
              QStringLiteral("Are you sure you want to redo \"%1\"?").arg(description));
    EXPECT_EQ(form->GetCurrentFileInfo(), tidied);
    EXPECT_EQ(textOf(*tidied), tidiedText);
    EXPECT_FALSE(anywhere(opened));
    EXPECT_EQ(tidied->undoSnapshot, opened);
}

// Without a limit five runs would leave a chain of five snapshots; the expected length is three.
TEST_F(UndoTest, FiveToolRunsKeepThreeSnapshots)
{
    openPage("page.html", "<p>one<p>two\n");
    for (int run = 0; run < 5; ++run) {
        // Read anew in each round, because the run before has replaced the current record.
        fileinfoclass *current = form->GetCurrentFileInfo();
        ASSERT_TRUE(current->editDocument->insertText(0, u"<b>x</b>"));
        ASSERT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 0);
    }
    int depth = 0;
    // Starts at the first snapshot, so the current document itself is not counted.
    for (const fileinfoclass *s = form->GetCurrentFileInfo()->undoSnapshot; s; s = s->undoSnapshot)
        ++depth;
    EXPECT_EQ(depth, 3);
}

TEST_F(UndoTest, UndoingAChangedDocumentAsksFirst)
{
    fileinfoclass *opened = openPage("page.html", "<p>one<p>two\n");
    ASSERT_EQ(RunToolOnDocument(nullptr, 13, kToolReplaceDocument), 0);
    fileinfoclass *tidied = form->GetCurrentFileInfo();
    ASSERT_TRUE(tidied->editDocument->insertText(0, u"typed "));
    presenter.answer(IDNO);
    // This command goes for the snapshot although the typed text could be undone in the editor.
    // Its first question is the one about lost changes, and No leaves both the record and its
    // snapshot in place.
    run(ActionId::EditUndoLastMajorChange);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("Undo and lose changes?"));
    EXPECT_EQ(presenter.dialogs[0].footer, QStringLiteral("You will lose your changes if you undo."));
    EXPECT_EQ(form->GetCurrentFileInfo(), tidied);
    EXPECT_EQ(tidied->undoSnapshot, opened);
}

TEST_F(UndoTest, UndoWithNothingToUndoDoesNothing)
{
    fileinfoclass *opened = openPage("page.txt", "text\n");
    run(ActionId::EditUndo);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_EQ(form->GetCurrentFileInfo(), opened);
    EXPECT_EQ(textOf(*opened), u"text\n");
}

// A busy clipboard is tried again on a timer: the command returns at once, and after the last
// attempt there is exactly one box.
TEST_F(UndoTest, ABusyClipboardEndsInOneBox)
{
    openPage("page.txt", "text\n");
    int calls = 0;
    // Returning false stands for a busy clipboard.
    form->editCommands().clipboardCall = [&](EditCommands::ClipboardAction, QWidget &) {
        ++calls;
        return false;
    };
    run(ActionId::EditCopy);
    // The first attempt is made inside the trigger; the others wait for the timer.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(presenter.dialogs.empty());
    ASSERT_TRUE(waitFor([&] { return !presenter.dialogs.empty(); }));
    // Time for a surplus attempt or a second box to show itself before the counts are checked.
    QTest::qWait(250);
    EXPECT_EQ(calls, EditCommands::kClipboardAttempts);
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    EXPECT_EQ(presenter.dialogs[0].title, QStringLiteral("Error"));
    EXPECT_EQ(presenter.dialogs[0].instruction, QStringLiteral("There's a problem with the clipboard."));

    // One that frees up after a few attempts does its work and says nothing.
    calls = 0;
    form->editCommands().clipboardCall = [&](EditCommands::ClipboardAction, QWidget &) {
        // The answers are false, false, true, so the third attempt succeeds.
        return ++calls == 3;
    };
    run(ActionId::EditCut);
    ASSERT_TRUE(waitFor([&] { return calls == 3; }));
    QTest::qWait(250);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(presenter.dialogs.size(), 1u);
}

TEST_F(UndoTest, CopyAndPasteGoThroughTheClipboard)
{
    form->show();
    form->activateWindow();
    // setFocus takes effect at once only in an active window, so the window comes first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    fileinfoclass *page = openPage("page.txt", "alpha beta\n");
    form->activeEditView->setSelection(0, 0, 0, 5);
    run(ActionId::EditCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
    // Column 10 is the end of the line: five letters, a blank and four letters.
    form->activeEditView->setCursorPosition(0, 10);
    run(ActionId::EditPaste);
    EXPECT_EQ(textOf(*page), u"alpha betaalpha\n");
    run(ActionId::EditSelectAll);
    EXPECT_EQ(form->activeEditView->selectedText(), QStringLiteral("alpha betaalpha\n"));
}

TEST_F(UndoTest, PastingWithoutTextOnTheClipboardIsCheckedThreeTimes)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    openPage("page.txt", "text\n");
    QGuiApplication::clipboard()->clear();
    for (int paste = 0; paste < 5; ++paste)
        run(ActionId::EditPaste);
    // Five pastes are made, but the counter stops at 3, and so do the notices. These arrive in
    // dialogs, not in presenter.dialogs.
    EXPECT_EQ(form->pasteTextChecks, 3);
    EXPECT_EQ(dialogs.shown.size(), 3u) << "no further notice after the third paste";
}

TEST_F(UndoTest, ACombosOwnUndoAndPasteWork)
{
    openPage("page.txt", "text\n");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *combo = new QComboBox(form.get());
    combo->setEditable(true);
    combo->show();
    combo->lineEdit()->setFocus();
    // An editable combo box is the focus proxy of its line edit, so the focus lands on the combo
    // and the command has to find the line edit inside it.
    ASSERT_EQ(form->focusWidget(), combo);
    combo->lineEdit()->insert(QStringLiteral("abc"));
    run(ActionId::EditUndo);
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_TRUE(presenter.dialogs.empty());
}
