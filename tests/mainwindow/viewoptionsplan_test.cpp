/*
 * Checks how packed setting words turn into window and editor options, menu check marks and
 * refresh work, mostly with literal bit values so that a moved bit shows up at once. A test fills
 * a ViewSettingWords by hand or from default settings, then passes it to planViewOptions for what
 * is shown, to viewCheckStates for the marks, or to toggleViewOption, which changes the words in
 * place and reports the refresh it needs. The refresh tests take the masks further, into an
 * ordered list of steps, the toolbar lock and the links column widths. Each test builds its own
 * words, so the tests share no state, but steps within one test often build on the words left by
 * the step before.
 */
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "mainwindow/interfacerefreshplan.h"
#include "mainwindow/viewoptionsplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using A = ActionId;
using W = FlagWord;

ViewSettingWords noBits()
{
    return {};
}

// Assigns the whole word rather than setting one bit in it, so callers may pass several bits
// joined together, or 0 for words with nothing set. The other words stay at their initial value.
ViewSettingWords withBit(FlagWord word, uint32_t bit)
{
    ViewSettingWords words;
    words.word(word) = bit;
    return words;
}

struct PlanRow
{
    const char *what;
    FlagWord word;
    uint32_t bit;
    // Reads the one option a row is about out of a finished plan. The type is fixed here, so the
    // rows can use generic lambdas and still sit in one array.
    std::function<bool(const ViewOptionsPlan &)> shown;
};

// Returns a pointer into the caller's vector, so the vector must outlive it. The result is null
// when the group has no entry for the id, which is why a missing entry has to be ruled out before
// dereferencing.
const ViewCheckState *findState(const std::vector<ViewCheckState> &states, ActionId id)
{
    const auto it = std::find_if(states.begin(), states.end(),
                                 [id](const ViewCheckState &s) { return s.id == id; });
    return it == states.end() ? nullptr : &*it;
}

} // namespace

TEST(ViewOptionsPlan, EachBitShowsItsPartAndNothingShowsWithoutIt)
{
    // Each bit is tried alone, so a row also proves that its option depends on no other bit:
    // "horizontal" is reported even without the split bit. The message window has two rows because
    // either 0x20 or 0x800 is enough to show it.
    const PlanRow rows[] = {
        {"margin line", W::Flags40, 0x200, [](auto &p) { return p.editor.rightMarginLine; }},
        {"backspace", W::Flags40, 0x04000000, [](auto &p) { return p.editor.backspaceUnindents; }},
        {"bound caret", W::Flags40, 0x20000,
         [](auto &p) { return p.editor.cursorBoundToCharacters; }},
        {"tabs", W::Flags40, 0x20000000, [](auto &p) { return p.editor.useTabs; }},
        {"auto indent", W::Flags40, 0x800000, [](auto &p) { return p.editor.autoIndent; }},
        {"caret line", W::Flags4, 0x100000, [](auto &p) { return p.editor.caretLineHighlight; }},
        {"keep blanks", W::Flags3, 0x1, [](auto &p) { return p.editor.keepTrailingBlanks; }},
        {"wrap symbol", W::Flags3, 0x100, [](auto &p) { return p.editor.wrapSymbol; }},
        {"word wrap", W::Flags40, 0x2,
         [](auto &p) { return p.editor.wrap == EditorWrap::WindowEdge; }},
        {"main toolbar", W::Flags40, 0x4, [](auto &p) { return p.mainToolbar; }},
        {"file toolbar", W::Flags3, 0x4000, [](auto &p) { return p.fileToolbar; }},
        {"editor toolbar", W::Flags2V45, 0x08000000, [](auto &p) { return p.editorToolbar; }},
        {"message window", W::Flags3, 0x20, [](auto &p) { return p.messageWindow; }},
        {"forced message window", W::Flags3, 0x800, [](auto &p) { return p.messageWindow; }},
        {"structure", W::Flags3, 0x02000000, [](auto &p) { return p.structurePanel; }},
        {"shell 1", W::Flags4, 0x01000000, [](auto &p) { return p.shell1; }},
        {"shell 2", W::Flags4, 0x10, [](auto &p) { return p.shell2; }},
        {"open documents", W::Flags3, 0x08000000, [](auto &p) { return p.openDocuments; }},
        {"status bar", W::Flags40, 0x8, [](auto &p) { return p.statusBar; }},
        {"results pane", W::Flags40, 0x400, [](auto &p) { return p.resultsPane; }},
        {"link panel", W::Flags2V45, 0x10000,
         [](auto &p) { return p.linkInfoPanel.value_or(false); }},
        {"full screen", W::Flags40, 0x800, [](auto &p) { return p.fullScreen; }},
        {"split", W::Flags40, 0x8000, [](auto &p) { return p.splitView; }},
        {"horizontal", W::Flags40, 0x400000, [](auto &p) { return p.horizontalSplit; }},
        {"page tabs", W::Flags4, 0x02000000, [](auto &p) { return p.mainPageTabs; }},
        {"browser", W::Flags40, 0x100000, [](auto &p) { return p.webBrowser; }},
    };
    // One empty plan serves as the counterpart for all rows. Without it, an option that is stuck
    // on would pass the first expectation.
    const ViewOptionsPlan none = planViewOptions(noBits());
    for (const PlanRow &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(row.shown(planViewOptions(withBit(row.word, row.bit))));
        EXPECT_FALSE(row.shown(none));
    }
    EXPECT_EQ(none.editor.wrap, EditorWrap::None);
    // An empty optional does not compare equal to false, so this demands a decision to hide the
    // panel, not merely the lack of one. The row's value_or(false) could not tell the two apart.
    EXPECT_EQ(none.linkInfoPanel, false) << "decided outside full screen";
}

