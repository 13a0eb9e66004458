/*
 * Turns raw mouse and keyboard events into commands of the main window. An event filter on the
 * application passes each event to ApplicationMessageHook, which picks out the extra mouse buttons
 * and the key presses that may stand for a shortcut. For the buttons, MouseExtraButton collects
 * where the focus is and what exists, lets mouseButtonCommand choose, and runs the result. A true
 * result travels back through the filter and stops Qt from delivering the event. Middle clicks on
 * document tabs arrive separately and close the tab.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/mousebuttons.h"
#include "mainwindow/usshiftedkeys.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Sees the application's events before their receivers do.
class ApplicationHook : public QObject
{
public:
    explicit ApplicationHook(std::function<bool(QObject *, QEvent *)> hook)
        : m_hook(std::move(hook))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // True from the hook swallows the event: the receiver never sees it.
        return m_hook(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QObject *, QEvent *)> m_hook;
};

// A null area, such as a panel that is not there, holds no focus; the area itself counts as
// inside.
bool within(const QWidget *area, const QWidget *focus)
{
    return area != nullptr && focus != nullptr && (area == focus || area->isAncestorOf(focus));
}

} // namespace

void TVYXQEForm::installApplicationHook()
{
    auto hook = std::make_unique<ApplicationHook>(
        [this](QObject *watched, QEvent *event) { return ApplicationMessageHook(watched, event); });
    // The filter is installed by raw pointer, which stays valid because the move below hands over
    // ownership and not the object. The member must keep the hook alive as long as events are to
    // be filtered; Qt drops a filter by itself when the object is destroyed.
    qApp->installEventFilter(hook.get());
    m_applicationHook = std::move(hook);
}

bool TVYXQEForm::ApplicationMessageHook(QObject *, QEvent *event)
{
    // Acts on the release, and the event is swallowed only if a command was run for it.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton)
            return MouseExtraButton(mouse->button() == Qt::BackButton,
                                    mouse->modifiers() & Qt::ControlModifier);
        return false;
    }
    // The active window is checked so that keys typed in a dialog are not turned into commands of
    // this window.
    if (event->type() == QEvent::KeyPress && QApplication::activeWindow() == this) {
        // Reached only by a key no shortcut took: try the key the symbol is on.
        const auto *key = static_cast<QKeyEvent *>(event);
        const std::optional<QKeyCombination> base = usUnshiftedKey(key->keyCombination());
        if (!base)
            return false;
        const QKeySequence wanted(*base);
        // The first enabled action with the unshifted key wins and consumes the event; without a
        // match the key goes on to its receiver.
        for (QAction *action : actions()) {
            if (action->isEnabled() && action->shortcuts().contains(wanted)) {
                action->trigger();
                return true;
            }
        }
    }
    return false;
}

// Returns true only when a command was chosen, which the filter takes as a sign to swallow the
// event. Nothing happens while another window is active.
bool TVYXQEForm::MouseExtraButton(bool back, bool ctrl)
{
    if (!isProgramRunning() || QApplication::activeWindow() != this)
        return false;
    const QWidget *focus = QApplication::focusWidget();
    MouseButtonFacts facts;
    facts.back = back;
    facts.ctrl = ctrl;
    // The results pages count as part of the editors. With the focus in none of these places, the
    // area keeps its default.
    if (within(LMDEditorsSheet, focus) || within(ResultsPageControl, focus))
        facts.area = FocusArea::Editors;
    else if (within(panel("Shell1DockablePanelSPX"), focus))
        facts.area = FocusArea::Shell1;
    else if (within(panel("Shell2DockablePanelSPX"), focus))
        facts.area = FocusArea::Shell2;
    // With false, shellFolderUp is only asked about the tree; the calls further down pass true to
    // go up. Shells are numbered from 1, the array from 0, so shellTreeMade[0] belongs to shell 1.
    for (int shell = 0; shell < 2; ++shell)
        facts.shellTreeMade[shell] = shellFolderUp && shellFolderUp(shell + 1, false);
    facts.browserMade = browserPreview != nullptr && browserPreview->hasBrowser();
    facts.browserShown = prg->interfaceSettings != nullptr &&
                         (prg->interfaceSettings->Flags40 & InterfaceFlags40::kWebBrowser);
    using C = MouseButtonCommand;
    const C command = mouseButtonCommand(facts);
    switch (command) {
    case C::None:
        break;
    case C::PreviousDocument:
        m_router.run(ActionId::ViewPreviousDocument);
        break;
    case C::NextDocument:
        m_router.run(ActionId::ViewNextDocument);
        break;
    case C::PreviousMessage:
        m_router.run(ActionId::ViewPreviousMessage);
        break;
    case C::NextMessage:
        m_router.run(ActionId::ViewNextMessage);
        break;
    case C::Shell1FolderUp:
        // No test here: the call counts on mouseButtonCommand choosing it only where shellTreeMade
        // is set, which requires a set shellFolderUp. The browser cases count on browserMade in
        // the same way.
        shellFolderUp(1, true);
        break;
    case C::Shell2FolderUp:
        shellFolderUp(2, true);
        break;
    case C::BrowserBack:
        browserPreview->WMUser(0);
        break;
    case C::BrowserForward:
        browserPreview->WMUser(1);
        break;
    }
    return command != C::None;
}

// The bar number selects the tab control, and the position is read in that control's coordinates;
// tabAt gives -1 beside the tabs.
void TVYXQEForm::RzTabControl1MouseDown(int bar, const QMouseEvent &event)
{
    if (event.button() != Qt::MiddleButton || !isProgramRunning() || m_documentTabs == nullptr)
        return;
    // Only a press on a tab closes one: the empty room beside the tabs closes nothing.
    const int index = tabControl(bar)->tabAt(event.position().toPoint());
    if (index >= 0)
        m_documentTabs->CloseTabAtIndex(bar, index, DocumentTabsController::kCloseOfferCancel);
}
