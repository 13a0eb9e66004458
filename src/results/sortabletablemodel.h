#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

// A table model whose rows are put in a new order in place, the views' selection and current
// row following their rows.
class SortableTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // order[i]: the old row that becomes row i.
    template <typename Row>
    void reorderRows(std::vector<Row> &rows, const std::vector<uint32_t> &order);

private:
    void movePersistentRows(const std::vector<int> &newRowOf);
};

template <typename Row>
void SortableTableModel::reorderRows(std::vector<Row> &rows, const std::vector<uint32_t> &order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<Row> sorted;
    sorted.reserve(order.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        sorted.push_back(rows[order[i]]);
        newRowOf[order[i]] = int(i);
    }
    rows = std::move(sorted);
    movePersistentRows(newRowOf);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
