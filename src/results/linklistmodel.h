#pragma once

#include "results/resultimages.h"
#include "results/sortabletablemodel.h"


#include <cstdint>
#include <vector>

class EditorLinkStore_Loc;
class fileinfoclass;

// The Links list: "Order", "Link", "Absolute URL", "Status", "Type", "Bytes",
// "Content-Type" and "Comment" over the document's link records, texts made when a row is
// shown. The records belong to the document; the list is emptied before they go.
class LinkListModel : public SortableTableModel
{
    Q_OBJECT

public:
    static constexpr int kLinkRole = Qt::UserRole; // the row's EditorLinkStore_Loc (void*)
    static constexpr int kCommentColumn = 7;

    struct Row
    {
        EditorLinkStore_Loc *link; // not owned
        int32_t order;             // 1-based position in the document's link list
    };

    explicit LinkListModel(QObject *parent = nullptr);

    fileinfoclass *document() const { return m_document; }
    void clear();
    void setLinks(fileinfoclass *document, std::vector<Row> rows);
    // Orders the rows by a links sort-state word, keeping the selection's rows.
    void sortByState(uint32_t state);
    // Whether any row has a comment.
    bool hasComments() const;
    EditorLinkStore_Loc *linkAt(int row) const;
    // The row's 1-based position in the document's link list; 0 outside the rows.
    int32_t orderAt(int row) const;
    // The cell's text as the list shows it; empty outside the rows.
    std::u16string cellTextAt(int row, int column) const;

    // The image of a check status: bad 0, warning 1, not checked 2, good 3, other 2.
    static int statusImage(int status);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::u16string cellText(const Row &row, int column) const;

    fileinfoclass *m_document = nullptr; // not owned
    std::vector<Row> m_rows;
    ResultIcons m_icons;
};
