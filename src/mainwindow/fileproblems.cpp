/*
 * Looks for what keeps a file from being read with stat and access, without opening it;
 * openFailureText turns the answer into a message and isReadableFile into a yes or no.
 */
#include "mainwindow/fileproblems.h"

#include "app/windows/uihelpers.h"
#include "platform/fileservices.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno and step of the first thing that keeps the file from being read; 0 when nothing does.
int readProblem(const QString &path, ReadStep &step)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat info
    {
    };
    step = ReadStep::Open;
    // stat follows links, so a link to a regular file passes and a broken one gives ENOENT.
    if (::stat(local.constData(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode)) {
        step = ReadStep::Inspect;
        return EINVAL;
    }
    if (::access(local.constData(), R_OK) != 0)
        return errno;
    return 0;
}

} // namespace

StrStoreW openFailureText(const QString &path)
{
    ReadStep step = ReadStep::Open;
    int error = readProblem(path, step);
    // The checks find nothing, yet the caller wants a failure text, so it becomes an I/O error
    // while reading.
    if (error == 0) {
        error = EIO;
        step = ReadStep::Read;
    }
    StrStoreW text;
    FormatOpenError(text, path.toStdU16String().c_str(), error, step);
    return text;
}

bool isReadableFile(const QString &path)
{
    ReadStep step = ReadStep::Open;
    return readProblem(path, step) == 0;
}
