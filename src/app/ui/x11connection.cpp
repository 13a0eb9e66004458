/*
 * Hands out Qt's own xcb connection, which callers must not close; null on another platform or
 * without a QGuiApplication instance.
 */
#include "app/ui/x11connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 =
        app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}
