#pragma once

#include "mainwindow/actionid.h"
#include "mainwindow/selectiontools.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class EditorView;
class QKeyEvent;
class TVYXQEForm;

// The editor popup's Selection tools, the Edit menu's line commands, Find Matching Tag and
// Insert Auto End Tag, and the typing hooks of the window's two editor views: Tab and
// Shift+Tab on a selection indent and unindent its lines, a typed ">" or "</" may complete the
// end tag. Made by the window, which owns it as its child.
class SelectionCommands : public QObject
{
public:
    explicit SelectionCommands(TVYXQEForm &form);

    // A tool on activeEditView's selection, recorded for F4 as sender.
    void runLineTool(ActionId sender, TextTool tool);
    static constexpr uint32_t kEncloseEndOnly = 0x1; // each line ends in the empty element
    void EncloseLines(std::u16string_view name, uint32_t mode);
    void EditorPopupEncloseInCustomElementClick();
    void SearchFindMatchingTagClick();
    static constexpr uint32_t kAutoEndTagSlashTyped = 0x1; // "</" stands before the caret
    void InsertAutoEndTag(std::optional<ActionId> sender, uint32_t mode);
    void EditDuplicateLineClick();
    void IndentBlock(bool unindent);
    void EditHiddenShiftPlusEnterClick();
    // The selected lines one step in or out; smart: to the indentation of the lines above.
    void indentLines(EditorView &view, bool unindent, bool smart);

    // Typing hooks.
    bool LMDEditKeyPress(EditorView &view, const QKeyEvent &event);
    void LMDEditCharTyped(EditorView &view, int character);

    std::u16string lastCustomElement; // offered by the next Enclose in a Custom Element

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindCommands();
    void attachTypingHooks(EditorView &view);
    void completeEndTag(EditorView &view);
    void sortClick(ActionId sender, uint32_t flags);
    void encloseClick(ActionId sender, std::u16string_view name);
    // An editor command on the focused editor view, once it proved writable.
    void editorCommand(unsigned int message);
    EditorView *focusedEditorView() const;

    TVYXQEForm &m_form;
};
