#include "webengine/localfilescheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLatin1String>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cerrno>
#include <utility>

#include <sys/stat.h>

namespace {

bool isLocalFileScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String(kLocalFileScheme);
}

// The address with another scheme and no authority, its path, query and fragment kept.
QUrl withScheme(const QUrl &url, const QString &scheme)
{
    QUrl moved;
    moved.setScheme(scheme);
    moved.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasQuery())
        moved.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasFragment())
        moved.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return moved;
}

// Opens the file for reading when it is a regular one: a page that names /dev/zero or a pipe
// as its image would otherwise never end.
QWebEngineUrlRequestJob::Error openRegularFile(QFile &file)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(file.fileName()).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QWebEngineUrlRequestJob::UrlNotFound
                                                   : QWebEngineUrlRequestJob::RequestDenied;
    if (!S_ISREG(status.st_mode) || !file.open(QIODevice::ReadOnly))
        return QWebEngineUrlRequestJob::RequestDenied;
    return QWebEngineUrlRequestJob::NoError;
}

} // namespace

void registerLocalFileScheme()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    QWebEngineUrlScheme scheme(kLocalFileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // An opaque origin for every page: no request of one page may read another address, and
    // the scheme is not one the engine lets pages fetch from.
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl toLocalFileScheme(const QUrl &url)
{
    return url.isLocalFile() ? withScheme(url, QLatin1String(kLocalFileScheme)) : url;
}

QUrl fromLocalFileScheme(const QUrl &url)
{
    return isLocalFileScheme(url) ? withScheme(url, QStringLiteral("file")) : url;
}

void LocalFileScheme::setPage(const QString &path, const QByteArray &bytes,
                              const QByteArray &mimeType)
{
    m_path = path.isEmpty() ? QString() : QDir::cleanPath(path);
    m_bytes = path.isEmpty() ? QByteArray() : bytes;
    m_mimeType = mimeType;
}

bool LocalFileScheme::hasPage(const QString &path) const
{
    // The engine gives a path with "." and ".." resolved.
    return !m_path.isEmpty() && QDir::cleanPath(path) == m_path;
}

void LocalFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString path = job->requestUrl().path();
    // The device is read on the engine's own thread until the job goes; it goes with the job.
    if (hasPage(path)) {
        auto *page = new QBuffer(job);
        page->setData(m_bytes);
        page->open(QIODevice::ReadOnly);
        job->reply(m_mimeType, page);
        return;
    }
    auto *file = new QFile(path, job);
    const QWebEngineUrlRequestJob::Error failure = openRegularFile(*file);
    if (failure != QWebEngineUrlRequestJob::NoError) {
        job->fail(failure);
        return;
    }
    // Style sheets of another origin (every other one, here) are taken only as text/css.
    job->reply(QMimeDatabase().mimeTypeForFile(path).name().toLatin1(), file);
}

bool LocalFileScheme::read(const QString &path, QByteArray &bytes) const
{
    if (hasPage(path)) {
        bytes = m_bytes;
        return true;
    }
    QFile file(path);
    if (openRegularFile(file) != QWebEngineUrlRequestJob::NoError)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!isLocalFileScheme(info.requestUrl()))
        return;
    // A page of the scheme has an opaque origin, which the engine gives as an empty address.
    const QUrl initiator = info.initiator();
    if (!isLocalFileScheme(info.firstPartyUrl()) ||
        (!initiator.isEmpty() && !isLocalFileScheme(initiator)))
        info.block(true);
}
