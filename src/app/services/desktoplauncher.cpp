#include "app/services/desktoplauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

class QtDesktopLauncher : public DesktopLauncher
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

} // namespace

DesktopLauncher &desktopLauncher()
{
    if (DesktopLauncher *registered = ServiceRegistration<DesktopLauncher>::get())
        return *registered;
    static QtDesktopLauncher qtLauncher;
    return qtLauncher;
}
