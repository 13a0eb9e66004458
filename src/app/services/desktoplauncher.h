#pragma once

#include "app/services/serviceregistration.h"

#include <QString>
#include <QStringList>

class QUrl;

// Hands documents, addresses and programs to the desktop. The program uses the Qt one; tests
// register a recording one, so no test starts a browser or another program. Programs start
// from an argument list, never through a shell.
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;
    // Opens the address with the user's preferred program; false when nothing could.
    [[nodiscard]] virtual bool openUrl(const QUrl &url) = 0;
    [[nodiscard]] virtual bool startDetached(const QString &program,
                                             const QStringList &arguments) = 0;
};

// The registered launcher, or the Qt one when none is registered.
DesktopLauncher &desktopLauncher();
