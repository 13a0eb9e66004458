/*
 * Checks that requests for an idle pass are gathered and run later by the event loop, on the
 * application's thread, whichever thread asked.
 */
#include "app/startup/idlescheduler.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

TEST(IdleScheduler, CoalescesRequestsIntoOnePass)
{
    int passes = 0;
    IdleScheduler scheduler([&] { ++passes; }, [] { return false; });
    scheduler.request();
    scheduler.request();
    scheduler.request();
    // A request only schedules the pass; nothing runs until events are processed.
    EXPECT_EQ(passes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
    scheduler.request();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 2);
}

TEST(IdleScheduler, RequestsFromOtherThreadsRunOnTheInterfaceThread)
{
    QThread *passThread = nullptr;
    int passes = 0;
    IdleScheduler scheduler(
        [&] {
            passThread = QThread::currentThread();
            ++passes;
        },
        [] { return false; });
    // Joining first makes sure the request is already made when events are processed.
    std::thread worker([&] { scheduler.request(); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(passThread, QCoreApplication::instance()->thread());
}
