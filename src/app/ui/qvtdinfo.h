#pragma once

#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <cstdint>

class QWidget;

// The optional extras of one TaskMessageBox call. As a rule a local of the caller;
// the string parts are created on first use and owned by the record. The call may
// change the record: one-shot parts are emptied, the check-box state and the
// entered text come back in it.
class QvTDInfo
{
public:
    // Flag bits.
    static constexpr uint32_t kLiveLinks = 0x1;
    static constexpr uint32_t kMarqueeProgress = 0x2;
    static constexpr uint32_t kCommandLinks = 0x4;
    static constexpr uint32_t kAddCancel = 0x8;
    static constexpr uint32_t kRemoveOk = 0x10;
    static constexpr uint32_t kOneShotInstruction = 0x20;
    static constexpr uint32_t kOneShotFooter = 0x40;
    static constexpr uint32_t kOneShotExpandedText = 0x80;
    static constexpr uint32_t kVerificationChecked = 0x100;
    static constexpr uint32_t kSaveSet = 0x200;
    static constexpr uint32_t kNoCancelWithSet = 0x400;
    static constexpr uint32_t kReloadSet = 0x800;
    static constexpr uint32_t kReloadAll = 0x1000;

    // footerIcon values.
    static constexpr uint32_t kFooterIconNone = 0;
    static constexpr uint32_t kFooterIconWarning = 1;
    static constexpr uint32_t kFooterIconError = 3;
    static constexpr uint32_t kFooterIconInformation = 4;

    // inputType values; kNotInput is the plain task dialog.
    static constexpr uint8_t kInputEdit = 0;
    static constexpr uint8_t kInputMemo = 1;
    static constexpr uint8_t kInputEditableCombo = 2;
    static constexpr uint8_t kInputDropDownList = 3;
    static constexpr uint8_t kInputDate = 4;
    static constexpr uint8_t kInputCustom = 5;
    static constexpr uint8_t kNotInput = 6;
    static constexpr uint8_t kInputTime = 7;
    static constexpr uint8_t kInputPassword = 8;

    explicit QvTDInfo(QWidget *owner = nullptr);
    QvTDInfo(const QvTDInfo &) = delete;
    QvTDInfo &operator=(const QvTDInfo &) = delete;
    ~QvTDInfo();

    // A null caption adds nothing.
    void AddButton(const char16_t *caption);
    // Option bit 0x1 makes the text one-shot, bit 0x2 turns links on.
    void SetExpandedText(const char16_t *text, uint32_t options);
    void SetInfoFooter(const char16_t *text, uint32_t options);
    void SetWarningFooter(const char16_t *text, uint32_t options);
    // Request 1 sets the warning footer "Changes will be lost if not saved."; others do nothing.
    void SetUnsavedChangesFooter(int request);

    // Creates the part on first use.
    StrStoreW &verification();
    StrStoreW &collapsedButton();
    StrStoreW &expandedButton();
    StrStoreW &expanded();
    StrStoreW &footer();
    StrStoreW &input();

    StrStoreW instruction;                      // replaces the instruction argument when not empty
    StrStoreW *verificationText = nullptr;      // owned; no check box when absent or empty
    StrStoreW *collapsedButtonText = nullptr;   // owned; "More..." when absent or empty
    StrStoreW *expandedButtonText = nullptr;    // owned; "Less..." when absent or empty
    StrStoreW *expandedText = nullptr;          // owned; no expander when absent or empty
    StrStoreW *footerText = nullptr;            // owned; no footer when absent or empty
    StrStoreW *inputText = nullptr;             // owned; initial text in, entered text out
    StringArrayStoreW *customButtons = nullptr; // owned; captions in order
    uint32_t flags = kLiveLinks;
    int32_t defaultButton = -1; // button number; negative = the dialog's own default
    uint32_t footerIcon = kFooterIconNone;
    uint32_t verificationState = 0; // bit 0: check box ticked, kept current while open
    uint8_t inputType = kNotInput;
    QWidget *ownerWindow = nullptr; // not owned
    bool useOwnerWindow = false;    // true: ownerWindow is the modal parent

private:
    void setFooter(const char16_t *text, uint32_t options, uint32_t icon);
};
