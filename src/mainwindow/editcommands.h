#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class EditDocument;
class QWidget;
class DocumentTabsController;
class TVYXQEForm;

// The Edit menu's commands on the focused control: Undo and Redo (the editor's own history,
// then the document snapshots a tool left), Undo and Redo Last Major Change, Cut, Copy and
// Paste that wait out a busy clipboard, Select All; and those that move the cursor: Go to
// Line/Char and the ten numbered bookmarks of each document, with the bookmark submenus'
// states as they open.
class EditCommands
{
public:
    enum class ClipboardAction { Cut, Copy, Paste };
    // Attempts of a clipboard command before it gives up, and the wait between two.
    static constexpr int kClipboardAttempts = 11;
    static constexpr int kClipboardRetryMs = 100;

    explicit EditCommands(TVYXQEForm &form);
    EditCommands(const EditCommands &) = delete;
    EditCommands &operator=(const EditCommands &) = delete;

    // Routes the commands and connects the submenus.
    void bind();

    void EditUndoClick();
    void EditRedoClick();
    void EditUndoLastMajorChangeClick();
    void EditRedoLastMajorChangeClick();
    void EditCutClick() { CutWithRetry(0); }
    void EditCopyClick() { CopyWithRetry(0); }
    void EditPasteClick() { PasteWithRetry(0); }
    void EditSelectAllClick();
    // The clipboard commands; a busy clipboard is tried again on a timer.
    void CutWithRetry(int attempt) { clipboardWithRetry(ClipboardAction::Cut, attempt); }
    void CopyWithRetry(int attempt) { clipboardWithRetry(ClipboardAction::Copy, attempt); }
    void PasteWithRetry(int attempt) { clipboardWithRetry(ClipboardAction::Paste, attempt); }
    // Carries out a clipboard command on the control; false when the clipboard could not be
    // had. Tests replace it.
    std::function<bool(ClipboardAction, QWidget &control)> clipboardCall;

    void EditGoToLineClick();
    // Bookmark digit (0 to 9) moves to the cursor of the active view.
    void SetBookmarkClick(int digit);
    // The cursor of the active view moves to the bookmark; nothing when it is not set.
    void GotoBookmarkClick(int digit);
    void EditToggleBookmarkPopup();
    void EditGotoBookmarkPopup();

    // The valid bookmark of the document; -1 when there is none.
    static int32_t bookmarkOffset(const EditDocument &document, int digit);

private:
    // Bit i: bookmark i of the current document exists.
    uint32_t existingBookmarks() const;
    void clipboardWithRetry(ClipboardAction action, int attempt);
    // The paste notice about a clipboard without text, for the first three pastes.
    void checkPasteText();
    // Swaps the current document with its undo (or redo) snapshot in the lists and tabs.
    void swapWithSnapshot(bool undo);
    DocumentTabsController &tabs();
    // Yes to the question whether to undo (redo) the change of the snapshot.
    bool askForMajorChange(bool undo, std::u16string_view description);

    TVYXQEForm &m_form;
};
