#include "app/addnewfiletabparmclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindowfixture.h"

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
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        EditorView *view = form->editView(0);
        view->editDocument()->setText(text);
        return view;
    }
    void showWithFocusIn(QWidget *control)
    {
        form->show();
        form->activateWindow();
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
    EXPECT_EQ(view, nullptr);
    form->activeEditView = editor;
}
