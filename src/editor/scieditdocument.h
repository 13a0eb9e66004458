#pragma once

#include "model/editdocument.h"

#include <Qsci/qscidocument.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QsciScintilla;

// One stretch of replaceEachUtf8: bytes from..to of the text become bytes.
struct Utf8Edit
{
    int64_t from = 0;
    int64_t to = 0;
    std::string bytes; // UTF-8, LF breaks
};

// How many bytes two UTF-8 texts share at their start (head) and end (tail), whole characters
// only, the two never overlapping in either text: what a replacement leaves as it was.
struct SharedEnds
{
    size_t head = 0;
    size_t tail = 0;
};
SharedEnds sharedEnds(std::string_view before, std::string_view after);

// The edit document on the editor control: one hidden, never shown control holds the
// Scintilla document that every view of the document shares (text, undo history, save
// point, read-only state, line markers). The text is UTF-8 with LF breaks inside; offsets
// are converted through Scintilla's UTF-16 line index. Edits typed into a view reach the
// marks and clients through the control's modification notices, like edits made here.
//
// Line marks (list kLineMarks) are mirrored as line markers and text-colour indicators that
// the views paint (see editormarkers.h).
//
// The control lays out a whole line to paint any of it, which takes seconds for a line of
// megabytes. While the text holds a line longer than kLongLineLimit bytes, the views show a
// read-only copy in which such lines are cut into pieces of about kLongLinePiece bytes; the
// text itself, its offsets and what is saved stay as they are. Such a text is not coloured, so
// the copy keeps no style bytes: the text and its copy
// cost three bytes per byte of text, not four.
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
    void setText(std::u16string_view text) override;
    void takeText(std::u16string &&text) override;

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
    // lone CR become one break each (bytes without CR are taken without a copy: see
    // toLfBreaks). Otherwise as setLines.
    void setUtf8Text(std::string_view utf8);
    // The same load taking the bytes: they are let go once the control holds the text, before
    // the views' copy of long lines is cut.
    void takeUtf8Text(std::string &&utf8);
    // The text as UTF-8 with LF breaks; valid until the next change.
    std::string_view utf8Text() const;
    // Replaces bytes from..to of utf8Text() (character boundaries) by bytes (UTF-8, LF breaks)
    // in one change, an undo step of its own unless a compound edit is open. For changes of
    // megabytes: the control would copy and convert the whole changed text for each view
    // showing it, so its notices are held back and the document tells its marks, clients and
    // views itself, of the bytes that differ only (what both ends share stays: marks there keep
    // their places). Replacing the whole text is the quickest way for a change of most of it.
    // False, with nothing changed, when read-only or out of range.
    [[nodiscard]] bool replaceUtf8(int64_t from, int64_t to, std::string_view bytes);
    // Replaces each stretch (in order, not overlapping, on character boundaries) one change at
    // a time from the last, so that marks between them keep their places; one undo step unless
    // a compound edit is open. The controls' notices are held back and the document tells its
    // marks, clients and views itself: each notice cost every control showing the text a count
    // of all the text before the change. False, with nothing changed, when read-only or a
    // stretch is out of order or range.
    [[nodiscard]] bool replaceEachUtf8(const std::vector<Utf8Edit> &edits);
    // Undoes (redo: redoes) in the view the last such replacement, or the last compound edit of
    // at least kQuietStepChanges changes, when it is the step next in line, with notices held
    // back as there (each change's notice would cost every control a count of the text before
    // it), the view's caret and selection ending where its own undo puts them; false, with
    // nothing done, when the step is another one (the view's own undo then does it).
    bool replayQuietStep(QsciScintilla &view, bool redo);
    // The views showing the document (EditorView registers itself), told of such changes.
    void attachView(QsciScintilla *view);
    void detachView(QsciScintilla *view);
    // The longest line in UTF-16 units (kept until the text changes).
    int32_t longestLineLength() const;

    static constexpr int kQuietStepChanges = 64;
    static constexpr int64_t kLongLineLimit = 100000;
    // The control wraps a hundred lines or more in each step of its background work: short
    // pieces keep each step a brief pause of the window.
    static constexpr int64_t kLongLinePiece = 512;

    // The text's own Scintilla document (QsciScintilla::setDocument), shown while every line
    // is short enough, unless the text has no style bytes (see plainSciDocument).
    QsciDocument sciDocument() const;
    // The text's own Scintilla document when it keeps no style bytes (SCI_SETDOCPOINTER; a view
    // showing it holds a reference of its own), null otherwise. A load of a text with lines
    // too long to lay out makes one: such a text is never coloured, and the text and its copy
    // then cost two bytes per byte, not three. It stays so, uncoloured, until the next load.
    void *plainSciDocument() const { return m_plainDocument; }
    // Whether the views show long lines in pieces (read-only).
    bool showsLongLinesInPieces() const { return m_pieces != nullptr; }
    // The Scintilla document of the copy with long lines in pieces (SCI_SETDOCPOINTER; a view
    // showing it holds a reference of its own), null while every line is short enough. It is
    // no QsciDocument: those are always made with style bytes.
    void *piecesSciDocument() const;
    // Positions in the document the views show, and the offsets of the text they stand for.
    int64_t viewPositionOfOffset(int32_t offset) const;
    int32_t offsetOfViewPosition(int64_t position) const;
    // The control that holds the text, for work on a document no view shows.
    QsciScintilla &host() const { return *m_host; }

