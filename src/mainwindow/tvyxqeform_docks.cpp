/*
 * Keeps the dockable panels, their setting bits, the view menu's check marks and the stored window
 * layout in step. The settings words record whether a panel is wanted: a menu command flips a bit,
 * the panel's close button clears it, and the menu reads it back. Two flags, m_restoringLayout and
 * m_applyingViewOptions, mark changes made by the program so that they are not taken for the
 * user's. setUpDocks must run first, since it installs the event filter and the connections the
 * other methods rely on.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "foundation/qvregistryexw.h"
#include "app/volatileclass.h"
#include "app/windows/screendensity.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/docksizing.h"
#include "mainwindow/interfacerefreshplan.h"
#include "mainwindow/windowlayout.h"

#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QMenu>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kResultsMinimumHeight = 150;
// A percentage of the editor area and the results pane taken together, not of the whole window.
constexpr int kResultsLargestPercent = 85;
constexpr int kPanelMinimumSize = 100; // at 96 pixels per inch

// The panels of the window, what they are to the docking rules, and the setting that says
// whether they are shown. A bit of 0: the panel's feature keeps it.
struct PanelSetting
{
    const char *name;
    DockBar bar;
    // A pointer to member, so that one table can name bits in different flag words of the same
    // settings object.
    uint32_t interfaceclass::*word;
    uint32_t bit;
};
constexpr PanelSetting kPanels[] = {
    {"Shell1DockablePanelSPX", DockBar::Shell1, &interfaceclass::Flags4,
     InterfaceFlags4::kShell1Panel},
    {"Shell2DockablePanelSPX", DockBar::Shell2, &interfaceclass::Flags4,
     InterfaceFlags4::kShell2Panel},
    {"OpenDockablePanelSPX", DockBar::OpenDocuments, &interfaceclass::Flags3,
     InterfaceFlags3::kOpenDocumentsPanel},
    {"StructureDockablePanelSPX", DockBar::Structure, &interfaceclass::Flags3,
     InterfaceFlags3::kStructurePanel},
    {"MessagePanelSPX", DockBar::MessageWindow, &interfaceclass::Flags3,
     InterfaceFlags3::kMessageWindow},
    {"WebBrowserPanelSPX", DockBar::WebBrowser, &interfaceclass::Flags40, 0},
};

// Finds the row by object name, so a dock whose object name changes loses its docking rules and
// its setting. Null or an unlisted object gives nullptr.
const PanelSetting *panelSetting(const QObject *dock)
{
    for (const PanelSetting &setting : kPanels) {
        if (dock != nullptr && dock->objectName() == QLatin1String(setting.name))
            return &setting;
    }
    return nullptr;
}

interfaceclass *interfaceSettings()
{
    return prg != nullptr ? prg->interfaceSettings : nullptr;
}

bool hasStarted()
{
    // The order matters: prg->runtime is read only once isProgramRunning has returned true.
    return isProgramRunning() && prg->runtime->startupCompleted;
}

} // namespace

// Panels are looked up by name, and one that does not exist is skipped, so the rest are still set
// up.
void TVYXQEForm::setUpDocks()
{
    for (const PanelSetting &setting : kPanels) {
        QDockWidget *dock = panel(setting.name);
        if (dock == nullptr)
            continue;
        dock->setAllowedAreas(allowedDockAreas(setting.bar));
        // The filter lets the form see each panel's events, which panelClosedByUser needs to
        // notice a Close.
        dock->installEventFilter(this);
        connect(dock, &QDockWidget::dockLocationChanged, this,
                [this, dock](Qt::DockWidgetArea area) { DockRequestDock(*dock, area); });
    }
    m_router.route(ActionId::ViewStructure, [this] { ViewPanelClick(ActionId::ViewStructure); });
    for (ActionId id : {ActionId::ViewOpenDocuments, ActionId::ViewShell1, ActionId::ViewShell2})
        m_router.route(id, [this, id] { ViewPanelClick(id); });
    m_actions->onAboutToShow(MenuId::ViewWindows, this, [this] { ViewWindowsPopup(); });
}

void TVYXQEForm::DockRequestDock(QDockWidget &dock, Qt::DockWidgetArea area)
{
    // Only a panel the user docks takes the default size: a stored layout keeps its own.
    const PanelSetting *setting = panelSetting(&dock);
    // Moves made by a layout restore, or before the window is visible and its events attached,
    // must not resize anything. A floating dock has no docked size to set.
    if (setting == nullptr || m_restoringLayout || !m_eventsAttached || !isVisible() ||
        area == Qt::NoDockWidgetArea || dock.isFloating())
        return;
    const DockSite site = siteOfArea(area);
    const QWidget *editors = centralWidget();
    const bool sides = site == DockSite::EditorLeftRight;
    // The size is worked out along the axis that docking divides: the editors' width for a panel
    // at their left or right, otherwise their height. The orientation given to resizeDocks has to
    // match. When defaultDockedSize returns no value, the panel keeps its present size.
    const int extent = sides ? editors->width() : editors->height();
    if (const std::optional<int> size = defaultDockedSize(site, setting->bar, extent, GetScreenDpi()))
        resizeDocks({&dock}, {*size}, sides ? Qt::Horizontal : Qt::Vertical);
}

// Clears the panel's setting when its Close event arrives. It returns false on every path, so it
// never claims the event and the panel can go on closing.
bool TVYXQEForm::panelClosedByUser(QObject *watched, QEvent *event)
{
    // Only the panel's own close button: Qt's visibility reports also come while a panel is
    // tabbed away, the window is minimised or the settings are being applied.
    if (event->type() != QEvent::Close || m_applyingViewOptions)
        return false;
    const PanelSetting *setting = panelSetting(watched);
    interfaceclass *settings = interfaceSettings();
    // A bit of 0 marks a panel without a setting here, such as the web browser, so closing it
    // changes no flags.
    if (setting == nullptr || setting->bit == 0 || settings == nullptr || !isProgramRunning())
        return false;
    // Clearing, not flipping, means a second Close for the same panel leaves the setting off.
    settings->*(setting->word) &= ~setting->bit;
    // The panel is still closing: the window follows the setting once it has.
    QTimer::singleShot(0, this, [this] { ApplyViewOptions(0); });
    return false;
}

// Flips the setting first and then makes the panel match it, so the setting decides and not the
// panel's present state. Ids outside the table are ignored, as are calls before startup has
// completed.
void TVYXQEForm::ViewPanelClick(ActionId id)
{
    interfaceclass *settings = interfaceSettings();
    if (!hasStarted() || settings == nullptr)
        return;
    const struct
    {
        ActionId id;
        const char *name;
        uint32_t interfaceclass::*word;
        uint32_t bit;
    } toggles[] = {
        {ActionId::ViewStructure, "StructureDockablePanelSPX", &interfaceclass::Flags3,
         InterfaceFlags3::kStructurePanel},
        {ActionId::ViewOpenDocuments, "OpenDockablePanelSPX", &interfaceclass::Flags3,
         InterfaceFlags3::kOpenDocumentsPanel},
        {ActionId::ViewShell1, "Shell1DockablePanelSPX", &interfaceclass::Flags4,
         InterfaceFlags4::kShell1Panel},
        {ActionId::ViewShell2, "Shell2DockablePanelSPX", &interfaceclass::Flags4,
         InterfaceFlags4::kShell2Panel},
    };
    const auto *toggle = std::find_if(std::begin(toggles), std::end(toggles),
                                      [id](const auto &row) { return row.id == id; });
    if (toggle == std::end(toggles))
        return;
    const char *name = toggle->name;
    settings->*(toggle->word) ^= toggle->bit;
    // Read after the flip, so this is the new state. With a bit of 4, for example, a word of 5
    // becomes 1 and shown is false; the next click makes it 5 again and shown is true.
    const bool shown = settings->*(toggle->word) & toggle->bit;
    // Only this panel changes.
    if (QDockWidget *dock = panel(name); dock != nullptr && dock->isHidden() == shown) {
        // While this is set, panelClosedByUser ignores Close events, so a change made here cannot
        // write to the setting a second time.
        m_applyingViewOptions = true;
        dock->setVisible(shown);
        m_applyingViewOptions = false;
        const int smallest = ScaleForDpi(kPanelMinimumSize);
        if (shown && !dock->isFloating())
            resizeDocks({dock, dock},
                        {std::max(dock->width(), smallest), std::max(dock->height(), smallest)},
                        Qt::Horizontal);
    }
    // Brings the check marks in line with the flipped bit even when the panel already had the
    // wanted state or does not exist.
    ViewWindowsPopup();
}

// Check marks come from the setting bits and not from widget visibility, so a panel hidden behind
// another tab still shows as checked.
void TVYXQEForm::ViewWindowsPopup()
{
    const interfaceclass *settings = interfaceSettings();
    if (settings == nullptr)
        return;
    const std::pair<ActionId, bool> checks[] = {
        {ActionId::ViewMessage, settings->Flags3 & InterfaceFlags3::kMessageWindow},
        {ActionId::ViewResults, settings->Flags40 & InterfaceFlags40::kResultsPane},
        {ActionId::ViewStructure, settings->Flags3 & InterfaceFlags3::kStructurePanel},
        {ActionId::ViewOpenDocuments, settings->Flags3 & InterfaceFlags3::kOpenDocumentsPanel},
        {ActionId::ViewShell1, settings->Flags4 & InterfaceFlags4::kShell1Panel},
        {ActionId::ViewShell2, settings->Flags4 & InterfaceFlags4::kShell2Panel},
    };
    for (const auto &[id, checked] : checks) {
        // An id added to the table above must have an action in the registry, because the pointer
        // is used directly.
        QAction *action = m_actions->action(id);
        if (action->isChecked() != checked)
            action->setChecked(checked);
    }
}

void TVYXQEForm::keepResultsHeight()
{
    // What the results splitter stores as it moves.
    interfaceclass *settings = interfaceSettings();
    // A hidden pane has no height worth keeping, so the last stored position stays.
    if (settings == nullptr || ResultsPanel->isHidden())
        return;
    const int area = centralWidget()->height() + ResultsPanel->height();
    // Widened to 64 bits so that the multiplication cannot overflow. An area of 1000 gives a
    // largest height of 850.
    const int largest = static_cast<int>(int64_t(area) * kResultsLargestPercent / 100);
    // The upper limit is applied first and the minimum last, so the minimum wins in a small
    // window. With an area of 1000, a height of 900 is stored as 850 and one of 100 as 150; with
    // an area of 160 the limit is 136, yet 150 is stored.
    settings->HorzSplit1Position =
        std::max(kResultsMinimumHeight, std::min(ResultsPanel->height(), largest));
}

// Restores the stored layout with the toolbars unlocked. Bit 0 of flags skips the closing lock
// step, so the caller has to run that step itself.
void TVYXQEForm::LoadToolbarLayout(int flags)
{
    if (prg == nullptr)
        return;
    UpdateInterface(kInterfaceToolbarsUnlocked | static_cast<uint32_t>(InterfaceStep::ToolbarLock));
    // A registry object of its own: the callers may hold a key of the shared one open.
    QvRegistryExW registry(false);
    // Restoring moves docks and so can raise dockLocationChanged; the flag makes DockRequestDock
    // leave the restored sizes alone.
    m_restoringLayout = true;
    WindowLayoutStore::restore(*this, registry);
    m_restoringLayout = false;
    if (!(flags & 1))
        UpdateInterface(static_cast<uint32_t>(InterfaceStep::ToolbarLock));
}

// Saves under the same unlocked state that LoadToolbarLayout restores under. Bit 0 of flags does
// two things: it records the results height first, and it leaves out the lock step at the end.
void TVYXQEForm::SaveToolbarLayout(int flags)
{
    if (prg == nullptr)
        return;
    if (flags & 1)
        keepResultsHeight();
    UpdateInterface(kInterfaceToolbarsUnlocked | static_cast<uint32_t>(InterfaceStep::ToolbarLock));
    QvRegistryExW registry(false);
    WindowLayoutStore::save(*this, registry);
    if (!(flags & 1))
        UpdateInterface(static_cast<uint32_t>(InterfaceStep::ToolbarLock));
}