TEST(ViewOptionsPlan, WrapFullScreenAndMessageWindowRules)
{
    ViewSettingWords words;
    words.flags40.word = 0x200000;
    EXPECT_EQ(planViewOptions(words).editor.wrap, EditorWrap::None) << "margin wrap needs wrap";
    // The word is now 0x200002. The margin bit picks the kind of wrap, and 0x2 decides whether
    // there is wrapping at all.
    words.flags40.word |= 0x2;
    EXPECT_EQ(planViewOptions(words).editor.wrap, EditorWrap::RightMargin);

    // Full screen: no status bar, the link panel left alone, the results only with both bits.
    words.flags40.word = 0x800 | 0x8 | 0x400;
    // The word 0xC08 asks for the status bar and the results pane as well as full screen, so the
    // two false results come from the full screen rule and not from missing bits.
    ViewOptionsPlan plan = planViewOptions(words);
    EXPECT_FALSE(plan.statusBar);
    EXPECT_FALSE(plan.resultsPane);
    EXPECT_FALSE(plan.linkInfoPanel.has_value());
    // Adding 0x1 makes 0xC09, and only now does the results pane survive full screen. Outside full
    // screen 0x400 is enough by itself, as the table in the previous test shows.
    words.flags40.word |= 0x1;
    EXPECT_TRUE(planViewOptions(words).resultsPane);
    words.flags40.word = 0x1;
    EXPECT_FALSE(planViewOptions(words).resultsPane) << "0x1 alone shows nothing";

    // The plan hands back a Flags3 word of its own: 0x800 gains 0x20 and becomes 0x820, while
    // 0x4000 below comes back unchanged because nothing forces the message window.
    words.flags3.word = 0x800;
    EXPECT_EQ(planViewOptions(words).flags3, 0x820u) << "forced also sets the shown bit";
    words.flags3.word = 0x4000;
    EXPECT_EQ(planViewOptions(words).flags3, 0x4000u);
}

