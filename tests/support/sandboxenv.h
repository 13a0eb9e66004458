#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Points settings, data and sockets of a test or benchmark run into the sandbox folder, never
// the user's, and widgets at the offscreen platform unless the caller chose another. False
// when the folder could not be made.
inline bool useSandboxEnvironment(const QTemporaryDir &sandbox)
{
    if (!sandbox.isValid())
        return false;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray root = QFile::encodeName(sandbox.path());
    qputenv("TESSALINE_REGISTRY_DIR", root + "/registry");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_RUNTIME_DIR", root);
    return true;
}
