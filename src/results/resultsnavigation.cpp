/*
 * Ties the results views, the editor and the message window together. Selection signals go through
 * MessageItemSelected to ShowSelectedMessage, which has the current document go to the message,
 * while clicks go to jumpToMessage, which can also move the focus to the editor. The next and
 * previous commands just make a row current and leave showing its message to those same signals.
 * An event filter handles the copy key, clicks in the structure views and closing of the message
 * window. Handlers test hasStarted or isProgramRunning before they read settings through the
 * global prg.
 */
#include "results/resultsnavigation.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "results/messagelistmodel.h"
#include "results/messagetree.h"
#include "results/resultsexport.h"
#include "results/resultspane.h"
#include "results/resulttabs.h"
#include "results/validatecommands.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

#include <vector>

namespace {

// Bits of the interface settings; the start of each name tells the field it is tested in, so
// kFlags5StructureClickFocus belongs to Flags5 and has no meaning in Flags2V45, though both use
// 0x200.
constexpr uint32_t kFlags2V45SingleClickFocus = 0x200;
constexpr uint32_t kFlags3MessageWindow = 0x20;
constexpr uint32_t kFlags3BeginnerMode = 0x800;
constexpr uint32_t kFlags5StructureClickFocus = 0x200;
constexpr uint32_t kStructureFlashColour = 0x008000;
constexpr int kClick = 1;
constexpr int kDoubleClick = 2;
// A tab change restarts Next Message once; a bound keeps a wrong setting from looping.
constexpr int kNextMessagePasses = 3;

constexpr ResultsSheet kListSheets[] = {ResultsSheet::Main, ResultsSheet::Errors,
                                        ResultsSheet::Warnings, ResultsSheet::Line};
constexpr ResultsSheet kTreeSheets[] = {ResultsSheet::Grouped, ResultsSheet::Accessibility,
                                        ResultsSheet::Styles};

bool isErrorOrWarning(const msginfoclass *message)
{
    return message != nullptr && (message->type == 1 || message->type == 2);
}

// Every node of a tree in display order: each category, then its messages.
std::vector<QModelIndex> nodesInOrder(const QAbstractItemModel &model)
{
    // Goes two levels deep. Category A with messages a1 and a2, then an empty category B, gives A,
    // a1, a2, B. The indexes are plain ones, valid until the model changes, so the list is made
    // anew for each step.
    std::vector<QModelIndex> nodes;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        nodes.push_back(top);
        for (int child = 0; child < model.rowCount(top); ++child)
            nodes.push_back(model.index(child, 0, top));
    }
    return nodes;
}

} // namespace

ResultsNavigation::ResultsNavigation(TVYXQEForm &form, ResultsPane &pane, ResultTabs &tabs,
                                     ValidateCommands &validate)
    : QObject(&form), m_form(form), m_pane(pane), m_tabs(tabs), m_validate(validate)
{
    setObjectName(QStringLiteral("ResultsNavigation"));
    // Single shot, so the guard ends by itself and ShowSelectedMessage finds it inactive
    // afterwards.
    m_repeatGuard.setSingleShot(true);
    m_repeatGuard.setInterval(kRepeatGuardMs);
    connectViews();
    // The structure views are made when first shown.
    for (EditorView *editor : m_tabs.structureViewsMade())
        editor->viewport()->installEventFilter(this);
    connect(&m_tabs, &ResultTabs::structureViewMade, this,
            [this](EditorView *editor) { editor->viewport()->installEventFilter(this); });
    if (auto *panel = m_form.findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX")))
        panel->installEventFilter(this);
}

bool ResultsNavigation::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the results views themselves, so a copy key counts here when such a view
    // has the focus.
    if (event->type() == QEvent::KeyPress && qobject_cast<QTreeView *>(watched) != nullptr &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // The message shown last is the selected one: it goes to the clipboard.
        if (isProgramRunning())
            CopyOrExportMessages(m_form, ResultsExport::kSelectedMessage);
        // Consumed even when nothing was copied, since otherwise the view would handle the key
        // itself and put the text of its current cell on the clipboard.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // The filter is on the editor's viewport, which receives the mouse events, so the editor
        // is the parent of the watched object.
        if (auto *editor = qobject_cast<EditorView *>(watched->parent()))
            StructureEdit2MouseUp(editor, static_cast<QMouseEvent *>(event)->modifiers());
    } else if (event->type() == QEvent::Close &&
               watched->objectName() == QLatin1String("MessagePanelSPX")) {
        // Both steps are needed: ignore tells the closing window that it must stay, and returning
        // true keeps the panel's own handler from seeing the event.
        if (!CanCloseMessageWindow()) {
            event->ignore();
            return true;
        }
        // An accepted close clears the bit, so the saved view setting agrees with the panel that
        // is now gone.
        if (isProgramRunning())
            prg->interfaceSettings->Flags3 &= ~kFlags3MessageWindow;
    }
    return QObject::eventFilter(watched, event);
}