TEST(ViewOptionsPlan, DefaultsAreTheDocumentedWordsAndShowTheDefaultWindow)
{
    interfaceclass settings{ScreenGeometry{1920, 1080, 1920, 1040}};
    prgconfigclass options;
    const ViewSettingWords words = ViewSettingWords::of(settings, options);
    // These words explain the expectations further down. 0x2DC2018F contains 0x2 but not 0x200000,
    // hence wrapping at the window edge; it has 0x400000 without 0x8000, hence a horizontal
    // direction with no split; and it lacks 0x400, so the results pane is hidden although 0x1 is
    // set. A changed default must be followed through to the plan and the marks below.
    EXPECT_EQ(words.flags40.word, 0x2DC2018Fu);
    EXPECT_EQ(words.flags2V45.word, 0x3AB70000u);
    EXPECT_EQ(words.flags3.word, 0x35FFCBF1u);
    EXPECT_EQ(words.flags4.word, 0x3EFFFF08u); // the progress window closes when done
    EXPECT_EQ(words.flags5.word, 0x7FFFFF00u);
    EXPECT_EQ(words.options40.word, 0x3FF003FDu);

    const ViewOptionsPlan plan = planViewOptions(words);
    EXPECT_EQ(plan.editor.wrap, EditorWrap::WindowEdge);
    EXPECT_FALSE(plan.editor.rightMarginLine);
    EXPECT_TRUE(plan.editor.autoIndent);
    EXPECT_TRUE(plan.editor.cursorBoundToCharacters);
    EXPECT_TRUE(plan.mainToolbar && plan.fileToolbar && plan.editorToolbar && plan.statusBar);
    EXPECT_FALSE(plan.resultsPane);
    EXPECT_FALSE(plan.splitView);
    EXPECT_TRUE(plan.horizontalSplit);
    EXPECT_FALSE(plan.fullScreen);
    EXPECT_TRUE(plan.mainPageTabs);
    EXPECT_FALSE(plan.webBrowser);
    EXPECT_FALSE(plan.shell1);

    const auto buttons = viewCheckStates(ViewCheckGroup::Buttons, words, {});
    EXPECT_TRUE(findState(buttons, A::ViewLineNumbers)->checked);
    EXPECT_TRUE(findState(buttons, A::ViewWordWrap)->checked);
    EXPECT_FALSE(findState(buttons, A::ViewSpecialSymbols)->checked);
    // The direction bit 0x400000 is set in the defaults, yet the entry is disabled, because
    // enabling depends on the split bit 0x8000.
    EXPECT_EQ(findState(buttons, A::ViewHorzSplit)->enabled, false) << "no split, no direction";
    EXPECT_TRUE(findState(buttons, A::ViewLineHighlighting)->checked);

    // Storing empty words over the non-zero defaults shows that storeTo replaces the old value. If
    // it merged bits in, 0x2DC2018F would remain in the settings.
    ViewSettingWords copy;
    copy.storeTo(settings, options);
    EXPECT_EQ(settings.Flags40, 0u);
    EXPECT_EQ(options.Flags40, 0u);
}

