#include "webengine/shownfilecopies.h"

#include "webengine/randomname.h"

#include "platform/pinnedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThreadPool>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The length of a pass's text (128 random bits as hex), the first name below the folder.
constexpr qsizetype kPassLength = 32;
// Where flat copies are written, below the folder, before they are moved in.
constexpr char kMaking[] = "/making/";
// A copy the engine was not let through to by then: its request was dropped.
constexpr qint64 kUnaskedMilliseconds = 60 * 1000;
// A copy the engine was let through to and has not opened by then is not waited for longer.
constexpr qint64 kUnopenedMilliseconds = 60 * 1000;
constexpr int kSweepMilliseconds = 1000;
// A copy read in parts that the engine has not read for so long goes (a sound paused longer is
// copied anew when it plays on).
constexpr qint64 kPartsIdleMilliseconds = 10 * 60 * 1000;
// Copies made and not yet opened by the engine at once, in count and in bytes: past them a
// request waits its turn. A page asks for all its scripts at once, and the engine holds
// nothing for a request that waits.
constexpr size_t kMostCopiesOut = 16384;
constexpr qint64 kMostBytesOut = qint64(1) << 30;
// What a copy leaves free of the file system the copies are in, at the least.
constexpr qint64 kLeftFree = qint64(64) << 20;
// Flat copies that went whose files are still known, for a medium asked for again at its
// copy's address (the engine reads a sound or video in parts).
constexpr size_t kMostKnownGone = 4096;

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

bool isPassText(QStringView text)
{
    if (text.size() != kPassLength)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// The extension a flat copy keeps of its file's name, by which the engine tells its type
// ("" when it has none of letters and digits alone).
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

// Makes the folders of path from below to its last name (path's encoded length at below is a
// slash); false when one cannot be made.
bool makeFolders(const QByteArray &path, qsizetype below)
{
    const qsizetype leafAt = path.lastIndexOf('/');
    for (qsizetype slash = below; slash <= leafAt; slash = path.indexOf('/', slash + 1)) {
        if (::mkdir(path.first(slash).constData(), 0700) != 0)
            return false;
        if (slash == leafAt)
            break;
    }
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

// Copies the judged file into out: false when it is shorter than judged (it was cut) or
// cannot be read or written.
bool copyWhole(JudgedFile &file, int out)
{
    char piece[64 * 1024];
    for (;;) {
        const qint64 got = file.read(piece, sizeof piece);
        if (got < 0)
            return false;
        if (got == 0)
            return file.atEnd();
        for (qint64 written = 0; written < got;) {
            const ssize_t put = ::write(out, piece + written, size_t(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += put;
        }
    }
}

// What tells a file judged for a page from every other and from itself changed: the page, the
// file's device and inode, its length and its last change.
QByteArray sharedFileKey(const QString &page, const struct stat &file)
{
    return QStringLiteral("%1 %2:%3 %4 %5.%6 %7.%8")
        .arg(page)
        .arg(file.st_dev)
        .arg(file.st_ino)
        .arg(file.st_size)
        .arg(file.st_mtim.tv_sec)
        .arg(file.st_mtim.tv_nsec)
        .arg(file.st_ctim.tv_sec)
        .arg(file.st_ctim.tv_nsec)
        .toUtf8();
}

// Whether a copy of bytes leaves the file system of folder kLeftFree free: the copies never
// fill a disk (or, in a tmpfs, the memory) that the user's other programs need.
bool leavesRoom(const QString &folder, qint64 bytes)
{
    struct statvfs room
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &room) != 0)
        return false;
    return qint64(room.f_bavail) * qint64(room.f_frsize) - bytes >= kLeftFree;
}

} // namespace

ShownFileCopies::ShownFileCopies(const QString &folder)
{
    m_clock.start();
    if (!folder.isEmpty())
        m_folder = makeOwnFolder(folder);
    if (m_folder.isEmpty())
        m_folder = makeOwnFolder(QDir::tempPath());
    if (!m_folder.isEmpty() &&
        ::mkdir(QFile::encodeName(m_folder + QLatin1String(kMaking)).constData(), 0700) != 0) {
        ::rmdir(QFile::encodeName(m_folder).constData());
        m_folder.clear();
    }
    m_watches = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watches >= 0) {
        m_folderWatch = ::inotify_add_watch(m_watches, QFile::encodeName(m_folder).constData(),
                                            IN_OPEN | IN_ONLYDIR);
        m_watchReady = std::make_unique<QSocketNotifier>(m_watches, QSocketNotifier::Read);
        connect(m_watchReady.get(), &QSocketNotifier::activated, this, [this] { readWatches(); });
    }
    m_sweeps.setInterval(kSweepMilliseconds);
    connect(&m_sweeps, &QTimer::timeout, this, [this] { sweep(); });
}

ShownFileCopies::~ShownFileCopies()
{
    m_watchReady.reset();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    if (m_watches >= 0)
        ::close(m_watches);
}

