#include "app/services/serviceregistration.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskdialog.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/x11servertime.h"
#include "support/virtualxserver.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The window the server sends keys to now, once it has done all the program asked so far.
xcb_window_t inputFocus()
{
    xcb_connection_t *c = xConnection();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    return focus;
}

// Plays the user at an X server while the program's question comes up: keys typed (with
// xdotool, through the server) after the box has the keyboard and before its first frame is
// drawn, and Escape typed once the server has told the time of that frame.
class SlowQuestion : public QObject, public QAbstractNativeEventFilter
{
public:
    SlowQuestion()
    {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~SlowQuestion() override
    {
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
    }

    bool hadTheKeyboard = false;        // when the early keys were typed
    std::vector<uint32_t> earlyKeys;    // server times of the keys the box was sent
    std::optional<uint32_t> onScreenAt; // the server's time of its first frame
    bool typedOnceUp = false;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (m_box == nullptr || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS && !onScreenAt.has_value()) {
            const auto *key = static_cast<const xcb_key_press_event_t *>(message);
            if (key->event == xcb_window_t(m_box->winId()))
                earlyKeys.push_back(key->time);
        }
        if (!onScreenAt.has_value()) {
            onScreenAt = X11ServerTime::answer(eventType, message, *m_box);
            if (onScreenAt.has_value())
                QMetaObject::invokeMethod(
                    this, [this] { typeOnceUp(); }, Qt::QueuedConnection);
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || m_box != nullptr)
            return false;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<TaskDialog *>(window);
            if (box == nullptr || box->windowHandle() != watched)
                continue;
            // The first frame is drawn once this expose is delivered.
            m_box = box;
            hadTheKeyboard = inputFocus() == xcb_window_t(box->winId());
            (void)QProcess::execute(
                QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("alt+n"), QStringLiteral("Return")});
        }
        return false;
    }

private:
    void typeOnceUp()
    {
        typedOnceUp = QProcess::execute(QStringLiteral("xdotool"),
                                        {QStringLiteral("key"), QStringLiteral("Escape")}) == 0;
    }

    QPointer<TaskDialog> m_box;
};

} // namespace

// On a slow machine "Save Changes?" came on screen up to a second after Ctrl+W, and Alt+N or
// Return typed meanwhile reached it once it had the keyboard, before its first frame: the text
// was thrown away or saved unseen. On an X server the keys carry the server's time, however
// late the program takes them: those made before the frame leave the box up, and a key made
// once it is drawn answers it.
TEST(UnseenInput, OnAnXServerKeysMadeBeforeAQuestionsFirstFrameLeaveItUp)
{
    if (ranOnVirtualXServer())
        return;
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is missing: make deps installs it";
    QtTaskDialogPresenter shown;
    ScopedServiceRegistration<TaskDialogPresenter> registered(&shown);
    SlowQuestion user;
    const int answer = TaskMessageBox(nullptr, u"Throw the text away?", u"Tessaline: Test",
                                      MB_YESNOCANCEL | MB_ICONQUESTION);

    ASSERT_TRUE(user.hadTheKeyboard) << "the early keys would have gone to another window";
    ASSERT_GE(user.earlyKeys.size(), 2u) << "the box was not sent Alt+N and Return";
    EXPECT_EQ(answer, IDCANCEL) << "answered by a key made before it was on screen";
    ASSERT_TRUE(user.onScreenAt.has_value());
    for (const uint32_t key : user.earlyKeys)
        EXPECT_TRUE(X11ServerTime::notAfter(key, *user.onScreenAt));
    EXPECT_TRUE(user.typedOnceUp);
}

