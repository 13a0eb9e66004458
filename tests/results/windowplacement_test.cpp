#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags4.h"
#include "app/ui/taskdialog.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "results/dragdropcommands.h"
#include "results/dragdropform.h"
#include "results/openfromwebform.h"
#include "results/resultswindow.h"
#include "results/updatecheckform.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A label shows all of its text: a wrapped one is tall enough for its lines, another wide
// enough for its one line.
bool showsAllOf(const QLabel &label)
{
    if (label.wordWrap())
        return label.height() >= label.heightForWidth(label.width());
    return label.width() >= label.sizeHint().width();
}

class WindowPlacementTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        form->setGeometry(120, 90, 600, 440);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

} // namespace

// Go To Line, Open From the Web, its progress and the drop window first opened in the desktop's
// top-left corner, away from the window they belong to.
TEST_F(WindowPlacementTest, WindowsFirstOpenOverTheMainWindow)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    form->editView(0)->setText(QStringLiteral("one\ntwo\n"));
    QRect shown;
    const auto capture = [&shown](QDialog &dialog) {
        shown = dialog.frameGeometry();
        dialog.reject();
    };
    results->runOpenFromWebDialog = [&shown](QDialog &dialog) {
        dialog.show();
        shown = dialog.frameGeometry();
        dialog.hide();
        return int(QDialog::Rejected);
    };
    struct Case
    {
        const char *name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Go To Line",
         [&] {
             ScriptedDialogs goToLine;
             goToLine.then(capture);
             form->commands().action(ActionId::EditGoToLine)->trigger();
         }},
        {"Open From the Web", [&] { form->commands().action(ActionId::FileOpenFromTheWeb)->trigger(); }},
        {"drop window",
         [&] {
             ASSERT_TRUE(form->router().run(ActionId::DragDropViewDragDropWindow));
             ASSERT_NE(results->dragDropCommands().dropWindow(), nullptr);
             shown = results->dragDropCommands().dropWindow()->frameGeometry();
         }},
        // Kept on top, it went to 0,0.
        {"Open From the Web's progress",
         [&] {
             prg->interfaceSettings->Flags4 |= InterfaceFlags4::kKeepProgressOnTop;
             std::unique_ptr<TUpdateCheckForm> progress(
                 dynamic_cast<TUpdateCheckForm *>(results->createFetchProgressWindow()));
             ASSERT_NE(progress, nullptr);
             progress->show();
             shown = progress->frameGeometry();
         }},
    };
    const QPoint middle = form->frameGeometry().center();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown = QRect();
        c.open();
        ASSERT_TRUE(shown.isValid());
        EXPECT_LE((shown.center() - middle).manhattanLength(), 4)
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

// The NOTE line of Open From the Web was cut off at the dialog's edge.
TEST_F(WindowPlacementTest, OpenFromTheWebShowsItsWholeNote)
{
    bool whole = false;
    QString note;
    results->runOpenFromWebDialog = [&](QDialog &dialog) {
        dialog.show();
        const QLabel *label = static_cast<TOpenFromWebForm &>(dialog).NoteLabel;
        note = label->text();
        whole = showsAllOf(*label);
        dialog.hide();
        return int(QDialog::Rejected);
    };
    form->commands().action(ActionId::FileOpenFromTheWeb)->trigger();
    EXPECT_TRUE(note.startsWith(QStringLiteral("NOTE:")));
    EXPECT_TRUE(whole);
}

// Message-box titles were cut off in the middle ("Tessaline:...ll Results").
TEST(TaskDialogTitle, TheBoxIsWideEnoughForItsTitle)
{
    TaskDialogRequest request;
    request.title = QStringLiteral("Tessaline: Replace in All Open Documents Results");
    request.instruction = QStringLiteral("Done.");
    request.content = QStringLiteral("3 replaced.");
    TaskDialog dialog(request);
    dialog.adjustSize();
    // The title and what a window frame puts beside it: an icon and three buttons.
    const int wanted = dialog.fontMetrics().horizontalAdvance(request.title) + 4 * 24;
    EXPECT_GE(dialog.width(), wanted);
}
