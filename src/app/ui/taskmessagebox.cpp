/*
 * Turns a message-box call into a TaskDialogRequest, has the current presenter run it and returns
 * the result of the button chosen. A call from another thread is first rerun on the application's
 * thread. Buttons are gathered before the check for Esc, which looks at the finished list; icon
 * and texts follow. The caller's extras are both input and output: building the request uses up
 * one-shot parts and may change flags, and the final check state and entered text are written back
 * afterwards. When the dialog can't be created, plain boxes take over; without a usable presenter,
 * standard error prints the message and answers at once.
 */
#include "app/ui/taskmessagebox.h"

#include "app/ui/standarderrorpresenter.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/services/serviceregistration.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

namespace {

// Boxes are windows, which live on the user-interface thread: a call from another
// thread (a batch job, the validator library's callbacks) waits for the box there.
template <class Show> bool runElsewhere(Show &&show, int &result)
{
    // Without an application there is no thread to hand the box to, so the caller goes on itself.
    // The same holds on the application's own thread, where a blocking queued call would wait for
    // itself forever.
    QCoreApplication *application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread())
        return false;
    // Set beforehand, so that a call that can't be delivered answers Cancel.
    result = IDCANCEL;
    // The caller is blocked until show has returned, which is why the lambdas may capture its
    // arguments and locals by reference.
    QMetaObject::invokeMethod(
        application, [&]() { result = show(); }, Qt::BlockingQueuedConnection);
    return true;
}

// A missing part and an empty one count alike: neither is shown.
bool hasText(const StrStoreW *part)
{
    return part != nullptr && !part->isEmpty();
}

QString textOr(const StrStoreW *part, const char16_t *fallback)
{
    return hasText(part) ? toQString(*part) : toQString(fallback);
}

// QWidget::window() from its inline parts: a box's request is put together without the
// widget library, which a run without windows never loads.
QWidget *boxOwnerWindowOf(QWidget *widget)
{
    // Stops at the first window on the way up, or at the topmost widget if none is a window; null
    // gives null.
    while (widget != nullptr && !widget->isWindow() && widget->parentWidget() != nullptr)
        widget = widget->parentWidget();
    return widget;
}

QWidget *resolveOwnerWindow(QWidget *owner, const QvTDInfo *extras)
{
    QWidget *window = boxOwnerWindowOf(owner);
    // The extras' window wins even when it is null, which makes the box modal to the whole
    // application instead of to the owner's window.
    if (extras && extras->useOwnerWindow)
        window = extras->ownerWindow;
    return window;
}

void addButton(TaskDialogRequest &request, int result, const QString &caption, bool custom)
{
    request.buttons.push_back({result, caption, custom});
}

// Numbers custom buttons in the order they are added, counting those already there. After Save
// (100) and Don't Save (101), the caller's first own button gets 102. Standard buttons don't
// count.
int addCustomButton(TaskDialogRequest &request, const QString &caption)
{
    int result = kFirstCustomButtonResult;
    for (const TaskDialogButton &b : request.buttons)
        if (b.custom)
            ++result;
    addButton(request, result, caption, true);
    return result;
}

bool hasButton(const TaskDialogRequest &request, int result)
{
    return std::any_of(request.buttons.begin(), request.buttons.end(),
                       [result](const TaskDialogButton &b) { return b.result == result; });
}

