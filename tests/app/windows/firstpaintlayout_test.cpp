#include "app/windows/firstpaintlayout.h"
#include "support/eventwait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A window whose second label moves down as the first one's text grows to two lines. The
// labels sit in a panel of the window, as the main window's changing parts do.
struct TwoLabels
{
    QWidget window;
    QWidget *panel = new QWidget(&window);
    QLabel *growing = new QLabel(QStringLiteral("one line"), panel);
    QLabel *moved = new QLabel(QStringLiteral("moves down"), panel);

    TwoLabels()
    {
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(panel);
        auto *layout = new QVBoxLayout(panel);
        layout->addWidget(growing);
        layout->addWidget(moved);
        layout->addStretch();
        window.resize(300, 200);
    }
};

} // namespace

// Runs an action as the watched window is exposed; keeps where a widget was at its first
// paint.
class Watcher : public QObject
{
public:
    Watcher(QWidget &painted, std::function<void()> onExpose)
        : m_painted(painted), m_onExpose(std::move(onExpose))
    {
    }

    int firstPaintY = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            m_onExpose();
        if (event->type() == QEvent::Paint && watched == &m_painted && firstPaintY < 0)
            firstPaintY = m_painted.y();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_painted;
    std::function<void()> m_onExpose;
};

// A layout changed as the first expose comes (as the main window's activation changes it, with
// its inserter bar) is applied inside the expose: the first paint shows the layout as it is,
// and the window stops being watched.
TEST(FirstPaintLayout, TheFirstPaintShowsTheLayoutChangedJustBefore)
{
    TwoLabels labels;
    Watcher watcher(*labels.moved, [&labels] {
        labels.growing->setText(QStringLiteral("a longer text\nover two lines"));
    });
    labels.moved->installEventFilter(&watcher);
    labels.window.show();
    FirstPaintLayout layout(labels.window);
    EXPECT_TRUE(layout.isWaiting());
    // Installed last, so it sees the expose first.
    labels.window.windowHandle()->installEventFilter(&watcher);
    ASSERT_TRUE(runEventsUntil([&] { return watcher.firstPaintY >= 0; }));
    EXPECT_FALSE(layout.isWaiting());
    EXPECT_GT(labels.moved->y(), labels.growing->y());
    EXPECT_EQ(watcher.firstPaintY, labels.moved->y());
}

TEST(FirstPaintLayout, AnExposedWindowIsNotWatched)
{
    TwoLabels labels;
    labels.window.show();
    ASSERT_TRUE(runEventsUntil([&] { return labels.window.windowHandle()->isExposed(); }));
    FirstPaintLayout layout(labels.window);
    EXPECT_FALSE(layout.isWaiting());
}
