#include "app/windows/icontheme.h"

#include <QIcon>
#include <QStandardPaths>

namespace {

// An icon every command theme has; the File toolbar's first button shows it.
const QString kProbeIcon = QStringLiteral("document-open");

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
