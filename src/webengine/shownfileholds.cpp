#include "webengine/shownfileholds.h"

#include "webengine/randomname.h"

#include "platform/pinnedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length of a pass's text (128 random bits as hex), a link's name or its folder's.
constexpr qsizetype kPassLength = 32;
// A link the engine has not come for again for so long goes: it opens one once, and sooner than
// this on any machine, however loaded.
constexpr qint64 kUnusedMilliseconds = 60 * 1000;
// A descriptor whose links went is closed after this: an open of a link, begun before the link
// went, has long met the file by then.
constexpr qint64 kClosingMilliseconds = 2000;
constexpr int kSweepMilliseconds = 1000;
constexpr char kDescriptors[] = "/proc/self/fd/";

bool namedAsScript(const QString &realPath)
{
    return hasSuffixOf(realPath, {QLatin1String(".js"), QLatin1String(".mjs")});
}

bool namedAsFont(const QString &realPath)
{
    return hasSuffixOf(realPath,
                       {QLatin1String(".ttf"), QLatin1String(".otf"), QLatin1String(".ttc"),
                        QLatin1String(".woff"), QLatin1String(".woff2")});
}

// The extension a flat link keeps of its file's name, by which the engine tells its type ("" when
// it has none of letters and digits alone).
QString extensionOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty() || suffix.size() > 16)
        return QString();
    for (const QChar c : suffix)
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return QString();
    return QLatin1Char('.') + suffix;
}

// A folder of this process's own in base: made with mode 0700 under a name no one else has;
// its real path, or empty when none could be made.
QString makeOwnFolder(const QString &base)
{
    QByteArray pattern = QFile::encodeName(base) + "/shown-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return QString();
    char real[PATH_MAX];
    if (::realpath(pattern.constData(), real) == nullptr) {
        ::rmdir(pattern.constData());
        return QString();
    }
    return QFile::decodeName(real);
}

// Whether /proc/self/fd/<fd> leads to what fd holds: where /proc is not mounted (or is another
// process namespace's), no link to a descriptor can be followed.
bool descriptorsReachable(int fd)
{
    struct stat held
    {
    };
    struct stat reached
    {
    };
    return ::fstat(fd, &held) == 0 &&
           ::stat((kDescriptors + std::to_string(fd)).c_str(), &reached) == 0 &&
           held.st_dev == reached.st_dev && held.st_ino == reached.st_ino;
}

