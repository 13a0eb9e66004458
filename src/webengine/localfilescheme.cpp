#include "webengine/localfilescheme.h"

#include "webengine/shownfileserver.h"

#include "platform/pinnedfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLatin1String>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <vector>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files given a host and held for it: past this many, the oldest host goes (a later document
// of its file gets a new one).
constexpr size_t kMostHeldDocuments = 256;
// The hop through which what a page shows or runs waits its turn for a pass; its host is the
// kind of pass it waits for.
constexpr char kShownHost[] = "shown";
constexpr char kScriptHost[] = "script";
// Passes handed to the engine and not yet asked for at once: the engine fails the network
// requests it has past some thousand outstanding (a page of 1,500 scripts ran 1,370), while
// requests for a scheme of ours it keeps waiting as long as they take.
constexpr size_t kMostPassesOut = 256;
// A pass not asked for by then counts no more: the engine dropped its request.
constexpr qint64 kPassOutMilliseconds = 5 * 1000;
// How often held requests are looked at while some wait.
constexpr int kTurnMilliseconds = 10;

bool isShownFileScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String(kShownFileScheme);
}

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

// Whether the path names its file plainly: the engine keeps an escaped separator ("%2F")
// inside one segment, so "lnk%2F..%2Fa" stays beside the page, while its decoded path leads
// through lnk and up from wherever lnk leads. A NUL would end the name early.
bool namesFilePlainly(const QString &encodedPath)
{
    return !encodedPath.contains(QLatin1String("%2F"), Qt::CaseInsensitive) &&
           !QUrl::fromPercentEncoding(encodedPath.toLatin1()).contains(QChar(0));
}

QWebEngineUrlRequestJob::Error failureOf(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return QWebEngineUrlRequestJob::NoError;
    case Refusal::NotFound:
        return QWebEngineUrlRequestJob::UrlNotFound;
    case Refusal::Denied:
        break;
    }
    return QWebEngineUrlRequestJob::RequestDenied;
}

// What tells one file from every other for as long as the editor runs: its device and inode,
// and when it was made where the file system keeps that. Its inode cannot go to another file
// while the guard holds it (see LocalFileGuard::hostOf); a removed file's inode goes to a later
// one once it is let go, which the birth time tells apart.
QString identityOf(int fd)
{
    struct statx status
    {
    };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0)
        return QString();
    QString identity = QStringLiteral("f%1:%2:%3")
                           .arg(status.stx_dev_major)
                           .arg(status.stx_dev_minor)
                           .arg(status.stx_ino);
    if (status.stx_mask & STATX_BTIME)
        identity += QStringLiteral(":%1.%2").arg(status.stx_btime.tv_sec).arg(
            status.stx_btime.tv_nsec);
    return identity;
}

// The kind of file a request of this type is served as; false for a request that is no file's
// to show or run.
bool shownKindOf(QWebEngineUrlRequestInfo::ResourceType type, ShownKind &kind)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        kind = ShownKind::Script;
        return true;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        kind = ShownKind::Shown;
        return true;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        kind = ShownKind::Font;
        return true;
    default:
        return false;
    }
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
    // show, to its server.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Not CORS-enabled: a CORS-mode request from a page, whose origin it never is, fails.
    QWebEngineUrlScheme shown(kShownFileScheme);
    shown.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(shown);
}

QUrl fromLocalFileScheme(const QUrl &url)
{
    return isLocalFileScheme(url) ? withScheme(url, QStringLiteral("file")) : url;
}

void LocalFileScheme::setPage(const QString &path, const QByteArray &bytes,
                              const QByteArray &mimeType)
{
    m_guard.setPagePath(path);
    m_bytes = path.isEmpty() ? QByteArray() : bytes;
    m_mimeType = mimeType;
}

bool LocalFileScheme::isPage(const QUrl &address) const
{
    // The engine gives a path with "." and ".." resolved.
    const QString page = m_guard.pagePath();
    return !page.isEmpty() && QDir::cleanPath(address.path()) == page &&
           address.host() == m_guard.hostOf(page);
}

LocalFileScheme::LocalFileScheme(LocalFileGuard &guard) : m_guard(guard)
{
    m_turns.setInterval(kTurnMilliseconds);
    connect(&m_turns, &QTimer::timeout, this, [this] { sendWaiting(); });
}

void LocalFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    if (isShownFileScheme(address)) {
        // The guard sent it here; it waits its turn for a pass (see sendWaiting).
        m_waiting.emplace_back(job);
        sendWaiting();
        return;
    }
    if (!isLocalFileScheme(address) || !namesFilePlainly(address.path(QUrl::FullyEncoded))) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The device is read on the engine's own thread until the job goes; it goes with the job.
    if (isPage(address)) {
        auto *page = new QBuffer(job);
        page->setData(m_bytes);
        page->open(QIODevice::ReadOnly);
        job->reply(m_mimeType, page);
        return;
    }
    auto *file = new JudgedFile(job);
    if (const Refusal refusal = openDocument(address, *file); refusal != Refusal::None) {
        job->fail(failureOf(refusal));
        return;
    }
    // Style sheets of another origin (every other one, here) are taken only as text/css.
    const QByteArray type =
        QMimeDatabase().mimeTypeForFileNameAndData(address.path(), file).name().toLatin1();
    file->seek(0);
    job->reply(type, file);
}

Refusal LocalFileScheme::openDocument(const QUrl &address, JudgedFile &file) const
{
    // A document's host stands for the file first held at its path: another file there now is
    // not that document.
    const QString host = address.host();
    return file.open(address.path(), [this, &host](const PinnedFile &held, const QString &) {
        return m_guard.hostShows(host, held.descriptor());
    });
}

void LocalFileScheme::sendWaiting()
{
    while (!m_waiting.empty()) {
        const QPointer<QWebEngineUrlRequestJob> job = m_waiting.front();
        if (job.isNull()) {
            m_waiting.pop_front(); // the engine gave it up
            continue;
        }
        const QUrl address = job->requestUrl();
        const ShownKind kind = address.host() == QLatin1String(kScriptHost) ? ShownKind::Script
                                                                            : ShownKind::Shown;
        const QString path = address.path(QUrl::FullyEncoded);
        if (!namesFilePlainly(path)) {
            m_waiting.pop_front();
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            continue;
        }
        bool full = false;
        const QUrl passed = m_guard.passIfRoom(path, kind, true, full);
        if (full)
            break;
        m_waiting.pop_front();
        if (passed.isEmpty())
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        else
            job->redirect(passed);
    }
    m_guard.setWaiting(m_waiting.size());
    if (m_waiting.empty())
        m_turns.stop();
    else if (!m_turns.isActive())
        m_turns.start();
}

bool LocalFileScheme::read(const QUrl &address, QByteArray &bytes) const
{
    if (isPage(address)) {
        bytes = m_bytes;
        return true;
    }
    JudgedFile file;
    if (openDocument(address, file) != Refusal::None)
        return false;
    bytes = file.readAll();
    return bytes.size() == file.size();
}

LocalFileGuard::LocalFileGuard() : m_server(std::make_unique<ShownFileServer>())
{
    m_sinceStart.start();
}

LocalFileGuard::~LocalFileGuard()
{
    for (const HeldDocument &held : m_held)
        ::close(held.fd);
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl address = info.requestUrl();
    const bool scheme = isLocalFileScheme(address);
    const bool served = m_server->serves(address);
    const bool hop = isShownFileScheme(address);
    if (!scheme && !served && !hop && !address.isLocalFile())
        return;
    ShownKind kind = ShownKind::Shown;
    const bool shown = shownKindOf(info.resourceType(), kind);
    const QUrl initiator = info.initiator();
    if (!isLocalFileScheme(info.firstPartyUrl()) ||
        (!initiator.isEmpty() && !isLocalFileScheme(initiator))) {
        info.block(true);
        return;
    }
    // The request the guard sent on to the server with its pass.
    if (served && shown && m_server->isLivePass(address, kind))
        return;
    // What the guard sent to wait its turn, of the kind its host names.
    if (hop && shown && kind != ShownKind::Font &&
        address.host() == QLatin1String(kind == ShownKind::Script ? kScriptHost : kShownHost))
        return;
    // Another of the server's addresses is one a page made from one of its (a style sheet's
    // relative address): the path after the pass names its file as a file: address would.
    const QString path =
        served ? ShownFileServer::pathOf(address) : address.path(QUrl::FullyEncoded);
    if (path.isEmpty() || !namesFilePlainly(path)) {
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
    default:
        break;
    }
    // Shown or run, never read back (a canvas an image is drawn on gives no pixels, a style
    // sheet no rules, a script's errors no text; a module, a JSON module, a track or anything
    // else asked for in CORS mode gets nothing). A font is drawn and never handed over as
    // bytes. Requests, fetches, workers and the rest would hand the page the bytes.
    // All but fonts (asked for in CORS mode, which the hop refuses) wait their turn for a pass.
    if (!shown || hop) {
        info.block(true);
    } else if (kind != ShownKind::Font) {
        // Straight to its pass while few are out and none wait; else it waits its turn.
        bool full = false;
        if (const QUrl passed = passIfRoom(path, kind, false, full); !full) {
            if (passed.isEmpty())
                info.block(true);
            else
                info.redirect(passed);
            return;
        }
        QUrl waiting;
        waiting.setScheme(QLatin1String(kShownFileScheme));
        waiting.setHost(QLatin1String(kind == ShownKind::Script ? kScriptHost : kShownHost));
        waiting.setPath(path, QUrl::StrictMode);
        info.redirect(waiting);
    } else {
        // The origin as a request's Origin header names it.
        const QUrl passed = m_server->pass(
            path, kind,
            initiator.toString(QUrl::FullyEncoded | QUrl::RemovePath | QUrl::RemoveQuery |
                               QUrl::RemoveFragment | QUrl::StripTrailingSlash));
        if (passed.isEmpty())
            info.block(true);
        else
            info.redirect(passed);
    }
}

