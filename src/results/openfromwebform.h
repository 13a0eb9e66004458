#pragma once

#include "results/openfromwebhistories.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TQvListEditorForm;
class fileinfoextraclass;
class interfaceclass;

// The modal "Open From the Web" dialog: one HTTP request described by its address, agent,
// POST data, Accept-Language, credentials and HTTP version, each field with a remembered
// history. It also enters a URL target for the Batch Wizard. After OK the caller asks it for
// the request (buildRequest).
class TOpenFromWebForm : public QDialog
{
    Q_OBJECT

public:
    // ModeFlags bits, set by the caller before showing (bit 4 by the dialog itself).
    static constexpr uint32_t kModeBatchTarget = 0x1;
    static constexpr uint32_t kModeOpenFromWeb = 0x2;
    static constexpr uint32_t kModePasswordSecurity = 0x4;

    // Loads the histories of the settings (which outlive the dialog), adds the first-start
    // entries and brings an older agent list up to date. The owner-window slot of the run-time
    // state, when set, is the owner instead of owner.
    TOpenFromWebForm(QWidget *owner, interfaceclass &settings);
    // Stores the placement.
    ~TOpenFromWebForm() override;
    TOpenFromWebForm(const TOpenFromWebForm &) = delete;
    TOpenFromWebForm &operator=(const TOpenFromWebForm &) = delete;

    // A new request from the fields; only after OK.
    std::unique_ptr<fileinfoextraclass> buildRequest() const;

    void FormShow();
    // Checks and remembers the fields; the dialog closes with OK unless the URL is empty.
    void OKBtnClick();
    void UseUPCheckBoxClick();
    void OpenFromWebOptionsSubmenuPopup();
    void OpenFromWebCloseProgressWhenDoneClick();
    void OpenFromWebDefaultToHTTP11Click();
    void OpenFromWebEnableCookiesClick();
    void OpenFromWebKeepProgressOnTopClick();
    void DeleteFromRegistryBtnClick();
    void OpenFromWebEditViewProxyOptionsClick();
    void OpenFromWebHelpClick();
    void AgentHelpButtonClick();
    void LangHelpButtonClick();
    void PostDataEditButtonClick();

    void updateCredentialControls();
    void loadCredentialHistories();
    void fillCredentialCombos();

    uint32_t ModeFlags = 0;

    QComboBox *URLCombo = nullptr; // the controls are owned by the dialog
    QComboBox *AgentCombo = nullptr;
    QComboBox *PostDataCombo = nullptr;
    QComboBox *LangCombo = nullptr;
    QComboBox *UsernameCombo = nullptr;
    QComboBox *PasswordCombo = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QLabel *UsernameLabel = nullptr;
    QLabel *PasswordLabel = nullptr;
    QLabel *NoteLabel = nullptr;
    QCheckBox *UseUPCheckBox = nullptr;
    QCheckBox *HTTP11CheckBox = nullptr;
    QToolButton *NewAgentHelpButton = nullptr;
    QToolButton *PostDataEditButton = nullptr;
    QToolButton *LangHelpButton = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QToolButton *OpenFromWebOptionsSubmenu = nullptr;
    QMenu *OptionsMenu = nullptr;
    QAction *OpenFromWebCloseProgressWhenDone = nullptr;
    QAction *OpenFromWebDefaultToHTTP11 = nullptr;
    QAction *OpenFromWebEnableCookies = nullptr;
    QAction *OpenFromWebKeepProgressOnTop = nullptr;
    QAction *ProgressOptionsSep = nullptr;
    QAction *OpenFromWebDelFromRegistry = nullptr;
    QAction *OpenFromWebEditViewProxyOptions = nullptr;
    QAction *OpenFromWebHelp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void buildOptionsMenu();
    // Adds the text to the list and saves the list; the error box when the list refused it.
    void remember(StringArrayStoreW &list, const StrStoreW &text);
    // A setting bit from the check state of a menu item.
    void setFlagFromItem(uint32_t &word, uint32_t bit, const QAction *item);

    interfaceclass &m_settings; // the program's; outlives the dialog
    OpenFromWebHistories m_lists;
    TQvListEditorForm *m_postDataEditor = nullptr; // a child of the dialog; null until used
};
