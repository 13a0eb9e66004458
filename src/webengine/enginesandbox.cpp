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

// Whether a child of this process can make a user namespace and use it, as the sandbox's
// zygote does: where a security module restricts them (AppArmor on recent Ubuntu), the
// namespace is made but grants nothing, so a further namespace made inside it is refused.
// Tried in a child, so that this process keeps its own.
bool canMakeUserNamespace()
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool usable =
            ::unshare(CLONE_NEWUSER) == 0 && ::unshare(CLONE_NEWNET | CLONE_NEWPID) == 0;
        ::_exit(usable ? 0 : 1);
    }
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
        return QStringLiteral("this system lets no user namespace be made or used");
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
