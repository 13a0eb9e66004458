#include "mainwindow/tvyxqeform.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/startup/shutdown.h"
#include "app/qstringadapter.h"
#include "app/services/commandqueueservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/spelling/spellchecker.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/idlescheduler.h"
#include "app/startup/instancechannel.h"
#include "app/startup/startup.h"
#include "app/startup/startupservices.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "app/windows/standardiconstyle.h"
#include "app/windows/controlsetup.h"
#include "app/windows/documenttabcontrol.h"
#include "app/windows/icontheme.h"
#include "app/windows/imageformatwarmup.h"
#include "app/windows/screendensity.h"
#include "app/windows/windowplacement.h"
#include "app/windows/windowstate.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "inserterbars/qtinserterbarhost.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/editcommands.h"
#include "mainwindow/inputidletrigger.h"
#include "mainwindow/keybindings.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/paneldock.h"
#include "mainwindow/printcommands.h"
#include "mainwindow/recentlists.h"
#include "mainwindow/searchcommands.h"
#include "mainwindow/shellpanels.h"
#include "app/windows/backingstorewarmup.h"
#include "app/windows/firstpaintlayout.h"
#include "app/windows/cachedtabbar.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/selectioncommands.h"
#include "mainwindow/splittershare.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/tipform.h"
#include "model/fileinfoclass.h"
#include "model/flashlineclass.h"
#include "model/parserclass.h"
#include "model/tabinfoclass.h"
#include "platform/exception.h"
#include "validator/vyx_api.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr uint32_t kFlags40Maximized = InterfaceFlags40::kMaximized;
constexpr uint32_t kFlags40FullScreen = InterfaceFlags40::kFullScreen;
constexpr int kResultsMinimumHeight = 150; // at 96 pixels per inch
constexpr int kTimer1IntervalMs = 2000;
constexpr int kFiveMinuteIntervalMs = 300000;
constexpr int kStartupStepIntervalMs = 100; // the start-up steps of the first idle passes

interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

// A dockable panel of the window: empty and hidden until its feature fills it.
QDockWidget *addPanel(QMainWindow &window, const char *name, const QString &title,
                      Qt::DockWidgetArea area)
{
    auto *panel = new PanelDock(title, &window);
    panel->setObjectName(QString::fromLatin1(name));
    window.addDockWidget(area, panel);
    panel->hide();
    return panel;
}

// One bar-and-view stack of the editor sheet: the document tabs below the view.
QWidget *addEditorStack(QSplitter *splitter, EditorView *&view, QTabBar *&bar, int number)
{
    auto *stack = new QWidget(splitter);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view = new EditorView(stack);
    view->setObjectName(QStringLiteral("LMDEdit%1").arg(number));
    bar = new CachedTabBar(stack);
    bar->setObjectName(QStringLiteral("LMDTabControl%1").arg(number));
    layout->addWidget(view, 1);
    layout->addWidget(bar);
    splitter->addWidget(stack);
    return stack;
}

// Qt's raster engine hands a fill of more than about a hundred spans to the global thread pool
// and waits for it. A one-pixel line is a span per pixel, so the window's first paint (toolbar,
// tab and frame lines) would start a thread per core and split every line across them, which
// costs far more than the drawing. One helper thread keeps the hand-over cheap; the program
// itself runs nothing in that pool, so no work of its own waits there on a thread that could
// not be started.
void keepPaintFillsOnOneHelperThread()
{
    if (QThreadPool *pool = QThreadPool::globalInstance())
        pool->setMaxThreadCount(1);
}

} // namespace

