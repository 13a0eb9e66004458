/*
 * Tests the functions that set up lists, tab bars and result trees, and the text that stores
 * column widths. The column tests feed number lists to the restore function and read the widths
 * and sort mark back from a real view. The others run a setup function on a plain Qt widget, then
 * drive the widget and check what reaches the handlers. Handlers append to local lists, so a
 * doubled connection shows up as extra entries.
 */
#include "app/qstringadapter.h"
#include "app/windows/columnwidths.h"
#include "app/windows/controlsetup.h"
#include "foundation/intstorew.h"
#include "foundation/strstoreexw.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A four-column list whose widths start at 50.
struct FourColumnList
{
    // The model is attached before the widths are set, since the columns must exist by then. A
    // width still at 50 after a restore means the stored one was not applied.
    FourColumnList()
    {
        model.setColumnCount(4);
        view.setModel(&model);
        view.setSortingEnabled(true);
        for (int column = 0; column < 4; ++column)
            view.setColumnWidth(column, 50);
    }

    // Declared before the view so that it outlives it.
    QStandardItemModel model;
    QTreeView view;
};

// Order of the values: sort column, two more numbers, then one width per column from the fourth
// value on.
StrStoreExW listText(std::initializer_list<int> values)
{
    IntStoreW store;
    for (int value : values)
        store.append(value);
    StrStoreExW text;
    text.setIntList(store);
    return text;
}

} // namespace

TEST(ColumnWidths, StoredWidthsWithinLimitsAreApplied)
{
    struct Case
    {
        const char *name;
        StrStoreExW text;
        std::vector<int> widths;
    };
    // Each width is judged by itself: 5 and 1024 are dropped and leave 50, while 40 and 1023
    // beside them are applied. Surplus values are ignored. With a single width for four columns
    // nothing is applied, not even the 90 for the first.
    const Case cases[] = {
        {"all", listText({0, -1, -1, 100, 200, 300, 400}), {100, 200, 300, 400}},
        {"too narrow or wide", listText({0, -1, -1, 5, 40, 1023, 1024}), {50, 40, 1023, 50}},
        {"more values than columns", listText({0, -1, -1, 70, 70, 70, 70, 70}), {70, 70, 70, 70}},
        {"four values are too few", listText({0, -1, -1, 90}), {50, 50, 50, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FourColumnList list;
        // A copy, because the restore may clear the text it is given and the case is const.
        StrStoreExW text = c.text;
        RestoreColumnWidths(&list.view, text, 96);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(list.view.columnWidth(column), c.widths[column]);
    }
}

// The sort value counts columns from one and its sign gives the direction, which leaves zero free
// to mean no change. So -2 is column index 1, descending, and 5 would be index 4, outside the four
// columns, and leaves the sort as it was.
TEST(ColumnWidths, SortColumnZeroLeavesSortingAlone)
{
    FourColumnList list;
    list.view.sortByColumn(2, Qt::AscendingOrder);
    StrStoreExW keep = listText({0, -1, -1, 60, 60, 60, 60});
    RestoreColumnWidths(&list.view, keep, 96);
    EXPECT_EQ(list.view.header()->sortIndicatorSection(), 2);

    StrStoreExW descending = listText({-2, -1, -1, 60, 60, 60, 60});
    RestoreColumnWidths(&list.view, descending, 96);
    EXPECT_EQ(list.view.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.view.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    StrStoreExW outside = listText({5, -1, -1, 60, 60, 60, 60});
    RestoreColumnWidths(&list.view, outside, 96);
    EXPECT_EQ(list.view.header()->sortIndicatorSection(), 1);
}

TEST(ColumnWidths, SavedLayoutRestoresIntoAnotherList)
{
    FourColumnList saved;
    saved.view.setColumnWidth(1, 180);
    saved.view.sortByColumn(3, Qt::DescendingOrder);
    StrStoreExW text;
    SaveColumnWidths(&saved.view, text);
    // The 7 is the number of values that follow. Column index 3 sorted descending is stored as -(3
    // + 1) = -4, and the last four values are the widths, with 180 for the second column.
    EXPECT_EQ(toQString(text), QStringLiteral("1,7,-4,-1,-1,50,180,50,50,"));
    FourColumnList restored;
    RestoreColumnWidths(&restored.view, text, 96);
    EXPECT_EQ(restored.view.columnWidth(1), 180);
    EXPECT_EQ(restored.view.header()->sortIndicatorSection(), 3);
}

TEST(ColumnWidths, UnreadableTextIsResetOnce)
{
    FourColumnList list;
    StrStoreExW text;
    // Announces nine values but holds one. The caller's text is emptied, and the widths stay as
    // they were.
    text.setString(u"1,9,0,");
    RestoreColumnWidths(&list.view, text, 96);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(list.view.columnWidth(0), 50);
}

TEST(ShellList, DropOnlyOpensTheFiles)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The dropped file lies beside the shown folder, not in it, so a move or copy by the model
    // would be visible on disk.
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("shown")));
    const QString dropped = root.filePath(QStringLiteral("page.htm"));
    QFile file(dropped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QTreeView list;
    QStringList opened;
    SetupShellList(&list, {[&](const QStringList &paths) { opened += paths; }, nullptr});
    auto *model = qobject_cast<QFileSystemModel *>(list.model());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->isReadOnly());
    const QModelIndex folder = model->setRootPath(root.filePath(QStringLiteral("shown")));
    list.setRootIndex(folder);
    // Shown so that the viewport is laid out; its centre is the drop point below.
    list.show();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    // Even asked directly, the model does not move the file into the shown folder.
    EXPECT_FALSE(model->dropMimeData(&data, Qt::MoveAction, 0, 0, folder));

    const QPointF centre = QRectF(list.viewport()->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // Item views receive drags on their viewport, so the events go there, the enter before the
    // drop as in a real drag.
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(centre, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // Both actions are on offer, but copy must be reported: a drag source told that a move took
    // place may delete its file.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(opened, QStringList{dropped});
    EXPECT_TRUE(QFile::exists(dropped));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("shown/page.htm"))));
}

