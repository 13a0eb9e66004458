#pragma once

#include "support/tempfolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <string>

// An xdg-open first on PATH that writes down what it was asked to open, and runs nothing;
// PATH is put back when it goes.
class RecordingOpener
{
public:
    RecordingOpener()
    {
        const std::string script = folder.write(
            "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + folder.file("opened") + "'\n");
        ::chmod(script.c_str(), 0700);
        m_path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(folder.path()) + ":" + m_path);
    }
    ~RecordingOpener() { qputenv("PATH", m_path); }
    RecordingOpener(const RecordingOpener &) = delete;
    RecordingOpener &operator=(const RecordingOpener &) = delete;

    QStringList opened() const
    {
        return QString::fromStdString(TempFolder::read(folder.file("opened")))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    TempFolder folder;

private:
    QByteArray m_path;
};
