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
// A link the engine has not come for so long after it was handed out goes: it comes once, and
// sooner than this on any machine, however loaded.
constexpr qint64 kUnusedMilliseconds = 60 * 1000;
// A link the engine came for goes this long after while other files wait for room: it opens
// the link as it is let through, within seconds even where thousands of a page's files are let
// through at once. With room to spare it stays as long as an unused one, for a machine slower
// still.
constexpr qint64 kOpenedMilliseconds = 10 * 1000;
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

// The descriptors the holds may take: a third of the open-file limit (each request of a page's
// on its way to its link holds two of the engine's, and the engine opens each file once more).
size_t descriptorsForHolds()
{
    rlimit limit{};
    const rlim_t soft = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    return std::max<size_t>(64, size_t(std::min<rlim_t>(soft, rlim_t(1) << 20)) / 3);
}

// The identity of the file of status, which no other file has while it is held.
QByteArray heldKeyOf(const struct stat &status)
{
    return QByteArray::number(quint64(status.st_dev)) + ':' +
           QByteArray::number(quint64(status.st_ino));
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
    if (m_folderFd >= 0 && ::mkdirat(m_folderFd, "t", 0700) == 0)
        m_treeFd = ::openat(m_folderFd, "t", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd >= 0 && (m_treeFd < 0 || !descriptorsReachable(m_folderFd))) {
        ::close(std::exchange(m_folderFd, -1));
        if (m_treeFd >= 0)
            ::close(std::exchange(m_treeFd, -1));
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
    // The engine is gone: nothing opens a link any more. What is left is the links of the last
    // few seconds, and the folders of their real paths.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    for (const Held &held : std::as_const(m_held))
        ::close(held.fd);
    for (const auto &[fd, when] : m_closing)
        ::close(fd);
    for (const int fd : {m_treeFd, m_folderFd})
        if (fd >= 0)
            ::close(fd);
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
    QString realPath;
    const int fd = openJudgedFile(
        path,
        [this, kind, &realPath](const PinnedFile &, const QString &real) {
            if (holds(real))
                return false; // another request's link is no page's to name
            realPath = real;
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
    const QByteArray held = heldKeyOf(judged);
    // A style sheet lies at its real path, whoever names it; the engine tells the others' types
    // by their extensions.
    const QByteArray key = place == Place::UnderItsPath
                               ? "s " + QFile::encodeName(realPath)
                               : page.toUtf8() + ' ' + held + ' ' + QByteArray::number(int(kind)) +
                                     ' ' + QByteArray::number(int(place)) + ' ' +
                                     extensionOf(path).toUtf8();
    QMutexLocker lock(&m_lock);
    // Made for a document the page no longer shows: its requests are gone with it.
    if (page != m_page && page == m_pageBefore) {
        ::close(fd);
        return QUrl();
    }
    if (const auto made = m_linkOf.constFind(key); made != m_linkOf.cend()) {
        Link &link = m_links[made.value()];
        if (link.held == held) {
            ::close(fd);
            link.page = page;
            refusal = Refusal::None;
            return handedOutLocked(link, made.value());
        }
        removeLocked(made.value()); // another file lies at the sheet's real path now
    }
    Link link;
    link.kind = kind;
    link.place = place;
    link.page = page;
    link.key = key;
    QByteArray entry;
    QString address;
    if (place == Place::UnderItsPath) {
        entry = 't' + QFile::encodeName(realPath);
        address = QLatin1String(kDescriptors) + QString::number(m_treeFd) + realPath;
    } else {
        const QString name = randomName("") + extensionOf(path);
        entry = QFile::encodeName(name);
        address = m_folderPath + QLatin1Char('/') + name;
    }
    if (linkLocked(link, fd, held, entry, address).isEmpty())
        return QUrl();
    m_linkOf.insert(key, address);
    if (place == Place::FlatInParts)
        m_media.insert(address, Medium{path, page, held, entry});
    const QUrl handedOut = handedOutLocked(m_links[address], address);
    lock.unlock();
    startSweeps();
    refusal = Refusal::None;
    return handedOut;
}

QString ShownFileHolds::linkLocked(Link link, int fd, const QByteArray &held,
                                   const QByteArray &entry, const QString &address)
{
    // One file, whatever names lead to it, is held once.
    Held &hold = m_held[held];
    if (hold.fd < 0)
        hold.fd = fd;
    else
        ::close(fd);
    const QByteArray target = kDescriptors + QByteArray::number(hold.fd);
    const bool tree = link.place == Place::UnderItsPath;
    if ((tree && (QFile::encodeName(m_folder).size() + 1 + entry.size() >= PATH_MAX ||
                  !makeFoldersLocked(entry))) ||
        ::symlinkat(target.constData(), m_folderFd, entry.constData()) != 0) {
        if (tree)
            releaseFoldersLocked(entry);
        if (hold.links == 0) {
            ::close(hold.fd); // no link ever led to it
            m_held.remove(held);
        }
        return QString();
    }
    ++hold.links;
    link.held = held;
    link.entry = entry;
    link.used = m_clock.elapsed();
    m_links.insert(address, link);
    return address;
}

bool ShownFileHolds::makeFoldersLocked(const QByteArray &entry)
{
    // "t/a/b/s.css": t/a and t/a/b, counted, made by the first link below them.
    bool made = true;
    for (qsizetype slash = entry.indexOf('/', 2); slash > 0;
         slash = entry.indexOf('/', slash + 1)) {
        const QByteArray folder = entry.first(slash);
        int &uses = m_folderUses[folder];
        if (uses++ == 0 && ::mkdirat(m_folderFd, folder.constData(), 0700) != 0 && errno != EEXIST)
            made = false;
    }
    return made;
}

void ShownFileHolds::releaseFoldersLocked(const QByteArray &entry)
{
    for (qsizetype slash = entry.lastIndexOf('/'); slash > 1;
         slash = entry.lastIndexOf('/', slash - 1)) {
        const QByteArray folder = entry.first(slash);
        const auto uses = m_folderUses.find(folder);
        if (uses == m_folderUses.end() || --uses.value() > 0)
            continue;
        m_folderUses.erase(uses);
        ::unlinkat(m_folderFd, folder.constData(), AT_REMOVEDIR);
    }
}

QUrl ShownFileHolds::handedOutLocked(Link &link, const QString &address)
{
    link.used = m_clock.elapsed();
    QUrl handedOut = QUrl::fromLocalFile(address);
    if (link.place != Place::FlatInParts) {
        const QString pass = randomName("");
        link.passes.insert(pass, link.used);
        handedOut.setFragment(pass);
    }
    return handedOut;
}

void ShownFileHolds::pageShown(const QString &page)
{
    {
        QMutexLocker lock(&m_lock);
        if (page == m_page)
            return;
        m_pageBefore = std::exchange(m_page, page);
        m_media.removeIf([&page](const auto &medium) { return medium.value().page != page; });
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
    auto found = m_links.find(address.path());
    if (found == m_links.end() && place == Place::FlatInParts && kind == ShownKind::Shown &&
        linkMediumAgainLocked(lock, address.path()))
        found = m_links.find(address.path());
    if (found == m_links.end() || found->kind != kind || found->place != place ||
        (place != Place::FlatInParts && !found->passes.contains(address.fragment())))
        return false;
    // The file grew past what is served since it was judged: the engine reads it as it is.
    struct stat now
    {
    };
    if (::fstat(m_held.value(found->held).fd, &now) != 0 || now.st_size > kMostServedBytes)
        return false;
    found->passes.remove(address.fragment());
    found->used = m_clock.elapsed();
    return true;
}

bool ShownFileHolds::linkMediumAgainLocked(QMutexLocker<QMutex> &lock, const QString &address)
{
    const auto medium = m_media.constFind(address);
    if (medium == m_media.cend())
        return false;
    const Medium named = medium.value();
    lock.unlock();
    struct stat judged
    {
    };
    Refusal refusal = Refusal::None;
    const int fd = openJudgedFile(
        named.path, [this](const PinnedFile &, const QString &real) { return !holds(real); },
        refusal, judged);
    lock.relock();
    // Its name leads to another file now, or the page went meanwhile.
    if (fd >= 0 && (heldKeyOf(judged) != named.held || !m_media.contains(address) ||
                    m_links.contains(address))) {
        ::close(fd);
        return m_links.contains(address);
    }
    if (fd < 0)
        return false;
    Link link;
    link.place = Place::FlatInParts;
    link.page = named.page;
    link.key = "m " + address.toUtf8(); // found by its address alone
    if (linkLocked(link, fd, named.held, named.entry, address).isEmpty())
        return false;
    m_linkOf.insert(link.key, address);
    lock.unlock();
    startSweeps();
    lock.relock();
    return true;
}

QString ShownFileHolds::namedFrom(const QString &path)
{
    // Below the tree lies the path from "/" of the file a style sheet named; a name that
    // climbed past "/" from there reached /proc/self/fd, /proc/self or /proc, and what follows
    // is its path from "/", as where a name climbs past "/" from a file.
    const QLatin1String descriptors(kDescriptors);
    if (path.startsWith(descriptors)) {
        const QString rest = path.mid(descriptors.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        bool number = false;
        const int fd = rest.left(slash).toInt(&number);
        if (number && fd == m_folderFd)
            return QString(); // the links' own folder, where no page's file is
        if (number && fd == m_treeFd)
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
    m_roomWanted = size_t(m_held.size()) + m_closing.size() + judging >= m_mostDescriptors;
    return !m_roomWanted;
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
            if (link->passes.isEmpty() &&
                now - link->used >= (m_roomWanted ? kOpenedMilliseconds : kUnusedMilliseconds))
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
    if (found->place == Place::UnderItsPath)
        releaseFoldersLocked(found->entry);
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
