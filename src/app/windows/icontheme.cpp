#include "app/windows/icontheme.h"

#include "app/windows/iconcachefile.h"
#include "platform/warmupthread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// An icon every command theme has; the File toolbar's first button shows it.
const QString kProbeIcon = QStringLiteral("document-open");

// Set once this program has named the theme: Qt's own theme lookup then answers every theme
// icon (a desktop's theme may bring an icon engine of its own, with other places to look).
bool s_themeChosenHere = false;

// The themes a theme's index says it inherits. Only the index's first group is read: the
// folder groups after it are most of a large index.
QStringList inheritedThemes(const QString &indexPath)
{
    QFile index(indexPath);
    if (!index.open(QIODevice::ReadOnly))
        return {};
    QStringList parents;
    bool inThemeGroup = false;
    while (!index.atEnd()) {
        const QByteArray line = index.readLine().trimmed();
        if (line.startsWith('[')) {
            if (inThemeGroup)
                break;
            inThemeGroup = line == "[Icon Theme]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inThemeGroup || equals < 0 || line.left(equals).trimmed() != "Inherits")
            continue;
        for (const QByteArray &parent : line.mid(equals + 1).split(',')) {
            const QString name = QString::fromUtf8(parent.trimmed());
            if (!name.isEmpty())
                parents.append(name);
        }
    }
    return parents;
}

// What a theme lookup depends on, read from Qt on the user-interface thread.
struct ThemeLookupSetting
{
    QString theme;
    QStringList searchPaths;
    QString fallbackTheme;
    QStringList fallbackPaths;

    static ThemeLookupSetting current()
    {
        return {QIcon::themeName(), QIcon::themeSearchPaths(), QIcon::fallbackThemeName(),
                QIcon::fallbackSearchPaths()};
    }
    bool operator==(const ThemeLookupSetting &) const = default;
};

// The themes a lookup may visit: the theme, those it inherits, Qt's fallback theme and
// "hicolor", where every lookup ends.
QStringList themeChain(const ThemeLookupSetting &setting)
{
    const QStringList &searchPaths = setting.searchPaths;
    QStringList chain = {setting.theme};
    for (qsizetype i = 0; i < chain.size(); ++i) {
        for (const QString &root : searchPaths) {
            for (const QString &parent :
                 inheritedThemes(root + u'/' + chain[i] + QStringLiteral("/index.theme"))) {
                if (!chain.contains(parent))
                    chain.append(parent);
            }
        }
    }
    for (const QString &last : {setting.fallbackTheme, QStringLiteral("hicolor")}) {
        if (!last.isEmpty() && !chain.contains(last))
            chain.append(last);
    }
    return chain;
}

// What the icon caches of the theme's folders say, for the theme and search path it was made
// for. Looking up a name a theme lacks makes Qt read the index of every theme down to
// "hicolor" (thousands of lines); the caches answer such a name without that. Made on any
// thread from a setting read on the user-interface thread; asked on that thread only.
class ThemeCaches
{
public:
    explicit ThemeCaches(ThemeLookupSetting setting) : m_setting(std::move(setting))
    {
        for (const QString &theme : themeChain(m_setting)) {
            for (const QString &root : m_setting.searchPaths) {
                const QString folder = root + u'/' + theme;
                if (!QFileInfo(folder).isDir())
                    continue;
                auto cache = std::make_unique<IconCacheFile>(folder);
                // A folder without a usable cache is searched file by file: no answer here.
                m_complete = m_complete && cache->isCurrent();
                m_caches.push_back(std::move(cache));
                m_folders.append(folder);
            }
        }
        m_stamps = folderStamps();
        m_sinceCheck.start();
    }

    const ThemeLookupSetting &setting() const { return m_setting; }

    // Whether these still stand for the theme and its folders: made for the current theme and
    // paths, and (looked at every few seconds) no folder's cache rewritten since.
    bool stillHold()
    {
        if (!(m_setting == ThemeLookupSetting::current()))
            return false;
        if (m_sinceCheck.elapsed() < kRecheckMs)
            return true;
        m_sinceCheck.start();
        return folderStamps() == m_stamps;
    }

    // True only when no theme can have the icon: every folder has a current cache, no cache
    // lists the name or a shorter one Qt falls back to (the name cut at a dash), and no
    // folder of unthemed icons holds a picture of it.
    bool lack(const QString &name) const
    {
        if (!m_complete || name.isEmpty())
            return false;
        for (QString tried = name; !tried.isEmpty();) {
            for (const auto &cache : m_caches) {
                if (cache->lists(tried))
                    return false;
            }
            for (const QString &folder : m_setting.fallbackPaths) {
                for (const char *suffix : {".png", ".svg", ".xpm"}) {
                    if (QFileInfo::exists(folder + u'/' + tried + QLatin1String(suffix)))
                        return false;
                }
            }
            const qsizetype dash = tried.lastIndexOf(u'-');
            tried = dash < 0 ? QString() : tried.left(dash);
        }
        return true;
    }

private:
    static constexpr qint64 kRecheckMs = 2000;

    std::vector<int64_t> folderStamps() const
    {
        std::vector<int64_t> stamps;
        for (const QString &folder : m_folders) {
            stamps.push_back(IconCacheFile::modifiedNs(folder));
            stamps.push_back(
                IconCacheFile::modifiedNs(folder + QStringLiteral("/icon-theme.cache")));
        }
        return stamps;
    }

    ThemeLookupSetting m_setting;
    std::vector<std::unique_ptr<IconCacheFile>> m_caches;
    QStringList m_folders;
    std::vector<int64_t> m_stamps;
    QElapsedTimer m_sinceCheck;
    bool m_complete = true;
};

// Stands for a theme icon until something needs its pictures, then passes every question to
// the theme's own icon.
class LazyThemeIconEngine final : public QIconEngine
{
public:
    explicit LazyThemeIconEngine(const QString &name) : m_name(name) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        themeIcon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return themeIcon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return themeIcon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The size asked for is in device pixels.
        return themeIcon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return themeIcon().availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    bool isNull() override { return themeIcon().isNull(); }
    QString key() const override { return QStringLiteral("LazyThemeIconEngine"); }
    QIconEngine *clone() const override { return new LazyThemeIconEngine(*this); }

private:
    const QIcon &themeIcon()
    {
        if (!m_icon)
            m_icon = themeLacksIcon(m_name) ? QIcon() : QIcon::fromTheme(m_name);
        return *m_icon;
    }

    QString m_name;
    std::optional<QIcon> m_icon;
};

} // namespace

