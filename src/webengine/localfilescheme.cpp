#include "webengine/localfilescheme.h"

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

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files given a host and held for it: past this many, the oldest host goes (a later document
// of its file gets a new one).
constexpr size_t kMostHeldDocuments = 256;
// The hop's hosts: how the file a request there names is held.
constexpr char kShownHost[] = "shown";
constexpr char kScriptHost[] = "script";
constexpr char kSheetHost[] = "sheet";   // a style sheet: what it names relative to it leads on
constexpr char kMediumHost[] = "medium"; // a sound or video: read in parts
constexpr char kFontHost[] = "font";
// Files judged at once, off the engine's thread.
constexpr int kJudges = 4;

bool isLocalFileScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String(kLocalFileScheme);
}

bool isHop(const QUrl &url)
{
    return url.scheme() == QLatin1String(kShownFileScheme) ||
           url.scheme() == QLatin1String(kShownFontScheme);
}

// Whether a decoded address path lies below /proc (where the files held for pages are reached).
bool liesBelowProc(const QString &path)
{
    return path == QLatin1String("/proc") || path.startsWith(QLatin1String("/proc/"));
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
        identity +=
            QStringLiteral(":%1.%2").arg(status.stx_btime.tv_sec).arg(status.stx_btime.tv_nsec);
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

// How a file a request of this type shows is held.
ShownFileHolds::Place shownPlaceOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return ShownFileHolds::Place::UnderItsPath;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return ShownFileHolds::Place::FlatInParts;
    default:
        return ShownFileHolds::Place::Flat;
    }
}