// The Save and Reload sets adjust the extras' flags and default button, as callers
// reusing one record expect.
void addButtonSets(TaskDialogRequest &request, QvTDInfo &extras)
{
    // These changes stay in the caller's record. They must be made before applyExtras reads
    // defaultButton and addStandardButtons reads the flags.
    if (extras.flags & QvTDInfo::kSaveSet) {
        addCustomButton(request, QStringLiteral("&Save"));
        addCustomButton(request, QStringLiteral("Do&n't Save"));
        // applyExtras turns 0 into 100, which is Save, as this set is added first.
        extras.defaultButton = 0;
        extras.flags |= QvTDInfo::kRemoveOk;
        if (!(extras.flags & QvTDInfo::kNoCancelWithSet))
            extras.flags |= QvTDInfo::kAddCancel;
    }
    // With both sets asked for, Reload becomes 102 and Don't Reload 103, while the default stays
    // 100, the Save button.
    if (extras.flags & QvTDInfo::kReloadSet) {
        addCustomButton(request, QStringLiteral("&Reload"));
        addCustomButton(request, QStringLiteral("Do&n't Reload"));
        if (extras.flags & QvTDInfo::kReloadAll)
            addCustomButton(request, QStringLiteral("Reload &All"));
        extras.defaultButton = kFirstCustomButtonResult;
        extras.flags |= QvTDInfo::kRemoveOk;
        if (!(extras.flags & QvTDInfo::kNoCancelWithSet))
            extras.flags |= QvTDInfo::kAddCancel;
    }
}

// Custom buttons, default button, footer, expandable text and check box.
void applyExtras(TaskDialogRequest &request, QvTDInfo &extras)
{
    if (extras.customButtons)
        for (uint32_t i = 0; i < extras.customButtons->getInArray(); ++i)
            if (const StringArrayStoreObject *caption = extras.customButtons->entry(i))
                addCustomButton(request, toQString(caption->text()));
    // 0 is what the Save set asks for: its first button.
    if (extras.defaultButton == 0)
        request.defaultButton = kFirstCustomButtonResult;
    else if (extras.defaultButton > 0)
        request.defaultButton = extras.defaultButton;

    if (hasText(extras.footerText)) {
        request.footer = toQString(*extras.footerText);
        request.footerIcon = extras.footerIcon;
        // The request has its own copy by now, so emptying the caller's text doesn't affect this
        // box. Text and flag go together: a later call with the same record shows a footer only if
        // one is set again.
        if (extras.flags & QvTDInfo::kOneShotFooter) {
            extras.footerText->setString(u"");
            extras.flags &= ~QvTDInfo::kOneShotFooter;
        }
    }
    if (hasText(extras.expandedText)) {
        request.expandedText = toQString(*extras.expandedText);
        // The captions fall back one by one, so a caller may replace just one of them.
        request.collapsedCaption = textOr(extras.collapsedButtonText, u"More...");
        request.expandedCaption = textOr(extras.expandedButtonText, u"Less...");
        if (extras.flags & QvTDInfo::kOneShotExpandedText) {
            extras.expandedText->setString(u"");
            extras.flags &= ~QvTDInfo::kOneShotExpandedText;
        }
    }
    if (hasText(extras.verificationText)) {
        request.verificationText = toQString(*extras.verificationText);
        // Points into the caller's record, so that the presenter can keep bit 0 current while the
        // box is open. The record must outlive the run, which it does because the call waits for
        // the box.
        request.verificationState = &extras.verificationState;
    }
}

void addStandardButtons(TaskDialogRequest &request, uint32_t type, const QvTDInfo *extras)
{
    const QString ok = QStringLiteral("OK"), cancel = QStringLiteral("Cancel");
    const QString retry = QStringLiteral("&Retry");
    // The low four bits choose the button set and the next four the icon. For example, 0x34 is
    // 0x4, Yes and No, with 0x30, the warning icon.
    switch (type & 0xF) {
    case MB_OK:
        addButton(request, IDOK, ok, false);
        break;
    case MB_OKCANCEL:
        addButton(request, IDOK, ok, false);
        addButton(request, IDCANCEL, cancel, false);
        break;
    case MB_ABORTRETRYIGNORE:
    case MB_CANCELTRYCONTINUE:
        addButton(request, IDCANCEL, cancel, false);
        addButton(request, IDRETRY, retry, false);
        break;
    case MB_YESNOCANCEL:
        addButton(request, IDYES, QStringLiteral("&Yes"), false);
        addButton(request, IDNO, QStringLiteral("&No"), false);
        addButton(request, IDCANCEL, cancel, false);
        break;
    case MB_YESNO:
        addButton(request, IDYES, QStringLiteral("&Yes"), false);
        addButton(request, IDNO, QStringLiteral("&No"), false);
        break;
    case MB_RETRYCANCEL:
        addButton(request, IDRETRY, retry, false);
        addButton(request, IDCANCEL, cancel, false);
        break;
    default:
        break; // custom buttons only
    }
    if (extras == nullptr)
        return;
    // The check keeps a type that brings its own Cancel, such as MB_OKCANCEL, from showing two.
    if ((extras->flags & QvTDInfo::kAddCancel) && !hasButton(request, IDCANCEL))
        addButton(request, IDCANCEL, cancel, false);
    // Runs last, to catch the OK the type has just added. MB_OKCANCEL with the Save set thus ends
    // as Save, Don't Save and Cancel.
    if (extras->flags & QvTDInfo::kRemoveOk)
        std::erase_if(request.buttons,
                      [](const TaskDialogButton &b) { return !b.custom && b.result == IDOK; });
}