TVYXQEForm::TVYXQEForm(EditorInstallation &editor) : m_editor(editor)
{
    // The toolbars' first pictures wait for the image plugins and the icon theme's caches; they
    // are read while the window is built.
    ImageFormatWarmUp imageFormats;
    prepareThemeIconCaches();
    TriggeringInput::watch();
    idleEnvironment.cleanUpDue = [] { return QRandomGenerator::global()->bounded(100) == 0; };
    idleEnvironment.shiftHeld = [] {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    };
    idleEnvironment.today = [] { return QDate::currentDate(); };
    // The core holds the tips window; it is a window of the main window's, so it never keeps
    // the program running, and goes first when the main window does.
    StartupWindowFactories::createTipWindow = [](QWidget *owner) -> TipWindow * {
        return new TQvTipForm(owner);
    };

    // 1. The window's content, as the rest of the program knows it.
    s_current = this;
    setObjectName(QStringLiteral("VYXQEForm"));
    setWindowTitle(QStringLiteral("Tessaline"));
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    m_status = std::make_unique<StatusOutput>(*m_statusBar, this);
    buildCommands();
    buildEditors();
    buildResultsPanel();
    buildDockablePanels();
    setUpDocks();
    m_shellPanels = new ShellPanels(*this);
    // Once every part of the window has bound its commands: each pass that turns an action off
    // or on again tells the widgets showing it.
    m_actions->enableRoutedActions();
    activeEditView = LMDEdit1;
    installSpelling();

    // 2. The hourglass until the window is built.
    WindowControl busy(WindowControl::kScreenCursor, this);
    busy.setBusyCursor();

    // 3.
    volatileclass *runtime = prg != nullptr ? prg->runtime : nullptr;
    if (runtime != nullptr)
        runtime->runState |= volatileclass::kStartingUp;
    ShowSplashWindow();
    ShowStartupStatus(u"Entering main form constructor...", 0);

    // 4.
    if (runtime != nullptr)
        runtime->flashes.make();

    // 5.
    if (const interfaceclass *settings = interfaceSettings())
        SetFormBoundsOnDesktop(this, settings->MainFormLeft, settings->MainFormTop,
                               settings->MainFormWidth, settings->MainFormHeight);

    // 7.
    ShowStartupStatus(u"Initializing editors and other controls...", 0);
    for (QDockWidget *panel : findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly))
        SetupDockablePanel(panel);
    setUpEditViews();

    // 8.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    ApplicationActivate();
            });
    RefreshTitleAndView(2);

    // 9.
    setUpTabControls();

    // 10.
    if (runtime != nullptr)
        BuildEndTagCompletionList(&runtime->endTagNames);

    // 11.
    ShowStartupStatus(u"Initializing syntax parsers...", 0);
    if (runtime != nullptr) {
        // A registry that cannot be read still leaves the built-in rows.
        loadParserSchemes(&runtime->parserSchemes.make());
        installParserSchemeSettingsHooks();
    }

    // 12.
    ShowStartupStatus(u"Initializing other properties...", 0);

    // 13.
    UpdateInterface(64);
    SetupMenuBarToolbar(m_actions->menuBarToolbar(), kToolbarMainMenu);
    SetupMenuBarToolbar(m_actions->toolbar(ToolbarId::File), 4);
    SetupMenuBarToolbar(m_actions->toolbar(ToolbarId::Main), 8);
    SetupMenuBarToolbar(m_actions->toolbar(ToolbarId::Editor), 16);
    UpdateInterface(0x8400000);
    LoadToolbarLayout(1);

    // 14.
    ShowStartupStatus(u"Updating menus...", 0);

    // 15.
    applyStoredLayout();

    // 17.
    if (const interfaceclass *settings = interfaceSettings();
        settings != nullptr && (settings->Flags40 & kFlags40Maximized))
        SetFormWindowState(this, kFormMaximize);

    // 18.
    m_windowReady = true;
    ApplyViewOptions(kViewOptionsRefreshAll | kViewOptionsNoNavigation);
    Timer1.setInterval(kTimer1IntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &TVYXQEForm::Timer1Timer);
    Timer1.start();
    // Started by the first idle pass.
    FiveMinuteTimer.setInterval(kFiveMinuteIntervalMs);
    connect(&FiveMinuteTimer, &QTimer::timeout, this, &TVYXQEForm::FiveMinuteTimerTimer);

    // 19.
    queueStartupCommands();

    // 20.
    if (runtime != nullptr)
        runtime->runState &= ~volatileclass::kStartingUp;
    m_eventsAttached = true;
    installApplicationHook();

    // 21, 22.
    m_idle = std::make_unique<IdleScheduler>([this] { ApplicationEvents1Idle(); },
                                             [this] { return hasIdleWork(); });
    m_startupSteps.setSingleShot(true);
    m_startupSteps.setInterval(kStartupStepIntervalMs);
    connect(&m_startupSteps, &QTimer::timeout, this, [this] {
        if (m_idleCounter < kQuickUpdateCheckPass)
            m_idle->request();
    });
    loadValidatorLibrary();
    if (runtime != nullptr) {
        IdleScheduler *idle = m_idle.get();
        runtime->requestIdlePass = [idle] { idle->request(); };
    }
}

