#pragma once

#include "foundation/pointerarraymanagert.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <unordered_map>
#include <vector>

class BatchWizTargetClass;
class TargetIcons;
class TargetListViewServices;

// The rows of the Target List: one pointer per target in view order, every text asked of
// the target when the view paints it, so a list of any length costs only the rows on
// screen. A row's target is bound to it through its display data (listItem is this model).
//
// Interface thread only. The model never reads a target it has been told to forget.
class TargetListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TargetColumn, ProcColumn, FlagsColumn, ResultsColumn, FullTargetColumn };
    static constexpr int kColumnCount = 5;

    // view is what the bound targets call back to remove their rows; icons outlive the model.
    TargetListModel(TargetListViewServices &view, TargetIcons &icons, QObject *parent = nullptr);
    ~TargetListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    BatchWizTargetClass *targetAt(int row) const;
    // -1 when the target has no row.
    int rowOf(const BatchWizTargetClass *target) const;
    const std::vector<BatchWizTargetClass *> &rows() const { return m_rows; }

    // A new row at the end for the target; a target that has one keeps it.
    void appendRow(BatchWizTargetClass &target);
    // Removes the target's row and unbinds it; nothing when it has none.
    void removeRowOf(BatchWizTargetClass &target);
    // Unbinds the targets and removes their rows in one pass.
    void removeRowsOf(const std::vector<BatchWizTargetClass *> &targets);
    // The view repaints the target's row (the whole row: the texts are cheap to ask).
    void rowChanged(const BatchWizTargetClass &target);
    void allRowsChanged();
    // One row per target of the list, in list order, each bound.
    void setTargets(const PointerArrayManagerExT<BatchWizTargetClass> &list);
    // Unbinds every target and empties the view.
    void detachAll();
    // Forgets every row without reading the targets (they may be gone already).
    void forgetAll();
    // Orders the rows by the sort state; selections follow their targets.
    void sortRows(uint32_t state);

private:
    void bind(BatchWizTargetClass &target);
    static void unbind(BatchWizTargetClass &target);
    void invalidateIndex() { m_indexValid = false; }

    TargetListViewServices &m_view;
    TargetIcons &m_icons;
    std::vector<BatchWizTargetClass *> m_rows; // not owned; the list owns the targets
    mutable std::unordered_map<const BatchWizTargetClass *, int> m_rowIndex;
    mutable bool m_indexValid = false;
};
