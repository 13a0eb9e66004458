/*
 * Holds the layout of the menus, popups, button drop-downs and toolbars as constant tables. Each
 * menu has an array of entries in display order: actions, separators, submenus, links to menus
 * placed elsewhere, or dynamic slots whose items come from outside the tables. kMenus ties a
 * MenuId to its name, caption and array, and kToolbars does the same for toolbars. Callers read
 * both through spans or ask findMenu, which uses the id as an index, so the rows of kMenus must
 * stay in the order of MenuId.
 */
#include "mainwindow/menutables.h"

namespace {

using A = ActionId;
using M = MenuId;

// Shortens the tables, where most entries are actions. It must stay constexpr, since the arrays
// that call it are constexpr too.
constexpr MenuEntry a(ActionId id)
{
    return actionEntry(id);
}
// Separates groups of entries. No table here begins or ends with it or has two in a row; keep it
// so when you remove entries around one.
constexpr MenuEntry kLine = separatorEntry();

// clang-format off
constexpr MenuEntry kMenuBar[] = {
    submenuEntry(M::File), submenuEntry(M::Edit), submenuEntry(M::Search), submenuEntry(M::View),
    submenuEntry(M::Tags), submenuEntry(M::DragAndDrop), submenuEntry(M::Tools),
    submenuEntry(M::Validate), submenuEntry(M::Options), submenuEntry(M::Help),
};

// The recent files, recent folders and templates are submenus because their items come from
// dynamic slots. FileReload, FileSave and FileClose also stand in kEditorPopup under the same ids,
// so each of them is one action with several places.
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
// One slot makes up the whole menu: the table fixes the place, not the items. The File toolbar
// pairs its FileNew button with this menu.
constexpr MenuEntry kFileNewFromTemplate[] = {dynamicEntry(DynamicSlot::Templates)};
// The drop-down of the FileOpen button has a slot of its own, RecentFilesDropDown, so a change to
// how this slot is filled does not reach it by itself.
constexpr MenuEntry kFileOpenRecent[] = {dynamicEntry(DynamicSlot::RecentFiles)};
// kFileOpenDropDown links to this menu, so the recent folders are described once for both places.
constexpr MenuEntry kFileOpenFromRecentFolder[] = {dynamicEntry(DynamicSlot::RecentFolders)};
// The slot differs from RecentFolders, so that a folder picked here can lead to saving instead of
// opening.
constexpr MenuEntry kFileSaveAsToRecentFolder[] = {dynamicEntry(DynamicSlot::SaveToRecentFolders)};
// Also linked from kFilePrintDropDown; an entry added here belongs to the print button's menu as
// well.
constexpr MenuEntry kFilePrintOptions[] = {
    a(A::FilePrintHiddenText), a(A::FilePrintLineNumbers), a(A::FilePrintSpecialChars), kLine,
    a(A::FilePageSetup), a(A::FilePrinterSetup),
};

// EditorPopupSelection is a linkedEntry because its submenuEntry stands in kEditorPopup. The fold
// and bookmark menus are the other way round, placed here and linked there. Throughout these
// tables a nested menu has one submenuEntry, and further places use linkedEntry.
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
// Fold actions come before the separator and unfold actions after it. There are five against four,
// since EditFoldFoldCurrentTop has no counterpart in this table.
constexpr MenuEntry kEditFold[] = {
    a(A::EditFoldFoldAllTopFolds), a(A::EditFoldFoldAllHere), a(A::EditFoldFoldAll),
    a(A::EditFoldFoldCurrentTop), a(A::EditFoldFoldTopsHere), kLine,
    a(A::EditFoldUnfoldAllTopFolds), a(A::EditFoldUnfoldAllHere), a(A::EditFoldUnfoldAll),
    a(A::EditFoldUnfoldTopsHere),
};
// Ten separate actions for bookmarks 0 to 9. The ids are written out rather than computed, so one
// more bookmark needs a new ActionId here and another in kEditToggleBookmark.
constexpr MenuEntry kEditGotoBookmark[] = {
    a(A::EditGotoBookmark0), a(A::EditGotoBookmark1), a(A::EditGotoBookmark2),
    a(A::EditGotoBookmark3), a(A::EditGotoBookmark4), a(A::EditGotoBookmark5),
    a(A::EditGotoBookmark6), a(A::EditGotoBookmark7), a(A::EditGotoBookmark8),
    a(A::EditGotoBookmark9),
};
// Runs parallel to kEditGotoBookmark: the fourth entry of either table is bookmark 3. Keep the two
// in the same order.
constexpr MenuEntry kEditToggleBookmark[] = {
    a(A::EditToggleBookmark0), a(A::EditToggleBookmark1), a(A::EditToggleBookmark2),
    a(A::EditToggleBookmark3), a(A::EditToggleBookmark4), a(A::EditToggleBookmark5),
    a(A::EditToggleBookmark6), a(A::EditToggleBookmark7), a(A::EditToggleBookmark8),
    a(A::EditToggleBookmark9),
};
// Deleting and duplicating come first, then the EditHidden actions. EditHiddenRedo is not among
// them but at the end of kEdit.
constexpr MenuEntry kEditAdvanced[] = {
    a(A::EditDeleteLine), a(A::EditDeleteToEndOfLine), a(A::EditDeleteWordToLeft),
    a(A::EditDeleteWordToRight), a(A::EditDuplicateLine),
    a(A::EditHiddenShiftPlusEnter), a(A::EditHiddenUnindent), a(A::EditHiddenIndent),
    a(A::EditHiddenShiftTab), a(A::EditHiddenCut),
};

// Previous and next, and first and last, stand in pairs between separators. The message and
// results page pairs are repeated on the Editor toolbar, together with ViewFullScreen and
// ViewExternalViewer.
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
// ViewWordWrap and ViewWrapAtMargin stand in kOptions too. Both menus use the same ids, so there
// is one action behind each pair of entries.
constexpr MenuEntry kViewEditor[] = {
    submenuEntry(M::ViewGutterBars), kLine,
    a(A::ViewHorzSplit), a(A::ViewLineHighlighting), a(A::ViewMultiLineTabs),
    a(A::ViewRightMargin), a(A::ViewSpecialSymbols), a(A::ViewSplitView),
    a(A::ViewEditorMainTabs), a(A::ViewWordWrap), a(A::ViewWrapAtMargin), a(A::ViewWrapSymbol),
};
// The entry for all bars is set apart from the three single ones. A new gutter bar belongs above
// the separator.
constexpr MenuEntry kViewGutterBars[] = {
    a(A::ViewBookmarkGutter), a(A::ViewFoldBar), a(A::ViewLineNumbers), kLine,
    a(A::ViewAllGutterBars),
};
// Reached from the View menu and, through a link, from kDockPopup.
constexpr MenuEntry kViewMenus[] = {
    a(A::ViewMenusDragAndDrop), a(A::ViewMenusDynamicHelp), a(A::ViewMenusTag),
};
// ViewShell1 and ViewWebBrowser are on the Editor toolbar as well. The tabs of the results window
// have a table of their own, so this menu lists whole windows.
constexpr MenuEntry kViewWindows[] = {
    a(A::ViewMessage), a(A::ViewStructure), a(A::ViewOpenDocuments), a(A::ViewShell1),
    a(A::ViewShell2), kLine,
    a(A::ViewResults), submenuEntry(M::ViewResultsWindowTabs), a(A::ViewWebBrowser),
};
// The deepest branch of the menu bar passes through here: View, Windows, Results Window Tabs,
// Links Tab Columns. The column menu is placed here and linked from kResultsPopupLinks.
constexpr MenuEntry kViewResultsWindowTabs[] = {
    a(A::ViewResultsPagesWarnings), a(A::ViewResultsPagesLine), a(A::ViewResultsPagesGrouped),
    a(A::ViewResultsPagesAccessibility), a(A::ViewResultsPagesStyles), kLine,
    a(A::ViewResultsPagesLinks), submenuEntry(M::ViewLinksTabColumns), kLine,
    a(A::ViewResultsPagesStructure), a(A::ViewResultsPagesScratch), kLine,
    a(A::ViewResultsTabsAll),
};
// The Editor, File and Main entries correspond to the three rows of kToolbars. A toolbar added
// there gets no entry here by itself.
constexpr MenuEntry kViewToolbars[] = {
    submenuEntry(M::ViewInserters), kLine,
    a(A::ViewToolbarsEditor), a(A::ViewToolbarsFile), a(A::ViewToolbarsMain),
    a(A::ViewToolbarsAll), a(A::ViewToolbarsNone), kLine,
    a(A::ViewToolbarsLockToolbars), a(A::ViewToolbarsLargeIcons),
};
// The five inserters come in the same order as their submenus in kOptionsInserters: CSS, tag,
// JavaScript, PHP, user.
constexpr MenuEntry kViewInserters[] = {
    a(A::ViewCSSInserter), a(A::ViewTagInserter), a(A::ViewJavaScriptInserter),
    a(A::ViewPHPInserter), a(A::ViewUserInserter), kLine,
    a(A::ViewInsertersAll), a(A::ViewInsertersNone),
};

// ViewLastReplaceAllOpenResults is listed here despite its prefix. The start of an ActionId does
// not tell which menu holds it, so search for the id before you move or remove an entry.
constexpr MenuEntry kSearch[] = {
    a(A::SearchFind), a(A::SearchFindAgain), kLine,
    a(A::SearchReplace), kLine,
    a(A::SearchReplaceAllOpen), submenuEntry(M::SearchReplaceInAllOptions),
    a(A::ViewLastReplaceAllOpenResults), kLine,
    a(A::SearchFindMatchingTag),
};
constexpr MenuEntry kSearchReplaceInAllOptions[] = {
    a(A::SearchDisplayContinueMessage), a(A::SearchExcludeWBSource),
};

// The ten element submenus, from Declarations to Text, are in alphabetical order by id, and the
// commonly used single tags follow below. The editor popup links to this whole menu, so a change
// here reaches both.
constexpr MenuEntry kTags[] = {
    a(A::TagsInsertAutoEndTag), a(A::TagsColor), submenuEntry(M::TagsInsertTimeDate),
    a(A::TagsRepeatLast), kLine,
    submenuEntry(M::TagsDeclarations), submenuEntry(M::TagsEntities), submenuEntry(M::TagsForms),
    submenuEntry(M::TagsFrames), submenuEntry(M::TagsHeadings), submenuEntry(M::TagsLists),
    submenuEntry(M::TagsMedia), submenuEntry(M::TagsMeta), submenuEntry(M::TagsTables),
    submenuEntry(M::TagsText), kLine,
    a(A::TagsEndTag), a(A::TagsStartTag), kLine,
    a(A::TagsBold), a(A::TagsItalic), a(A::TagsUnderline), kLine,
    a(A::TagsA), a(A::TagsBlockquote), a(A::TagsBreak), a(A::TagsBreakAndNewline),
    a(A::TagsCenter), a(A::TagsComment), a(A::TagsHorizontalRule), a(A::TagsParagraph),
};
// TagsDateTimeSetFormat divides the menu: the four plain variants stand above it, the numbered
// ones below.
constexpr MenuEntry kTagsInsertTimeDate[] = {
    a(A::TagsDateTimeDate), a(A::TagsDateTimeTime), kLine,
    a(A::TagsDateTimeDateTime), a(A::TagsDateTimeTimeDate), kLine,
    a(A::TagsDateTimeSetFormat), kLine,
    a(A::TagsDateTimeDate2), a(A::TagsDateTimeDate3), kLine,
    a(A::TagsDateTimeDateTime2), a(A::TagsDateTimeDateTime3),
};
// Grouped by markup family, with separators between HTML5, HTML 4.01, the XHTML versions, XML and
// WML. XHTML111 is the one action id in this table without the Tags prefix.
constexpr MenuEntry kTagsDeclarations[] = {
    a(A::TagsHTML5), kLine,
    a(A::TagsHTML401Strict), a(A::TagsHTML401Transitional), a(A::TagsHTML401Frameset), kLine,
    a(A::TagsXHTML10Strict), a(A::TagsXHTML10Transitional), a(A::TagsXHTML10Frameset), kLine,
    a(A::TagsXHTMLBasic10), a(A::TagsXHTMLBasic11), kLine,
    a(A::XHTML111), kLine,
    a(A::TagsXMLDeclaration), a(A::TagsXMLUTF8Declaration), kLine,
    a(A::TagsWMLPrologue),
};
constexpr MenuEntry kTagsEntities[] = {
    a(A::TagsEntitiesSpace), a(A::TagsEntitiesDoubleQuote), a(A::TagsEntitiesLessThan),
    a(A::TagsEntitiesGreaterThan), a(A::TagsEntitiesAmpersand), a(A::TagsEntitiesCopyright),
    a(A::TagsEntitiesTrademark),
};
// Alphabetical by element name, as in kTagsMedia and kTagsText.
constexpr MenuEntry kTagsForms[] = {
    a(A::TagsFormsFORM), a(A::TagsFormsINPUT), a(A::TagsFormsOPTION), a(A::TagsFormsSELECT),
    a(A::TagsFormsTEXTAREA),
};
// The container FRAMESET comes before the frames it holds, so this table is not alphabetical.
constexpr MenuEntry kTagsFrames[] = {
    a(A::TagsFramesFRAMESET), a(A::TagsFramesFRAME), a(A::TagsFramesIFRAME),
    a(A::TagsFramesNOFRAMES),
};
// HTML has exactly six heading levels, so this list is complete.
constexpr MenuEntry kTagsHeadings[] = {
    a(A::TagsHeadingsH1), a(A::TagsHeadingsH2), a(A::TagsHeadingsH3), a(A::TagsHeadingsH4),
    a(A::TagsHeadingsH5), a(A::TagsHeadingsH6),
};
// OL and UL come before LI, the item that both contain.
constexpr MenuEntry kTagsLists[] = {
    a(A::TagsListsOL), a(A::TagsListsUL), a(A::TagsListsLI), a(A::TagsListsDD),
    a(A::TagsListsDT), a(A::TagsListsMENU),
};
constexpr MenuEntry kTagsMedia[] = {
    a(A::TagsMediaAPPLET), a(A::TagsMediaEMBED), a(A::TagsMediaIMG), a(A::TagsMediaOBJECT),
};
constexpr MenuEntry kTagsMeta[] = {
    a(A::TagsMetaAuthor), a(A::TagsMetaCopyright), a(A::TagsMetaCSS1), a(A::TagsMetaCSS2),
    a(A::TagsMetaDescription), a(A::TagsMetaKeywords), a(A::TagsMetaRSACiRating),
};
// Runs from the outside in, TABLE, TR, then the cells, followed by the caption and the three row
// groups.
constexpr MenuEntry kTagsTables[] = {
    a(A::TagsTablesTABLE), a(A::TagsTablesTR), a(A::TagsTablesTH), a(A::TagsTablesTD),
    a(A::TagsTablesCAPTION), a(A::TagsTablesTHEAD), a(A::TagsTablesTBODY), a(A::TagsTablesTFOOT),
};
// Alphabetical by element. Bold, italic and underline are not here but directly in kTags, one
// level higher.
constexpr MenuEntry kTagsText[] = {
    a(A::TagsTextACRONYM), a(A::TagsTextCITE), a(A::TagsTextCODE), a(A::TagsTextDEL),
    a(A::TagsTextDFN), a(A::TagsTextEM), a(A::TagsTextFONT), a(A::TagsTextINS),
    a(A::TagsTextKBD), a(A::TagsTextQ), a(A::TagsTextS), a(A::TagsTextSAMP),
    a(A::TagsTextSMALL), a(A::TagsTextSTRIKE), a(A::TagsTextSTRONG), a(A::TagsTextSUB),
    a(A::TagsTextSUP), a(A::TagsTextTT), a(A::TagsTextVAR),
};

// A top-level menu of plain actions and separators, with no submenu, link or dynamic slot.
constexpr MenuEntry kDragAndDrop[] = {
    a(A::DragDropViewDragDropWindow), kLine,
    a(A::DragDropUseTool), a(A::DragDropUseValidator), kLine,
    a(A::RevalidateLastDocument1), kLine,
    a(A::DragDropOptions),
};

// The validate actions have ToolsValidate ids but are listed in kValidate. ToolsSpellCheck and
// ToolsTidy are also the main actions of two Main toolbar buttons, whose drop-downs repeat
// ToolsSpellCheckAll and ToolsTidyNoDialog.
constexpr MenuEntry kTools[] = {
    a(A::ToolsSpellCheck), a(A::ToolsSpellCheckAll), kLine,
    a(A::ToolsTidy), a(A::ToolsTidyNoDialog), submenuEntry(M::ToolsTidyProfiles), kLine,
    a(A::ToolsConvert), a(A::ToolsLowercase), a(A::ToolsQuote), a(A::ToolsStrip),
    a(A::ToolsUppercase), a(A::ToolsTemplate), kLine,
    a(A::ToolsEditWithUltraEdit), kLine,
    a(A::ToolsToolsOptions), kLine,
    a(A::ToolsBatchWizard), kLine,
    a(A::ToolsHelp),
};
// A single dynamic slot, like the recent file menus, so the profiles can differ from run to run
// without a change here.
constexpr MenuEntry kToolsTidyProfiles[] = {dynamicEntry(DynamicSlot::TidyProfiles)};

// The two wrap actions repeat those of kViewEditor. OptionsValidatorEngine is placed here as a
// submenu, and kValidate links to it.
constexpr MenuEntry kOptions[] = {
    a(A::OptionsBeginnerMode), a(A::OptionsLiveSpell), a(A::OptionsOfflineMode),
    a(A::OptionsSyntaxHighlighting), kLine,
    a(A::ViewWordWrap), a(A::ViewWrapAtMargin), kLine,
    a(A::OptionsEditorOptions), submenuEntry(M::OptionsValidatorEngine),
    submenuEntry(M::OptionsConfigurationEditor), kLine,
    submenuEntry(M::OptionsLogging), submenuEntry(M::OptionsInserters),
    a(A::OptionsMessageID), a(A::OptionsReloadMessageIDConfig), a(A::OptionsClean),
    a(A::OptionsReset),
};
// Appears under Options and, by the link at the end of kValidate, under Validate. The enabling
// actions are alphabetical except that CSS, HTMLTidy and the rest follow the accessibility entry
// directly, without a group of their own.
constexpr MenuEntry kOptionsValidatorEngine[] = {
    a(A::OptionsValidatorEngineOptions2), kLine,
    submenuEntry(M::OptionsEditConfigFiles), kLine,
    a(A::OptionsEnableAccessibility), a(A::OptionsEnableCSS), a(A::OptionsEnableHTMLTidy),
    a(A::OptionsEnableJavaScript), a(A::OptionsEnableJSLint), a(A::OptionsEnableNsgmls),
    a(A::OptionsEnablePHP),
};
constexpr MenuEntry kOptionsEditConfigFiles[] = {
    a(A::OptionsEditTidyProfiles), a(A::OptionsEditLinkChecker),
};
// Editing, file handling and the remaining settings form three groups. The ids mix two prefixes,
// OptionsConfiguration and OptionsHTMLConfig, within the last group.
constexpr MenuEntry kOptionsConfigurationEditor[] = {
    a(A::OptionsConfigurationEdit), kLine,
    a(A::OptionsConfigurationLoad), a(A::OptionsConfigurationSave),
    a(A::OptionsConfigurationSaveAs), kLine,
    a(A::OptionsConfigurationShowAdvanced), a(A::OptionsHTMLConfigExportPrograms),
    a(A::OptionsHTMLConfigImportPrograms),
};
constexpr MenuEntry kOptionsLogging[] = {
    a(A::OptionsLoggingEnable), a(A::OptionsLoggingView), a(A::OptionsLoggingDelete),
};
// One submenu for each inserter. A sixth needs a MenuId, a table with its entries, a row in kMenus
// at the matching index, and an entry here.
constexpr MenuEntry kOptionsInserters[] = {
    submenuEntry(M::OptionsCSSInserter), submenuEntry(M::OptionsTagInserter),
    submenuEntry(M::OptionsJavaScriptInserter), submenuEntry(M::OptionsPHPInserter),
    submenuEntry(M::OptionsUserInserter),
};
// The five inserter tables share one pattern, Edit and then Reload, each with action ids of its
// own.
constexpr MenuEntry kOptionsCSSInserter[] = {a(A::OptionsCSSInserterEdit), a(A::OptionsCSSInserterReload)};
constexpr MenuEntry kOptionsTagInserter[] = {a(A::OptionsTagInserterEdit), a(A::OptionsTagInserterReload)};
constexpr MenuEntry kOptionsJavaScriptInserter[] = {a(A::OptionsJavaScriptInserterEdit), a(A::OptionsJavaScriptInserterReload)};
constexpr MenuEntry kOptionsPHPInserter[] = {a(A::OptionsPHPInserterEdit), a(A::OptionsPHPInserterReload)};
constexpr MenuEntry kOptionsUserInserter[] = {a(A::OptionsUserInserterEdit), a(A::OptionsUserInserterReload)};

// HelpContents is also the File toolbar's help button. LinksReference stands here and not in
// kHelpLinks, whatever its prefix suggests.
constexpr MenuEntry kHelp[] = {
    a(A::HelpContents), a(A::HelpOnline), a(A::HelpNetlomaItem), kLine,
    a(A::HelpGettingStarted), kLine,
    a(A::HelpStartupTips), kLine,
    a(A::HelpCheckVersion), a(A::HelpCopyProgramInfo), kLine,
    submenuEntry(M::HelpLinks), kLine,
    a(A::HelpAboutVyx),
    a(A::LinksReference), a(A::HelpDebugging),
};
// General links first, then the two nested lists, which keep the standards documents out of this
// level.
constexpr MenuEntry kHelpLinks[] = {
    a(A::LinksVyxHome), a(A::LinksSupport), a(A::LinksSupportForum), a(A::LinksWhatsNew), kLine,
    a(A::LinksWorldWideWebConsortium), a(A::LinksRecommendedResources), kLine,
    submenuEntry(M::LinksAccessibility), submenuEntry(M::LinksSpecs),
};
constexpr MenuEntry kLinksAccessibility[] = {
    a(A::LinksSection508Accessibility), a(A::LinksWCAG10), a(A::LinksWCAG20),
};
constexpr MenuEntry kLinksSpecs[] = {
    a(A::LinksSpecsCSS3), a(A::LinksSpecsCSS1), a(A::LinksSpecsCSS21), a(A::LinksSpecsHTML401),
    a(A::LinksSpecsHTML5), a(A::LinksSpecsXHTML10), a(A::LinksSpecsXHTML11),
};

// Mostly assembled from other menus: Validate, Tags, folding and bookmarks are links, so a change
// in their tables shows here too. Selection is the exception, placed here and linked from kEdit.
// The clipboard and file entries reuse the ids of the main menu.
constexpr MenuEntry kEditorPopup[] = {
    linkedEntry(M::Validate), a(A::EditorPopupValidateWithWizard), kLine,
    a(A::FileReload), a(A::FileSave), a(A::FileClose), kLine,
    linkedEntry(M::Tags), kLine,
    linkedEntry(M::EditFold), kLine,
    submenuEntry(M::EditorPopupSelection), a(A::EditSelectAll), kLine,
    a(A::EditCut), a(A::EditCopy), a(A::EditPaste), kLine,
    linkedEntry(M::EditGotoBookmark), linkedEntry(M::EditToggleBookmark), kLine,
    a(A::EditGoToLine),
};
// Serves both the editor popup and the Edit menu. The four nested menus hold the line and case
// operations, and the actions below them work on characters, references and tags.
constexpr MenuEntry kEditorPopupSelection[] = {
    a(A::EditorPopupIndent), a(A::EditorPopupUnindent), kLine,
    submenuEntry(M::EditorPopupChangeCase), submenuEntry(M::EditorPopupEncloseLines),
    submenuEntry(M::EditorPopupRemove), submenuEntry(M::EditorPopupSortLines), kLine,
    a(A::ConvertNonASCIIToReferences), a(A::ConvertToReferences),
    a(A::EditorPopupConvertToEntities), a(A::EditorPopupChangeReferencesToChars), kLine,
    a(A::EditorPopupEndInBR), kLine,
    a(A::EditorPopupSpellCheck), kLine,
    a(A::EditorPopupOpenFile), kLine,
    a(A::EditorPopupHelp),
};
constexpr MenuEntry kEditorPopupChangeCase[] = {
    a(A::EditorPopupCapitalize), a(A::EditorPopupLowercase), a(A::EditorPopupUppercase),
    a(A::EditorPopupInvertCase),
};
constexpr MenuEntry kEditorPopupEncloseLines[] = {
    a(A::EditorPopupEncloseInLI), a(A::EditorPopupEncloseInP),
    a(A::EditorPopupEncloseInCustomElement),
};
// Eight removals without separators. The blank line, line break and whitespace variants are
// separate actions, not options of one.
constexpr MenuEntry kEditorPopupRemove[] = {
    a(A::EditorPopupRemoveAllBlankLines), a(A::EditorPopupRemoveEveryOtherLineBreak),
    a(A::EditorPopupRemoveDuplicateLines), a(A::EditorPopupRemoveExtraBlankLines),
    a(A::EditorPopupRemoveLineBreaks), a(A::EditorPopupRemoveTags),
    a(A::EditorPopupWhitespaceAtLineEnds), a(A::EditorPopupWhitespaceChars),
};
// Two choices, case and direction, give four actions, with the separator between the two ways of
// comparing. These ids start with EditPopup, not EditorPopup.
constexpr MenuEntry kEditorPopupSortLines[] = {
    a(A::EditPopupSortLinesCaseAscending), a(A::EditPopupSortLinesCaseDescending), kLine,
    a(A::EditPopupSortLinesNoCaseAscending), a(A::EditPopupSortLinesNoCaseDescending),
};
// Takes its clipboard and select-all entries from the main menu's ids; GenericEditViewPrint is its
// one action of its own.
constexpr MenuEntry kGenericEditViewPopup[] = {
    a(A::EditCut), a(A::EditCopy), a(A::EditPaste), kLine,
    a(A::GenericEditViewPrint), kLine,
    a(A::EditSelectAll),
};
// Consists of links alone, to the four menus that kView places as submenus. It needs no upkeep
// when their entries change.
constexpr MenuEntry kDockPopup[] = {
    linkedEntry(M::ViewEditor), linkedEntry(M::ViewMenus), linkedEntry(M::ViewWindows),
    linkedEntry(M::ViewToolbars),
};
constexpr MenuEntry kStatusBarPopup[] = {a(A::HideStatusBar)};

// Drop-downs of the toolbar buttons.
constexpr MenuEntry kFileOpenDropDown[] = {
    linkedEntry(M::FileOpenFromRecentFolder), kLine,
    dynamicEntry(DynamicSlot::RecentFilesDropDown),
};
constexpr MenuEntry kFileReloadDropDown[] = {a(A::FileReloadAll)};
// FilePrint is repeated as the first entry although it is also the button's own action.
// FilePrintOptions is linked because kFile places it.
constexpr MenuEntry kFilePrintDropDown[] = {
    a(A::FilePrint), a(A::FilePrintPreview), linkedEntry(M::FilePrintOptions),
};
// HelpContentsBtnCheckForNewVersion is a different id from the HelpCheckVersion of kHelp, so a
// change to one action does not carry over to the other.
constexpr MenuEntry kHelpDropDown[] = {a(A::HelpContents), a(A::HelpContentsBtnCheckForNewVersion)};
// Opened from the Main toolbar's ToolsTidy button; ToolsTidyHelp occurs in no other table here.
constexpr MenuEntry kTidyDropDown[] = {
    a(A::ToolsTidy), a(A::ToolsTidyNoDialog), kLine,
    a(A::ToolsTidyHelp),
};
// Used by the Main toolbar alone: the Editor toolbar has ToolsSpellCheck without a drop-down.
constexpr MenuEntry kSpellCheckDropDown[] = {
    a(A::ToolsSpellCheck), a(A::ToolsSpellCheckAll), kLine,
    a(A::OptionsSpellChecker),
};

// The validation modes come first, from a slot, and the fixed actions follow. This table serves
// three places: the menu bar, the editor popup by a link, and the drop-down of the Main toolbar's
// validate button.
constexpr MenuEntry kValidate[] = {
    dynamicEntry(DynamicSlot::ValidateModes), kLine,
    a(A::ToolsValidate), a(A::ToolsValidateAll), a(A::ToolsValidateWithBatchWizard),
    a(A::ToolsValidateAllWithBatchWizard), kLine,
    a(A::ValidateStyleSheetWithTopStyle), kLine,
    a(A::ValidateAllResultsMessage), linkedEntry(M::OptionsValidatorEngine),
};

// The seven single columns stand above the separator, the entries for all and for the default set
// below it. Reached from the View menu and from the results popup's Links menu.
constexpr MenuEntry kViewLinksTabColumns[] = {
    a(A::LinksColumnsOrder), a(A::LinksColumnsLink), a(A::LinksColumnsAbsoluteURL),
    a(A::LinksColumnsType), a(A::LinksColumnsBytes), a(A::LinksColumnsContentType),
    a(A::LinksColumnsComment), kLine,
    a(A::LinksColumnsAll), a(A::LinksColumnsDefault),
};

// The link items of the selected row go on top of the popup as it opens.
constexpr MenuEntry kResultsPopup[] = {
    submenuEntry(M::ResultsPopupMessageOptions), kLine,
    a(A::ResultsPopupValidateHTML), a(A::ResultsPopupValidateWithWizard), kLine,
    a(A::ResultsListRefresh), a(A::ResultsListClear), kLine,
    submenuEntry(M::ResultsPopupCopyMessages), a(A::ResultsPopupExportLinksAll),
    a(A::ResultsPopupExportLinksBad), kLine,
    submenuEntry(M::ResultsPopupLinks), kLine,
    submenuEntry(M::ResultsPopupOptions), a(A::ResultsPopupHideResultsWindow),
};
// The flag items of the selected message go on top as it opens.
constexpr MenuEntry kResultsPopupMessageOptions[] = {
    submenuEntry(M::ResultsPopupChangeMessageType),
    a(A::ResultsPopupDisableMessageUsingID), a(A::ResultsPopupDisableMessageUsingExactMatch), kLine,
    a(A::ResultsPopupFlagOptions), a(A::ResultsPopupMessageIDOptions), kLine,
    a(A::ResultsPopupQuickHelp),
};
// Four message types to change to, then the entry that goes back to the default.
constexpr MenuEntry kResultsPopupChangeMessageType[] = {
    a(A::ResultsPopupChangeToError), a(A::ResultsPopupChangeToWarning),
    a(A::ResultsPopupChangeToMessage), a(A::ResultsPopupChangeToComment),
    a(A::ResultsPopupChangeToDefault),
};
constexpr MenuEntry kResultsPopupCopyMessages[] = {
    a(A::ResultsPopupCopyMessagesText), a(A::ResultsPopupCopyMessagesXml),
    a(A::ResultsPopupCopySelectedMessage),
};
// Some ids start with ResultsWindow rather than ResultsPopup; take care to search for both when
// you look for the actions of this popup.
constexpr MenuEntry kResultsPopupOptions[] = {
    a(A::ResultsPopupOptionsJumpToFirst), a(A::ResultsWindowSelectBtn),
    a(A::ResultsWindowMsgSingleClickBtn), a(A::ResultsPopupOptionsMsgWindowShowsAll), kLine,
    a(A::ResultsPopupMoreOptions), a(A::ResultsPopupViewMessageWindow),
};
// The two ResultsPopupExportLinks actions stand in kResultsPopup as well, so that they are
// reachable without opening this submenu. The export to CSV is listed here alone.
constexpr MenuEntry kResultsPopupLinks[] = {
    a(A::ResultsPopupCheckLinks), a(A::ResultsPopupStopCheckingLinks), kLine,
    a(A::ResultsPopupResetLinkCache), kLine,
    a(A::ResultsPopupShowOnlyBadLinks), linkedEntry(M::ViewLinksTabColumns), kLine,
    a(A::ResultsPopupExportLinksAll), a(A::ResultsPopupExportLinksBad),
    a(A::ResultsPopupExportLinksCSVAll), kLine,
    a(A::LinksNetworkOptions),
};

// findMenu uses a MenuId as the index into these rows, so their order must match the enum: MenuBar
// is row 0, File row 1. Put the row of a new id at the same position as the id. The names do not
// follow the ids ("MainViewSubmenu" for View, "Tools1" for Tools), so they cannot be derived. The
// "&" marks a caption's access key; the menu bar's ten are F, E, S, V, A, G, T, D, O and H,
// without a clash. Rows ending in true are popups and drop-downs, which have no caption and no
// parent table.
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
    {M::ViewLinksTabColumns, "ViewLinksTabColumns", u"Links Tab &Columns", kViewLinksTabColumns},
    {M::ViewToolbars, "ViewToolbarsSubmenu", u"&Toolbars", kViewToolbars},
    {M::ViewInserters, "ViewInsertersSubmenu", u"&Inserters", kViewInserters},
    {M::EditorPopup, "EditorPopupMenu", u"", kEditorPopup, true},
    {M::EditorPopupSelection, "EditorPopupSelection", u"&Selection", kEditorPopupSelection},
    {M::GenericEditViewPopup, "GenericEditViewPopup", u"", kGenericEditViewPopup, true},
    {M::DockPopup, "DockPopup", u"", kDockPopup, true},
    {M::Validate, "ValidateSubmenu", u"Vali&date", kValidate},
    {M::Search, "SearchSubmenu", u"&Search", kSearch},
    {M::SearchReplaceInAllOptions, "SearchReplaceIInAllOptions", u"Replace in All &Options", kSearchReplaceInAllOptions},
    {M::Tags, "MainTagsSubmenu", u"T&ags", kTags},
    {M::TagsInsertTimeDate, "TagsInsertTimeDateSubmenu", u"Insert Time&/Date", kTagsInsertTimeDate},
    {M::TagsDeclarations, "TagsDeclarations", u"&Declarations", kTagsDeclarations},
    {M::TagsEntities, "TagsEntities", u"&Entities", kTagsEntities},
    {M::TagsForms, "TagsForms", u"&Forms", kTagsForms},
    {M::TagsFrames, "TagsFrames", u"F&rames", kTagsFrames},
    {M::TagsHeadings, "TagsHeadings", u"&Headings", kTagsHeadings},
    {M::TagsLists, "TagsLists", u"&Lists", kTagsLists},
    {M::TagsMedia, "TagsMedia", u"&Media Embedding", kTagsMedia},
    {M::TagsMeta, "TagsMeta", u"Meta Ta&gs", kTagsMeta},
    {M::TagsTables, "TagsTables", u"&Tables", kTagsTables},
    {M::TagsText, "TagsText", u"Te&xt Formatting", kTagsText},
    {M::DragAndDrop, "MainDragAndDropSubmenu", u"Dra&g and Drop", kDragAndDrop},
    {M::Tools, "Tools1", u"&Tools", kTools},
    {M::ToolsTidyProfiles, "ToolsTidyProfilesSubmenu", u"Select Current &Profile", kToolsTidyProfiles},
    {M::Options, "Options", u"&Options", kOptions},
    {M::OptionsValidatorEngine, "OptionsValidatorEngineOptions", u"&Validator Engine Options", kOptionsValidatorEngine},
    {M::OptionsEditConfigFiles, "OptionsEditConfigFiles", u"Edit &Configuration Files", kOptionsEditConfigFiles},
    {M::OptionsConfigurationEditor, "OptionsHTMLConfigurationEditor", u"Configuration Edi&tor", kOptionsConfigurationEditor},
    {M::OptionsLogging, "OptionsLogging", u"Lo&gging", kOptionsLogging},
    {M::OptionsInserters, "OptionsInserters", u"&Inserters", kOptionsInserters},
    {M::OptionsCSSInserter, "OptionsCSSInserter", u"&CSS", kOptionsCSSInserter},
    {M::OptionsTagInserter, "OptionsTagInserter", u"&HTML", kOptionsTagInserter},
    {M::OptionsJavaScriptInserter, "OptionsJavaScriptInserter", u"&JavaScript", kOptionsJavaScriptInserter},
    {M::OptionsPHPInserter, "OptionsPHPInserter", u"&PHP", kOptionsPHPInserter},
    {M::OptionsUserInserter, "OptionsUserInserter", u"&User", kOptionsUserInserter},
    {M::Help, "HelpSubmenu", u"&Help", kHelp},
    {M::HelpLinks, "HelpLinks", u"&Links", kHelpLinks},
    {M::LinksAccessibility, "LinksAccessibility", u"&Accessibility", kLinksAccessibility},
    {M::LinksSpecs, "LinksSpecs", u"S&pecifications", kLinksSpecs},
    {M::EditorPopupChangeCase, "EditorPopupChangeCase", u"C&hange Case", kEditorPopupChangeCase},
    {M::EditorPopupEncloseLines, "EditorPopupEncloseLines", u"&Enclose Lines", kEditorPopupEncloseLines},
    {M::EditorPopupRemove, "EditorPopupRemove", u"&Remove", kEditorPopupRemove},
    {M::EditorPopupSortLines, "EditorPopupSortLines", u"S&ort Lines", kEditorPopupSortLines},
    {M::StatusBarPopup, "StatusBarPopupMenu", u"", kStatusBarPopup, true},
    {M::FileOpenDropDown, "FileOpenBtnDropDown", u"", kFileOpenDropDown, true},
    {M::FileReloadDropDown, "FileReloadBtnDropDown", u"", kFileReloadDropDown, true},
    {M::FilePrintDropDown, "FilePrintSubmenuBtnDropDown", u"", kFilePrintDropDown, true},
    {M::HelpDropDown, "HelpContentsBtnDropDown", u"", kHelpDropDown, true},
    {M::TidyDropDown, "TidyBtnDropDown", u"", kTidyDropDown, true},
    {M::SpellCheckDropDown, "SpellCheckBigBtnDropDown", u"", kSpellCheckDropDown, true},
    {M::ResultsPopup, "ResultsPopupMenu", u"", kResultsPopup, true},
    {M::ResultsPopupLinks, "ResultsPopupLinks", u"&Links", kResultsPopupLinks},
    {M::ResultsPopupMessageOptions, "ResultsPopupMessageOptions", u"&Message Options", kResultsPopupMessageOptions},
    {M::ResultsPopupChangeMessageType, "ResultsPopupChangeMessageType", u"Change &Message Type to", kResultsPopupChangeMessageType},
    {M::ResultsPopupCopyMessages, "ResultsPopupCopyMessages", u"Copy Messages to Clipboard", kResultsPopupCopyMessages},
    {M::ResultsPopupOptions, "ResultsPopupOptions", u"&Options", kResultsPopupOptions},
};