// Esc may close the box when its standard buttons are OK alone, include Cancel, or
// are exactly Yes and No.
bool cancelAllowedFor(const TaskDialogRequest &request)
{
    // Only standard buttons are compared, sorted so that the order in which they were added
    // doesn't matter. MB_OK with the Save set and kNoCancelWithSet has lost its OK and gained no
    // Cancel: the list is empty, and Esc is refused.
    std::vector<int> standard;
    for (const TaskDialogButton &b : request.buttons)
        if (!b.custom)
            standard.push_back(b.result);
    std::sort(standard.begin(), standard.end());
    return standard == std::vector<int>{IDOK} || hasButton(request, IDCANCEL) ||
           standard == std::vector<int>{IDYES, IDNO};
}

TaskDialogIcon iconFor(uint32_t type)
{
    // Bits outside the mask, such as MB_SETFOREGROUND, don't disturb the choice.
    switch (type & 0xF0) {
    case MB_ICONHAND:
        return TaskDialogIcon::Error;
    case MB_ICONQUESTION:
        return TaskDialogIcon::Question;
    case MB_ICONEXCLAMATION:
        return TaskDialogIcon::Warning;
    case MB_ICONASTERISK:
        return TaskDialogIcon::Information;
    default:
        return TaskDialogIcon::None;
    }
}

// The extras' instruction goes before the argument, and the title stands in when both are missing.
// An empty but non-null argument is taken as given, so it suppresses the title there.
void setTexts(TaskDialogRequest &request, const char16_t *text, const char16_t *caption,
              const char16_t *instruction, QvTDInfo *extras)
{
    request.title = toQString(caption);
    if (extras && !extras->instruction.isEmpty()) {
        request.instruction = toQString(extras->instruction);
        if (extras->flags & QvTDInfo::kOneShotInstruction) {
            extras->instruction.setString(u"");
            extras->flags &= ~QvTDInfo::kOneShotInstruction;
        }
    } else if (instruction) {
        request.instruction = toQString(instruction);
    } else {
        request.instruction = request.title;
    }
    request.content = toQString(text);
}

// Shows two plain boxes in turn: the error first, then the caller's message. Only the second one's
// answer is returned, so the caller still gets a reply to its own question.
int reportCreationFailure(const char16_t *text, const char16_t *caption, uint32_t type,
                          const char16_t *instruction, const QvTDInfo *extras, QWidget *ownerWindow)
{
    PlainBoxRequest error;
    error.ownerWindow = ownerWindow;
    error.text = QStringLiteral("Failed to create TAdvTaskDialog object.");
    error.caption = QStringLiteral("Tessaline: Error");
    error.type = MB_SETFOREGROUND | MB_ICONERROR;
    taskDialogPresenter().runPlainBox(error);
    return FallbackMessageBox(ownerWindow, text, caption, type, instruction, extras);
}

void storeFinalCheckState(QvTDInfo &extras, const TaskDialogRequest &request,
                          const TaskDialogOutcome &outcome)
{
    // A box without a check box leaves the caller's flag and state as they were.
    if (request.verificationText.isEmpty())
        return;
    // The flag and bit 0 say the same thing and must change together; the other bits of the state
    // are kept.
    if (outcome.verificationChecked) {
        extras.flags |= QvTDInfo::kVerificationChecked;
        extras.verificationState |= 1;
    } else {
        extras.flags &= ~QvTDInfo::kVerificationChecked;
        extras.verificationState &= ~1u;
    }
}

} // namespace

