/*
 * Turns a column click into the next sort state and compares two rows under such a state. Nothing
 * is remembered between calls: the caller keeps the state and passes it in each time.
 */
#include "mainwindow/openedlistsort.h"

#include <QCollator>

namespace {

// An empty Results text sorts as the last text in either direction.
QString resultsKey(const QString &text, bool ascending)
{
    if (!text.isEmpty())
        return text;
    return ascending ? QStringLiteral("zzzzzz") : QStringLiteral("000000");
}

} // namespace

uint32_t openedSortAfterClick(uint32_t state, int column)
{
    using namespace OpenedSort;
    switch (column) {
    case 0:
        // From 0x3 (Name, ascending) the XOR gives 0x2, and the next click gives 0x3 again; the
        // key bit survives.
        return (state & kName) ? state ^ kAscending : kName | kAscending;
    case 1:
        return kParser | kAscending;
    case 2:
        return kResults;
    case 3:
        return kFullName | kAscending;
    default:
        return state;
    }
}

int compareOpenedRows(const OpenedRowTexts &a, const OpenedRowTexts &b, uint32_t state,
                      const QCollator &collator)
{
    using namespace OpenedSort;
    const bool ascending = (state & kAscending) != 0;
    // Descending swaps the operands, which is why resultsKey picks its filler by direction:
    // "000000" is lowest, so the swap puts it last.
    const OpenedRowTexts &first = ascending ? a : b;
    const OpenedRowTexts &second = ascending ? b : a;
    if (state & kName)
        return collator.compare(first.name, second.name);
    if (state & kParser)
        return collator.compare(first.parser, second.parser);
    if (state & kResults)
        return QString::compare(resultsKey(first.results, ascending),
                                resultsKey(second.results, ascending), Qt::CaseInsensitive);
    if (state & kFullName)
        return collator.compare(first.fullName, second.fullName);
    return 0;
}
