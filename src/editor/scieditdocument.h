#pragma once

#include "model/editdocument.h"

#include <Qsci/qscidocument.h>

#include <memory>
#include <string>
#include <string_view>

class QsciScintilla;

// The edit document on the editor control: one hidden, never shown control holds the
// Scintilla document that every view of the document shares (text, undo history, save
// point, read-only state, line markers). The text is UTF-8 with LF breaks inside; offsets
// are converted through Scintilla's UTF-16 line index. Edits typed into a view reach the
// marks and clients through the control's modification notices, like edits made here.
//
// Line marks (list kLineMarks) are mirrored as line markers and text-colour indicators that
// the views paint (see editormarkers.h).
class SciEditDocument : public EditDocument
{
public:
    SciEditDocument();
    ~SciEditDocument() override;

    int32_t lineCount() const override;
    std::u16string lineText(int32_t line) const override;
    int32_t lineLength(int32_t line) const override;
    int32_t charCount() const override { return m_charCount; }
    int32_t lineStart(int32_t line) const override;
    int32_t lineOfOffset(int32_t offset) const override;

    [[nodiscard]] bool insertText(int32_t offset, std::u16string_view text) override;
    [[nodiscard]] bool removeText(int32_t offset, int32_t length) override;
    void setLines(const std::vector<std::u16string> &lines) override;

    void beginCompoundEdit() override;
    void endCompoundEdit() override;
    bool canUndo() const override;
    bool undo() override;
    void clearUndoHistory() override;

    bool isModified() const override;
    void setModified(bool modified) override;
    bool isReadOnly() const override;
    void setReadOnly(bool readOnly) override;

    // A load from UTF-8 bytes, NUL bytes included, without going through UTF-16: CR LF and
    // lone CR become one break each. Otherwise as setLines.
    void setUtf8Text(std::string_view utf8);
    // The text as UTF-8 with LF breaks; valid until the next change.
    std::string_view utf8Text() const;
    // The longest line in UTF-16 units (kept until the text changes).
    int32_t longestLineLength() const;

    // The Scintilla document for QsciScintilla::setDocument.
    QsciDocument sciDocument() const;
    // The control that holds the document, for work on a document no view shows.
    QsciScintilla &host() const { return *m_host; }

private:
    class HostNotices;

    void textInserted(int64_t position, int64_t length);
    void aboutToRemove(int64_t position, int64_t length);
    void textRemoved();
    void updateModified();
    void mirrorLineMarks();
    void colourMarkedLine(int64_t line, int kind);
    template <class Edit> bool edit(Edit change);

    std::unique_ptr<QsciScintilla> m_host;  // hidden; owns the Scintilla document's first reference
    std::unique_ptr<HostNotices> m_notices; // the host's notices and the document's own client
    int32_t m_charCount = 0;                // UTF-16 units, kept from the notices
    mutable int32_t m_longestLine = -1;     // -1: not known
    int32_t m_pendingRemovalOffset = 0;     // of the removal announced before it happens
    int32_t m_pendingRemovalUnits = 0;
    int m_compoundDepth = 0;
    bool m_loading = false; // notices are not passed on while a load replaces the text
    bool m_forcedModified = false;
    bool m_shownModified = false; // the modified state clients were last told
};
