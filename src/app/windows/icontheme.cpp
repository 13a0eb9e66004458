#include "app/windows/icontheme.h"

#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStandardPaths>

#include <optional>

namespace {

// An icon every command theme has; the File toolbar's first button shows it.
const QString kProbeIcon = QStringLiteral("document-open");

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
            m_icon = QIcon::fromTheme(m_name);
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
        if (QIcon::hasThemeIcon(kProbeIcon))
            return true;
    }
    QIcon::setThemeName(before);
    return false;
}

QIcon lazyThemeIcon(const QString &name)
{
    return QIcon(new LazyThemeIconEngine(name));
}
