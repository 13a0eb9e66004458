#pragma once

#include <QString>

#include <cstdint>

// A theme folder's icon-theme.cache, as gtk-update-icon-cache writes it: every icon name of
// the folder with the subfolders that hold a picture of it. Qt's theme lookup trusts such a
// cache and looks in no subfolder it does not list; an out-of-date cache it ignores.
class IconCacheFile
{
public:
    // Reads the cache of a theme folder. Unusable (isCurrent() false) when there is none, it is
    // damaged or of another format, or the folder or one of the subfolders it lists changed
    // after it was written.
    explicit IconCacheFile(const QString &themeFolder);
    ~IconCacheFile();
    IconCacheFile(const IconCacheFile &) = delete;
    IconCacheFile &operator=(const IconCacheFile &) = delete;

    // A file's or folder's modification time in nanoseconds; -1 when it cannot be read.
    static int64_t modifiedNs(const QString &path);

    bool isCurrent() const { return m_current; }
    // Whether the cache lists a picture of that exact name; false for an unusable cache.
    bool lists(const QString &iconName) const;

private:
    bool read32(uint64_t offset, uint32_t &value) const;
    bool checkFolders(const QString &themeFolder, int64_t cacheStamp);

    // Mapped, not read: a theme's cache is a hundred kilobytes or more, of which a lookup
    // touches a few entries. No Qt file object: the cache may be read on another thread.
    const char *m_data = nullptr;
    uint32_t m_size = 0;
    bool m_current = false;
};
