#include "mainwindow/mainstatusbar.h"
#include "support/paintcounter.h"

#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

// A status text is painted at once while the window is on the screen (its caller may keep the
// event loop waiting); before the window's first exposure it waits for the first paint.
TEST(MainStatusBar, StatusTextPaintsAtOnceOnlyOnceTheWindowIsOnTheScreen)
{
    QMainWindow window;
    auto *bar = new MainStatusBar(&window);
    window.setStatusBar(bar);
    window.resize(600, 400);
    PaintCounter counter;
    bar->StatusTextStatusBarLabel->installEventFilter(&counter);

    window.show();
    bar->setStatusText(u"Finishing up...", StatusEmphasis::Plain);
    bar->clearStatusText();
    EXPECT_EQ(counter.paints, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);

    struct Case
    {
        const char *name;
        void (*change)(MainStatusBar &);
        const char *shown;
    };
    const Case cases[] = {
        {"text", [](MainStatusBar &b) { b.setStatusText(u"Validating...", StatusEmphasis::Notice); },
         "Validating..."},
        {"cleared", [](MainStatusBar &b) { b.clearStatusText(); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = counter.paints;
        c.change(*bar);
        EXPECT_EQ(counter.paints, before + 1);
        EXPECT_EQ(bar->StatusTextStatusBarLabel->text(), QString::fromUtf8(c.shown));
    }
}
