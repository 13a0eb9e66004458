/*
 * Checks that programs, addresses and the update installer are started with the open-file limit
 * the editor began with, even after the process has changed its own. Each of these tests changes
 * the limit, starts a real child through the launcher and compares the limit the child saw with
 * the one from the start. The others check the address given to xdg-open and the failure results.
 */
#include "app/services/desktoplauncher.h"
#include "app/update/updatelauncher.h"

#include "support/changedfilelimit.h"
#include "support/recordingopener.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// The browser engine raises its own soft open-file limit once a page loads; programs and
// documents the editor handed to the desktop after that ran with the engine's limit.
TEST(DesktopLauncher, ProgramsGetTheFileLimitTheEditorStartedWith)
{
    // No replacement launcher may be registered, so that desktopLauncher() gives the real one.
    ASSERT_EQ(ServiceRegistration<DesktopLauncher>::get(), nullptr);
    FileLimitProbe probe;
    const ChangedFileLimit limit;
    // If both limits were equal, the comparison at the end would pass without proving anything.
    ASSERT_NE(limit.changed(), limit.started());
    QStringList arguments;
    for (const std::string &argument : probe.shellArguments())
        arguments << QString::fromStdString(argument);
    ASSERT_TRUE(desktopLauncher().startDetached(QStringLiteral("sh"), arguments));
    EXPECT_EQ(probe.seen(), limit.started());
}

// What Qt's own opener did, through the program's launcher: xdg-open gets the address,
// encoded, as its one argument, and the limit the editor started with.
TEST(DesktopLauncher, AddressesGoToXdgOpen)
{
    struct Case
    {
        QUrl url;
        QString argument;
    };
    // Quotes and blanks are encoded, but $( ) and ; stay as they are: the address is expected as a
    // single argument, not as text for a shell to split or run.
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.com/a b?q=\"x\"")),
         QStringLiteral("https://example.com/a%20b?q=%22x%22")},
        {QUrl::fromLocalFile(QStringLiteral("/w/a b;$(rm x).html")),
         QStringLiteral("file:///w/a%20b;$(rm%20x).html")},
        {QUrl(QStringLiteral("mailto:someone@example.com")),
         QStringLiteral("mailto:someone@example.com")},
    };
    ASSERT_EQ(ServiceRegistration<DesktopLauncher>::get(), nullptr);
    RecordingOpener opener;
    const ChangedFileLimit limit;
    QStringList expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        ASSERT_TRUE(desktopLauncher().openUrl(c.url));
        expected << c.argument;
        // The expected list grows with each case, so the earlier addresses are compared again
        // along with the new one.
        EXPECT_EQ(opener.openedOnce(expected.size()), expected);
    }
    std::string each;
    for (size_t i = 0; i < std::size(cases); ++i)
        each += limit.started();
    // Joining puts line breaks only between the entries, so the last one is added by hand to match
    // the text built from one limit per case.
    EXPECT_EQ(opener.limits().join(u'\n').toStdString() + "\n", each);
    EXPECT_FALSE(desktopLauncher().openUrl(QUrl()));
}

TEST(DesktopLauncher, NothingStartsWithoutTheProgram)
{
    ASSERT_EQ(ServiceRegistration<DesktopLauncher>::get(), nullptr);
    EXPECT_FALSE(desktopLauncher().startDetached(QStringLiteral("tessaline-no-such-program"), {}));
    // With a PATH that leads nowhere, xdg-open cannot be found. The old value is put back before
    // the result is checked.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const bool opened = desktopLauncher().openUrl(QUrl(QStringLiteral("https://example.com/")));
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
}

TEST(DetachedUpdateLauncher, InstallerGetsTheFileLimitTheEditorStartedWith)
{
    FileLimitProbe probe;
    const std::string installer = probe.script("installer");
    // O_CLOEXEC closes this descriptor in any program that is executed, so it does not simply leak
    // into the installer.
    const int fd = ::open(installer.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ChangedFileLimit limit;
    ASSERT_NE(limit.changed(), limit.started());
    EXPECT_TRUE(DetachedUpdateLauncher().launch(fd, installer, kInstallerArguments));
    ::close(fd);
    EXPECT_EQ(probe.seen(), limit.started());
}