private:
    class HostNotices;
    struct Pieces;

    // The control whose document the views show.
    QsciScintilla &shownHost() const;
    // A load of the whole text: fill makes room for its bytes (UTF-8, LF breaks, valid) in the
    // control, appends them and lets go of what it took them from. longLines: the text has a
    // line longer than kLongLineLimit.
    void loadWith(bool longLines, const std::function<void(QsciScintilla &)> &fill);
    // Gives the host, before a load fills it, a text document with style bytes (its own
    // QsciDocument, emptied) or without (plain).
    void useStyleBytes(bool styled);
    // Starts (or keeps) showing long lines in pieces, cut anew once the text has settled; or
    // stops.
    void showLongLinesInPieces(bool inPieces);
    // Cuts the text's long lines into the views' copy.
    void updatePieces();
    // Rebuilds the pieces now when edits left them behind.
    void ensurePiecesCurrent() const;
    // Whether a line the edit touched grew past the limit.
    bool hasLongLineBetween(int64_t from, int64_t to) const;

    // The clients and views told that removedUnits at from were replaced by insertedBytes,
    // made with the controls' notices held back. wholeText: the control replaced all of the
    // text, and with it the markers of every line.
    void quietlyReplaced(int64_t from, int32_t offset, int32_t removedUnits, long removedBreaks,
                         int64_t insertedBytes, bool wholeText);
    // The marks and clients told of such a change; the number of breaks it inserted.
    long tellClientsOfReplaced(int64_t from, int32_t offset, int32_t removedUnits,
                               long removedBreaks, int64_t insertedBytes, bool wholeText);
    // What the views would have said had their notices run.
    void tellViewsOfChange(bool linesChanged);
    // The UTF-16 units of bytes from..end of the text, also while the line index is away.
    int32_t unitsOfInserted(int64_t from, int64_t end) const;
    // The text's length in UTF-16 units, counted through the line index.
    int32_t countedUnits() const;
    // Clients start again from the whole text, as after a load.
    void recountAndReload();
    void textInserted(int64_t position, int64_t length);
    // Text that came onto a marked line takes the line's text colour.
    void colourMarkedLinesBetween(int64_t from, int64_t to);
    void aboutToRemove(int64_t position, int64_t length);
    void textRemoved();
    void updateModified();
    void mirrorLineMarks();
    // The numbered bookmarks ("0" to "9") as markers of the bookmark margin.
    void mirrorBookmarks();
    // The marker and text colour of one line mark, put on or taken off its line.
    void mirrorLineMark(const EditMark &mark);
    void unmirrorLineMark(const EditMark &mark);
    // 1 error, 2 warning, 3 other; 0 for a mark that colours nothing.
    static int lineMarkKind(const EditMark &mark);
    void colourMarkedLine(int64_t line, int kind);
    template <class Edit> bool edit(Edit change);

    std::unique_ptr<QsciScintilla> m_host;  // hidden; owns the Scintilla document's first reference
    std::unique_ptr<HostNotices> m_notices; // the host's notices and the document's own client
    std::unique_ptr<Pieces> m_pieces;       // null while every line is short enough
    void *m_plainDocument = nullptr;        // the text's without style bytes; one reference of ours
    void *m_hostOwnDocument = nullptr;      // the host's QsciDocument's, referenced meanwhile
    std::vector<QsciScintilla *> m_views;   // not owned
    int32_t m_charCount = 0;                // UTF-16 units, kept from the notices
    mutable int32_t m_longestLine = -1;     // -1: not known
    int32_t m_pendingRemovalOffset = 0;     // of the removal announced before it happens
    int32_t m_pendingRemovalUnits = 0;
    int m_compoundDepth = 0;
    int m_changesInStep = 0; // changes since the outermost compound edit began
    // The last replaceUtf8 when it is an undo step of its own and nothing changed after it.
    struct QuietStep
    {
        int64_t from = 0;
        int64_t removedBytes = 0;
        int64_t insertedBytes = 0;
        SharedEnds unchanged; // what both texts share at the ends of the step
        bool undone = false; // undone, so that it is next in line for redo
        // A compound edit of many changes instead (a replace-all made one by one): its stretch
        // is found when it is replayed.
        bool manyChanges = false;
    };
    // Replays such a step of many changes with the notices held back, then tells the clients
    // of the stretch from its first to its last change as one replacement.
    void replayManyChanges(QsciScintilla &view, bool redo);
    std::optional<QuietStep> m_quietStep;
    bool m_loading = false;             // notices are not passed on while a load replaces the text
    mutable bool m_piecesStale = false; // the text changed since the pieces were cut
    bool m_forcedModified = false;
    bool m_shownModified = false; // the modified state clients were last told
};

// CR LF and lone CR in UTF-8 (or any ASCII-based) text become LF, in place.
void toLfBreaks(std::string &text);
void toLfBreaks(std::u16string &text);
