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

// The address with another scheme and host, its path, query and fragment kept.
QUrl withScheme(const QUrl &url, const QString &scheme, const QString &host = QString())
{
    QUrl moved;
    moved.setScheme(scheme);
    moved.setHost(host);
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
    // Each document gets a host of its own (see LocalFileGuard): an origin that no other page
    // or frame shares. Its pages may load file: addresses, which the guard allows only for what a
    // page shows without reading it back.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl toLocalFileScheme(const QUrl &url)
{
    return url.isLocalFile()
               ? withScheme(url, QLatin1String(kLocalFileScheme), QStringLiteral("local"))
               : url;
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
    const QUrl address = info.requestUrl();
    const bool scheme = isLocalFileScheme(address);
    if (!scheme && !address.isLocalFile())
        return;
    const QUrl initiator = info.initiator();
    if (!isLocalFileScheme(info.firstPartyUrl()) ||
        (!initiator.isEmpty() && !isLocalFileScheme(initiator))) {
        info.block(true);
        return;
    }
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        if (!scheme) {
            info.block(true);
        } else if (!m_freshHosts.remove(address.host())) {
            // A document at a host no other document has: nothing of it is another's to read.
            const QString host = QStringLiteral("d%1").arg(++m_documents);
            m_freshHosts.insert(host);
            info.redirect(withScheme(address, QLatin1String(kLocalFileScheme), host));
        }
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        // Shown or run, never read back: the engine takes file: answers as another origin's (a
        // canvas they are drawn on gives no pixels, a style sheet no rules, a script's errors
        // no text), not the scheme's own.
        if (scheme)
            info.redirect(fromLocalFileScheme(address));
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        if (!scheme)
            info.block(true);
        return;
    default:
        // Requests, fetches, workers and the rest would hand the page the bytes.
        info.block(true);
        return;
    }
}
