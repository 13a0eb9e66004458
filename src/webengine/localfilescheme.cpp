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
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cerrno>
#include <functional>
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
// The host of tessaline-file: addresses of scripts, whose bytes are run as they were judged.
constexpr char kScriptHost[] = "script";
// Copies of scripts kept for the engine to open: it opens each soon after it is made, but a
// page may ask for hundreds at once.
constexpr size_t kMostScriptCopies = 1024;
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

// A path through /proc (a process's descriptors, its root or working folder) leads to whatever
// some process holds open at the moment, the editor's own files too: it names no document.
bool reachedThroughProc(const PinnedFile &file)
{
    if (pathLiesIn(file.realPath(), "/proc"))
        return true;
    for (const PinnedFile::Link &link : file.links())
        if (pathLiesIn(link.path, "/proc"))
            return true;
    return false;
}

// Holds the file at path when it is a regular one: a page that names /dev/zero or a pipe as its
// image would otherwise never end.
QWebEngineUrlRequestJob::Error pinRegularFile(const QString &path, PinnedFile &file)
{
    int error = 0;
    if (!file.pin(QFile::encodeName(path).toStdString(), error))
        return failureOf(error);
    return S_ISREG(file.status().st_mode) && !reachedThroughProc(file)
               ? QWebEngineUrlRequestJob::NoError
               : QWebEngineUrlRequestJob::RequestDenied;
}

// Opens the regular file at path for reading, when accept (if given) takes the file held there:
// what is read is the file judged, whatever its path leads to meanwhile.
QWebEngineUrlRequestJob::Error
openRegularFile(const QString &path, QFile &file,
                const std::function<bool(const struct stat &)> &accept = nullptr)
{
    PinnedFile pinned;
    if (const QWebEngineUrlRequestJob::Error failure = pinRegularFile(path, pinned);
        failure != QWebEngineUrlRequestJob::NoError)
        return failure;
    if (accept && !accept(pinned.status()))
        return QWebEngineUrlRequestJob::RequestDenied;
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

std::function<void(const QUrl &)> &passTakenHook()
{
    static std::function<void(const QUrl &)> hook;
    return hook;
}

} // namespace

void setPassTakenHook(std::function<void(const QUrl &address)> hook)
{
    passTakenHook() = std::move(hook);
}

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
        if (failure != QWebEngineUrlRequestJob::NoError) {
            job->fail(failure);
            return;
        }
        const QString realPath = QFile::decodeName(QByteArray::fromStdString(file.realPath()));
        if (address.host() != QLatin1String(kScriptHost)) {
            job->redirect(m_guard.passToFile(path, realPath));
            return;
        }
        // The engine would open the name again, which may lead elsewhere by then: it runs a
        // copy of the file judged, made where no one else may change a name.
        QString copy;
        if (!namedAsScript(realPath) || !copyScript(file, realPath, copy))
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        else
            job->redirect(m_guard.passToFile(copy, realPath, true));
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
    // A document's host stands for the file first held at its path: another file there now is
    // not that document.
    auto *file = new QFile(job);
    const QString host = address.host();
    const QWebEngineUrlRequestJob::Error failure =
        openRegularFile(path, *file, [this, &host](const struct stat &status) {
            return m_guard.hostShows(host, status);
        });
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

bool LocalFileScheme::copyScript(const PinnedFile &file, const QString &realPath, QString &copy)
{
    if (!m_scripts) {
        m_scripts = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("tessaline-scripts-XXXXXX")));
        if (!m_scripts->isValid()) {
            m_scripts.reset();
            return false;
        }
    }
    int error = 0;
    const int fd = file.openForReading(error);
    if (fd < 0)
        return false;
    QFile source;
    if (!source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    copy = m_scripts->filePath(randomName("") + QLatin1Char('.') +
                               QFileInfo(realPath).suffix().toLower());
    QFile target(copy);
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        target.write(bytes) != bytes.size() || !target.flush()) {
        target.remove();
        return false;
    }
    target.close();
    if (m_copies.size() == kMostScriptCopies) {
        QFile::remove(m_copies.front());
        m_copies.pop_front();
    }
    m_copies.push_back(copy);
    return true;
}

bool LocalFileScheme::read(const QUrl &address, QByteArray &bytes) const
{
    const QString path = address.path();
    if (hasPage(path)) {
        bytes = m_bytes;
        return true;
    }
    const QString host = address.host();
    QFile file;
    if (openRegularFile(path, file, [this, &host](const struct stat &status) {
            return m_guard.hostShows(host, status);
        }) != QWebEngineUrlRequestJob::NoError)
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
    QString passedFile;        // where the file of the pass really lies
    bool passedScript = false; // the pass is for a copy of a script
    const bool passed = address.isLocalFile() && takePass(address, passedFile, passedScript);
    if (passed && passTakenHook())
        passTakenHook()(address);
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
        // Run, never read back, and only as judged: the engine opens a copy of the file held
        // when its name was judged (LocalFileScheme::copyScript).
        if (passed) {
            if (!passedScript || !namedAsScript(passedFile))
                info.block(true);
        } else if (!shown || address.host() != QLatin1String(kScriptHost)) {
            info.redirect(
                withScheme(address, QLatin1String(kShownFileScheme), QLatin1String(kScriptHost)));
        }
        return;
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
        // The browser's own, shown as an image is: the page's host shows the page's file only.
        if (!shown && !passed)
            info.redirect(withScheme(address, QLatin1String(kShownFileScheme),
                                     QLatin1String(kShownFileHost)));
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
    PinnedFile file;
    Document held;
    if (pinRegularFile(document, file) == QWebEngineUrlRequestJob::NoError) {
        held.isFile = true;
        held.device = file.status().st_dev;
        held.inode = file.status().st_ino;
    }
    const QString key = held.isFile ? QStringLiteral("f%1:%2").arg(held.device).arg(held.inode)
                                    : QLatin1Char('p') + document;
    QMutexLocker lock(&m_lock);
    auto found = m_hosts.constFind(key);
    if (found == m_hosts.cend()) {
        found = m_hosts.insert(key, QStringLiteral("d%1").arg(m_hosts.size() + 1));
        m_documents.insert(found.value(), held);
    }
    return found.value();
}

bool LocalFileGuard::hostShows(const QString &host, const struct stat &status)
{
    QMutexLocker lock(&m_lock);
    const auto found = m_documents.constFind(host);
    return found != m_documents.cend() && found->isFile && found->device == status.st_dev &&
           found->inode == status.st_ino;
}

QUrl LocalFileGuard::passToFile(const QString &path, const QString &realPath, bool script)
{
    const QString pass = randomName("");
    QUrl address = QUrl::fromLocalFile(path);
    address.setQuery(QLatin1String(kPassItem) + QLatin1Char('=') + pass);
    QMutexLocker lock(&m_lock);
    if (m_passOrder.size() == kMostOpenPasses) {
        m_passes.remove(m_passOrder.front());
        m_passOrder.pop_front();
    }
    m_passes.insert(pass, Pass{address.path(), realPath, script});
    m_passOrder.push_back(pass);
    return address;
}

bool LocalFileGuard::takePass(const QUrl &address, QString &realPath, bool &script)
{
    const QString pass = QUrlQuery(address).queryItemValue(QLatin1String(kPassItem));
    if (pass.isEmpty())
        return false;
    QMutexLocker lock(&m_lock);
    const auto found = m_passes.constFind(pass);
    if (found == m_passes.cend() || found->path != address.path())
        return false;
    realPath = found->realPath;
    script = found->script;
    m_passes.erase(found);
    // The order list keeps the spent pass until it comes to the front.
    return true;
}
