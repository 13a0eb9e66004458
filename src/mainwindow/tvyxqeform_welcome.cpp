/*
 * Shows the welcome dialog at a suitable moment and carries out the answer. WelcomeTimerTimer
 * waits until no tips window or notice is open, the start-up is complete and an editor has the
 * focus; then it stops the timer and calls ShowWelcomeDialog. While a tips window is open the
 * timer rests, and WelcomeAfterHide starts it again once that window is hidden. The buttons answer
 * with numbers counted from 100 in the order they were added, so the order of the AddButton calls
 * and the tested numbers must change together.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/startup/startupservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "mainwindow/actionid.h"
#include "mainwindow/commandrouter.h"
#include "mainwindow/tipform.h"
#include "validator/vyx_api.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr uint32_t kFlags5Welcome = 0x40000;
// Ten seconds pass between tries while the start-up or the focus is not ready; after a tips window
// has closed the next try comes after a tenth of a second.
constexpr int kWelcomeRetryMs = 10000;
constexpr int kWelcomeAfterTipsMs = 100;
constexpr uint32_t kQuestionIcon = 32;
constexpr uint32_t kInformationIcon = 64;

// Command links and Cancel, no OK.
void useCommandLinks(QvTDInfo &extras)
{
    // Assigns the whole flag word, so it has to run before single flags are added.
    // ShowWelcomeDialog sets kVerificationChecked afterwards for that reason.
    extras.flags = QvTDInfo::kCommandLinks | QvTDInfo::kAddCancel | QvTDInfo::kRemoveOk;
}

void showPressF6(QWidget *owner)
{
    TaskMessageBox(owner, nullptr, u"Tessaline: Press F6 to Validate", kInformationIcon,
                   u"Don't forgot, after the document is opened, just press F6 to validate it.");
}

// The shown tips window or one-time notice, if any.
QDialog *openTipWindow()
{
    QWidget *tips = tipWindow() != nullptr ? tipWindow()->widget() : nullptr;
    // The tips window is looked at before the notice. The cast turns null into null, so either may
    // be missing, and a window that exists but is hidden does not count.
    for (QWidget *window : {tips, static_cast<QWidget *>(TQvTipForm::currentNotice())})
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog != nullptr && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Restarts the welcome timer once the dialog it watches is hidden, however it went: a window
// only hidden never says it finished. Owned by the dialog, so it goes with it.
class WelcomeAfterHide : public QObject
{
public:
    WelcomeAfterHide(QDialog *dialog, QTimer *timer) : QObject(dialog), m_timer(timer)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            // Removed at the first hide, so showing and hiding the dialog again before this object
            // is deleted does not restart the timer twice.
            watched->removeEventFilter(this);
            if (m_timer != nullptr) {
                m_timer->setInterval(kWelcomeAfterTipsMs);
                m_timer->start();
            }
            // Deletion is deferred because this object is still running its own filter and calls
            // the base class below.
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The timer belongs elsewhere and may be destroyed before the dialog; the QPointer then
    // becomes null and the restart is skipped.
    QPointer<QTimer> m_timer;
};

} // namespace

void TVYXQEForm::WelcomeTimerTimer()
{
    if (!isProgramRunning() || m_welcomeTimer == nullptr)
        return;
    // The tips and notices stay on top: a modal dialog under one would leave neither
    // answerable. The timer rests until such a window has gone.
    if (QDialog *dialog = openTipWindow()) {
        // Stopped before the watcher is made. If the timer kept firing while the window is open,
        // each tick would attach another watcher to it.
        m_welcomeTimer->stop();
        new WelcomeAfterHide(dialog, m_welcomeTimer);
        return;
    }
    // The dialog waits until an editor view of this window has the focus, so that it never
    // covers the splash window or a start-up message.
    QWidget *focused = focusWidget();
    const bool editorFocused = focused != nullptr && (focused == LMDEdit1 || focused == LMDEdit2);
    // focusWidget names the child that would have the focus even when this window is not active,
    // so the focus of the window itself is tested as well.
    if (prg->runtime->startupCompleted && ContainsFocus(this) && editorFocused) {
        // Stopped first because events go on being handled while the dialog is open, and another
        // tick could open a second one.
        m_welcomeTimer->stop();
        ShowWelcomeDialog();
        return;
    }
    // Tries again later; the longer interval also replaces the short one that WelcomeAfterHide may
    // have set.
    m_welcomeTimer->setInterval(kWelcomeRetryMs);
    m_welcomeTimer->start();
}

void TVYXQEForm::ShowWelcomeDialog()
{
    interfaceclass &settings = *prg->interfaceSettings;
    QvTDInfo extras(this);
    useCommandLinks(extras);
    extras.verification().setString(u"&Show this at startup");
    // The box takes the check box's first state from the flags.
    if (settings.Flags5 & kFlags5Welcome)
        extras.flags |= QvTDInfo::kVerificationChecked;
    extras.AddButton(u"&Continue using Tessaline Professional");
    extras.AddButton(u"View &Getting Started Documentation");
    extras.AddButton(u"Validate a &URL");
    extras.AddButton(u"Validate a &local document");
    extras.AddButton(u"Validate a &website with the Batch Wizard");
    const int choice = TaskMessageBox(this, nullptr, u"Tessaline: Welcome!", kQuestionIcon,
                                      u"What would you like to do?", &extras);
    // Stored before the choice is looked at, so the check box counts for Cancel as well.
    if (extras.verificationState & 1)
        settings.Flags5 |= kFlags5Welcome;
    else
        settings.Flags5 &= ~kFlags5Welcome;
    // 100 is the button for continuing; it ends in the default branch together with Cancel, and
    // nothing more happens.
    switch (choice) {
    case 101:
        // The help function is reached through a pointer that may be null, and then the choice has
        // no effect.
        if (vyxFn.VyxDisplayHelpW != nullptr)
            (void)vyxFn.VyxDisplayHelpW(reinterpret_cast<intptr_t>(this), vyx::kHelpTopic,
                                        u"getting_started.htm", 0);
        break;
    case 102:
        welcomeValidateUrl();
        break;
    case 103:
        // The hint comes before the file command because it tells the user what to press once the
        // document is open.
        showPressF6(this);
        (void)m_router.run(ActionId::FileOpen);
        break;
    case 104:
        (void)m_router.run(ActionId::ToolsBatchWizard);
        break;
    default:
        break;
    }
}

// Second step for the URL choice, with its own button numbers: 100 is the integrated browser and
// 101 is opening from the web. Cancel matches neither and ends the dialog without a change.
void TVYXQEForm::welcomeValidateUrl()
{
    QvTDInfo extras(this);
    useCommandLinks(extras);
    extras.AddButton(u"Use the integrated &web browser");
    extras.AddButton(u"Use 'File->Open from the We&b'");
    extras.SetInfoFooter(u"The integrated web browser allows you to browse a website manually "
                         u"while checking the source of each visited page.",
                         0);
    const int choice = TaskMessageBox(this, nullptr, u"Tessaline: Validate a URL", kQuestionIcon,
                                      u"How would you like to validate the URL?", &extras);
    if (choice == 100) {
        TaskMessageBox(this,
                       u"The integrated web browser, when in browse mode instead of preview mode, "
                       u"lets you browse a website manually (page by page) while the source is "
                       u"checked.",
                       u"Tessaline: Switching to Browser Tab", kInformationIcon,
                       u"The program will now switch to the 'Browser' tab to use the integrated "
                       u"web browser.");
        // The page is looked up by object name. When it is not found, the page control keeps its
        // current page.
        if (auto *sheet = MainPageControl->findChild<QWidget *>(QStringLiteral("BrowserSheet")))
            MainPageControl->setCurrentWidget(sheet);
    } else if (choice == 101) {
        showPressF6(this);
        (void)m_router.run(ActionId::FileOpenFromTheWeb);
    }
}
