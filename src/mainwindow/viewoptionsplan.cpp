/*
 * Turns a copy of the settings' flag words into what the window shows, and carries out the view
 * commands on that copy. planViewOptions and viewCheckStates only read the words, while
 * toggleViewOption changes them in place and returns what the caller must refresh; no widget is
 * touched here. Plain commands are rows of a table, and those that do more than flip bits have
 * their own branches. The inserter functions at the end work the same way on a separate word,
 * which they take and return by value.
 */
#include "mainwindow/viewoptionsplan.h"

#include <algorithm>
#include <array>

namespace {

using A = ActionId;
using W = FlagWord;

// One view command: the bits it flips in one word and what it then asks of the window.
struct ToggleRow
{
    ActionId id;
    FlagWord word;
    uint32_t bits;
    ViewRefresh refresh;
    // Only rows that refresh with ViewRefresh::Interface set a mask; the others leave it 0.
    uint32_t interfaceMask = 0;
    bool waitsForStart = false; // nothing before the first idle pass
};

// clang-format off
constexpr ToggleRow kToggles[] = {
    {A::ViewLineNumbers, W::Flags40, InterfaceFlags40::kLineNumbers, ViewRefresh::EditorViews},
    {A::ViewBookmarkGutter, W::Flags4, InterfaceFlags4::kBookmarkBar, ViewRefresh::EditorViews},
    {A::ViewFoldBar, W::Flags4, InterfaceFlags4::kFoldBar, ViewRefresh::EditorViews},
    {A::ViewRightMargin, W::Flags40, InterfaceFlags40::kRightMarginLine, ViewRefresh::EditorViews},
    {A::ViewSpecialSymbols, W::Flags2V45, InterfaceFlags2V45::kSpecialSymbols, ViewRefresh::EditorViews},
    {A::ViewWrapSymbol, W::Flags3, InterfaceFlags3::kWrapSymbol, ViewRefresh::EditorViews},
    {A::ViewSplitView, W::Flags40, InterfaceFlags40::kSplitView, ViewRefresh::Window},
    {A::ViewHorzSplit, W::Flags40, InterfaceFlags40::kHorizontalSplit, ViewRefresh::Window},
    {A::ViewEditorMainTabs, W::Flags4, InterfaceFlags4::kMainPageTabs, ViewRefresh::Window},
    {A::ViewMultiLineTabs, W::Flags5, InterfaceFlags5::kMultiLineTabs, ViewRefresh::Interface, 0x100000},
    {A::ViewWordWrap, W::Flags40, InterfaceFlags40::kWordWrap, ViewRefresh::Window, 0, true},
    {A::ViewFullScreen, W::Flags40, InterfaceFlags40::kFullScreen, ViewRefresh::Window, 0, true},
    {A::ViewMenusTag, W::Flags4, InterfaceFlags4::kTagsMenu, ViewRefresh::Interface, 0x80000},
    {A::ViewMenusDragAndDrop, W::Flags4, InterfaceFlags4::kDragAndDropMenu, ViewRefresh::Interface, 0x80000},
    {A::ViewLineHighlighting, W::Options40, OptionsFlags40::kMessageLineHighlighting, ViewRefresh::Interface, 0x80},
    {A::ViewToolbarsMain, W::Flags40, InterfaceFlags40::kMainToolbar, ViewRefresh::Window},
    {A::ViewToolbarsFile, W::Flags3, InterfaceFlags3::kFileToolbar, ViewRefresh::Window},
    {A::ViewToolbarsEditor, W::Flags2V45, InterfaceFlags2V45::kEditorToolbar, ViewRefresh::Window},
    {A::ViewToolbarsLockToolbars, W::Flags4, InterfaceFlags4::kToolbarsLocked, ViewRefresh::Interface, 0x400000},
    {A::ViewStatusBar, W::Flags40, InterfaceFlags40::kStatusBar, ViewRefresh::Window},
    {A::ViewLinkInfoPanel, W::Flags2V45, InterfaceFlags2V45::kLinkInfoPanel, ViewRefresh::Window},
    // Hidden and disabled items; only the Gutter button's check mark reads their bits.
    {A::ViewGutter, W::Flags40, InterfaceFlags40::kGutter, ViewRefresh::EditorViews},
    {A::ViewHorzRuler, W::Flags3, 0x2, ViewRefresh::EditorViews},
    {A::ViewVertRuler, W::Flags3, 0x4, ViewRefresh::EditorViews},
    {A::ViewToolbarsLargeIcons, W::Flags3, 0x2000, ViewRefresh::Interface, 0x8000},
};
// clang-format on

// Commands with more to them than one flipped bit.
constexpr ActionId kSpecialToggles[] = {A::ViewAllGutterBars, A::ViewWrapAtMargin,
                                        A::ViewToolbarsAll, A::ViewToolbarsNone};

// The three command toolbars, for All and None.
constexpr struct
{
    FlagWord word;
    uint32_t bit;
} kToolbarBits[] = {
    {W::Flags40, InterfaceFlags40::kMainToolbar},
    {W::Flags3, InterfaceFlags3::kFileToolbar},
    {W::Flags2V45, InterfaceFlags2V45::kEditorToolbar},
};

// Joins both tables at compile time, so a new row in kToggles is listed without further work. An
// id added to kSpecialToggles also needs its own branch in toggleViewOption, because the row
// search there won't find it.
constexpr auto kToggleCommands = [] {
    std::array<ActionId, std::size(kToggles) + std::size(kSpecialToggles)> ids{};
    size_t i = 0;
    for (const ToggleRow &row : kToggles)
        ids[i++] = row.id;
    for (ActionId id : kSpecialToggles)
        ids[i++] = id;
    return ids;
}();

// These rows name word and bit again, apart from kToggles. When a command moves to another bit,
// both tables must change, or its check mark stops following the command.
struct CheckRow
{
    ActionId id;
    FlagWord word;
    uint32_t bit;
};

// clang-format off
constexpr CheckRow kViewMenuChecks[] = {
    {A::ViewFullScreen, W::Flags40, InterfaceFlags40::kFullScreen},
    {A::ViewLinkInfoPanel, W::Flags2V45, InterfaceFlags2V45::kLinkInfoPanel},
    {A::ViewStatusBar, W::Flags40, InterfaceFlags40::kStatusBar},
};
// ViewHorzSplit is left out because a row cannot carry an enabled state; viewCheckStates adds it
// ahead of these rows.
constexpr CheckRow kViewEditorMenuChecks[] = {
    {A::ViewSplitView, W::Flags40, InterfaceFlags40::kSplitView},
    {A::ViewBookmarkGutter, W::Flags4, InterfaceFlags4::kBookmarkBar},
    {A::ViewFoldBar, W::Flags4, InterfaceFlags4::kFoldBar},
    {A::ViewLineHighlighting, W::Options40, OptionsFlags40::kMessageLineHighlighting},
    {A::ViewLineNumbers, W::Flags40, InterfaceFlags40::kLineNumbers},
    {A::ViewMultiLineTabs, W::Flags5, InterfaceFlags5::kMultiLineTabs},
    {A::ViewRightMargin, W::Flags40, InterfaceFlags40::kRightMarginLine},
    {A::ViewSpecialSymbols, W::Flags2V45, InterfaceFlags2V45::kSpecialSymbols},
    {A::ViewEditorMainTabs, W::Flags4, InterfaceFlags4::kMainPageTabs},
    {A::ViewWordWrap, W::Flags40, InterfaceFlags40::kWordWrap},
    {A::ViewWrapAtMargin, W::Flags40, InterfaceFlags40::kWrapAtRightMargin},
    {A::ViewWrapSymbol, W::Flags3, InterfaceFlags3::kWrapSymbol},
};
constexpr CheckRow kViewMenusMenuChecks[] = {
    {A::ViewMenusDragAndDrop, W::Flags4, InterfaceFlags4::kDragAndDropMenu},
    {A::ViewMenusTag, W::Flags4, InterfaceFlags4::kTagsMenu},
    {A::ViewMenusDynamicHelp, W::Flags5, InterfaceFlags5::kDynamicHelp},
};
// clang-format on

void addChecks(std::vector<ViewCheckState> &states, std::span<const CheckRow> rows,
               const ViewSettingWords &words)
{
    // Appends, so states already in the list keep their place. The absent third value leaves each
    // command's enabled state alone.
    for (const CheckRow &row : rows)
        states.push_back({row.id, words.has(row.word, row.bit), std::nullopt});
}

ViewCheckState horizontalSplitState(const ViewSettingWords &words)
{
    // The check mark shows the stored direction even while the view is not split; only the enabled
    // state depends on the split.
    return {A::ViewHorzSplit, words.flags40.horizontalSplit(), words.flags40.splitView()};
}

} // namespace

