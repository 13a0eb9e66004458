/*
 * Shows, stacks, minimises and focuses windows, testing first whether the request can be carried
 * out. Focus requests pass canTakeFocus, which looks at the control, and in the stricter variants
 * also programIsSettled, which looks at the program's run state. SetWindowTopmost brings windows
 * back through ShowFormNoActivate, so that changing the stacking does not activate them.
 */
#include "app/windows/windowstate.h"

#include "app/prgclass.h"
#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "app/volatileclass.h"

#include <QApplication>
#include <QWidget>

void BringFormToFront(QWidget *form, uint32_t flags)
{
    if (form == nullptr)
        return;
    // 0x1 becomes 0x6f: show, focus, raise, unminimise and restore the application, but not
    // activate, which must be asked for. 0x81 becomes 0xaf; the mask 0x91 also drops a
    // kFrontRestoreApplication that was passed explicitly.
    if (flags & kFrontDefaults)
        flags = (flags & kFrontKeepRestore) ? (flags & 0x91) | 0x2e : flags | 0x6e;
    if (flags & kFrontRestoreApplication) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isMinimized())
                top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
        }
    }
    if ((flags & kFrontUnminimize) && form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    if (flags & kFrontShow)
        form->show();
    if (flags & kFrontForeground)
        form->raise();
    if (flags & kFrontFocus)
        form->setFocus();
    if (flags & kFrontActivate)
        form->activateWindow();
}

int SetFormWindowState(QWidget *form, int state)
{
    if (prg == nullptr || prg->runtime == nullptr || prg->runtime->shuttingDown)
        return 0;
    if (form == nullptr)
        return -1;
    switch (state) {
    case kFormMaximize:
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case kFormMinimize:
        // This only adds a flag, so a maximised window stays marked as maximised; kFormRestore
        // clears both flags and leads to the normal size.
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
        break;
    case kFormRestore:
        if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            form->setWindowState(form->windowState() &
                                 ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    default:
        break;
    }
    return 0;
}

bool SetWindowTopmost(QWidget *window, bool topmost, bool show)
{
    if (window == nullptr)
        return true;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
        // Changing the flags hides a shown window: it comes back where it was, unactivated. A
        // window never placed keeps only its size, so that it still opens over its owner
        // rather than at the desktop's corner.
        const bool visible = window->isVisible();
        const bool placed = visible || window->testAttribute(Qt::WA_Moved);
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
        // setGeometry would mark an unplaced window as moved, and KeepFormOnDesktop would then no
        // longer centre it.
        if (placed)
            window->setGeometry(geometry);
        else
            window->resize(geometry.size());
        if (visible)
            ShowFormNoActivate(window);
    }
    if (show)
        ShowFormNoActivate(window);
    return true;
}

void ShowFormNoActivate(QWidget *form)
{
    if (form == nullptr)
        return;
    const bool noActivation = form->testAttribute(Qt::WA_ShowWithoutActivating);
    form->setAttribute(Qt::WA_ShowWithoutActivating, true);
    form->show();
    // Puts the earlier setting back, so a later plain show() behaves as before.
    form->setAttribute(Qt::WA_ShowWithoutActivating, noActivation);
}

namespace {

bool canTakeFocus(const QWidget *control)
{
    // Visibility and the enabled state also depend on the parents: a control on a hidden or
    // disabled page is refused.
    return control != nullptr && !QCoreApplication::closingDown() && control->isVisible() &&
           control->isEnabled() && control->focusPolicy() != Qt::NoFocus;
}

bool programIsSettled()
{
    // Missing program state counts as settled, so focusing still works then, whereas
    // SetFormWindowState does nothing in that case.
    return prg == nullptr || prg->runtime == nullptr ||
           (!prg->runtime->shuttingDown && !(prg->runtime->runState & volatileclass::kStartingUp));
}

} // namespace

void SafeSetFocus(QWidget *control)
{
    if (canTakeFocus(control))
        control->setFocus();
}

void SafeFocusControl(QWidget *control)
{
    if (programIsSettled())
        SafeSetFocus(control);
}

int SafeSetActiveControl(QWidget *form, QWidget *control)
{
    // canTakeFocus rejects a null control before isAncestorOf sees it. A widget is not its own
    // ancestor, so passing form as the control gives 0.
    if (form == nullptr || !programIsSettled() || !canTakeFocus(control) ||
        !form->isAncestorOf(control))
        return 0;
    control->setFocus();
    return 1;
}

bool ContainsFocus(const QWidget *control)
{
    const QWidget *focused = QApplication::focusWidget();
    // isAncestorOf leaves out the widget itself, hence the comparison. It also stops at window
    // borders, so focus in a dialog owned by the control does not count.
    return control != nullptr && focused != nullptr &&
           (focused == control || control->isAncestorOf(focused));
}

QWidget *GetCommandOwnerWindow(const QObject *sender, uint32_t flags)
{
    if (!(flags & kOwnerWindowWanted))
        return nullptr;
    // A null sender never matches the wizard's item and falls through to the main window.
    if (BatchWizardServices *wizard = batchWizardServices();
        wizard && sender && wizard->isHelpAboutItem(sender))
        return wizard->window();
    MainWindowServices *mainWindow = mainWindowServices();
    return mainWindow ? mainWindow->window() : nullptr;
}
