#pragma once

#include "app/settings/toolsclass.h"

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QObject;
class QPushButton;
class QRadioButton;

// The tools files dropped on the drop window can go through, by row of the dialog: the
// library's job codes.
inline constexpr int32_t kDragDropToolIds[] = {1, 2, 11, 3, 4, 5, 12, 13};
inline constexpr int kDragDropToolRows = 8;
// The row of a tool id; -1 for an id no row has.
int dragDropToolRow(int32_t toolId);

// "Drag and Drop Default Tool Select": chooses the tool dropped files go through and whether
// this dialog shows at every drop. It works on its own copy of the tool settings and writes the
// whole copy back on OK; Cancel changes nothing. Modal; one at a time.
class TDragDropToolForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDragDropToolForm(QWidget *owner);
    ~TDragDropToolForm() override;
    TDragDropToolForm(const TDragDropToolForm &) = delete;
    TDragDropToolForm &operator=(const TDragDropToolForm &) = delete;

    // The dialog showing now; null when none is.
    static TDragDropToolForm *current() { return s_current; }

    void FormShow();
    void OKBtnClick();
    void ShowDragDropToolDialogCheckBoxClick();
    void HelpBtnClick();
    // The selected row's tool id; -1 without a selected row.
    int32_t GetSelectedTool() const;
    void StoreSettings();

    QButtonGroup *DefaultToolRadioGroup = nullptr;
    QRadioButton *ToolRows[kDragDropToolRows] = {};
    QCheckBox *ShowDragDropToolDialogCheckBox = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static inline TDragDropToolForm *s_current = nullptr;
    toolsclass m_tools; // the copy the dialog changes
};

// ShowDefaultToolDialog owners.
constexpr int kToolDialogOwnerMainWindow = 0;
constexpr int kToolDialogOwnerBatchWizard = 1;
constexpr int kToolDialogOwnerDropWindow = 2;
// Shows the default-tool dialog over its owner (the Batch Wizard window or the drop window when
// they exist, else the main window): 1 OK, 2 Cancel; -1 when it could not be made.
int ShowDefaultToolDialog(QObject *sender, int owner);