// A default-constructed entry stands for a separator, the toolbar counterpart of kLine.
constexpr ToolbarEntry kToolbarLine = {};
// The second member names the menu that drops down from the button; entries without it are plain
// buttons. ToolsValidate opens the full Validate menu, while Tidy and the spell check have short
// menus made for their buttons.
constexpr ToolbarEntry kMainToolbar[] = {
    {A::ToolsValidate, M::Validate}, kToolbarLine,
    {A::ToolsTidy, M::TidyDropDown}, kToolbarLine,
    {A::EditUndo}, {A::EditRedo}, kToolbarLine,
    {A::EditCut}, {A::EditCopy}, {A::EditPaste}, kToolbarLine,
    {A::SearchFind}, {A::SearchReplace}, kToolbarLine,
    {A::ToolsSpellCheck, M::SpellCheckDropDown},
};
// Four buttons open menus made for them, and FileNew opens the templates menu that the File menu
// also uses.
constexpr ToolbarEntry kFileToolbar[] = {
    {A::FileNew, M::FileNewFromTemplate}, {A::FileOpen, M::FileOpenDropDown},
    {A::FileOpenFromTheWeb}, {A::FileClose}, kToolbarLine,
    {A::FileReload, M::FileReloadDropDown}, kToolbarLine,
    {A::FileSave}, {A::FileSaveAll}, kToolbarLine,
    {A::FilePrint, M::FilePrintDropDown}, kToolbarLine,
    {A::HelpContents, M::HelpDropDown},
};
// No entry here names a menu, so even ToolsSpellCheck and ToolsValidate, which have drop-downs on
// the Main toolbar, are plain buttons.
constexpr ToolbarEntry kEditorToolbar[] = {
    {A::FileClose}, kToolbarLine,
    {A::ViewExternalViewer}, kToolbarLine,
    {A::ViewLineNumbers}, {A::ViewWordWrap}, {A::ViewLineHighlighting}, {A::ViewSpecialSymbols},
    {A::ViewSplitView}, {A::ViewHorzSplit}, kToolbarLine,
    {A::ToolsSpellCheck}, {A::ToolsValidate}, kToolbarLine,
    {A::EditorPopupIndent}, {A::EditorPopupUnindent}, kToolbarLine,
    {A::ViewFullScreen}, {A::ViewShell1}, kToolbarLine,
    {A::ViewWebBrowser}, kToolbarLine,
    {A::ViewPreviousMessage}, {A::ViewNextMessage}, {A::ViewPreviousResultsPage},
    {A::ViewNextResultsPage},
};