TEST(ViewOptionsPlan, CheckMarksFollowTheirBitsInEveryGroup)
{
    struct Row
    {
        ViewCheckGroup group;
        ActionId id;
        FlagWord word;
        uint32_t bit;
    };
    // Marks mirror the stored bit and not the resulting plan: ViewWrapAtMargin is checked by
    // 0x200000 alone, although the plan does not wrap without 0x2. ViewLineHighlighting likewise
    // reads Options40, whereas the plan's caret line comes from Flags4.
    const Row rows[] = {
        {ViewCheckGroup::Buttons, A::ViewSplitView, W::Flags40, 0x8000},
        {ViewCheckGroup::Buttons, A::ViewGutter, W::Flags40, 0x100},
        {ViewCheckGroup::Buttons, A::ViewFullScreen, W::Flags40, 0x800},
        {ViewCheckGroup::Buttons, A::ViewSpecialSymbols, W::Flags2V45, 0x8},
        {ViewCheckGroup::ViewMenu, A::ViewLinkInfoPanel, W::Flags2V45, 0x10000},
        {ViewCheckGroup::ViewMenu, A::ViewStatusBar, W::Flags40, 0x8},
        {ViewCheckGroup::ViewEditorMenu, A::ViewBookmarkGutter, W::Flags4, 0x800},
        {ViewCheckGroup::ViewEditorMenu, A::ViewFoldBar, W::Flags4, 0x400},
        {ViewCheckGroup::ViewEditorMenu, A::ViewLineHighlighting, W::Options40, 0x20000000},
        {ViewCheckGroup::ViewEditorMenu, A::ViewMultiLineTabs, W::Flags5, 0x4000},
        {ViewCheckGroup::ViewEditorMenu, A::ViewRightMargin, W::Flags40, 0x200},
        {ViewCheckGroup::ViewEditorMenu, A::ViewEditorMainTabs, W::Flags4, 0x02000000},
        {ViewCheckGroup::ViewEditorMenu, A::ViewWrapAtMargin, W::Flags40, 0x200000},
        {ViewCheckGroup::ViewEditorMenu, A::ViewWrapSymbol, W::Flags3, 0x100},
        {ViewCheckGroup::ViewMenusMenu, A::ViewMenusDragAndDrop, W::Flags4, 0x1},
        {ViewCheckGroup::ViewMenusMenu, A::ViewMenusTag, W::Flags4, 0x08000000},
        {ViewCheckGroup::ViewMenusMenu, A::ViewMenusDynamicHelp, W::Flags5, 0x1000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(actionIndex(row.id));
        const auto on = viewCheckStates(row.group, withBit(row.word, row.bit), {});
        const auto off = viewCheckStates(row.group, noBits(), {});
        // Stops the test before a null pointer is dereferenced if the id is missing from its
        // group. The lookup in "off" relies on the group listing the same ids whatever the bits
        // are.
        ASSERT_NE(findState(on, row.id), nullptr);
        EXPECT_TRUE(findState(on, row.id)->checked);
        EXPECT_FALSE(findState(off, row.id)->checked);
        // Catches two entries wired to the same bit. ViewHorzSplit is left out here and has its
        // whole state compared at the end of the test.
        for (const ViewCheckState &state : on) {
            if (state.id != row.id && state.id != A::ViewHorzSplit) {
                EXPECT_FALSE(state.checked) << actionIndex(state.id);
            }
        }
    }
    // The marks for the shell and the browser can come from the live window state: no setting bit
    // is set here, and both are still checked.
    ViewWindowState window;
    window.shell1Visible = true;
    window.webBrowserShown = true;
    const auto buttons = viewCheckStates(ViewCheckGroup::Buttons, noBits(), window);
    EXPECT_TRUE(findState(buttons, A::ViewShell1)->checked);
    EXPECT_TRUE(findState(buttons, A::ViewWebBrowser)->checked);
    const auto split =
        viewCheckStates(ViewCheckGroup::ViewEditorMenu, withBit(W::Flags40, 0x8000 | 0x400000), {});
    EXPECT_EQ(*findState(split, A::ViewHorzSplit), (ViewCheckState{A::ViewHorzSplit, true, true}));
}

TEST(ViewOptionsPlan, EachViewCommandFlipsItsBitAndAsksForItsRefresh)
{
    struct Row
    {
        ActionId id;
        FlagWord word;
        uint32_t bit;
        ViewRefresh refresh;
        // Non-zero only in the rows that ask for an Interface refresh, where it says which part of
        // the interface to redo. The other refresh kinds carry 0.
        uint32_t mask;
    };
    const Row rows[] = {
        {A::ViewLineNumbers, W::Flags40, 0x80, ViewRefresh::EditorViews, 0},
        {A::ViewBookmarkGutter, W::Flags4, 0x800, ViewRefresh::EditorViews, 0},
        {A::ViewFoldBar, W::Flags4, 0x400, ViewRefresh::EditorViews, 0},
        {A::ViewRightMargin, W::Flags40, 0x200, ViewRefresh::EditorViews, 0},
        {A::ViewSpecialSymbols, W::Flags2V45, 0x8, ViewRefresh::EditorViews, 0},
        {A::ViewSplitView, W::Flags40, 0x8000, ViewRefresh::Window, 0},
        {A::ViewHorzSplit, W::Flags40, 0x400000, ViewRefresh::Window, 0},
        {A::ViewEditorMainTabs, W::Flags4, 0x02000000, ViewRefresh::Window, 0},
        {A::ViewMultiLineTabs, W::Flags5, 0x4000, ViewRefresh::Interface, 0x100000},
        {A::ViewWordWrap, W::Flags40, 0x2, ViewRefresh::Window, 0},
        {A::ViewFullScreen, W::Flags40, 0x800, ViewRefresh::Window, 0},
        {A::ViewMenusTag, W::Flags4, 0x08000000, ViewRefresh::Interface, 0x80000},
        {A::ViewGutter, W::Flags40, 0x100, ViewRefresh::EditorViews, 0},
        {A::ViewToolbarsMain, W::Flags40, 0x4, ViewRefresh::Window, 0},
        {A::ViewToolbarsFile, W::Flags3, 0x4000, ViewRefresh::Window, 0},
        {A::ViewToolbarsEditor, W::Flags2V45, 0x08000000, ViewRefresh::Window, 0},
        {A::ViewToolbarsLockToolbars, W::Flags4, 0x4, ViewRefresh::Interface, 0x400000},
        {A::ViewStatusBar, W::Flags40, 0x8, ViewRefresh::Window, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(actionIndex(row.id));
        // Passing 0 leaves all words empty, so the comparison with row.bit after the toggle also
        // proves that no other bit of that word changed.
        ViewSettingWords words = withBit(row.word, 0);
        ViewToggleEffect effect = toggleViewOption(row.id, words, true);
        EXPECT_TRUE(effect.done);
        EXPECT_EQ(words.word(row.word), row.bit);
        EXPECT_EQ(effect.refresh, row.refresh);
        EXPECT_EQ(effect.interfaceMask, row.mask);
        toggleViewOption(row.id, words, true);
        EXPECT_EQ(words.word(row.word), 0u) << "a second click switches it back";
    }
    ViewSettingWords words;
    EXPECT_FALSE(toggleViewOption(A::FileExit, words, true).done);
    EXPECT_TRUE(toggleViewOption(A::ViewFullScreen, words, true).focusEditor);
}

TEST(ViewOptionsPlan, WrapAndFullScreenWaitForTheFirstIdlePass)
{
    // With false as the last argument these three commands are refused: done is false and the word
    // stays 0. Other commands, such as the line numbers below, still work.
    for (ActionId id : {A::ViewWordWrap, A::ViewWrapAtMargin, A::ViewFullScreen}) {
        ViewSettingWords words;
        EXPECT_FALSE(toggleViewOption(id, words, false).done);
        EXPECT_EQ(words.flags40.word, 0u);
    }
    ViewSettingWords words;
    EXPECT_TRUE(toggleViewOption(A::ViewLineNumbers, words, false).done);
}

TEST(ViewOptionsPlan, WrapAtMarginTurnsWordWrapOnButNeverOff)
{
    ViewSettingWords words;
    ViewToggleEffect effect = toggleViewOption(A::ViewWrapAtMargin, words, true);
    EXPECT_EQ(words.flags40.word, 0x200002u);
    // Must be an assertion that ends the test, since building a std::u16string from a null pointer
    // is undefined behaviour.
    ASSERT_NE(effect.statusText, nullptr);
    EXPECT_EQ(std::u16string(effect.statusText), u"Turning on word wrap too.");
    EXPECT_TRUE(effect.updateButtonsFirst);
    EXPECT_EQ(effect.refresh, ViewRefresh::Window);
    effect = toggleViewOption(A::ViewWrapAtMargin, words, true);
    EXPECT_EQ(words.flags40.word, 0x2u) << "switching it off leaves word wrap";
    EXPECT_EQ(effect.statusText, nullptr);
    // Starts again from word wrap alone. The margin bit is added to give 0x200002 as before, but
    // with no status text, because word wrap did not have to be turned on.
    words.flags40.word = 0x2;
    effect = toggleViewOption(A::ViewWrapAtMargin, words, true);
    EXPECT_EQ(words.flags40.word, 0x200002u);
    EXPECT_EQ(effect.statusText, nullptr) << "word wrap was on already";
}

TEST(ViewOptionsPlan, AllGutterBarsSetsThreeBitsAndClearsNone)
{
    ViewSettingWords words;
    words.flags4.word = 0x1;
    EXPECT_TRUE(toggleViewOption(A::ViewAllGutterBars, words, false).done);
    EXPECT_EQ(words.flags4.word, 0xC01u);
    EXPECT_EQ(words.flags40.word, 0x80u);
    // A second run leaves 0xC01 as it was, so this command sets 0x800, 0x400 and 0x80 where the
    // single gutter commands flip them. The unrelated 0x1 set at the start also survives.
    toggleViewOption(A::ViewAllGutterBars, words, false);
    EXPECT_EQ(words.flags4.word, 0xC01u);
}

TEST(InterfaceRefreshPlan, StepsRunInTheirOrderAndMaskOneLeavesOutThreeBits)
{
    using S = InterfaceStep;
    // The value 1 stands for a broad refresh. Compared with 0x3ffffff, the expansion lacks 0x10,
    // 0x20, 0x2000 and 0x4000; the first three have the steps listed for 0x2030 below, and 0x4000
    // has no step.
    EXPECT_EQ(expandInterfaceMask(1), 0x3ff9fcfu);
    const std::vector<InterfaceStep> all = interfaceSteps(1);
    const std::vector<InterfaceStep> expected = {
        S::WrapRulerColumn, S::MaxLineLengthToParse,
        S::ViewFonts,       S::LineHighlighting,
        S::BrowserPanel,    S::ViewButtons,
        S::RememberWindow,  S::ResultsTabs,
        S::BoldItalicKeys,  S::Menus,
        S::DocumentTabs,    S::ResultsFonts,
        S::ToolbarLock,     S::LinksColumns,
        S::LiveSpelling,
    };
    // Vector equality compares positions too, so moving a step fails here even if the same steps
    // are still run.
    EXPECT_EQ(all, expected);
    EXPECT_EQ(interfaceSteps(0x2030),
              (std::vector<InterfaceStep>{S::ValidateDropDown, S::TemplateMenu,
                                          S::OpenDocumentsCaption}));
    // Bits and steps do not pair up one to one: the two bits 0x80 and 0x100 yield three steps.
    EXPECT_EQ(interfaceSteps(0x180),
              (std::vector<InterfaceStep>{S::LineHighlighting, S::BrowserPanel, S::ViewButtons}));
    EXPECT_TRUE(
        interfaceSteps(0x40 | 0x200 | 0x400 | 0x1000 | 0x4000 | 0x8000 | 0x20000 | 0x2000000)
            .empty())
        << "bits without work";
}

TEST(InterfaceRefreshPlan, LayoutLoadUnlocksAndTheSettingLocksAgain)
{
    // 0x8400000 is 0x8000000 together with the lock bit 0x400000. The higher bit wins, so the
    // toolbars are unlocked even with the setting on; with 0x400000 alone, the mask that
    // ViewToolbarsLockToolbars asks for, the setting decides.
    EXPECT_FALSE(toolbarsLockedBy(0x8400000, true));
    EXPECT_TRUE(toolbarsLockedBy(0x400000, true));
    EXPECT_FALSE(toolbarsLockedBy(0x400000, false));
}

TEST(InterfaceRefreshPlan, LinksColumnsHideToZeroAndComeBackAtTheirScaledDefaults)
{
    const uint32_t allShown = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000;
    const std::vector<int> widths = {70, 150, 200, 33, 100, 60, 150, 640};
    // Clearing 0x1000 and 0x20000 sets the first and last columns to 0. The result is fed into the
    // next call, where both bits are back: the columns return as 100 and 1200, not as their former
    // 70 and 640, since a width of 0 keeps no memory of the old one.
    const std::vector<int> hidden =
        linksColumnWidths(widths, 0x8, allShown & ~(0x1000u | 0x20000u), 96);
    EXPECT_EQ(hidden, (std::vector<int>{0, 150, 200, 33, 100, 60, 150, 0}));
    EXPECT_EQ(linksColumnWidths(hidden, 0x8, allShown, 192),
              (std::vector<int>{100, 150, 200, 33, 100, 60, 150, 1200}))
        << "defaults scaled, widths that were kept stay";
    EXPECT_EQ(linksColumnWidths(widths, 0, 0, 96), (std::vector<int>{0, 0, 0, 33, 0, 0, 0, 0}))
        << "column 3 is never changed";
    // The 0x8 in the second argument governs column 6, apart from the bits in the third. An empty
    // list is filled up, so the column counts as hidden and gets its default of 150.
    EXPECT_EQ(linksColumnWidths({}, 0x8, 0, 96)[6], 150) << "missing columns count as 0";
}

TEST(ViewOptionsPlan, AllAndNoneSwitchTheThreeToolbarsAndTheirChecksFollow)
{
    ViewSettingWords words;
    words.flags40.word = 0x8;
    EXPECT_TRUE(toggleViewOption(A::ViewToolbarsAll, words, false).done);
    EXPECT_EQ(words.flags40.word, 0xCu);
    EXPECT_EQ(words.flags3.word, 0x4000u);
    EXPECT_EQ(words.flags2V45.word, 0x08000000u);
    auto checks = viewCheckStates(ViewCheckGroup::ViewToolbarsMenu, words, {});
    EXPECT_TRUE(findState(checks, A::ViewToolbarsAll)->checked);
    EXPECT_FALSE(findState(checks, A::ViewToolbarsNone)->checked);
    EXPECT_TRUE(findState(checks, A::ViewToolbarsFile)->checked);

    // An ordinary toggle turns the file toolbar off again. With two of three shown, neither All
    // nor None may be checked, so the two marks are not opposites of each other.
    toggleViewOption(A::ViewToolbarsFile, words, false);
    checks = viewCheckStates(ViewCheckGroup::ViewToolbarsMenu, words, {});
    EXPECT_FALSE(findState(checks, A::ViewToolbarsAll)->checked);
    EXPECT_FALSE(findState(checks, A::ViewToolbarsNone)->checked) << "two of three shown";

    toggleViewOption(A::ViewToolbarsNone, words, false);
    EXPECT_EQ(words.flags40.word, 0x8u) << "the status bar bit stays";
    // Joining the words with OR checks in one go that both are 0, meaning the file and editor
    // toolbar bits are gone.
    EXPECT_EQ(words.flags3.word | words.flags2V45.word, 0u);
    checks = viewCheckStates(ViewCheckGroup::ViewToolbarsMenu, words, {});
    EXPECT_TRUE(findState(checks, A::ViewToolbarsNone)->checked);
    words.flags4.word = 0x4;
    // The pointer leads into a temporary vector that lives only until the end of this full
    // expression, so it must be used here and not stored.
    EXPECT_TRUE(findState(viewCheckStates(ViewCheckGroup::ViewToolbarsMenu, words, {}),
                          A::ViewToolbarsLockToolbars)
                    ->checked);
}