QStringList defaultIconThemes()
{
    return {QStringLiteral("Adwaita"), QStringLiteral("breeze"), QStringLiteral("Tango"),
            QStringLiteral("gnome"), QStringLiteral("oxygen")};
}

bool chooseIconTheme(const QStringList &candidates)
{
    if (!QIcon::themeName().isEmpty() && QIcon::hasThemeIcon(kProbeIcon))
        return true;
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
             QStandardPaths::LocateDirectory))
        if (!paths.contains(folder))
            paths.append(folder);
    QIcon::setThemeSearchPaths(paths);
    const QString before = QIcon::themeName();
    for (const QString &theme : candidates) {
        QIcon::setThemeName(theme);
        if (QIcon::hasThemeIcon(kProbeIcon)) {
            s_themeChosenHere = true;
            return true;
        }
    }
    QIcon::setThemeName(before);
    return false;
}

namespace {

// Caches made ahead on the helper thread; the maker goes (waited for) before what it made.
struct CachesBeingMade
{
    explicit CachesBeingMade(ThemeLookupSetting setting)
        : maker([this, setting = std::move(setting)] {
              try {
                  made = std::make_unique<ThemeCaches>(setting);
              } catch (...) {
                  // Left null: the first lookup makes them and meets what went wrong itself.
              }
          })
    {
    }

    std::unique_ptr<ThemeCaches> made; // null when making them failed or it was dropped
    WarmUpThread maker;
};

// The caches in use, and those being made.
std::unique_ptr<ThemeCaches> s_caches;
std::unique_ptr<CachesBeingMade> s_cachesBeingMade;

bool themeLookupIsQts()
{
    return s_themeChosenHere && !QIcon::themeName().isEmpty();
}

} // namespace

void prepareThemeIconCaches()
{
    if (!themeLookupIsQts() || s_cachesBeingMade || (s_caches && s_caches->stillHold()))
        return;
    // Without a thread, or when the making fails, the first lookup reads them.
    s_cachesBeingMade = std::make_unique<CachesBeingMade>(ThemeLookupSetting::current());
}

bool themeLacksIcon(const QString &name)
{
    if (!themeLookupIsQts())
        return false;
    if (s_cachesBeingMade) {
        s_cachesBeingMade->maker.wait();
        s_caches = std::move(s_cachesBeingMade->made);
        s_cachesBeingMade.reset();
    }
    if (!s_caches || !s_caches->stillHold())
        s_caches = std::make_unique<ThemeCaches>(ThemeLookupSetting::current());
    return s_caches->lack(name);
}

QIcon lazyThemeIcon(const QString &name)
{
    return QIcon(new LazyThemeIconEngine(name));
}
