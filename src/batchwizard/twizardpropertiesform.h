#pragma once

#include <QDialog>

#include <cstdint>

class BatchWizTargetClass;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TQvListEditorForm;

// The Target Properties dialog: one target's text, flags, folder options, web-request options,
// follow-links options and age limit. Made once by the Batch Wizard window and reused; each
// show starts from the target's present values, and OK writes only what changed.
class TWizardPropertiesForm : public QDialog
{
    Q_OBJECT

public:
    // openMode bits, each cleared once used.
    static constexpr uint32_t kOpenFollowLinksPage = 0x1;
    static constexpr uint32_t kSwitchFollowLinksOn = 0x2;

    explicit TWizardPropertiesForm(QWidget *owner);
    ~TWizardPropertiesForm() override;
    TWizardPropertiesForm(const TWizardPropertiesForm &) = delete;
    TWizardPropertiesForm &operator=(const TWizardPropertiesForm &) = delete;

    void FormShow();
    // Checks the limit-to text, applies the fields and closes with OK; stays open when the
    // user goes back to fix the limit-to text.
    void OKBtnClick();
    void applyTargetProperties();
    void HelpBtnClick();
    void updateFollowLinksControls();
    void updateCredentialControls();
    void MIMETypesEditButtonClick();
    void PostDataEditButtonClick();
    // Whether the page is shown (its tab is visible).
    bool isPageShown(QWidget *page) const;

    BatchWizTargetClass *target = nullptr; // not owned; set by the caller before showing
    bool targetChanged = false;
    uint32_t openMode = 0;

    QTabWidget *WizardPropertiesPageControl = nullptr; // the controls are owned by the dialog
    QWidget *GeneralSheet = nullptr;
    QWidget *FileSheet = nullptr;
    QWidget *FolderSheet = nullptr;
    QWidget *URLSheet = nullptr;
    QWidget *FollowLinksSheet = nullptr;
    QWidget *LimitAgeSheet = nullptr;
    QLineEdit *TargetEdit = nullptr;
    QCheckBox *ProcessTargetCheckBox = nullptr;
    QCheckBox *NeverValidateCheckBox = nullptr;
    QCheckBox *IncludeSubdirectoriesCheckBox = nullptr;
    QCheckBox *ExcludeUnderscoreDirsCheckBox = nullptr;
    QLineEdit *AgentEdit = nullptr;
    QLineEdit *PostDataEdit = nullptr;
    QLineEdit *LangEdit = nullptr;
    QLineEdit *UsernameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QCheckBox *UseUPCheckBox = nullptr;
    QCheckBox *FollowLinksCheckBox = nullptr;
    QLineEdit *LimitToEdit = nullptr;
    QLineEdit *ExtensionsEdit = nullptr;
    QLineEdit *Extensions_NoFollowEdit = nullptr;
    QLineEdit *MIMETypesEdit = nullptr;
    QToolButton *MIMETypesEditButton = nullptr;
    QLineEdit *DepthEdit = nullptr;
    QLineEdit *DaysLimitEdit = nullptr;

private:
    void buildControls();
    void showPage(QWidget *page, bool shown);
    bool limitToFits() const;
    // Sets or clears one bit of the target's flag word; a change sets targetChanged.
    void setTargetFlagBit(uint32_t bit, bool on);

    TQvListEditorForm *m_mimeTypesEditor = nullptr; // owned by the dialog; made on first use
    TQvListEditorForm *m_postDataEditor = nullptr;  // owned by the dialog; made on first use
    QWidget *m_followControls = nullptr;            // the fields that follow the L box
    QWidget *m_credentialControls = nullptr;        // the user name and password rows
};
