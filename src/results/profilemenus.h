#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class TVYXQEForm;

// The library's pretty-print profiles, read "until the first null": at most this many, so a
// library that never ends its list cannot hang the window.
inline constexpr int32_t kMaxProfiles = 1000;
// The names of the list (null ends it); capped at kMaxProfiles.
std::vector<std::u16string> readProfileNames(const std::function<const char16_t *(int32_t)> &name);
// Whether the list still holds exactly the names cached, in order (case counts).
bool profilesUnchanged(const std::vector<std::u16string> &cached,
                       const std::function<const char16_t *(int32_t)> &name);

// "Select Current Profile" (Tools menu) and the profiles of the "Pretty Print and Fix"
// drop-down: one radio item per profile of the library, checked for the current one, and
// "Reload Profiles". The menus are rebuilt only when the library's list changed.
class ProfileMenus : public QObject
{
public:
    // The drop-down's own items carry this tag, so they can be found and removed again.
    static constexpr int kMarkerTag = 0x77CE7FAC;

    explicit ProfileMenus(TVYXQEForm &form);

    void bind();
    // Both menus as either opens.
    void ToolsTidyProfilesSubmenuPopup();
    void UpdateProfileChecks();
    void ProfileItemClick(int index);
    void ReloadProfilesClick();

    // The names as last read; empty before the first popup.
    const std::vector<std::u16string> &cachedNames() const { return m_names ? *m_names : m_none; }

private:
    void rebuild();
    void removeItems();
    QAction *addProfileItem(QMenu *menu, QAction *before, QActionGroup *group, int index,
                            const QString &hint);

    TVYXQEForm &m_form;
    std::optional<std::vector<std::u16string>> m_names; // made on the first popup
    std::vector<std::u16string> m_none;
    std::vector<QAction *> m_items; // the items added to both menus; owned by the menus
    QActionGroup *m_submenuGroup = nullptr;
    QActionGroup *m_dropDownGroup = nullptr;
};
