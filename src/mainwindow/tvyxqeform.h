#pragma once

#include "app/services/mainwindowservices.h"
#include "app/services/shutdownhost.h"
#include "app/startup/startup.h"
#include "foundation/strstorew.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/interfacerefreshplan.h"
#include "mainwindow/viewoptionsplan.h"
#include "model/editdocument.h"

#include <QMainWindow>
#include <QDate>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class ActionRegistry;
class BrowserPreviewPort;
class DocumentTabsController;
class EditCommands;
class QAction;
class ShellPanels;
class QColor;
class QColorDialog;
class DocumentTabControl;
class DocumentTabsPort;
class EditorInstallation;
class EditorView;
class IdleScheduler;
class BackingStoreWarmUp;
class FirstPaintLayout;
class InputIdleTrigger;
class MainStatusBar;
class PrintCommands;
class SearchCommands;
class QDockWidget;
class QtInserterBarHost;
class QLabel;
class QMenu;
class QMouseEvent;
struct PopupItemState;
class QSplitter;
class QTabBar;
class QTabWidget;
class SciEditDocument;
class StatusOutput;
class LiveSpelling;
class SpellChecker;
class TEditorOptionsForm;
class TVYXEditorMessageWindow;
class inserterclass;
class ticlass;

// The program's main window: the menus and toolbars made from the command tables, two editor
// views over shared documents with their tab bars, the results pane, the dockable panels and
// the status bar. It is built in a fixed order, during which none of its show, resize and
// activation handlers run; it registers itself as the main-window services while it exists.
class TVYXQEForm : public QMainWindow,
                   public MainWindowServices,
                   public ProgramMainWindow,
                   public ShutdownHost
{
    Q_OBJECT

public:
    // Builds the window; it stays hidden until showAtStart. The validator library is loaded
    // when none is; a failure has queued "-Quit" and the first idle pass closes the window.
    // Throws when the loading step leaves no library behind.
    explicit TVYXQEForm(EditorInstallation &editor);
    ~TVYXQEForm() override;
    TVYXQEForm(const TVYXQEForm &) = delete;
    TVYXQEForm &operator=(const TVYXQEForm &) = delete;

    // The one main window; null before the first is built and once it is being destroyed.
    static TVYXQEForm *current() { return s_current; }

    // ProgramMainWindow
    void InitMainWindow() override;
    void showAtStart() override;

    // The frame, for the features built on it. Bars and views are numbered 0 and 1.
    EditorView *editView(int bar) const;
    QTabBar *tabControl(int bar) const;
    // The bar of the view (0 or 1); -1 for another view.
    int barOfView(const EditorView *view) const;
    // The bar of activeEditView; -1 when there is none.
    int currentBar() const;
    // The bar of activeEditView; without one, the function-error box and null.
    QTabBar *getCurrentTabControl();
    // The commands' actions, menus and toolbars.
    ActionRegistry &commands() { return *m_actions; }
    CommandRouter &router() { return m_router; }
    EditCommands &editCommands() { return *m_editCommands; }
    PrintCommands &printCommands() { return *m_printCommands; }
    SearchCommands &searchCommands() { return *m_searchCommands; }
    ShellPanels &shellPanels() { return *m_shellPanels; }
    MainStatusBar &statusBarItems() { return *m_statusBar; }
    StatusOutput &statusOutput() { return *m_status; }
    QTabWidget *mainPageControl() const { return MainPageControl; }
    QDockWidget *resultsPanel() const { return ResultsPanel; }
    QTabWidget *resultsPageControl() const { return ResultsPageControl; }
    QSplitter *editsSplitter() const { return LMDEditsSplitter; }
    EditorInstallation &editorInstallation() { return m_editor; }
    // Makes the two scratch pads' documents (and puts them into the editor context) when they
    // do not exist yet: they wait for the Scratch tab's first show.
    void makeScratchPads();
    DocumentTabsPort &documentTabs() { return *m_tabs; }
    // The document tabs, the Open Documents panel and the file commands; null when another
    // port was set.
    DocumentTabsController *documentTabsController() const { return m_documentTabs; }
    // The channel the running editor receives commands through; null before it is open.
    const TVYXEditorMessageWindow *commandChannel() const { return m_messageWindow.get(); }
    // Replaces the document tabs (the old ones must hold no documents any more).
    void setDocumentTabs(std::unique_ptr<DocumentTabsPort> tabs);
    // Takes the window's keys off the editor views' own bindings again; after a key changed.
    void clearViewKeyBindings();

    // Every editing command checks its view first. A read-only view other than activeEditView
    // hands over to activeEditView (written back to view), which takes the focus unless
    // kCheckWritableKeepFocus; false, with a red status text, when the view or its document
    // is read-only, and false without a view.
    static constexpr uint32_t kCheckWritableKeepFocus = 0x1;
    bool CheckWritableView(EditorView *&view, uint32_t flags = 0);

    // Text insertion (tvyxqeform_insertion.cpp). Prepared text goes into the focused editor
    // view: with a selection it is wrapped between startText and endText, without one the
    // caret ends between them; options are kInsert... of textinsertion.h. Nothing happens
    // without a focused editor view; a read-only document refuses with a box.
    void InsertText(std::u16string_view startText, std::u16string_view endText,
                    uint32_t options, const ticlass *item);
    // InsertText without an item, then the sender (a command; nullopt: typing) is recorded
    // for Repeat Last.
    void InsertCommandText(std::optional<ActionId> sender, std::u16string_view startText,
                           std::u16string_view endText, uint32_t options);
    // The command becomes the one F4 repeats; the same command twice in a row offers the F4
    // notice once a run.
    void RecordRepeatableCommand(std::optional<ActionId> sender);
    void TagsRepeatLastClick();
    void TagsColorClick();
    // "#rrggbb" of the colour, as Insert Color inserts it.
    void insertColor(const QColor &color);
    // A command of the Tags table (pairs, empty elements, entities, declarations, meta).
    void TagsCommandClick(ActionId id);
    void TagsDateTimeClick(ActionId id);
    void TagsInsertTimeDateSubmenuPopup();
    void TagsDateTimeSetFormatClick();
    // The current document's first or second line is an XHTML doctype.
    bool isCurrentDocumentXhtml();
    // What F4 repeats: -1 nothing, 0 an inserter item, 1 a command.
    int repeatLastKind() const { return m_repeatLast.kind; }

    // Inserter items (tvyxqeform_inserters.cpp).
    void ExecuteInserterItem(inserterclass &inserter, ticlass &item);
    // Pointed at (item) or left (null): the inserter's bar shows the item's hint as caption.
    void ShowInserterItemHint(inserterclass &inserter, const ticlass *item);
    // what: kInserterEdit, kInserterReload or kInserterHide. Returns 0.
    static constexpr int kInserterEdit = 1;
    static constexpr int kInserterReload = 2;
    static constexpr int kInserterHide = 0x10;
    int InserterCommand(int32_t type, int what);
    void RunInserterCommand(const ticlass &item);

    // Status bar, status text, title and message box.
    int ShowStatusText(const char16_t *text, uint32_t flags) override;
    // UpdateStatusBar flags are StatusOutput's (kChanged ... kClearState).
    void UpdateStatusBar(uint32_t flags, bool unmodified = true, bool readOnly = false);
    // bar -1: the current one; document null: whatever its current tab shows. Null when the
    // title stays as it is (the document is not the one the bar shows).
    const StrStoreW *GetTitleText(int bar, fileinfoclass *document);
    void UpdateTitle(int bar, fileinfoclass *document);
    void RefreshTitleAndView(uint32_t flags) override;
    // A null document is the current one; without any, an exception.
    void setFileSaved(fileinfoclass *document);
    void setFileChanged(fileinfoclass *document);
    int ShowMessageBox(const char16_t *text, const char16_t *caption, QvTDInfo *extras,
                       const char16_t *instruction, uint32_t flags) override;
    // The modified state of an edit document prepared for the window changed.
    void EditDocumentChanged(EditDocument &document);

    // Handlers of the frame.
    void FormShow();
    void FormActivate();
    void ApplicationActivate();
    // Whether the window may close (the shutdown sequence agrees).
    bool FormCloseQuery();
    void FileExitClick();
    void ViewRefreshMainWindowClick();
    void LMDEditEnter(EditorView &view);
    void LMDEditStatusChanged(EditorView &view);
    // A click on the caret position (Go to Line) or on INS/OVR (toggles overwriting).
    void EditorStatusBarLabelClick(QObject *label);
    void ApplicationHint(const QString &hint);
    void Timer1Timer();
    // The idle pass: closes the window when asked, finishes the start-up over the first passes,
    // runs the queued commands and keeps the commands' enabled states current.
    void ApplicationEvents1Idle();
    // Closes the window for a quit, from the outermost event loop only: a box or dialog open
    // runs a loop of its own, whose caller would go on with the window taken apart. Those open
    // are refused instead, and a later pass closes.
    void closeForQuit();
    // Start-up steps of the first idle passes.
    void FinishStartup();
    void LoadConfigurationStep();
    void StartWelcomeTimer();
    void QuickUpdateCheck();
    // Shows the dynamic help item of the menu bar when its option is on.
    void UpdateDynamicHelpBar();
    // Every five minutes once started: saves the lists and histories that change in use.
    void FiveMinuteTimerTimer();
    void WelcomeTimerTimer();
    // The welcome task dialog and what its choice starts.
    void ShowWelcomeDialog();
    // True unless the open-from-the-web dialog is showing.
    bool IsOpenFromWebDialogHidden();
    // Carries the view settings over to the window. Flags: kViewOptions... below. 0 done, 1 the
    // window is minimised (only the editor views changed), 2 shutting down (nothing changed).
    int ApplyViewOptions(uint32_t flags);
    static constexpr uint32_t kViewOptionsKeepWindowPlace = 0x1; // the rectangle is not stored
    static constexpr uint32_t kViewOptionsRefreshAll = 0x2;      // then UpdateInterface(1)
    static constexpr uint32_t kViewOptionsEditorsOnly = 0x4;
    static constexpr uint32_t kViewOptionsNoNavigation = 0x8; // the browser does not navigate
    static constexpr uint32_t kViewOptionsKeepScheme = 0x10;
    // Panels' visibility changes come from ApplyViewOptions, not from the user, while this
    // holds: nothing is written back into the settings then.
    bool isApplyingViewOptions() const { return m_applyingViewOptions; }
    // A view command: flips its setting and applies it.
    void ViewOptionClick(ActionId id);
    // Check marks of the View submenus as they open.
    void MainViewSubmenuPopup();
    void ViewEditorSubmenuPopup();
    void ViewMenusPopup();
    void ViewToolbarsPopup();
    // Whether the editor views colour lines by their worst message (LineHighlightingActive).
    void UpdateMessageLineHighlighting();
    // The Message Window docked beside the results pane takes a quarter of the width there;
    // the results keep the rest.
    void fitMessageWindowBesideResults();
    void UpdateWebBrowserButtons();
    // flags: kViewOptionsNoNavigation.
    void UpdateWebBrowserPanel(uint32_t flags);
    // The Validate button's drop-down: UpdateInterface(0x20) puts the library's validation
    // modes above its first separator; their items call validate with the mode. Without a
    // separator yet, buildFixedItems is called after the modes to add the rest.
    void setValidateDropDown(QMenu *menu, std::function<void(int mode)> validate,
                             std::function<void()> buildFixedItems);
    // The drop-down's item "Display 'Validate All' Results Message" carries this object name;
    // its check follows Flags4 0x800000, which its click handler flips.
    static constexpr const char *kValidateAllResultsMessageItem = "ValidateAllResultsMessage";
    void ValidateAllResultsMessageClick();
    // Shows the inserters switched on in TextInserterFlags (loading and building their bars)
    // and hides the others.
    void UpdateInserters();
    // View > Inserters: a type, All or None.
    void ViewInserterClick(ActionId id);
    void ViewInsertersPopup();
    // Enabling as menus open: the Edit menu, the editor views' popup and the other text views'.
    void Edit1Popup();
    void EditorPopupMenuPopup();
    void GenericEditViewPopupPopup();
    // The library's text tools need a document that is not blank and may be changed.
    void Tools1Popup();
    void HideStatusBarClick();
    // Sees every event of the application first; true when it acted on one (the mouse's back
    // and forward buttons, a shifted symbol that stands for a window key).
    bool ApplicationMessageHook(QObject *watched, QEvent *event);
    bool MouseExtraButton(bool back, bool ctrl);
    // A mouse press on a document tab bar: the middle button closes the tab under it.
    void RzTabControl1MouseDown(int bar, const QMouseEvent &event);
    // A panel docked by the user takes its default size there.
    void DockRequestDock(QDockWidget &dock, Qt::DockWidgetArea area);
    // View > Windows > Document Structure, Open Documents, Shell 1 and Shell 2, after the
    // first idle pass.
    void ViewPanelClick(ActionId id);
    void ViewWindowsPopup();
    // Options > Editor Options: the options dialog, made on first use; flags 1 open it on the
    // File Types page, 2 on the Results Window page. Asked for while it shows, it comes forward.
    void ShowEditorOptions(uint32_t flags);
    void OptionsEditorOptionsClick();
    // Null until first shown.
    TEditorOptionsForm *editorOptionsForm() const { return m_editorOptions; }
    // Spell checking (tvyxqeform_spelling.cpp). QvSpellCheckInForm modes:
    static constexpr uint32_t kSpellOneDocument = 0x1;
    static constexpr uint32_t kSpellAllTabs = 0x2;      // every tab of the current bar
    static constexpr uint32_t kSpellNoEndMessage = 0x4;
    static constexpr uint32_t kSpellSelection = 0x8;    // the selected text only
    // CanSpellCheck state bits.
    static constexpr uint32_t kSpellStateBlank = 0x1;
    static constexpr uint32_t kSpellStateReadOnly = 0x2;
    // 0 done (or refused with a box); 2 not now (shutting down, before the first idle pass);
    // -3 no current tab bar; -1 no record for it; -4 nothing to check.
    int QvSpellCheckInForm(uint32_t mode);
    // The view a check takes: a focused writable editor view (a scratch pad), else the active
    // editor view.
    EditorView *GetSpellCheckView();
    // state: the view's document is blank (0x1), read-only (0x2). Flags 0x1: true when the view
    // can be checked; 0x2: whether GetSpellCheckView's view can.
    bool CanSpellCheck(EditorView *view, uint32_t flags, uint32_t &state);
    // After a check: the user's words are saved.
    void AddictSpellCompleteCheck();
    void OptionsLiveSpellClick();
    void OptionsSpellCheckerClick();
    // Whether the user cancelled the last check.
    bool spellCheckCancelled() const { return m_spellCheckCancelled; }
    // The live spelling of an editor view (bar 0 or 1); null before the first refresh.
    LiveSpelling *liveSpelling(int bar) const { return m_liveSpelling[bar]; }
    // The docks' popup (the View submenus); the caller frees it.
    QMenu *createPopupMenu() override;

    // MainWindowServices
    QWidget *window() override { return this; }
    int AddNewFileTab(AddNewFileTabParmClass &request) override;
    void OpenDownloadedDocument(fileinfoextraclass *request) override;
    // Fetches the request (taken unless flag 2) into a file named from fileName and opens it
    // as an untitled document when it has arrived: 0 started, -1 no request, -2 not started.
    int OpenWebDocument(fileinfoextraclass *request, const char16_t *fileName,
                        uint32_t flags) override;
    // The open-from-the-web dialog while it shows; set by its command.
    QPointer<QWidget> openFromWebDialog;
    fileinfoclass *GetCurrentFileInfo() override;
    void UpdateInterface(uint32_t mask) override;
    void InvalidateDocumentViews(EditDocument *document) override;
    void ClearEditorHighlights(EditDocument *document) override;
    void UpdateViewButtons() override;
    void selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode) override;
    void selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode) override;
    void CheckForFileTimeChange(int flags) override;
    int CloseALLFiles(uint32_t flags) override;
    void SaveLastOpenFiles(int flags) override;
    void SaveSearchHistories() override;
    // The arrangement of toolbars and panels in the registry; flag 1 leaves the toolbars
    // unlocked (and, saving, first stores the results pane's height).
    void SaveToolbarLayout(int flags) override;
    void LoadToolbarLayout(int flags) override;
    void DeleteRetiredDocuments() override;
    void RememberWindowPosition() override;
    void updateOpenedListDocument(fileinfoclass *document, uint32_t flags) override;
    void documentDestroyed(fileinfoclass *document) override;
    void replaceOpenedListDocument(fileinfoclass *oldDocument, fileinfoclass *newDocument) override;
    void ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                    uint32_t force) override;
    void changeModalDialogCount(int delta) override { m_modalDialogs += delta; }
    // Library dialogs open now; the browser's automatic refresh waits for them.
    int modalDialogCount() const { return m_modalDialogs; }
    void setTabChangeGuard(int, bool) override {}
    void ToolsValidateClick() override { m_router.run(ActionId::ToolsValidate); }
    QObject *ActiveEditorView() override;
    EditDocument *documentOfView(QObject *view) override;
    bool isEditorSheetShown() override;
    void showEditorSheet() override;
    void cancelSelectionAndHighlights(QObject *view) override;
    bool GoToOffset(QObject *view, int32_t offset, uint32_t flags) override;
    bool wrapsToWindow(QObject *view) override;
    void moveCursorTo(QObject *view, int32_t offset) override;
    void selectRange(QObject *view, int32_t start, int32_t end) override;
    void addHighlight(QObject *view, int32_t offset, int32_t length) override;
    int32_t rowOfOffset(QObject *view, int32_t offset) override;
    void repaintOffsetRow(QObject *view, int32_t offset) override;
    void setClipboardText(const char16_t *text) override;
    void takeClipboardText(QString text) override;
    bool holdViewPlace(QObject *view, ViewPlace &place) override;
    void restoreViewPlace(QObject *view, const ViewPlace &place) override;

    // ShutdownHost (tvyxqeform_shutdown.cpp)
    void disableForShutdown() override;
    void freeSnapshotsAndSaveScratchPads() override;
    void storeColumnWidths() override;
    void storeSelectedFolders() override;
    void deleteWebBrowser() override;
    // The find dialog's options into the settings.
    void storeSearchState() override;
    // The destructor frees them while the views still exist.
    bool freesDocumentsItself() override { return true; }

    // Window state the features share.
    EditorView *activeEditView = nullptr; // has or last had the focus; null once destruction starts
    uint8_t tabSelectionEnabled = 1;
    uint8_t focusEditorAfterOpen = 1;
    uint16_t tabSwitchFlags = 0; // bit 1: a tab switch moves the focus
    uint8_t reloadingAll = 0;    // Reload All is running
    StrStoreW hintText;          // the last hint of a menu item or control
    StrStoreW titleText;         // the title built last
    StrStoreW typedText;         // typed since the last completion check
    // Edit documents of closed tabs, kept until the idle pass frees them.
    std::vector<std::shared_ptr<EditDocument>> retiredDocuments;
    // Shown in the structure views of a document without results.
    std::shared_ptr<SciEditDocument> structurePlaceholder;
    int pasteTextChecks = 0; // pastes in a row that found no text on the clipboard
    int printBusyCount = 0;  // print and preview commands running; the preview waits meanwhile

    // What the idle pass and the start-up steps ask of the world; tests replace them.
    struct IdleEnvironment
    {
        std::function<bool()> cleanUpDue; // true about one pass in a hundred
        std::function<bool()> shiftHeld;  // the Shift key is down
        std::function<QDate()> today;     // the local date
    };
    IdleEnvironment idleEnvironment;
    // Idle passes run so far, for diagnostics; the start-up steps count their own.
    int idlePassCount() const { return m_idlePasses; }
    // Passes counted by the start-up steps: up to 50, then it stays.
    uint32_t idleCounter() const { return m_idleCounter; }
    int fiveMinuteTicks() const { return m_fiveMinuteTicks; }
    QTimer &fiveMinuteTimer() { return FiveMinuteTimer; }
    // The welcome timer; null until a start-up step makes it.
    QTimer *welcomeTimer() const { return m_welcomeTimer; }
    // The menu bar's dynamic help and "Ask Question" items; null until the start-up makes
    // them. Their clicks belong to the help commands, which enable them.
    QAction *dynamicHelpItem() const { return m_dynamicHelpItem; }
    QAction *askQuestionItem() const { return m_askQuestionItem; }
    uint8_t LineHighlightingActive = 0; // the editor views colour message lines
    uint8_t BrowserShownOnce = 0;       // the browser panel was shown and navigated
    // The embedded browser; null while there is none (set by the browser preview).
    BrowserPreviewPort *browserPreview = nullptr;
    // A template of the New from Template submenu was chosen (its file; whether it is the
    // user's), and its Quick Help; set by the file commands and the help.
    std::function<void(const QString &file, bool userFolder)> openTemplate;
    std::function<void()> templateHelp;
    // The shell panels (1 or 2): with act false, whether its folder tree exists; with act
    // true, its folder tree goes up one level. Set by the shell panels.
    std::function<bool(int shell, bool act)> shellFolderUp;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Tells the window about modified-state changes of its documents.
    class DocumentChanges : public EditDocumentClient
    {
    public:
        explicit DocumentChanges(TVYXQEForm &form) : m_form(form) {}
        void modifiedChanged(EditDocument &document) override
        {
            m_form.EditDocumentChanged(document);
        }

    private:
        TVYXQEForm &m_form;
    };

    // Steps of the constructor.
    void buildEditors();
    void buildResultsPanel();
    void buildDockablePanels();
    void setUpEditViews();
    void setUpTabControls();
    void bindTabBarRecords();
    void buildCommands();
    void bindFrameCommands();
    void bindViewCommands();
    void connectViewMenus();
    void connectPopups();
    // keepMenuStates: the submenus' states before are kept to be restored as the menu closes.
    void applyPopupStates(const std::vector<PopupItemState> &states, bool keepMenuStates);
    void installApplicationHook();
    void setUpDocks();
    // A panel's close button: its setting is cleared. Never consumes the event.
    bool panelClosedByUser(QObject *watched, QEvent *event);
    // The results pane's height as the splitter stores it.
    void keepResultsHeight();
    void setUpInserterBars();
    void bindInsertionCommands();
    void offerF4Notice();
    // Opens the inserter's configuration in a tab; a user without his own copy gets the
    // shipped one copied to his folder first.
    void openInserterConfiguration(inserterclass &inserter);
    void bindInserterOptionCommands();
    void buildTemplateMenu();
    void rebuildValidateDropDown();
    void setValidateAllMessageCheck();
    void swapBoldAndItalicKeys(bool strongAndEm);
    void setViewChecks(ViewCheckGroup group);
    void applyPanels(const ViewOptionsPlan &plan);
    void applyFullScreen(const ViewOptionsPlan &plan);
    void applySplitView(const ViewOptionsPlan &plan);
    // Sizes the split from the stored ratio once the editor area has its size.
    void fitSplitToRatio();
    void keepSplitRatio();
    void runInterfaceStep(InterfaceStep step, uint32_t mask);
    QDockWidget *panel(const char *name) const;
    // Spell checking (tvyxqeform_spelling.cpp).
    void bindSpellingCommands();
    void installSpelling();
    void runSpellCheck(EditorView &view, SpellChecker &checker, uint32_t mode);
    void applyLiveSpelling();
    // The document and file commands (tvyxqeform_documents.cpp).
    void bindDocumentCommands();
    void applyStoredLayout();
    void queueStartupCommands();
    void loadValidatorLibrary();

    bool hasIdleWork() const;
    // The step of the start-up that falls on this pass, by the pass counter.
    void runStartupStep();
    // Sets the enabled states of the commands from the judged view and the documents.
    void enableCommands(EditorView &judged, bool editorFocused);
    void setStartupHints();
    // The long-line notice, when the current document's long lines are first found.
    void checkLongLines();
    // Opens the documents that were open at the last shutdown.
    void reopenLastDocuments();
    // The welcome dialog's "Validate a URL": the browser or Open from the Web.
    void welcomeValidateUrl();
    // The view of the object, when it is one of the two editor views.
    EditorView *editorViewOf(QObject *object) const;
    EditorView *focusedOrActiveView() const;

    // Runs an editor command in the focused editor view, else in the active one.
    void sendToFocusedView(unsigned int message);

    static inline TVYXQEForm *s_current = nullptr;
    // The pass of the last start-up step; no pass is asked for by the start-up after it.
    static constexpr uint32_t kQuickUpdateCheckPass = 10;

    ScopedServiceRegistration<MainWindowServices> m_registration{this};
    ScopedServiceRegistration<ShutdownHost> m_shutdownRegistration{this};
    EditorInstallation &m_editor;
    DocumentChanges m_documentChanges{*this};
    CommandRouter m_router;
    std::unique_ptr<ActionRegistry> m_actions;
    MainStatusBar *m_statusBar = nullptr; // owned by the window
    std::unique_ptr<StatusOutput> m_status;
    std::unique_ptr<DocumentTabsPort> m_tabs;
    // The two tab controls as document tab bars, bound by the run-time state's tab-bar records.
    std::unique_ptr<DocumentTabControl> m_tabControls[2];
    DocumentTabsController *m_documentTabs = nullptr; // m_tabs when it is one
    std::unique_ptr<IdleScheduler> m_idle;
    std::unique_ptr<TVYXEditorMessageWindow> m_messageWindow;
    std::unique_ptr<QtInserterBarHost> m_inserterBars;
    std::vector<QAction *> m_templateActions; // of the New from Template submenu; owned by it
    QPointer<QMenu> m_validateDropDown;       // not owned
    QPointer<QObject> m_validateModes;        // the radio group of its modes
    std::function<void(int mode)> m_validateWithMode;
    std::function<void()> m_buildValidateFixedItems;
    QTimer Timer1;
    QTimer FiveMinuteTimer;
    QTimer m_startupSteps;                     // asks for the next pass while start-up steps remain
    QTimer *m_welcomeTimer = nullptr;          // owned by the window
    QAction *m_dynamicHelpItem = nullptr;      // owned by the menu bar
    QAction *m_dynamicHelpSeparator = nullptr; // owned by the menu bar
    QAction *m_askQuestionItem = nullptr;      // owned by the menu bar
    TEditorOptionsForm *m_editorOptions = nullptr; // owned by the window
    LiveSpelling *m_liveSpelling[2] = {};          // owned by the editor views
    bool m_spellCheckCancelled = false;
    bool m_userWordsWarned = false; // the user's words could not be kept; said once a run
    std::unique_ptr<InputIdleTrigger> m_inputTrigger; // while the idle pass runs
    std::unique_ptr<BackingStoreWarmUp> m_backingStoreWarmUp; // from show to the first paint
    std::unique_ptr<FirstPaintLayout> m_firstPaintLayout;     // from show to the first paint
    std::unique_ptr<QObject> m_applicationHook;       // the application's event filter
    std::vector<std::pair<QPointer<QAction>, bool>> m_popupMenuStates;
    std::shared_ptr<SciEditDocument> m_scratchPad1;
    std::shared_ptr<SciEditDocument> m_scratchPad2;
    std::unique_ptr<EditCommands> m_editCommands;   // undo, clipboard, go to line, bookmarks
    std::unique_ptr<PrintCommands> m_printCommands; // printing
    std::unique_ptr<SearchCommands> m_searchCommands; // find and replace
    ShellPanels *m_shellPanels = nullptr;             // the file browsers; a child
    // What F4 repeats. An inserter item is found again through its inserter's list, which
    // a reload rebuilds; every reload forgets it.
    struct RepeatLastRecord
    {
        int kind = -1; // -1 nothing, 0 an inserter item, 1 a command
        ActionId command{};
        int32_t inserterType = -1;
        int32_t itemIndex = -1;
        const ticlass *item = nullptr; // not owned; checked against the list before use
    };
    RepeatLastRecord m_repeatLast;
    bool m_f4NoticeConsidered = false;
    QColorDialog *m_colorDialog = nullptr; // owned by the window; made by the first Insert Color

    // Widgets, all owned by the window.
    QTabWidget *MainPageControl = nullptr;
    QWidget *LMDEditorsSheet = nullptr;
    QSplitter *LMDEditsSplitter = nullptr;
    QTabBar *LMDTabControl1 = nullptr;
    QTabBar *LMDTabControl2 = nullptr;
    EditorView *LMDEdit1 = nullptr;
    EditorView *LMDEdit2 = nullptr;
    QDockWidget *ResultsPanel = nullptr;
    QTabWidget *ResultsPageControl = nullptr;
    QWidget *MessagesSheet = nullptr;

    bool m_eventsAttached = false; // show, resize and activation reach their handlers
    bool m_libraryLoaded = false;  // the constructor got through the library step
    uint32_t m_idleCounter = 0;
    int m_idlePasses = 0;
    int m_fiveMinuteTicks = 0;
    bool m_closing = false;
    bool m_windowReady = false; // ApplyViewOptions may run; clear while it runs
    bool m_applyingViewOptions = false;
    bool m_restoringLayout = false; // docks moved by a stored layout keep their size
    int m_fullScreenMarker = 0; // 1 while the window is in full-screen mode
    Qt::WindowStates m_stateBeforeFullScreen;
    bool m_splitRatioDue = false;       // the split is sized from the ratio at the next resize
    bool m_reportingTabControl = false; // the function-error box of getCurrentTabControl is up
    int m_modalDialogs = 0;
};
