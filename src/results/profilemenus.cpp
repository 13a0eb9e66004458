/*
 * Fills two menus, the profiles submenu and the toolbar's drop-down, with one item per profile the
 * validator library reports. The opening of either runs the same handler: it compares the held
 * names with the library's, rebuilds both menus when they differ, and sets the check marks anew.
 * m_names holds the list the items were built from, and an item's index points into it, so a
 * changed list needs a rebuild. m_items keeps the actions of both menus for removal and marking.
 */
#include "results/profilemenus.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/tvyxqeform.h"
#include "results/configurationaccess.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

constexpr const char16_t *kHintPrefix = u"Profile hint: ";
constexpr const char16_t *kNoHint = u"(not available)";
constexpr const char *kProfileIndex = "profileIndex";

// The library's indexed configuration string; null past its end or without a library.
const char16_t *configurationText(int32_t id, int32_t index)
{
    const int32_t handle = configurationHandle();
    if (handle < 0 || vyxFn.VyxGetString2W == nullptr)
        return nullptr;
    return vyxFn.VyxGetString2W(handle, id, index);
}

const char16_t *profileName(int32_t index)
{
    return configurationText(vyx::kCfgTidyProfileName, index);
}

// A caption shows '&' as itself, not as a key mark.
QString captionOf(const std::u16string &name)
{
    return QString::fromStdU16String(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The separator that ends the drop-down's commands; the profiles go before it.
QAction *toolbarSeparator(QMenu *dropDown)
{
    for (QAction *item : dropDown->actions())
        if (item->isSeparator() && item->data() != ProfileMenus::kMarkerTag)
            return item;
    return nullptr;
}

} // namespace

// The names are numbered from 0 and end at the first null or after kMaxProfiles, so a source that
// never ends still stops. Each text is copied before the next one is asked for.
std::vector<std::u16string> readProfileNames(const std::function<const char16_t *(int32_t)> &name)
{
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < kMaxProfiles; ++i) {
        const char16_t *text = name(i);
        if (text == nullptr)
            break;
        names.emplace_back(text);
    }
    return names;
}

bool profilesUnchanged(const std::vector<std::u16string> &cached,
                       const std::function<const char16_t *(int32_t)> &name)
{
    // Runs one step past the cap so that a full list can be matched with its end. With two held
    // names and the library giving the same two and then null, step 2 finds both sides ended and
    // returns true; a third name from the library would return false there.
    for (int32_t i = 0; i <= kMaxProfiles; ++i) {
        const std::u16string *held = size_t(i) < cached.size() ? &cached[size_t(i)] : nullptr;
        // Past the cap the list counts as ended.
        const char16_t *text = i < kMaxProfiles ? name(i) : nullptr;
        if (held == nullptr && text == nullptr)
            return true;
        if (held == nullptr || text == nullptr || *held != text)
            return false;
    }
    return false;
}

ProfileMenus::ProfileMenus(TVYXQEForm &form) : QObject(&form), m_form(form)
{
    // An exclusive QActionGroup lets only one member be checked, and a profile can have an item in
    // both menus; with a single group, marking one copy would unmark the other.
    m_submenuGroup = new QActionGroup(this);
    m_dropDownGroup = new QActionGroup(this);
}

void ProfileMenus::bind()
{
    const ActionRegistry &commands = m_form.commands();
    for (MenuId id : {MenuId::ToolsTidyProfiles, MenuId::TidyDropDown})
        commands.onAboutToShow(id, this, [this] { ToolsTidyProfilesSubmenuPopup(); });
}

void ProfileMenus::ToolsTidyProfilesSubmenuPopup()
{
    if (!isProgramRunning())
        return;
    if (!m_names || !profilesUnchanged(*m_names, profileName)) {
        m_names = readProfileNames(profileName);
        rebuild();
    }
    UpdateProfileChecks();
}

void ProfileMenus::removeItems()
{
    // Deleting a QAction also takes it out of its menu and group. The list is cleared before the
    // drop-down is searched, and actions() returns a copy, so that loop may delete as it goes.
    for (QAction *item : m_items)
        delete item;
    m_items.clear();
    // Items another build left in the drop-down are recognised by their hint or tag.
    if (QMenu *dropDown = m_form.commands().menu(MenuId::TidyDropDown))
        for (QAction *item : dropDown->actions())
            if (item->statusTip().startsWith(QString::fromUtf16(kHintPrefix)) ||
                item->data() == kMarkerTag)
                delete item;
}