// The names have the role of those in kMenus, and the spans point to the arrays above. This row
// order is what toolbarTable hands out.
constexpr ToolbarRow kToolbars[] = {
    {ToolbarId::Main, "MainToolbarSPX", u"Main Toolbar", false, kMainToolbar},
    {ToolbarId::File, "FileToolbarSPX", u"File Toolbar", false, kFileToolbar},
    {ToolbarId::Editor, "EditorToolbarSPX", u"Editor Toolbar", true, kEditorToolbar},
};
// clang-format on

static_assert(std::size(kMenus) == kMenuCount, "one table per menu");
// These checks stop the build when a row is missing or left over. They compare counts, not order:
// two swapped rows in kMenus still compile, and findMenu then returns null for both ids.
static_assert(std::size(kToolbars) == static_cast<size_t>(ToolbarId::Count), "one per toolbar");

} // namespace

// The span refers to a static table, so callers may keep it and the rows' addresses for the whole
// run of the program.
std::span<const MenuRow> menuTable()
{
    return kMenus;
}

// Looks a menu up in constant time by using the id as its row number. The result is null for an id
// outside the table, so callers must test it before use; the pointer otherwise stays valid for the
// whole run.
const MenuRow *findMenu(MenuId id)
{
    const auto index = static_cast<size_t>(id);
    // The range test must come first, as the second part reads the row. Comparing the stored id
    // catches a row out of place, which would otherwise give the caller another menu.
    if (index >= std::size(kMenus) || kMenus[index].id != id)
        return nullptr;
    return &kMenus[index];
}

// Toolbars have no lookup by id in this table code; a caller goes through the rows and compares
// their ids.
std::span<const ToolbarRow> toolbarTable()
{
    return kToolbars;
}