QUrl ShownFileCopies::copy(const QString &path, ShownKind kind, Place place, const QString &page,
                           Refusal &refusal)
{
    JudgedFile file;
    struct stat judged
    {
    };
    refusal = file.open(path, [this, kind, &judged](const PinnedFile &held, const QString &real) {
        judged = held.status();
        if (holds(real))
            return false; // another request's copy is no page's to name
        switch (kind) {
        case ShownKind::Script:
            return namedAsScript(real);
        case ShownKind::Font:
            return namedAsFont(real);
        case ShownKind::Shown:
            break;
        }
        return true;
    });
    if (refusal != Refusal::None)
        return QUrl();
    refusal = Refusal::Denied;
    if (m_folder.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QUrl();
    Copy copied;
    copied.kind = kind;
    copied.place = place;
    copied.page = page;
    copied.madeOf = QDir::cleanPath(path);
    // A sound or video the page names again unchanged (another element, a reload) is read from
    // the copy it has: a long one is not copied whole each time.
    if (place == Place::FlatInParts)
        copied.shared = sharedFileKey(page, judged);
    const QString pass = randomName("");
    copied.path = m_folder + QLatin1Char('/') + pass +
                  (place == Place::UnderItsPath ? copied.madeOf : extensionOf(path));
    if (!copied.shared.isEmpty()) {
        QMutexLocker lock(&m_lock);
        while (m_sharing.contains(copied.shared))
            m_shareMade.wait(&m_lock);
        if (const auto made = m_copies.find(m_shared.value(copied.shared));
            made != m_copies.end()) {
            made->used = m_clock.elapsed();
            refusal = Refusal::None;
            return QUrl::fromLocalFile(made->path);
        }
        m_sharing.insert(copied.shared);
    }
    const auto shared = qScopeGuard([this, &copied] {
        if (copied.shared.isEmpty())
            return;
        QMutexLocker lock(&m_lock);
        m_sharing.remove(copied.shared);
        m_shareMade.wakeAll();
    });
    const QByteArray encoded = QFile::encodeName(copied.path);
    if (place == Place::UnderItsPath)
        copied.passFolder = QFile::encodeName(m_folder + QLatin1Char('/') + pass);
    // Only this process makes anything in the folder, each name once. A flat copy is written
    // beside it and then moved in, so that no open but the engine's is seen there.
    const QByteArray written =
        copied.passFolder.isEmpty()
            ? QFile::encodeName(m_folder + QLatin1String(kMaking) + pass + extensionOf(path))
            : encoded;
    const bool placed =
        encoded.size() < PATH_MAX && leavesRoom(m_folder, file.size()) &&
        (copied.passFolder.isEmpty() || makeFolders(encoded, copied.passFolder.size()));
    const int out = placed ? ::open(written.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                           : -1;
    const bool whole = out >= 0 && copyWhole(file, out);
    const auto remove = [&copied, &encoded](const QByteArray &at) {
        ::unlink(at.constData());
        if (!copied.passFolder.isEmpty())
            removeFoldersLater(encoded, copied.passFolder.size());
    };
    if ((out >= 0 && ::close(out) != 0) || !whole ||
        (written != encoded && ::rename(written.constData(), encoded.constData()) != 0)) {
        remove(written);
        return QUrl();
    }
    copied.bytes = file.size();
    // The engine's open of the copy is what lets it go (its descriptor keeps the bytes).
    if (!copied.passFolder.isEmpty() && m_watches >= 0)
        copied.watch = ::inotify_add_watch(
            m_watches, encoded.first(encoded.lastIndexOf('/')).constData(), IN_OPEN | IN_ONLYDIR);
    {
        QMutexLocker lock(&m_lock);
        // Made for a document the page no longer shows: its requests are gone with it.
        if (page != m_page && page == m_pageBefore) {
            if (copied.watch >= 0)
                ::inotify_rm_watch(m_watches, copied.watch);
            remove(encoded);
            return QUrl();
        }
        copied.made = m_clock.elapsed();
        copied.used = copied.made;
        if (copied.watch >= 0)
            m_watched.insert(copied.watch, pass);
        if (!copied.shared.isEmpty())
            m_shared.insert(copied.shared, pass);
        m_bytes += copied.bytes;
        m_copies.insert(pass, copied);
    }
    QMetaObject::invokeMethod(this, [this] {
        if (!m_sweeps.isActive())
            m_sweeps.start();
    });
    refusal = Refusal::None;
    return QUrl::fromLocalFile(copied.path);
}

void ShownFileCopies::pageShown(const QString &page)
{
    std::vector<QString> others;
    {
        QMutexLocker lock(&m_lock);
        if (page == m_page)
            return;
        m_pageBefore = std::exchange(m_page, page);
        for (auto copy = m_copies.cbegin(); copy != m_copies.cend(); ++copy)
            if (copy->page != page)
                others.push_back(copy.key());
        for (const QString &pass : others)
            removeLocked(pass);
    }
    if (!others.empty())
        copiesWent();
}

bool ShownFileCopies::holds(const QString &path) const
{
    return !m_folder.isEmpty() && path.startsWith(m_folder) &&
           (path.size() == m_folder.size() || path.at(m_folder.size()) == QLatin1Char('/'));
}

bool ShownFileCopies::pass(const QString &path, ShownKind kind, bool inParts)
{
    if (!holds(path))
        return false;
    QMutexLocker lock(&m_lock);
    const auto found = m_copies.find(path.mid(m_folder.size() + 1, kPassLength));
    if (found == m_copies.end() || found->kind != kind || found->path != path ||
        (found->place == Place::FlatInParts) != inParts)
        return false;
    found->used = m_clock.elapsed();
    if (found->spent < 0)
        found->spent = found->used;
    return true;
}

QString ShownFileCopies::madeOf(const QString &path)
{
    if (!holds(path))
        return QString();
    const qsizetype start = m_folder.size() + 1;
    const QString pass = path.mid(start, kPassLength);
    if (!isPassText(pass))
        return QString();
    const QString below = path.mid(start + kPassLength);
    if (below.startsWith(QLatin1Char('/')))
        return below; // below a style sheet's pass
    if (!below.isEmpty() && !below.startsWith(QLatin1Char('.')))
        return QString();
    QMutexLocker lock(&m_lock);
    const auto copied = m_copies.constFind(pass);
    return copied != m_copies.cend() ? copied->madeOf : m_went.value(pass);
}

bool ShownFileCopies::hasRoom(size_t copying)
{
    QMutexLocker lock(&m_lock);
    makeRoomLocked();
    return size_t(m_copies.size()) + copying < kMostCopiesOut && m_bytes < kMostBytesOut;
}

void ShownFileCopies::makeRoomLocked()
{
    while (m_bytes >= kMostBytesOut) {
        const Copy *least = nullptr;
        QString pass;
        for (auto copy = m_copies.cbegin(); copy != m_copies.cend(); ++copy)
            if (copy->place == Place::FlatInParts &&
                (least == nullptr || copy->used < least->used)) {
                least = &copy.value();
                pass = copy.key();
            }
        if (least == nullptr)
            return;
        removeLocked(pass);
    }
}

void ShownFileCopies::readWatches()
{
    alignas(inotify_event) char events[16 * 1024];
    bool went = false;
    for (;;) {
        const ssize_t got = ::read(m_watches, events, sizeof events);
        if (got <= 0)
            break;
        QMutexLocker lock(&m_lock);
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (!(event->mask & IN_OPEN) || event->len == 0)
                continue;
            const QString name = QFile::decodeName(event->name);
            const QString pass =
                event->wd == m_folderWatch ? name.left(kPassLength) : m_watched.value(event->wd);
            const auto found = m_copies.find(pass);
            if (found == m_copies.end() || !found->path.endsWith(QLatin1Char('/') + name))
                continue;
            if (found->place == Place::FlatInParts) {
                found->used = m_clock.elapsed();
                continue;
            }
            removeLocked(pass);
            went = true;
        }
    }
    if (went)
        copiesWent();
}

void ShownFileCopies::sweep()
{
    const qint64 now = m_clock.elapsed();
    bool went = false;
    {
        QMutexLocker lock(&m_lock);
        std::vector<QString> late;
        for (auto copy = m_copies.cbegin(); copy != m_copies.cend(); ++copy) {
            const bool idle = copy->place == Place::FlatInParts
                                  ? now - copy->used > kPartsIdleMilliseconds
                              : copy->spent < 0 ? now - copy->made > kUnaskedMilliseconds
                                                : now - copy->spent > kUnopenedMilliseconds;
            if (idle)
                late.push_back(copy.key());
        }
        for (const QString &pass : late)
            removeLocked(pass);
        went = !late.empty();
        if (m_copies.isEmpty())
            m_sweeps.stop();
    }
    if (went)
        copiesWent();
}

void ShownFileCopies::removeLocked(const QString &pass)
{
    const auto found = m_copies.find(pass);
    if (found == m_copies.end())
        return;
    const QByteArray encoded = QFile::encodeName(found->path);
    ::unlink(encoded.constData());
    if (found->passFolder.isEmpty()) {
        if (m_went.size() == qsizetype(kMostKnownGone)) {
            m_went.remove(m_wentOrder.front());
            m_wentOrder.pop_front();
        }
        m_went.insert(pass, found->madeOf);
        m_wentOrder.push_back(pass);
    } else {
        if (found->watch >= 0) {
            ::inotify_rm_watch(m_watches, found->watch);
            m_watched.remove(found->watch);
        }
        removeFoldersLater(encoded, found->passFolder.size());
    }
    if (!found->shared.isEmpty())
        m_shared.remove(found->shared);
    m_bytes -= found->bytes;
    m_copies.erase(found);
}

void ShownFileCopies::copiesWent()
{
    if (m_gone)
        m_gone();
}