namespace {

// Atomic, so that any thread may read or clear it without a lock. Nothing here sets it back to
// true.
std::atomic<bool> boxesShown{true};

} // namespace

TaskDialogPresenter &taskDialogPresenter()
{
    // Asked anew for each box, so a call to stopShowingBoxes takes effect from the next one on,
    // even though a presenter stays registered.
    if (TaskDialogPresenter *registered = ServiceRegistration<TaskDialogPresenter>::get();
        registered != nullptr && showsBoxes())
        return *registered;
    static StandardErrorPresenter standardError;
    return standardError;
}

void stopShowingBoxes()
{
    boxesShown = false;
}

bool showsBoxes()
{
    return boxesShown.load();
}

namespace {

// Gives the answer without waiting for anybody: OK where that is the only choice, otherwise
// Cancel. A Yes/No question therefore returns IDCANCEL, a result none of its buttons has, and
// callers must be ready for it.
int answerOnStandardError(const QString &caption, const QString &instruction, const QString &text,
                          bool okOnly)
{
    QString line = caption;
    // setTexts may have used the title as the instruction; it is then printed once.
    if (!instruction.isEmpty() && instruction != caption)
        line += QStringLiteral(": ") + instruction;
    if (!text.isEmpty())
        line += QStringLiteral("\n") + text;
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    return okOnly ? IDOK : IDCANCEL;
}

} // namespace

bool StandardErrorPresenter::runTaskDialog(const TaskDialogRequest &request,
                                           TaskDialogOutcome &outcome)
{
    // A single custom button is not enough: its result is 100, so the answer is Cancel.
    const bool okOnly = request.buttons.size() == 1 && request.buttons[0].result == IDOK;
    // Only the result is set. The check state and the input text keep what the caller of the
    // presenter put into the outcome. Returning true keeps the creation-failure path out of it.
    outcome.result =
        answerOnStandardError(request.title, request.instruction, request.content, okOnly);
    return true;
}

int StandardErrorPresenter::runPlainBox(const PlainBoxRequest &request)
{
    return answerOnStandardError(request.caption, QString(), request.text,
                                 (request.type & 0xF) == MB_OK);
}

int TaskMessageBox(QWidget *owner, const char16_t *text, const char16_t *caption, uint32_t type,
                   const char16_t *instruction, QvTDInfo *extras)
{
    // The rerun enters this function again on the application's thread, where runElsewhere returns
    // false and the work below is done once.
    int elsewhere = 0;
    if (runElsewhere(
            [&]() { return TaskMessageBox(owner, text, caption, type, instruction, extras); },
            elsewhere))
        return elsewhere;
    // Handed over before the extras are touched; otherwise one-shot parts would be used up here
    // and be missing from the input box.
    if (extras && extras->inputType != QvTDInfo::kNotInput)
        return InputTaskMessageBox(owner, text, caption, type, instruction, extras);

    TaskDialogRequest request;
    request.owner = owner;
    request.ownerWindow = resolveOwnerWindow(owner, extras);
    request.focusOwnerAfter = request.ownerWindow != nullptr;
    if (extras) {
        // The sets come first: their buttons get the lowest numbers, and the default button and
        // flags they set are read by the steps below.
        addButtonSets(request, *extras);
        applyExtras(request, *extras);
    }
    // Standard buttons follow the custom ones, the order the request promises its presenter.
    addStandardButtons(request, type, extras);
    if (extras) {
        request.liveLinks = extras->flags & QvTDInfo::kLiveLinks;
        request.marqueeProgress = extras->flags & QvTDInfo::kMarqueeProgress;
        request.commandLinks = extras->flags & QvTDInfo::kCommandLinks;
        // The flag decides how the box starts, and bit 0 is made to match it, whatever it held
        // before.
        request.verificationChecked = extras->flags & QvTDInfo::kVerificationChecked;
        if (request.verificationChecked)
            extras->verificationState |= 1;
        else
            extras->verificationState &= ~1u;
    }
    // Needs the finished button list, after OK has been removed or Cancel added.
    request.cancelAllowed = cancelAllowedFor(request);
    request.icon = iconFor(type);
    setTexts(request, text, caption, instruction, extras);

    TaskDialogOutcome outcome;
    // Starts from the request's state, so a presenter that leaves the check box alone reports no
    // change.
    outcome.verificationChecked = request.verificationChecked;
    if (!taskDialogPresenter().runTaskDialog(request, outcome))
        return reportCreationFailure(text, caption, type, instruction, extras, request.ownerWindow);
    if (extras)
        storeFinalCheckState(*extras, request, outcome);
    return outcome.result;
}

