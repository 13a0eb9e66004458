/*
 * Carries out undo, redo, clipboard and select-all commands on the control that has the focus.
 * Undo and redo use the editor's own history first and, once that is used up, offer to swap the
 * whole document for a snapshot linked to the current file record. The swap puts the snapshot into
 * the record's list slot and links the old record to it, so the opposite command can reverse the
 * step. Clipboard commands go through the replaceable clipboardCall and are repeated on a timer
 * while it reports failure.
 */
#include "mainwindow/editcommands.h"

#include "app/bridge/validatorcalls.h"
#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "model/tabinfoclass.h"
#include "platform/exception.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <string>

namespace {

using Services = MainWindowServices;

constexpr uint32_t kPasteNoticeBit = 0x10000000; // TipFlags
constexpr uint32_t kStatusRedBeep = 18;

bool started()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

// The line edit of an editable combo box, when it has the focus (the combo box stands in for
// its line edit as the focused control).
QLineEdit *comboEdit(QWidget *control)
{
    // A combo box that is not editable gives null. A null control does too, since qobject_cast
    // passes null through.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    auto *edit = qobject_cast<QLineEdit *>(control);
    return edit != nullptr && qobject_cast<QComboBox *>(edit->parentWidget()) != nullptr ? edit
                                                                                         : nullptr;
}

bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // Empty text counts as no text, so the paste notice covers that case as well.
    return data != nullptr && data->hasText() && !data->text().isEmpty();
}

// The clipboard command on the control, as the platform does it. An editable combo box takes
// all three, a plain edit box only Paste (its own keys do the rest).
bool qtClipboardCall(EditCommands::ClipboardAction action, QWidget &control)
{
    if (QGuiApplication::clipboard() == nullptr)
        return false;
    using A = EditCommands::ClipboardAction;
    if (auto *view = qobject_cast<EditorView *>(&control)) {
        action == A::Cut ? view->cut() : action == A::Copy ? view->copy() : view->paste();
    } else if (QLineEdit *edit = comboEdit(&control)) {
        action == A::Cut ? edit->cut() : action == A::Copy ? edit->copy() : edit->paste();
    } else if (auto *plain = qobject_cast<QLineEdit *>(&control); plain && action == A::Paste) {
        plain->paste();
    }
    // Also reached when no branch took the control or the action, which clipboardWithRetry treats
    // as finished; only a missing clipboard object makes this function ask for another attempt.
    return true;
}

} // namespace

EditCommands::EditCommands(TVYXQEForm &form) : clipboardCall(qtClipboardCall), m_form(form)
{
}

void EditCommands::EditUndoClick()
{
    if (!started())
        return;
    QWidget *control = m_form.focusWidget();
    // A focused combo box has its own undo history and is dealt with before the editor; the
    // command ends here even if that history is empty.
    if (QLineEdit *edit = comboEdit(control)) {
        edit->undo();
        return;
    }
    auto *view = qobject_cast<EditorView *>(control);
    if (view == nullptr || !m_form.CheckWritableView(view))
        return;
    // Typing is undone step by step before a snapshot is considered, so the question about a major
    // change comes up only when the editor has nothing left to undo.
    if (view->isUndoAvailable()) {
        // A failing undo ends as a status text instead of an exception leaving the command
        // handler. Only Exception carries a message to show; anything else gets the plain text.
        try {
            view->undo();
        } catch (const Exception &caught) {
            const std::u16string text = u"Undo failed: " + caught.message();
            m_form.ShowStatusText(text.c_str(), kStatusRedBeep);
        } catch (...) {
            m_form.ShowStatusText(u"Undo failed.", kStatusRedBeep);
        }
        return;
    }
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    if (current == nullptr || current->undoSnapshot == nullptr)
        return;
    // Held until the method returns, so it spans both the question and the swap; swapWithSnapshot
    // takes a second hold of its own inside this one.
    const DocumentTabsController::ChangeCheckHold oneQuestionAtATime(tabs());
    if (askForMajorChange(true, current->undoSnapshot->majorChangeDescription.view()))
        EditUndoLastMajorChangeClick();
}

