#pragma once

#include <QString>

// The environment variable that makes the test program take the screenshot (into the file it
// names) instead of running the tests: the program is started again under a real X server.
constexpr const char *kScreenshotFileVariable = "TESSALINE_SCREENSHOT_FILE";

// Builds the main window with a page open, shows it and saves a picture of the whole screen;
// the exit status is 0 when the picture was saved.
int saveMainWindowScreenshot(const QString &file);
