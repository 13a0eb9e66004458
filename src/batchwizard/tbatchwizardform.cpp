/*
 * Builds and drives the window in which a target list is edited and processed. The current list
 * and its options live in the program's runtime object, while the run state sits in flag words
 * shared with the run control. updateCommandStates derives the state of the commands from those
 * flags, the selection and the list, so code that changes one of them calls it afterwards. Row and
 * icon requests from targets pass through m_calls to the interface thread, and the destructor
 * closes that path before it waits for a run to end.
 */
#include "batchwizard/tbatchwizardform.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "app/windows/windowstate.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetorder.h"
#include "batchjob/wizardoptions.h"
#include "batchwizard/batchprogresslog.h"
#include "batchwizard/listoptionspages.h"
#include "batchwizard/recentlists.h"
#include "batchwizard/targetlistmodel.h"
#include "app/ui/modaldialog.h"
#include "batchwizard/taskbarprogress.h"
#include "batchwizard/twizoptform.h"
#include "batchwizard/wizardtexts.h"
#include "foundation/qvregistryexw.h"
#include "platform/exception.h"

#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr char16_t kWizardKey[] = u"Software\\Brindlecote\\Tessaline v4\\Editor\\BatchWizard";
constexpr char16_t kToolbarLayoutValue[] = u"ToolbarLayout";
// loadToolbarLayout ignores a layout stored under another number, so raising this discards the
// stored layouts.
constexpr int kToolbarLayoutVersion = 1;
// In the order of TargetListModel::Column.
constexpr int kDesignColumnWidths[TargetListModel::kColumnCount] = {125, 40, 45, 55, 300};

