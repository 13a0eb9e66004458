/*
 * Keeps the floating drag and drop window and the drop settings in step with the menu. The
 * kDragDropWindow bit in the interface settings decides whether the window shows: commands change
 * the bit, then call UpdateDragDropWindow, which creates, shows or hides the window to match. What
 * a drop does is held in a different word, the Flags40 of the preferences. Check marks are read
 * from both words each time the menu opens.
 */
#include "results/dragdropcommands.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/optionsflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/tvyxqeform.h"
#include "results/dragdropform.h"
#include "results/dragdroptoolform.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <optional>

namespace {

bool settingsReady()
{
    return isProgramRunning() && prg->interfaceSettings != nullptr && prg->preferences != nullptr;
}

// An action the registry does not have is skipped, so callers need not test for it.
void check(TVYXQEForm &form, ActionId id, bool on)
{
    if (QAction *item = form.commands().action(id))
        item->setChecked(on);
}

} // namespace

// The form is the QObject parent and deletes this object with itself.
DragDropCommands::DragDropCommands(TVYXQEForm &form) : QObject(&form), m_form(form) {}

void DragDropCommands::bind()
{
    using A = ActionId;
    static constexpr CommandRouter::Route<DragDropCommands> kRoutes[] = {
        {A::DragDropViewDragDropWindow, &DragDropCommands::DragDropViewDragDropWindowClick},
        {A::DragDropUseTool, &DragDropCommands::DragDropUseToolClick},
        {A::DragDropUseValidator, &DragDropCommands::DragDropUseValidatorClick},
        {A::DragDropOptions, &DragDropCommands::DragDropOptionsClick}};
    m_form.router().route(*this, kRoutes);
    if (QMenu *menu = m_form.commands().menuObject(MenuId::DragAndDrop))
        connect(menu, &QMenu::aboutToShow, this, &DragDropCommands::DragAndDropMenuPopup);
}

void DragDropCommands::UpdateDragDropWindow()
{
    if (!settingsReady())
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    const bool shown = (settings.Flags40 & InterfaceFlags40::kDragDropWindow) != 0;
    // With no window and the bit clear there is nothing to hide, so the window is not built until
    // it is first wanted.
    if (m_window == nullptr && !shown)
        return;
    if (m_window == nullptr) {
        m_window = new TDragDropForm(m_form, *this);
        // Never placed before: over the main window, not in the desktop's corner.
        if (settings.DragDropWindowLeft < 0 && settings.DragDropWindowTop < 0)
            KeepFormOnDesktop(m_window);
        else
            SetFormBoundsOnDesktop(m_window, settings.DragDropWindowLeft,
                                   settings.DragDropWindowTop, std::nullopt, std::nullopt);
    }
    if (!shown) {
        // The place must be stored before hide(), because storeWindowPlace ignores a window that
        // is not visible.
        storeWindowPlace();
        m_window->hide();
        return;
    }
    // This clamp has to follow the creation above, where two negative coordinates mean never
    // placed. Stored values of -1 and -1 first send the new window through KeepFormOnDesktop, and
    // only then become 0 and 0.
    settings.DragDropWindowLeft = std::max(settings.DragDropWindowLeft, 0);
    settings.DragDropWindowTop = std::max(settings.DragDropWindowTop, 0);
    // Applies on every show: a window at -30, 50 moves to 0, 50.
    m_window->move(std::max(m_window->x(), 0), std::max(m_window->y(), 0));
    // The window shows without taking the focus from the window that has it.
    QPointer<QWidget> foreground = QApplication::activeWindow();
    m_window->show();
    // The QPointer turns null if the formerly active window is destroyed while this one is being
    // shown, so a dead widget is not activated.
    if (foreground && foreground != m_window)
        foreground->activateWindow();
}

void DragDropCommands::storeWindowPlace()
{
    // A hidden window leaves the last stored place untouched.
    if (m_window == nullptr || !settingsReady() || !m_window->isVisible())
        return;
    prg->interfaceSettings->DragDropWindowLeft = m_window->x();
    prg->interfaceSettings->DragDropWindowTop = m_window->y();
}

void DragDropCommands::DragDropViewDragDropWindowClick()
{
    if (!settingsReady())
        return;
    prg->interfaceSettings->Flags40 ^= InterfaceFlags40::kDragDropWindow;
    UpdateDragDropWindow();
}

void DragDropCommands::HideDragDropWindowClick()
{
    if (!settingsReady())
        return;
    // Clears the bit where the menu command toggles it, so a repeated hide cannot bring the window
    // back.
    prg->interfaceSettings->Flags40 &= ~InterfaceFlags40::kDragDropWindow;
    UpdateDragDropWindow();
}

// Flips one bit and leaves the other alone, so tool and validator can both be on or both off. The
// view buttons are updated afterwards because they must see the new value.
void DragDropCommands::toggleDropAction(uint32_t bit)
{
    if (!settingsReady())
        return;
    prg->preferences->Flags40 ^= bit;
    m_form.UpdateViewButtons();
}

void DragDropCommands::DragDropUseToolClick()
{
    toggleDropAction(OptionsFlags40::kDropUseTool);
}

void DragDropCommands::DragDropUseValidatorClick()
{
    toggleDropAction(OptionsFlags40::kDropUseValidator);
}

void DragDropCommands::DragDropOptionsClick()
{
    if (settingsReady() && prg->runtime->startupCompleted)
        (void)ShowDefaultToolDialog(this, kToolDialogOwnerMainWindow);
}

void DragDropCommands::DragAndDropMenuPopup()
{
    if (!settingsReady())
        return;
    const uint32_t actions = prg->preferences->Flags40;
    check(m_form, ActionId::DragDropUseTool, actions & OptionsFlags40::kDropUseTool);
    check(m_form, ActionId::DragDropUseValidator, actions & OptionsFlags40::kDropUseValidator);
    check(m_form, ActionId::DragDropViewDragDropWindow,
          prg->interfaceSettings->Flags40 & InterfaceFlags40::kDragDropWindow);
}
