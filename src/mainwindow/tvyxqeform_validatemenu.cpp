/*
 * Fills the validate drop-down with one checkable item for each mode row and keeps the fixed items
 * below them. setValidateDropDown has to supply the menu first; without it a rebuild does nothing.
 * Each rebuild replaces the items before the first separator, reading the mode names from the
 * validator library and the mode to tick from the current document. The tick of the message item
 * is separate: it is copied from a bit in Flags4, which holds the real setting.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "app/windows/icontheme.h"
#include "mainwindow/validatemodemenu.h"
#include "model/fileinfoclass.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

constexpr uint32_t kFlags4ValidateAllMessage = 0x800000;

// The library's validation modes 1 .. n-1, and whether it offers the link check.
QStringList libraryModeNames(bool &linkCheckOffered)
{
    // Set before the early return, so the caller gets a defined value even when the library
    // functions are absent.
    linkCheckOffered = false;
    volatileclass *runtime = prg != nullptr ? prg->runtime : nullptr;
    if (runtime == nullptr || vyxFn.VyxGetIntegerEZ == nullptr || vyxFn.VyxGetString2W == nullptr)
        return {};
    // A negative handle means that no configuration is loaded; the first use loads it, and later
    // calls return the stored handle.
    const auto handle = [runtime] {
        if (runtime->configHandle < 0)
            runtime->loadDLLConfig();
        return runtime->configHandle;
    };
    QStringList names;
    const int32_t count = vyxFn.VyxGetIntegerEZ(handle(), vyx::kCfgModeCount);
    // A count of 4 gives the names of modes 1, 2 and 3 at indexes 0, 1 and 2. A mode without a
    // name adds an empty string, because skipping it would shift the later names to the wrong
    // mode. A count of 0 or 1 gives no names.
    for (int32_t mode = 1; mode < count; ++mode) {
        const char16_t *name = vyxFn.VyxGetString2W(handle(), vyx::kCfgModeName, mode);
        names.append(name != nullptr ? QString::fromUtf16(name) : QString());
    }
    linkCheckOffered = vyxFn.VyxGetIntegerEZ(handle(), vyx::kCfgLinkCheckModeOffered) & 0x1;
    return names;
}

} // namespace

void TVYXQEForm::setValidateDropDown(QMenu *menu, std::function<void(int mode)> validate,
                                     std::function<void()> buildFixedItems)
{
    // Only stores its arguments; the items appear with the next rebuildValidateDropDown. Either
    // function may be empty, as both are tested before they are called.
    m_validateDropDown = menu;
    m_validateWithMode = std::move(validate);
    m_buildValidateFixedItems = std::move(buildFixedItems);
}

void TVYXQEForm::rebuildValidateDropDown()
{
    QMenu *menu = m_validateDropDown;
    if (menu == nullptr)
        return;
    // 1. The library's part ends at the first separator.
    while (!menu->actions().isEmpty() && !menu->actions().constFirst()->isSeparator()) {
        QAction *old = menu->actions().constFirst();
        menu->removeAction(old);
        // Items with a shortcut were also added to the window. Deletion is deferred, so an old
        // item left there would share its key with its replacement, and Qt runs neither action on
        // an ambiguous shortcut.
        removeAction(old);
        old->deleteLater();
    }
    // 2. to 6.
    const fileinfoclass *document = GetCurrentFileInfo();
    const int mode = document != nullptr ? document->filterLevel : -1;
    bool linkCheckOffered = false;
    const QStringList names = libraryModeNames(linkCheckOffered);
    // This must be read before the new items go in. It is now either the separator that starts the
    // fixed part or null for an empty menu; null makes insertAction append and later has the fixed
    // part built.
    QAction *before = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    if (m_validateModes != nullptr)
        m_validateModes->deleteLater();
    // The group is exclusive by default, so ticking one mode unticks the others. The menu owns it,
    // so without the deleteLater() above old groups would pile up with each rebuild.
    auto *group = new QActionGroup(menu);
    m_validateModes = group;
    for (const ValidateModeItem &row : validateModeItems(names, linkCheckOffered, mode)) {
        auto *item = new QAction(row.caption, menu);
        item->setCheckable(true);
        item->setChecked(row.checked);
        item->setActionGroup(group);
        item->setStatusTip(row.hint);
        if (row.mode == kLinkCheckOnlyMode)
            item->setIcon(lazyThemeIcon(QStringLiteral("network-transmit-receive")));
        if (!row.shortcut.isEmpty()) {
            item->setShortcut(QKeySequence(row.shortcut));
            item->setShortcutContext(Qt::WindowShortcut);
            addAction(item); // the key works while the drop-down is closed
        }
        connect(item, &QAction::triggered, this, [this, validateMode = row.mode] {
            if (m_validateWithMode)
                m_validateWithMode(validateMode);
        });
        menu->insertAction(before, item);
    }
    // 7. The fixed part is built once, by its owner.
    if (before == nullptr && m_buildValidateFixedItems)
        m_buildValidateFixedItems();
    // Runs last because the owner may only just have made the message item.
    setValidateAllMessageCheck();
}

void TVYXQEForm::setValidateAllMessageCheck()
{
    if (m_validateDropDown == nullptr || prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    const bool shown = prg->interfaceSettings->Flags4 & kFlags4ValidateAllMessage;
    // The item is found by object name, as the owner of the fixed part creates it; if it is not
    // there, nothing happens.
    for (QAction *item : m_validateDropDown->actions()) {
        if (item->objectName() == QLatin1String(kValidateAllResultsMessageItem)) {
            item->setCheckable(true);
            item->setChecked(shown);
        }
    }
}

void TVYXQEForm::ValidateAllResultsMessageClick()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    // The setting is flipped first and the tick then copied from it, so the two agree even if the
    // click has already toggled the item.
    prg->interfaceSettings->Flags4 ^= kFlags4ValidateAllMessage;
    setValidateAllMessageCheck();
}
