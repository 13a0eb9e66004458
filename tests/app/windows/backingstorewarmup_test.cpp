#include "app/windows/backingstorewarmup.h"
#include "support/eventwait.h"
#include "support/paintcounter.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace {

// While set, no thread can be made, as when the system has no processes to spare.
std::atomic<bool> threadsFail{false};

// A large window, so that the helper is still at work when the test acts.
std::unique_ptr<QWidget> bigWindow(QLabel *&label)
{
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    label = new QLabel(QStringLiteral("text"), window.get());
    layout->addWidget(label);
    window->resize(2400, 1800);
    return window;
}

} // namespace

// Every thread of this test program, Qt's included, is made here.
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*start)(void *), void *argument) noexcept
{
    if (threadsFail.load())
        return EAGAIN;
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attributes, start, argument);
}

TEST(BackingStoreWarmUp, StopsBeforeTheFirstPaintAndTheWindowPaintsAsUsual)
{
    QLabel *label = nullptr;
    std::unique_ptr<QWidget> window = bigWindow(label);
    PaintCounter counter;
    label->installEventFilter(&counter);
    window->show();
    BackingStoreWarmUp warmUp(*window);
    EXPECT_TRUE(warmUp.isRunning());
    ASSERT_TRUE(runEventsUntil([&] { return counter.paints > 0; }));
    EXPECT_FALSE(warmUp.isRunning());
    EXPECT_TRUE(window->windowHandle()->isExposed());
}

// Each of these may free or resize the memory the helper works in: it must have stopped before.
TEST(BackingStoreWarmUp, StopsBeforeTheWindowChangesOrGoes)
{
    struct Case
    {
        const char *name;
        std::function<void(std::unique_ptr<QWidget> &, QLabel *)> act;
        bool atOnce; // false: the window system answers later, the stop comes with its event
    };
    const Case cases[] = {
        {"resized", [](auto &window, QLabel *) { window->resize(300, 200); }, true},
        {"maximised", [](auto &window, QLabel *) { window->showMaximized(); }, false},
        {"a child repainted", [](auto &, QLabel *label) { label->repaint(); }, true},
        {"hidden", [](auto &window, QLabel *) { window->hide(); }, true},
        {"closed", [](auto &window, QLabel *) { window->close(); }, true},
        {"made a tool window", [](auto &window, QLabel *) { window->setWindowFlags(Qt::Tool); },
         true},
        {"deleted", [](auto &window, QLabel *) { window.reset(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel *label = nullptr;
        std::unique_ptr<QWidget> window = bigWindow(label);
        window->show();
        auto warmUp = std::make_unique<BackingStoreWarmUp>(*window);
        EXPECT_TRUE(warmUp->isRunning());
        c.act(window, label);
        if (!c.atOnce)
            QCoreApplication::processEvents();
        EXPECT_FALSE(warmUp->isRunning());
        // The window is painted (or gone) as if there had been no helper.
        QCoreApplication::processEvents();
        warmUp.reset();
    }
}

TEST(BackingStoreWarmUp, StartsOnlyForAShownWindow)
{
    QLabel *label = nullptr;
    std::unique_ptr<QWidget> hidden = bigWindow(label);
    EXPECT_FALSE(BackingStoreWarmUp(*hidden).isRunning());

    std::unique_ptr<QWidget> minimised = bigWindow(label);
    minimised->showMinimized();
    EXPECT_FALSE(BackingStoreWarmUp(*minimised).isRunning());

    std::unique_ptr<QWidget> window = bigWindow(label);
    window->show();
    EXPECT_FALSE(BackingStoreWarmUp(*label).isRunning()); // not a top-level window
}

// With no thread to be had, a start waited for good for work handed to one.
TEST(BackingStoreWarmUp, WithoutAThreadTheWindowGoesOnAlone)
{
    // A process of its own, where no helper thread was made before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60); // a hang fails the test instead of stalling the suite
            QLabel *label = nullptr;
            std::unique_ptr<QWidget> window = bigWindow(label);
            window->show();
            threadsFail = true;
            {
                BackingStoreWarmUp warmUp(*window);
                warmUp.finish();
                EXPECT_FALSE(warmUp.isRunning());
            }
            threadsFail = false;
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
