/*
 * Builds and runs two folder trees, each over a file list, inside docks the window already has. A
 * panel is made in two stages: buildFrame makes the containers and the filter box, then
 * CreateShellPanel adds the views, their models and the stored folder, filter and column widths.
 * From then on showFolder moves the tree and ShellTreeChange makes the list follow, with
 * Shell::folder recording what is shown. A filter text goes through ShellListFileFilterComboChange
 * to applyFilter. Each Shell holds member pointers into the settings, so the same code serves both
 * panels.
 */
#include "mainwindow/shellpanels.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags2v45.h"
#include "app/settings/programfolders.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "app/windows/columnwidths.h"
#include "app/windows/controlsetup.h"
#include "foundation/qvregistryexw.h"
#include "foundation/strstoreexw.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "mainwindow/shellfilter.h"

#include <algorithm>
#include <string>

namespace {

// These must equal the object names of the window's docks. The constructor looks the docks up by
// them, and a panel whose dock is not found is never built.
constexpr const char *kDockNames[2] = {"Shell1DockablePanelSPX", "Shell2DockablePanelSPX"};
constexpr const char *kTreePanelNames[2] = {"ShellTree1Panel", "ShellTree2Panel"};
constexpr const char *kListPanelNames[2] = {"ShellList1Panel", "ShellList2Panel"};
constexpr const char *kFilterPanelNames[2] = {"ShellFileFilterPanel", "Shell2FileFilterPanel"};
constexpr const char *kFilterComboNames[2] = {"ShellListFileFilterCombo",
                                              "ShellListFileFilterCombo2"};

// Null while there is no program object; callers then skip whatever needs the settings.
interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

QWidget *containerIn(QWidget *parent, const char *name)
{
    auto *container = new QWidget(parent);
    container->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return container;
}

// Null for a missing view, a view without a model and a model of another type alike, so callers
// need a single check.
QFileSystemModel *fileModel(const QTreeView *view)
{
    return view != nullptr ? qobject_cast<QFileSystemModel *>(view->model()) : nullptr;
}

void showStatus(TVYXQEForm &form, const QString &text)
{
    // The local string keeps the characters alive while ShowStatusText reads them through the
    // pointer.
    const std::u16string shown = text.toStdU16String();
    form.ShowStatusText(shown.c_str(), 0);
}

// A name for a new folder in the folder that is not taken yet.
QString freeFolderName(const QString &folder)
{
    const QDir dir(folder);
    QString name = QStringLiteral("New Folder");
    // Counting starts at 2, as the plain name stands for the first. With "New Folder" and "New
    // Folder (2)" present the result is "New Folder (3)". A file of that name counts as taken too.
    for (int number = 2; dir.exists(name); ++number)
        name = QStringLiteral("New Folder (%1)").arg(number);
    return name;
}

} // namespace

ShellPanels::ShellPanels(TVYXQEForm &form) : QObject(&form), m_form(form)
{
    // One menu serves both lists, which is why ShellListNewFolderClick has to find its panel by
    // the keyboard focus.
    m_listPopup = new QMenu(&form);
    m_listPopup->setObjectName(QStringLiteral("ShellListPopupMenu"));
    QAction *newFolder = m_listPopup->addAction(QStringLiteral("&New Folder"));
    newFolder->setStatusTip(QStringLiteral("Create a new folder in current folder."));
    connect(newFolder, &QAction::triggered, this, [this] { ShellListNewFolderClick(); });
    QAction *refresh = m_listPopup->addAction(QStringLiteral("&Refresh"));
    connect(refresh, &QAction::triggered, this, [this] {
        if (windowReady())
            ViewRefreshShellWindowsClick();
    });

    m_shells[0].name = QStringLiteral("Shell 1");
    // Member pointers rather than values: the settings object is looked up at each use and may not
    // exist yet here.
    m_shells[0].startFolder = &interfaceclass::SelectedFolder;
    m_shells[0].filterIndex = &interfaceclass::ShellListFileFilter;
    m_shells[0].columnWidths = &interfaceclass::ShellList1ColumnWidths;
    m_shells[1].name = QStringLiteral("Shell 2");
    m_shells[1].startFolder = &interfaceclass::SelectedFolder2;
    m_shells[1].filterIndex = &interfaceclass::ShellListFileFilter2;
    m_shells[1].columnWidths = &interfaceclass::ShellList2ColumnWidths;
    // A panel's frame waits for its first show: most starts show neither panel.
    for (int number = 0; number < 2; ++number) {
        Shell &shell = m_shells[number];
        shell.dock = m_form.findChild<QDockWidget *>(QString::fromLatin1(kDockNames[number]));
        if (shell.dock == nullptr)
            continue;
        // The signal comes again at later shows, and both calls return at once when their part
        // exists. The frame goes first, because CreateShellPanel gives up without it. During
        // startup only the frame is made, and CreateShellPanels adds the rest later.
        connect(shell.dock, &QDockWidget::visibilityChanged, this, [this, number](bool visible) {
            if (visible) {
                buildFrame(number);
                CreateShellPanel(number);
            }
        });
    }

    form.router().route(ActionId::ViewRefreshShellWindows, [this] {
        if (windowReady())
            ViewRefreshShellWindowsClick();
    });
    // Callers number the panels 1 and 2, the code below 0 and 1. With act false this only tells
    // whether the panel has a tree and moves nothing; with act true it goes up one folder.
    form.shellFolderUp = [this](int shell, bool act) {
        if (shell < 1 || shell > 2 || m_shells[shell - 1].tree == nullptr)
            return false;
        return !act || folderUp(shell - 1);
    };
}

