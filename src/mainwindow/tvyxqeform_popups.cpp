/*
 * Sets which menu items can be used, just before their menu opens. A popup handler gathers facts
 * about the document or view it judges, a rule function such as editorPopupStates turns them into
 * a list of states, and applyPopupStates puts those on the actions. connectPopups wires the
 * handlers to the menus. The editor popup additionally keeps the earlier state of its submenus in
 * m_popupMenuStates and gives it back when it hides.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/actiontable.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/popupenablement.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

namespace {

bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

// A missing document gives false, the same answer as an empty one, so callers need no null check
// of their own.
bool documentNotBlank(const EditDocument *document)
{
    return document != nullptr && !isDocumentBlank(document);
}

} // namespace

void TVYXQEForm::connectPopups()
{
    m_actions->onAboutToShow(MenuId::Edit, this, [this] { Edit1Popup(); });
    QMenu *editorPopup = m_actions->menuObject(MenuId::EditorPopup);
    connect(editorPopup, &QMenu::aboutToShow, this, &TVYXQEForm::EditorPopupMenuPopup);
    // The popup's submenus are shown elsewhere too: there they keep the state they had.
    connect(editorPopup, &QMenu::aboutToHide, this, [this] {
        // Only submenu entries are in this list; the commands of the popup keep the state last set
        // for them.
        for (const auto &[item, enabled] : m_popupMenuStates) {
            if (item != nullptr)
                item->setEnabled(enabled);
        }
        m_popupMenuStates.clear();
    });
    m_actions->onAboutToShow(MenuId::Tools, this, [this] { Tools1Popup(); });
    connect(m_actions->menuObject(MenuId::GenericEditViewPopup), &QMenu::aboutToShow, this,
            &TVYXQEForm::GenericEditViewPopupPopup);
    // With this policy Qt emits customContextMenuRequested for a right click; the connection below
    // depends on it. The signal gives a point relative to the status bar, while popup() expects a
    // screen position.
    m_statusBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_statusBar, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_actions->menu(MenuId::StatusBarPopup)->popup(m_statusBar->mapToGlobal(at));
    });
    m_router.route(ActionId::HideStatusBar, [this] { HideStatusBarClick(); });
}

// Each state names either a command or a submenu; ActionId::Count in the action field means that
// the menu field counts. Pass keepMenuStates only for a menu whose hiding restores the saved
// states, as the editor popup does.
void TVYXQEForm::applyPopupStates(const std::vector<PopupItemState> &states, bool keepMenuStates)
{
    for (const PopupItemState &state : states) {
        QAction *item = nullptr;
        bool enabled = state.enabled;
        if (state.action != ActionId::Count) {
            // A command without its handler stays disabled whatever the menu says.
            item = m_actions->action(state.action);
            // The menu's rule can only narrow this: the item is enabled when the rule allows it, a
            // route exists and the action table does not mark it as disabled.
            enabled = enabled && m_router.hasRoute(state.action) &&
                      !(findAction(state.action)->flags & ActionRow::kDisabled);
        } else {
            item = m_actions->menu(state.menu)->menuAction();
            // Saved before the state is changed below, otherwise the new state would be the one
            // restored.
            if (keepMenuStates)
                m_popupMenuStates.emplace_back(item, item->isEnabled());
        }
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
}

void TVYXQEForm::EditorPopupMenuPopup()
{
    if (!isProgramRunning() || activeEditView == nullptr)
        return;
    EditorPopupFacts facts;
    if (fileinfoclass *document = GetCurrentFileInfo()) {
        const EditDocument *text = document->editDocument.get();
        facts.hasDocument = true;
        facts.editable = document->isEditable();
        facts.readOnly = text == nullptr || text->isReadOnly();
        facts.notBlank = documentNotBlank(text);
    }
    // The clipboard is asked only when the text could take a paste; for a read only text the
    // answer is false without asking.
    facts.clipboardHasText = !facts.readOnly && clipboardHasText();
    // Drops anything left from an earlier showing, so that hiding restores only what this one
    // changed.
    m_popupMenuStates.clear();
    applyPopupStates(editorPopupStates(facts), true);
}

void TVYXQEForm::GenericEditViewPopupPopup()
{
    // This popup serves whichever text view has the focus, so it asks the application and does not
    // fall back to the active editor.
    auto *view = qobject_cast<EditorView *>(QApplication::focusWidget());
    if (!isProgramRunning() || view == nullptr)
        return;
    const EditDocument *text = view->editDocument();
    TextViewPopupFacts facts;
    facts.hasDocument = text != nullptr;
    // No document counts as read only. A view can also be read only by itself while its document
    // is not.
    facts.readOnly = text == nullptr || text->isReadOnly() || view->isReadOnly();
    facts.hasSelection = view->hasSelectedText();
    facts.notBlank = documentNotBlank(text);
    facts.clipboardHasText = !facts.readOnly && clipboardHasText();
    applyPopupStates(textViewPopupStates(facts), false);
}

void TVYXQEForm::Tools1Popup()
{
    if (!isProgramRunning() || QCoreApplication::closingDown())
        return;
    EditorView *view = qobject_cast<EditorView *>(QApplication::focusWidget());
    // The menu can be opened while the focus is elsewhere, in a list for example; the active
    // editor is then judged instead.
    if (view == nullptr)
        view = activeEditView;
    if (view == nullptr)
        return;
    const EditDocument *text = view->editDocument();
    ToolsMenuFacts facts;
    facts.notBlank = documentNotBlank(text);
    facts.readOnly = text == nullptr || text->isReadOnly() || view->isReadOnly();
    applyPopupStates(toolsMenuStates(facts), false);
}

void TVYXQEForm::Edit1Popup()
{
    if (!isProgramRunning())
        return;
    // The facts come from two places: the undo and redo snapshots from the current document,
    // blankness and selection from the view that has the focus. judgedIsCurrent tells the rules
    // whether that view is the active editor.
    EditMenuFacts facts;
    if (fileinfoclass *document = GetCurrentFileInfo()) {
        facts.hasDocument = true;
        if (const fileinfoclass *undo = document->undoSnapshot) {
            facts.hasUndoSnapshot = true;
            facts.undoDescription = undo->majorChangeDescription.view();
        }
        if (const fileinfoclass *redo = document->redoSnapshot) {
            facts.hasRedoSnapshot = true;
            facts.redoDescription = redo->majorChangeDescription.view();
        }
    }
    if (EditorView *judged = focusedOrActiveView()) {
        facts.judgedIsCurrent = judged == activeEditView;
        facts.notBlank = documentNotBlank(judged->editDocument());
        facts.hasSelection = judged->hasSelectedText();
    }
    const EditMenuState state = editMenuState(facts);
    applyPopupStates(state.items, false);
    const std::pair<ActionId, const std::optional<std::u16string> *> captions[] = {
        {ActionId::EditUndoLastMajorChange, &state.undoCaption},
        {ActionId::EditRedoLastMajorChange, &state.redoCaption},
    };
    for (const auto &[id, caption] : captions) {
        // A caption without a value leaves the action's present text standing.
        if (*caption)
            m_actions->action(id)->setText(QString::fromStdU16String(**caption));
    }
}

void TVYXQEForm::HideStatusBarClick()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    // The flag has to change before ApplyViewOptions runs, as the status bar itself is not touched
    // here.
    prg->interfaceSettings->Flags40 &= ~InterfaceFlags40::kStatusBar;
    ApplyViewOptions(0);
}

QMenu *TVYXQEForm::createPopupMenu()
{
    // The docks' popup: the View menu's Editor, Menus, Windows and Toolbars. The caller frees
    // the popup; the submenus stay the window's.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("DockPopupShown"));
    // The popup receives the same QAction objects, not copies, so their check marks and enabled
    // states match those of the View menu. Adding an action does not pass on its ownership.
    for (QAction *item : m_actions->menu(MenuId::DockPopup)->actions())
        popup->addAction(item);
    return popup;
}
