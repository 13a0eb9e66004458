#include "webengine/localfilescheme.h"

#include "webengine/randomname.h"

#include "platform/pinnedfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QUrlQuery>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <initializer_list>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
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
// The host of tessaline-file: addresses of scripts, each handed to file: as the file judged.
constexpr char kScriptHost[] = "script";
// The query item of a file: address that carries a pass; file: takes no query.
constexpr char kPassItem[] = "tessaline-pass";
// Passes given and not yet used: a page may start loads it never finishes.
constexpr size_t kMostOpenPasses = 65536;
// Script files held open for the engine: a page may name thousands.
constexpr size_t kMostHeldScripts = 8192;
// Files given a host and held for it: past this many, the oldest host goes (a later document
// of its file gets a new one).
constexpr size_t kMostHeldDocuments = 256;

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

// Holds the file at path when it is a regular one: a page that names /dev/zero or a pipe as its
// image would otherwise never end.
QWebEngineUrlRequestJob::Error pinRegularFile(const QString &path, PinnedFile &file)
{
    int error = 0;
    if (!file.pin(QFile::encodeName(path).toStdString(), error))
        return failureOf(error);
    return isServableFile(file) ? QWebEngineUrlRequestJob::NoError
               : QWebEngineUrlRequestJob::RequestDenied;
}

// Opens the regular file at the address for reading (fd, which the caller closes) when accept
// takes the file held there (and where it lies) and it is not too long: what is read is the
// file judged, whatever its path leads to meanwhile.
QWebEngineUrlRequestJob::Error
openJudgedFile(const QUrl &address, int &fd,
               const std::function<bool(const PinnedFile &, const QString &realPath)> &accept)
{
    PinnedFile pinned;
    if (const QWebEngineUrlRequestJob::Error failure = pinRegularFile(address.path(), pinned);
        failure != QWebEngineUrlRequestJob::NoError)
        return failure;
    if (!accept(pinned, QFile::decodeName(QByteArray::fromStdString(pinned.realPath()))) ||
        pinned.status().st_size > kMostServedBytes)
        return QWebEngineUrlRequestJob::RequestDenied;
    runFileJudgedHook(address);
    int error = 0;
    fd = pinned.openForReading(error);
    return fd < 0 ? failureOf(error) : QWebEngineUrlRequestJob::NoError;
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

// What tells one file from every other for as long as the editor runs: its device and inode,
// and when it was made where the file system keeps that. Its inode goes to no other file while
// the guard holds it (see LocalFileGuard::hostOf); once let go, a removed file's inode goes to a
// later one, which the birth time tells apart. The last change is no part of it: a chmod, a
// touch or an edit in place leaves the file what it was.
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
        identity += QStringLiteral(":%1.%2")
                        .arg(status.stx_btime.tv_sec)
                        .arg(status.stx_btime.tv_nsec);
    return identity;
}

} // namespace

void registerLocalFileScheme()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // Each script a page names is held open for the engine: a page may name thousands.
    struct rlimit files
    {
    };
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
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

void LocalFileScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl address = job->requestUrl();
    const QString path = address.path();
    if (!namesFilePlainly(address)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (isShownFileScheme(address) && address.host() != QLatin1String(kScriptHost)) {
        // A request in no-CORS mode: a CORS-mode one never gets here. file: opens the same path,
        // which names one file plainly.
        PinnedFile file;
        const QWebEngineUrlRequestJob::Error failure = pinRegularFile(path, file);
        if (failure != QWebEngineUrlRequestJob::NoError)
            job->fail(failure);
        else
            job->redirect(m_guard.passToFile(path));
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
    QWebEngineUrlRequestJob::Error failure;
    if (isShownFileScheme(address)) {
        // A script, run only when named as one, and run as file:'s, whose errors the page
        // cannot read: file: opens the file judged through the descriptor held for it.
        int fd = -1;
        failure = openJudgedFile(address, fd, [](const PinnedFile &, const QString &realPath) {
            return namedAsScript(realPath);
        });
        if (failure == QWebEngineUrlRequestJob::NoError) {
            const QUrl passed = m_guard.passToScript(fd);
            if (passed.isEmpty())
                failure = QWebEngineUrlRequestJob::RequestDenied;
            else
                job->redirect(passed);
        }
    } else {
        auto *file = new JudgedFile(job);
        failure = failureOf(openDocument(address, *file));
        if (failure == QWebEngineUrlRequestJob::NoError) {
            // Style sheets of another origin (every other one, here) are taken only as text/css.
            const QByteArray type =
                QMimeDatabase().mimeTypeForFileNameAndData(path, file).name().toLatin1();
            file->seek(0);
            job->reply(type, file);
        }
    }
    if (failure != QWebEngineUrlRequestJob::NoError)
        job->fail(failure);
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

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        releaseScripts();
    const QUrl address = info.requestUrl();
    const bool scheme = isLocalFileScheme(address);
    const bool shown = isShownFileScheme(address);
    if (!scheme && !shown && !address.isLocalFile())
        return;
    const QUrl initiator = info.initiator();
    bool passedScript = false; // the pass is for a script's descriptor
    const bool passed = address.isLocalFile() && takePass(address, passedScript);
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
        // Run, never read back, and only as judged (LocalFileScheme::requestStarted).
        if (passed) {
            if (!passedScript)
                info.block(true);
        } else if (!shown || address.host() != QLatin1String(kScriptHost)) {
            info.redirect(
                withScheme(address, QLatin1String(kShownFileScheme), QLatin1String(kScriptHost)));
        }
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        // Shown or run, never read back (a canvas they are drawn on gives no pixels, a style
        // sheet no rules; a module, a JSON module, a track or anything asked for in CORS mode
        // gets nothing). The browser's own favicon is shown as an image is.
        if (passedScript)
            info.block(true);
        else if (!shown && !passed)
            info.redirect(withScheme(address, QLatin1String(kShownFileScheme),
                                     QLatin1String(kShownFileHost)));
        return;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        // A font is drawn and never handed over as bytes, whether the page, its script or one of
        // its style sheets (file: addresses) names it; file: loads it.
        if (shown || !fontMayLoad(address.path()))
            info.block(true);
        else if (scheme)
            info.redirect(withScheme(address, QStringLiteral("file")));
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
    if (document != pagePath() &&
        pinRegularFile(document, pinned) == QWebEngineUrlRequestJob::NoError)
        file = identityOf(pinned.descriptor());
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

LocalFileGuard::~LocalFileGuard()
{
    for (const HeldScript &script : m_scripts)
        ::close(script.fd);
    for (const HeldDocument &held : m_held)
        ::close(held.fd);
}

QUrl LocalFileGuard::passToFile(const QString &path, bool script)
{
    const QString pass = randomName("");
    QUrl address = QUrl::fromLocalFile(path);
    address.setQuery(QLatin1String(kPassItem) + QLatin1Char('=') + pass);
    QMutexLocker lock(&m_lock);
    if (m_passOrder.size() == kMostOpenPasses) {
        m_passes.remove(m_passOrder.front());
        m_passOrder.pop_front();
    }
    m_passes.insert(pass, Pass{address.path(), script});
    m_passOrder.push_back(pass);
    return address;
}

QUrl LocalFileGuard::passToScript(int fd)
{
    {
        QMutexLocker lock(&m_lock);
        if (m_scripts.size() == kMostHeldScripts) {
            ::close(fd);
            return QUrl();
        }
        m_scripts.push_back(HeldScript{fd, m_pages});
    }
    return passToFile(QStringLiteral("/proc/self/fd/%1").arg(fd), true);
}

void LocalFileGuard::releaseScripts()
{
    // A page's scripts are opened while it loads: those of pages before the one it replaces
    // have been opened long ago, or never will be.
    QMutexLocker lock(&m_lock);
    ++m_pages;
    while (!m_scripts.empty() && m_scripts.front().page < m_pages - 1) {
        ::close(m_scripts.front().fd);
        m_scripts.pop_front();
    }
}

bool LocalFileGuard::takePass(const QUrl &address, bool &script)
{
    const QString pass = QUrlQuery(address).queryItemValue(QLatin1String(kPassItem));
    if (pass.isEmpty())
        return false;
    QMutexLocker lock(&m_lock);
    const auto found = m_passes.constFind(pass);
    if (found == m_passes.cend() || found->path != address.path())
        return false;
    script = found->script;
    m_passes.erase(found);
    // The order list keeps the spent pass until it comes to the front.
    return true;
}
