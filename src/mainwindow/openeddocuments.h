#pragma once

#include "mainwindow/openedlistsort.h"

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTreeWidgetItem>

#include <cstdint>
#include <functional>

class QDockWidget;
class QMenu;
class QTreeView;
class QTreeWidget;
class fileinfoclass;

// The Open Documents panel: one row per open document with its icon, name, file type, result
// counts and full name, kept in step by the document model's calls, sorted by the column the
// user clicked (the state persists as OpenedFilesSortBy). The rows refer to documents they do
// not own; every path that deletes a document removes its rows first.
class OpenedDocumentsPanel : public QObject
{
    Q_OBJECT

public:
    // What the panel's clicks and popup do; each gets the row's document (never null).
    struct Handlers
    {
        std::function<void(fileinfoclass *)> select;
        std::function<void(fileinfoclass *)> save;
        std::function<void(fileinfoclass *)> close;
        std::function<void(fileinfoclass *)> copyPath;
        std::function<bool(fileinfoclass *)> isEditable;
        std::function<void()> focusEditor;
    };

    // updateOpenedListDocument flags.
    static constexpr uint32_t kAdd = 0x1;
    static constexpr uint32_t kRemove = 0x2;
    static constexpr uint32_t kUpdate = 0x4;
    static constexpr uint32_t kSort = 0x8;

    // Fills the dock with the list (OpenedListView) and its popup (OpenDocsPopup).
    OpenedDocumentsPanel(QDockWidget *dock, Handlers handlers);
    ~OpenedDocumentsPanel() override;

    // Both made when first asked for, if not before.
    QTreeWidget *list();
    QMenu *popup();

    // kAdd a row; kRemove every row of the document; kUpdate the rows of the document (a row
    // added, in sorted place, when it has none); kSort afterwards.
    void updateOpenedListDocument(fileinfoclass *document, uint32_t flags);
    // Appends a row; kSort sorts afterwards.
    void addOpenedListDocument(fileinfoclass *document, uint32_t flags);
    // The rows of the old document show the new one; flags bit 1 refreshes them.
    void replaceOpenedListDocument(fileinfoclass *oldDocument, fileinfoclass *newDocument,
                                   uint32_t flags);
    // One row per open document, in list order, then sorted; while the panel is hidden only
    // with flags bit 1. Returns 0.
    int rebuildOpenedListView(uint32_t flags);
    // With flags bit 1 the column was clicked and changes the state first (-1 for no column);
    // then the rows are sorted. Returns 0.
    int sortOpenedListView(int column, uint32_t flags);

    // Handlers of the list and its popup.
    void OpenedListViewClick();
    void OpenedListViewColumnClick(int column);
    void OpenedRefreshClick();
    void OpenedAutoSizeClick();
    void OpenDocsPopupPopup();

    // The row of the document becomes the selected one (none selected when it has no row).
    void selectRowOf(fileinfoclass *document);
    // The document of the selected row; null when none.
    fileinfoclass *selectedDocument() const;
    // The documents of the rows, top to bottom.
    QList<fileinfoclass *> rowDocuments() const;

private:
    void makeList();
    // The rows, in the list or kept until it is made.
    int rowCount() const;
    QTreeWidgetItem *rowAt(int index) const;
    int rowIndex(QTreeWidgetItem *item) const;
    QTreeWidgetItem *takeRow(int index);
    void insertRow(int index, QTreeWidgetItem *item);
    void appendRows(const QList<QTreeWidgetItem *> &items);
    void deleteRow(QTreeWidgetItem *item);
    void clearRows();
    // The selection and the current row, kept as the list keeps them (a single-selection list
    // moves the current row, and the selection with it, to a neighbour of a removed current row).
    void forgetKeptRow(QTreeWidgetItem *item);
    QTreeWidgetItem *selectedRow() const;
    bool isSelectedRow(QTreeWidgetItem *item) const;
    void setRowSelected(QTreeWidgetItem *item, bool selected);
    void makeCurrent(QTreeWidgetItem *item);
    void clearSelection();
    uint32_t sortState() const;
    void setSortState(uint32_t state);
    OpenedRowTexts rowTexts(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *makeRow(fileinfoclass *document);
    void fillRow(QTreeWidgetItem *item, fileinfoclass *document);
    // Where a row belongs among the sorted rows (the rows are sorted under the state).
    int sortedPosition(const QTreeWidgetItem *item) const;
    QIcon iconFor(fileinfoclass *document);
    void removeRows(fileinfoclass *document);

    Handlers m_handlers;
    QPointer<QDockWidget> m_dock;
    QTreeWidget *m_list = nullptr;             // owned by the dock; null until made
    QTreeView *m_standIn = nullptr;            // the dock's until the list is made
    QMenu *m_popup = nullptr;                  // owned by the list
    QTreeWidgetItem m_keptRows;                // the rows as its children until the list is made
    QTreeWidgetItem *m_keptCurrent = nullptr;  // of m_keptRows' children
    QList<QTreeWidgetItem *> m_keptSelection;  // of them too, in the order they were selected
    QMultiHash<fileinfoclass *, QTreeWidgetItem *> m_rows;
    QHash<const QTreeWidgetItem *, fileinfoclass *> m_documentOfRow;
    QFileIconProvider m_icons;
    QHash<QString, QIcon> m_iconsBySuffix;
    uint32_t m_localSortState = OpenedSort::kName | OpenedSort::kAscending;
};