// Fields not set here keep the defaults of the header, which matters for editor.wrap and
// linkInfoPanel: both are assigned only under a condition.
ViewOptionsPlan planViewOptions(const ViewSettingWords &words)
{
    const InterfaceFlags40 f40 = words.flags40;
    ViewOptionsPlan plan;
    EditorViewOptions &editor = plan.editor;
    editor.rightMarginLine = f40.rightMarginLine();
    editor.backspaceUnindents = f40.backspaceUnindents();
    editor.cursorBoundToCharacters = f40.cursorBoundToCharacters();
    editor.useTabs = f40.tabInsertsTab();
    editor.autoIndent = f40.autoIndent();
    editor.caretLineHighlight = words.flags4.caretLineHighlight();
    editor.keepTrailingBlanks = words.flags3.keepTrailingBlanks();
    editor.wrapSymbol = words.flags3.wrapSymbol();
    // The margin bit counts only while word wrap is on. With wrap off and the margin bit set, the
    // result is still EditorWrap::None.
    if (f40.wordWrap())
        editor.wrap = f40.wrapAtRightMargin() ? EditorWrap::RightMargin : EditorWrap::WindowEdge;

    plan.mainToolbar = f40.mainToolbar();
    plan.fileToolbar = words.flags3.fileToolbar();
    plan.editorToolbar = words.flags2V45.editorToolbar();
    plan.messageWindow = words.flags3.messageWindow();
    // messageWindow() can be true without the shown bit being set, so the bit is added to this
    // copy; words itself stays unchanged.
    plan.flags3 = words.flags3.word | (plan.messageWindow ? InterfaceFlags3::kMessageWindow : 0);
    plan.structurePanel = words.flags3.structurePanel();
    plan.shell1 = words.flags4.shell1Panel();
    plan.shell2 = words.flags4.shell2Panel();
    plan.openDocuments = words.flags3.openDocumentsPanel();
    plan.fullScreen = f40.fullScreen();
    // Full screen overrides the status bar and results pane in the plan only. Their bits stay as
    // they are, so a plan made after full screen ends shows them as before.
    if (plan.fullScreen) {
        plan.statusBar = false;
        // Both bits are needed: a results pane that is on stays hidden in full screen unless
        // resultsInFullScreen is set too.
        plan.resultsPane = f40.resultsInFullScreen() && f40.resultsPane();
    } else {
        plan.statusBar = f40.statusBar();
        plan.resultsPane = f40.resultsPane();
        plan.linkInfoPanel = words.flags2V45.linkInfoPanel();
    }
    plan.splitView = f40.splitView();
    plan.horizontalSplit = f40.horizontalSplit();
    plan.mainPageTabs = words.flags4.mainPageTabs();
    plan.webBrowser = f40.webBrowser();
    return plan;
}

