/*
 * Gives the program's dock panels, lists, trees, tab bars and toolbars their look and behaviour,
 * and routes their signals to handlers the caller passes in. The setups that connect handlers
 * first ask freshSetupContext for a new context object owned by the control. Connections, row
 * delegates and drop filters hang on that object, so setting a control up again replaces the
 * earlier ones instead of adding to them. Sizes given in 96 dpi pixels go through ScaleForDpi.
 */
#include "app/windows/controlsetup.h"

#include "app/windows/screendensity.h"

#include <QApplication>
#include <QDockWidget>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

namespace {

void attachPopupMenu(QWidget *control, const QPointer<QMenu> &menu, QObject *context)
{
    // Without a menu the control goes back to handling the context-menu event itself, which also
    // undoes the custom policy of an earlier setup.
    if (menu.isNull()) {
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, context,
                     [control, menu](const QPoint &position) {
                         // The menu is held through a QPointer and checked at each request,
                         // because it may be destroyed while the control lives on.
                         if (!menu.isNull())
                             menu->popup(control->mapToGlobal(position));
                     });
}

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (data == nullptr)
        return paths;
    for (const QUrl &url : data->urls()) {
        // Addresses that are not local files are left out: a drag of one file and one web address
        // gives one path, and a drag of web addresses alone gives an empty list.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// Takes drops of files for opening. The drop is reported to the source as a copy, so the
// source never deletes what was dragged, and nothing here writes to the file system.
class OpenOnDropFilter : public QObject
{
public:
    OpenOnDropFilter(std::function<void(const QStringList &)> open, QObject *parent)
        : QObject(parent), m_open(std::move(open))
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            // A drag is accepted only if there is a handler and at least one local file, so the
            // cursor shows beforehand whether a drop will do anything.
            if (m_open && !localPaths(drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Consumed in both cases, so the view's own drag handling does not see the event and
            // cannot overrule the answer.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList paths = localPaths(drop->mimeData());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The paths were copied out of the event's data above; a drop without local files is
            // still consumed but opens nothing.
            if (m_open && !paths.isEmpty())
                m_open(paths);
            return true;
        }
        return false;
    }

private:
    std::function<void(const QStringList &)> m_open;
};

// Gives all rows the same height whatever their font or icon asks for; the width still comes from
// the standard delegate.
class FixedRowHeightDelegate : public QStyledItemDelegate
{
public:
    FixedRowHeightDelegate(int height, QObject *parent)
        : QStyledItemDelegate(parent), m_height(height)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height);
        return size;
    }

private:
    int m_height; // pixels
};

// The view's file-system model, made read-only; one is made when the view has none.
QFileSystemModel *readOnlyFileModel(QTreeView *view, QDir::Filters filters)
{
    auto *model = qobject_cast<QFileSystemModel *>(view->model());
    // A model of another type also counts as none and is replaced. The new model belongs to the
    // view, so a later setup finds it here and reuses it.
    if (model == nullptr) {
        model = new QFileSystemModel(view);
        view->setModel(model);
    }
    model->setReadOnly(true);
    model->setFilter(filters);
    return model;
}

void takeDropsForOpening(QTreeView *view, const std::function<void(const QStringList &)> &open,
                         QObject *context)
{
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    // Must follow setDragDropMode: choosing DragOnly switches accepting drops off again.
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    // Drag events of a scrolling view arrive at its viewport, so the filter sits there. It is
    // owned by context, so the next setup removes it.
    view->viewport()->installEventFilter(new OpenOnDropFilter(open, context));
}

// Tabs on top when asked; slanted or square tabs, on the side they are on.
void setTabBarShape(QWidget *control, QTabBar *bar, bool onTop, bool slanted)
{
    // A QTabWidget sets its bar's shape from its own position and shape, so the change has to be
    // made on the widget rather than on the bar.
    if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        if (onTop)
            tabs->setTabPosition(QTabWidget::North);
        tabs->setTabShape(slanted ? QTabWidget::Triangular : QTabWidget::Rounded);
        return;
    }
    static constexpr QTabBar::Shape kRounded[] = {QTabBar::RoundedNorth, QTabBar::RoundedSouth,
                                                  QTabBar::RoundedWest, QTabBar::RoundedEast};
    static constexpr QTabBar::Shape kTriangular[] = {
        QTabBar::TriangularNorth, QTabBar::TriangularSouth, QTabBar::TriangularWest,
        QTabBar::TriangularEast};
    // Both tables list the sides in the same order, so one index serves for either shape. A
    // TriangularWest bar gives 2: it becomes RoundedWest when slanted is off, or RoundedNorth if
    // onTop also resets the index to 0. A shape found in neither table would count as north.
    int side = 0;
    for (int i = 0; i < 4; ++i) {
        if (bar->shape() == kRounded[i] || bar->shape() == kTriangular[i])
            side = i;
    }
    if (onTop)
        side = 0;
    bar->setShape(slanted ? kTriangular[side] : kRounded[side]);
}

