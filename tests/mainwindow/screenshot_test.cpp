/*
 * One function builds the main window and saves a picture of the screen; the test starts this same
 * program again under a virtual X server, with an environment variable that asks for the picture,
 * and then studies the result. The two processes share nothing but the picture file and the exit
 * status, so a failure in the child reaches the test as a number other than 0.
 */
#include "screenshot.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "editor/editorinstallation.h"
#include "mainwindow/tvyxqeform.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

int saveMainWindowScreenshot(const QString &file)
{
    TempFolder folder;
    const std::string page = folder.write(
        "index.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Shot</title></head>\n"
                      "<body>\n<p class=\"intro\">A page in the editor &amp; its colours.</p>\n"
                      "</body>\n</html>\n");
    prgclass root;
    EditorInstallation editor;
    TVYXQEForm form(editor);
    CloseSplashWindow();
    prg->runtime->startupCompleted = true;
    AddNewFileTabParmClass request;
    assignQString(request.fileName, QString::fromStdString(page));
    // Each failing step has its own exit status: 3 for opening the page, 4 for showing the window
    // and 5 for saving the picture.
    if (form.AddNewFileTab(request) != 0)
        return 3;
    form.resize(800, 600);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 4;
    // Paint everything now and make sure the server has drawn it before the picture.
    form.repaint();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return shot.save(file, "PNG") ? 0 : 5;
}

TEST(Screenshot, TheMainWindowOnARealXServerIsNotBlank)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    ASSERT_FALSE(xvfbRun.isEmpty()) << "xvfb-run is missing: make deps installs it";
    TempFolder folder;
    const QString file = QString::fromStdString(folder.file("shot.png"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kScreenshotFileVariable), file);
    // Replaces any platform the test run itself was given, so that the child draws through X11.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // -a: the first free display number, so tests in parallel do not meet.
    child.start(xvfbRun,
                {QStringLiteral("-a"), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1024x768x24"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);

    const QImage image(file);
    ASSERT_FALSE(image.isNull());
    QHash<QRgb, int> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            ++colours[image.pixel(x, y)];
    }
    int mostCommon = 0;
    for (int count : colours)
        mostCommon = std::max(mostCommon, count);
    // The 1 added before halving matches the loops, which also visit the last pixel of an odd
    // size. A screen of 1024 by 768 gives 512 * 384 = 196,608 samples.
    const int pixels = ((image.width() + 1) / 2) * ((image.height() + 1) / 2);
    // Menus, text in several colours, tabs and the status bar: far more than a blank screen.
    EXPECT_GT(colours.size(), 20);
    // A blank picture would have one colour in all 196,608 samples; the most common colour must
    // stay below 186,777.
    EXPECT_LT(mostCommon, pixels * 95 / 100);
}