void ResultsNavigation::StructureEdit2MouseUp(QObject *view, Qt::KeyboardModifiers modifiers)
{
    auto *structure = qobject_cast<EditorView *>(view);
    if (structure == nullptr || !isProgramRunning())
        return;
    // The click has moved the caret once the pending events have run.
    QCoreApplication::processEvents();
    // Fetched after processEvents, because the events just run may have changed the current
    // document.
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    const CursorPosition caret = GetCursorColumnLine(structure);
    const int32_t line = document->getStructureItemPosition(caret.line, 1);
    const int32_t column = document->getStructureItemPosition(caret.line, 2);
    if (line <= 0)
        return;
    bool focus = prg->interfaceSettings->Flags5 & kFlags5StructureClickFocus;
    // Control reverses the setting for this one click: it moves the focus if the setting would
    // not, and keeps it if the setting would.
    if (modifiers & Qt::ControlModifier)
        focus = !focus;
    GoToLineColumn(m_form.editView(0), line - 1, column - 1, kGoFlash | (focus ? 0 : kGoNoFocus));
    if (EditDocument *text = structure->editDocument())
        FlashOffset(structure, GetLineStartOffset(text, caret.line), kStructureFlashColour);
}

void ResultsNavigation::ViewMessageClick()
{
    // A hidden panel passes the CanCloseMessageWindow test, so beginner mode blocks hiding the
    // window but not showing it.
    if (!hasStarted() || !CanCloseMessageWindow())
        return;
    prg->interfaceSettings->Flags3 ^= kFlags3MessageWindow;
    m_form.ApplyViewOptions(0);
}

// Refuses just one case, a panel that is not hidden while beginner mode is on. A refusal also
// shows the box, so call this when a close is really wanted and not as a plain query.
bool ResultsNavigation::CanCloseMessageWindow()
{
    if (!isProgramRunning())
        return true;
    auto *panel = m_form.findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"));
    if (panel == nullptr || panel->isHidden() ||
        !(prg->interfaceSettings->Flags3 & kFlags3BeginnerMode))
        return true;
    m_form.ShowMessageBox(
        u"The Message Window is important and cannot be closed in beginner mode.\n\nThe "
        u"Message Window displays the full text of the currently selected validator message. "
        u"Note that it can also be docked, undocked, and moved.\n\nTo toggle beginner mode, "
        u"select 'Options->Beginner Mode'.",
        u"Tessaline: Can't Close Window", nullptr, u"Can't close in beginner mode.",
        StatusOutput::kBoxInformation);
    return false;
}

bool ResultsNavigation::hasStarted() const
{
    // The order matters: runtime is read only once isProgramRunning has confirmed the program
    // state. Selection changes made while the program starts up are dropped through this test.
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void ResultsNavigation::connectViews()
{
    // Most sheets' views are made when first shown: each is connected as it comes.
    for (ResultsSheet sheet : kListSheets)
        connectView(sheet, m_tabs.madeView(sheet));
    for (ResultsSheet sheet : kTreeSheets)
        connectView(sheet, m_tabs.madeView(sheet));
    connect(&m_tabs, &ResultTabs::sheetViewMade, this,
            [this](ResultsSheet sheet, QTreeView *view) { connectView(sheet, view); });
}

void ResultsNavigation::connectView(ResultsSheet sheet, QTreeView *view)
{
    // A view not made yet arrives as null and is left for the sheetViewMade signal.
    if (view == nullptr || view->selectionModel() == nullptr)
        return;
    if (isTree(sheet)) {
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, sheet](const QModelIndex &current) {
                    if (hasStarted() && current.isValid())
                        MessageItemSelected(messageAt(sheet, current), kFromGroupedTree);
                });
    } else if (sheet != ResultsSheet::Links) {
        // Tells MessageItemSelected where the message came from; the Errors and Warnings lists
        // pass no bit.
        const uint32_t options = sheet == ResultsSheet::Main   ? kFromActiveTab
                                 : sheet == ResultsSheet::Line ? kFromLineList
                                                               : 0;
        // Lists listen for a change of row, so moving between the columns of one row does not show
        // the message again.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, sheet, options](const QModelIndex &current) {
                    if (hasStarted() && current.isValid())
                        MessageItemSelected(messageAt(sheet, current), options);
                });
    } else {
        // The Links sheet leaves here, before the click connections and the event filter, so its
        // clicks and copy key are not handled by this class.
        return;
    }
    // Qt sends clicked for the first release of a double click as well, so jumpToMessage runs for
    // both signals. The guard in ShowSelectedMessage keeps a tree's message from being shown twice
    // if they come close together.
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this, view] { jumpToMessage(view, kDoubleClick); });
    connect(view, &QAbstractItemView::clicked, this,
            [this, view] { jumpToMessage(view, kClick); });
    view->installEventFilter(this);
}

