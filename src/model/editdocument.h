#pragma once

#include "model/lineendlist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class EditDocument;
class fileinfoclass;

// Line-break style of a document; the numbers are the validator library's codes (job
// integer 5011) and the codes the file reader reports for the first line end it met.
enum class LineBreakStyle : int32_t { Cr = 1, Lf = 2, CrLf = 3 };

// A named mark on one character of a document's text (or on the end of the text). It follows
// that character through insertions and removals before it (text inserted at its offset goes
// before it) and becomes invalid, for good, when the character is removed.
struct EditMark
{
    std::u16string name;
    int32_t offset = 0; // UTF-16 units from the start of the text
    intptr_t data = 0;  // the owner's value (a line-mark kind, a message number ...)
    bool valid = true;
};

// Told about changes of a document; views and the main window register one.
class EditDocumentClient
{
public:
    virtual ~EditDocumentClient() = default;
    virtual void modifiedChanged(EditDocument &) {}
    // The colour scheme, syntax scheme or word characters changed.
    virtual void schemeChanged(EditDocument &) {}
    // removed units at offset were replaced by inserted units.
    virtual void textChanged(EditDocument &, int32_t /*offset*/, int32_t /*removed*/,
                             int32_t /*inserted*/)
    {
    }
    virtual void marksChanged(EditDocument &, int /*list*/) {}
    // One mark was added (replaced: the mark of that name it took the place of, else null) or
    // removed by name; clients that can follow a single mark cheaply override these.
    virtual void markAdded(EditDocument &document, int list, const EditMark & /*added*/,
                           const EditMark * /*replaced*/)
    {
        marksChanged(document, list);
    }
    virtual void markRemoved(EditDocument &document, int list, const EditMark & /*removed*/)
    {
        marksChanged(document, list);
    }
};

// The text of one document, independent of any view, shared by the views that show it and by
// the record that owns it (std::shared_ptr). The text is a list of lines; a line never holds
// CR or LF. Offsets count UTF-16 code units from the start, each line break as one unit, so
// the validator's positions and the document's agree whatever the file's line ends are. An
// empty text has no lines; otherwise there is one line more than there are line breaks.
//
// The implementations keep the text, the undo history and the modified and read-only states;
// this base keeps the properties every implementation shares, the mark lists and the clients.
// Every change of the text, whoever makes it, reaches the marks through notifyInserted and
// notifyRemoved.
class EditDocument
{
public:
    // Mark lists of a document record.
    static constexpr int kBookmarks = 0; // "mark" + message number; "0".."9" the user's
    static constexpr int kLineMarks = 1; // "line" + line; data = kind 1..3
    static constexpr int kMarkListCount = 2;

    EditDocument() = default;
    EditDocument(const EditDocument &) = delete;
    EditDocument &operator=(const EditDocument &) = delete;
    virtual ~EditDocument();

    // Text. Lines are 0-based.
    virtual int32_t lineCount() const = 0;
    // Empty for a line outside 0..lineCount-1.
    virtual std::u16string lineText(int32_t line) const = 0;
    // 0 for a line outside 0..lineCount-1.
    virtual int32_t lineLength(int32_t line) const = 0;
    // Units of the whole text, line breaks included.
    virtual int32_t charCount() const = 0;
    // Offset of the line's first unit; -1 for a line outside the text (line 0 of an empty
    // text starts at 0).
    virtual int32_t lineStart(int32_t line) const = 0;
    // The line holding the offset (an offset on a line break belongs to the line it ends);
    // -1 outside 0..charCount. Offset 0 of an empty text is line 0.
    virtual int32_t lineOfOffset(int32_t offset) const = 0;
    // The lines joined by LF.
    std::u16string text() const;
    // length units from offset, clipped to the text; line breaks come as LF.
    std::u16string textRange(int32_t offset, int32_t length) const;

