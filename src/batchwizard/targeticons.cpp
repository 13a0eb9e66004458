/*
 * Finds an icon for a target by its kind and extension and hands out a number for it. indexFor
 * makes a key and a sample name from the target's text, indexForKey looks the key up or adds an
 * icon, and icon turns the number back into the picture. Icons are appended and not removed, so a
 * number stays good as long as the object lives.
 */
#include "batchwizard/targeticons.h"

#include "app/qstringadapter.h"
#include "batchjob/batchwiztargetclass.h"

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QUrl>

namespace {

// Cannot clash with the extension keys, which start with a dot.
const QString kFolderKey = QStringLiteral("/");

// "html" for an address whose path has no extension.
QString addressExtension(const QString &address)
{
    const QString path = QUrl(address).path();
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    const int dot = last.lastIndexOf(u'.');
    // "/docs/Page.PHP" gives "php"; "/docs/", "/.name" and "/page." count as having no extension.
    return dot > 0 && dot + 1 < last.size() ? last.mid(dot + 1).toLower() : QStringLiteral("html");
}

QString fileExtension(const QString &path)
{
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    const int dot = last.lastIndexOf(u'.');
    // ".profile" gives an empty extension, "a.tar.GZ" gives "gz".
    return dot > 0 ? last.mid(dot + 1).toLower() : QString();
}

} // namespace

int32_t TargetIcons::indexFor(const BatchWizTargetClass &target)
{
    if (target.isFolder())
        return indexForKey(kFolderKey, QString());
    if (target.isUrl()) {
        const QString extension = addressExtension(toQString(target.text));
        // Addresses and files use the same keys, so "a.html" on disk and on the web share one
        // icon. The "x." name exists just for the media type lookup.
        return indexForKey(u'.' + extension, QStringLiteral("x.") + extension);
    }
    if (target.isFile()) {
        const QString extension = fileExtension(toQString(target.text));
        // Files without an extension share the key "." and, through the empty sample name, the
        // plain file icon.
        return indexForKey(u'.' + extension,
                           extension.isEmpty() ? QString() : QStringLiteral("x.") + extension);
    }
    return -1;
}

QIcon TargetIcons::icon(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_icons.size() ? m_icons[index] : QIcon();
}

int32_t TargetIcons::indexForKey(const QString &key, const QString &sampleName)
{
    if (const auto found = m_indexes.constFind(key); found != m_indexes.constEnd())
        return *found;
    static const QFileIconProvider provider;
    QIcon icon;
    if (key == kFolderKey) {
        icon = provider.icon(QAbstractFileIconProvider::Folder);
    } else {
        const QIcon fallback = provider.icon(QAbstractFileIconProvider::File);
        if (!sampleName.isEmpty()) {
            const QMimeType type =
                QMimeDatabase().mimeTypeForFile(sampleName, QMimeDatabase::MatchExtension);
            icon = QIcon::fromTheme(type.iconName(),
                                    QIcon::fromTheme(type.genericIconName(), fallback));
        } else {
            icon = fallback;
        }
    }
    const auto index = static_cast<int32_t>(m_icons.size());
    m_icons.push_back(icon);
    m_indexes.insert(key, index);
    return index;
}