void setupOneResultTree(QTreeWidget *tree, uint32_t flags, int itemHeight,
                        const ResultTreeHandlers &handlers)
{
    // Comes before everything else, as it deletes the delegate and connections of an earlier
    // setup; new ones are made below.
    QObject *context = freshSetupContext(tree);
    tree->setFrameShape(QFrame::StyledPanel);
    tree->setLineWidth(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    // Double clicks go to the doubleClicked handler, so they must not open or close the branch as
    // well.
    tree->setExpandsOnDoubleClick(false);
    tree->setAutoExpandDelay(-1);
    tree->setMouseTracking(false);
    tree->setIndentation(ScaleForDpi(19));
    // The view does not take ownership of a delegate, so context owns it. A height of 0 or less
    // falls back to 16 before scaling.
    tree->setItemDelegate(
        new FixedRowHeightDelegate(ScaleForDpi(itemHeight > 0 ? itemHeight : 16), context));
    QPalette palette = tree->palette();
    // In an inactive window the selection takes the colour of buttons, with black text, instead of
    // the active highlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Button));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    tree->setPalette(palette);
    // A tree set up with none of these three roles gets neither handlers nor a popup menu.
    if (flags & (kResultTreeMessages | kResultTreeStyles | kResultTreeAccessibility)) {
        // The lambdas keep their own copies of the handlers, so the caller's struct may go away
        // after setup. Each is tested before use because calling an empty std::function throws.
        // The item is null when the tree no longer has a current one, for example after it is
        // cleared, so the changed handler must expect that.
        QObject::connect(tree, &QTreeWidget::currentItemChanged, context,
                         [changed = handlers.changed](QTreeWidgetItem *item) {
                             if (changed)
                                 changed(item);
                         });
        QObject::connect(tree, &QTreeWidget::itemClicked, context,
                         [clicked = handlers.clicked](QTreeWidgetItem *item) {
                             if (clicked)
                                 clicked(item);
                         });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, context,
                         [doubleClicked = handlers.doubleClicked](QTreeWidgetItem *item) {
                             if (doubleClicked)
                                 doubleClicked(item);
                         });
        attachPopupMenu(tree, handlers.popupMenu, context);
    }
    if (flags & kResultTreeSource) {
        tree->setRootIsDecorated(false);
        QFont font(QStringLiteral("Courier New"), 10);
        // Lets Qt pick another typewriter font where the named one is not installed.
        font.setStyleHint(QFont::TypeWriter);
        tree->setFont(font);
        // Builds on the same palette object, so the inactive selection colours set above are kept.
        palette.setColor(QPalette::Text, QColor(0, 0, 128));
        tree->setPalette(palette);
    }
}

} // namespace

QObject *freshSetupContext(QObject *control)
{
    static constexpr const char *kName = "tessalineSetup";
    // Deleting the old context at once ends its connections and destroys the objects it owns; on
    // the first setup nothing is found and the delete does nothing. Only direct children are
    // searched, so the context of a control nested inside this one survives.
    delete control->findChild<QObject *>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly);
    auto *context = new QObject(control);
    context->setObjectName(QString::fromLatin1(kName));
    return context;
}

void SetupDockablePanel(QDockWidget *panel)
{
    if (panel == nullptr || !IsNon96Dpi())
        return;
    // Null while the dock widget draws its own title bar, so only a custom one is limited in
    // height.
    if (QWidget *titleBar = panel->titleBarWidget())
        titleBar->setMaximumHeight(ScaleForDpi(19));
}

void SetupListView(QAbstractItemView *view)
{
    if (view == nullptr)
        return;
    view->setMouseTracking(false);
    // With hover and mouse tracking both off, rows are not redrawn merely because the mouse passes
    // over them.
    view->viewport()->setAttribute(Qt::WA_Hover, false);
}

int SetupTabControl(QWidget *control, uint32_t flags)
{
    QTabBar *bar = qobject_cast<QTabBar *>(control);
    // Either a bare tab bar or a whole QTabWidget is accepted. Null or any other widget leaves bar
    // null and gives -1.
    if (auto *tabs = qobject_cast<QTabWidget *>(control))
        bar = tabs->tabBar();
    if (bar == nullptr)
        return -1;
    if (flags & (kTabsOnTop | kTabsSlanted)) {
        setTabBarShape(control, bar, flags & kTabsOnTop, flags & kTabsSlanted);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Light));
        bar->setPalette(palette);
        // Needed for the Window colour set above to show: a child widget does not fill its
        // background by default.
        bar->setAutoFillBackground(true);
    }
    if (flags & kTabsOnTop)
        bar->setAttribute(Qt::WA_Hover, true);
    return 0;
}