int TaskMessageBoxStr(QWidget *owner, StrStoreW text, const char16_t *caption, uint32_t type,
                      const char16_t *instruction, QvTDInfo *extras)
{
    // Keeps the text alive until the box is closed, since only a pointer to its characters is
    // passed on.
    const StrStoreW consumed(std::move(text));
    return TaskMessageBox(owner, consumed.getString(), caption, type, instruction, extras);
}

int InputTaskMessageBox(QWidget *owner, const char16_t *text, const char16_t *caption,
                        uint32_t type, const char16_t *instruction, QvTDInfo *extras)
{
    int elsewhere = 0;
    if (runElsewhere(
            [&]() { return InputTaskMessageBox(owner, text, caption, type, instruction, extras); },
            elsewhere))
        return elsewhere;
    TaskDialogRequest request;
    request.owner = owner;
    request.ownerWindow = resolveOwnerWindow(owner, extras);
    request.inputBox = true;
    if (extras) {
        request.inputType = extras->inputType;
        request.inputText = extras->inputText ? toQString(*extras->inputText) : QString();
        // Save and Reload flags add no buttons here, as addButtonSets is not called; the caller's
        // own custom buttons therefore start at 100.
        applyExtras(request, *extras);
    }
    addStandardButtons(request, type, extras);
    request.icon = iconFor(type);
    setTexts(request, text, caption, instruction, extras);

    TaskDialogOutcome outcome;
    // A presenter that changes nothing, like the one for standard error, hands the original text
    // back.
    outcome.inputText = request.inputText;
    if (!taskDialogPresenter().runTaskDialog(request, outcome))
        return reportCreationFailure(text, caption, type, instruction, extras, request.ownerWindow);
    if (extras) {
        // Stored whichever button ended the box, Cancel included, so callers should look at the
        // result before using the text.
        assignQString(extras->input(), outcome.inputText);
        storeFinalCheckState(*extras, request, outcome);
    }
    return outcome.result;
}

int FallbackMessageBox(QWidget *ownerWindow, const char16_t *text, const char16_t *caption,
                       uint32_t type, const char16_t *instruction, const QvTDInfo *extras)
{
    int elsewhere = 0;
    if (runElsewhere(
            [&]() {
                return FallbackMessageBox(ownerWindow, text, caption, type, instruction, extras);
            },
            elsewhere))
        return elsewhere;
    // The plain box has no place for the instruction.
    PlainBoxRequest request;
    request.ownerWindow = ownerWindow;
    request.text = toQString(text);
    // The footer becomes a paragraph of its own below the text, and a word replaces its icon:
    // "Disk full" with the warning footer "Free some space" reads "Disk full", an empty line, then
    // "WARNING! Free some space".
    if (extras && hasText(extras->footerText)) {
        request.text += QStringLiteral("\n\n");
        if (extras->footerIcon == QvTDInfo::kFooterIconWarning)
            request.text += QStringLiteral("WARNING! ");
        else if (extras->footerIcon == QvTDInfo::kFooterIconError)
            request.text += QStringLiteral("ERROR! ");
        request.text += toQString(*extras->footerText);
    }
    request.caption = toQString(caption);
    // Passed on whole: the presenter reads buttons, icon and foreground bit from it.
    request.type = type;
    return taskDialogPresenter().runPlainBox(request);
}
