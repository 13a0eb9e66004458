/*
 * Decides from environment variables alone, before any Qt application object exists, whether a
 * window could be shown.
 */
#include "app/startup/displaycheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstdio>

bool displayReachable()
{
    // Options after a colon are dropped: "xcb:name" counts as "xcb" and needs a server,
    // "offscreen" does not.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM").split(':').first();
    const bool needsServer =
        platform.isEmpty() || platform == "xcb" || platform.startsWith("wayland");
    return !needsServer || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void reportNoDisplay()
{
    std::fprintf(stderr,
                 "tessaline: no display found. Run it in a desktop session, under xvfb-run "
                 "(xvfb-run tessaline), or without a window with QT_QPA_PLATFORM=offscreen.\n");
}
