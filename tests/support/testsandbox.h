#pragma once

#include "app/startup/qtwindowsystemservices.h"
#include "support/sandboxenv.h"
#include "testguard/testguard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <type_traits>

// Runs a test program's tests under an application object of type Application, with
// settings, data and sockets in a folder of this run, never the user's. Widget tests run
// on the offscreen platform unless the caller chose another. Under a graphical application
// object the core asks Qt about screens, fonts and cursors, as in the program. Each test
// runs under the test guard: it meets what it would meet alone.
template <class Application> int runTestsInSandbox(int argc, char **argv)
{
    QTemporaryDir sandbox;
    if (!useSandboxEnvironment(sandbox))
        return 2;
    const QByteArray root = QFile::encodeName(sandbox.path());
    // Temporary files too: the user's own temporary folder may hold what a killed editor left,
    // and a running editor of the user writes there.
    if (!QDir().mkpath(sandbox.path() + QStringLiteral("/tmp")))
        return 2;
    qputenv("TMPDIR", root + "/tmp");
    Application application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestGuard guard;
    if constexpr (std::is_base_of_v<QGuiApplication, Application>) {
        QtWindowSystemServices windowSystem;
        ScopedServiceRegistration<WindowSystemServices> registered(&windowSystem);
        return RUN_ALL_TESTS();
    } else {
        return RUN_ALL_TESTS();
    }
}