TVYXQEForm::~TVYXQEForm()
{
    // The checker outlives the window; its set-up must not reach this window any more.
    if (SpellChecker *checker = spellChecker())
        checker->setSetupHandlers({}, {});
    if (browserPreview != nullptr)
        browserPreview->deleteWebBrowser();
    browserPreview = nullptr;
    m_applicationHook.reset();
    m_inputTrigger.reset();
    // The records point at this window's tab controls.
    if (prg != nullptr && prg->runtime != nullptr)
        prg->runtime->tabBars.reset();
    setTipWindow(nullptr);
    StartupWindowFactories::createTipWindow = nullptr;
    Timer1.stop();
    FiveMinuteTimer.stop();
    m_startupSteps.stop();
    if (m_idle)
        m_idle->stop();
    if (prg != nullptr && prg->runtime != nullptr) {
        volatileclass *runtime = prg->runtime;
        runtime->shuttingDown = true;
        runtime->requestIdlePass = nullptr;
        m_messageWindow.reset();
        // Every open document goes while the editor views still exist.
        if (ServiceRegistration<CommandQueueServices>::get() == runtime)
            ServiceRegistration<CommandQueueServices>::set(nullptr);
        delete runtime;
        prg->runtime = nullptr;
    }
    activeEditView = nullptr;
    retiredDocuments.clear();
    LMDEdit1->setEditDocument(nullptr);
    LMDEdit2->setEditDocument(nullptr);
    m_editor.context = EditViewContext();
    s_current = nullptr;
}

void TVYXQEForm::buildCommands()
{
    bindFrameCommands();
    bindViewCommands();
    m_actions = std::make_unique<ActionRegistry>(*this, m_router);
    connectViewMenus();
    connectPopups();
    m_editCommands = std::make_unique<EditCommands>(*this);
    m_editCommands->bind();
    m_printCommands = std::make_unique<PrintCommands>(*this);
    m_printCommands->bind();
    m_searchCommands = std::make_unique<SearchCommands>(*this);
    m_searchCommands->bind();
    m_searchCommands->loadDialogOptions();
    setUpInserterBars();
    bindInsertionCommands();
}