bool ResultsNavigation::isTree(ResultsSheet sheet) const
{
    return sheet == ResultsSheet::Grouped || sheet == ResultsSheet::Accessibility ||
           sheet == ResultsSheet::Styles;
}

QTreeView *ResultsNavigation::viewOf(ResultsSheet sheet) const
{
    return isTree(sheet) ? m_tabs.treeView(sheet) : m_tabs.listView(sheet);
}

msginfoclass *ResultsNavigation::messageAt(ResultsSheet sheet, const QModelIndex &index) const
{
    // Null is a normal answer here: an invalid index, a sheet without a model or a tree's category
    // row. For lists only the row counts, so an index in any column will do.
    if (!index.isValid())
        return nullptr;
    if (isTree(sheet)) {
        const MessageTreeModel *tree = m_tabs.messageTree(sheet);
        return tree != nullptr ? tree->messageAt(index) : nullptr;
    }
    const MessageListModel *list = m_tabs.messageList(sheet);
    return list != nullptr ? list->messageAt(index.row()) : nullptr;
}

void ResultsNavigation::ShowSelectedMessage(fileinfoclass *document, msginfoclass *message,
                                            uint32_t options)
{
    if (document == nullptr)
        return;
    // The same message is not shown twice while the guard runs; the guard is not restarted,
    // so it ends kRepeatGuardMs after it began, whatever was shown since.
    if (m_repeatGuard.isActive() && m_guarded == message)
        return;
    document->goToMessage(message, options & 1);
    // Only the last message is remembered, and only its address is compared. While the guard runs,
    // A then A shows one message, but A, B, A shows all three.
    m_guarded = message;
    if (!m_repeatGuard.isActive())
        m_repeatGuard.start();
}

void ResultsNavigation::MessageItemSelected(msginfoclass *message, uint32_t options)
{
    // A message passed in wins and no view is asked. Without one, kFromView allows the lookup, and
    // the sources are tried in a fixed order in which a later one replaces what an earlier one
    // found: the active tab, the trees, then the line list.
    if (message == nullptr && (options & kFromView)) {
        const std::pair<uint32_t, ResultsSheet> trees[] = {
            {kFromGroupedTree, ResultsSheet::Grouped},
            {kFromStylesTree, ResultsSheet::Styles},
            {kFromAccessibilityTree, ResultsSheet::Accessibility}};
        if (options & kFromActiveTab)
            message = GetSelectedMessage();
        for (const auto &[bit, sheet] : trees)
            if (options & bit)
                if (QTreeView *view = m_tabs.treeView(sheet))
                    message = messageAt(sheet, view->currentIndex());
        // The line list counts only with a selection; a current row alone is not enough to replace
        // the message found so far.
        if (options & kFromLineList)
            if (QTreeView *line = m_tabs.listView(ResultsSheet::Line);
                line != nullptr && line->selectionModel()->hasSelection())
                message = messageAt(ResultsSheet::Line, line->currentIndex());
    }
    if (message == nullptr)
        return;
    ShowSelectedMessage(m_form.GetCurrentFileInfo(), message, (options & kTextOnly) ? 1 : 0);
}

msginfoclass *ResultsNavigation::GetSelectedMessage() const
{
    const ResultsSheet sheet = m_pane.activeSheet();
    QTreeView *view = viewOf(sheet);
    // This relies on the order of the ResultsSheet values: those after Styles are refused, except
    // Line. A new sheet's place in the enum therefore decides whether it can give a message.
    if (view == nullptr || (sheet != ResultsSheet::Line && sheet > ResultsSheet::Styles))
        return nullptr;
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    // With no row selected the current one is used, which may be invalid; messageAt then gives
    // null.
    return messageAt(sheet, selected.isEmpty() ? view->currentIndex() : selected.first());
}

