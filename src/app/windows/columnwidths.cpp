/*
 * Converts the column widths and sort order of a tree view to an integer-list text and back.
 * Saving reads the view into a ColumnLayout and writes that out as numbers; restoring parses the
 * numbers, lets columnLayoutToApply sort out unusable values, and changes the view only where a
 * usable one remains.
 */
#include "app/windows/columnwidths.h"

#include "foundation/intstorew.h"
#include "foundation/strstoreexw.h"

#include <QHeaderView>
#include <QTreeView>

#include <cstdlib>

namespace {

constexpr uint32_t kFirstWidth = 3;

} // namespace

ColumnLayout columnLayoutOf(const QTreeView *list)
{
    ColumnLayout layout;
    const QHeaderView *header = list->header();
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0) {
        // Counting from 1 leaves 0 free for "not sorted" and lets the first column carry a sign:
        // section 2 in descending order becomes -3.
        const int column = header->sortIndicatorSection() + 1;
        layout.sortColumn = header->sortIndicatorOrder() == Qt::AscendingOrder ? column : -column;
    }
    for (int column = 0; column < header->count(); ++column)
        layout.widths.push_back(list->columnWidth(column));
    return layout;
}

ColumnLayout columnLayoutToApply(const ColumnLayout &stored, int columnCount, int dpi)
{
    ColumnLayout apply;
    if (stored.sortColumn != 0 && stored.sortColumn >= -columnCount &&
        stored.sortColumn <= columnCount)
        apply.sortColumn = stored.sortColumn;
    const int narrowest = ScaleForDpi(5, dpi);
    const int widest = ScaleForDpi(1024, dpi);
    for (size_t column = 0; column < stored.widths.size() && int(column) < columnCount; ++column) {
        const int width = stored.widths[column];
        // A refused width becomes -1 instead of being left out, so that later widths keep their
        // column. At 96 dpi, 5 and 1024 are refused while 6 and 1023 pass; a hidden column, saved
        // as 0, is refused too.
        apply.widths.push_back(width > narrowest && width < widest ? width : -1);
    }
    return apply;
}

void SaveColumnWidths(const QTreeView *list, StrStoreExW &text)
{
    if (list == nullptr)
        return;
    const ColumnLayout layout = columnLayoutOf(list);
    IntStoreW values;
    values.append(layout.sortColumn);
    values.append(-1);
    values.append(-1);
    for (int width : layout.widths)
        values.append(width);
    text.setIntList(values);
}

void RestoreColumnWidths(QTreeView *list, StrStoreExW &text, int dpi)
{
    if (list == nullptr || text.isEmpty())
        return;
    IntStoreW values;
    if (text.getIntList(values) < 0) {
        text.clear(true);
        return;
    }
    const int columnCount = list->header()->count();
    // More than four values means the sort column, the two reserved ones and at least two widths.
    if (values.getCount() <= 4 || columnCount <= 3)
        return;
    ColumnLayout stored;
    stored.sortColumn = values[0];
    for (uint32_t i = kFirstWidth; i < values.getCount(); ++i)
        stored.widths.push_back(values[i]);
    const ColumnLayout apply = columnLayoutToApply(stored, columnCount, dpi);
    // Undoes the count from 1: -3 sorts section 2 in descending order.
    if (apply.sortColumn != 0)
        list->sortByColumn(std::abs(apply.sortColumn) - 1,
                           apply.sortColumn > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    for (size_t column = 0; column < apply.widths.size(); ++column) {
        if (apply.widths[column] >= 0)
            list->setColumnWidth(int(column), apply.widths[column]);
    }
}
