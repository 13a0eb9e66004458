#include "mainwindow/menutables.h"

namespace {

using A = ActionId;
using M = MenuId;

constexpr MenuEntry a(ActionId id)
{
    return actionEntry(id);
}
constexpr MenuEntry kLine = separatorEntry();

// clang-format off
constexpr MenuEntry kMenuBar[] = {submenuEntry(M::File), submenuEntry(M::Edit), submenuEntry(M::View), submenuEntry(M::Validate)};

constexpr MenuEntry kFile[] = {
    a(A::FileNew), submenuEntry(M::FileNewFromTemplate), kLine,
    a(A::FileOpen), a(A::FileOpenWithEncoding), submenuEntry(M::FileOpenRecent),
    submenuEntry(M::FileOpenFromRecentFolder), a(A::FileOpenFromTheWeb), kLine,
    a(A::FileReload), a(A::FileReloadAll), kLine,
    a(A::FileSave), a(A::FileSaveWithEncoding), a(A::FileSaveAs),
    submenuEntry(M::FileSaveAsToRecentFolder), a(A::FileSaveAll), a(A::FileSaveCopy), kLine,
    a(A::FileClose), a(A::FileCloseComplete), a(A::FileCloseAll), kLine,
    a(A::FileCopyPathToClipboard), a(A::FileOpenFileLocation), kLine,
    a(A::FilePrint), a(A::FilePrintPreview), submenuEntry(M::FilePrintOptions), kLine,
    a(A::FileExit),
};
constexpr MenuEntry kFileNewFromTemplate[] = {dynamicEntry(DynamicSlot::Templates)};
constexpr MenuEntry kFileOpenRecent[] = {dynamicEntry(DynamicSlot::RecentFiles)};
constexpr MenuEntry kFileOpenFromRecentFolder[] = {dynamicEntry(DynamicSlot::RecentFolders)};
constexpr MenuEntry kFileSaveAsToRecentFolder[] = {dynamicEntry(DynamicSlot::SaveToRecentFolders)};
constexpr MenuEntry kFilePrintOptions[] = {
    a(A::FilePrintHiddenText), a(A::FilePrintLineNumbers), a(A::FilePrintSpecialChars), kLine,
    a(A::FilePageSetup), a(A::FilePrinterSetup),
};

constexpr MenuEntry kEdit[] = {
    a(A::EditUndo), a(A::EditRedo), kLine,
    a(A::EditUndoLastMajorChange), a(A::EditRedoLastMajorChange), kLine,
    a(A::EditCut), a(A::EditCopy), a(A::EditPaste), kLine,
    submenuEntry(M::EditFold), kLine,
    linkedEntry(M::EditorPopupSelection), a(A::EditSelectAll), kLine,
    a(A::EditGoToLine), kLine,
    submenuEntry(M::EditGotoBookmark), submenuEntry(M::EditToggleBookmark), kLine,
    submenuEntry(M::EditAdvanced),
    a(A::EditHiddenRedo),
};
constexpr MenuEntry kEditFold[] = {
    a(A::EditFoldFoldAllTopFolds), a(A::EditFoldFoldAllHere), a(A::EditFoldFoldAll),
    a(A::EditFoldFoldCurrentTop), a(A::EditFoldFoldTopsHere), kLine,
    a(A::EditFoldUnfoldAllTopFolds), a(A::EditFoldUnfoldAllHere), a(A::EditFoldUnfoldAll),
    a(A::EditFoldUnfoldTopsHere),
};
constexpr MenuEntry kEditGotoBookmark[] = {
    a(A::EditGotoBookmark0), a(A::EditGotoBookmark1), a(A::EditGotoBookmark2),
    a(A::EditGotoBookmark3), a(A::EditGotoBookmark4), a(A::EditGotoBookmark5),
    a(A::EditGotoBookmark6), a(A::EditGotoBookmark7), a(A::EditGotoBookmark8),
    a(A::EditGotoBookmark9),
};
constexpr MenuEntry kEditToggleBookmark[] = {
    a(A::EditToggleBookmark0), a(A::EditToggleBookmark1), a(A::EditToggleBookmark2),
    a(A::EditToggleBookmark3), a(A::EditToggleBookmark4), a(A::EditToggleBookmark5),
    a(A::EditToggleBookmark6), a(A::EditToggleBookmark7), a(A::EditToggleBookmark8),
    a(A::EditToggleBookmark9),
};
constexpr MenuEntry kEditAdvanced[] = {
    a(A::EditDeleteLine), a(A::EditDeleteToEndOfLine), a(A::EditDeleteWordToLeft),
    a(A::EditDeleteWordToRight), a(A::EditDuplicateLine),
    a(A::EditHiddenShiftPlusEnter), a(A::EditHiddenUnindent), a(A::EditHiddenIndent),
    a(A::EditHiddenShiftTab), a(A::EditHiddenCut),
};

constexpr MenuEntry kView[] = {
    a(A::ViewFullScreen), kLine,
    a(A::ViewLinkInfoPanel), a(A::ViewStatusBar), kLine,
    submenuEntry(M::ViewEditor), submenuEntry(M::ViewMenus), submenuEntry(M::ViewWindows),
    submenuEntry(M::ViewToolbars), kLine,
    a(A::ViewExternalViewer), kLine,
    a(A::ViewRefreshShellWindows), a(A::ViewRefreshMainWindow), kLine,
    a(A::ViewPreviousDocument), a(A::ViewNextDocument), kLine,
    a(A::ViewFirstDocument), a(A::ViewLastDocument), kLine,
    a(A::ViewPreviousMessage), a(A::ViewNextMessage), kLine,
    a(A::ViewPreviousResultsPage), a(A::ViewNextResultsPage), kLine,
    a(A::ViewValidationLog),
    a(A::ViewGutter), a(A::ViewHorzRuler), a(A::ViewVertRuler),
};
constexpr MenuEntry kViewEditor[] = {
    submenuEntry(M::ViewGutterBars), kLine,
    a(A::ViewHorzSplit), a(A::ViewLineHighlighting), a(A::ViewMultiLineTabs),
    a(A::ViewRightMargin), a(A::ViewSpecialSymbols), a(A::ViewSplitView),
    a(A::ViewEditorMainTabs), a(A::ViewWordWrap), a(A::ViewWrapAtMargin), a(A::ViewWrapSymbol),
};
constexpr MenuEntry kViewGutterBars[] = {
    a(A::ViewBookmarkGutter), a(A::ViewFoldBar), a(A::ViewLineNumbers), kLine,
    a(A::ViewAllGutterBars),
};
constexpr MenuEntry kViewMenus[] = {
    a(A::ViewMenusDragAndDrop), a(A::ViewMenusDynamicHelp), a(A::ViewMenusTag),
};
constexpr MenuEntry kViewWindows[] = {
    a(A::ViewMessage), a(A::ViewStructure), a(A::ViewOpenDocuments), a(A::ViewShell1),
    a(A::ViewShell2), kLine,
    a(A::ViewResults), submenuEntry(M::ViewResultsWindowTabs), a(A::ViewWebBrowser),
};
constexpr MenuEntry kViewResultsWindowTabs[] = {
    a(A::ViewResultsPagesWarnings), a(A::ViewResultsPagesLine), a(A::ViewResultsPagesGrouped),
    a(A::ViewResultsPagesAccessibility), a(A::ViewResultsPagesStyles), kLine,
    a(A::ViewResultsPagesLinks), submenuEntry(M::ViewLinksTabColumns), kLine,
    a(A::ViewResultsPagesStructure), a(A::ViewResultsPagesScratch), kLine,
    a(A::ViewResultsTabsAll),
};
constexpr MenuEntry kViewToolbars[] = {
    submenuEntry(M::ViewInserters), kLine,
    a(A::ViewToolbarsEditor), a(A::ViewToolbarsFile), a(A::ViewToolbarsMain),
    a(A::ViewToolbarsAll), a(A::ViewToolbarsNone), kLine,
    a(A::ViewToolbarsLockToolbars), a(A::ViewToolbarsLargeIcons),
};
constexpr MenuEntry kViewInserters[] = {
    a(A::ViewCSSInserter), a(A::ViewTagInserter), a(A::ViewJavaScriptInserter),
    a(A::ViewPHPInserter), a(A::ViewUserInserter), kLine,
    a(A::ViewInsertersAll), a(A::ViewInsertersNone),
};

constexpr MenuEntry kEditorPopup[] = {
    a(A::FileReload), a(A::FileSave), a(A::FileClose), kLine,
    linkedEntry(M::EditFold), kLine,
    submenuEntry(M::EditorPopupSelection), a(A::EditSelectAll), kLine,
    a(A::EditCut), a(A::EditCopy), a(A::EditPaste), kLine,
    linkedEntry(M::EditGotoBookmark), linkedEntry(M::EditToggleBookmark), kLine,
    a(A::EditGoToLine),
};
constexpr MenuEntry kEditorPopupSelection[] = {
    a(A::EditorPopupIndent), a(A::EditorPopupUnindent),
};
constexpr MenuEntry kGenericEditViewPopup[] = {
    a(A::EditCut), a(A::EditCopy), a(A::EditPaste), kLine,
    a(A::EditSelectAll),
};
constexpr MenuEntry kDockPopup[] = {
    linkedEntry(M::ViewEditor), linkedEntry(M::ViewMenus), linkedEntry(M::ViewWindows),
    linkedEntry(M::ViewToolbars),
};

constexpr MenuEntry kValidate[] = {
    dynamicEntry(DynamicSlot::ValidateModes), kLine,
    a(A::ToolsValidate), a(A::ToolsValidateAll), a(A::ToolsValidateWithBatchWizard),
    a(A::ToolsValidateAllWithBatchWizard), kLine,
    a(A::ValidateStyleSheetWithTopStyle), kLine,
    a(A::ValidateAllResultsMessage),
    a(A::RevalidateLastDocument1),
};

constexpr MenuRow kMenus[] = {
    {M::MenuBar, "EditorMainMenuSPX", u"", kMenuBar},
    {M::File, "FileSubmenu", u"&File", kFile},
    {M::FileNewFromTemplate, "FileNewFromTemplate", u"New from &Template", kFileNewFromTemplate},
    {M::FileOpenRecent, "FileOpenRecent", u"Open &Recent File", kFileOpenRecent},
    {M::FileOpenFromRecentFolder, "FileOpenFromRecentFolder", u"Open from Recent &Folder...", kFileOpenFromRecentFolder},
    {M::FileSaveAsToRecentFolder, "FileSaveAsToRecentFolder", u"Save As to Recent Fol&der...", kFileSaveAsToRecentFolder},
    {M::FilePrintOptions, "FilePrintOptionsSubmenu", u"Print &Options", kFilePrintOptions},
    {M::Edit, "EditSubmenu", u"&Edit", kEdit},
    {M::EditFold, "EditFold", u"&Fold", kEditFold},
    {M::EditGotoBookmark, "EditGotoBookmark", u"Goto &Bookmark", kEditGotoBookmark},
    {M::EditToggleBookmark, "EditToggleBookmark", u"T&oggle Bookmark", kEditToggleBookmark},
    {M::EditAdvanced, "EditAdvanced", u"A&dvanced", kEditAdvanced},
    {M::View, "MainViewSubmenu", u"&View", kView},
    {M::ViewEditor, "ViewEditorSubmenu", u"&Editor", kViewEditor},
    {M::ViewGutterBars, "ViewGutterBarsSubmenu", u"&Gutter Bars", kViewGutterBars},
    {M::ViewMenus, "ViewMenusSubmenu", u"&Menus", kViewMenus},
    {M::ViewWindows, "ViewWindowsSubmenu", u"&Windows", kViewWindows},
    {M::ViewResultsWindowTabs, "ViewWindowsResultsWindowTabs", u"Results Window &Tabs", kViewResultsWindowTabs},
    {M::ViewLinksTabColumns, "ViewLinksTabColumns", u"Links Tab &Columns", {}},
    {M::ViewToolbars, "ViewToolbarsSubmenu", u"&Toolbars", kViewToolbars},
    {M::ViewInserters, "ViewInsertersSubmenu", u"&Inserters", kViewInserters},
    {M::EditorPopup, "EditorPopupMenu", u"", kEditorPopup},
    {M::EditorPopupSelection, "EditorPopupSelection", u"&Selection", kEditorPopupSelection},
    {M::GenericEditViewPopup, "GenericEditViewPopup", u"", kGenericEditViewPopup},
    {M::DockPopup, "DockPopup", u"", kDockPopup},
    {M::Validate, "ValidateSubmenu", u"&Validate", kValidate},
};

constexpr ToolbarEntry kToolbarLine = {};
constexpr ToolbarEntry kMainToolbar[] = {
    {A::ToolsValidate, M::Validate}, kToolbarLine,
    {A::EditUndo}, {A::EditRedo}, kToolbarLine,
    {A::EditCut}, {A::EditCopy}, {A::EditPaste},
};
constexpr ToolbarEntry kFileToolbar[] = {
    {A::FileNew, M::FileNewFromTemplate}, {A::FileOpen, M::FileOpenFromRecentFolder},
    {A::FileOpenFromTheWeb}, {A::FileClose}, kToolbarLine,
    {A::FileReload}, kToolbarLine,
    {A::FileSave}, {A::FileSaveAll}, kToolbarLine,
    {A::FilePrint, M::FilePrintOptions},
};
constexpr ToolbarEntry kEditorToolbar[] = {
    {A::FileClose}, kToolbarLine,
    {A::ViewExternalViewer}, kToolbarLine,
    {A::ViewLineNumbers}, {A::ViewWordWrap}, {A::ViewLineHighlighting}, {A::ViewSpecialSymbols},
    {A::ViewSplitView}, {A::ViewHorzSplit}, kToolbarLine,
    {A::EditorPopupIndent}, {A::EditorPopupUnindent}, kToolbarLine,
    {A::ViewFullScreen}, {A::ViewShell1}, kToolbarLine,
    {A::ViewWebBrowser}, kToolbarLine,
    {A::ViewPreviousMessage}, {A::ViewNextMessage}, {A::ViewPreviousResultsPage},
    {A::ViewNextResultsPage},
};

constexpr ToolbarRow kToolbars[] = {
    {ToolbarId::Main, "MainToolbarSPX", u"Main Toolbar", false, kMainToolbar},
    {ToolbarId::File, "FileToolbarSPX", u"File Toolbar", false, kFileToolbar},
    {ToolbarId::Editor, "EditorToolbarSPX", u"Editor Toolbar", true, kEditorToolbar},
};
// clang-format on

static_assert(std::size(kMenus) == kMenuCount, "one table per menu");
static_assert(std::size(kToolbars) == static_cast<size_t>(ToolbarId::Count), "one per toolbar");

} // namespace

std::span<const MenuRow> menuTable()
{
    return kMenus;
}

const MenuRow *findMenu(MenuId id)
{
    const auto index = static_cast<size_t>(id);
    if (index >= std::size(kMenus) || kMenus[index].id != id)
        return nullptr;
    return &kMenus[index];
}

std::span<const ToolbarRow> toolbarTable()
{
    return kToolbars;
}