void ResultsNavigation::reselect(ResultsSheet sheet)
{
    // A sheet that is not a tree is not asked directly: for Errors the message comes from
    // whichever sheet is active at the time.
    const uint32_t from = sheet == ResultsSheet::Grouped         ? kFromGroupedTree
                          : sheet == ResultsSheet::Styles        ? kFromStylesTree
                          : sheet == ResultsSheet::Accessibility ? kFromAccessibilityTree
                                                                 : kFromActiveTab;
    MessageItemSelected(nullptr, kFromView | from);
}

void ResultsNavigation::jumpToMessage(QTreeView *view, int how)
{
    if (!hasStarted())
        return;
    const ResultsSheet sheet = m_pane.activeSheet();
    // Lists show their message through the selection; trees here.
    if (isTree(sheet) && view == m_tabs.treeView(sheet))
        ShowSelectedMessage(m_form.GetCurrentFileInfo(), messageAt(sheet, view->currentIndex()), 0);
    // A double click moves the focus to the editor in any case, a single click only when the
    // setting asks for it.
    if (how == kDoubleClick || (prg->interfaceSettings->Flags2V45 & kFlags2V45SingleClickFocus))
        if (EditorView *editor = m_form.editView(0))
            editor->setFocus();
}

void ResultsNavigation::selectRow(QTreeView *view, const QModelIndex &index, uint32_t options)
{
    // Making the row current fires the signal connected in connectView, and that shows the
    // message. If the row is current already there is no change and no signal.
    view->setCurrentIndex(index);
    view->scrollTo(index);
    // The focus moves last, after the row has been selected and scrolled into view.
    if (!(options & kKeepResultsFocus))
        if (EditorView *editor = m_form.editView(0))
            editor->setFocus();
}

void ResultsNavigation::GoToNextMessage(uint32_t options)
{
    if (!isProgramRunning())
        return;
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    // With -1 a validation is started and the call ends there; no message is selected, so stepping
    // needs another call. The wish to keep the focus in the results is passed on with it.
    if (document->getInteger(8) == -1) {
        m_validate.ValidateIt(nullptr,
                              (options & kKeepResultsFocus) ? ValidateCommands::kCurrentDocument |
                                                                  ValidateCommands::kKeepFocus
                                                            : ValidateCommands::kCurrentDocument,
                              -1);
        return;
    }
    // A loop in place of starting over after a tab change: at most a tab change and a step.
    for (int pass = 0; pass < kNextMessagePasses; ++pass)
        if (nextMessageStep(options))
            return;
}

// Returns true when the command is finished, even if nothing was selected, and false when the tab
// changed and the step must run again. With kToMain while Grouped is active, the first pass
// switches to Main and returns false, and the second selects a message.
bool ResultsNavigation::nextMessageStep(uint32_t options)
{
    const std::pair<uint32_t, ResultsSheet> tabBits[] = {
        {kToMain, ResultsSheet::Main},
        {kToGrouped, ResultsSheet::Grouped},
        {kToStyles, ResultsSheet::Styles},
        {kToAccessibility, ResultsSheet::Accessibility}};
    for (const auto &[bit, sheet] : tabBits) {
        if ((options & bit) && m_pane.activeSheet() != sheet && m_pane.isSheetVisible(sheet)) {
            m_pane.setActiveSheet(sheet);
            return false;
        }
    }
    const ResultsSheet active = m_pane.activeSheet();
    const bool list = active == ResultsSheet::Main || active == ResultsSheet::Errors ||
                      active == ResultsSheet::Warnings;
    // Sheets such as Links and Line are not walked; the command moves to Main instead.
    if (!list && !isTree(active)) {
        m_pane.setActiveSheet(ResultsSheet::Main);
        return m_pane.activeSheet() != ResultsSheet::Main; // stop if Main cannot be shown
    }
    QTreeView *view = viewOf(active);
    QAbstractItemModel *model = view != nullptr ? view->model() : nullptr;
    if (model == nullptr)
        return true;
    std::vector<QModelIndex> nodes;
    if (list) {
        for (int row = 0; row < model->rowCount(); ++row)
            nodes.push_back(model->index(row, 0));
    } else {
        nodes = nodesInOrder(*model);
    }
    if (nodes.empty()) {
        ShowNotAvailableMessage(1);
        return true;
    }
    // selectedRows gives indexes of column 0, the same column the nodes were made with, so the
    // comparison below can match.
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    size_t start = 0;
    if (!selected.isEmpty())
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == selected.first())
                start = i + 1;
    if (start >= nodes.size()) {
        // Errors and warnings only never wraps round to the start.
        if (options & kErrorsAndWarnings)
            return true;
        start = 0;
        if (!list)
            view->scrollToTop();
    }
    // Category nodes carry no message: the walk goes over them, once around at most.
    for (size_t step = 0; step < nodes.size(); ++step) {
        // From start 3 of 5 nodes the order is 3, 4, 0, 1, 2, so the selected row comes last and
        // is chosen again if no other row has a message.
        const size_t i = (start + step) % nodes.size();
        msginfoclass *message = messageAt(active, nodes[i]);
        if (message == nullptr)
            continue;
        if ((options & kErrorsAndWarnings) && !isErrorOrWarning(message)) {
            continue;
        }
        // An index below start means the walk has passed the end, and the errors and warnings mode
        // stops there with the selection unchanged.
        if ((options & kErrorsAndWarnings) && i < start)
            return true;
        selectRow(view, nodes[i], options);
        return true;
    }
    return true;
}

