#include "webengine/enginesandbox.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a child of this process can make a user namespace, as the sandbox's zygote does.
// Tried in a child, so that this process keeps its own.
bool canMakeUserNamespace()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : 1);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool environmentTurnedItOff()
{
    if (!qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return true;
    return qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

// Why the sandbox cannot run for this process; empty when it can.
QString sandboxUnavailableReason()
{
    if (::geteuid() == 0)
        return QStringLiteral("it does not run for root");
    if (!canMakeUserNamespace())
        return QStringLiteral("this system lets no user namespace be made");
    return QString();
}

} // namespace

void prepareEngineSandbox()
{
    static bool decided = false;
    if (std::exchange(decided, true) || environmentTurnedItOff())
        return;
    const QString reason = sandboxUnavailableReason();
    if (reason.isEmpty())
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fprintf(stderr, "tessaline: the browser runs without its sandbox: %s\n",
                 qPrintable(reason));
}
