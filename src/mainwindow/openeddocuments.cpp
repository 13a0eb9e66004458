/*
 * Shows the open documents in a dock as rows of a tree widget, with a popup menu and sorting by
 * column. The widget can be built late: until makeList runs, the rows live as children of
 * m_keptRows with a current row and a selection of their own, and small row helpers hide which of
 * the two stores is in use. m_rows leads from a document to its rows and m_documentOfRow back, so
 * both maps must change together. Sorting compares the texts that fillRow wrote, and commands go
 * out through m_handlers.
 */
#include "mainwindow/openeddocuments.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "mainwindow/paneldock.h"
#include "model/fileinfoclass.h"

#include <QCollator>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// The header labels and kDesignWidths follow this order. kColumnCount stays last, since it sizes
// the width array and bounds the column loops.
enum Column { kNameColumn, kParserColumn, kResultsColumn, kFullNameColumn, kColumnCount };
constexpr int kDesignWidths[kColumnCount] = {130, 60, 55, 500};

// getFileName forms of the rows.
constexpr uint32_t kRowCaption = fileinfoclass::kNameTabCaption;
constexpr uint32_t kRowFullName = 10;

QString fileName(const fileinfoclass &document, uint32_t flags)
{
    StrStoreW name;
    document.getFileName(name, flags);
    return toQString(name);
}

QCollator localeCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

// Null while the program object or its runtime does not exist, so callers have to test the result.
PointerArrayManagerT<fileinfoclass> *openDocuments()
{
    return (prg != nullptr && prg->runtime != nullptr) ? prg->runtime->documents.get() : nullptr;
}

} // namespace

OpenedDocumentsPanel::OpenedDocumentsPanel(QDockWidget *dock, Handlers handlers)
    : QObject(dock), m_handlers(std::move(handlers)), m_dock(dock)
{
    auto *panel = dynamic_cast<PanelDock *>(dock);
    if (panel == nullptr) {
        // A dock of another kind has no content maker to call later, so the list is made at once.
        // m_handlers and m_dock are already set here, and makeList needs both.
        makeList();
        return;
    }
    // Guarded, so that the panel may go first and its dock never calls it then.
    panel->setContentMaker([self = QPointer<OpenedDocumentsPanel>(this)] {
        if (self != nullptr)
            self->makeList();
    });
    // A hidden panel is measured too (the saved layout records its smallest size): until the
    // list is made, a bare view of the list's kind stands in for it, with its sizes.
    m_standIn = new QTreeView(panel);
    panel->setWidget(m_standIn);
}

// Deleted with its dock (its parent), the dock is no dock any more by now: it is not touched.
OpenedDocumentsPanel::~OpenedDocumentsPanel() = default;

QTreeWidget *OpenedDocumentsPanel::list()
{
    makeList();
    return m_list;
}

QMenu *OpenedDocumentsPanel::popup()
{
    makeList();
    return m_popup;
}