// Works like EditUndoClick with the redo history and the redo snapshot, but acts on an editor view
// only; a focused combo box is left alone.
void EditCommands::EditRedoClick()
{
    if (!started())
        return;
    auto *view = qobject_cast<EditorView *>(m_form.focusWidget());
    if (view == nullptr || !m_form.CheckWritableView(view))
        return;
    if (view->isRedoAvailable()) {
        view->redo();
        return;
    }
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    if (current == nullptr || current->redoSnapshot == nullptr)
        return;
    const DocumentTabsController::ChangeCheckHold oneQuestionAtATime(tabs());
    if (askForMajorChange(false, current->redoSnapshot->majorChangeDescription.view()))
        EditRedoLastMajorChangeClick();
}

bool EditCommands::askForMajorChange(bool undo, std::u16string_view description)
{
    std::u16string text =
        undo ? u"Are you sure you want to undo " : u"Are you sure you want to redo ";
    // A description of Sort lines gives: Are you sure you want to undo "Sort lines"? An empty one
    // falls back to general wording, so the question never shows empty quotes.
    if (!description.empty())
        text += u"\"" + std::u16string(description) + u"\"?";
    else
        text += undo ? u"the last major change or tool?" : u"the major change or tool?";
    return TaskMessageBox(&m_form, text.c_str(), undo ? u"Tessaline: Undo?" : u"Tessaline: Redo?",
                          MB_YESNO | MB_ICONQUESTION,
                          undo ? u"Undo the last major change or tool?"
                               : u"Redo the major change or tool?") == IDYES;
}

// Goes straight to the swap without askForMajorChange: the direct command is taken as the
// decision, and only the warning about lost typing can still stop it.
void EditCommands::EditUndoLastMajorChangeClick()
{
    if (started())
        swapWithSnapshot(true);
}

void EditCommands::EditRedoLastMajorChangeClick()
{
    if (started())
        swapWithSnapshot(false);
}

// The form must already have its tab controller, as the pointer is dereferenced without a test.
DocumentTabsController &EditCommands::tabs()
{
    return *m_form.documentTabsController();
}

void EditCommands::swapWithSnapshot(bool undo)
{
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    fileinfoclass *snapshot = current == nullptr ? nullptr
                              : undo             ? current->undoSnapshot
                                                 : current->redoSnapshot;
    if (snapshot == nullptr)
        return;
    // The change question comes once the undo or redo is answered and done.
    const DocumentTabsController::ChangeCheckHold oneQuestionAtATime(tabs());
    const char16_t *function = undo ? u"TVYXQEForm::EditUndoLastMajorChangeClick()"
                                    : u"TVYXQEForm::EditRedoLastMajorChangeClick()";
    // A text that undo or redo put in the tab, untouched since, is kept whole as a snapshot:
    // only what the user typed would be lost.
    if (current->editDocument != nullptr && current->editDocument->isModified() &&
        !current->unchangedSinceSwappedIn()) {
        QvTDInfo extras(&m_form);
        extras.SetWarningFooter(undo ? u"You will lose your changes if you undo."
                                     : u"You will lose your changes if you redo.",
                                0);
        // Asked before anything is changed, so any answer but Yes leaves the list, the links and
        // the tabs as they were.
        if (TaskMessageBox(
                &m_form,
                undo ? u"You will lose your changes if you undo. Do you still want to undo?"
                     : u"You will lose your changes if you redo. Do you still want to redo?",
                undo ? u"Tessaline: Undo?" : u"Tessaline: Redo?", MB_YESNO | MB_ICONWARNING,
                undo ? u"Undo and lose changes?" : u"Redo and lose changes?", &extras) != IDYES)
            return;
    }
    PointerArrayManagerT<fileinfoclass> *list = current->filearray;
    // The snapshot must take the very slot of the current record, so the slot is looked up first.
    // A missing list or record gives -1, and both that and a failed setPointer return before any
    // snapshot link is altered.
    const int index = list != nullptr ? list->findPointer(current) : -1;
    if (index < 0) {
        ReportFunctionError(-1, function, u"could not get ficindex");
        return;
    }
    if (!list->setPointer(snapshot, uint32_t(index), false,
                          PointerArrayManagerT<fileinfoclass>::kKeepSparse)) {
        ReportFunctionError(-1, function, u"ficptr->filearray->setPointer() failed");
        return;
    }
    // The snapshot takes the list and the record that leaves it hangs on the snapshot.
    if (undo)
        snapshot->setRedoSnapshot(current);
    else
        snapshot->setUndoSnapshot(current, nullptr);
    // The text changes; the file it is saved to and its encoding stay the user's last choice.
    snapshot->takeFileOf(*current);
    // A snapshot keeps its own modified state: unchanged while its text is still the one last
    // saved (the file has not been written or read again since), as after undoing typing.
    snapshot->modifiedShown = -1;
    snapshot->refreshModifiedState();
    // Lets a later swap recognise this text as one that undo or redo put in place, so the warning
    // about lost changes is skipped while the user has not edited it.
    snapshot->markSwappedIn();
    // A failure here is reported but does not stop the method: the list already holds the
    // snapshot, so the remaining views still have to be moved over to it.
    if (tabinfoclass::UpdateForFileInfoChange(prg->runtime->tabBars.get(), snapshot, current, list,
                                              10) < 0)
        ReportFunctionError(-1, function, u"tabinfoclass::UpdateForFileInfoChange() failed");
    m_form.selectTabWithIndex(nullptr, -1, 0);
    m_form.replaceOpenedListDocument(current, snapshot);
    snapshot->assignScheme();
    if (ResultsServices *results = resultsServices())
        results->updateResultTabs(snapshot, 2);
}