// Where a request of this type waits for its file to be held, with kind its shownKindOf, for the
// page showing the document page (its host): the hop's host is how it is held, and the page.
QUrl hopOf(QWebEngineUrlRequestInfo::ResourceType type, ShownKind kind, const QString &encodedPath,
           const QString &page)
{
    QUrl hop;
    const char *host = kShownHost;
    switch (kind) {
    case ShownKind::Shown:
        hop.setScheme(QLatin1String(kShownFileScheme));
        switch (shownPlaceOf(type)) {
        case ShownFileHolds::Place::UnderItsPath:
            host = kSheetHost;
            break;
        case ShownFileHolds::Place::FlatInParts:
            host = kMediumHost;
            break;
        case ShownFileHolds::Place::Flat:
            break;
        }
        break;
    case ShownKind::Script:
        hop.setScheme(QLatin1String(kShownFileScheme));
        host = kScriptHost;
        break;
    case ShownKind::Font:
        hop.setScheme(QLatin1String(kShownFontScheme));
        host = kFontHost;
        break;
    }
    hop.setHost(QLatin1String(host) + QLatin1Char('.') + page);
    hop.setPath(encodedPath, QUrl::StrictMode);
    return hop;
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
    // show, to the files held for them.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Not CORS-enabled: a CORS-mode request from a page, whose origin it never is, fails here,
    // before its file is judged; it may send the rest on to file:.
    QWebEngineUrlScheme shown(kShownFileScheme);
    shown.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    shown.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(shown);
    QWebEngineUrlScheme font(kShownFontScheme);
    font.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    font.setFlags(QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(font);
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
    m_judges.setMaxThreadCount(kJudges);
    m_guard.shownFiles().setGoneHook([this] { judgeWaiting(); });
}

LocalFileScheme::~LocalFileScheme()
{
    m_guard.shownFiles().setGoneHook(nullptr);
    m_judges.clear();
    m_judges.waitForDone();
}

void LocalFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    if (isHop(address)) {
        // The guard sent it here; it waits its turn to be judged.
        m_waiting.emplace_back(job);
        judgeWaiting();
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
    return file.open(address.path(), [this, &host](const PinnedFile &held, const QString &real) {
        return !m_guard.shownFiles().holds(real) && m_guard.hostShows(host, held.descriptor());
    });
}

void LocalFileScheme::judgeWaiting()
{
    while (!m_waiting.empty() && m_guard.shownFiles().hasRoom(m_judging)) {
        const QPointer<QWebEngineUrlRequestJob> job = m_waiting.front();
        m_waiting.pop_front();
        if (job.isNull())
            continue; // the engine gave it up
        const QUrl address = job->requestUrl();
        const QString host = address.host().section(QLatin1Char('.'), 0, 0);
        const QString page = address.host().section(QLatin1Char('.'), 1);
        const ShownKind kind = address.scheme() == QLatin1String(kShownFontScheme) ? ShownKind::Font
                               : host == QLatin1String(kScriptHost) ? ShownKind::Script
                                                                    : ShownKind::Shown;
        const ShownFileHolds::Place place =
            host == QLatin1String(kSheetHost)    ? ShownFileHolds::Place::UnderItsPath
            : host == QLatin1String(kMediumHost) ? ShownFileHolds::Place::FlatInParts
                                                 : ShownFileHolds::Place::Flat;
        if (!namesFilePlainly(address.path(QUrl::FullyEncoded))) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            continue;
        }
        ++m_judging;
        const QString path = address.path();
        m_judges.start([this, job, path, kind, place, page] {
            Refusal refusal = Refusal::None;
            const QUrl held = m_guard.shownFiles().hold(path, kind, place, page, refusal);
            QMetaObject::invokeMethod(this, [this, job, held, refusal] {
                --m_judging;
                // A link whose request went meanwhile is not asked for: it goes in its time.
                if (!job.isNull()) {
                    if (held.isEmpty())
                        job->fail(failureOf(refusal));
                    else
                        job->redirect(held);
                }
                judgeWaiting();
            });
        });
    }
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

LocalFileGuard::LocalFileGuard(const QString &folder) : m_shownFiles(folder)
{
}

LocalFileGuard::~LocalFileGuard()
{
    for (const HeldDocument &held : m_held)
        ::close(held.fd);
}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        QMutexLocker lock(&m_lock);
        m_documentMethod = info.requestMethod();
    }
    const QUrl address = info.requestUrl();
    const bool scheme = isLocalFileScheme(address);
    const bool hop = isHop(address);
    if (!scheme && !hop && !address.isLocalFile())
        return;
    ShownKind kind = ShownKind::Shown;
    const bool shown = shownKindOf(info.resourceType(), kind);
    const QUrl initiator = info.initiator();
    QString path = address.path(QUrl::FullyEncoded);
    if (!isLocalFileScheme(info.firstPartyUrl()) ||
        (!initiator.isEmpty() && !isLocalFileScheme(initiator)) || !namesFilePlainly(path)) {
        info.block(true);
        return;
    }
    if (hop) {
        // What the guard sent to be held, of the kind its address names, for this page.
        const QUrl expected = hopOf(info.resourceType(), kind, path, info.firstPartyUrl().host());
        if (!shown || address.scheme() != expected.scheme() || address.host() != expected.host())
            info.block(true);
        return;
    }
    const bool frame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                       info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    if (liesBelowProc(address.path())) {
        // The engine's request for the link it was sent to (again for each part of a sound or
        // video); any other address there is one a style sheet named relative to its link,
        // which leads from the file's path, or one of a link that went. No document is there.
        if (address.isLocalFile() && shown &&
            m_shownFiles.pass(address, kind, shownPlaceOf(info.resourceType())))
            return;
        const QString named = frame ? QString() : m_shownFiles.namedFrom(address.path());
        if (named.isEmpty()) {
            info.block(true);
            return;
        }
        path = QUrl::fromLocalFile(named).path(QUrl::FullyEncoded);
    }
    if (frame) {
        if (!scheme) {
            info.block(true);
        } else if (const QString host = hostOf(address.path()); address.host() != host) {
            // A document at a host no other document has: nothing of it is another's to read.
            info.redirect(withScheme(address, QLatin1String(kLocalFileScheme), host));
        }
        return;
    }
    // Shown or run, never read back (a canvas an image is drawn on gives no pixels, a style
    // sheet no rules, a script's errors no text; a module, a JSON module, a track or anything
    // else asked for in CORS mode gets nothing). A font is drawn and never handed over as
    // bytes. Requests, fetches, workers and the rest would hand the page the bytes.
    if (shown)
        info.redirect(hopOf(info.resourceType(), kind, path, info.firstPartyUrl().host()));
    else
        info.block(true);
}

void LocalFileGuard::pageShown(const QUrl &address)
{
    m_shownFiles.pageShown(isLocalFileScheme(address) ? address.host() : QString());
}

QByteArray LocalFileGuard::documentMethod()
{
    QMutexLocker lock(&m_lock);
    return m_documentMethod;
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
        if (pinned.pin(QFile::encodeName(document).toStdString(), error) && isServableFile(pinned))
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