std::vector<ViewCheckState> viewCheckStates(ViewCheckGroup group, const ViewSettingWords &words,
                                            const ViewWindowState &window)
{
    std::vector<ViewCheckState> states;
    const InterfaceFlags40 f40 = words.flags40;
    switch (group) {
    // Web browser and shell 1 take their marks from the live window state, the other buttons from
    // the flag words.
    case ViewCheckGroup::Buttons:
        states = {
            {A::ViewSplitView, f40.splitView(), std::nullopt},
            horizontalSplitState(words),
            {A::ViewWebBrowser, window.webBrowserShown, std::nullopt},
            {A::ViewGutter, f40.gutter(), std::nullopt},
            {A::ViewLineNumbers, f40.lineNumbers(), std::nullopt},
            {A::ViewShell1, window.shell1Visible, std::nullopt},
            {A::ViewFullScreen, f40.fullScreen(), std::nullopt},
            {A::ViewWordWrap, f40.wordWrap(), std::nullopt},
            {A::ViewSpecialSymbols, words.flags2V45.specialSymbols(), std::nullopt},
            {A::ViewLineHighlighting, words.options40.messageLineHighlighting(), std::nullopt},
        };
        break;
    case ViewCheckGroup::ViewMenu:
        addChecks(states, kViewMenuChecks, words);
        break;
    case ViewCheckGroup::ViewEditorMenu:
        states.push_back(horizontalSplitState(words));
        addChecks(states, kViewEditorMenuChecks, words);
        break;
    case ViewCheckGroup::ViewMenusMenu:
        addChecks(states, kViewMenusMenuChecks, words);
        break;
    case ViewCheckGroup::ViewToolbarsMenu: {
        // Counts the toolbars that are on. With three on, All is checked; with none, None is
        // checked; with one or two, neither is.
        int shown = 0;
        for (const auto &toolbar : kToolbarBits)
            shown += words.has(toolbar.word, toolbar.bit) ? 1 : 0;
        states = {
            {A::ViewToolbarsEditor, words.flags2V45.editorToolbar(), std::nullopt},
            {A::ViewToolbarsFile, words.flags3.fileToolbar(), std::nullopt},
            {A::ViewToolbarsMain, f40.mainToolbar(), std::nullopt},
            {A::ViewToolbarsLockToolbars, words.flags4.toolbarsLocked(), std::nullopt},
            {A::ViewToolbarsAll, shown == int(std::size(kToolbarBits)), std::nullopt},
            {A::ViewToolbarsNone, shown == 0, std::nullopt},
        };
        break;
    }
    }
    return states;
}

