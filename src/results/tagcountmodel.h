#pragma once

#include "results/sortabletablemodel.h"

#include <cstdint>
#include <string>
#include <vector>

// The tag-count list of the Structure tab: "Element", "Used", "Start", "End", "Percent", the
// counts right-aligned.
class TagCountModel : public SortableTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        std::u16string element;
        int32_t used = 0;
        int32_t start = 0;
        int32_t end = 0;
        std::u16string percent; // tagCountPercent(start, end)
    };

    using SortableTableModel::SortableTableModel;

    void clear();
    void setRows(std::vector<Row> rows);
    const std::vector<Row> &rows() const { return m_rows; }
    // Orders the rows by a tag-count sort-state word.
    void sortByState(uint32_t state);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static std::u16string cellText(const Row &row, int column);

    std::vector<Row> m_rows;
};