void TVYXQEForm::buildEditors()
{
    MainPageControl = new QTabWidget(this);
    MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
    LMDEditorsSheet = new QWidget(MainPageControl);
    LMDEditorsSheet->setObjectName(QStringLiteral("LMDEditorsSheet"));
    auto *sheetLayout = new QVBoxLayout(LMDEditorsSheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    LMDEditsSplitter = new QSplitter(Qt::Horizontal, LMDEditorsSheet);
    LMDEditsSplitter->setObjectName(QStringLiteral("LMDEditsSplitter"));
    LMDEditsSplitter->setChildrenCollapsible(false);
    sheetLayout->addWidget(LMDEditsSplitter);
    addEditorStack(LMDEditsSplitter, LMDEdit1, LMDTabControl1, 1);
    addEditorStack(LMDEditsSplitter, LMDEdit2, LMDTabControl2, 2);
    // As the window changes its size the first view keeps its own; the second takes the rest.
    LMDEditsSplitter->setStretchFactor(0, 0);
    LMDEditsSplitter->setStretchFactor(1, 1);
    LMDEditsSplitter->installEventFilter(this);
    connect(LMDEditsSplitter, &QSplitter::splitterMoved, this, [this] { keepSplitRatio(); });
    MainPageControl->addTab(LMDEditorsSheet, QStringLiteral("Editor"));
    // The browser pages are empty until the browser preview fills them. Each gets its caption
    // once hidden: a tab bar measures the caption of every tab it shows as a tab joins, and
    // these show only with the browser.
    const char *pages[][2] = {{"PreviewSheet", "Preview"},
                              {"BrowserSheet", "Browser"},
                              {"VertPreviewSheet", "Vertical Split"},
                              {"HorzPreviewSheet", "Horizontal Split"}};
    for (const auto &page : pages) {
        auto *sheet = new QWidget(MainPageControl);
        sheet->setObjectName(QString::fromLatin1(page[0]));
        const int index = MainPageControl->addTab(sheet, QString());
        MainPageControl->setTabVisible(index, false);
        MainPageControl->setTabText(index, QString::fromLatin1(page[1]));
    }
    setCentralWidget(MainPageControl);
}

void TVYXQEForm::buildResultsPanel()
{
    ResultsPanel = new QDockWidget(this);
    ResultsPanel->setObjectName(QStringLiteral("ResultsPanel"));
    ResultsPanel->setFeatures(QDockWidget::NoDockWidgetFeatures);
    ResultsPanel->setAllowedAreas(Qt::BottomDockWidgetArea);
    // No title bar: the pane belongs to the window rather than floating beside it.
    ResultsPanel->setTitleBarWidget(new QWidget(ResultsPanel));
    ResultsPageControl = new QTabWidget(ResultsPanel);
    ResultsPageControl->setObjectName(QStringLiteral("ResultsPageControl"));
    MessagesSheet = new QWidget(ResultsPageControl);
    MessagesSheet->setObjectName(QStringLiteral("MessagesSheet"));
    auto *layout = new QVBoxLayout(MessagesSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    ResultsPageControl->addTab(MessagesSheet, QStringLiteral("Main"));
    ResultsPanel->setWidget(ResultsPageControl);
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, ResultsPanel);
}

void TVYXQEForm::buildDockablePanels()
{
    addPanel(*this, "Shell1DockablePanelSPX", QStringLiteral("Shell 1"), Qt::LeftDockWidgetArea);
    addPanel(*this, "Shell2DockablePanelSPX", QStringLiteral("Shell 2"), Qt::LeftDockWidgetArea);
    addPanel(*this, "OpenDockablePanelSPX", QStringLiteral("Open Documents"),
             Qt::RightDockWidgetArea);
    addPanel(*this, "StructureDockablePanelSPX", QStringLiteral("Document Structure"),
             Qt::RightDockWidgetArea);
    addPanel(*this, "MessagePanelSPX", QStringLiteral("Message Window"), Qt::BottomDockWidgetArea);
    addPanel(*this, "WebBrowserPanelSPX", QStringLiteral("Web Browser Window"),
             Qt::BottomDockWidgetArea);
}

void TVYXQEForm::setUpEditViews()
{
    EditViewContext &context = m_editor.context;
    context.editorPopupMenu = m_actions->menuObject(MenuId::EditorPopup);
    context.genericPopupMenu = m_actions->menuObject(MenuId::GenericEditViewPopup);
    context.mainEditor = LMDEdit1;
    context.entered = [this](EditorView &view) { LMDEditEnter(view); };
    context.statusChanged = [this](EditorView &view) { LMDEditStatusChanged(view); };
    context.documentChanged = &m_documentChanges;
    clearViewKeyBindings();
    SetupEditView(LMDEdit1, kRoleMainEditor, context);
    SetupEditView(LMDEdit2, kRoleMainEditor, context);
    for (EditorView *view : {LMDEdit1, LMDEdit2})
        ApplyViewFonts(view, kFontsEditor, context);
    new SelectionCommands(*this); // owned by the window
    m_actions->enableRoutedActions();
}

void TVYXQEForm::makeScratchPads()
{
    if (m_scratchPad1)
        return;
    m_scratchPad1 = std::make_shared<SciEditDocument>();
    m_scratchPad2 = std::make_shared<SciEditDocument>();
    m_editor.context.scratchPad1 = m_scratchPad1;
    m_editor.context.scratchPad2 = m_scratchPad2;
}

void TVYXQEForm::clearViewKeyBindings()
{
    const QList<QKeySequence> keys = m_actions->windowKeys();
    for (EditorView *view : {LMDEdit1, LMDEdit2})
        clearShadowingBindings(*view, keys);
}

void TVYXQEForm::bindTabBarRecords()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    // Both bars show the program's list of open documents; the core's and the model's tab-bar
    // operations reach them through these records.
    PointerArrayManagerT<fileinfoclass> &documents = prg->runtime->documents.make();
    PointerArrayManagerT<tabinfoclass> &records = prg->runtime->tabBars.make();
    for (int bar = 0; bar < 2; ++bar) {
        m_tabControls[bar] = std::make_unique<DocumentTabControl>(tabControl(bar));
        auto record = std::make_unique<tabinfoclass>();
        record->documents = &documents;
        record->editView = editView(bar);
        record->bindTabBar(m_tabControls[bar].get());
        if (records.add(record.get()) >= 0)
            record.release();
    }
}