void SetupDocumentTabControl(QTabBar *tabBar, uint32_t flags, const DocumentTabSetup &setup)
{
    if (tabBar == nullptr)
        return;
    if (flags & kDocumentTabsFirstSetup) {
        // The earlier handlers are disconnected here, before the tabs are removed, and the new
        // ones are connected only afterwards. Emptying the bar therefore reports no change of tab
        // to either set.
        QObject *context = freshSetupContext(tabBar);
        while (tabBar->count() > 0)
            tabBar->removeTab(tabBar->count() - 1);
        tabBar->setShape(QTabBar::RoundedSouth);
        tabBar->setAttribute(Qt::WA_Hover, true);
        // Clicking a tab leaves the keyboard focus where it was.
        tabBar->setFocusPolicy(Qt::NoFocus);
        tabBar->setDocumentMode(true);
        tabBar->setDrawBase(true);
        tabBar->setExpanding(false);
        QObject::connect(tabBar, &QTabBar::currentChanged, context,
                         [changed = setup.changed](int index) {
                             if (changed)
                                 changed(index);
                         });
        QObject::connect(tabBar, &QTabBar::tabBarClicked, context,
                         [pressed = setup.pressed](int index) {
                             // The signal does not say which button was used, so the buttons held
                             // down at that moment are passed along. The index is -1 when the
                             // press hits no tab.
                             if (pressed)
                                 pressed(index, QGuiApplication::mouseButtons());
                         });
        attachPopupMenu(tabBar, setup.popupMenu, context);
        // A first setup also runs the part below, whether or not the caller asked for recolouring.
        flags |= kDocumentTabsRecolour;
    }
    if (flags & kDocumentTabsRecolour) {
        QPalette palette = tabBar->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Light));
        tabBar->setPalette(palette);
        tabBar->setAutoFillBackground(true);
        // A tab bar has one row: "multi-line" keeps every tab in view by eliding captions.
        tabBar->setUsesScrollButtons(!setup.multiLine);
        tabBar->setElideMode(setup.multiLine ? Qt::ElideRight : Qt::ElideNone);
    }
}

void SetupShellList(QTreeView *list, const ShellListHandlers &handlers)
{
    if (list == nullptr)
        return;
    QObject *context = freshSetupContext(list);
    QFileSystemModel *model =
        readOnlyFileModel(list, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with the next line this keeps the view a flat list: folders get no expand arrows
    // and cannot be unfolded in place.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setFocusPolicy(Qt::ClickFocus);
    list->header()->setVisible(true);
    QObject::connect(list, &QTreeView::doubleClicked, context,
                     [model, open = handlers.open](const QModelIndex &index) {
                         if (open && index.isValid())
                             open(QStringList{model->filePath(index)});
                     });
    takeDropsForOpening(list, handlers.open, context);
    attachPopupMenu(list, handlers.popupMenu, context);
}

void SetupShellTree(QTreeView *tree, const ShellTreeHandlers &handlers)
{
    if (tree == nullptr)
        return;
    QObject *context = freshSetupContext(tree);
    QFileSystemModel *model =
        readOnlyFileModel(tree, QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setFocusPolicy(Qt::ClickFocus);
    tree->setHeaderHidden(true);
    // Leaves only column 0, the name; the model's other columns make no sense in a folder tree
    // without a header.
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
    // The selection model comes into being with the view's model, so readOnlyFileModel has to run
    // first. Giving the view another model later would replace it and leave this connection on the
    // old one.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, context,
                     [model, changed = handlers.changed](const QModelIndex &current) {
                         if (changed && current.isValid())
                             changed(model->filePath(current));
                     });
    takeDropsForOpening(tree, handlers.open, context);
}

void SetupMenuBarToolbar(QToolBar *toolbar, uint32_t flags)
{
    if (toolbar == nullptr)
        return;
    // Only menu toolbars are changed here: they can be moved between the window's edges but not
    // float. The margins below are scaled for other toolbars too.
    if (flags & (kToolbarMainMenu | kToolbarWindowMenu)) {
        toolbar->setFloatable(false);
        toolbar->setMovable(true);
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    ScaleToolbarMargins(toolbar);
}

int SetupResultTreeView(QTreeWidget *tree, uint32_t flags, int itemHeight,
                        const ResultTreeHandlers &handlers)
{
    if (flags & kResultTreeAllOfMainWindow) {
        // Matched to mainWindowTrees by position, so both must keep the same order. Each tree gets
        // just its one role; other bits in flags are not passed on, and the tree argument is
        // ignored. Missing trees are skipped and the result is still 0.
        const uint32_t roles[] = {kResultTreeMessages, kResultTreeStyles, kResultTreeAccessibility};
        for (size_t i = 0; i < handlers.mainWindowTrees.size(); ++i) {
            if (handlers.mainWindowTrees[i] != nullptr)
                setupOneResultTree(handlers.mainWindowTrees[i], roles[i], itemHeight, handlers);
        }
        return 0;
    }
    if (tree == nullptr)
        return -1;
    setupOneResultTree(tree, flags, itemHeight, handlers);
    return 0;
}
