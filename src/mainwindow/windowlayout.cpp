/*
 * Saves the main window's toolbar and panel arrangement as three registry values and puts it back.
 * restore checks the version, the panel names and the encoding before it touches the window, then
 * undoes any change of visibility the stored state brought with it. Both methods use the same key,
 * and the window and registry belong to the caller.
 */
#include "mainwindow/windowlayout.h"

#include "app/qstringadapter.h"
#include "app/windows/standardiconstyle.h"
#include "foundation/qvregistryexw.h"
#include "foundation/strstorew.h"

#include <QByteArray>
#include <QDockWidget>
#include <QMainWindow>
#include <QStringList>
#include <QToolBar>

#include <utility>
#include <vector>

#include <exception>

namespace {

constexpr char16_t kInterfaceKey[] = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Interface";
constexpr char16_t kStateValue[] = u"QtLayoutState";
constexpr char16_t kVersionValue[] = u"QtLayoutVersion";
constexpr char16_t kPanelsValue[] = u"QtLayoutPanels";

QStringList panelNames(const QMainWindow &window)
{
    QStringList names;
    for (const QDockWidget *dock :
         window.findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly))
        names.append(dock->objectName());
    // Sorted, so the stored text doesn't depend on the order in which the docks were created.
    names.sort();
    return names;
}

} // namespace

bool WindowLayoutStore::save(const QMainWindow &window, QvRegistryExW &registry)
{
    // The state is binary; Base64 makes it plain ASCII that fits a string value.
    const QByteArray state = window.saveState(kVersion).toBase64();
    if (!registry.openKey(kInterfaceKey, true))
        return false;
    const bool written =
        registry.writeString(kStateValue, QString::fromLatin1(state).toStdU16String()) &&
        registry.writeInt(kVersionValue, kVersion) &&
        registry.writeString(kPanelsValue, panelNames(window).join(u',').toStdU16String());
    // close() stands first so that the key is closed even after a failed write.
    return registry.close() && written;
}

bool WindowLayoutStore::restore(QMainWindow &window, QvRegistryExW &registry)
{
    StrStoreW state;
    StrStoreW panels;
    int version = -1;
    try {
        if (!registry.openKeyReadOnly(kInterfaceKey))
            return false;
        const bool read = registry.readInt(kVersionValue, version, 0) &&
                          registry.readString(kPanelsValue, panels, 0) &&
                          registry.readString(kStateValue, state, 0);
        registry.closeKey();
        if (!read)
            return false;
    } catch (const std::exception &) {
        // A read that throws skips the closeKey() above, so the key is closed here.
        registry.closeKey();
        return false;
    }
    if (version != kVersion || state.isEmpty())
        return false;
    const QStringList current = panelNames(window);
    for (const QString &name : toQString(panels).split(u',', Qt::SkipEmptyParts)) {
        // The check goes one way: a stored panel that is gone refuses the state, while a panel
        // added since is accepted.
        if (!current.contains(name))
            return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(toQString(state).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // Which bars and panels show is the settings' business: the stored state only places
    // them. A state the window cannot read leaves the arrangement it had.
    std::vector<std::pair<QWidget *, bool>> hidden;
    for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isHidden() is the widget's own flag, so it is right even while the window itself is not
        // shown yet.
        if (qobject_cast<QToolBar *>(child) != nullptr || qobject_cast<QDockWidget *>(child) != nullptr)
            hidden.emplace_back(child, child->isHidden());
    }
    bool restored = false;
    {
        StandardIconStyle::NoAnimationScope placeAtOnce;
        restored = window.restoreState(*decoded, kVersion);
    }
    // Runs after a failed restoreState too, so visibility is put back either way.
    for (const auto &[child, wasHidden] : hidden) {
        if (child->isHidden() != wasHidden)
            child->setHidden(wasHidden);
    }
    return restored;
}
