#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Settings, data and sockets of a benchmark's window in a folder of its own, never the user's;
// the offscreen platform unless the caller chose another. False when no folder could be made.
inline bool useBenchSandbox(const QTemporaryDir &sandbox)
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
