#pragma once

#include <cstdint>

class EditDocument;
class TVYXQEForm;

// The Edit menu's commands that move the cursor: Go to Line/Char and the ten numbered
// bookmarks of each document, with the bookmark submenus' states as they open.
class EditCommands
{
public:
    explicit EditCommands(TVYXQEForm &form) : m_form(form) {}
    EditCommands(const EditCommands &) = delete;
    EditCommands &operator=(const EditCommands &) = delete;

    // Routes the commands and connects the submenus.
    void bind();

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

    TVYXQEForm &m_form;
};
