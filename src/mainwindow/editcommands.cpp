/*
 * Moves the cursor of the active editor view, to a line and character typed into a dialog or to
 * one of ten numbered bookmarks. bind() has to run first: it ties action ids to handlers and hooks
 * the two bookmark submenus, whose items are refreshed from the current document as they open. The
 * bookmarks themselves are marks inside the document, named by their digit, so setting, finding
 * and showing them all depend on the same name.
 */
#include "mainwindow/editcommands.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "app/windows/windowplacement.h"
#include "app/windows/windowstate.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/scieditdocument.h"
#include "foundation/strstorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/gotolineform.h"
#include "mainwindow/gotolineinput.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "app/ui/modaldialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <string>

namespace {

using Services = MainWindowServices;

// The order matters: prg is dereferenced only once isProgramRunning() has returned true.
bool started()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

// Expects 0 to 9, so that the name is one digit character; 7 becomes u"7". Adding, removing and
// finding a mark must share this form, or a bookmark that was set is not found again.
std::u16string bookmarkName(int digit)
{
    return std::u16string(1, static_cast<char16_t>(u'0' + digit));
}

} // namespace

void EditCommands::bind()
{
    CommandRouter &router = m_form.router();
    const std::pair<ActionId, void (EditCommands::*)()> routes[] = {
        {ActionId::EditUndo, &EditCommands::EditUndoClick},
        {ActionId::EditRedo, &EditCommands::EditRedoClick},
        {ActionId::EditHiddenRedo, &EditCommands::EditRedoClick},
        {ActionId::EditUndoLastMajorChange, &EditCommands::EditUndoLastMajorChangeClick},
        {ActionId::EditRedoLastMajorChange, &EditCommands::EditRedoLastMajorChangeClick},
        {ActionId::EditCut, &EditCommands::EditCutClick},
        {ActionId::EditHiddenCut, &EditCommands::EditCutClick},
        {ActionId::EditCopy, &EditCommands::EditCopyClick},
        {ActionId::EditPaste, &EditCommands::EditPasteClick},
        {ActionId::EditSelectAll, &EditCommands::EditSelectAllClick},
        {ActionId::EditGoToLine, &EditCommands::EditGoToLineClick},
    };
    // Each lambda holds its own copy of the member pointer, because the routes array is gone when
    // bind() returns.
    for (const auto &[id, handler] : routes)
        router.route(id, [this, handler = handler] { (this->*handler)(); });
    ActionRegistry &commands = m_form.commands();
    for (int digit = 0; digit <= 9; ++digit) {
        router.route(toggleBookmarkAction(digit), [this, digit] { SetBookmarkClick(digit); });
        router.route(gotoBookmarkAction(digit), [this, digit] { GotoBookmarkClick(digit); });
        commands.action(toggleBookmarkAction(digit))->setCheckable(true);
    }
    commands.onAboutToShow(MenuId::EditToggleBookmark, &m_form,
                           [this] { EditToggleBookmarkPopup(); });
    commands.onAboutToShow(MenuId::EditGotoBookmark, &m_form, [this] { EditGotoBookmarkPopup(); });
    // The items' keys work whatever the menu showed last: a bookmark set from the keyboard can
    // be gone to at once.
    commands.onAboutToHide(MenuId::EditGotoBookmark, &m_form, [&commands] {
        for (int digit = 0; digit <= 9; ++digit)
            commands.action(gotoBookmarkAction(digit))->setEnabled(true);
    });
}

