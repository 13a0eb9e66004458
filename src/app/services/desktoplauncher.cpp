#include "app/services/desktoplauncher.h"

#include "platform/pathnames.h"
#include "platform/processlauncher.h"

#include <QUrl>

#include <string>
#include <vector>

namespace {

// Starts through the program's launcher, so each program gets the open-file limit the editor
// started with rather than the one the browser engine raised for itself; Qt's own
// (QDesktopServices, QProcess) would hand on the raised one.
class SystemDesktopLauncher : public DesktopLauncher
{
public:
    // What Qt does on a desktop: xdg-open gets the address, encoded, as its one argument.
    bool openUrl(const QUrl &url) override
    {
        return url.isValid() &&
               startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())});
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        ProcessLauncher &launcher = systemProcessLauncher();
        int error = 0;
        // A name's bytes that are not UTF-8 go as those bytes (pathnames.h), never as '?'.
        const std::string executable =
            launcher.findExecutable(pathToBytes(program.toStdU16String()), error);
        if (executable.empty())
            return false;
        std::vector<std::string> list;
        list.reserve(static_cast<size_t>(arguments.size()));
        for (const QString &argument : arguments)
            list.push_back(pathToBytes(argument.toStdU16String()));
        return launcher.startDetached(executable, list, std::string()) == 0;
    }
};

} // namespace

DesktopLauncher &desktopLauncher()
{
    if (DesktopLauncher *registered = ServiceRegistration<DesktopLauncher>::get())
        return *registered;
    static SystemDesktopLauncher systemLauncher;
    return systemLauncher;
}
