#include "app/services/serviceregistration.h"
#include "app/ui/taskdialog.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/x11servertime.h"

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
#include <optional>
#include <vector>

namespace {

// Set in the copy of the test program started under a virtual X server, so that keys are sent
// there and never to the display of whoever runs the tests.
constexpr char kOnVirtualServer[] = "TESSALINE_TEST_ON_XVFB";

// Runs this test alone again under xvfb-run, on the X platform; it fails when it failed there.
void runOnVirtualXServer(const char *testName)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    ASSERT_FALSE(xvfbRun.isEmpty()) << "xvfb-run is missing: make deps installs it";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kOnVirtualServer), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // -a: the first free display number, so tests in parallel do not meet.
    child.start(xvfbRun,
                {QStringLiteral("-a"), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1024x768x24"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + QString::fromLatin1(testName)});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

bool onVirtualXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           qEnvironmentVariableIsSet(kOnVirtualServer);
}

xcb_connection_t *xConnection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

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
    if (!onVirtualXServer()) {
        runOnVirtualXServer("UnseenInput.OnAnXServerKeysMadeBeforeAQuestionsFirstFrameLeaveItUp");
        return;
    }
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