void EditCommands::clipboardWithRetry(ClipboardAction action, int attempt)
{
    if (!started())
        return;
    // Only the first attempt checks the active window and the clipboard text. Retries skip both,
    // so one paste is counted once however often it is repeated.
    if (action == ClipboardAction::Paste && attempt == 0) {
        if (QApplication::activeWindow() != &m_form)
            return;
        checkPasteText();
    }
    QWidget *control = m_form.focusWidget();
    if (control == nullptr || clipboardCall(action, *control))
        return;
    // Attempts run from 0 to 10. Attempt 9 still schedules another, as 10 is less than 11; attempt
    // 10 does not and falls through to the error box, after ten waits of 100 ms, about one second.
    if (attempt + 1 < kClipboardAttempts) {
        // Tried again on a timer, so the window goes on painting; a focus that moved on
        // meanwhile ends the command.
        QPointer<QWidget> focus(control);
        // With m_form as the context object, a pending retry is dropped if the form is destroyed.
        QTimer::singleShot(kClipboardRetryMs, &m_form, [this, action, attempt, focus] {
            // QPointer turns null when the control is destroyed; without the null test it would
            // equal a focusWidget() that is null too.
            if (focus != nullptr && focus == m_form.focusWidget())
                clipboardWithRetry(action, attempt + 1);
        });
        return;
    }
    m_form.ShowMessageBox(
        u"Failed. The clipboard may be locked or temporarily unavailable. Please try again later.",
        u"Error", nullptr, u"There's a problem with the clipboard.", Services::kBoxError);
}

void EditCommands::checkPasteText()
{
    // Counts pastes, not notices: a paste that finds text also uses up one of the three checks, so
    // a clipboard that is empty from the fourth paste on brings no notice.
    if (m_form.pasteTextChecks >= 3)
        return;
    if (!clipboardHasText()) {
        const std::u16string text =
            std::u16string(u"You've tried to paste from the clipboard but the clipboard contains "
                           u"no text.\n\nIf you're having clipboard problems then it may be due to "
                           u"the security software you are using. For example, Webroot "
                           u"SecureAnywhere has been known to break copy & paste in some "
                           u"applications.\n\nFor more information, visit ") +
            kMakerWebSite + u"/VyxForum/viewtopic.php?f=1&t=1191";
        m_form.ShowNotice(&m_form, text.c_str(), &prg->interfaceSettings->TipFlags, kPasteNoticeBit,
                          0);
    }
    ++m_form.pasteTextChecks;
}

// Covers editor views and the line edits of editable combo boxes; with any other focused control
// the command does nothing.
void EditCommands::EditSelectAllClick()
{
    if (!started())
        return;
    QWidget *control = m_form.focusWidget();
    if (auto *view = qobject_cast<EditorView *>(control))
        view->selectAll();
    else if (QLineEdit *edit = comboEdit(control))
        edit->selectAll();
}
