#pragma once

#include "foundation/strstorew.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;
class QvTDInfo;

// Type words and results of the message box, with their Windows values, which the
// callers pass and compare.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONSTOP = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = 0x40;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int kFirstCustomButtonResult = 100;

enum class TaskDialogIcon { None, Error, Question, Warning, Information };

struct TaskDialogButton
{
    int result;      // IDOK ... or 100 + n for custom button n
    QString caption; // '&' marks the mnemonic
    bool custom;
};

// Everything one dialog shows, worked out from the call's arguments and extras.
struct TaskDialogRequest
{
    QWidget *owner = nullptr;       // form the dialog is centred on; not owned
    QWidget *ownerWindow = nullptr; // window the dialog is modal to; null: the application
    QString title;
    QString instruction;
    QString content;
    TaskDialogIcon icon = TaskDialogIcon::None;
    std::vector<TaskDialogButton> buttons; // custom buttons first, in result order
    int defaultButton = -1;                // result of the default button; -1 none
    QString footer;
    uint32_t footerIcon = 0; // QvTDInfo footer-icon numbering
    QString expandedText;    // no expander when empty
    QString collapsedCaption;
    QString expandedCaption;
    QString verificationText; // no check box when empty
    bool verificationChecked = false;
    uint32_t *verificationState = nullptr; // bit 0 follows the check box while open; not owned
    bool liveLinks = false;                // http and https anchors become links
    bool commandLinks = false;
    bool marqueeProgress = false;
    bool cancelAllowed = true; // Esc and the close box give IDCANCEL
    bool inputBox = false;
    uint8_t inputType = 6;
    QString inputText;
    bool focusOwnerAfter = false; // give ownerWindow the focus back when done
};

struct TaskDialogOutcome
{
    int result = IDCANCEL;
    bool verificationChecked = false;
    QString inputText;
};

// The plain message box of the failure path.
struct PlainBoxRequest
{
    QWidget *ownerWindow = nullptr; // not owned
    QString text;
    QString caption;
    uint32_t type = MB_OK;
};

// Shows the boxes. The program's window part registers the Qt dialog; tests register a
// scripted one, so no test ever opens a modal window.
class TaskDialogPresenter
{
public:
    virtual ~TaskDialogPresenter() = default;
    // Runs the dialog modally; false when the dialog could not be created.
    [[nodiscard]] virtual bool runTaskDialog(const TaskDialogRequest &request,
                                             TaskDialogOutcome &outcome) = 0;
    virtual int runPlainBox(const PlainBoxRequest &request) = 0;
};

// The registered presenter, or standard error when none is (a run without windows) or boxes
// are no longer shown.
TaskDialogPresenter &taskDialogPresenter();
// From now on no box is shown: each goes to standard error with its harmless answer, and
// RunModalDialog refuses each dialog, as without windows. For a program that is ending.
void stopShowingBoxes();
bool showsBoxes();

// The one message box of the system. text and instruction may be null; extras may be
// null and are updated by the call (one-shot parts, check box, entered text). Called
// from another thread, it waits for the box shown on the user-interface thread.
int TaskMessageBox(QWidget *owner, const char16_t *text, const char16_t *caption, uint32_t type,
                   const char16_t *instruction = nullptr, QvTDInfo *extras = nullptr);
// The same for a text the call consumes.
int TaskMessageBoxStr(QWidget *owner, StrStoreW text, const char16_t *caption, uint32_t type,
                      const char16_t *instruction = nullptr, QvTDInfo *extras = nullptr);
// The input-box form; TaskMessageBox calls it when extras ask for an input box.
int InputTaskMessageBox(QWidget *owner, const char16_t *text, const char16_t *caption,
                        uint32_t type, const char16_t *instruction, QvTDInfo *extras);
// The plain box: text and the extras' footer only.
int FallbackMessageBox(QWidget *ownerWindow, const char16_t *text, const char16_t *caption,
                       uint32_t type, const char16_t *instruction, const QvTDInfo *extras);
