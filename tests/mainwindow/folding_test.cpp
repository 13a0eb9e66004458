/*
 * Checks folding commands on a bare editor whose fold levels are set by hand, so no lexer decides
 * the structure. The fixture builds seven one-letter lines with nested folds, then each test moves
 * the caret, runs a command and reads back which header lines are still expanded. A last test, on
 * the main window fixture, clicks the status bar label that switches overwriting.
 */
#include "mainwindowfixture.h"

#include "editor/editorview.h"
#include "mainwindow/folding.h"
#include "mainwindow/mainstatusbar.h"

#include <QLabel>
#include <QTest>

#include <Qsci/qsciscintilla.h>

namespace {

using Sci = QsciScintillaBase;

// Folds by hand: 0 { 1 { 2 } 3 }  4 { 5 }  6 outside.
class FoldingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view.setText(QStringLiteral("a\nb\nc\nd\ne\nf\ng"));
        const long base = Sci::SC_FOLDLEVELBASE;
        const long header = Sci::SC_FOLDLEVELHEADERFLAG;
        const long levels[] = {
            base | header, (base + 1) | header, base + 2, base + 1, base | header, base + 1, base};
        // Levels belong to existing lines, so the text must be set first, with one line per entry.
        for (unsigned long line = 0; line < std::size(levels); ++line)
            view.SendScintilla(Sci::SCI_SETFOLDLEVEL, line, levels[line]);
    }
    bool expanded(long line)
    {
        return view.SendScintilla(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line)) != 0;
    }
    void caretAt(int line) { view.setCursorPosition(line, 0); }

    QsciScintilla view;
};

} // namespace

TEST_F(FoldingTest, TopFoldsLeaveInnerFoldsAndEveryLevelTakesThemAll)
{
    foldDocument(view, FoldAction::Fold, FoldDepth::TopOnly);
    EXPECT_FALSE(expanded(0));
    EXPECT_TRUE(expanded(1));
    EXPECT_FALSE(expanded(4));
    foldDocument(view, FoldAction::Unfold, FoldDepth::TopOnly);
    EXPECT_TRUE(expanded(0));
    foldDocument(view, FoldAction::Fold, FoldDepth::EveryLevel);
    EXPECT_FALSE(expanded(1));
    foldDocument(view, FoldAction::Unfold, FoldDepth::EveryLevel);
    EXPECT_TRUE(expanded(0) && expanded(1) && expanded(4));
}

TEST_F(FoldingTest, HereMeansInsideTheFoldOfTheCaretOrTheWholeDocumentOutside)
{
    caretAt(3);
    foldHere(view, FoldAction::Fold, FoldDepth::EveryLevel);
    EXPECT_TRUE(expanded(0)) << "the fold itself stays open";
    EXPECT_FALSE(expanded(1));
    EXPECT_TRUE(expanded(4)) << "another fold is left alone";
    caretAt(6);
    foldHere(view, FoldAction::Fold, FoldDepth::TopOnly);
    EXPECT_FALSE(expanded(0));
    EXPECT_FALSE(expanded(4));
}

TEST_F(FoldingTest, FoldCurrentTopFoldsTheCaretsFoldAndRefusesOutsideEveryFold)
{
    caretAt(2);
    EXPECT_TRUE(foldCurrentTop(view));
    EXPECT_FALSE(expanded(1));
    EXPECT_TRUE(expanded(0));
    caretAt(6);
    EXPECT_FALSE(foldCurrentTop(view));
    EXPECT_TRUE(expanded(0) && expanded(4));
}

TEST_F(MainWindowTest, ClickingInsOvrTogglesOverwriting)
{
    EditorView *view = form->editView(0);
    ASSERT_FALSE(view->overwriteMode());
    QTest::mouseClick(form->statusBarItems().EditorStatusBarInsOvrLabel, Qt::LeftButton);
    EXPECT_TRUE(view->overwriteMode());
    QTest::mouseClick(form->statusBarItems().EditorStatusBarInsOvrLabel, Qt::LeftButton);
    EXPECT_FALSE(view->overwriteMode());
}