    // Changes. Each is one undo step (unless inside a compound edit) and marks the document
    // modified. False, with nothing changed, on a read-only document or an offset or length
    // outside the text. Inserted CR LF and lone CR become one line break each.
    [[nodiscard]] virtual bool insertText(int32_t offset, std::u16string_view text) = 0;
    [[nodiscard]] virtual bool removeText(int32_t offset, int32_t length) = 0;
    // Replaces the whole text as a load does: not one undo step but a new start; the undo
    // history is cleared, the document is unmodified and every mark is dropped. Works on a
    // read-only document too (loading is not editing).
    virtual void setLines(const std::vector<std::u16string> &lines) = 0;
    // The same for a whole text, its lines separated by LF (CR LF and a lone CR count as one
    // break each): a file's text is loaded in one piece.
    virtual void setText(std::u16string_view text);
    // The same, taking over the text's storage: a large file's text is not held twice over
    // while it becomes the document's.
    virtual void takeText(std::u16string &&text);
    // Adds a line after the last one (an undoable edit).
    [[nodiscard]] bool appendLine(std::u16string_view line);
    // Removes the whole text (an undoable edit).
    [[nodiscard]] bool clear();

    // Undo. Edits between the outermost begin and end form one undo step; calls nest.
    virtual void beginCompoundEdit() = 0;
    virtual void endCompoundEdit() = 0;
    virtual bool canUndo() const = 0;
    // Reverts the last step; false when there is none or the document is read-only.
    virtual bool undo() = 0;
    virtual void clearUndoHistory() = 0;

    // Modified: true after an edit; setModified(false) makes the current text the saved one,
    // and undoing back to it makes the document unmodified again. setModified(true) marks it
    // modified without an edit, and it stays so, whatever is undone, until setModified(false).
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual bool isReadOnly() const = 0;
    virtual void setReadOnly(bool readOnly) = 0;
    // Changes of the text so far, of every kind (edits, undo steps, loads): equal counts mean
    // the text was not touched in between.
    uint64_t changeCount() const { return m_changeCount; }

    // Properties kept for loading, saving and colouring; changing them is not an edit.
    int32_t codePage() const { return m_codePage; }
    void setCodePage(int32_t codePage) { m_codePage = codePage; }
    bool hasByteOrderMark() const { return m_byteOrderMark; }
    void setByteOrderMark(bool present) { m_byteOrderMark = present; }
    LineBreakStyle lineBreakStyle() const { return m_lineBreakStyle; }
    void setLineBreakStyle(LineBreakStyle style) { m_lineBreakStyle = style; }
    // The line ends of a loaded file, one LineBreakStyle code per line break, kept in step
    // with edits; 0 for a break an edit made. Empty: every break is lineBreakStyle(). A load
    // (setLines) empties it.
    const std::vector<uint8_t> &lineEnds() const { return m_lineEnds.ends(); }
    // After setLines: the file's own ends; false (and none kept) unless one per line break.
    bool setLineEnds(std::vector<uint8_t> ends)
    {
        return m_lineEnds.assign(*this, std::move(ends));
    }
    // Every line break takes lineBreakStyle() (the line ends are converted).
    void clearLineEnds() { m_lineEnds.clear(); }
    const std::u16string &colourSchemeName() const { return m_colourSchemeName; }
    void setColourSchemeName(std::u16string_view name);
    const std::u16string &syntaxSchemeName() const { return m_syntaxSchemeName; }
    void setSyntaxSchemeName(std::u16string_view name);
    // Characters that form words (selection, search whole words); empty: the editor's own.
    const std::u16string &wordCharacters() const { return m_wordCharacters; }
    void setWordCharacters(std::u16string_view characters);
    // Longer lines are not coloured; 0: no limit.
    int32_t maxLineLengthToParse() const { return m_maxLineLengthToParse; }
    void setMaxLineLengthToParse(int32_t length) { m_maxLineLengthToParse = length; }
    // The record that owns the document; null for a bare document.
    fileinfoclass *owner() const { return m_owner; }
    void setOwner(fileinfoclass *owner) { m_owner = owner; }

