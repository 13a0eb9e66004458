/*
 * Drives the editor's typing hooks and line tools through a real main window and checks the text,
 * the caret, the focus and the status label they leave. The code under test is reached by key
 * events sent to a focused view, by actions triggered through the command registry, or by direct
 * calls of CheckWritableView. Where the focus or keys matter, a test first opens a document and
 * then shows the window with showWithFocusIn, because the focus can be checked only in an active
 * window. Settings bits that switch a behaviour are set before the keys are typed.
 */
#include "app/addnewfiletabparmclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"
#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindowfixture.h"
#include "support/tempfolder.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QTest>

namespace {

class EditHooksTest : public MainWindowTest
{
protected:
    // A document in the first view, which has the focus.
    EditorView *openDocument(const std::u16string &text)
    {
        AddNewFileTabParmClass request;
        // EXPECT is used since gtest's fatal ASSERT expands to a plain return, which does not
        // compile in a function returning a value.
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        EditorView *view = form->editView(0);
        view->editDocument()->setText(text);
        return view;
    }
    void showWithFocusIn(QWidget *control)
    {
        form->show();
        form->activateWindow();
        // QApplication::focusWidget() stays null until a window of the application is active, so
        // the focus is set and checked after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), control);
    }
    std::string statusText() const
    {
        return form->statusBarItems().StatusTextStatusBarLabel->text().toStdString();
    }
};

} // namespace

TEST_F(EditHooksTest, CheckWritableViewHandsAReadOnlyViewToTheActiveEditor)
{
    EditorView *editor = openDocument(u"<p>text</p>");
    ASSERT_EQ(form->activeEditView, editor);
    // A structure view: read-only itself, never the active editor view.
    auto *structure = new EditorView(form->resultsPanel());
    structure->setReadOnly(true);
    showWithFocusIn(structure);

    // CheckWritableView rewrites the pointer passed to it: structure goes in and editor comes out,
    // hence the reset before the second call.
    EditorView *view = structure;
    EXPECT_TRUE(form->CheckWritableView(view, TVYXQEForm::kCheckWritableKeepFocus));
    EXPECT_EQ(view, editor);
    EXPECT_EQ(QApplication::focusWidget(), structure) << "the focus stays with flag 0x1";

    view = structure;
    EXPECT_TRUE(form->CheckWritableView(view));
    EXPECT_EQ(view, editor);
    EXPECT_EQ(QApplication::focusWidget(), editor);

    EditorView *none = nullptr;
    EXPECT_FALSE(form->CheckWritableView(none));
    EXPECT_EQ(statusText(), "");
}

TEST_F(EditHooksTest, CheckWritableViewRefusesAReadOnlyDocumentOrView)
{
    EditorView *editor = openDocument(u"<p>text</p>");
    editor->editDocument()->setReadOnly(true);
    EditorView *view = editor;
    EXPECT_FALSE(form->CheckWritableView(view));
    EXPECT_EQ(view, editor);
    EXPECT_EQ(statusText(), "Cannot do this with a read-only document or view.");

    // The active view read-only itself refuses too, rather than handing over to itself.
    editor->editDocument()->setReadOnly(false);
    editor->setReadOnly(true);
    // The label still holds this very sentence from the first refusal, so it is cleared to prove
    // that the second refusal writes it again.
    form->statusBarItems().StatusTextStatusBarLabel->clear();
    EXPECT_FALSE(form->CheckWritableView(view));
    EXPECT_EQ(statusText(), "Cannot do this with a read-only document or view.");
    editor->setReadOnly(false);
    EXPECT_TRUE(form->CheckWritableView(view));

    // Without an active editor view a read-only view has no one to hand over to.
    auto *structure = new EditorView(form->resultsPanel());
    structure->setReadOnly(true);
    form->activeEditView = nullptr;
    view = structure;
    EXPECT_FALSE(form->CheckWritableView(view));
    // With no editor to offer, the caller's pointer comes back null; the refusals above left it at
    // the editor.
    EXPECT_EQ(view, nullptr);
    form->activeEditView = editor;
}

TEST_F(EditHooksTest, TypingAStartTagTypesItsEndTag)
{
    prg->interfaceSettings->Flags3 |= 0x400;
    EditorView *view = openDocument(u"");
    showWithFocusIn(view);
    QTest::keyClicks(view, "<p>");
    EXPECT_EQ(view->text().toStdString(), "<p></p>");
    int line = 0;
    int column = 0;
    view->getCursorPosition(&line, &column);
    EXPECT_EQ(column, 3) << "the caret stands between the tags";
    // Both pieces end in a closing bracket, yet neither a self-closed tag nor a comment gets an
    // end tag, even with the bit set.
    QTest::keyClicks(view, "<br /><!-- c -->");
    EXPECT_EQ(view->text().toStdString(), "<p><br /><!-- c --></p>");
}

TEST_F(EditHooksTest, TypedSlashAfterLessThanClosesTheOpenElement)
{
    // The bit for whole end tags is off here, so the closing text must come from the typed slash
    // alone.
    prg->interfaceSettings->Flags3 &= ~0x400u;
    prg->interfaceSettings->Flags4 |= 0x10000000;
    EditorView *view = openDocument(u"");
    showWithFocusIn(view);
    QTest::keyClicks(view, "<p>text<br></");
    EXPECT_EQ(view->text().toStdString(), "<p>text<br></p>")
        << "the library says br takes no end tag";
    // One undo takes back just the completed name and bracket and leaves the slash that was typed.
    view->undo();
    EXPECT_EQ(view->text().toStdString(), "<p>text<br></");

    view->setText(QString());
    // The two Backspaces remove the a and the opening bracket, so the slash follows x and
    // completes nothing.
    QTest::keyClicks(view, "<p>x<a");
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClicks(view, "/");
    EXPECT_EQ(view->text().toStdString(), "<p>x/") << "what was typed no longer ends in <";
}

