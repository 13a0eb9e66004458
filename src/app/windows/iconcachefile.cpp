/*
 * Maps a theme folder's icon-theme.cache and tells whether it lists a given icon name. The
 * constructor compares modification times, maps the file, checks its version word and then the
 * subfolders it names; m_current turns true only after all of that, and lists() answers false
 * until then. Numbers in the file are read through read32, whose bounds check lets the other
 * methods follow offsets taken from the file. The mapping stays until the destructor, even for a
 * cache found unusable.
 */
#include "app/windows/iconcachefile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr uint32_t kNoIconCacheEntry = 0xffffffffu;

// The cache's hash of a name (GLib's icon_name_hash: signed characters).
uint32_t iconNameHash(const QByteArray &name)
{
    uint32_t hash = 0;
    // Each step is hash * 31 + character, wrapping at 32 bits: "ab" gives 97 * 31 + 98 = 3105.
    // Bytes from 0x80 up count as negative, so the cast matters for names outside ASCII.
    for (const char c : name)
        hash = (hash << 5) - hash + uint32_t(int32_t(static_cast<signed char>(c)));
    return hash;
}

} // namespace

int64_t IconCacheFile::modifiedNs(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

IconCacheFile::IconCacheFile(const QString &themeFolder)
{
    const QString path = themeFolder + QStringLiteral("/icon-theme.cache");
    const int64_t cacheStamp = modifiedNs(path);
    const int64_t folderStamp = modifiedNs(themeFolder);
    // A missing cache or folder has the stamp -1 and ends here too; equal stamps still count as
    // current.
    if (cacheStamp < 0 || folderStamp < 0 || cacheStamp < folderStamp)
        return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    // Twelve bytes hold the version and the two offsets read at 4 and 8; the upper limit lets the
    // size fit m_size.
    if (::fstat(fd, &info) == 0 && info.st_size >= 12 && info.st_size <= INT32_MAX) {
        void *mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The mapping stays valid after the descriptor is closed below.
            m_data = static_cast<const char *>(mapped);
            m_size = uint32_t(info.st_size);
        }
    }
    ::close(fd);
    uint32_t version = 0;
    if (m_data == nullptr || !read32(0, version) || version != 0x00010000u)
        return;
    m_current = checkFolders(themeFolder, cacheStamp);
}

IconCacheFile::~IconCacheFile()
{
    if (m_data != nullptr)
        ::munmap(const_cast<char *>(m_data), m_size);
}

bool IconCacheFile::read32(uint64_t offset, uint32_t &value) const
{
    // Testing the offset first keeps the subtraction from wrapping: of 100 bytes, offset 96 can be
    // read and 97 cannot. The offset has 64 bits so that callers' sums do not wrap either.
    if (offset > m_size || m_size - offset < 4)
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_data) + offset;
    value = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
            uint32_t(bytes[3]);
    return true;
}

bool IconCacheFile::checkFolders(const QString &themeFolder, int64_t cacheStamp)
{
    uint32_t listOffset = 0;
    uint32_t count = 0;
    if (!read32(8, listOffset) || !read32(listOffset, count))
        return false;
    // The count comes from the file, so a damaged one may be huge; the first offset outside the
    // mapping ends the loop.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameOffset = 0;
        if (!read32(uint64_t(listOffset) + 4 + 4 * uint64_t(i), nameOffset) || nameOffset >= m_size)
            return false;
        const char *name = m_data + nameOffset;
        const size_t length = qstrnlen(name, size_t(m_size) - nameOffset);
        // qstrnlen returns its limit when it meets no terminator: such a name runs off the end of
        // the file.
        if (length == size_t(m_size) - nameOffset)
            return false;
        const int64_t stamp =
            modifiedNs(themeFolder + u'/' + QString::fromUtf8(name, qsizetype(length)));
        // A listed subfolder that is gone (-1) makes the cache as unusable as one changed later.
        if (stamp < 0 || stamp > cacheStamp)
            return false;
    }
    return true;
}

bool IconCacheFile::lists(const QString &iconName) const
{
    if (!m_current || iconName.isEmpty())
        return false;
    const QByteArray name = iconName.toUtf8();
    uint32_t hashOffset = 0;
    uint32_t buckets = 0;
    // Zero buckets would make the modulo below divide by zero.
    if (!read32(4, hashOffset) || !read32(hashOffset, buckets) || buckets == 0)
        return false;
    uint32_t entry = kNoIconCacheEntry;
    // The slots follow the bucket count: with 10 buckets, hash 3105 takes slot 5, 24 bytes after
    // hashOffset.
    if (!read32(uint64_t(hashOffset) + 4 + 4 * uint64_t(iconNameHash(name) % buckets), entry))
        return false;
    // Each entry: the next entry of the bucket, the name, the list of pictures. A damaged
    // chain that loops ends after as many steps as the file could hold entries.
    for (uint32_t steps = 0; entry != kNoIconCacheEntry && steps < m_size / 12; ++steps) {
        uint32_t next = kNoIconCacheEntry;
        uint32_t nameOffset = 0;
        if (!read32(entry, next) || !read32(uint64_t(entry) + 4, nameOffset) ||
            nameOffset >= m_size)
            return false;
        const char *stored = m_data + nameOffset;
        const size_t room = size_t(m_size) - nameOffset;
        // Comparing lengths first rejects names that merely begin alike and keeps memcmp inside
        // the mapping.
        if (qstrnlen(stored, room) == size_t(name.size()) &&
            std::memcmp(stored, name.constData(), size_t(name.size())) == 0)
            return true;
        entry = next;
    }
    return false;
}