// Changes only the caller's copy, so the caller has to store the words for the change to last. An
// effect with done false means that no word was touched.
ViewToggleEffect toggleViewOption(ActionId id, ViewSettingWords &words, bool started)
{
    ViewToggleEffect effect;
    // Sets the three bits rather than flipping them, so a second call changes nothing more.
    // refresh keeps its default, EditorViews.
    if (id == A::ViewAllGutterBars) {
        words.flags4.word |= InterfaceFlags4::kFoldBar | InterfaceFlags4::kBookmarkBar;
        words.flags40.word |= InterfaceFlags40::kLineNumbers;
        effect.done = true;
        return effect;
    }
    // The bits are spread over three words, so each is set or cleared through its own row, and the
    // other bits of those words survive.
    if (id == A::ViewToolbarsAll || id == A::ViewToolbarsNone) {
        for (const auto &toolbar : kToolbarBits) {
            if (id == A::ViewToolbarsAll)
                words.word(toolbar.word) |= toolbar.bit;
            else
                words.word(toolbar.word) &= ~toolbar.bit;
        }
        effect.done = true;
        effect.refresh = ViewRefresh::Window;
        return effect;
    }
    if (id == A::ViewWrapAtMargin) {
        // Leaves before any bit changes, as the rows with waitsForStart do below.
        if (!started)
            return effect;
        words.flags40.word ^= InterfaceFlags40::kWrapAtRightMargin;
        // Reads the bit after the flip, so this runs only when margin wrap was just turned on,
        // which has no effect without word wrap. Turning it off again leaves word wrap on.
        if (words.flags40.wrapAtRightMargin() && !words.flags40.wordWrap()) {
            words.flags40.word |= InterfaceFlags40::kWordWrap;
            effect.statusText = u"Turning on word wrap too.";
        }
        effect.done = true;
        effect.updateButtonsFirst = true;
        effect.refresh = ViewRefresh::Window;
        return effect;
    }
    const auto row = std::find_if(std::begin(kToggles), std::end(kToggles),
                                  [id](const ToggleRow &r) { return r.id == id; });
    // An unknown command and one that comes too early look the same to the caller: done is false
    // in both cases. The end check must come first, since row can't be read there.
    if (row == std::end(kToggles) || (row->waitsForStart && !started))
        return effect;
    // XOR flips each bit of the row on its own, so a row with several bits would keep them equal
    // only if they were equal before.
    words.word(row->word) ^= row->bits;
    effect.done = true;
    effect.refresh = row->refresh;
    effect.interfaceMask = row->interfaceMask;
    // Both wrap commands ask for this, the other one in its branch above.
    effect.updateButtonsFirst = id == A::ViewWordWrap;
    effect.focusEditor = id == A::ViewFullScreen;
    return effect;
}

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const ActionId> viewToggleCommands()
{
    return kToggleCommands;
}

namespace {

struct InserterRow
{
    ActionId id;
    uint32_t typeBit;
};
constexpr InserterRow kInserterRows[] = {
    {A::ViewTagInserter, 0x1},           {A::ViewCSSInserter, 0x2},
    {A::ViewPHPInserter, 0x1000},        {A::ViewUserInserter, 0x2000},
    {A::ViewJavaScriptInserter, 0x4000},
};
// The sum of the type bits above: 0x1 + 0x2 + 0x1000 + 0x2000 + 0x4000. A new inserter must be
// added here and to kInserterCommands by hand.
constexpr uint32_t kAllInserters = 0x7003;
constexpr ActionId kInserterCommands[] = {
    A::ViewTagInserter,        A::ViewCSSInserter,  A::ViewPHPInserter,   A::ViewUserInserter,
    A::ViewJavaScriptInserter, A::ViewInsertersAll, A::ViewInsertersNone,
};

} // namespace

// Bits outside kAllInserters are kept. From 0x8001, All gives 0xF003, None gives 0x8000, and
// ViewTagInserter also gives 0x8000.
std::optional<uint32_t> toggleInserterFlags(ActionId id, uint32_t textInserterFlags)
{
    if (id == A::ViewInsertersAll)
        return textInserterFlags | kAllInserters;
    if (id == A::ViewInsertersNone)
        return textInserterFlags & ~kAllInserters;
    for (const InserterRow &row : kInserterRows) {
        if (row.id == id)
            return textInserterFlags ^ row.typeBit;
    }
    // Not 0, which is a valid result: the word with no bit left on.
    return std::nullopt;
}

std::span<const ActionId> inserterToggleCommands()
{
    return kInserterCommands;
}

// Gives one state per inserter in table order; All and None get none.
std::vector<ViewCheckState> inserterCheckStates(uint32_t textInserterFlags)
{
    std::vector<ViewCheckState> states;
    for (const InserterRow &row : kInserterRows)
        states.push_back({row.id, (textInserterFlags & row.typeBit) != 0, std::nullopt});
    return states;
}
