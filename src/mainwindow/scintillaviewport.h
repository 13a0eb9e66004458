#pragma once

#include "mainwindow/textviewport.h"

class EditorView;

// The text commands' port on an editor view. While it exists the view's typing hooks stay
// silent and Backspace unindents.
class ScintillaViewPort : public TextViewPort
{
public:
    explicit ScintillaViewPort(EditorView &view); // the view outlives the port
    ~ScintillaViewPort() override;
    ScintillaViewPort(const ScintillaViewPort &) = delete;
    ScintillaViewPort &operator=(const ScintillaViewPort &) = delete;

    bool isReadOnly() const override;
    int32_t charCount() const override;
    std::u16string textRange(int32_t offset, int32_t length) const override;
    int32_t lineStartOfOffset(int32_t offset) const override;
    bool hasSelection() const override;
    int32_t selectionStart() const override;
    int32_t selectionEnd() const override;
    int32_t caretOffset() const override;
    void setSelection(int32_t anchor, int32_t caret) override;
    void replaceSelection(std::u16string_view text) override;
    void newLine() override;
    void tab() override;
    void backspaceOrUnindent() override;
    std::optional<std::u16string> plainLineBreak(bool firstLineEmpty) const override;
    void beginCompoundEdit() override;
    void endCompoundEdit() override;

private:
    int64_t send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    EditorView &m_view;
    bool m_backspaceUnindented = false; // the view's own setting, given back at the end
    bool m_hooksWereSuspended = false;
};