    // Marks, in lists 0..kMarkListCount-1. Names are unique within a list: adding a name
    // that exists replaces that mark. False for a bad list or an offset outside the text.
    bool addMark(int list, std::u16string_view name, int32_t offset, intptr_t data);
    // The mark of that name, valid or not; null when there is none. The pointer is good
    // until the marks or the text change.
    const EditMark *findMark(int list, std::u16string_view name) const;
    bool removeMark(int list, std::u16string_view name);
    void clearMarks(int list);
    int markCount(int list) const;
    // A copy of the marks of a list, in the order they were first added.
    std::vector<EditMark> marks(int list) const;

    // Clients are not owned and must unregister before they go.
    void addClient(EditDocumentClient *client);
    void removeClient(EditDocumentClient *client);

protected:
    // Implementations call these after every change of their text, and notifyModifiedChanged
    // when the modified state flips.
    void notifyInserted(int32_t offset, int32_t length);
    void notifyRemoved(int32_t offset, int32_t length);
    // removed units at offset, holding removedBreaks line breaks, were replaced by inserted
    // units holding insertedBreaks, in one change already made: marks in the removed units
    // are invalidated, later ones move; clients hear of the removal and then the insertion.
    void notifyStretchReplaced(int32_t offset, int32_t removed, int32_t inserted,
                               int32_t removedBreaks, int32_t insertedBreaks);
    void notifyModifiedChanged();
    // A new text replaced the whole old one (a load): every mark is dropped.
    void notifyTextReplaced(int32_t oldLength, int32_t newLength);

private:
    void notifySchemeChanged();
    void notifyMarksChanged(int list);
    // Marks in the length units at offset become invalid, later ones move back.
    void removeFromMarks(int32_t offset, int32_t length);
    template <class Call> void forEachClient(Call call);

    int32_t m_codePage = 65001; // new documents are UTF-8
    bool m_byteOrderMark = false;
    LineBreakStyle m_lineBreakStyle = LineBreakStyle::Lf; // new documents get LF
    LineEndList m_lineEnds;
    std::u16string m_colourSchemeName;
    std::u16string m_syntaxSchemeName;
    std::u16string m_wordCharacters;
    int32_t m_maxLineLengthToParse = 0;
    fileinfoclass *m_owner = nullptr; // not owned; the record owns this document
    uint64_t m_changeCount = 0;
    // Marks by name; a removed mark leaves an empty slot until the list is compacted, so
    // finding, adding and removing one stay cheap with tens of thousands of marks.
    struct MarkList
    {
        std::vector<EditMark> entries;
        std::vector<bool> live; // per slot
        std::unordered_map<std::u16string, size_t> byName;
    };
    void compact(MarkList &list);
    MarkList m_marks[kMarkListCount];
    std::vector<EditDocumentClient *> m_clients; // not owned
};

// Keeps a compound edit open for the life of the scope.
class CompoundEdit
{
public:
    explicit CompoundEdit(EditDocument &document) : m_document(document)
    {
        m_document.beginCompoundEdit();
    }
    CompoundEdit(const CompoundEdit &) = delete;
    CompoundEdit &operator=(const CompoundEdit &) = delete;
    ~CompoundEdit() { m_document.endCompoundEdit(); }

private:
    EditDocument &m_document;
};

// How new edit documents are made. prepareFlags are those of PrepareEditDocument (0x40: the
// main window's document, 1: an output document). The model makes in-memory documents; the
// program installs the editor control's factory at start-up.
using EditDocumentFactory = std::function<std::shared_ptr<EditDocument>(uint32_t prepareFlags)>;
// An empty factory puts the in-memory one back.
void setEditDocumentFactory(EditDocumentFactory factory);
std::shared_ptr<EditDocument> createEditDocument(uint32_t prepareFlags);