void TVYXQEForm::setUpTabControls()
{
    for (int bar = 0; bar < 2; ++bar) {
        DocumentTabSetup setup;
        setup.changed = [this, bar](int) {
            if (m_tabs)
                m_tabs->TabControlChange(bar);
        };
        if (const interfaceclass *settings = interfaceSettings())
            setup.multiLine = settings->Flags5 & 0x4000;
        SetupDocumentTabControl(tabControl(bar), kDocumentTabsFirstSetup, setup);
        tabControl(bar)->installEventFilter(this);
    }
    SetupTabControl(ResultsPageControl, kTabsOnTop);
    SetupTabControl(MainPageControl, kTabsSlanted);
    bindTabBarRecords();
    auto tabs = std::make_unique<DocumentTabsController>(*this);
    tabs->setFileDialogs(std::make_unique<QtFileDialogs>());
    m_documentTabs = tabs.get();
    m_tabs = std::move(tabs);
    bindDocumentCommands();
    if (!loadRecentLists())
        std::fprintf(stderr, "tessaline: the recent lists could not be read\n");
    m_documentTabs->BuildRecentFilesMenu();
}

void TVYXQEForm::applyStoredLayout()
{
    ResultsPanel->setMinimumHeight(ScaleForDpi(kResultsMinimumHeight));
    if (const interfaceclass *settings = interfaceSettings())
        resizeDocks({ResultsPanel}, {settings->HorzSplit1Position}, Qt::Vertical);
}

void TVYXQEForm::queueStartupCommands()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    if (const interfaceclass *settings = interfaceSettings();
        settings != nullptr && (settings->Flags40 & kFlags40FullScreen))
        prg->runtime->postCommand(u"-IFACETIPFLAGFULLSCREEN", volatileclass::kCommandAppendUnique);
    prg->runtime->postCommand(u"-ShowStartupTips", volatileclass::kCommandAppendUnique);
}