namespace {

// Shows the program's question for real, watching it from its first expose on: installed once
// the question's own watch is, it sees each event first.
class WatchedQuestion : public QObject,
                        public ModalDialogPresenter,
                        public QAbstractNativeEventFilter
{
public:
    WatchedQuestion() : m_registration(this) {}

    int runModal(QDialog &dialog) override
    {
        box = &dialog;
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        const int result = dialog.exec();
        qApp->removeNativeEventFilter(this);
        qApp->removeEventFilter(this);
        return result;
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (box == nullptr || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto *key = static_cast<const xcb_key_press_event_t *>(message);
            if (onKey)
                onKey(type == XCB_KEY_PRESS, key->time);
        }
        return false;
    }

    QPointer<QDialog> box;
    std::function<void()> onFirstExpose; // as the first frame is about to be drawn
    std::function<void(bool, uint32_t)>
        onKey;                          // each key press (true) or release as the server sends it
    std::function<void()> onQtKeyPress; // each key press the box is about to take or refuse

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (box == nullptr || watched != box->windowHandle())
            return false;
        if (event->type() == QEvent::Expose && box->windowHandle()->isExposed() && onFirstExpose)
            std::exchange(onFirstExpose, nullptr)();
        if (event->type() == QEvent::KeyPress && onQtKeyPress)
            onQtKeyPress();
        return false;
    }

private:
    ScopedServiceRegistration<ModalDialogPresenter> m_registration;
};

} // namespace

// On a slowed machine the question's moment on screen was asked for in a call queued once its
// first frame was drawn and came up to 97 ms after the frame: a key or a click made meanwhile,
// with the question on screen, was dropped and had to be given again. The moment is taken with
// the frame: a key made as soon as the frame is drawn answers the question.
TEST(UnseenInput, OnAnXServerAKeyMadeAsSoonAsTheFirstFrameIsDrawnAnswersTheQuestion)
{
    if (ranOnVirtualXServer())
        return;
    QtTaskDialogPresenter shown;
    ScopedServiceRegistration<TaskDialogPresenter> registered(&shown);
    WatchedQuestion user;
    bool typed = false;
    bool dropped = false;
    user.onFirstExpose = [&] {
        // The first thing the program runs once the expose, which draws the frame, is handled.
        QMetaObject::invokeMethod(
            &user,
            [&] {
                typed = xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            },
            Qt::QueuedConnection);
    };
    user.onQtKeyPress = [&] {
        // Once the box has taken or refused it.
        QMetaObject::invokeMethod(
            &user,
            [&] {
                if (user.box != nullptr && user.box->isVisible()) {
                    dropped = true;
                    user.box->done(IDCANCEL);
                }
            },
            Qt::QueuedConnection);
    };
    const int answer = TaskMessageBox(nullptr, u"Keep the text?", u"Tessaline: Test",
                                      MB_YESNOCANCEL | MB_ICONQUESTION);

    EXPECT_TRUE(typed);
    EXPECT_FALSE(dropped) << "a key made with the question on screen was dropped";
    EXPECT_EQ(answer, IDYES);
}

// Return pressed before "Save Changes?" was on screen and held: where the server sends a held
// key's repeats as presses alone, the toolkit takes each for a new press, and the repeats
// answered the question though no key was pressed once it was up. A key held since before a
// question answers it by none of its repeats; pressed anew, it answers.
TEST(UnseenInput, OnAnXServerAKeyHeldSinceBeforeAQuestionsFirstFrameRepeatsIntoNoAnswer)
{
    if (ranOnVirtualXServer())
        return;
    ASSERT_TRUE(repeatsComeAsPressesAlone());
    QtTaskDialogPresenter shown;
    ScopedServiceRegistration<TaskDialogPresenter> registered(&shown);
    WatchedQuestion user;
    bool upAfterRepeats = false;
    HeldReturn held(user, 5, [&] {
        upAfterRepeats = user.box != nullptr && user.box->isVisible();
        return upAfterRepeats;
    });
    user.onKey = [&held](bool press, uint32_t) { held.noteKey(press); };
    ASSERT_TRUE(held.press());
    const int answer = TaskMessageBox(nullptr, u"Save changes?", u"Tessaline: Test",
                                      MB_YESNOCANCEL | MB_ICONQUESTION);

    EXPECT_GE(held.repeats(), 5) << "the box was not sent the held key's repeats";
    EXPECT_TRUE(upAfterRepeats) << "answered by the repeats of a key held since before it";
    EXPECT_EQ(answer, IDYES) << "Return pressed anew did not answer it";
}