QAction *ProfileMenus::addProfileItem(QMenu *menu, QAction *before, QActionGroup *group, int index,
                                      const QString &hint)
{
    auto *item = new QAction(captionOf((*m_names)[size_t(index)]), menu);
    item->setCheckable(true);
    item->setStatusTip(hint);
    // UpdateProfileChecks() tells profiles from the separator and Reload by this property, which
    // those two lack.
    item->setProperty(kProfileIndex, index);
    item->setData(index);
    group->addAction(item);
    menu->insertAction(before, item);
    connect(item, &QAction::triggered, this, [this, index] { ProfileItemClick(index); });
    m_items.push_back(item);
    return item;
}

void ProfileMenus::rebuild()
{
    removeItems();
    ActionRegistry &commands = m_form.commands();
    const ActionRegistry::SlotPlace slot = commands.dynamicSlot(DynamicSlot::TidyProfiles);
    QMenu *dropDown = commands.menu(MenuId::TidyDropDown);
    QAction *dropDownEnd = dropDown != nullptr ? toolbarSeparator(dropDown) : nullptr;
    const auto place = [&](auto &&add) {
        if (slot.menu != nullptr)
            add(slot.menu, slot.before, false);
        if (dropDown != nullptr)
            add(dropDown, dropDownEnd, true);
    };
    // Inserting each item before the same fixed action keeps the library's order, and the
    // separator and Reload follow; with no fixed action Qt appends. Two profiles in two menus make
    // 4 items plus 4 for the endings, so m_items holds 8.
    for (int k = 0; k < int(m_names->size()); ++k) {
        const char16_t *hintText = configurationText(vyx::kCfgTidyProfileHint, k);
        const QString hint =
            QString::fromUtf16(kHintPrefix) +
            QString::fromUtf16(hintText != nullptr && *hintText != 0 ? hintText : kNoHint);
        place([&](QMenu *menu, QAction *before, bool inDropDown) {
            addProfileItem(menu, before, inDropDown ? m_dropDownGroup : m_submenuGroup, k, hint);
        });
    }
    const QIcon reloadImage = commands.action(ActionId::FileReload)->icon();
    place([&](QMenu *menu, QAction *before, bool) {
        auto *separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setData(kMarkerTag);
        menu->insertAction(before, separator);
        auto *reload = new QAction(reloadImage, QStringLiteral("Reload Profiles"), menu);
        reload->setStatusTip(QStringLiteral("Reload the Pretty Print/Fix HTML Tool profiles."));
        reload->setData(kMarkerTag);
        menu->insertAction(before, reload);
        connect(reload, &QAction::triggered, this, [this] { ReloadProfilesClick(); });
        m_items.push_back(separator);
        m_items.push_back(reload);
    });
}

void ProfileMenus::UpdateProfileChecks()
{
    const char16_t *current = configurationString(vyx::kCfgTidyProfile);
    for (QAction *item : m_items) {
        const QVariant index = item->property(kProfileIndex);
        if (!index.isValid())
            continue;
        const size_t k = size_t(index.toInt());
        // Compared by name, since the library's current setting is a name; without one no item is
        // marked.
        item->setChecked(current != nullptr && m_names && k < m_names->size() &&
                         (*m_names)[k] == current);
    }
}

void ProfileMenus::ProfileItemClick(int index)
{
    if (!isProgramRunning() || !m_names || index < 0 || size_t(index) >= m_names->size())
        return;
    const int32_t handle = configurationHandle();
    if (handle >= 0)
        CheckedSetStringW(handle, vyx::kCfgTidyProfile, (*m_names)[size_t(index)].c_str());
    // The click has already changed the item's own mark; this sets the marks from the library, so
    // a failed write does not leave a wrong one.
    UpdateProfileChecks();
}

void ProfileMenus::ReloadProfilesClick()
{
    if (!isProgramRunning())
        return;
    runConfigurationOperation(&m_form, vyx::kCfgOpReloadProfiles);
    // The next popup rebuilds both menus, even when the names stayed the same.
    m_names.reset();
}
