/*
 * Holds the editor's commands as one constant table and answers lookups on it. A row gives the
 * command's id, object name, caption with & before a mnemonic letter, hint, key, icon name and
 * flags; a null key or icon means that the command has none. ActionRegistry walks actionTable() to
 * make one QAction from each row, asks findAction() for the flags as it fills a menu, and shows
 * the text of actionHintText() as status tip and tooltip. The rows stand in ActionId order because
 * findAction() uses the id as a position.
 */
#include "mainwindow/actiontable.h"

namespace {

using A = ActionId;
// Marks a command with an on and an off state. makeActions() passes the bit to setCheckable(), and
// Qt then flips the check mark itself before it emits triggered, so the action already shows the
// new state when the router runs the command. ViewStatusBar is such a row, while
// ViewAllGutterBars, which only shows bars, carries 0. The row holds no starting state: a new
// QAction is unchecked until other code sets it.
constexpr uint32_t kCheck = ActionRow::kCheckable;
// Keeps a command out of the menus while its key still works: fillMenu() skips the row, but
// makeActions() makes the action and adds it to the window all the same. Several hidden edit rows
// give a second key to something a visible row offers too: EditRedo has Ctrl+Y, and
// EditHiddenRedo, with the same hint, has Ctrl+Shift+Z. The action itself is not made invisible,
// since Qt would then ignore its key. Toolbars do not look at this flag.
constexpr uint32_t kHide = ActionRow::kHidden;
// Puts both bits on a row: the command appears in no menu and its action starts disabled, so a key
// would not fire it either. enableRoutedActions() passes over rows with kDisabled, which means
// that a route in the router does not turn such a command on. The checkable bit is separate: kOff
// | kCheck on ViewGutter sets all three. Taking away only kHidden would let a greyed item appear
// in a menu whose table lists it; taking away only kDisabled leaves the decision to the router.
constexpr uint32_t kOff = ActionRow::kHidden | ActionRow::kDisabled;

// clang-format off
constexpr ActionRow kActions[] = {
    // File
    {A::FileNew, "FileNew", u"&New", u"Create a new, blank document in the editor.", "Ctrl+N", "document-new", 0},
    {A::FileOpen, "FileOpen", u"&Open...", u"Open one or more files in the editor.", "Ctrl+O", "document-open", 0},
    {A::FileOpenWithEncoding, "FileOpenWithEncoding", u"Open with &Encoding...", u"Open files in an encoding you choose.", nullptr, nullptr, 0},
    {A::FileOpenFromTheWeb, "FileOpenFromTheWeb", u"Open from the &Web...", u"Open a web page or other document from the Internet.", "Ctrl+Shift+O", "document-open-remote", 0},
    {A::FileReload, "FileReload", u"Re&load", u"Load the current document again from its file.", "Ctrl+Shift+R", "view-refresh", 0},
    {A::FileReloadAll, "FileReloadAll", u"Reload A&ll", u"Load every open document again from its file.", nullptr, nullptr, 0},
    {A::FileSave, "FileSave", u"&Save", u"Save the current document.", "Ctrl+S", "document-save", 0},
    {A::FileSaveWithEncoding, "FileSaveWithEncoding", u"Save with E&ncoding...", u"Save the current document in an encoding you choose.", nullptr, nullptr, 0},
    {A::FileSaveAs, "FileSaveAs", u"Save &As...", u"Save the current document under a new name.", "Ctrl+Shift+S", "document-save-as", 0},
    {A::FileSaveAll, "FileSaveAll", u"Save All", u"Save every changed document.", nullptr, nullptr, 0},
    {A::FileSaveCopy, "FileSaveCopy", u"Save &Copy/Backup...", u"Save a copy of the current document; the document keeps its name.", nullptr, nullptr, 0},
    {A::FileClose, "FileClose", u"&Close", u"Close the current document.", "Ctrl+W", "document-close", 0},
    {A::FileCloseComplete, "FileCloseComplete", u"Close Co&mplete", u"Close the current document and forget its place in the list of open documents.", "Alt+W", nullptr, 0},
    {A::FileCloseAll, "FileCloseAll", u"Close All", u"Close every open document.", "Ctrl+Shift+W", nullptr, 0},
    {A::FileCopyPathToClipboard, "FileCopyPathToClipboard", u"Copy File &Path to Clipboard", u"Copy the full path of the current document to the clipboard.", nullptr, nullptr, 0},
    {A::FileOpenFileLocation, "FileOpenFileLocation", u"Open File Locat&ion", u"Open the folder of the current document in the file manager.", nullptr, nullptr, 0},
    {A::FilePrint, "FilePrint", u"&Print...", u"Print the current document.", "Ctrl+P", "document-print", 0},
    {A::FilePrintPreview, "FilePrintPreview", u"Print Pre&view", u"Show how the current document will print.", nullptr, "document-print-preview", 0},
    {A::FilePrintHiddenText, "FilePrintHiddenText", u"Print &Hidden/Folded Text", u"Print the lines hidden by folding too.", nullptr, nullptr, kCheck},
    {A::FilePrintLineNumbers, "FilePrintLineNumbers", u"Print &Line Numbers", u"Print a line number before each line.", nullptr, nullptr, kCheck},
    {A::FilePrintSpecialChars, "FilePrintSpecialChars", u"Print &Special Symbols", u"Print tabs, spaces and line ends as symbols.", nullptr, nullptr, kCheck},
    {A::FilePageSetup, "FilePageSetup", u"Page Set&up...", u"Set the paper, orientation and margins for printing.", nullptr, nullptr, 0},
    {A::FilePrinterSetup, "FilePrinterSetup", u"P&rinter Setup...", u"Choose the printer and its settings.", nullptr, nullptr, 0},
    {A::FileExit, "FileExit", u"E&xit", u"Close all documents and end the program.", "Alt+F4", "application-exit", 0},
    // Edit
    {A::EditUndo, "EditUndo", u"&Undo", u"Undo the last change.", "Ctrl+Z", "edit-undo", 0},
    {A::EditRedo, "EditRedo", u"&Redo", u"Redo the last change undone.", "Ctrl+Y", "edit-redo", 0},
    {A::EditUndoLastMajorChange, "EditUndoLastMajorChange", u"Undo Last &Major Change/Last Tool", u"Go back to the document as it was before the last major change or tool.", nullptr, nullptr, 0},
    {A::EditRedoLastMajorChange, "EditRedoLastMajorChange", u"Redo Last Major Change/Last &Tool", u"Redo the last major change or tool undone.", nullptr, nullptr, 0},
    {A::EditCut, "EditCut", u"Cu&t", u"Move the selection to the clipboard.", "Ctrl+X", "edit-cut", 0},
    {A::EditCopy, "EditCopy", u"&Copy", u"Copy the selection to the clipboard.", "Ctrl+C", "edit-copy", 0},
    {A::EditPaste, "EditPaste", u"&Paste", u"Insert the text of the clipboard.", "Ctrl+V", "edit-paste", 0},
    {A::EditFoldFoldAllTopFolds, "EditFoldFoldAllTopFolds", u"Fold All &Top Folds", u"Fold every top-level fold of the document.", nullptr, nullptr, 0},
    {A::EditFoldFoldAllHere, "EditFoldFoldAllHere", u"Fold All &Here", u"Fold everything inside the fold that holds the cursor.", nullptr, nullptr, 0},
    {A::EditFoldFoldAll, "EditFoldFoldAll", u"Fold &All", u"Fold every fold of the document at every level.", nullptr, nullptr, 0},
    {A::EditFoldFoldCurrentTop, "EditFoldFoldCurrentTop", u"Fold &Current Top", u"Fold the fold that holds the cursor's line.", nullptr, nullptr, 0},
    {A::EditFoldFoldTopsHere, "EditFoldFoldTopsHere", u"Fold T&ops Here", u"Fold the top-level folds inside the fold that holds the cursor.", nullptr, nullptr, 0},
    {A::EditFoldUnfoldAllTopFolds, "EditFoldUnfoldAllTopFolds", u"&Unfold All Top Folds", u"Unfold every top-level fold of the document.", nullptr, nullptr, 0},
    {A::EditFoldUnfoldAllHere, "EditFoldUnfoldAllHere", u"Unfold All H&ere", u"Unfold everything inside the fold that holds the cursor.", nullptr, nullptr, 0},
    {A::EditFoldUnfoldAll, "EditFoldUnfoldAll", u"Unfold A&ll", u"Unfold every fold of the document.", nullptr, nullptr, 0},
    {A::EditFoldUnfoldTopsHere, "EditFoldUnfoldTopsHere", u"Unfold To&ps Here", u"Unfold the top-level folds inside the fold that holds the cursor.", nullptr, nullptr, 0},
    {A::EditSelectAll, "EditSelectAll", u"Select &All", u"Select the whole document.", "Ctrl+A", "edit-select-all", 0},
    {A::EditGoToLine, "EditGoToLine", u"&Go to Line/Char...", u"Move the cursor to a line and character.", "Ctrl+G", "go-jump", 0},
    {A::EditGotoBookmark0, "EditGotoBookmark0", u"Bookmark &0", u"Go to bookmark 0.", "Ctrl+0", nullptr, 0},
    {A::EditGotoBookmark1, "EditGotoBookmark1", u"Bookmark &1", u"Go to bookmark 1.", "Ctrl+1", nullptr, 0},
    {A::EditGotoBookmark2, "EditGotoBookmark2", u"Bookmark &2", u"Go to bookmark 2.", "Ctrl+2", nullptr, 0},
    {A::EditGotoBookmark3, "EditGotoBookmark3", u"Bookmark &3", u"Go to bookmark 3.", "Ctrl+3", nullptr, 0},
    {A::EditGotoBookmark4, "EditGotoBookmark4", u"Bookmark &4", u"Go to bookmark 4.", "Ctrl+4", nullptr, 0},
    {A::EditGotoBookmark5, "EditGotoBookmark5", u"Bookmark &5", u"Go to bookmark 5.", "Ctrl+5", nullptr, 0},
    {A::EditGotoBookmark6, "EditGotoBookmark6", u"Bookmark &6", u"Go to bookmark 6.", "Ctrl+6", nullptr, 0},
    {A::EditGotoBookmark7, "EditGotoBookmark7", u"Bookmark &7", u"Go to bookmark 7.", "Ctrl+7", nullptr, 0},
    {A::EditGotoBookmark8, "EditGotoBookmark8", u"Bookmark &8", u"Go to bookmark 8.", "Ctrl+8", nullptr, 0},
    {A::EditGotoBookmark9, "EditGotoBookmark9", u"Bookmark &9", u"Go to bookmark 9.", "Ctrl+9", nullptr, 0},
    {A::EditToggleBookmark0, "EditToggleBookmark0", u"Bookmark &0", u"Set or remove bookmark 0 on the cursor's line.", "Ctrl+Shift+0", nullptr, 0},
    {A::EditToggleBookmark1, "EditToggleBookmark1", u"Bookmark &1", u"Set or remove bookmark 1 on the cursor's line.", "Ctrl+Shift+1", nullptr, 0},
    {A::EditToggleBookmark2, "EditToggleBookmark2", u"Bookmark &2", u"Set or remove bookmark 2 on the cursor's line.", "Ctrl+Shift+2", nullptr, 0},
    {A::EditToggleBookmark3, "EditToggleBookmark3", u"Bookmark &3", u"Set or remove bookmark 3 on the cursor's line.", "Ctrl+Shift+3", nullptr, 0},
    {A::EditToggleBookmark4, "EditToggleBookmark4", u"Bookmark &4", u"Set or remove bookmark 4 on the cursor's line.", "Ctrl+Shift+4", nullptr, 0},
    {A::EditToggleBookmark5, "EditToggleBookmark5", u"Bookmark &5", u"Set or remove bookmark 5 on the cursor's line.", "Ctrl+Shift+5", nullptr, 0},
    {A::EditToggleBookmark6, "EditToggleBookmark6", u"Bookmark &6", u"Set or remove bookmark 6 on the cursor's line.", "Ctrl+Shift+6", nullptr, 0},
    {A::EditToggleBookmark7, "EditToggleBookmark7", u"Bookmark &7", u"Set or remove bookmark 7 on the cursor's line.", "Ctrl+Shift+7", nullptr, 0},
    {A::EditToggleBookmark8, "EditToggleBookmark8", u"Bookmark &8", u"Set or remove bookmark 8 on the cursor's line.", "Ctrl+Shift+8", nullptr, 0},
    {A::EditToggleBookmark9, "EditToggleBookmark9", u"Bookmark &9", u"Set or remove bookmark 9 on the cursor's line.", "Ctrl+Shift+9", nullptr, 0},
    {A::EditDeleteLine, "EditDeleteLine", u"Delete &Entire Line", u"Delete the cursor's line.", "Ctrl+Shift+Y", nullptr, 0},
    {A::EditDeleteToEndOfLine, "EditDeleteToEndOfLine", u"Delete to End of &Line", u"Delete from the cursor to the end of its line.", "Ctrl+Shift+Del", nullptr, 0},
    {A::EditDeleteWordToLeft, "EditDeleteWordToLeft", u"Delete Word to Le&ft", u"Delete the word before the cursor.", "Ctrl+Backspace", nullptr, 0},
    {A::EditDeleteWordToRight, "EditDeleteWordToRight", u"Delete Word to &Right", u"Delete the word after the cursor.", "Ctrl+Del", nullptr, 0},
    {A::EditDuplicateLine, "EditDuplicateLine", u"&Duplicate Line", u"Insert a copy of the cursor's line below it.", "Ctrl+D", nullptr, 0},
    {A::EditHiddenShiftPlusEnter, "EditHiddenShiftPlusEnter", u"New Line", u"Start a new line.", "Shift+Return", nullptr, kHide},
    {A::EditHiddenUnindent, "EditHiddenUnindent", u"Unindent", u"Move the selected lines one indent to the left.", "Ctrl+Shift+U", nullptr, kHide},
    {A::EditHiddenIndent, "EditHiddenIndent", u"Indent", u"Move the selected lines one indent to the right.", "Ctrl+Shift+I", nullptr, kHide},
    {A::EditHiddenShiftTab, "EditHiddenShiftTab", u"Unindent", u"Move the selected lines one indent to the left.", "Shift+Tab", nullptr, kHide},
    {A::EditHiddenCut, "EditHiddenCut", u"Cut", u"Move the selection to the clipboard.", "Shift+Del", nullptr, kHide},
    {A::EditHiddenRedo, "EditHiddenRedo", u"Redo", u"Redo the last change undone.", "Ctrl+Shift+Z", nullptr, kHide},
    {A::EditorPopupIndent, "EditorPopupIndent", u"&Indent", u"Move the selected lines one indent to the right.", nullptr, "format-indent-more", 0},
    {A::EditorPopupUnindent, "EditorPopupUnindent", u"&Unindent", u"Move the selected lines one indent to the left.", nullptr, "format-indent-less", 0},
    // View
    {A::ViewFullScreen, "ViewFullScreen", u"&Full Screen", u"Show the editor on the whole screen, or go back.", "F11", "view-fullscreen", kCheck},
    {A::ViewLinkInfoPanel, "ViewLinkInfoPanel", u"&Link Information Panel", u"Show or hide the panel with the details of the selected link.", nullptr, nullptr, kCheck},
    {A::ViewStatusBar, "ViewStatusBar", u"&Status Bar", u"Show or hide the status bar.", nullptr, nullptr, kCheck},
    {A::ViewBookmarkGutter, "ViewBookmarkGutter", u"&Bookmark", u"Show or hide the bookmark bar.", nullptr, nullptr, kCheck},
    {A::ViewFoldBar, "ViewFoldBar", u"&Code Folding", u"Show or hide the code folding bar.", nullptr, nullptr, kCheck},
    {A::ViewLineNumbers, "ViewLineNumbers", u"&Line Numbers", u"Show or hide the line numbers.", nullptr, nullptr, kCheck},
    {A::ViewAllGutterBars, "ViewAllGutterBars", u"&All", u"Show every gutter bar.", nullptr, nullptr, 0},
    {A::ViewHorzSplit, "ViewHorzSplit", u"&Horizontal Split View", u"Split the editor one above the other rather than side by side.", nullptr, nullptr, kCheck},
    {A::ViewLineHighlighting, "ViewLineHighlighting", u"&Message Line Highlighting", u"Colour the lines that have validation messages.", nullptr, nullptr, kCheck},
    {A::ViewMultiLineTabs, "ViewMultiLineTabs", u"M&ulti-line Document Tabs", u"Keep every document tab in view.", nullptr, nullptr, kCheck},
    {A::ViewRightMargin, "ViewRightMargin", u"&Right Margin Line", u"Show or hide the right margin line.", nullptr, nullptr, kCheck},
    {A::ViewSpecialSymbols, "ViewSpecialSymbols", u"Special S&ymbols", u"Show tabs, spaces and line ends as symbols.", nullptr, nullptr, kCheck},
    {A::ViewSplitView, "ViewSplitView", u"&Split View", u"Show two views of the documents.", "F10", nullptr, kCheck},
    {A::ViewEditorMainTabs, "ViewEditorMainTabs", u"&Top Tabs", u"Show or hide the tabs above the editor.", nullptr, nullptr, kCheck},
    {A::ViewWordWrap, "ViewWordWrap", u"&Word Wrap", u"Wrap long lines at the window's edge.", nullptr, nullptr, kCheck},
    {A::ViewWrapAtMargin, "ViewWrapAtMargin", u"Wrap at Right Mar&gin Line", u"Wrap long lines at the right margin line.", nullptr, nullptr, kCheck},
    {A::ViewWrapSymbol, "ViewWrapSymbol", u"Wrap Sym&bol", u"Mark wrapped lines with a symbol.", nullptr, nullptr, kCheck},
    {A::ViewGutter, "ViewGutter", u"Gutter", u"Show or hide the gutter.", nullptr, nullptr, kOff | kCheck},
    {A::ViewHorzRuler, "ViewHorzRuler", u"Horizontal Ruler", u"Show or hide the horizontal ruler.", nullptr, nullptr, kOff | kCheck},
    {A::ViewVertRuler, "ViewVertRuler", u"Vertical Ruler", u"Show or hide the vertical ruler.", nullptr, nullptr, kOff | kCheck},
    {A::ViewMenusDragAndDrop, "ViewMenusDragAndDrop", u"&Drag and Drop", u"Show or hide the Drag and Drop menu.", nullptr, nullptr, kCheck},
    {A::ViewMenusDynamicHelp, "ViewMenusDynamicHelp", u"D&ynamic Help", u"Show or hide the dynamic help item of the menu bar.", nullptr, nullptr, kCheck},
    {A::ViewMenusTag, "ViewMenusTag", u"&Tags", u"Show or hide the Tags menu.", nullptr, nullptr, kCheck},
    {A::ViewMessage, "ViewMessage", u"&Message", u"Show or hide the message window.", nullptr, nullptr, kCheck},
    {A::ViewStructure, "ViewStructure", u"&Document Structure", u"Show or hide the document structure panel.", nullptr, nullptr, kCheck},
    {A::ViewOpenDocuments, "ViewOpenDocuments", u"&Open Documents", u"Show or hide the list of open documents.", nullptr, nullptr, kCheck},
    {A::ViewShell1, "ViewShell1", u"Shell &1", u"Show or hide the first file browser panel.", "Alt+F9", nullptr, kCheck},
    {A::ViewShell2, "ViewShell2", u"Shell &2", u"Show or hide the second file browser panel.", nullptr, nullptr, kCheck},
    {A::ViewResults, "ViewResults", u"&Results", u"Show or hide the results window.", "F9", nullptr, kCheck},
    {A::ViewResultsPagesWarnings, "ViewResultsPagesWarnings", u"&Warnings", u"Show or hide the Warnings tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesLine, "ViewResultsPagesLine", u"&Line", u"Show or hide the Line tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesGrouped, "ViewResultsPagesGrouped", u"&Grouped", u"Show or hide the Grouped tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesAccessibility, "ViewResultsPagesAccessibility", u"&Accessibility", u"Show or hide the Accessibility tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesStyles, "ViewResultsPagesStyles", u"&Styles", u"Show or hide the Styles tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesLinks, "ViewResultsPagesLinks", u"Lin&ks", u"Show or hide the Links tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesStructure, "ViewResultsPagesStructure", u"S&tructure", u"Show or hide the Structure tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsPagesScratch, "ViewResultsPagesScratch", u"S&cratch", u"Show or hide the Scratch tab of the results.", nullptr, nullptr, kCheck},
    {A::ViewResultsTabsAll, "ViewResultsTabsAll", u"All &Tabs", u"Show every tab of the results.", nullptr, nullptr, 0},
    {A::ViewWebBrowser, "ViewWebBrowser", u"Web &Browser", u"Show or hide the web browser panel.", "F8", nullptr, kCheck},
    {A::ViewCSSInserter, "ViewCSSInserter", u"&CSS", u"Show or hide the CSS inserter.", nullptr, nullptr, kCheck},
    {A::ViewTagInserter, "ViewTagInserter", u"&HTML", u"Show or hide the HTML inserter.", nullptr, nullptr, kCheck},
    {A::ViewJavaScriptInserter, "ViewJavaScriptInserter", u"&JavaScript", u"Show or hide the JavaScript inserter.", nullptr, nullptr, kCheck},
    {A::ViewPHPInserter, "ViewPHPInserter", u"&PHP", u"Show or hide the PHP inserter.", nullptr, nullptr, kCheck},
    {A::ViewUserInserter, "ViewUserInserter", u"&User", u"Show or hide the user inserter.", nullptr, nullptr, kCheck},
    {A::ViewInsertersAll, "ViewInsertersAll", u"&All", u"Show every inserter.", nullptr, nullptr, 0},
    {A::ViewInsertersNone, "ViewInsertersNone", u"&None", u"Hide every inserter.", nullptr, nullptr, 0},
    {A::ViewToolbarsEditor, "ViewToolbarsEditor", u"&Editor", u"Show or hide the editor toolbar.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsFile, "ViewToolbarsFile", u"&File", u"Show or hide the file toolbar.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsMain, "ViewToolbarsMain", u"&Main", u"Show or hide the main toolbar.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsAll, "ViewToolbarsAll", u"&All", u"Show every toolbar.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsNone, "ViewToolbarsNone", u"&None", u"Hide every toolbar.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsLockToolbars, "ViewToolbarsLockToolbars", u"&Lock Toolbars", u"Keep the toolbars where they are.", nullptr, nullptr, kCheck},
    {A::ViewToolbarsLargeIcons, "ViewToolbarsLargeIcons", u"Large Icons", u"Show large toolbar icons.", nullptr, nullptr, kOff | kCheck},
    {A::ViewExternalViewer, "ViewExternalViewer", u"View with &Browser/External Viewer", u"Open the current document in a web browser or another viewer.", "Alt+F8", "internet-web-browser", 0},
    {A::ViewRefreshShellWindows, "ViewRefreshShellWindows", u"Refresh S&hell Windows", u"Read the folders of the file browser panels again.", "F5", nullptr, 0},
    {A::ViewRefreshMainWindow, "ViewRefreshMainWindow", u"Refresh Main &Window", u"Paint the whole window again.", nullptr, nullptr, 0},
    {A::ViewPreviousDocument, "ViewPreviousDocument", u"Pre&vious Document", u"Show the document of the tab before the current one.", "Ctrl+Shift+Tab", "go-previous", 0},
    {A::ViewNextDocument, "ViewNextDocument", u"&Next Document", u"Show the document of the tab after the current one.", "Ctrl+Tab", "go-next", 0},
    {A::ViewFirstDocument, "ViewFirstDocument", u"F&irst Document", u"Show the document of the first tab.", nullptr, "go-first", 0},
    {A::ViewLastDocument, "ViewLastDocument", u"L&ast Document", u"Show the document of the last tab.", nullptr, "go-last", 0},
    {A::ViewPreviousMessage, "ViewPreviousMessage", u"Previous Messa&ge", u"Go to the message before the current one.", "Alt+Up", "go-up", 0},
    {A::ViewNextMessage, "ViewNextMessage", u"Next M&essage", u"Go to the message after the current one.", "Alt+Down", "go-down", 0},
    {A::ViewPreviousResultsPage, "ViewPreviousResultsPage", u"Previous Results Window Ta&b", u"Show the results tab before the current one.", "Alt+Left", nullptr, 0},
    {A::ViewNextResultsPage, "ViewNextResultsPage", u"Next Results Window &Tab", u"Show the results tab after the current one.", "Alt+Right", nullptr, 0},
    {A::ViewValidationLog, "ViewValidationLog", u"View Validation L&og", u"Show the log of the last validations.", nullptr, nullptr, 0},
    // Validate
    {A::ToolsValidate, "ToolsValidate", u"Validate &Current Document", u"Validate (check syntax) current document.", "F6", "emblem-default", 0},
    {A::ToolsValidateAll, "ToolsValidateAll", u"Validate &All Open Documents", u"Validate (check syntax) all open documents.", "Alt+F6", nullptr, 0},
    {A::ToolsValidateWithBatchWizard, "ToolsValidateWithBatchWizard", u"Validate with Batch &Wizard", u"Validate (check syntax) the current document using the Batch Wizard.", "Shift+F2", nullptr, 0},
    {A::ToolsValidateAllWithBatchWizard, "ToolsValidateAllWithBatchWizard", u"Validate All with Batch Wi&zard", u"Validate (check syntax) all open documents using the Batch Wizard.", "Alt+F2", nullptr, 0},
    {A::ValidateStyleSheetWithTopStyle, "ValidateStyleSheetWithTopStyle", u"Validate Style Sheet with TopStyle", u"Validate (check syntax) the current style sheet using TopStyle Pro (requires TopStyle Pro).", nullptr, nullptr, 0},
    {A::ValidateAllResultsMessage, "ValidateAllResultsMessage", u"Display 'Validate All' Results Message", u"Displays a message dialog with the results of a 'validate all' operation.", nullptr, nullptr, kCheck},
    {A::RevalidateLastDocument1, "RevalidateLastDocument1", u"&Revalidate Last Document", u"Validate the last validated document again.", "F12", nullptr, kHide},
};
// clang-format on

static_assert(std::size(kActions) == kActionCount, "one row per command");

} // namespace

// Gives the rows in table order to code that must handle every command, such as makeActions() and
// enableRoutedActions(). A new command needs an ActionId value and a row at the same position. The
// static_assert stops the build when the number of rows differs from kActionCount, but it can't
// see two rows that have changed places. A new key must also differ from those of the other rows:
// Qt treats a key shared by two enabled actions of one window as ambiguous and triggers neither.
std::span<const ActionRow> actionTable()
{
    // The span takes its length from the array, so the loops over it need no count of their own.
    // It copies no rows: it points at constant data with static lifetime, and a caller may keep
    // the span, or the address of a row, for the rest of the run.
    return kActions;
}

// Uses the id's index directly as the position in the table, so the cost does not grow with the
// number of commands. Null comes back in two cases: the index is out of range, or the row at that
// place carries another id. fillMenu() reads the flags from the result without testing it, so an
// action named in a menu table needs its row in the right place.
const ActionRow *findAction(ActionId id)
{
    // ActionRegistry uses the same index as the place in m_actions, which keeps the two arrays
    // parallel. Counting from 0, the row at index 5 is FileReloadAll, and the QAction made from it
    // is stored at index 5 too.
    const int index = actionIndex(id);
    // Usable positions run from 0 to kActionCount - 1. The test has to come before the array is
    // read: an index outside a plain array is undefined behaviour, and nothing would report it.
    if (index < 0 || index >= kActionCount)
        return nullptr;
    // Rows are in ActionId order; the table test keeps them so.
    const ActionRow &row = kActions[index];
    // The id stored in the row has the last word. Suppose the rows of FileSave and FileSaveAs were
    // swapped: a lookup of FileSave would land on the row of FileSaveAs, the ids would differ, and
    // the caller would get null rather than the caption and flags of another command. The address
    // returned points into the constant table, so the caller does not free it.
    return row.id == id ? &row : nullptr;
}

// Joins the hint and the key into the text that makeActions() shows as status tip and tooltip. The
// shortcut and this text both come from row.shortcut, so changing the key in the table changes
// them together. The key appears as it is spelled in the table, for example Shift+Return, and not
// in the platform's own notation. Only the table is read here: a key set on the action later does
// not show up in the text.
std::u16string actionHintText(const ActionRow &row)
{
    // A null hint counts as an empty one, because building a std::u16string from a null pointer is
    // undefined. The string is a copy, so the appends below leave the table's text as it is.
    std::u16string text = row.hint ? row.hint : u"";
    // A null key and an empty one both mean that there is no key; null is tested first because the
    // second test reads the first character. The hint then goes back unchanged, without an empty
    // pair of brackets: FileSaveAll, whose key is nullptr, gives just "Save every changed
    // document."
    if (row.shortcut == nullptr || *row.shortcut == '\0')
        return text;
    // The space only separates the hint from the key. A row without a hint but with the key F5
    // would give "(F5)", with no blank in front of the bracket.
    if (!text.empty())
        text += u' ';
    text += u'(';
    // The key is a narrow string and the result is UTF-16, so each char is widened on its own, up
    // to the terminating zero. The step through unsigned char matters where char is signed: the
    // byte 0xE9 is -23 there, and a direct cast would give U+FFE9, while through unsigned char it
    // is 233 and gives U+00E9. For the ASCII keys in the table, such as Ctrl+N, both ways agree.
    for (const char *c = row.shortcut; *c; ++c)
        text += static_cast<char16_t>(static_cast<unsigned char>(*c));
    text += u')';
    // For FileNew the parts add up to "Create a new, blank document in the editor. (Ctrl+N)". The
    // caller owns the string, and makeActions() converts it once and uses the result for both
    // tips.
    return text;
}
