/*
 * Presents the targets of a list as table rows and keeps the tie between a row and its target in
 * both directions. m_rows holds the pointers in view order, and m_rowIndex is a reverse map built
 * on demand, which has to be invalidated whenever row numbers shift. bind and unbind write into
 * the target's display data, so a target must still be alive when its row is detached; forgetAll
 * is the way out when that is not certain. Structural changes run between Qt's begin and end calls
 * so that the view stays in step.
 */
#include "batchwizard/targetlistmodel.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/targetlistviewservices.h"
#include "batchjob/targetorder.h"
#include "batchwizard/targeticons.h"

#include <unordered_set>

namespace {

using Target = BatchWizTargetClass;

// Indexed by column number, so the order must follow the Column enum, as must the captions below.
constexpr uint32_t kColumnText[TargetListModel::kColumnCount] = {
    Target::kTextTargetColumn, Target::kTextProc, Target::kTextFlags, Target::kTextResults,
    Target::kTextFullTarget};

const char16_t *const kColumnCaption[TargetListModel::kColumnCount] = {
    u"Target", u"Proc", u"Flags", u"Results", u"Full Target"};

} // namespace

TargetListModel::TargetListModel(TargetListViewServices &view, TargetIcons &icons,
                                 QObject *parent)
    : QAbstractTableModel(parent), m_view(view), m_icons(icons)
{
}

TargetListModel::~TargetListModel() = default;

int TargetListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TargetListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TargetListModel::data(const QModelIndex &index, int role) const
{
    // A row may outlive its target once the program shuts down; nothing is read then.
    Target *target = isProgramRunning() ? targetAt(index.row()) : nullptr;
    if (target == nullptr || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // Just the first column has a tooltip. It shows the full target, which helps when the
        // column is too narrow for its text.
        if (role == Qt::ToolTipRole && index.column() != TargetColumn)
            return {};
        StrStoreW text;
        target->getStringAux(text, role == Qt::ToolTipRole ? Target::kTextFullTarget
                                                           : kColumnText[index.column()]);
        return toQString(text);
    }
    if (role == Qt::DecorationRole && index.column() == TargetColumn)
        return m_icons.icon(target->getInfo(Target::kInfoIcon));
    return {};
}

QVariant TargetListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return QString::fromUtf16(kColumnCaption[section]);
}

Target *TargetListModel::targetAt(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[row] : nullptr;
}

int TargetListModel::rowOf(const Target *target) const
{
    if (target == nullptr)
        return -1;
    // Rebuilt at the first question after a change, so a series of removals marks the map stale
    // each time but a rebuild happens only when a row number is asked for.
    if (!m_indexValid) {
        m_rowIndex.clear();
        m_rowIndex.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rowIndex.emplace(m_rows[i], static_cast<int>(i));
        m_indexValid = true;
    }
    const auto found = m_rowIndex.find(target);
    return found != m_rowIndex.end() ? found->second : -1;
}

void TargetListModel::appendRow(Target &target)
{
    // Two rows for one target would break the reverse map, which holds one row number per target.
    // The call also brings the map up to date.
    if (rowOf(&target) >= 0)
        return;
    const int row = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.push_back(&target);
    // An appended row shifts no other, so one entry is added instead of rebuilding the map.
    if (m_indexValid)
        m_rowIndex.emplace(&target, row);
    bind(target);
    endInsertRows();
}

void TargetListModel::removeRowOf(Target &target)
{
    // Done before the row is looked up, so the target ends unbound even when it has no row.
    unbind(target);
    const int row = rowOf(&target);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    // Must come before endRemoveRows, because the view may ask for rows as soon as that signal
    // arrives.
    invalidateIndex();
    endRemoveRows();
}

void TargetListModel::removeRowsOf(const std::vector<Target *> &targets)
{
    if (targets.empty())
        return;
    const std::unordered_set<const Target *> doomed(targets.begin(), targets.end());
    // unbind reads the targets, so this has to run before they are deleted.
    for (Target *target : targets)
        if (target != nullptr)
            unbind(*target);
    // One reset replaces a removal signal per row. The price is that a reset drops the view's
    // selection and its persistent indexes.
    beginResetModel();
    std::vector<Target *> kept;
    kept.reserve(m_rows.size());
    for (Target *target : m_rows)
        if (!doomed.count(target))
            kept.push_back(target);
    m_rows.swap(kept);
    invalidateIndex();
    endResetModel();
}

void TargetListModel::rowChanged(const Target &target)
{
    const int row = rowOf(&target);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void TargetListModel::allRowsChanged()
{
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, kColumnCount - 1));
}

void TargetListModel::setTargets(const PointerArrayManagerExT<Target> &list)
{
    beginResetModel();
    // The old targets are read here, so they must still exist. They are unbound before the new
    // ones are bound; in the other order a target present in both lists would end unbound.
    for (Target *target : m_rows)
        unbind(*target);
    m_rows.clear();
    m_rows.reserve(list.getInArray());
    for (uint32_t i = 0; i < list.getInArray(); ++i)
        if (Target *target = list[i]) {
            m_rows.push_back(target);
            bind(*target);
        }
    invalidateIndex();
    endResetModel();
}

void TargetListModel::detachAll()
{
    beginResetModel();
    for (Target *target : m_rows)
        unbind(*target);
    m_rows.clear();
    invalidateIndex();
    endResetModel();
}

void TargetListModel::forgetAll()
{
    beginResetModel();
    // No unbind here, as that would read targets that may already be freed.
    m_rows.clear();
    invalidateIndex();
    endResetModel();
}

void TargetListModel::sortRows(uint32_t state)
{
    // Sorting is announced as a layout change, not a reset, so selection and current row survive.
    // Persistent indexes know rows by number, so each is noted with the target it stands for
    // before the sort and pointed at that target's new row afterwards.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Target *> held;
    held.reserve(before.size());
    for (const QModelIndex &index : before)
        held.push_back(targetAt(index.row()));
    sortTargets(m_rows, state);
    // rowOf below must work from the new order; with the old map the selection would stay on row
    // numbers instead of following the targets.
    invalidateIndex();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = rowOf(held[i]);
        // The column is kept and just the row moves: a target going from row 4 to row 0 turns
        // index (4, 2) into (0, 2).
        after.append(row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TargetListModel::bind(Target &target)
{
    batchwiztargetextraclass &data = target.makeDisplayData();
    // listItem marks the target as having a row here, and listView gives it the services through
    // which it can remove or repaint that row.
    data.listItem = this;
    data.listView = &m_view;
}

void TargetListModel::unbind(Target &target)
{
    // A target without display data was never bound, so there is nothing to clear.
    if (target.displayData != nullptr)
        target.displayData->listItem = nullptr;
}