// Builds the list and its popup once, then moves the kept rows, the current row and the selection
// into it. Later calls return at once, and without a dock nothing is made.
void OpenedDocumentsPanel::makeList()
{
    if (m_list != nullptr || m_dock == nullptr)
        return;
    if (auto *panel = dynamic_cast<PanelDock *>(m_dock.data()))
        panel->setContentMaker(nullptr);
    QDockWidget *dock = m_dock;
    m_list = new QTreeWidget(dock);
    m_list->setObjectName(QStringLiteral("OpenedListView"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The panel orders the rows itself. With Qt's own sorting on, the positions given to
    // insertTopLevelItem might not hold.
    m_list->setSortingEnabled(false);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Parser"),
                             QStringLiteral("Results"), QStringLiteral("Full Name")});
    for (int column = 0; column < kColumnCount; ++column)
        m_list->setColumnWidth(column, kDesignWidths[column]);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { OpenedListViewClick(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OpenedListViewColumnClick(column); });

    m_popup = new QMenu(m_list);
    m_popup->setObjectName(QStringLiteral("OpenDocsPopup"));
    auto addItem = [this](const char *name, const QString &caption, auto handler) {
        QAction *action = m_popup->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Wraps a handler for the selected document. The document is looked up when the action is
    // triggered, but the handler is copied now, so a later change to m_handlers does not reach the
    // menu.
    auto onSelected = [this](const std::function<void(fileinfoclass *)> &handler) {
        return [this, handler] {
            if (fileinfoclass *document = selectedDocument(); document != nullptr && handler)
                handler(document);
        };
    };
    addItem("OpenedSave", QStringLiteral("&Save"), onSelected(m_handlers.save));
    addItem("OpenedClose", QStringLiteral("&Close"), onSelected(m_handlers.close));
    addItem("OpenedCopyPath", QStringLiteral("Copy as Path"), onSelected(m_handlers.copyPath));
    m_popup->addSeparator();
    addItem("OpenedRefresh", QStringLiteral("&Refresh"), [this] { OpenedRefreshClick(); });
    addItem("OpenedAutoSize", QStringLiteral("&AutoSize Columns"),
            [this] { OpenedAutoSizeClick(); });
    connect(m_popup, &QMenu::aboutToShow, this, [this] { OpenDocsPopupPopup(); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates, so the viewport has to map
    // it; mapped by the list, the popup would be off by the height of the header.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_list->viewport()->mapToGlobal(at)); });
    dock->setWidget(m_list);
    delete std::exchange(m_standIn, nullptr);
    // takeChildren detaches the rows from m_keptRows, so that the list can own them. They must be
    // in the list before one of them can be made current or selected.
    m_list->addTopLevelItems(m_keptRows.takeChildren());
    // NoUpdate leaves the selection alone, because a kept current row need not be selected; the
    // selection follows from its own list.
    if (QTreeWidgetItem *current = std::exchange(m_keptCurrent, nullptr))
        m_list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem *selected : std::exchange(m_keptSelection, {}))
        selected->setSelected(true);
}

// This and the row helpers below work on the list once it exists and on m_keptRows before that, so
// their callers need not ask which one holds the rows.
int OpenedDocumentsPanel::rowCount() const
{
    return m_list != nullptr ? m_list->topLevelItemCount() : m_keptRows.childCount();
}

QTreeWidgetItem *OpenedDocumentsPanel::rowAt(int index) const
{
    return m_list != nullptr ? m_list->topLevelItem(index) : m_keptRows.child(index);
}

int OpenedDocumentsPanel::rowIndex(QTreeWidgetItem *item) const
{
    return m_list != nullptr ? m_list->indexOfTopLevelItem(item) : m_keptRows.indexOfChild(item);
}

// Drops the references to a kept row that is about to leave. The item must still be a child of
// m_keptRows, because its neighbour is found through its index.
void OpenedDocumentsPanel::forgetKeptRow(QTreeWidgetItem *item)
{
    m_keptSelection.removeAll(item);
    if (item != m_keptCurrent)
        return;
    // The row after it becomes current and selected, else the one before; none when it was
    // the last row.
    const int index = m_keptRows.indexOfChild(item);
    const int count = m_keptRows.childCount();
    m_keptCurrent = nullptr;
    // With three rows, removing the current one at index 0 makes index 1 current, and so does
    // removing it at index 2.
    if (count > 1)
        makeCurrent(m_keptRows.child(index + 1 < count ? index + 1 : index - 1));
}

// The row passes to the caller, who must insert it again or delete it; the two maps still know it.
QTreeWidgetItem *OpenedDocumentsPanel::takeRow(int index)
{
    if (m_list != nullptr)
        return m_list->takeTopLevelItem(index);
    forgetKeptRow(m_keptRows.child(index));
    return m_keptRows.takeChild(index);
}

void OpenedDocumentsPanel::insertRow(int index, QTreeWidgetItem *item)
{
    if (m_list != nullptr)
        m_list->insertTopLevelItem(index, item);
    else
        m_keptRows.insertChild(index, item);
}

void OpenedDocumentsPanel::appendRows(const QList<QTreeWidgetItem *> &items)
{
    if (m_list != nullptr)
        m_list->addTopLevelItems(items);
    else
        m_keptRows.addChildren(items);
}

void OpenedDocumentsPanel::deleteRow(QTreeWidgetItem *item)
{
    // This has to come before the delete: afterwards the item's index could not be found, and the
    // kept pointers would dangle.
    if (m_list == nullptr)
        forgetKeptRow(item);
    delete item; // leaves the list, or the kept rows
}

// Deletes the rows but leaves m_rows and m_documentOfRow alone, so the caller has to clear them
// before they are used again.
void OpenedDocumentsPanel::clearRows()
{
    if (m_list != nullptr) {
        m_list->clear();
        return;
    }
    m_keptCurrent = nullptr;
    m_keptSelection.clear();
    qDeleteAll(m_keptRows.takeChildren());
}

QTreeWidgetItem *OpenedDocumentsPanel::selectedRow() const
{
    if (m_list == nullptr)
        return m_keptSelection.value(0);
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool OpenedDocumentsPanel::isSelectedRow(QTreeWidgetItem *item) const
{
    return m_list != nullptr ? item->isSelected() : m_keptSelection.contains(item);
}

void OpenedDocumentsPanel::setRowSelected(QTreeWidgetItem *item, bool selected)
{
    if (m_list != nullptr)
        item->setSelected(selected);
    else if (!selected)
        m_keptSelection.removeAll(item);
    else if (!m_keptSelection.contains(item))
        m_keptSelection.append(item);
}

// In a single selection list setCurrentItem also selects the row, so the kept form replaces the
// selection together with the current row.
void OpenedDocumentsPanel::makeCurrent(QTreeWidgetItem *item)
{
    if (m_list != nullptr) {
        m_list->setCurrentItem(item);
        return;
    }
    m_keptCurrent = item;
    m_keptSelection = {item};
}

void OpenedDocumentsPanel::clearSelection()
{
    if (m_list != nullptr)
        m_list->clearSelection();
    else
        m_keptSelection.clear();
}

// The stored setting wins whenever it exists; the local copy serves when there is none.
uint32_t OpenedDocumentsPanel::sortState() const
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        return static_cast<uint32_t>(prg->interfaceSettings->OpenedFilesSortBy);
    return m_localSortState;
}

void OpenedDocumentsPanel::setSortState(uint32_t state)
{
    m_localSortState = state;
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        prg->interfaceSettings->OpenedFilesSortBy = static_cast<int32_t>(state);
}

OpenedRowTexts OpenedDocumentsPanel::rowTexts(const QTreeWidgetItem *item) const
{
    return {item->text(kNameColumn), item->text(kParserColumn), item->text(kResultsColumn),
            item->text(kFullNameColumn)};
}

QIcon OpenedDocumentsPanel::iconFor(fileinfoclass *document)
{
    // Icons come from the file's type, so one lookup serves every file with the suffix; a
    // document without a file shows the icon of a text file.
    QString path = document->isRealFile() ? toQString(document->path) : QString();
    QString suffix = QFileInfo(path).suffix().toLower();
    if (path.isEmpty()) {
        path = QStringLiteral("untitled.txt");
        suffix = QStringLiteral("txt");
    }
    // The suffix is in lower case, so "A.HTM" and "b.htm" share one entry, and documents without a
    // file share the one for "txt".
    auto known = m_iconsBySuffix.constFind(suffix);
    if (known != m_iconsBySuffix.constEnd())
        return *known;
    QIcon icon = m_icons.icon(QFileInfo(path));
    if (icon.isNull())
        icon = m_icons.icon(QFileInfo(QStringLiteral("untitled.txt")));
    if (icon.isNull())
        icon = m_icons.icon(QAbstractFileIconProvider::File);
    m_iconsBySuffix.insert(suffix, icon);
    return icon;
}

void OpenedDocumentsPanel::fillRow(QTreeWidgetItem *item, fileinfoclass *document)
{
    item->setIcon(kNameColumn, iconFor(document));
    item->setText(kNameColumn, fileName(*document, kRowCaption));
    item->setText(kParserColumn, toQString(document->getFileTypeName()));
    const StrStoreW *counts = document->getString(fileinfoclass::kStringCounts);
    item->setText(kResultsColumn, counts != nullptr ? toQString(*counts) : QString());
    item->setText(kFullNameColumn, fileName(*document, kRowFullName));
}

// Enters the row in both maps but does not place it: the caller has to put it into the list or the
// kept rows.
QTreeWidgetItem *OpenedDocumentsPanel::makeRow(fileinfoclass *document)
{
    auto *item = new QTreeWidgetItem();
    fillRow(item, document);
    m_rows.insert(document, item);
    m_documentOfRow.insert(item, document);
    return item;
}

// Binary search for the first row that the item sorts before; the rows must already be in order.
// With names sorted upwards and rows a, c, c, e, a new c first meets the c at index 2, which moves
// low to 3, then sorts before e, which sets high to 3, so it goes to index 3.
int OpenedDocumentsPanel::sortedPosition(const QTreeWidgetItem *item) const
{
    const QCollator collator = localeCollator();
    const uint32_t state = sortState();
    const OpenedRowTexts texts = rowTexts(item);
    // After the rows it does not sort before: equal rows keep their order of arrival.
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const QTreeWidgetItem *row = rowAt(middle);
        if (row != item && compareOpenedRows(texts, rowTexts(row), state, collator) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Does not look for an existing row: adding a document twice gives it two rows, and updating or
// removing it then covers both.
void OpenedDocumentsPanel::addOpenedListDocument(fileinfoclass *document, uint32_t flags)
{
    if (document == nullptr)
        return;
    appendRows({makeRow(document)});
    if (flags & kSort)
        sortOpenedListView(-1, 0);
}

void OpenedDocumentsPanel::removeRows(fileinfoclass *document)
{
    // Copied first, since the next line empties the map entry. Both maps forget a row before it is
    // deleted, so no lookup can return a deleted item.
    const QList<QTreeWidgetItem *> rows = m_rows.values(document);
    m_rows.remove(document);
    for (QTreeWidgetItem *item : rows) {
        m_documentOfRow.remove(item);
        deleteRow(item);
    }
}

// The flags are worked through in a fixed order: add, remove, update, sort. With kUpdate a
// document that has no row gets one, put at its sorted place.
void OpenedDocumentsPanel::updateOpenedListDocument(fileinfoclass *document, uint32_t flags)
{
    if (document == nullptr)
        return;
    // Painting is held back until the end; a return added in between would leave the list frozen.
    if (m_list != nullptr)
        m_list->setUpdatesEnabled(false);
    if (flags & kAdd)
        addOpenedListDocument(document, 0);
    if (flags & kRemove)
        removeRows(document);
    bool sorted = false;
    if (flags & kUpdate) {
        const QList<QTreeWidgetItem *> rows = m_rows.values(document);
        for (QTreeWidgetItem *item : rows) {
            fillRow(item, document);
            // The other rows are in order: moving the changed ones sorts the list.
            if ((flags & kSort) && !(flags & kAdd)) {
                // The row has to be out before sortedPosition runs: the index it returns counts
                // the other rows only, which is what insertRow then needs.
                const int row = rowIndex(item);
                const bool selected = isSelectedRow(item);
                takeRow(row);
                insertRow(sortedPosition(item), item);
                setRowSelected(item, selected);
                sorted = true;
            }
        }
        if (rows.isEmpty()) {
            QTreeWidgetItem *item = makeRow(document);
            insertRow(sortedPosition(item), item);
        }
    }
    // A row just added sits unsorted at the end, so kAdd skips the moves above and the whole list
    // is sorted here.
    if ((flags & kSort) && !sorted)
        sortOpenedListView(-1, 0);
    if (m_list != nullptr)
        m_list->setUpdatesEnabled(true);
}

// The rows stay where they are and only change their document in the maps. Without flag 1 they go
// on showing their old texts and icon.
void OpenedDocumentsPanel::replaceOpenedListDocument(fileinfoclass *oldDocument,
                                                     fileinfoclass *newDocument, uint32_t flags)
{
    if (oldDocument == nullptr || newDocument == nullptr || oldDocument == newDocument)
        return;
    const QList<QTreeWidgetItem *> rows = m_rows.values(oldDocument);
    m_rows.remove(oldDocument);
    for (QTreeWidgetItem *item : rows) {
        m_rows.insert(newDocument, item);
        m_documentOfRow.insert(item, newDocument);
    }
    if (flags & 1)
        updateOpenedListDocument(newDocument, kUpdate);
}

// Unless flag 1 forces it, a hidden dock is skipped and its rows stay as they were. The selection
// does not survive a rebuild, because clearRows drops it before the sort can note it.
int OpenedDocumentsPanel::rebuildOpenedListView(uint32_t flags)
{
    if (!(flags & 1) && (m_dock == nullptr || !m_dock->isVisible()))
        return 0;
    if (m_list != nullptr)
        m_list->setUpdatesEnabled(false);
    clearRows();
    m_rows.clear();
    m_documentOfRow.clear();
    if (const PointerArrayManagerT<fileinfoclass> *documents = openDocuments()) {
        QList<QTreeWidgetItem *> rows;
        for (uint32_t i = 0; i < documents->getCount(); ++i)
            if (fileinfoclass *document = documents->getAt(i))
                rows.append(makeRow(document));
        appendRows(rows);
    }
    sortOpenedListView(-1, 0);
    if (m_list != nullptr)
        m_list->setUpdatesEnabled(true);
    return 0;
}

// With flag 1 a click on the column changes the sort state first, and a negative column returns -1
// with nothing changed. Without it the column is ignored and the rows are sorted by the present
// state.
int OpenedDocumentsPanel::sortOpenedListView(int column, uint32_t flags)
{
    if (flags & 1) {
        if (column < 0)
            return -1;
        setSortState(openedSortAfterClick(sortState(), column));
    }
    const uint32_t state = sortState();
    const QCollator collator = localeCollator();
    // Noted as a document before the rows are taken out, because taking them loses the selection.
    fileinfoclass *selected = selectedDocument();
    QList<QTreeWidgetItem *> rows;
    // Taken from the end, so no remaining row shifts, then reversed: A, B, C come out as C, B, A
    // and are back in order for the stable sort, which keeps equal rows in their places.
    while (rowCount() > 0)
        rows.append(takeRow(rowCount() - 1));
    std::reverse(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return compareOpenedRows(rowTexts(a), rowTexts(b), state, collator) < 0;
                     });
    appendRows(rows);
    if (selected != nullptr)
        if (QTreeWidgetItem *item = m_rows.value(selected))
            makeCurrent(item);
    return 0;
}

void OpenedDocumentsPanel::selectRowOf(fileinfoclass *document)
{
    QTreeWidgetItem *item = m_rows.value(document);
    if (item == nullptr) {
        clearSelection();
        return;
    }
    makeCurrent(item);
    // Scrolling lays every row out: only for a list that is seen.
    if (m_list != nullptr && m_list->isVisible())
        m_list->scrollToItem(item);
}

// Null without a selection, and also while there is no document manager to check the row's
// document against.
fileinfoclass *OpenedDocumentsPanel::selectedDocument() const
{
    const QTreeWidgetItem *selected = selectedRow();
    if (selected == nullptr)
        return nullptr;
    fileinfoclass *document = m_documentOfRow.value(selected);
    // A row outlives its document only through a missed removal: never hand such a one on.
    const PointerArrayManagerT<fileinfoclass> *documents = openDocuments();
    return (documents != nullptr && documents->containsPointer(document)) ? document : nullptr;
}

QList<fileinfoclass *> OpenedDocumentsPanel::rowDocuments() const
{
    QList<fileinfoclass *> documents;
    for (int i = 0; i < rowCount(); ++i)
        documents.append(m_documentOfRow.value(rowAt(i)));
    return documents;
}

void OpenedDocumentsPanel::OpenedListViewClick()
{
    if (fileinfoclass *document = selectedDocument(); document != nullptr && m_handlers.select)
        m_handlers.select(document);
}

void OpenedDocumentsPanel::OpenedListViewColumnClick(int column)
{
    sortOpenedListView(column, 1);
}

void OpenedDocumentsPanel::OpenedRefreshClick()
{
    rebuildOpenedListView(1);
    if (m_handlers.focusEditor)
        m_handlers.focusEditor();
}

void OpenedDocumentsPanel::OpenedAutoSizeClick()
{
    // Fit every column to its contents, then hold that width so later rows do not move it.
    makeList();
    for (int column = 0; column < kColumnCount; ++column)
        m_list->resizeColumnToContents(column);
    for (int column = 0; column < kColumnCount; ++column)
        if (const int width = m_list->columnWidth(column); width > 0)
            m_list->setColumnWidth(column, width);
}

void OpenedDocumentsPanel::OpenDocsPopupPopup()
{
    fileinfoclass *document = selectedDocument();
    const bool editable =
        document != nullptr && (!m_handlers.isEditable || m_handlers.isEditable(document));
    for (QAction *action : m_popup->actions()) {
        // The actions are recognised by the object names set in makeList, so a name changed there
        // must change here too. Refresh and AutoSize match neither test and stay enabled.
        const QString name = action->objectName();
        if (name == QLatin1String("OpenedClose") || name == QLatin1String("OpenedCopyPath"))
            action->setEnabled(document != nullptr);
        else if (name == QLatin1String("OpenedSave"))
            action->setEnabled(editable);
    }
}