QUrl LocalFileGuard::passIfRoom(const QString &encodedPath, ShownKind kind, bool waited,
                                bool &full)
{
    QMutexLocker lock(&m_lock);
    const qint64 now = m_sinceStart.elapsed();
    std::erase_if(m_out, [&](const PassOut &out) {
        return now - out.given > kPassOutMilliseconds || !m_server->isLivePass(out.address, out.kind);
    });
    full = m_out.size() >= kMostPassesOut || (!waited && m_waiting > 0);
    if (full)
        return QUrl();
    const QUrl passed = m_server->pass(encodedPath, kind);
    if (!passed.isEmpty())
        m_out.push_back(PassOut{passed, kind, now});
    return passed;
}

void LocalFileGuard::setWaiting(size_t waiting)
{
    QMutexLocker lock(&m_lock);
    m_waiting = waiting;
}

QUrl LocalFileGuard::documentAddress(const QUrl &url)
{
    if (!url.isLocalFile())
        return url;
    return withScheme(url, QLatin1String(kLocalFileScheme), hostOf(url.path()));
}

void LocalFileGuard::setPagePath(const QString &path)
{
    QMutexLocker lock(&m_lock);
    m_pagePath = path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString LocalFileGuard::pagePath()
{
    QMutexLocker lock(&m_lock);
    return m_pagePath;
}

QString LocalFileGuard::hostOf(const QString &path)
{
    // The engine gives a path with "." and ".." resolved.
    const QString document = QDir::cleanPath(path);
    QString file;
    PinnedFile pinned;
    if (document != pagePath()) {
        int error = 0;
        if (pinned.pin(QFile::encodeName(document).toStdString(), error) &&
            isServableFile(pinned))
            file = identityOf(pinned.descriptor());
    }
    const QString key = file.isEmpty() ? QLatin1Char('p') + document : file;
    QMutexLocker lock(&m_lock);
    auto found = m_hosts.constFind(key);
    if (found != m_hosts.cend())
        return found.value();
    if (!file.isEmpty()) {
        // Held while it has its host, so that its inode is no other file's meanwhile (where the
        // file system keeps no birth time, nothing else tells them apart).
        const int held = ::fcntl(pinned.descriptor(), F_DUPFD_CLOEXEC, 0);
        if (held < 0)
            return QStringLiteral("d0"); // no file's host: it shows nothing
        if (m_held.size() == kMostHeldDocuments) {
            const HeldDocument oldest = m_held.front();
            m_held.pop_front();
            m_documents.remove(m_hosts.take(oldest.key));
            ::close(oldest.fd);
        }
        m_held.push_back(HeldDocument{key, held});
    }
    found = m_hosts.insert(key, QStringLiteral("d%1").arg(++m_madeHosts));
    m_documents.insert(found.value(), file);
    return found.value();
}

bool LocalFileGuard::hostShows(const QString &host, int fd)
{
    const QString file = identityOf(fd);
    QMutexLocker lock(&m_lock);
    return !file.isEmpty() && m_documents.value(host) == file;
}