TEST(DocumentTabControl, SetUpTwiceConnectsOnce)
{
    QTabBar bar;
    bar.addTab(QStringLiteral("stale"));
    std::vector<int> changes;
    DocumentTabSetup setup;
    setup.changed = [&](int index) { changes.push_back(index); };
    SetupDocumentTabControl(&bar, kDocumentTabsFirstSetup, setup);
    SetupDocumentTabControl(&bar, kDocumentTabsFirstSetup, setup);
    EXPECT_EQ(bar.count(), 0);
    EXPECT_EQ(bar.shape(), QTabBar::RoundedSouth);
    // Drops whatever the two setups reported while removing the stale tab.
    changes.clear();
    bar.addTab(QStringLiteral("a"));
    bar.addTab(QStringLiteral("b"));
    bar.setCurrentIndex(1);
    // The first tab becomes current when added, giving 0; adding the second changes nothing, and
    // selecting it gives 1. A double connection would give 0, 0, 1, 1.
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));

    // A recolour alone keeps the tabs and applies the multi-line choice.
    setup.multiLine = true;
    SetupDocumentTabControl(&bar, kDocumentTabsRecolour, setup);
    EXPECT_EQ(bar.count(), 2);
    EXPECT_FALSE(bar.usesScrollButtons());
}

TEST(SetupTabControl, SideAndStyleByFlags)
{
    EXPECT_EQ(SetupTabControl(nullptr, kTabsOnTop), -1);
    QTabBar bar;
    bar.setShape(QTabBar::RoundedSouth);
    // Each call sets both side and style from its flags: without the top flag the tabs sit at the
    // bottom, and the later call without the slanted flag makes them rounded again.
    EXPECT_EQ(SetupTabControl(&bar, kTabsSlanted), 0);
    EXPECT_EQ(bar.shape(), QTabBar::TriangularSouth);
    SetupTabControl(&bar, kTabsOnTop);
    EXPECT_EQ(bar.shape(), QTabBar::RoundedNorth);
}

TEST(ResultTreeView, HandlersAndSourceLook)
{
    QTreeWidget tree;
    std::vector<QTreeWidgetItem *> changed;
    ResultTreeHandlers handlers;
    handlers.changed = [&](QTreeWidgetItem *item) { changed.push_back(item); };
    EXPECT_EQ(SetupResultTreeView(nullptr, kResultTreeMessages, 0, handlers), -1);
    EXPECT_EQ(SetupResultTreeView(&tree, kResultTreeMessages, 0, handlers), 0);
    auto *item = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("message")});
    tree.setCurrentItem(item);
    // Making an item current must reach the handler once.
    EXPECT_EQ(changed, std::vector<QTreeWidgetItem *>{item});
    EXPECT_EQ(tree.selectionMode(), QAbstractItemView::SingleSelection);

    QTreeWidget source;
    SetupResultTreeView(&source, kResultTreeSource, 20, handlers);
    EXPECT_FALSE(source.rootIsDecorated());
    // The size argument 20 comes out as 10 points.
    EXPECT_EQ(source.font().pointSize(), 10);

    QTreeWidget messages;
    QTreeWidget styles;
    // For the main window kind the trees come from the handlers, so a null tree argument is
    // accepted and the null entry in the list is skipped.
    handlers.mainWindowTrees = {&messages, &styles, nullptr};
    EXPECT_EQ(SetupResultTreeView(nullptr, kResultTreeAllOfMainWindow, 0, handlers), 0);
    new QTreeWidgetItem(&styles, QStringList{QStringLiteral("style")});
    styles.setCurrentItem(styles.topLevelItem(0));
    // One entry from the first tree and one from styles; no item was made current in the other two
    // trees.
    EXPECT_EQ(changed.size(), 2u);
}