void TVYXQEForm::loadValidatorLibrary()
{
    volatileclass *runtime = prg != nullptr ? prg->runtime : nullptr;
    if (runtime == nullptr)
        return;
    if (runtime->libraryModule == nullptr) {
        // A failure has told the user and queued "-Quit": the window stays hidden and the
        // first idle pass closes it. loadDLL turns an exception into -6.
        const int result = runtime->loadDLL(this, 0);
        if (result < 0 && result != -6)
            return;
        if (runtime->libraryModule == nullptr) {
            m_editor.context = EditViewContext();
            s_current = nullptr;
            throw Exception(
                u"Cannot continue - cannot load required DLL - please try reinstalling");
        }
    }
    if (vyxFn.VyxSetInteger3 != nullptr)
        vyxFn.VyxSetInteger3(vyx::kGlobalAppWindow, static_cast<intptr_t>(winId()));
    m_libraryLoaded = true;
}

void TVYXQEForm::InitMainWindow()
{
    // The start opened the single-instance channel under its start lock; the window owns it now.
    m_messageWindow = takeMessageWindow();
    setAcceptDrops(true);
}

void TVYXQEForm::showAtStart()
{
    keepPaintFillsOnOneHelperThread();
    if (m_libraryLoaded) {
        // The first layout places every bar and panel; none is being dragged.
        StandardIconStyle::NoAnimationScope placeAtOnce;
        if (prg && prg->runtime && (prg->runtime->runState & volatileclass::kStartMinimized))
            showMinimized();
        else
            show();
        // The first idle pass runs before the first paint; meanwhile the paint's memory is
        // mapped in on the start-up helper thread.
        m_backingStoreWarmUp = std::make_unique<BackingStoreWarmUp>(*this);
        // The first idle pass and the activation change the layout before that paint: applied
        // first, the new layout is painted once.
        m_firstPaintLayout = std::make_unique<FirstPaintLayout>(*this);
    }
    IdleScheduler *idle = m_idle.get();
    m_inputTrigger = std::make_unique<InputIdleTrigger>([idle] { idle->request(); });
    m_idle->start();
}

EditorView *TVYXQEForm::editView(int bar) const
{
    return bar == 0 ? LMDEdit1 : (bar == 1 ? LMDEdit2 : nullptr);
}

QTabBar *TVYXQEForm::tabControl(int bar) const
{
    return bar == 0 ? LMDTabControl1 : (bar == 1 ? LMDTabControl2 : nullptr);
}

int TVYXQEForm::barOfView(const EditorView *view) const
{
    if (view != nullptr && view == LMDEdit1)
        return 0;
    if (view != nullptr && view == LMDEdit2)
        return 1;
    return -1;
}

int TVYXQEForm::currentBar() const
{
    return barOfView(activeEditView);
}

QTabBar *TVYXQEForm::getCurrentTabControl()
{
    if (QTabBar *bar = tabControl(currentBar()))
        return bar;
    // The box's own event loop may run the idle pass, which asks again: one box at a time.
    if (!m_reportingTabControl) {
        m_reportingTabControl = true;
        ReportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
        m_reportingTabControl = false;
    }
    return nullptr;
}

void TVYXQEForm::setDocumentTabs(std::unique_ptr<DocumentTabsPort> tabs)
{
    m_documentTabs = dynamic_cast<DocumentTabsController *>(tabs.get());
    m_tabs = std::move(tabs);
}

void TVYXQEForm::FormShow()
{
    if (!isProgramRunning())
        return;
    if (const interfaceclass *settings = interfaceSettings();
        settings != nullptr && (settings->Flags40 & kFlags40Maximized))
        SetFormWindowState(this, kFormMaximize);
    ResultsPageControl->setCurrentWidget(MessagesSheet);
    if (prg->interfaceSettings != nullptr)
        keepSplitterShares(*this, *prg->interfaceSettings);
}

void TVYXQEForm::FormActivate()
{
    if (!isProgramRunning())
        return;
    UpdateInserters();
    prg->runtime->postCommand(u"-CheckForFileTimeChange", volatileclass::kCommandAppendUnique);
}