void EditCommands::EditGoToLineClick()
{
    EditorView *view = m_form.activeEditView;
    if (!started() || view == nullptr)
        return;
    SciEditDocument *document = view->editDocument();
    // A view without a document counts as zero lines, so one test covers both cases and document
    // is not null where it is dereferenced below.
    const int32_t lines = document != nullptr ? document->lineCount() : 0;
    if (lines <= 0) {
        m_form.ShowMessageBox(u"This document is empty. Can't go to a line.",
                              u"Tessaline: Document Empty", nullptr, u"This document is empty.",
                              Services::kBoxInformation | Services::kBoxNoStatus);
        return;
    }
    TGoToLineForm dialog(&m_form);
    dialog.GoToLineLabel->setText(QStringLiteral("Go to &line (1-%1):").arg(lines));
    KeepFormOnDesktop(&dialog);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return;
    const GoToLineOutcome outcome =
        resolveGoToLine(dialog.GoToLineEdit->text().toStdU16String(),
                        dialog.GoToCharEdit->text().toStdU16String(), *document,
                        GetCursorLine(view));
    // The target and the validity flags are looked at separately: the cursor moves whenever the
    // target is 0 or more, and a message can still follow. An invalid line is reported ahead of an
    // invalid position, so at most one message appears.
    if (outcome.target >= 0) {
        GoToOffset(view, outcome.target, kGoFlash | kGoCancelSelection);
        view->ensureCursorVisible();
        SafeFocusControl(view);
    }
    if (!outcome.lineValid) {
        StrStoreW text(u"Valid line numbers are 1 to ");
        text.appendInt(lines);
        text.append(u".");
        m_form.ShowMessageBox(text.getString(), u"Tessaline: Invalid Line Number", nullptr,
                              u"The line number entered is invalid.", Services::kBoxError);
    } else if (!outcome.positionValid) {
        m_form.ShowMessageBox(u"You've entered an invalid character position.",
                              u"Tessaline: Invalid Character Position", nullptr,
                              u"The character position is invalid.", Services::kBoxError);
    }
}

void EditCommands::SetBookmarkClick(int digit)
{
    EditorView *view = m_form.activeEditView;
    if (!started() || view == nullptr || view->editDocument() == nullptr)
        return;
    EditDocument &document = *view->editDocument();
    const std::u16string name = bookmarkName(digit);
    // The old mark goes first because the new one takes the same name. With bookmark 3 at offset
    // 120 and the cursor at 500, the mark at 120 is removed and one at 500 is added.
    if (document.removeMark(EditDocument::kBookmarks, name))
        m_form.ShowStatusText(u"Deleted old bookmark.", 0);
    if (document.addMark(EditDocument::kBookmarks, name, GetCursorOffset(view), 0))
        m_form.commands().action(gotoBookmarkAction(digit))->setEnabled(true);
}

void EditCommands::GotoBookmarkClick(int digit)
{
    EditorView *view = m_form.activeEditView;
    if (!started() || view == nullptr || view->editDocument() == nullptr)
        return;
    const int32_t offset = bookmarkOffset(*view->editDocument(), digit);
    // Offset 0 is the start of the document and a real target, so only a negative value means
    // there is no bookmark.
    if (offset >= 0 && GoToOffset(view, offset, kGoCancelSelection))
        view->ensureCursorVisible();
}

int32_t EditCommands::bookmarkOffset(const EditDocument &document, int digit)
{
    const EditMark *mark = document.findMark(EditDocument::kBookmarks, bookmarkName(digit));
    // A mark can be found and still not be valid; that case gives -1 just like a missing mark.
    return mark != nullptr && mark->valid ? mark->offset : -1;
}

uint32_t EditCommands::existingBookmarks() const
{
    uint32_t existing = 0;
    // Without an active view the file record is not asked for and the mask stays 0, which unchecks
    // or disables all ten items in the submenus.
    const fileinfoclass *current = m_form.activeEditView ? m_form.GetCurrentFileInfo() : nullptr;
    if (current == nullptr || current->editDocument == nullptr)
        return existing;
    for (int digit = 0; digit <= 9; ++digit) {
        // With bookmarks 0 and 3 set, the mask is 1 + 8 = 9.
        if (bookmarkOffset(*current->editDocument, digit) >= 0)
            existing |= 1u << digit;
    }
    return existing;
}

void EditCommands::EditToggleBookmarkPopup()
{
    if (!isProgramRunning())
        return;
    const uint32_t existing = existingBookmarks();
    // Triggering a checkable action flips its check mark by itself, so the marks are set from the
    // document again at each opening.
    for (int digit = 0; digit <= 9; ++digit)
        m_form.commands().action(toggleBookmarkAction(digit))->setChecked(existing & (1u << digit));
}

void EditCommands::EditGotoBookmarkPopup()
{
    if (!isProgramRunning())
        return;
    const uint32_t existing = existingBookmarks();
    // An item disabled here stays so only until the menu hides, when the handler from bind()
    // enables all ten; GotoBookmarkClick then ignores a digit without a bookmark.
    for (int digit = 0; digit <= 9; ++digit)
        m_form.commands().action(gotoBookmarkAction(digit))->setEnabled(existing & (1u << digit));
}