// Makes the folders of entry (relative to folder) up to its last name; false when one cannot be
// made.
bool makeFoldersAt(int folder, const QByteArray &entry)
{
    for (qsizetype slash = entry.indexOf('/'); slash > 0; slash = entry.indexOf('/', slash + 1))
        if (::mkdirat(folder, entry.first(slash).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    return true;
}

// Removes the folders of path from its last up to its one at length stop, on a thread of the
// pool: removing a folder may take milliseconds, which the engine's thread has not to spare.
void removeFoldersLater(QByteArray path, qsizetype stop)
{
    QThreadPool::globalInstance()->start([path, stop]() mutable {
        for (qsizetype slash = path.lastIndexOf('/'); slash >= stop;
             slash = path.lastIndexOf('/')) {
            path.truncate(slash);
            ::rmdir(path.constData());
        }
    });
}

// The descriptors the holds may take: a third of the open-file limit (each request of a page's
// on its way to its link holds two of the engine's, and the engine opens each file once more).
size_t descriptorsForHolds()
{
    rlimit limit{};
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return std::max<size_t>(64, size_t(std::min<rlim_t>(soft, rlim_t(1) << 20)) / 3);
}

} // namespace

ShownFileHolds::ShownFileHolds(const QString &folder)
{
    m_clock.start();
    if (!folder.isEmpty())
        m_folder = makeOwnFolder(folder);
    if (m_folder.isEmpty())
        m_folder = makeOwnFolder(QDir::tempPath());
    if (!m_folder.isEmpty())
        m_folderFd =
            ::open(QFile::encodeName(m_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd >= 0 && !descriptorsReachable(m_folderFd)) {
        ::close(std::exchange(m_folderFd, -1));
        static bool said = false;
        if (!std::exchange(said, true))
            std::fprintf(stderr, "tessaline: /proc is not mounted: local pages show none of the "
                                 "files they name (images, style sheets, scripts, media, fonts)\n");
    }
    m_folderPath = QLatin1String(kDescriptors) + QString::number(m_folderFd);
    m_sweeps.setInterval(kSweepMilliseconds);
    connect(&m_sweeps, &QTimer::timeout, this, [this] { sweep(); });
}

ShownFileHolds::~ShownFileHolds()
{
    // The engine is gone: nothing opens a link any more.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    for (const Held &held : std::as_const(m_held))
        ::close(held.fd);
    for (const Link &link : std::as_const(m_links))
        if (link.folderFd >= 0)
            ::close(link.folderFd);
    for (const auto &[fd, when] : m_closing)
        ::close(fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QUrl ShownFileHolds::hold(const QString &path, ShownKind kind, Place place, const QString &page,
                          Refusal &refusal)
{
    refusal = Refusal::Denied;
    if (m_folderFd < 0 || !path.startsWith(QLatin1Char('/')))
        return QUrl();
    struct stat judged
    {
    };
    const int fd = openJudgedFile(
        path,
        [this, kind](const PinnedFile &, const QString &real) {
            if (holds(real))
                return false; // another request's link is no page's to name
            switch (kind) {
            case ShownKind::Script:
                return namedAsScript(real);
            case ShownKind::Font:
                return namedAsFont(real);
            case ShownKind::Shown:
                break;
            }
            return true;
        },
        refusal, judged);
    if (fd < 0)
        return QUrl();
    refusal = Refusal::Denied;
    const QString named = QDir::cleanPath(path);
    const QByteArray held =
        QStringLiteral("%1 %2:%3").arg(page).arg(judged.st_dev).arg(judged.st_ino).toUtf8();
    // A style sheet's names lead on from its path; the engine tells the others' types by their
    // extensions.
    const QByteArray key = held + ' ' + QByteArray::number(int(kind)) + ' ' +
                           QByteArray::number(int(place)) + ' ' +
                           (place == Place::UnderItsPath ? named : extensionOf(path)).toUtf8();
    QMutexLocker lock(&m_lock);
    // Made for a document the page no longer shows: its requests are gone with it.
    if (page != m_page && page == m_pageBefore) {
        ::close(fd);
        return QUrl();
    }
    if (const auto made = m_linkOf.constFind(key); made != m_linkOf.cend()) {
        ::close(fd);
        refusal = Refusal::None;
        return handedOutLocked(m_links[made.value()], made.value());
    }
    // One file, whatever names lead to it, is held once for its page.
    Held &hold = m_held[held];
    if (hold.fd < 0)
        hold.fd = fd;
    else
        ::close(fd);
    Link link;
    link.kind = kind;
    link.place = place;
    link.page = page;
    link.held = held;
    link.key = key;
    link.used = m_clock.elapsed();
    const QString address = makeLinkLocked(link, hold.fd, named);
    if (address.isEmpty()) {
        if (hold.links == 0) {
            ::close(hold.fd); // no link ever led to it
            m_held.remove(held);
        }
        return QUrl();
    }
    ++hold.links;
    if (link.folderFd >= 0)
        m_sheetFolders.insert(link.folderFd, address);
    m_linkOf.insert(key, address);
    const QUrl handedOut = handedOutLocked(m_links.insert(address, link).value(), address);
    lock.unlock();
    startSweeps();
    refusal = Refusal::None;
    return handedOut;
}

QUrl ShownFileHolds::handedOutLocked(Link &link, const QString &address)
{
    link.used = m_clock.elapsed();
    QUrl handedOut = QUrl::fromLocalFile(address);
    if (link.place != Place::FlatInParts) {
        const QString pass = randomName("");
        link.passes.insert(pass, link.used);
        handedOut.setQuery(pass);
    }
    return handedOut;
}

QString ShownFileHolds::makeLinkLocked(Link &link, int fd, const QString &path)
{
    const QByteArray target = kDescriptors + QByteArray::number(fd);
    const QString pass = randomName("");
    if (link.place != Place::UnderItsPath) {
        const QString name = pass + extensionOf(path);
        link.entry = QFile::encodeName(name);
        if (::symlinkat(target.constData(), m_folderFd, link.entry.constData()) != 0)
            return QString();
        return m_folderPath + QLatin1Char('/') + name;
    }
    link.entry = QFile::encodeName(pass + path);
    const QByteArray passFolder = QFile::encodeName(pass);
    const bool made = QFile::encodeName(m_folder).size() + 1 + link.entry.size() < PATH_MAX &&
                      makeFoldersAt(m_folderFd, link.entry) &&
                      ::symlinkat(target.constData(), m_folderFd, link.entry.constData()) == 0;
    link.folderFd =
        made ? ::openat(m_folderFd, passFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (link.folderFd < 0) {
        ::unlinkat(m_folderFd, link.entry.constData(), 0);
        removeFoldersLater(QFile::encodeName(m_folder) + '/' + link.entry,
                           QFile::encodeName(m_folder).size() + 1 + kPassLength);
        return QString();
    }
    return QLatin1String(kDescriptors) + QString::number(link.folderFd) + path;
}

void ShownFileHolds::pageShown(const QString &page)
{
    {
        QMutexLocker lock(&m_lock);
        if (page == m_page)
            return;
        m_pageBefore = std::exchange(m_page, page);
        std::vector<QString> others;
        for (auto link = m_links.cbegin(); link != m_links.cend(); ++link)
            if (link->page != page)
                others.push_back(link.key());
        if (others.empty())
            return;
        for (const QString &address : others)
            removeLocked(address);
    }
    startSweeps();
    holdsWent();
}

bool ShownFileHolds::holds(const QString &path) const
{
    return !m_folder.isEmpty() && pathLiesIn(QFile::encodeName(path).toStdString(),
                                             QFile::encodeName(m_folder).toStdString());
}

bool ShownFileHolds::pass(const QUrl &address, ShownKind kind, Place place)
{
    QMutexLocker lock(&m_lock);
    const auto found = m_links.find(address.path());
    if (found == m_links.end() || found->kind != kind || found->place != place ||
        (place != Place::FlatInParts && !found->passes.contains(address.query())))
        return false;
    // The file grew past what is served since it was judged: the engine reads it as it is.
    struct stat now
    {
    };
    if (::fstat(m_held.value(found->held).fd, &now) != 0 || now.st_size > kMostServedBytes)
        return false;
    found->passes.remove(address.query());
    found->used = m_clock.elapsed();
    return true;
}

QString ShownFileHolds::namedFrom(const QString &path)
{
    // Below a style sheet's folder lies the path it names from "/"; a name that climbed past
    // "/" from there reached /proc/self/fd, /proc/self or /proc, and what follows is its path
    // from "/", as where a name climbs past "/" from a file.
    const QLatin1String descriptors(kDescriptors);
    if (path.startsWith(descriptors)) {
        const QString rest = path.mid(descriptors.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        bool number = false;
        const int fd = rest.left(slash).toInt(&number);
        QMutexLocker lock(&m_lock);
        if (number && fd == m_folderFd)
            return QString(); // the links' own folder, where no page's file is
        if (number && m_sheetFolders.contains(fd))
            return slash < 0 ? QStringLiteral("/") : rest.mid(slash);
        return QLatin1Char('/') + rest;
    }
    for (const QLatin1String below :
         {QLatin1String("/proc/self/fd"), QLatin1String("/proc/self"), QLatin1String("/proc")})
        if (path == below)
            return QStringLiteral("/");
        else if (path.startsWith(below + QLatin1Char('/')))
            return path.mid(below.size());
    return QString();
}

bool ShownFileHolds::hasRoom(size_t judging)
{
    QMutexLocker lock(&m_lock);
    if (m_mostDescriptors == 0)
        m_mostDescriptors = descriptorsForHolds();
    return size_t(m_held.size() + m_sheetFolders.size()) + m_closing.size() + judging <
           m_mostDescriptors;
}

void ShownFileHolds::sweep()
{
    const qint64 now = m_clock.elapsed();
    bool went = false;
    {
        QMutexLocker lock(&m_lock);
        std::vector<QString> late;
        for (auto link = m_links.begin(); link != m_links.end(); ++link) {
            link->passes.removeIf(
                [now](const auto &pass) { return now - pass.value() > kUnusedMilliseconds; });
            if (link->place == Place::Flat && now - link->used > kUnusedMilliseconds)
                late.push_back(link.key());
        }
        for (const QString &address : late)
            removeLocked(address);
        while (!m_closing.empty() && now - m_closing.front().second >= kClosingMilliseconds) {
            ::close(m_closing.front().first);
            m_closing.pop_front();
            went = true;
        }
        if (m_links.isEmpty() && m_closing.empty())
            m_sweeps.stop();
    }
    if (went)
        holdsWent();
}

void ShownFileHolds::removeLocked(const QString &address)
{
    const auto found = m_links.find(address);
    if (found == m_links.end())
        return;
    // No open of it begins any more; one under way has its descriptor a while yet.
    ::unlinkat(m_folderFd, found->entry.constData(), 0);
    if (found->folderFd >= 0) {
        removeFoldersLater(QFile::encodeName(m_folder) + '/' + found->entry,
                           QFile::encodeName(m_folder).size() + 1 + kPassLength);
        m_sheetFolders.remove(found->folderFd);
        closeLaterLocked(found->folderFd);
    }
    m_linkOf.remove(found->key);
    if (const auto held = m_held.find(found->held); held != m_held.end() && --held->links == 0) {
        closeLaterLocked(held->fd);
        m_held.erase(held);
    }
    m_links.erase(found);
}

void ShownFileHolds::closeLaterLocked(int fd)
{
    m_closing.emplace_back(fd, m_clock.elapsed());
}

void ShownFileHolds::startSweeps()
{
    QMetaObject::invokeMethod(this, [this] {
        if (!m_sweeps.isActive())
            m_sweeps.start();
    });
}

void ShownFileHolds::holdsWent()
{
    if (m_gone)
        m_gone();
}
