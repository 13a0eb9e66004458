#pragma once

#include "app/services/serviceregistration.h"

#include <QString>
#include <QStringList>

class QUrl;

// Hands documents, addresses and programs to the desktop. The program uses the system one
// (xdg-open and the program's own launcher); tests register a recording one, so no test starts
// a browser or another program. Programs start from an argument list, never through a shell,
// in a session of their own, with the open-file limit the program started with.
class DesktopLauncher
{
public:
    virtual ~DesktopLauncher() = default;
    // Opens the address with the user's preferred program; false when nothing could.
    [[nodiscard]] virtual bool openUrl(const QUrl &url) = 0;
    // Starts the program (a path, or a name looked up in PATH) and does not wait for it; false
    // when it could not start.
    [[nodiscard]] virtual bool startDetached(const QString &program,
                                             const QStringList &arguments) = 0;
};

// The registered launcher, or the system one when none is registered.
DesktopLauncher &desktopLauncher();
