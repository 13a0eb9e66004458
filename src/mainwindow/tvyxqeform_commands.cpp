/*
 * Binds the frame's commands in the router, sending basic editing actions as Scintilla messages to
 * whichever editor view has the focus or is active. Editing routes hold just a message number; the
 * view is looked up when the command runs. The search methods pass their call on to the search
 * commands object and do nothing while there is none.
 */
#include "mainwindow/tvyxqeform.h"

#include "editor/editorview.h"
#include "mainwindow/searchcommands.h"

namespace {

using Sci = QsciScintillaBase;
using Route = CommandRouter::Route<TVYXQEForm>;

// The commands the frame carries out itself. The editing commands here act on the focused
// editor view plainly; the line tools replace them with their own.
// clang-format off
constexpr Route kFrameRoutes[] = {
    {ActionId::FileExit, &TVYXQEForm::FileExitClick},
    {ActionId::ViewRefreshMainWindow, &TVYXQEForm::ViewRefreshMainWindowClick},
    {ActionId::OptionsEditorOptions, &TVYXQEForm::OptionsEditorOptionsClick},
};
// clang-format on

} // namespace

void TVYXQEForm::bindFrameCommands()
{
    m_router.route(*this, kFrameRoutes);
    bindSpellingCommands();
    const std::pair<ActionId, unsigned int> editing[] = {
        {ActionId::EditDeleteLine, Sci::SCI_LINEDELETE},
        {ActionId::EditDeleteToEndOfLine, Sci::SCI_DELLINERIGHT},
        {ActionId::EditDeleteWordToLeft, Sci::SCI_DELWORDLEFT},
        {ActionId::EditDeleteWordToRight, Sci::SCI_DELWORDRIGHT},
        {ActionId::EditDuplicateLine, Sci::SCI_LINEDUPLICATE},
        {ActionId::EditHiddenShiftPlusEnter, Sci::SCI_NEWLINE},
        {ActionId::EditHiddenIndent, Sci::SCI_TAB},
        {ActionId::EditorPopupIndent, Sci::SCI_TAB},
        {ActionId::EditHiddenUnindent, Sci::SCI_BACKTAB},
        {ActionId::EditHiddenShiftTab, Sci::SCI_BACKTAB},
        {ActionId::EditorPopupUnindent, Sci::SCI_BACKTAB},
    };
    // The init capture copies the message number into the handler, because the array ends with
    // this method while the route stays in the router.
    for (const auto &[id, message] : editing)
        m_router.route(id, [this, message = message] { sendToFocusedView(message); });
}

void TVYXQEForm::sendToFocusedView(unsigned int message)
{
    // With no view to act on, the command is dropped silently.
    if (EditorView *view = focusedOrActiveView())
        view->SendScintilla(message);
}

void TVYXQEForm::SaveSearchHistories()
{
    if (m_searchCommands)
        m_searchCommands->SaveSearchHistories();
}

void TVYXQEForm::storeSearchState()
{
    if (m_searchCommands)
        m_searchCommands->storeDialogOptions();
}
