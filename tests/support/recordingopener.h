#pragma once

#include "support/tempfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

// An xdg-open first on PATH that writes down what it was asked to open and the soft open-file
// limit it got, and runs nothing; PATH is put back when it goes.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        const std::string script = folder.write(
            "xdg-open", "#!/bin/sh\nulimit -Sn >> '" + folder.file("limits") +
                            "'\nprintf '%s\\n' \"$1\" >> '" + folder.file("opened") + "'\n");
        ::chmod(script.c_str(), 0700);
        m_path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(folder.path()) + ":" + m_path);
    }
    ~RecordingOpener() { qputenv("PATH", m_path); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    QStringList opened() const { return lines("opened"); }
    // opened() once it holds count lines (a detached start is not waited for), or after a
    // minute.
    QStringList openedOnce(qsizetype count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (opened().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return opened();
    }
    // One line per start, written before its line of opened().
    QStringList limits() const { return lines("limits"); }

    TempFolder folder;

private:
    QStringList lines(const std::string &name) const
    {
        return QString::fromStdString(TempFolder::read(folder.file(name)))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QByteArray m_path;
};