ShellPanels::~ShellPanels()
{
    // The callback captures this object, so it must not stay behind when the object goes.
    m_form.shellFolderUp = nullptr;
}

void ShellPanels::buildFrame(int number)
{
    Shell &shell = m_shells[number];
    // treePanel marks a finished frame, which makes repeated calls harmless.
    if (shell.dock == nullptr || shell.treePanel != nullptr)
        return;
    auto *splitter = new QSplitter(Qt::Vertical, shell.dock);
    splitter->setChildrenCollapsible(false);
    shell.treePanel = containerIn(splitter, kTreePanelNames[number]);
    shell.listPanel = containerIn(splitter, kListPanelNames[number]);
    QWidget *filterPanel = containerIn(shell.listPanel, kFilterPanelNames[number]);
    shell.filter = new QComboBox(filterPanel);
    shell.filter->setObjectName(QString::fromLatin1(kFilterComboNames[number]));
    shell.filter->setEditable(true);
    shell.filter->setInsertPolicy(QComboBox::NoInsert);
    filterPanel->layout()->addWidget(shell.filter);
    // The filter goes into the layout before CreateShellPanel adds the list, so it sits above the
    // list.
    shell.listPanel->layout()->addWidget(filterPanel);
    splitter->addWidget(shell.treePanel);
    splitter->addWidget(shell.listPanel);
    shell.dock->setWidget(splitter);
    // FillShellFilterCombos works only once, so a frame made after that call has to fetch the
    // entries itself. A frame made before it is filled by that call.
    if (m_filtersFilled)
        if (const interfaceclass *settings = interfaceSettings())
            fillFilter(shell, toQStringList(settings->fileFilters));
    // Typing changes the filter as soon as the text names patterns in parentheses.
    connect(shell.filter, &QComboBox::currentTextChanged, this,
            [this, number] { ShellListFileFilterComboChange(number); });
}

QComboBox *ShellPanels::filterCombo(int shell)
{
    // The result is still null when the panel's dock was not found.
    buildFrame(shell);
    return m_shells[shell].filter;
}

