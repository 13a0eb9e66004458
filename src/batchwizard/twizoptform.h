#pragma once

#include "app/settings/batchwizclass.h"

#include <QDialog>
#include <QRect>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The Batch Wizard Options dialog: the wizard-wide options on a tree of pages. It edits a
// private copy, filled at every show; check boxes write their bits into the copy when clicked,
// OK reads the fields with their limits and copies the copy back.
class TWizOptForm : public QDialog
{
    Q_OBJECT

public:
    // Open-page flags.
    static constexpr uint32_t kOpenToolPage = 0x1;
    static constexpr uint32_t kOpenLimitsPage = 0x2;

    explicit TWizOptForm(QWidget *owner);
    ~TWizOptForm() override;
    TWizOptForm(const TWizOptForm &) = delete;
    TWizOptForm &operator=(const TWizOptForm &) = delete;

    void FormShow();
    void OKBtnClick();
    void applyOptions();
    void HelpBtnClick();
    void WizardOptionsTreeViewChange();
    void ToolComboBoxChange();
    // The browse buttons: 0 report file, 1 stylesheet, 2 footer.
    void browseFile(int which);
    // The check box with the object name, for tests and the click handlers.
    QCheckBox *checkBox(const char *name) const;
    // Selects the page of the tree node with the text (a top-level or a child node).
    void selectPage(const QString &nodeText);
    QString currentPageName() const;

    batchwizclass copy; // the options being edited
    uint32_t openPageFlags = kOpenLimitsPage;

    QTreeWidget *WizardOptionsTreeView = nullptr; // the controls are owned by the dialog
    QLabel *BWOTopLabel = nullptr;
    QStackedWidget *WizardOptionsPageControl = nullptr;
    QLineEdit *DefaultLinkFollowExtensionsEdit = nullptr;
    QLineEdit *MaximumTargetsEdit = nullptr;
    QLineEdit *MaximumHTTPRequests = nullptr;
    QLineEdit *URLTimeout = nullptr;
    QLineEdit *PreRequestWait = nullptr;
    QLineEdit *SourceSpreadEdit = nullptr;
    QLineEdit *NavSpreadEdit = nullptr;
    QLineEdit *ReportsPerPageEdit = nullptr;
    QLineEdit *HTMLReportFilenameEdit = nullptr;
    QLineEdit *HTMLReportCSSFilenameEdit = nullptr;
    QLineEdit *HTMLReportFooterFilenameEdit = nullptr;
    QComboBox *ToolComboBox = nullptr;
    QComboBox *ToolSubtypeComboBox = nullptr;
    QLabel *ToolToUseLabel = nullptr;

private:
    // Where a first open shows the dialog, over the wizard window (null: none).
    static QRect defaultPlacement(const QWidget *wizard, const QRect &desktop);
    void buildControls();
    QWidget *addPage(const char *name);
    QLineEdit *addNumberField(QWidget &page, const char *name, const char16_t *label);
    void bindCheckBoxes();
    void updateMultiplePageControls();

    std::vector<QCheckBox *> m_checkBoxes; // in the binding table's order
    std::vector<QWidget *> m_multiplePageControls;
};
