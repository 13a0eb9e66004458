#pragma once

// Tests that need a real X server: each runs itself again under xvfb-run, on the X platform,
// and types with xdotool through that server, never on the display of whoever runs the tests.
// A program using this links xcb and xcb-xkb.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
// The header names a member "explicit", as C allows.
#define explicit dont_use_cxx_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

// Set in the copy of the test program started under a virtual X server.
constexpr char kOnVirtualServer[] = "TESSALINE_TEST_ON_XVFB";

// Runs this test alone again under xvfb-run, on the X platform; it fails when it failed there.
inline void runOnVirtualXServer(const char *testName)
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

inline bool onVirtualXServer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           qEnvironmentVariableIsSet(kOnVirtualServer);
}

// Off a virtual X server, runs the current test again under one (failing here when it failed
// there) and says so: the caller returns. On one, false: the test goes on.
inline bool ranOnVirtualXServer()
{
    if (onVirtualXServer())
        return false;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    runOnVirtualXServer((std::string(test->test_suite_name()) + "." + test->name()).c_str());
    return true;
}

inline xcb_connection_t *xConnection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Types through the server as a keyboard does (xdotool's arguments); whether it ran.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// From now on the server sends this program the repeats of a held key as presses alone, with
// no release between them, as it does for many desktops' programs; whether it will.
inline bool repeatsComeAsPressesAlone()
{
    xcb_connection_t *c = xConnection();
    if (c == nullptr)
        return false;
    const uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, detectable, detectable, 0, 0, 0),
        nullptr);
    const bool done = reply != nullptr && (reply->value & detectable) != 0;
    std::free(reply);
    return done;
}

// Return held down and let go as a user does, each step once the server has sent the program
// what the last one made: held since press(), it is let go once the program has been sent
// `repeats` of its repeats, and once the release came, letGo runs (its thing to check, and
// Return pressed anew when it answers true).
class HeldReturn
{
public:
    HeldReturn(QObject &context, int repeats, std::function<bool()> letGo)
        : m_context(context), m_repeatsWanted(repeats), m_letGo(std::move(letGo))
    {
    }
    HeldReturn(const HeldReturn &) = delete;
    HeldReturn &operator=(const HeldReturn &) = delete;
    ~HeldReturn() { xdotool({QStringLiteral("keyup"), QStringLiteral("Return")}); }

    bool press()
    {
        m_step = Step::Holding;
        return xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
    }
    // Each key press (true) or release the server sends the program.
    void noteKey(bool pressed)
    {
        if (m_step == Step::Holding && pressed && ++m_repeats == m_repeatsWanted) {
            m_step = Step::LettingGo;
            QMetaObject::invokeMethod(
                &m_context,
                [] {
                    xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
                },
                Qt::QueuedConnection);
        } else if (m_step == Step::LettingGo && !pressed) {
            m_step = Step::PressingAnew;
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    if (m_letGo())
                        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
                    m_step = Step::Done;
                },
                Qt::QueuedConnection);
        }
    }
    bool isWaiting() const { return m_step == Step::Waiting; }
    bool isDone() const { return m_step == Step::Done; }
    int repeats() const { return m_repeats; }

private:
    enum class Step { Waiting, Holding, LettingGo, PressingAnew, Done };
    QObject &m_context; // not owned; runs the steps
    int m_repeatsWanted;
    std::function<bool()> m_letGo;
    Step m_step = Step::Waiting;
    int m_repeats = 0;
};