bool ShellPanels::windowReady() const
{
    // The order matters: prg is dereferenced only after isProgramRunning() has held.
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void ShellPanels::CreateShellPanels()
{
    for (int shell = 0; shell < 2; ++shell) {
        // Catches up on panels that were already visible during startup, when CreateShellPanel
        // turned them away. Hidden ones wait for their first show.
        if (m_shells[shell].dock == nullptr || m_shells[shell].dock->isHidden())
            continue;
        ShowStartupStatus(u"Creating and initializing shell...", 0);
        buildFrame(shell);
        CreateShellPanel(shell);
    }
}

void ShellPanels::CreateShellPanel(int shell)
{
    Shell &panel = m_shells[shell];
    interfaceclass *settings = interfaceSettings();
    // An existing tree means the panel is complete. The run state is tested last, since reading it
    // needs a running program.
    if (panel.tree != nullptr || panel.treePanel == nullptr || settings == nullptr ||
        !isProgramRunning() || (prg->runtime->runState & volatileclass::kStartingUp))
        return;
    showStatus(m_form, QStringLiteral("Creating shell objects for '%1' window...").arg(panel.name));
    panel.tree = new QTreeView(panel.treePanel);
    panel.tree->setObjectName(QStringLiteral("ShellTree%1").arg(shell + 1));
    panel.treePanel->layout()->addWidget(panel.tree);
    panel.list = new QTreeView(panel.listPanel);
    panel.list->setObjectName(QStringLiteral("ShellList%1").arg(shell + 1));
    panel.listPanel->layout()->addWidget(panel.list);
    // The models come first: showFolder does nothing on a tree without one.
    attachModels(shell);
    // A start folder that went is no fault: the tree starts at the top.
    const QString start = toQString(settings->*panel.startFolder);
    // An empty stored path, or one that is no longer a folder, falls back to the user's home
    // folder.
    showFolder(shell, QFileInfo(start).isDir() ? start : toQString(userHomeFolder()));
    // Filling leaves the stored filter index alone, because fillFilter blocks the box's signals;
    // the index is read just below.
    FillShellFilterCombos(kFiltersAsTheyAre);
    const int index = settings->*panel.filterIndex;
    // A stored -1, left by a typed filter, or an index beyond a shortened list fails this test,
    // and the first entry chosen by fillFilter stays.
    if (index >= 0 && index < panel.filter->count())
        panel.filter->setCurrentIndex(index);
    // Called directly because setCurrentIndex sends no signal when that entry is already current,
    // and the list would then stay unfiltered.
    ShellListFileFilterComboChange(shell);
    RestoreColumnWidths(panel.list, settings->*panel.columnWidths);
    showStatus(m_form,
               QStringLiteral("Done creating shell objects for '%1' window...").arg(panel.name));
}

void ShellPanels::attachModels(int shell)
{
    Shell &panel = m_shells[shell];
    const interfaceclass *settings = interfaceSettings();
    const bool watch =
        settings != nullptr && (settings->Flags2V45 & InterfaceFlags2V45::kShellDynamicRefresh);
    StrStoreExW widths;
    // Widths are saved before the model is swapped, since the header's columns go with it. On the
    // first call there is no model yet, and CreateShellPanel restores the stored widths instead.
    if (fileModel(panel.list) != nullptr)
        SaveColumnWidths(panel.list, widths);
    for (QTreeView *view : {panel.tree, panel.list}) {
        QAbstractItemModel *old = view->model();
        view->setModel(nullptr);
        // A view does not own the model set on it, so the old one would linger as its child after
        // each refresh. One with another parent is left to that parent.
        if (old != nullptr && old->parent() == view)
            delete old;
        view->setModel(new QFileSystemModel(view));
        // The option is a negative, hence the "!": with the refresh flag set, folders are watched.
        // It is set before any root path, so no folder is loaded under the wrong setting.
        fileModel(view)->setOption(QFileSystemModel::DontWatchForChanges, !watch);
    }
    ShellTreeHandlers treeHandlers;
    treeHandlers.changed = [this, shell](const QString &folder) { ShellTreeChange(shell, folder); };
    treeHandlers.open = [this](const QStringList &paths) { openFiles(paths); };
    SetupShellTree(panel.tree, treeHandlers);
    ShellListHandlers listHandlers;
    listHandlers.open = [this](const QStringList &paths) { openFiles(paths); };
    listHandlers.popupMenu = m_listPopup;
    SetupShellList(panel.list, listHandlers);
    // The list's own double click: the selected files rather than the clicked one alone.
    disconnect(panel.list, &QTreeView::doubleClicked, nullptr, nullptr);
    // The disconnect above removes all receivers of this signal, including the handler of an
    // earlier refresh. Without it a double click after a refresh would run more than one handler.
    connect(panel.list, &QTreeView::doubleClicked, this,
            [this, shell](const QModelIndex &index) {
                // The model is looked up at click time, because a refresh replaces it.
                if (QFileSystemModel *model = fileModel(m_shells[shell].list);
                    model != nullptr && index.isValid())
                    ShellListDblClickOpen(shell, model->filePath(index));
            });
    // Folders stay in the list whatever the filter.
    QFileSystemModel *listModel = fileModel(panel.list);
    listModel->setFilter(listModel->filter() | QDir::AllDirs);
    // Files that do not match are hidden instead of shown greyed out.
    listModel->setNameFilterDisables(false);
    panel.list->setSortingEnabled(true);
    panel.list->sortByColumn(0, Qt::AscendingOrder);
    fileModel(panel.tree)->setRootPath(QDir::rootPath());
    if (!widths.isEmpty())
        RestoreColumnWidths(panel.list, widths);
    if (!panel.folder.isEmpty()) {
        // The folder is copied and then cleared, because showFolder skips ShellTreeChange when the
        // recorded folder equals the new one, and the fresh list model would be left without its
        // root.
        const QString folder = panel.folder;
        panel.folder.clear();
        showFolder(shell, folder);
        // A new model starts without name filters. applyFilter sets them from the box and leaves
        // the stored index untouched.
        applyFilter(shell);
    }
}

void ShellPanels::showFolder(int shell, const QString &folder)
{
    Shell &panel = m_shells[shell];
    QFileSystemModel *model = fileModel(panel.tree);
    if (model == nullptr)
        return;
    // A path the model cannot find gives an invalid index, and the panel keeps showing what it
    // had.
    const QModelIndex index = model->index(folder);
    if (!index.isValid())
        return;
    // This may already reach ShellTreeChange through the tree's changed handler. The comparison
    // below then finds the folder recorded and does not run it twice; it uses the model's own
    // spelling of the path.
    panel.tree->setCurrentIndex(index);
    panel.tree->scrollTo(index);
    // Selecting the folder that is already current reports no change.
    if (panel.folder != model->filePath(index))
        ShellTreeChange(shell, model->filePath(index));
}

void ShellPanels::ShellTreeChange(int shell, const QString &folder)
{
    Shell &panel = m_shells[shell];
    QFileSystemModel *model = fileModel(panel.list);
    if (model == nullptr || folder.isEmpty())
        return;
    panel.folder = folder;
    // setRootPath returns the folder's index in the list's own model. An index from the tree
    // belongs to another model and cannot be used here.
    panel.list->setRootIndex(model->setRootPath(folder));
    showStatus(m_form, folder);
}

bool ShellPanels::folderUp(int shell)
{
    Shell &panel = m_shells[shell];
    if (panel.tree == nullptr || panel.folder.isEmpty())
        return false;
    QDir dir(panel.folder);
    // From "/web/img" the tree goes to "/web". At the top cdUp fails and nothing moves, yet the
    // result is true, since the panel did take the command.
    if (dir.cdUp())
        showFolder(shell, dir.absolutePath());
    return true;
}

void ShellPanels::FillShellFilterCombos(uint32_t flags)
{
    interfaceclass *settings = interfaceSettings();
    if (m_filtersFilled || settings == nullptr)
        return;
    // Set only once the settings exist, so a call that comes too early does not use up the single
    // run.
    m_filtersFilled = true;
    if (!(flags & kFiltersAsTheyAre) && settings->registry() != nullptr)
        settings->fileFilters.loadFromRegistry(settings->registry(), RegistryRoot::CurrentUser,
                                               interfaceclass::kFileFiltersKey, -1, 0);
    const QStringList entries = toQStringList(settings->fileFilters);
    // Panels without a frame are passed over by fillFilter and get the entries later in
    // buildFrame.
    for (Shell &panel : m_shells)
        fillFilter(panel, entries);
}

void ShellPanels::fillFilter(Shell &panel, const QStringList &entries)
{
    if (panel.filter == nullptr)
        return;
    // Without the blocker, adding entries could run the change handler, which would overwrite the
    // stored filter index before CreateShellPanel has read it.
    const QSignalBlocker quiet(panel.filter);
    panel.filter->clear();
    panel.filter->addItems(entries);
    panel.filter->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    if (QLineEdit *edit = panel.filter->lineEdit())
        edit->deselect();
}

void ShellPanels::ShellListFileFilterComboChange(int shell)
{
    Shell &panel = m_shells[shell];
    interfaceclass *settings = interfaceSettings();
    if (panel.filter == nullptr || settings == nullptr)
        return;
    const QString text = panel.filter->currentText();
    // Runs on each keystroke: a half-typed "Web (*.ht" has no closing parenthesis yet, so the
    // previous filter and the stored index both stay.
    if (!shellFilterPatterns(text))
        return;
    // A typed text that is no entry of the list stores -1.
    settings->*panel.filterIndex = panel.filter->findText(text, Qt::MatchExactly);
    applyFilter(shell);
}

void ShellPanels::applyFilter(int shell)
{
    Shell &panel = m_shells[shell];
    QFileSystemModel *model = fileModel(panel.list);
    if (model == nullptr || panel.filter == nullptr)
        return;
    // Parsed again here because attachModels calls this without going through the change handler.
    // An empty pattern list, as from "All ()", lifts the name filter and shows all files.
    if (const std::optional<QStringList> patterns = shellFilterPatterns(panel.filter->currentText()))
        model->setNameFilters(*patterns);
}

void ShellPanels::ViewRefreshShellWindowsClick()
{
    for (int shell = 0; shell < 2; ++shell) {
        // A panel without a tree has nothing to read again; its first show gives it fresh models
        // anyway.
        if (m_shells[shell].tree != nullptr)
            attachModels(shell);
    }
}

void ShellPanels::ShellListNewFolderClick()
{
    if (!windowReady())
        return;
    for (int shell = 0; shell < 2; ++shell) {
        Shell &panel = m_shells[shell];
        // The focused list tells which panel is meant; with the focus elsewhere the loop ends
        // without doing anything.
        if (panel.list == nullptr || panel.dock == nullptr || panel.dock->isHidden() ||
            !panel.list->hasFocus() || panel.folder.isEmpty())
            continue;
        QFileSystemModel *model = fileModel(panel.list);
        const QModelIndex index =
            model->mkdir(model->index(panel.folder), freeFolderName(panel.folder));
        // mkdir reports failure, such as a folder without write permission, through an invalid
        // index.
        if (!index.isValid()) {
            showStatus(m_form, QStringLiteral("Could not create a folder in %1.").arg(panel.folder));
            return;
        }
        panel.list->setCurrentIndex(index);
        panel.list->scrollTo(index);
        // Renamed in place: the model takes the new name only while the editor is open.
        model->setReadOnly(false);
        panel.list->edit(index);
        // Makes the model read-only again when the name editor closes. The connection is
        // single-shot, so they do not pile up on the delegate, and it has the model as its
        // context, so it vanishes if a refresh deletes the model first.
        connect(panel.list->itemDelegate(), &QAbstractItemDelegate::closeEditor, model,
                [model] { model->setReadOnly(true); }, Qt::SingleShotConnection);
        return;
    }
}

void ShellPanels::ShellListDblClickOpen(int shell, const QString &clicked)
{
    Shell &panel = m_shells[shell];
    QFileSystemModel *model = fileModel(panel.list);
    if (!windowReady() || model == nullptr)
        return;
    // A folder never opens tabs: showFolder moves the tree there and the list follows.
    if (QFileInfo(clicked).isDir()) {
        showFolder(shell, clicked);
        return;
    }
    // Column 0 gives one index for each selected row. They come in no dependable order, so they
    // are sorted to open the tabs from top to bottom as listed.
    QModelIndexList rows = panel.list->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() < b.row();
    });
    QStringList files;
    for (const QModelIndex &row : rows) {
        if (!model->isDir(row))
            files.append(model->filePath(row));
    }
    // The clicked file can be outside the selection, for instance when a Ctrl+click has just
    // deselected it. It is then opened alone, and the selected files are left out.
    if (!files.contains(clicked))
        files = QStringList{clicked};
    for (const QString &file : files) {
        AddNewFileTabParmClass request;
        request.fileName = toStrStoreW(file);
        m_form.AddNewFileTab(request);
    }
}

void ShellPanels::openFiles(const QStringList &paths)
{
    // Both the tree's and the list's open handlers end here, and the paths are dropped while the
    // window is still being built or has no tabs controller.
    if (windowReady() && m_form.documentTabsController() != nullptr)
        m_form.documentTabsController()->OpenDroppedFiles(paths);
}

void ShellPanels::storeSelectedFolders()
{
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr)
        return;
    for (const Shell &panel : m_shells) {
        // A panel that was not made in this run has no folder, so its stored start folder is kept
        // for the next one.
        if (panel.tree != nullptr && !panel.folder.isEmpty())
            assignQString(settings->*panel.startFolder, panel.folder);
    }
}

void ShellPanels::storeColumnWidths()
{
    interfaceclass *settings = interfaceSettings();
    if (settings == nullptr)
        return;
    for (const Shell &panel : m_shells) {
        // Likewise, the stored widths of a panel without a list stay as they were.
        if (panel.list != nullptr)
            SaveColumnWidths(panel.list, settings->*panel.columnWidths);
    }
}