// The owner deletes the action. The name is set because other code can look actions up by it, as
// copyMainWindowHints does in the main window. A null hint leaves Qt's default tooltip, and an
// empty key sequence leaves the action without a shortcut.
QAction *makeAction(QWidget *owner, const char *name, const char16_t *caption,
                    const char16_t *hint, const QKeySequence &keys = QKeySequence())
{
    auto *action = new QAction(QString::fromUtf16(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    if (hint != nullptr) {
        action->setStatusTip(QString::fromUtf16(hint));
        action->setToolTip(QString::fromUtf16(hint));
    }
    if (!keys.isEmpty())
        action->setShortcut(keys);
    return action;
}

// Accepts a null action and leaves one alone that is already in the wanted state, since
// updateCommandStates runs at every selection change.
void setEnabledIfChanged(QAction *action, bool enabled)
{
    if (action != nullptr && action->isEnabled() != enabled)
        action->setEnabled(enabled);
}

} // namespace

// runFlags and windowFlags refer to the words inside runControl, so the window and the run see the
// same bits. That makes it necessary for runControl to be constructed before them, and m_icons
// before the model that keeps a reference to it.
TBatchWizardForm::TBatchWizardForm(QWidget *owner)
    : QMainWindow(owner), runControl(*this), runFlags(runControl.runFlags),
      windowFlags(runControl.windowFlags),
      m_model(std::make_unique<TargetListModel>(*this, m_icons))
{
    // Auto scroll starts switched on; the log's popup menu flips the same bit.
    windowFlags.fetch_or(kWindowAutoScroll);
    TriggeringInput::watch();
    // The control thread says so on its way out; the window leaves its run state on its own
    // thread.
    runControl.onRunEnded = [this] {
        // Queued, so the control thread does not wait for the window. Qt drops the call if the
        // window is destroyed before it is delivered.
        QMetaObject::invokeMethod(this, [this] { runEnded(); }, Qt::QueuedConnection);
    };
    setObjectName(QStringLiteral("BatchWizardForm"));
    // Closing hides the window, and the same object is shown again later.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(634, 563);
    setMinimumSize(615, 500);
    taskbarProgress = std::make_unique<NoTaskbarProgress>();
    // The order is needed: the toolbar and the pages reuse actions and menus made by buildMenus,
    // and connectCommands uses widgets from the steps before it. Connecting last also means that
    // adding the tabs does not yet reach handlers that write to the status bar.
    buildMenus();
    buildToolbar();
    buildPages();
    buildStatusBar();
    connectCommands();
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        RestoreFormPlacement(prg->interfaceSettings->BatchWizardFormPosition, this);
    // Flag 2 gives the title without a list name, as no list file is open yet.
    updateWindowTitle(2);
    BatchWizardPageControl->setCurrentIndex(0);
    // A list read before the window existed is kept. Otherwise an empty one is made that owns its
    // targets and counts as unchanged, so Save stays disabled until the first edit.
    if (prg != nullptr && prg->runtime != nullptr && !prg->runtime->currentTargetList) {
        auto *list = new WizardTargetList();
        list->setOwns(true);
        list->setUnchanged(true);
        prg->runtime->currentTargetList.adopt(list);
    }
    // The menu is built from the store, so the entries have to be loaded first.
    if (batchwizclass *wizard = options()) {
        loadRecentLists(wizard->recentLists);
        buildRecentListsMenu();
    }
    saveColumnWidths(kColumnsRemember);
    setAcceptDrops(true);
    copyMainWindowHints();
    // Needs the toolbar with its object name in place, because restoreState matches toolbars by
    // name.
    loadToolbarLayout();
    // Registered only now, because a service call may use the model, the pages and the status bar
    // at once.
    ServiceRegistration<BatchWizardServices>::set(this);
    ServiceRegistration<TargetListViewServices>::set(this);
    updateStatusBar(nullptr, 1);
    // Comes after loadToolbarLayout: a restored state carries the toolbar's visibility too, and
    // the option must have the last word.
    applyToolbarOption();
    applyWordWrap();
    if (prg != nullptr && prg->runtime != nullptr) {
        if (!prg->runtime->listOptions)
            prg->runtime->listOptions.make();
        // With no bits set this just copies the options into the fields of the three pages.
        syncListOptions(0);
    }
    // A list read before the window existed gets its rows now.
    if (prg != nullptr && prg->runtime != nullptr && prg->runtime->currentTargetList) {
        // setTargets takes the rows in list order and binds them; the sort then puts them in the
        // order the user last chose.
        m_model->setTargets(targetList());
        resortRows();
    }
    // Counts the model's rows, so it has to follow setTargets.
    showBatchStatus(kStatusCount);
}

TBatchWizardForm::~TBatchWizardForm()
{
    // A run still going ends before the window: its hand-overs are refused from now on, so
    // it cannot wait for a window that waits for it.
    m_destroying = true;
    // Closing the calls has to come before join. A run thread waiting for the interface thread
    // would otherwise wait for this destructor, while the destructor waits for the thread.
    m_calls.close();
    runControl.stop();
    runControl.join();
    m_progressTimer.reset();
    m_log.reset();
    // Withdrawn only if this window is still the registered one, so that a registration made later
    // by another object survives.
    if (ServiceRegistration<BatchWizardServices>::get() == this)
        ServiceRegistration<BatchWizardServices>::set(nullptr);
    if (ServiceRegistration<TargetListViewServices>::get() == this)
        ServiceRegistration<TargetListViewServices>::set(nullptr);
    // Once the program shuts down a deleted target leaves its row alone, so the rows may
    // point at targets that are gone: they are forgotten without being read.
    if (isProgramRunning())
        m_model->detachAll();
    else
        m_model->forgetAll();
    // The model has let go of the targets by now, so freeing the list leaves no row that points at
    // a deleted target.
    if (prg != nullptr && prg->runtime != nullptr)
        prg->runtime->currentTargetList.reset();
    // The view is a child widget and is deleted by the QWidget base after this class's members, so
    // it would outlive m_model. Taking the model away here keeps it from using a deleted one.
    TargetListView->setModel(nullptr);
    // saveState needs a whole main window with its toolbar, which is still there in the
    // destructor's body.
    saveToolbarLayout();
    if (prg != nullptr && prg->runtime != nullptr)
        prg->runtime->listOptions.reset();
}

// Layout.

void TBatchWizardForm::buildMenus()
{
    // The actions made here are shared with the toolbar and the popup menus. Enabling or renaming
    // one therefore shows wherever it appears, and updateCommandStates has to treat it once.
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    // buildPages finds the menu by this name to put it into the popup menu.
    file->setObjectName(QStringLiteral("FileMenu"));
    FileNew = makeAction(this, "FileNew", u"&New List", u"Start a new, empty target list.",
                         QKeySequence(Qt::CTRL | Qt::Key_N));
    FileOpen = makeAction(this, "FileOpen", u"&Open List", u"Open a target list file.",
                          QKeySequence(Qt::CTRL | Qt::Key_O));
    FileSave = makeAction(this, "FileSave", u"&Save List", u"Save the target list.",
                          QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSaveAs = makeAction(this, "FileSaveAs", u"Save List &As...",
                            u"Save the target list under a new name.",
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    FileClose = makeAction(this, "FileClose", u"&Close List", u"Close the target list.",
                           QKeySequence(Qt::CTRL | Qt::Key_W));
    FileStartProcessing =
        makeAction(this, "FileStartProcessing", u"S&tart Processing",
                   u"Start processing the target list.", QKeySequence(Qt::Key_F6));
    FilePauseProcessing = makeAction(this, "FilePauseProcessing", u"Pa&use Processing",
                                     u"Pause processing the target list.");
    FileStopProcessing =
        makeAction(this, "FileStopProcessing", u"Stop &Processing",
                   u"Stop processing the target list.", QKeySequence(Qt::Key_F7));
    FileReopenLastReport =
        makeAction(this, "FileReopenLastReport", u"&Reopen Last Report",
                   u"Open the last report again.", QKeySequence(Qt::CTRL | Qt::Key_R));
    FileExit = makeAction(this, "FileExit", u"E&xit Batch Wizard", u"Close the Batch Wizard.",
                          QKeySequence(Qt::ALT | Qt::Key_F4));
    file->addAction(FileNew);
    file->addAction(FileOpen);
    // Also hangs on the toolbar's Open button. buildRecentListsMenu fills it once the recent lists
    // are loaded.
    RecentListsMenu = file->addMenu(QStringLiteral("Recent &Lists"));
    RecentListsMenu->setObjectName(QStringLiteral("RecentListsMenu"));
    file->addAction(FileSave);
    file->addAction(FileSaveAs);
    file->addAction(FileClose);
    file->addSeparator();
    file->addAction(FileStartProcessing);
    file->addAction(FilePauseProcessing);
    file->addAction(FileStopProcessing);
    file->addSeparator();
    file->addAction(FileReopenLastReport);
    file->addSeparator();
    file->addAction(FileExit);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    ViewLargeIcons = makeAction(this, "ViewLargeIcons", u"&Large Icons", u"Show large icons.");
    ViewLargeIcons->setCheckable(true);
    ViewLargeIcons->setVisible(false);
    ViewToolbar = makeAction(this, "ViewToolbar", u"&Toolbar", u"Show or hide the toolbar.");
    ViewToolbar->setCheckable(true);
    view->addAction(ViewLargeIcons);
    view->addAction(ViewToolbar);
    // The check marks are read from the option word each time the menu opens, because that word
    // also changes elsewhere, for example when the toolbar is hidden through its own context menu.
    connect(view, &QMenu::aboutToShow, this, [this] {
        const uint32_t flags = options() != nullptr ? options()->Flags40 : 0;
        ViewToolbar->setChecked(flags & kOptionToolbar);
        ViewLargeIcons->setChecked(flags & kOptionLargeIcons);
    });

    QMenu *target = bar->addMenu(QStringLiteral("&Target"));
    // updateCommandStates finds this menu and OptionsMenu by name to disable them during a run; a
    // renamed menu would simply be passed over.
    target->setObjectName(QStringLiteral("TargetMenu"));
    SelectionMenu = target->addMenu(QStringLiteral("Selection"));
    SelectionMenu->setObjectName(QStringLiteral("SelectionMenu"));
    SelectionProcessYes = makeAction(this, "SelectionProcessYes", u"Set Process to &Yes",
                                     u"Process the selected targets.",
                                     QKeySequence(Qt::CTRL | Qt::Key_P));
    SelectionProcessNo = makeAction(this, "SelectionProcessNo", u"Set Process to &No",
                                    u"Do not process the selected targets.",
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    SelectionSetI = makeAction(this, "SelectionSetI", u"&Set I Flag (Include Subfolders)",
                               u"Include the subfolders of the selected folders.");
    SelectionClearI = makeAction(this, "SelectionClearI",
                                 u"&Clear I Flag (Don't Include Subfolders)",
                                 u"Do not include the subfolders of the selected folders.");
    SelectionSetN = makeAction(this, "SelectionSetN", u"Set N Flag (Never &Validate Target)",
                               u"Never validate the selected targets.");
    SelectionClearN = makeAction(this, "SelectionClearN", u"Clear N &Flag",
                                 u"Validate the selected targets.");
    SelectionOpenInEditor = makeAction(this, "SelectionOpenInEditor",
                                       u"&Open in Editor (File and URL Targets)",
                                       u"Open the selected files and addresses in the editor.");
    SelectionDelete = makeAction(this, "SelectionDelete", u"Dele&te",
                                 u"Delete the selected targets.");
    for (QAction *action : {SelectionProcessYes, SelectionProcessNo, SelectionSetI,
                            SelectionClearI, SelectionSetN, SelectionClearN})
        SelectionMenu->addAction(action);
    SelectionMenu->addSeparator();
    SelectionMenu->addAction(SelectionOpenInEditor);
    SelectionMenu->addAction(SelectionDelete);
    TargetAddFiles = makeAction(this, "TargetAddFiles", u"Add &File(s)",
                                u"Add file targets.", QKeySequence(Qt::CTRL | Qt::Key_F));
    TargetAddFolder = makeAction(this, "TargetAddFolder", u"Add Fol&der", u"Add a folder target.",
                                 QKeySequence(Qt::CTRL | Qt::Key_D));
    TargetAddURL = makeAction(this, "TargetAddURL", u"Add &URL", u"Add a web address target.",
                              QKeySequence(Qt::CTRL | Qt::Key_U));
    // Delete is a window-wide shortcut here, which is why updateCommandStates keeps the action
    // disabled unless the target page is in front.
    TargetDelete = makeAction(this, "TargetDelete", u"Dele&te", u"Delete the selected targets.",
                              QKeySequence(Qt::Key_Delete));
    AllTargetsProcessYes = makeAction(this, "AllTargetsProcessYes", u"Set Process to &Yes",
                                      u"Process every target.");
    AllTargetsProcessNo = makeAction(this, "AllTargetsProcessNo", u"Set Process to &No",
                                     u"Process no target.");
    TargetSelectAll = makeAction(this, "TargetSelectAll", u"&Select All Targets",
                                 u"Select all targets. (Ctrl+A)", QKeySequence(Qt::CTRL | Qt::Key_A));
    TargetProperties = makeAction(this, "TargetProperties", u"P&roperties",
                                  u"Show the properties of the selected target.",
                                  QKeySequence(Qt::Key_F5));
    target->addAction(TargetAddFiles);
    target->addAction(TargetAddFolder);
    target->addAction(TargetAddURL);
    target->addAction(TargetDelete);
    QMenu *all = target->addMenu(QStringLiteral("&All Targets"));
    all->addAction(AllTargetsProcessYes);
    all->addAction(AllTargetsProcessNo);
    target->addAction(TargetSelectAll);
    target->addSeparator();
    target->addAction(TargetProperties);
    target->setDefaultAction(TargetProperties);
    connect(target, &QMenu::aboutToShow, this, [this] {
        // One action serves two pages, so its wording follows the page in front when the menu
        // opens: text on the progress page, targets elsewhere.
        const bool progress = BatchWizardPageControl->currentWidget() == BatchProgressSheet;
        TargetSelectAll->setText(progress ? QStringLiteral("&Select All")
                                          : QStringLiteral("&Select All Targets"));
        const QString hint = progress ? QStringLiteral("Select all text. (Ctrl+A)")
                                      : QStringLiteral("Select all targets. (Ctrl+A)");
        TargetSelectAll->setStatusTip(hint);
        TargetSelectAll->setToolTip(hint);
    });

    QMenu *optionsMenu = bar->addMenu(QStringLiteral("&Options"));
    optionsMenu->setObjectName(QStringLiteral("OptionsMenu"));
    OptionsOfflineMode = makeAction(this, "OptionsOfflineMode", u"O&ffline Mode",
                                    u"Do not go online, for example to check links.");
    OptionsOfflineMode->setCheckable(true);
    OptionsAutoSizeColumns = makeAction(this, "OptionsAutoSizeColumns", u"AutoSize &Columns",
                                        u"Size the columns to their contents.");
    OptionsWizard = makeAction(this, "OptionsWizard", u"&Batch Wizard Options...",
                               u"Batch Wizard options.", QKeySequence(Qt::Key_F4));
    OptionsValidatorEngine = makeAction(this, "OptionsValidatorEngine",
                                        u"&Validator Engine Options...",
                                        u"Validator engine options.",
                                        QKeySequence(Qt::CTRL | Qt::Key_F4));
    OptionsConfigurationEditor = makeAction(this, "OptionsConfigurationEditor",
                                            u"C&onfiguration Editor...",
                                            u"Open the configuration editor.",
                                            QKeySequence(Qt::CTRL | Qt::Key_F5));
    optionsMenu->addAction(OptionsOfflineMode);
    optionsMenu->addAction(OptionsAutoSizeColumns);
    optionsMenu->addSeparator();
    optionsMenu->addAction(OptionsWizard);
    optionsMenu->addAction(OptionsValidatorEngine);
    optionsMenu->addAction(OptionsConfigurationEditor);
    optionsMenu->setDefaultAction(OptionsWizard);
    connect(optionsMenu, &QMenu::aboutToShow, this, [this] {
        // Offline mode belongs to the main window. This item mirrors that action, is disabled when
        // there is none, and takes over its check mark at every opening because the mode may have
        // changed meanwhile.
        OptionsOfflineMode->setEnabled(!m_mainOffline.isNull());
        if (m_mainOffline)
            OptionsOfflineMode->setChecked(m_mainOffline->isChecked());
    });

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    HelpWizard = makeAction(this, "HelpWizard", u"&Batch Wizard Help",
                            u"Help on the Batch Wizard.", QKeySequence(Qt::Key_F1));
    HelpTips = makeAction(this, "HelpTips", u"Batch Wizard &Tips", u"Batch Wizard tips.");
    HelpAbout = makeAction(this, "HelpAbout", u"&About Tessaline...",
                           u"Show the version and copyright of the program.");
    help->addAction(HelpWizard);
    help->addAction(HelpTips);
    help->addSeparator();
    help->addAction(HelpAbout);
    help->setDefaultAction(HelpWizard);
}

void TBatchWizardForm::buildToolbar()
{
    BatchWizardToolbar = addToolBar(QStringLiteral("Batch Wizard Toolbar"));
    // saveState and restoreState identify the toolbar by this name; renaming it would lose the
    // user's stored layout.
    BatchWizardToolbar->setObjectName(QStringLiteral("BatchWizardToolbar"));
    BatchWizardToolbar->addAction(FileNew);
    // A button of its own instead of a plain addAction, so that it can carry the recent lists
    // behind its arrow while a click on its face runs FileOpen.
    auto *openButton = new QToolButton(BatchWizardToolbar);
    openButton->setDefaultAction(FileOpen);
    openButton->setMenu(RecentListsMenu);
    openButton->setPopupMode(QToolButton::MenuButtonPopup);
    BatchWizardToolbar->addWidget(openButton);
    BatchWizardToolbar->addAction(FileClose);
    BatchWizardToolbar->addAction(FileSave);
    BatchWizardToolbar->addSeparator();
    BatchWizardToolbar->addAction(OptionsWizard);
    BatchWizardToolbar->addAction(TargetProperties);
    BatchWizardToolbar->addSeparator();
    // The arrow offers the three add commands; a click on the button itself runs
    // offerFirstShowChooser.
    AddTargetButton = new QToolButton(BatchWizardToolbar);
    AddTargetButton->setObjectName(QStringLiteral("AddTargetButton"));
    AddTargetButton->setText(QStringLiteral("Add Target"));
    AddTargetButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *addMenu = new QMenu(AddTargetButton);
    addMenu->addAction(TargetAddFiles);
    addMenu->addAction(TargetAddFolder);
    addMenu->addAction(TargetAddURL);
    AddTargetButton->setMenu(addMenu);
    AddTargetButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(AddTargetButton, &QToolButton::clicked, this, [this] { offerFirstShowChooser(); });
    BatchWizardToolbar->addWidget(AddTargetButton);
    BatchWizardToolbar->addAction(TargetDelete);
    BatchWizardToolbar->addSeparator();
    // One action for three commands: updateCommandStates renames it to Start, Pause or Resume, and
    // toggleProcessing receives the click.
    PlayButton = makeAction(this, "PlayButton", u"Start", u"Start processing the target list.");
    StopButton = makeAction(this, "StopButton", u"Stop", u"Stop processing the target list.");
    BatchWizardToolbar->addAction(PlayButton);
    BatchWizardToolbar->addAction(StopButton);
    BatchWizardToolbar->addSeparator();
    BatchWizardToolbar->addAction(HelpWizard);
    // The toolbar's own hiding (its context menu) clears the option as the menu item does.
    connect(BatchWizardToolbar, &QToolBar::visibilityChanged, this, [this](bool visible) {
        // The signal also arrives when the whole window is hidden or taken down. In those cases
        // the toolbar was not switched off by the user, so the option must keep its bit.
        if (!visible && isVisible() && !m_destroying && options() != nullptr)
            options()->Flags40 &= ~kOptionToolbar;
    });
}

void TBatchWizardForm::buildPages()
{
    BatchWizardPageControl = new QTabWidget(this);
    BatchWizardPageControl->setObjectName(QStringLiteral("BatchWizardPageControl"));
    setCentralWidget(BatchWizardPageControl);

    TargetSheet = new QWidget(BatchWizardPageControl);
    TargetSheet->setObjectName(QStringLiteral("TargetSheet"));
    auto *targetLayout = new QVBoxLayout(TargetSheet);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    TargetListView = new QTreeView(TargetSheet);
    TargetListView->setObjectName(QStringLiteral("TargetListView"));
    TargetListView->setRootIsDecorated(false);
    TargetListView->setItemsExpandable(false);
    TargetListView->setUniformRowHeights(true); // the view then asks only for the rows shown
    TargetListView->setAllColumnsShowFocus(true);
    TargetListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TargetListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    TargetListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TargetListView->setFrameShape(QFrame::NoFrame);
    TargetListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model has to be set before the column widths below, since the header has no sections
    // without it, and before connectCommands, which uses the selection model created here.
    TargetListView->setModel(m_model.get());
    TargetListView->header()->setSectionsClickable(true);
    TargetListView->header()->setStretchLastSection(false);
    for (int column = 0; column < TargetListModel::kColumnCount; ++column)
        TargetListView->header()->resizeSection(column, kDesignColumnWidths[column]);
    // eventFilter sees the list's key presses first and handles Delete there.
    TargetListView->installEventFilter(this);
    targetLayout->addWidget(TargetListView);
    BatchWizardPageControl->addTab(TargetSheet, QString::fromStdU16String(targetPageCaption(0)));

    const auto addPage = [this](const char *name, const char *caption) {
        auto *page = new QWidget(BatchWizardPageControl);
        page->setObjectName(QString::fromLatin1(name));
        BatchWizardPageControl->addTab(page, QString::fromLatin1(caption));
        return page;
    };
    TargetOptionsSheet = addPage("TargetOptionsSheet", "Target List Options");
    ExclusionsSheet = addPage("ExclusionsSheet", "Exclusions");
    AdvancedSheet = addPage("AdvancedSheet", "Advanced");
    // The options are passed as a function, not as a pointer: syncListOptions replaces the options
    // object, and a stored pointer would then dangle.
    m_listPages = new ListOptionsPages(
        *TargetOptionsSheet, *ExclusionsSheet, *AdvancedSheet, [] { return currentListOptions(); },
        [this] {
            // targetList() dereferences the runtime object, so it is tested first. Clearing the
            // unchanged mark is what enables Save in the call below.
            if (prg != nullptr && prg->runtime != nullptr)
                targetList().setUnchanged(false);
            updateCommandStates();
        });

    BatchProgressSheet = new QWidget(BatchWizardPageControl);
    BatchProgressSheet->setObjectName(QStringLiteral("BatchProgressSheet"));
    auto *progressLayout = new QVBoxLayout(BatchProgressSheet);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    auto *log = new QsciScintilla(BatchProgressSheet);
    // applyWordWrap finds the editor by this name.
    log->setObjectName(QStringLiteral("LMDBatchProgressEdit"));
    log->setFrameShape(QFrame::NoFrame);
    m_log = std::make_unique<BatchProgressLog>(*log);
    m_log->addLine(u"When a Batch Wizard job is run, its progress is displayed here.", 0x1,
                   nullptr, {});
    m_log->addLine(u"Right-click to display some options, like word wrapping.", 0x1, nullptr, {});
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *logPopup = new QMenu(log);
    logPopup->setObjectName(QStringLiteral("BatchProgressPopupMenu"));
    QAction *autoScroll = logPopup->addAction(QStringLiteral("&Auto Scroll"));
    autoScroll->setCheckable(true);
    QAction *wordWrap = logPopup->addAction(QStringLiteral("&Word Wrap"));
    wordWrap->setCheckable(true);
    logPopup->addSeparator();
    QAction *selectAll = logPopup->addAction(QStringLiteral("&Select All"));
    connect(log, &QWidget::customContextMenuRequested, this, [this, log, logPopup, autoScroll,
                                                             wordWrap](const QPoint &at) {
        // The two settings live in different places: auto scroll is a bit of the window's flag
        // word, word wrap a bit of the wizard options. Both are read just before the menu opens,
        // so the marks are current.
        autoScroll->setChecked(windowFlags.load() & kWindowAutoScroll);
        wordWrap->setChecked(options() != nullptr && (options()->Flags40 & kOptionWordWrap));
        logPopup->popup(log->mapToGlobal(at));
    });
    // An atomic flip, because the run control shares this word; a separate read and write could
    // lose a bit set in between.
    connect(autoScroll, &QAction::triggered, this,
            [this] { windowFlags.fetch_xor(kWindowAutoScroll); });
    connect(wordWrap, &QAction::triggered, this, [this] {
        if (options() != nullptr)
            options()->Flags40 ^= kOptionWordWrap;
        applyWordWrap();
    });
    connect(selectAll, &QAction::triggered, log, [log] { log->selectAll(true); });
    m_progressBar = new QProgressBar(BatchProgressSheet);
    m_progressBar->setObjectName(QStringLiteral("BatchProgressBar"));
    // showBatchStatus relies on 100 being the full bar.
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    progressLayout->addWidget(log, 1);
    progressLayout->addWidget(m_progressBar);
    BatchWizardPageControl->addTab(BatchProgressSheet, QStringLiteral("Batch Progress"));

    WizardPopup = new QMenu(this);
    WizardPopup->setObjectName(QStringLiteral("WizardPopup"));
    // Properties, Open in Editor and Delete are the popup's own actions, not those of the menu
    // bar, because the context menu handler sets them by the current selection just before the
    // popup opens.
    PopupProperties = WizardPopup->addAction(QStringLiteral("P&roperties"));
    PopupOpenInEditor = WizardPopup->addAction(QStringLiteral("&Open in Editor"));
    QMenu *all = WizardPopup->addMenu(QStringLiteral("&All Targets"));
    all->addAction(AllTargetsProcessYes);
    all->addAction(AllTargetsProcessNo);
    WizardPopup->addMenu(SelectionMenu)->setText(QStringLiteral("&Selection"));
    WizardPopup->addSeparator();
    WizardPopup->addAction(QStringLiteral("Add &File Target(s)"), this,
                           [this] { TargetAddFilesClick(); });
    WizardPopup->addAction(QStringLiteral("Add Fol&der Target"), this,
                           [this] { TargetAddFolderClick(); });
    WizardPopup->addAction(QStringLiteral("Add &URL Target"), this,
                           [this] { TargetAddURLClick(); });
    WizardPopup->addAction(OptionsAutoSizeColumns);
    PopupDelete = WizardPopup->addAction(QStringLiteral("Delete &Target(s)"));
    WizardPopup->addSeparator();
    PopupStart = WizardPopup->addAction(QStringLiteral("Start Processing"));
    PopupStop = WizardPopup->addAction(QStringLiteral("Stop Processing"));
    PopupStop->setVisible(false);
    WizardPopup->addSeparator();
    // Looked up by the name given in buildMenus, so the two strings must stay the same.
    WizardPopup->addMenu(menuBar()->findChild<QMenu *>(QStringLiteral("FileMenu")))
        ->setText(QStringLiteral("File"));
}

void TBatchWizardForm::buildStatusBar()
{
    BatchWizardStatusBarToolLabel = new QLabel(QStringLiteral("Tool"), this);
    BatchWizardStatusBarToolLabel->setObjectName(QStringLiteral("BatchWizardStatusBarToolLabel"));
    BatchWizardStatusBarToolLabel->setAlignment(Qt::AlignCenter);
    BatchWizardStatusBarToolLabel->setMinimumWidth(80);
    // A QLabel has no click signal; eventFilter turns a mouse release on it into opening the
    // options at the tool page.
    BatchWizardStatusBarToolLabel->installEventFilter(this);
    BatchWizardStatusText = new QLabel(this);
    BatchWizardStatusText->setObjectName(QStringLiteral("BatchWizardStatusText"));
    // Without this, QLabel guesses the format, and a text with angle brackets could be shown as
    // markup.
    BatchWizardStatusText->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(BatchWizardStatusBarToolLabel);
    statusBar()->addWidget(BatchWizardStatusText, 1);
}

void TBatchWizardForm::connectCommands()
{
    // New and Close run the same handler, so the window is left with a list in either case.
    connect(FileNew, &QAction::triggered, this, [this] { FileNewClick(); });
    connect(FileClose, &QAction::triggered, this, [this] { FileNewClick(); });
    connect(FileOpen, &QAction::triggered, this, [this] { FileOpenClick(); });
    connect(FileSave, &QAction::triggered, this, [this] { FileSaveClick(); });
    connect(FileSaveAs, &QAction::triggered, this, [this] { FileSaveAsClick(); });
    connect(FileReopenLastReport, &QAction::triggered, this,
            [this] { FileReopenLastReportClick(); });
    connect(FileExit, &QAction::triggered, this, [this] { FileExitClick(); });
    // These go to toggleProcessing, not to a plain start, because PlayButton reads Pause or Resume
    // during a run.
    for (QAction *start : {FileStartProcessing, PlayButton, PopupStart})
        connect(start, &QAction::triggered, this,
                [this] { toggleProcessing(StartSource::Command); });
    connect(FilePauseProcessing, &QAction::triggered, this, [this] { FilePauseProcessingClick(); });
    for (QAction *stop : {FileStopProcessing, StopButton, PopupStop})
        connect(stop, &QAction::triggered, this, [this] { FileStopProcessingClick(); });
    // triggered is emitted for a user's action but not by setChecked, so refreshing the check
    // marks when the menu opens does not flip the option.
    connect(ViewToolbar, &QAction::triggered, this, [this] {
        if (batchwizclass *wizard = options()) {
            wizard->Flags40 ^= kOptionToolbar;
            applyToolbarOption();
        }
    });
    connect(ViewLargeIcons, &QAction::triggered, this, [this] {
        if (batchwizclass *wizard = options())
            wizard->Flags40 ^= kOptionLargeIcons;
    });
    connect(SelectionProcessYes, &QAction::triggered, this, [this] { setTargetFlags(kSetProcess); });
    connect(SelectionProcessNo, &QAction::triggered, this,
            [this] { setTargetFlags(kClearProcess); });
    connect(SelectionSetI, &QAction::triggered, this, [this] { setTargetFlags(kSetSubfolders); });
    connect(SelectionClearI, &QAction::triggered, this,
            [this] { setTargetFlags(kClearSubfolders); });
    connect(SelectionSetN, &QAction::triggered, this,
            [this] { setTargetFlags(kSetNeverValidate); });
    connect(SelectionClearN, &QAction::triggered, this,
            [this] { setTargetFlags(kClearNeverValidate); });
    for (QAction *open : {SelectionOpenInEditor, PopupOpenInEditor})
        connect(open, &QAction::triggered, this, [this] { openSelectionInEditor(); });
    for (QAction *remove : {SelectionDelete, TargetDelete, PopupDelete})
        connect(remove, &QAction::triggered, this, [this] { TargetDeleteClick(); });
    connect(TargetAddFiles, &QAction::triggered, this, [this] { TargetAddFilesClick(); });
    connect(TargetAddFolder, &QAction::triggered, this, [this] { TargetAddFolderClick(); });
    connect(TargetAddURL, &QAction::triggered, this, [this] { TargetAddURLClick(); });
    connect(AllTargetsProcessYes, &QAction::triggered, this, [this] { setProcessOnAll(true); });
    connect(AllTargetsProcessNo, &QAction::triggered, this, [this] { setProcessOnAll(false); });
    connect(TargetSelectAll, &QAction::triggered, this, [this] { TargetSelectAllClick(); });
    for (QAction *properties : {TargetProperties, PopupProperties})
        connect(properties, &QAction::triggered, this, [this] { TargetPropertiesClick(); });
    // The main window's action is triggered so that the mode is changed in one place. The pointer
    // is a QPointer and turns null if that action is deleted.
    connect(OptionsOfflineMode, &QAction::triggered, this, [this] {
        if (m_mainOffline)
            m_mainOffline->trigger();
    });
    connect(OptionsAutoSizeColumns, &QAction::triggered, this,
            [this] { saveColumnWidths(kColumnsAutoSize); });
    connect(OptionsWizard, &QAction::triggered, this, [this] { OptionsWizardClick(); });
    connect(OptionsValidatorEngine, &QAction::triggered, this,
            [this] { (void)OpenValidatorOptions(this, 4); });
    // An exception must not leave a slot, since Qt's event loop is not made to pass it on; a
    // failure therefore ends in a message box here.
    connect(OptionsConfigurationEditor, &QAction::triggered, this, [this] {
        try {
            (void)OpenConfigurationEditor(0, kOwnerBatchWizard);
        } catch (const Exception &caught) {
            const StrStoreW text(caught.message().c_str());
            TaskMessageBox(this, text.getString(), u"Tessaline: Configuration Editor",
                           MB_SETFOREGROUND | MB_ICONERROR, u"Can't open the configuration editor.");
        }
    });
    connect(HelpWizard, &QAction::triggered, this, [this] { showHelp(false); });
    connect(HelpTips, &QAction::triggered, this, [this] { showHelp(true); });
    connect(HelpAbout, &QAction::triggered, this, [this] {
        if (m_mainAbout)
            m_mainAbout->trigger();
    });
    connect(TargetListView->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortByColumn(column); });
    // The option decides whether a double click opens the target in the editor or shows its
    // properties; without options it shows the properties.
    connect(TargetListView, &QTreeView::doubleClicked, this, [this] {
        if (options() != nullptr && (options()->Flags40 & kOptionOpenOnDoubleClick))
            openSelectionInEditor();
        else
            TargetPropertiesClick();
    });
    connect(TargetListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // There is no popup during a run, so its items need no states for that case.
        if (isRunning())
            return;
        const std::vector<BatchWizTargetClass *> selection = selectedTargets();
        // The states are worked out from the rows selected at this moment. TargetProperties is
        // asked as well, so the item stays off where updateCommandStates has disabled the command.
        PopupProperties->setEnabled(!selection.empty() && TargetProperties->isEnabled());
        SelectionMenu->setEnabled(!selection.empty());
        PopupDelete->setEnabled(!selection.empty());
        PopupOpenInEditor->setEnabled(hasFileOrAddress(selection));
        WizardPopup->popup(TargetListView->viewport()->mapToGlobal(at));
    });
    // The connection belongs to the present selection model. Setting another model on the view
    // would create a new one and leave this connection behind.
    connect(TargetListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateCommandStates(); });
    connect(BatchWizardPageControl, &QTabWidget::currentChanged, this, [this] {
        // The count returns to the status bar when the target page comes to the front; other pages
        // leave the last text standing.
        if (BatchWizardPageControl->currentWidget() == TargetSheet)
            showBatchStatus(kStatusCount);
        updateCommandStates();
    });
}

void TBatchWizardForm::copyMainWindowHints()
{
    // The hints are copied from the main window's actions so that both windows word them alike.
    // Without a parent the texts from buildMenus stay, and HelpAbout stays enabled.
    QWidget *main = parentWidget();
    if (main == nullptr)
        return;
    m_mainOffline = main->findChild<QAction *>(QStringLiteral("OptionsOfflineMode"));
    m_mainAbout = main->findChild<QAction *>(QStringLiteral("HelpAboutVyx"));
    // Each pair is this window's action and its counterpart in the main window; a counterpart that
    // was not found is skipped.
    const std::pair<QAction *, QPointer<QAction>> twins[] = {{OptionsOfflineMode, m_mainOffline},
                                                            {HelpAbout, m_mainAbout}};
    for (const auto &[mine, theirs] : twins)
        if (theirs) {
            mine->setStatusTip(theirs->statusTip());
            mine->setToolTip(theirs->toolTip());
        }
    // The command does nothing but trigger the main window's action, so it is disabled when there
    // is none.
    HelpAbout->setEnabled(!m_mainAbout.isNull());
}

void TBatchWizardForm::loadToolbarLayout()
{
    QvRegistryExW registry(false);
    StrStoreW stored;
    int version = -1;
    // On the first start there is no key, and the layout from buildToolbar stays.
    if (!registry.openKeyReadOnly(kWizardKey))
        return;
    const bool read = registry.readInt(u"ToolbarLayoutVersion", version, 0) &&
                      registry.readString(kToolbarLayoutValue, stored, 0);
    registry.closeKey();
    // The version is compared before anything is decoded. A failed read, another version or an
    // empty text each leave the built layout as it is.
    if (!read || version != kToolbarLayoutVersion || stored.isEmpty())
        return;
    // Strict decoding: one bad character makes the result invalid, so a damaged value is dropped
    // instead of reaching restoreState half decoded.
    const auto decoded = QByteArray::fromBase64Encoding(toQString(stored).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        restoreState(*decoded, kToolbarLayoutVersion); // a state it cannot read changes nothing
}

void TBatchWizardForm::saveToolbarLayout()
{
    QvRegistryExW registry(false);
    if (!registry.openKey(kWizardKey, true))
        return;
    // saveState gives binary data; Base64 makes it plain ASCII that fits a string value. The
    // version goes in twice: into the state itself, where restoreState checks it, and into a value
    // of its own, which loadToolbarLayout reads first.
    const QByteArray state = saveState(kToolbarLayoutVersion).toBase64();
    registry.writeInt(u"ToolbarLayoutVersion", kToolbarLayoutVersion);
    registry.writeString(kToolbarLayoutValue, QString::fromLatin1(state).toStdU16String());
    (void)registry.close(); // a layout that could not be kept is made again next time
}

// Services of the program.

bool TBatchWizardForm::isBusy()
{
    return isRunning();
}

bool TBatchWizardForm::isRunning() const
{
    // Bit of the word shared with the run control; the commands that must not run during
    // processing ask here.
    return (windowFlags.load() & kWindowRunning) != 0;
}

std::optional<uint32_t> TBatchWizardForm::openListOptionFlags()
{
    // No value means that no list options exist, which callers can tell apart from an option word
    // without set bits.
    if (prg == nullptr || prg->runtime == nullptr || !prg->runtime->listOptions)
        return std::nullopt;
    return prg->runtime->listOptions.get()->optionWord;
}

void TBatchWizardForm::OptionsWizardClick()
{
    showOptionsDialog(false);
}

void TBatchWizardForm::showOptionsDialog(bool toolPage)
{
    if (isRunning())
        return;
    // Made at first use and kept as a child of the window, so later calls show the same dialog
    // again.
    if (optionsDialog == nullptr)
        optionsDialog = new TWizOptForm(this);
    // A second request while the dialog is open brings it to the front. Going on would start a
    // second modal loop for the same dialog.
    if (optionsDialog->isVisible()) {
        optionsDialog->raise();
        optionsDialog->activateWindow();
        return;
    }
    // Has to be set before FormShow, so that the request for the tool page is there when the
    // dialog prepares itself.
    if (toolPage)
        optionsDialog->openPageFlags |= TWizOptForm::kOpenToolPage;
    optionsDialog->FormShow();
    (void)RunModalDialog(*optionsDialog);
    // The dialog may have changed the tool or other options, so the label and the commands are
    // brought up to date once it has closed.
    updateStatusBar(nullptr, 1);
    updateCommandStates();
}

void TBatchWizardForm::updateStatusBar(const char16_t *text, uint32_t bits)
{
    // Bit 1 rewrites the tool label and ignores text; bit 2 sets the status text. Bit 1 wins, so
    // bits of 3 change the label alone.
    if (bits & 1) {
        StrStoreW tool;
        if (batchwizclass *wizard = options())
            wizard->getToolDescription(tool);
        BatchWizardStatusBarToolLabel->setText(tool.isEmpty() ? QStringLiteral("Tool")
                                                              : toQString(tool));
    } else if (bits & 2) {
        setStatusText(text != nullptr ? QString::fromUtf16(text) : QString());
    }
}

void TBatchWizardForm::FileExitClick()
{
    hide();
}

void TBatchWizardForm::restoreWindow(uint32_t bits)
{
    // Without bit 1, or when the window is not minimised, nothing happens; a hidden window is not
    // made visible just for being hidden.
    if ((bits & 1) && isMinimized())
        showNormal();
}

void TBatchWizardForm::refreshWindowState()
{
    // Qt keeps the window's geometry current; nothing to fetch from the system.
}

void TBatchWizardForm::saveRecentTargetLists()
{
    if (batchwizclass *wizard = options())
        (void)saveRecentLists(wizard->recentLists); // the lists are rebuilt from use
}

bool TBatchWizardForm::isHelpAboutItem(const QObject *sender)
{
    return sender != nullptr && sender == HelpAbout;
}

// The target rows as the targets reach them.

void TBatchWizardForm::onInterfaceThread(const std::function<void()> &work)
{
    (void)m_calls.run(work);
}

void TBatchWizardForm::removeRow(batchwiztargetextraclass &displayData)
{
    // Targets may call from the run's thread while the model belongs to the interface thread,
    // hence the hand-over. The mark is cleared even if the target pointer is null, so the display
    // data does not go on claiming a row.
    onInterfaceThread([this, &displayData] {
        if (displayData.target != nullptr)
            m_model->removeRowOf(*displayData.target);
        displayData.listItem = nullptr;
    });
}

int32_t TBatchWizardForm::lookUpIcon(const BatchWizTargetClass &target)
{
    int32_t index = -1;
    // The work writes to a local variable by reference, so the call must not return before the
    // work is done. If the hand-over is refused, as after m_calls.close(), index keeps -1, which
    // means no icon.
    onInterfaceThread([this, &target, &index] { index = m_icons.indexFor(target); });
    return index;
}

void TBatchWizardForm::updateRow(BatchWizTargetClass &target, uint32_t bits)
{
    onInterfaceThread([this, &target, bits] {
        // Removal comes first and ends the call, whatever other bits are set.
        if (bits & kRowRemove) {
            m_model->removeRowOf(target);
            return;
        }
        const bool hasRow = m_model->rowOf(&target) >= 0;
        // A rewrite of a target that has no row is treated like a new row, so a caller need not
        // know whether the row exists.
        if ((bits & kRowNew) || ((bits & kRowRewrite) && !hasRow)) {
            // A new row brings the target page to the front so that the user sees it. Bit 0x40
            // suppresses this, and during a run the page is left as it is.
            if (!(bits & 0x40) && BatchWizardPageControl->currentWidget() != TargetSheet &&
                !isRunning())
                BatchWizardPageControl->setCurrentWidget(TargetSheet);
            // kRowNew for a target that already has a row repaints it instead of adding a second
            // one.
            if (hasRow)
                m_model->rowChanged(target);
            else
                m_model->appendRow(target);
            // In this branch a rewrite sorts even without kRowResort, while a plain new row stays
            // at the end. With m_suspendSort set no sort takes place, so many rows can be added
            // without a sort for each.
            if (((bits & kRowResort) || (bits & kRowRewrite)) && !m_suspendSort)
                resortRows();
            return;
        }
        // Harmless for a target without a row: rowChanged looks the row up and does nothing when
        // it finds none.
        m_model->rowChanged(target);
        if ((bits & kRowResort) && !m_suspendSort)
            resortRows();
    });
}

void TBatchWizardForm::resortRows()
{
    // 33 is the sort state used when there are no wizard options.
    const int32_t state = options() != nullptr ? options()->sortState : 33;
    m_model->sortRows(static_cast<uint32_t>(state));
    // In the order of the model's columns, so the position in the array is the header section that
    // gets the arrow.
    static constexpr uint32_t kColumnBits[] = {kSortTarget, kSortProc, kSortFlags, kSortResults,
                                               kSortFullTarget};
    for (int column = 0; column < TargetListModel::kColumnCount; ++column)
        if (static_cast<uint32_t>(state) & kColumnBits[column]) {
            TargetListView->header()->setSortIndicatorShown(true);
            // This just draws the arrow. The view's own sorting is not enabled, so the header does
            // not sort a second time; the model has already ordered the rows.
            TargetListView->header()->setSortIndicator(
                column, (state & kSortAscending) ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
}

// BatchHost: the batch core's boxes become the program's message boxes.

namespace {

uint32_t iconType(BatchMessage::Icon icon)
{
    switch (icon) {
    case BatchMessage::Icon::Error:
        return MB_ICONERROR;
    case BatchMessage::Icon::Warning:
        return MB_ICONWARNING;
    case BatchMessage::Icon::Question:
        return MB_ICONQUESTION;
    default:
        return MB_ICONINFORMATION;
    }
}

int showBatchMessage(QWidget *owner, const BatchMessage &message, uint32_t buttons)
{
    QvTDInfo extras(owner);
    if (!message.footer.empty())
        extras.SetWarningFooter(message.footer.c_str(), 0);
    const std::u16string text = message.text;
    // An empty text or instruction is passed as null, so the box gets no empty string for it. The
    // result is the ID of the button pressed.
    return TaskMessageBox(owner, text.empty() ? nullptr : text.c_str(), message.caption.c_str(),
                          MB_SETFOREGROUND | buttons | iconType(message.icon),
                          message.instruction.empty() ? nullptr : message.instruction.c_str(),
                          &extras);
}

} // namespace

void TBatchWizardForm::notice(const BatchMessage &message)
{
    showBatchMessage(this, message, MB_OK);
}

bool TBatchWizardForm::askYesNo(const BatchMessage &message, bool)
{
    // Yes is the one result that counts as consent; any other gives false.
    return showBatchMessage(this, message, MB_YESNO) == IDYES;
}

int TBatchWizardForm::editTargetProperties(BatchWizTargetClass &target)
{
    return editTargetProperties(target, 3);
}

// Window state.

WizardTargetList &TBatchWizardForm::targetList()
{
    // Needs prg and its runtime object to exist. A missing list is replaced by an empty one that
    // owns its targets and counts as unchanged, which is why callers get a reference and need no
    // null test.
    volatileclass &state = *prg->runtime;
    if (!state.currentTargetList) {
        auto *list = new WizardTargetList();
        list->setOwns(true);
        list->setUnchanged(true);
        state.currentTargetList.adopt(list);
    }
    return *state.currentTargetList.get();
}

std::vector<BatchWizTargetClass *> TBatchWizardForm::selectedTargets() const
{
    std::vector<BatchWizTargetClass *> targets;
    // The selection model gives rows in the order of its selection ranges, not from top to bottom,
    // so they are sorted into view order. The pointers returned are not owned and hold only until
    // the targets are deleted.
    QModelIndexList rows = TargetListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    targets.reserve(rows.size());
    for (const QModelIndex &row : rows)
        if (BatchWizTargetClass *target = m_model->targetAt(row.row()))
            targets.push_back(target);
    return targets;
}

batchwizclass *TBatchWizardForm::options() const
{
    return prg != nullptr ? prg->batchWizard : nullptr;
}

bool TBatchWizardForm::isTargetPageActive() const
{
    return BatchWizardPageControl->currentWidget() == TargetSheet;
}

void TBatchWizardForm::updateWindowTitle(uint32_t flags)
{
    // During shutdown the title stays as it is. The test is skipped when prg is null, so the
    // window can still set a title without a program object.
    if (!isProgramRunning() && prg != nullptr)
        return;
    const batchwizclass *wizard = options();
    const StrStoreW none;
    // Flag 2, or missing options, hands wizardTitle an empty name; otherwise the title names the
    // current list file.
    setWindowTitle(QString::fromStdU16String(
        wizardTitle((flags & 2) || wizard == nullptr ? none : wizard->currentListFile)));
}

void TBatchWizardForm::setStatusText(const QString &text)
{
    BatchWizardStatusText->setText(text);
}

QString TBatchWizardForm::statusText() const
{
    return BatchWizardStatusText->text();
}

void TBatchWizardForm::showBatchStatus(uint32_t bits)
{
    // One status per call: the first bit matched in this chain is shown and the rest are ignored,
    // with the count first.
    if (bits & kStatusCount) {
        // Taken from the view's rows, not from the list, so callers update the model first. Tab
        // caption and status text then agree.
        const auto count = static_cast<uint32_t>(m_model->rowCount());
        BatchWizardPageControl->setTabText(BatchWizardPageControl->indexOf(TargetSheet),
                                           QString::fromStdU16String(targetPageCaption(count)));
        setStatusText(QString::fromStdU16String(targetCountText(count)));
    } else if (bits & kStatusProcessing) {
        setStatusText(QStringLiteral("Processing targets... please wait..."));
    } else if (bits & kStatusComplete) {
        setStatusText(QStringLiteral("Processing complete."));
        // The run is over: the bar stays full rather than looking as if nothing was done.
        m_progressBar->setValue(100);
        // The taskbar button is first filled and then returned to its normal look, since the run
        // is over.
        taskbarProgress->setValue(100, 100);
        taskbarProgress->setState(TaskbarProgress::State::None);
    } else if (bits & kStatusSaved) {
        setStatusText(QStringLiteral("Target list saved."));
    } else if (bits & kStatusAborting) {
        setStatusText(QStringLiteral("Aborting target list processing... please wait..."));
    } else if (bits & kStatusAborted) {
        setStatusText(QStringLiteral("Processing aborted."));
        taskbarProgress->setState(TaskbarProgress::State::Error);
        // The title gave the run's progress, "N% Complete" included; it has ended.
        updateWindowTitle(0);
    }
}

void TBatchWizardForm::applyWordWrap()
{
    // Can be called at any time: without the editor nothing happens, and without options the log
    // is not wrapped.
    if (auto *log = findChild<QsciScintilla *>(QStringLiteral("LMDBatchProgressEdit")))
        log->setWrapMode(options() != nullptr && (options()->Flags40 & kOptionWordWrap)
                             ? QsciScintilla::WrapWord
                             : QsciScintilla::WrapNone);
}

void TBatchWizardForm::syncListOptions(uint32_t bits)
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    volatileclass &state = *prg->runtime;
    // Bit 0x1 starts from fresh options. On its own it goes on to fill below, which resets the
    // fields of the pages as well.
    if (bits & 0x1) {
        state.listOptions.reset();
        state.listOptions.make();
    }
    if (bits & 0x2) {
        // The fields go into a copy that replaces the options once it is complete; if something
        // throws before that, the current options are untouched. The copy starts from the current
        // options because readInto covers just the text fields and the functions files, and the
        // other settings would be lost.
        auto copy = std::make_unique<batchwizclass2>();
        if (const batchwizclass2 *current = state.listOptions.get())
            copy->assign(*current);
        m_listPages->readInto(*copy);
        state.listOptions.adopt(copy.release());
        // The fields were the source here, so there is no need to fill them again.
        return;
    }
    // Overwrites what the fields hold; edits not yet read with bit 0x2 are gone.
    m_listPages->fill(state.listOptions.get());
}

void TBatchWizardForm::applyToolbarOption()
{
    // Without options the toolbar is shown.
    const bool shown = options() == nullptr || (options()->Flags40 & kOptionToolbar);
    BatchWizardToolbar->setVisible(shown);
}

void TBatchWizardForm::updateCommandStates()
{
    // Nothing is worked out for a hidden window; showEvent queues a call for when it appears. The
    // first two tests keep the call away from a window or a program that is being taken down.
    if (m_destroying || (prg != nullptr && !isProgramRunning()) || !isVisible())
        return;
    const bool targetPage = isTargetPageActive();
    const bool selected = TargetListView->selectionModel()->hasSelection();
    const bool notEmpty = m_model->rowCount() > 0;
    const bool running = isRunning();
    const bool unchanged = targetList().isUnchanged();
    // The pause bit counts during a run alone, so one left over from an earlier run cannot turn
    // Start into Resume.
    const bool paused = running && (runFlags.load() & BatchRunControl::kPaused);
    // Catches a window still in its run state although the running bit is clear, so that the
    // states set below are not mixed with those of a finished run.
    if (m_inRunState && !running)
        setProcessingMode(false);

    // The target page is part of the condition because the commands also have shortcuts: on
    // another page, Delete would otherwise remove rows the user cannot see.
    const bool onSelection = selected && !running && targetPage;
    for (QAction *action : {SelectionProcessYes, SelectionProcessNo, SelectionSetI,
                            SelectionClearI, SelectionSetN, SelectionClearN,
                            SelectionOpenInEditor, SelectionDelete, TargetDelete, PopupDelete})
        setEnabledIfChanged(action, onSelection);
    SelectionMenu->setEnabled(onSelection);
    setEnabledIfChanged(TargetProperties, onSelection);
    setEnabledIfChanged(PopupProperties, onSelection);
    setEnabledIfChanged(FileReopenLastReport,
                        options() != nullptr && options()->lastReportExists && !running);

    // Enabled during a run whatever the row count, because the button then pauses or resumes.
    PlayButton->setEnabled(notEmpty || running);
    if (!running) {
        PlayButton->setText(QStringLiteral("Start"));
        PlayButton->setToolTip(FileStartProcessing->toolTip());
    } else if (paused) {
        PlayButton->setText(QStringLiteral("Resume"));
        PlayButton->setToolTip(QStringLiteral("Resume processing."));
    } else {
        PlayButton->setText(QStringLiteral("Pause"));
        PlayButton->setToolTip(FilePauseProcessing->toolTip());
    }
    // Start in the File menu is also on while a run is paused, where it resumes. The popup's Start
    // lacks this case, as the popup does not open during a run.
    setEnabledIfChanged(FileStartProcessing, (notEmpty && !running) || paused);
    setEnabledIfChanged(PopupStart, notEmpty && !running);
    setEnabledIfChanged(OptionsWizard, !running);
    for (QAction *action : {StopButton, FilePauseProcessing, FileStopProcessing, PopupStop})
        setEnabledIfChanged(action, running);
    // Follows the list's unchanged mark, which the edits clear.
    setEnabledIfChanged(FileSave, !running && !unchanged);
    for (QAction *action : {FileNew, FileOpen, FileSaveAs, FileClose, FileExit, TargetAddFiles,
                            TargetAddFolder, TargetAddURL, AllTargetsProcessYes,
                            AllTargetsProcessNo, TargetSelectAll, OptionsAutoSizeColumns})
        setEnabledIfChanged(action, !running);
    RecentListsMenu->setEnabled(!running);
    // Disabling the two menus as a whole also covers items that are not handled one by one above.
    // The File menu stays on, as it holds Pause and Stop.
    for (const char *menu : {"TargetMenu", "OptionsMenu"})
        if (QMenu *found = menuBar()->findChild<QMenu *>(QLatin1String(menu)))
            found->setEnabled(!running);
    AddTargetButton->setEnabled(!running);

    if (!firstShown) {
        // Set before anything else, so the question is asked at most once in the window's life,
        // even if this method runs again before the queued call is delivered.
        firstShown = true;
        // Asked just for an empty list, and not when the flag forbids it. Queued so that the
        // chooser opens after the current event is finished, not in the middle of updating the
        // commands.
        if (!notEmpty && !(windowFlags.load() & kNoAddTargetQuestion))
            QMetaObject::invokeMethod(this, [this] { offerFirstShowChooser(); },
                                      Qt::QueuedConnection);
    }
}

// Events.

void TBatchWizardForm::closeEvent(QCloseEvent *event)
{
    // The event is refused in every case, because the window is hidden rather than closed. That
    // keeps the object, its list and its log for the next show.
    event->ignore();
    if (isRunning())
        return;
    // A result of 1 keeps the window open. The question comes before hiding, so the user still
    // sees the list it is about.
    if (querySaveTargetList(this) == 1)
        return;
    hide();
}

void TBatchWizardForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    showBatchStatus(kStatusCount);
    updateStatusBar(nullptr, 1);
    applyToolbarOption();
    // Queued so that it runs after showing is finished; for a window not yet visible
    // updateCommandStates would return without doing anything.
    QMetaObject::invokeMethod(this, [this] { updateCommandStates(); }, Qt::QueuedConnection);
}

void TBatchWizardForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimising the window during a run minimises the program with it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isRunning())
        if (QWidget *main = parentWidget())
            main->showMinimized();
    // The option word may have changed while another window was active, so the toolbar is matched
    // to it on each activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        applyToolbarOption();
}

void TBatchWizardForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags without addresses, and those made during a run, are not accepted, so Qt delivers no
    // drop for them.
    if (event->mimeData()->hasUrls() && !isRunning())
        event->acceptProposedAction();
}

void TBatchWizardForm::dropEvent(QDropEvent *event)
{
    // Just local files and folders are taken; a web link dropped here is passed over.
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile()); // the whole path, however long
    event->acceptProposedAction();
    if (!paths.isEmpty())
        addDroppedPaths(paths);
}

bool TBatchWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    // The click is consumed even when the options command is disabled, as it is during a run; it
    // then has no effect.
    if (watched == BatchWizardStatusBarToolLabel && event->type() == QEvent::MouseButtonRelease) {
        if (OptionsWizard->isEnabled())
            showOptionsDialog(true);
        return true;
    }
    if (watched == TargetListView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Delete without modifiers acts on the selected rows. It is consumed even when the command
        // is disabled, so the tree view does not handle the key itself.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (TargetDelete->isEnabled())
                TargetDeleteClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void installBatchWizard()
{
    // Stores a way to make the window, so that the start-up code can create it without knowing
    // this class. No pointer is kept here: the constructor registers the window as the program's
    // service, and the owner deletes it as its child.
    StartupWindowFactories::createBatchWizard = [](QWidget *owner) {
        // Owned by the main window; the start-up hides it at exit and deletes it.
        (void)new TBatchWizardForm(owner);
    };
}