void TVYXQEForm::ApplicationActivate()
{
    if (!m_eventsAttached || !isProgramRunning() || QApplication::activeWindow() != this)
        return;
    UpdateInserters();
    prg->runtime->postCommand(u"-CheckForFileTimeChange", volatileclass::kCommandAppendUnique);
}

bool TVYXQEForm::FormCloseQuery()
{
    if (!CanExitProgram())
        return false;
    // Also when no library was loaded and the sequence had nothing to do: the window goes.
    if (prg != nullptr && prg->runtime != nullptr)
        prg->runtime->shuttingDown = true;
    return true;
}

void TVYXQEForm::FileExitClick()
{
    close();
}

void TVYXQEForm::ViewRefreshMainWindowClick()
{
    for (QWidget *widget : findChildren<QWidget *>())
        widget->update();
    repaint();
}

void TVYXQEForm::LMDEditEnter(EditorView &view)
{
    if (!isProgramRunning() || barOfView(&view) < 0)
        return;
    if (&view != activeEditView) {
        typedText.setString(u"");
        activeEditView = &view;
    }
    if (!(tabSwitchFlags & 0x1))
        selectTabWithIndex(nullptr, -1, 0);
    UpdateStatusBar(StatusOutput::kDocumentState | StatusOutput::kLocation);
}

void TVYXQEForm::LMDEditStatusChanged(EditorView &view)
{
    if (!isProgramRunning() || &view != activeEditView ||
        (prg->runtime->runState & volatileclass::kStartingUp))
        return;
    UpdateStatusBar(StatusOutput::kInsertMode | StatusOutput::kLocation);
}

void TVYXQEForm::ApplicationHint(const QString &hint)
{
    if (!isProgramRunning())
        return;
    assignQString(hintText, hint);
    ShowStatusText(hintText.getString(), 0);
}

void TVYXQEForm::RememberWindowPosition()
{
    // Only the place of a normal window is kept: full screen and minimised are passing states.
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr || prg->runtime == nullptr || !prg->runtime->startupCompleted ||
        isMinimized() || !isVisible() || m_fullScreenMarker == 1 || isFullScreen())
        return;
    if (isMaximized()) {
        settings->Flags40 |= kFlags40Maximized;
        return;
    }
    settings->Flags40 &= ~kFlags40Maximized;
    settings->MainFormLeft = geometry().left();
    settings->MainFormTop = geometry().top();
    settings->MainFormWidth = geometry().width();
    settings->MainFormHeight = geometry().height();
}

void TVYXQEForm::closeEvent(QCloseEvent *event)
{
    if (m_closing || FormCloseQuery()) {
        m_closing = true;
        Timer1.stop();
        FiveMinuteTimer.stop();
        m_startupSteps.stop();
        m_inputTrigger.reset();
        m_idle->stop();
        event->accept();
    } else {
        event->ignore();
    }
}

void TVYXQEForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_eventsAttached && !event->spontaneous())
        FormShow();
}

void TVYXQEForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (m_eventsAttached && event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TVYXQEForm::event(QEvent *event)
{
    // Hints of menu items and controls go to the status text rather than a temporary message.
    if (event->type() == QEvent::StatusTip) {
        ApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TVYXQEForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TVYXQEForm::dropEvent(QDropEvent *event)
{
    // Every name is opened as a file: one that is not (a web address among the files) gets
    // the document tabs' own message.
    QStringList names;
    for (const QUrl &url : event->mimeData()->urls())
        names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    event->acceptProposedAction();
    if (m_documentTabs != nullptr)
        m_documentTabs->OpenDroppedFiles(names);
}

void TVYXQEForm::ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord, uint32_t bit,
                            uint32_t force)
{
    TQvTipForm::ShowNotice(owner, text, flagWord, bit, force);
}