TEST_F(EditHooksTest, InsertAutoEndTagAsksTheLibrary)
{
    EditorView *view = openDocument(u"<p>text<br>");
    showWithFocusIn(view);
    // Column 11 is the end of the line: 3 characters for the p tag, 4 for text and 4 for the br
    // tag.
    view->setCursorPosition(0, 11);
    form->commands().action(ActionId::TagsInsertAutoEndTag)->trigger();
    EXPECT_EQ(view->text().toStdString(), "<p>text<br></p>");
    form->commands().action(ActionId::SearchFindMatchingTag)->trigger();
    EXPECT_EQ(statusText(), "Found possible matching start tag - <p>");
}

TEST_F(EditHooksTest, TabIndentsASelectionAndShiftTabUnindents)
{
    EditorView *view = openDocument(u"a\nb\nc");
    showWithFocusIn(view);
    view->setIndentationsUseTabs(false);
    view->setIndentationWidth(2);
    view->setSelection(0, 0, 1, 1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(view->text().toStdString(), "  a\n  b\nc");
    QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(view->text().toStdString(), "a\nb\nc");
    view->setCursorPosition(2, 1);
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(view->text().startsWith(QStringLiteral("a\nb\nc ")))
        << "without a selection Tab is typed: " << view->text().toStdString();
}

// The selection tools on a file with CR LF line ends and text beyond the BMP: the editor
// holds LF, the tools work on it, and the file is saved with its own line ends.
TEST_F(EditHooksTest, SelectionToolsOnACrLfFile)
{
    TempFolder folder;
    const std::string path = folder.write("page.html", "b\r\na\r\nb\r\n\r\n\r\nB \r\n");
    AddNewFileTabParmClass request;
    request.fileName.setString(QString::fromStdString(path).toStdU16String().c_str());
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    EditorView *view = form->editView(0);
    showWithFocusIn(view);
    // Selects the whole text afresh before each action. The calls form a chain, each starting from
    // the text the one before left, so their order matters.
    const auto run = [&](ActionId id) {
        view->selectAll();
        form->commands().action(id)->trigger();
        return view->text().toStdString();
    };
    // The second b goes, while the two equal blank lines stay and "B " counts as a different line.
    EXPECT_EQ(run(ActionId::EditorPopupRemoveDuplicateLines), "b\na\n\n\nB \n");
    EXPECT_EQ(statusText(), "1 duplicate line removed.");
    EXPECT_EQ(run(ActionId::EditorPopupWhitespaceAtLineEnds), "b\na\n\n\nB\n");
    EXPECT_EQ(run(ActionId::EditorPopupRemoveExtraBlankLines), "b\na\n\nB\n");
    EXPECT_EQ(statusText(), "1 blank line removed.");
    EXPECT_EQ(run(ActionId::EditPopupSortLinesCaseAscending), "\nB\na\nb\n");
    EXPECT_EQ(run(ActionId::EditorPopupRemoveAllBlankLines), "\nB\na\nb\n");
    // Of the four line breaks the last one stays; the other three become spaces, the first of them
    // the leading space.
    EXPECT_EQ(run(ActionId::EditorPopupRemoveLineBreaks), " B a b\n");
    EXPECT_EQ(statusText(), "3 line breaks removed (changed to spaces).");
    // U+1F600 is 128512 in decimal. It takes two UTF-16 units but must count as one character.
    view->setText(QString::fromStdU16String(u"\U0001F600 &#128512;\n"));
    EXPECT_EQ(run(ActionId::ConvertNonASCIIToReferences), "&#128512; &#128512;\n");
    EXPECT_EQ(statusText(), "1 character was changed to a character reference.");
    EXPECT_EQ(run(ActionId::EditorPopupChangeReferencesToChars),
              QString::fromStdU16String(u"\U0001F600 \U0001F600\n").toStdString());
    EXPECT_EQ(run(ActionId::EditorPopupEncloseInLI),
              QString::fromStdU16String(u"<li>\U0001F600 \U0001F600</li>\n").toStdString());
    EXPECT_EQ(statusText(), "1 out of 1 line enclosed.");

    ErrorStoreW error;
    ASSERT_TRUE(saveDocumentFile(QString::fromStdString(path), *view->editDocument(), error));
    EXPECT_EQ(TempFolder::read(path),
              QString::fromStdU16String(u"<li>\U0001F600 \U0001F600</li>\r\n").toStdString());
}

TEST_F(EditHooksTest, CustomElementBoxOffersTheLastName)
{
    EditorView *view = openDocument(u"a\nb");
    showWithFocusIn(view);
    view->selectAll();
    presenter.answer(IDOK, false, QStringLiteral("span"));
    form->commands().action(ActionId::EditorPopupEncloseInCustomElement)->trigger();
    EXPECT_EQ(view->text().toStdString(), "<span>a</span>\n<span>b</span>");
    presenter.answer(IDCANCEL);
    view->selectAll();
    form->commands().action(ActionId::EditorPopupEncloseInCustomElement)->trigger();
    ASSERT_EQ(presenter.dialogs.size(), 2u);
    // inputText is what the second box opened with, the name accepted in the first.
    EXPECT_EQ(presenter.dialogs[1].inputText.toStdString(), "span");
    EXPECT_EQ(statusText(), "Cancelled.");
}
