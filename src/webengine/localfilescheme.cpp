#include "webengine/localfilescheme.h"

#include "platform/pinnedfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cerrno>
#include <initializer_list>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isLocalFileScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String(kLocalFileScheme);
}

bool isShownFileScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String(kShownFileScheme);
}

// The one host of tessaline-file: addresses; no document ever has its origin.
constexpr char kShownFileHost[] = "file";
// The query item of a file: address that carries a pass; file: takes no query.
constexpr char kPassItem[] = "tessaline-pass";
// Passes given and not yet used: a page may start loads it never finishes.
constexpr size_t kMostOpenPasses = 65536;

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

// Whether the address names its file plainly: the engine keeps an escaped separator ("%2F")
// inside one segment, so "lnk%2F..%2Fa" stays beside the page, while its decoded path leads
// through lnk and up from wherever lnk leads. A NUL would end the name early.
bool namesFilePlainly(const QUrl &url)
{
    return !url.path(QUrl::FullyEncoded).contains(QLatin1String("%2F"), Qt::CaseInsensitive) &&
           !url.path().contains(QChar(0));
}

QWebEngineUrlRequestJob::Error failureOf(int error)
{
    return error == ENOENT || error == ENOTDIR ? QWebEngineUrlRequestJob::UrlNotFound
                                               : QWebEngineUrlRequestJob::RequestDenied;
}

// Holds the file at path when it is a regular one: a page that names /dev/zero or a pipe as its
// image would otherwise never end.
QWebEngineUrlRequestJob::Error pinRegularFile(const QString &path, PinnedFile &file)
{
    int error = 0;
    if (!file.pin(QFile::encodeName(path).toStdString(), error))
        return failureOf(error);
    return S_ISREG(file.status().st_mode) ? QWebEngineUrlRequestJob::NoError
                                          : QWebEngineUrlRequestJob::RequestDenied;
}

// Opens the regular file at path for reading: what is read is the file judged, whatever its
// path leads to meanwhile.
QWebEngineUrlRequestJob::Error openRegularFile(const QString &path, QFile &file)
{
    PinnedFile pinned;
    if (const QWebEngineUrlRequestJob::Error failure = pinRegularFile(path, pinned);
        failure != QWebEngineUrlRequestJob::NoError)
        return failure;
    int error = 0;
    const int fd = pinned.openForReading(error);
    if (fd < 0)
        return failureOf(error);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QWebEngineUrlRequestJob::RequestDenied;
    }
    return QWebEngineUrlRequestJob::NoError;
}

bool hasSuffixOf(const QString &path, std::initializer_list<QLatin1String> suffixes)
{
    const QString name = QFileInfo(path).fileName();
    for (const QLatin1String &suffix : suffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

// A local page runs as a script only a file named as one (where it really lies): an
// os-release or a configuration file holds lines a script takes as assignments to globals,
// which the page's own scripts then read.
bool namedAsScript(const QString &realPath)
{
    return hasSuffixOf(realPath, {QLatin1String(".js"), QLatin1String(".mjs")});
}

// A font loads only from a regular file named as a font: the page learns whether it loaded and
// how its glyphs measure, which of any other file is nothing the page should learn.
bool fontMayLoad(const QString &path)
{
    PinnedFile file;
    return pinRegularFile(path, file) == QWebEngineUrlRequestJob::NoError &&
           hasSuffixOf(QFile::decodeName(QByteArray::fromStdString(file.realPath())),
                       {QLatin1String(".ttf"), QLatin1String(".otf"), QLatin1String(".ttc"),
                        QLatin1String(".woff"), QLatin1String(".woff2")});
}

} // namespace

void registerLocalFileScheme()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    QWebEngineUrlScheme scheme(kLocalFileScheme);
    // Each document gets a host of its own (see LocalFileGuard): an origin that no other page
    // or frame shares. Its pages may name file: addresses, which the guard sends, as what they
    // show, through tessaline-file:.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Not CORS-enabled: a CORS-mode request from a page, whose origin it never is, fails. It
    // may load local files, so that the engine follows its answers on to file:.
    QWebEngineUrlScheme shown(kShownFileScheme);
    shown.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    shown.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(shown);
}

