#include "saveloop.h"
#include "screenshot.h"
#include "support/testsandbox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const QString screenshot = qEnvironmentVariable(kScreenshotFileVariable);
    if (!screenshot.isEmpty()) {
        // The settings and data folders are those of the test run that started this one.
        QApplication application(argc, argv);
        return saveMainWindowScreenshot(screenshot);
    }
    const QString saveLoop = qEnvironmentVariable(kSaveLoopVariable);
    if (!saveLoop.isEmpty()) {
        QApplication application(argc, argv);
        return runSaveLoop(saveLoop);
    }
    return runTestsInSandbox<QApplication>(argc, argv);
}
