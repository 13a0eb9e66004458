/*
 * Turns a path into a readable descriptor in two steps: the file is pinned and judged first, then
 * opened through that same pin, so both steps concern one file. A refusal at any step becomes a
 * Refusal value and leaves no descriptor. JudgedFile wraps the descriptor as a QIODevice whose
 * length is fixed at the judgement and bounds later seeks and reads.
 */
#include "webengine/judgedfile.h"

#include "platform/pinnedfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QUrl &)> &fileJudgedHook()
{
    static std::function<void(const QUrl &)> hook;
    return hook;
}

Refusal refusalOf(int error)
{
    // ENOTDIR counts as not found because a parent in the path is no folder; other errors, such as
    // EACCES, become Denied.
    return error == ENOENT || error == ENOTDIR ? Refusal::NotFound : Refusal::Denied;
}

} // namespace

void setFileJudgedHook(std::function<void(const QUrl &address)> hook)
{
    fileJudgedHook() = std::move(hook);
}

void runFileJudgedHook(const QUrl &address)
{
    if (fileJudgedHook())
        fileJudgedHook()(address);
}

bool isServableFile(const PinnedFile &file)
{
    if (!S_ISREG(file.status().st_mode) || pathLiesIn(file.realPath(), "/proc"))
        return false;
    // The real path alone would miss a route that passes through /proc and ends outside it.
    for (const PinnedFile::Link &link : file.links())
        if (pathLiesIn(link.path, "/proc"))
            return false;
    return true;
}

bool hasSuffixOf(const QString &path, std::initializer_list<QLatin1String> suffixes)
{
    const QString name = QFileInfo(path).fileName();
    for (const QLatin1String &suffix : suffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

JudgedFile::~JudgedFile()
{
    close();
}

int openJudgedFile(const QString &path, const FileAcceptance &accept, Refusal &refusal,
                   struct stat &status)
{
    PinnedFile pinned;
    int error = 0;
    if (!pinned.pin(QFile::encodeName(path).toStdString(), error)) {
        refusal = refusalOf(error);
        return -1;
    }
    // Set ahead, so that whichever of the three checks below fails first reports Denied.
    refusal = Refusal::Denied;
    if (!isServableFile(pinned) ||
        !accept(pinned, QFile::decodeName(QByteArray::fromStdString(pinned.realPath()))) ||
        pinned.status().st_size > kMostServedBytes)
        return -1;
    runFileJudgedHook(QUrl::fromLocalFile(path));
    const int fd = pinned.openForReading(error);
    if (fd < 0) {
        refusal = refusalOf(error);
        return -1;
    }
    refusal = Refusal::None;
    status = pinned.status();
    return fd;
}

Refusal JudgedFile::open(const QString &path, const FileAcceptance &accept)
{
    // Reopening drops the earlier file first, so a refused open leaves the device closed.
    close();
    Refusal refusal = Refusal::None;
    struct stat status
    {
    };
    const int fd = openJudgedFile(path, accept, refusal, status);
    if (fd < 0)
        return refusal;
    m_fd = fd;
    m_length = status.st_size;
    m_offset = 0;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return Refusal::None;
}

bool JudgedFile::seek(qint64 pos)
{
    // The end itself is a valid position; a read there gives 0 bytes.
    if (pos < 0 || pos > m_length || !QIODevice::seek(pos))
        return false;
    m_offset = pos;
    return true;
}

void JudgedFile::close()
{
    // Makes a second call harmless, as when the destructor follows an explicit close.
    if (m_fd < 0)
        return;
    QIODevice::close();
    ::close(std::exchange(m_fd, -1));
    m_length = 0;
    m_offset = 0;
}

qint64 JudgedFile::readData(char *data, qint64 maxSize)
{
    // With length 10 and offset 8, a request for 4 bytes is cut to 2.
    const qint64 wanted = std::min(maxSize, m_length - m_offset);
    if (wanted <= 0)
        return 0;
    ssize_t got;
    do
        got = ::pread(m_fd, data, size_t(wanted), m_offset);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    if (got == 0)
        return -1; // shorter than judged: it was cut meanwhile
    m_offset += got;
    return got;
}