QUrl fromLocalFileScheme(const QUrl &url)
{
    return isLocalFileScheme(url) || isShownFileScheme(url)
               ? withScheme(url, QStringLiteral("file"))
               : url;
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
    const QUrl address = job->requestUrl();
    const QString path = address.path();
    if (!namesFilePlainly(address)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (isShownFileScheme(address)) {
        // A request in no-CORS mode: a CORS-mode one never gets here. file: opens the same path,
        // which names one file plainly.
        PinnedFile file;
        const QWebEngineUrlRequestJob::Error failure = pinRegularFile(path, file);
        if (failure != QWebEngineUrlRequestJob::NoError)
            job->fail(failure);
        else
            job->redirect(m_guard.passToFile(
                path, QFile::decodeName(QByteArray::fromStdString(file.realPath()))));
        return;
    }
    // The device is read on the engine's own thread until the job goes; it goes with the job.
    if (hasPage(path)) {
        auto *page = new QBuffer(job);
        page->setData(m_bytes);
        page->open(QIODevice::ReadOnly);
        job->reply(m_mimeType, page);
        return;
    }
    auto *file = new QFile(job);
    const QWebEngineUrlRequestJob::Error failure = openRegularFile(path, *file);
    if (failure != QWebEngineUrlRequestJob::NoError) {
        job->fail(failure);
        return;
    }
    // Style sheets of another origin (every other one, here) are taken only as text/css.
    const QByteArray type =
        QMimeDatabase().mimeTypeForFileNameAndData(path, file).name().toLatin1();
    file->seek(0);
    job->reply(type, file);
}

bool LocalFileScheme::read(const QString &path, QByteArray &bytes) const
{
    if (hasPage(path)) {
        bytes = m_bytes;
        return true;
    }
    QFile file;
    if (openRegularFile(path, file) != QWebEngineUrlRequestJob::NoError)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl address = info.requestUrl();
    const bool scheme = isLocalFileScheme(address);
    const bool shown = isShownFileScheme(address);
    if (!scheme && !shown && !address.isLocalFile())
        return;
    const QUrl initiator = info.initiator();
    QString passedFile; // where the file of the pass really lies
    const bool passed = address.isLocalFile() && takePass(address, passedFile);
    if (!isLocalFileScheme(info.firstPartyUrl()) ||
        (!initiator.isEmpty() && !isLocalFileScheme(initiator)) || !namesFilePlainly(address)) {
        info.block(true);
        return;
    }
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        if (!scheme) {
            info.block(true);
        } else if (const QString host = hostOf(address.path()); address.host() != host) {
            // A document at a host no other document has: nothing of it is another's to read.
            info.redirect(withScheme(address, QLatin1String(kLocalFileScheme), host));
        }
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        if (passed && !namedAsScript(passedFile)) {
            info.block(true);
            return;
        }
        [[fallthrough]];
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        // Shown or run, never read back (a canvas they are drawn on gives no pixels, a style
        // sheet no rules, a script's errors no text; a module, a JSON module, a track or
        // anything asked for in CORS mode gets nothing).
        if (!shown && !passed)
            info.redirect(withScheme(address, QLatin1String(kShownFileScheme),
                                     QLatin1String(kShownFileHost)));
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        // A font is drawn and never handed over as bytes, whether the page or one of its style
        // sheets (file: addresses) names it.
        if (shown || !fontMayLoad(address.path()))
            info.block(true);
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        // The browser's own.
        if (!scheme)
            info.block(true);
        return;
    default:
        // Requests, fetches, workers and the rest would hand the page the bytes.
        info.block(true);
        return;
    }
}

QUrl LocalFileGuard::documentAddress(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return withScheme(url, QLatin1String(kLocalFileScheme), hostOf(url.path()));
}

QString LocalFileGuard::hostOf(const QString &path)
{
    // The engine gives a path with "." and ".." resolved.
    const QString document = QDir::cleanPath(path);
    QMutexLocker lock(&m_lock);
    auto found = m_hosts.constFind(document);
    if (found == m_hosts.cend())
        found = m_hosts.insert(document, QStringLiteral("d%1").arg(m_hosts.size() + 1));
    return found.value();
}

QUrl LocalFileGuard::passToFile(const QString &path, const QString &realPath)
{
    const QString pass = QString::number(QRandomGenerator::system()->generate64(), 16) +
                         QString::number(QRandomGenerator::system()->generate64(), 16);
    QUrl address = QUrl::fromLocalFile(path);
    address.setQuery(QLatin1String(kPassItem) + QLatin1Char('=') + pass);
    QMutexLocker lock(&m_lock);
    if (m_passOrder.size() == kMostOpenPasses) {
        m_passes.remove(m_passOrder.front());
        m_passOrder.pop_front();
    }
    m_passes.insert(pass, Pass{address.path(), realPath});
    m_passOrder.push_back(pass);
    return address;
}

bool LocalFileGuard::takePass(const QUrl &address, QString &realPath)
{
    const QString pass = QUrlQuery(address).queryItemValue(QLatin1String(kPassItem));
    if (pass.isEmpty())
        return false;
    QMutexLocker lock(&m_lock);
    const auto found = m_passes.constFind(pass);
    if (found == m_passes.cend() || found->path != address.path())
        return false;
    realPath = found->realPath;
    m_passes.erase(found);
    // The order list keeps the spent pass until it comes to the front.
    return true;
}
