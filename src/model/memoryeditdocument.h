#pragma once

#include "model/editdocument.h"

#include <cstddef>
#include <string>
#include <vector>

// The edit document without a view: lines in memory with a real undo history. Used by the
// model's tests, by temporary documents and by the batch engine (any thread, one at a time).
class MemoryEditDocument : public EditDocument
{
public:
    MemoryEditDocument();

    int32_t lineCount() const override;
    std::u16string lineText(int32_t line) const override;
    int32_t lineLength(int32_t line) const override;
    int32_t charCount() const override;
    int32_t lineStart(int32_t line) const override;
    int32_t lineOfOffset(int32_t offset) const override;

    [[nodiscard]] bool insertText(int32_t offset, std::u16string_view text) override;
    [[nodiscard]] bool removeText(int32_t offset, int32_t length) override;
    void setLines(const std::vector<std::u16string> &lines) override;
    void setText(std::u16string_view text) override;
    void takeText(std::u16string &&text) override;

    void beginCompoundEdit() override;
    void endCompoundEdit() override;
    bool canUndo() const override;
    bool undo() override;
    void clearUndoHistory() override;

    bool isModified() const override;
    void setModified(bool modified) override;
    bool isReadOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly) override { m_readOnly = readOnly; }

private:
    // A load: the text (breaks as LF) replaces everything, undo history included.
    void replaceText(std::u16string joined);
    struct Edit
    {
        bool insertion;
        int32_t offset;
        std::u16string text; // with LF for line breaks
    };
    using UndoStep = std::vector<Edit>;

    // The text change itself, without undo or modified bookkeeping.
    void applyInsert(int32_t offset, std::u16string_view normalized);
    void applyRemove(int32_t offset, int32_t length);
    void record(Edit edit);
    // Runs a change and tells the clients when the modified state flipped.
    template <class Change> void changing(Change change);
    // length units of the text from offset (both within it).
    std::u16string range(size_t offset, size_t length) const;
    // The gap moves to offset, and holds at least length units.
    void moveGap(size_t offset);
    void makeRoom(size_t length);

    // The text in one buffer, LF for each line break, with a gap where the last edit was:
    // edits near each other move only what lies between them. A loaded text is taken as it
    // is (gap at its end), so a document costs its text and one start per line, not a string
    // per line.
    std::u16string m_buffer; // the text before the gap, the gap, the text after it
    size_t m_gapStart = 0;
    size_t m_gapLength = 0;
    // The offset of each line's first unit: always at least one (an empty text is one empty
    // line).
    std::vector<int32_t> m_starts;
    int32_t m_charCount = 0;

    std::vector<UndoStep> m_undo;
    int m_compoundDepth = 0;
    bool m_groupOpen = false; // the back step collects the edits of the open compound edit
    // Undo depth whose text is the saved one; -1 when no undo reaches it any more.
    ptrdiff_t m_savePoint = 0;
    bool m_forcedModified = false;
    bool m_readOnly = false;
};
