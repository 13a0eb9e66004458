/*
 * Connects the inserter bars to the main window's commands and keeps bars, settings and menu marks
 * in step. setUpInserterBars wires everything once; after that TextInserterFlags in the interface
 * settings is the shared state. A toggle changes the flags, UpdateInserters brings the bars into
 * line with them, and ViewInsertersPopup copies them to the check marks.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "app/windows/standardiconstyle.h"
#include "app/windows/windowstate.h"
#include "inserterbars/qtinserterbarhost.h"
#include "mainwindow/actionregistry.h"
#include "model/inserterclass.h"

#include <QAction>
#include <QMenu>

void TVYXQEForm::setUpInserterBars()
{
    // The handlers capture this window, so the host that holds them must not outlive it; the
    // window owns the host.
    InserterBarHandlers handlers;
    handlers.execute = [this](inserterclass &inserter, ticlass &item) {
        ExecuteInserterItem(inserter, item);
    };
    handlers.select = [this](inserterclass &inserter, ticlass *item) {
        ShowInserterItemHint(inserter, item);
    };
    handlers.close = [this](inserterclass &inserter) {
        InserterCommand(inserter.type, kInserterHide);
    };
    m_inserterBars = std::make_unique<QtInserterBarHost>(this, std::move(handlers));
    // The id is captured by value, as each route runs long after the loop variable is gone.
    for (ActionId id : inserterToggleCommands())
        m_router.route(id, [this, id] { ViewInserterClick(id); });
    bindInserterOptionCommands();
    // The marks are refreshed whenever the menu opens, since an inserter can also be hidden from
    // its own bar.
    m_actions->onAboutToShow(MenuId::ViewInserters, this, [this] { ViewInsertersPopup(); });
}

void TVYXQEForm::bindInserterOptionCommands()
{
    struct Row
    {
        ActionId edit;
        ActionId reload;
        int32_t type;
    };
    // The last column is the inserter's type, the same bit that InserterCommand clears from the
    // flags when it hides one.
    constexpr Row kRows[] = {
        {ActionId::OptionsTagInserterEdit, ActionId::OptionsTagInserterReload, 0x1},
        {ActionId::OptionsCSSInserterEdit, ActionId::OptionsCSSInserterReload, 0x2},
        {ActionId::OptionsJavaScriptInserterEdit, ActionId::OptionsJavaScriptInserterReload,
         0x4000},
        {ActionId::OptionsPHPInserterEdit, ActionId::OptionsPHPInserterReload, 0x1000},
        {ActionId::OptionsUserInserterEdit, ActionId::OptionsUserInserterReload, 0x2000},
    };
    for (const Row &row : kRows) {
        // The type is copied into the handler; a reference to row would dangle, because the table
        // is local to this method.
        m_router.route(row.edit, [this, type = row.type] { InserterCommand(type, kInserterEdit); });
        m_router.route(row.reload,
                       [this, type = row.type] { InserterCommand(type, kInserterReload); });
    }
}

// Runs on idle passes as well as after a toggle, so a change made elsewhere in the flags reaches
// the bars without a call of its own.
void TVYXQEForm::UpdateInserters()
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    // A bar built here moves the window's other bars and panels, none of them dragged.
    StandardIconStyle::NoAnimationScope placeAtOnce;
    // An inserter without a file of its own (never read from the settings) gets its
    // default one first.
    updateInserters(&makeInserters(*prg->runtime), kInsertersDefaultFiles | kInsertersShow);
}

void TVYXQEForm::ViewInserterClick(ActionId id)
{
    if (!isProgramRunning() || prg->interfaceSettings == nullptr)
        return;
    uint32_t &flags = prg->interfaceSettings->TextInserterFlags;
    // No value means that the command changes nothing, and flags, bars and focus are then left
    // alone.
    if (const std::optional<uint32_t> changed = toggleInserterFlags(id, flags)) {
        flags = *changed;
        UpdateInserters();
        SafeFocusControl(this);
    }
    // Needed even when nothing changed: clicking a checkable action flips its mark by itself, and
    // this sets it back to what the flags say.
    ViewInsertersPopup();
}

void TVYXQEForm::ViewInsertersPopup()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    // The flags are the source and the marks follow; a mark that is already right is not set
    // again, which avoids needless change signals.
    for (const ViewCheckState &state :
         inserterCheckStates(prg->interfaceSettings->TextInserterFlags)) {
        QAction *action = m_actions->action(state.id);
        if (action->isChecked() != state.checked)
            action->setChecked(state.checked);
    }
}