void ResultsNavigation::ViewNextMessageClick()
{
    if (hasStarted())
        GoToNextMessage(kNextOrdinary);
}

void ResultsNavigation::ViewPreviousMessageClick()
{
    if (!hasStarted())
        return;
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return;
    if (document->getInteger(8) == -1) {
        m_validate.ToolsValidateClick();
        return;
    }
    ResultsSheet active = m_pane.activeSheet();
    if (active != ResultsSheet::Main && active != ResultsSheet::Errors &&
        active != ResultsSheet::Warnings && !isTree(active)) {
        m_pane.setActiveSheet(ResultsSheet::Main);
        // Asked again because the switch may not have happened; without Main there is no list to
        // walk.
        active = m_pane.activeSheet();
        if (active != ResultsSheet::Main)
            return;
    }
    QTreeView *view = viewOf(active);
    QAbstractItemModel *model = view != nullptr ? view->model() : nullptr;
    if (model == nullptr)
        return;
    std::vector<QModelIndex> nodes;
    if (isTree(active)) {
        nodes = nodesInOrder(*model);
    } else {
        for (int row = 0; row < model->rowCount(); ++row)
            nodes.push_back(model->index(row, 0));
    }
    if (nodes.empty()) {
        ShowNotAvailableMessage(1);
        return;
    }
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    size_t from = nodes.size(); // none selected: from the end
    if (!selected.isEmpty())
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == selected.first())
                from = i;
    for (size_t step = 1; step <= nodes.size(); ++step) {
        // Adding the size before subtracting keeps the unsigned value from going below zero. With
        // 5 nodes and the first selected, step 1 gives (0 + 5 - 1) % 5 = 4, the last node; with
        // none selected, from is 5 and step 1 gives 4 too. The last step reaches the selected row
        // itself.
        const size_t i = (from + nodes.size() - step) % nodes.size();
        if (messageAt(active, nodes[i]) != nullptr) {
            // Options of 0 leave out kKeepResultsFocus, so the editor gets the focus.
            selectRow(view, nodes[i], 0);
            return;
        }
    }
}

void ResultsNavigation::stepTab(int direction)
{
    if (!hasStarted())
        return;
    // With the pane hidden the command just brings it up; the sheet changes on the next use.
    if (!m_pane.isPaneShown()) {
        m_pane.ViewResultsClick();
        return;
    }
    const int start = sheetIndex(m_pane.activeSheet());
    for (int step = 1; step <= kResultsSheetCount; ++step) {
        // The remainder of a negative number is negative in C++, so a multiple of the count is
        // added first. Going back from sheet 0 gives the last index. Hidden sheets are passed
        // over, and the final step comes round to the starting sheet.
        const int index = (start + direction * step + 2 * kResultsSheetCount) % kResultsSheetCount;
        const auto sheet = static_cast<ResultsSheet>(index);
        if (m_pane.isSheetVisible(sheet)) {
            m_pane.setActiveSheet(sheet);
            return;
        }
    }
}

void ResultsNavigation::ViewNextResultsPageClick()
{
    stepTab(1);
}

void ResultsNavigation::ViewPreviousResultsPageClick()
{
    stepTab(-1);
}

void ResultsNavigation::ShowNotAvailableMessage(uint32_t which)
{
    // Any other value shows nothing.
    if (which == 1)
        m_form.ShowMessageBox(u"There are no messages available.", u"Tessaline: No Messages",
                              nullptr, u"No messages available.", StatusOutput::kBoxInformation);
}
