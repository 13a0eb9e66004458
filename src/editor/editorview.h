#pragma once

#include "model/editdocument.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QsciLexer;
class SciEditDocument;

// One view of an edit document. Several views may show one document (split views): they share
// its text, undo history and line marks, and each keeps its own caret, scroll, font, colours
// and flash. Every view colours the document with the lexer of its syntax scheme, unless the
// document has a line longer than its maximum line length to parse; then colouring is off.
// A document with lines too long to lay out is shown read-only with them in pieces (see
// SciEditDocument); the line numbers stay those of the text.
class EditorView : public QsciScintilla
{
    Q_OBJECT

public:
    explicit EditorView(QWidget *parent = nullptr);
    ~EditorView() override;
    EditorView(const EditorView &) = delete;
    EditorView &operator=(const EditorView &) = delete;

    // Shows the document (null: an empty text of the view's own).
    void setEditDocument(std::shared_ptr<SciEditDocument> document);
    SciEditDocument *editDocument() const { return m_document.get(); }
    // The selection the view has now. QScintilla answers with the last one it announced, and a
    // text replaced under the view (a reload) takes the selection away unannounced.
    bool hasSelectedText() const { return SendScintilla(SCI_GETSELECTIONEMPTY) == 0; }
    const std::shared_ptr<SciEditDocument> &sharedEditDocument() const { return m_document; }

    // The text font of every style, the line numbers included.
    void setEditorFont(const QFont &font);
    // A fixed-pitch one until the settings give theirs.
    const QFont &editorFont() const;
    // The plain text's colour and the background of every style; invalid colours leave the
    // lexer's own.
    void setTextColours(const QColor &text, const QColor &paper);
    // Both at once: the styles and the line numbers' width are set up once, not twice.
    void setEditorLook(const QFont &font, const QColor &text, const QColor &paper);
    // Off: plain text whatever the document's scheme.
    void setColouringEnabled(bool enabled);
    void setLineNumbersVisible(bool visible);
    bool lineNumbersVisible() const { return m_lineNumbersVisible; }
    // Pixels left and right of the line numbers.
    void setLineNumberPadding(int left, int right);
    // Whether the Tab key is typed into the text (true) or moves the focus on.
    void setTabKeyTaken(bool taken) { m_tabKeyTaken = taken; }
    // While set, typed characters and commands are not reported to the typing hooks: text a
    // command inserts is not typing.
    void setTypingHooksSuspended(bool suspended) { m_typingHooksSuspended = suspended; }
    bool typingHooksSuspended() const { return m_typingHooksSuspended; }
    // The menu of a right click; null: the control's own. Not owned.
    void setPopupMenu(QMenu *menu) { m_popupMenu = menu; }
    // Message lines painted in the colours of their marks; on by default.
    void setLineHighlighting(bool on);
    bool lineHighlighting() const { return m_lineHighlighting; }
    // Whether the document is coloured by a lexer in this view.
    bool isColoured() const { return m_lexer != nullptr; }
    // How often a lexer was set while a document was shown: each time restyles and lays out
    // the whole text again, which on megabytes is what a user waits for.
    int lexerSetsOnText() const { return m_lexerSetsOnText; }

    // Paints the line of the offset in the colours (0x00BBGGRR) in this view only, until
    // clearFlash or another flash. whenPainted runs once, after the flash was first painted.
    void showFlash(int32_t offset, uint32_t background, uint32_t text,
                   std::function<void()> whenPainted = {});
    void clearFlash();
    bool hasFlash() const { return m_flashHandle >= 0; }
    // A flash that ends milliseconds after it was first painted.
    void flashFor(int32_t offset, uint32_t background, uint32_t text, int milliseconds);

    // Word wrap as the control's, with three differences for texts of megabytes: a view lays its
    // lines out for wrapping only while it is shown (a hidden split view would otherwise wrap
    // the whole text in the background), it keeps the layouts of the lines on screen only
    // (the control keeps one for every line of the text when it wraps, which costs gigabytes
    // and makes each colouring step visit all of them), and a text longer than
    // kWholeLayoutBytes is laid out where it is shown, as it is painted, and not in the
    // background as well (which took minutes of processor for tens of megabytes). Lines not
    // laid out yet count one screen line each for the scroll bar.
    void setWrapMode(WrapMode mode);
    // The wrap mode set, also while the view is hidden and does not wrap.
    WrapMode wrapMode() const { return m_wrapMode; }

    // Up to this length (in bytes of the control's text) a wrapped view lays out its whole text
    // in the background, in steps of the control's, so that the scroll bar is exact: about as
    // much as the control lays out for one paint at most, a second or two of processor.
    static constexpr long kWholeLayoutBytes = 2L << 20;
    // Whether the control's background work is going on or due (wrapping lines off screen).
    bool isWorkingInBackground() const;
    // Unfolds the lines from first to last (0-based) and, with enforcePolicy, scrolls them into
    // view by the control's visible policy. A text laid out only where shown is not laid out
    // whole for this, which the control would do first.
    void ensureLinesVisible(long first, long last, bool enforcePolicy);

    // Colours the document up to the end of what is shown; the control colours the rest as it
    // comes into view. A lexer set on a view of megabytes would otherwise colour them all.
    void recolor(int start = 0, int end = -1) override;

    // What a search of this view looks for.
    struct SearchArguments
    {
        QString text;
        bool caseSensitive = false;
        bool regularExpression = false;
        bool wholeWords = false;
        bool forward = true;
    };
    // Searches from the start of the text and selects the match; false when there is none.
    // The arguments are remembered for searchNext, also when nothing was found.
    bool searchFirst(const SearchArguments &arguments);
    // The next match of the last search; false without one.
    bool searchNext();
    // The view's last search; empty before the first.
    const std::optional<SearchArguments> &lastSearch() const { return m_lastSearch; }

    // Undo and redo of a step the document made quietly go through the document (see
    // SciEditDocument::replayQuietStep); others are the control's own.
    void undo() override;
    void redo() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The control's keys for undo and redo take the same road as the Edit menu.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Files dragged onto the text are left to the window, which opens them; text and web
    // addresses are the control's to insert.
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    // The document's notices to this view.
    class DocumentNotices : public EditDocumentClient
    {
    public:
        explicit DocumentNotices(EditorView &view) : m_view(view) {}
        void schemeChanged(EditDocument &) override { m_view.applyScheme(); }
        void textChanged(EditDocument &, int32_t offset, int32_t removed,
                         int32_t inserted) override;

    private:
        EditorView &m_view;
    };

    // Shows the document's text, or its copy with long lines in pieces.
    void attachShownDocument();
    // The copy with long lines in pieces, or else the text's own document when it is no
    // QsciDocument (see SciEditDocument::plainSciDocument); null: shown as a QsciDocument.
    void *shownByPointer() const;
    // Whether the view shows what attachShownDocument would show now.
    bool showsCurrentDocument() const;
    // Back on the document QScintilla displays, after showing one by pointer.
    void leavePiecesDocument();
    void applyScheme();
    void applyLook();
    void defineLineMarks();
    void updateLineNumberWidth(bool force);
    void frameMarkedCaretLine();
    // Wraps as set while the view is shown, not at all while it is hidden.
    void applyWrap();
    // No wrapping, the text's line at the top staying there.
    void unwrapKeepingTopLine();
    // Whether the control may lay out lines off screen: with wrap off, or a short text.
    bool laysOutInBackground() const;
    // Finds the control's timer of background work once it exists, and lets held work go on
    // when it may again.
    void updateBackgroundWork();
    // Unfolds the lines of the selection and scrolls the caret into view.
    void showSelectedLines();

    // Far moves in a wrapped text laid out only where shown (editorview_moves.cpp). The control
    // would lay out the whole text before the caret's line to place the caret; these move by
    // the lines on screen, as the control does in a text laid out whole, and lay out only the
    // lines they show. False for a move left to the control (in a rectangular selection).
    bool moveLayingOutWhereShown(QsciCommand::Command command);
    // A page up (direction -1) or down (1): the view scrolls a screen less one line, and the
    // caret goes as many screen lines, keeping its column through a run of page moves.
    void movePage(int direction, bool extend);
    // The caret to the position, the anchor staying with extend; nothing scrolls.
    void placeCaret(long position, bool extend);
    // Scrolls the caret's screen line into view, laying out the lines it shows.
    void scrollCaretIntoLaidOutView();
    // Lays out the lines on screen, as their paint does.
    void layOutShownLines();
    // The screen line of the position counted from the start of the text (lines not laid out
    // count one each): that of the start of its line and its own within it.
    long screenLineOf(long position) const;

    std::shared_ptr<SciEditDocument> m_document; // shared with the record and the other views
    DocumentNotices m_notices{*this};
    std::unique_ptr<QsciLexer> m_lexer; // null: plain text
    // Unset until set or first asked for: the views of the window get the settings' font before
    // they use one, and finding the default measures fonts.
    mutable std::optional<QFont> m_font;
    QColor m_textColour;                // invalid: the lexer's own
    QColor m_paper;                     // invalid: the lexer's own
    int m_lineNumberDigits = 0;
    // What the line numbers' width was last measured for. Measuring makes the control set up
    // every style's font again, and most changes of look leave the margin's font as it was.
    struct LineNumberMeasure
    {
        QFont font; // the margin's, as applyLook set it
        int digits = 0;
        long zoom = 0;
        int dpi = 0;
        long width = 0;
        bool operator==(const LineNumberMeasure &other) const
        {
            return digits == other.digits && zoom == other.zoom && dpi == other.dpi &&
                   font == other.font;
        }
    };
    std::optional<QFont> m_marginsFont; // unset: the control's own
    std::optional<LineNumberMeasure> m_lineNumberMeasure;
    int m_lexerSetsOnText = 0;
    int m_lineNumberPaddingLeft = 4;  // pixels
    int m_lineNumberPaddingRight = 4; // pixels
    bool m_lineNumbersVisible = true;
    bool m_colouringEnabled = true;
    bool m_tabKeyTaken = true;
    bool m_typingHooksSuspended = false;
    QPointer<QMenu> m_popupMenu; // not owned
    bool m_lineHighlighting = true;
    WrapMode m_wrapMode = WrapNone;
    bool m_showingPieces = false; // the view shows the copy with long lines in pieces
    // The control's own timer of background work, watched by this view; not owned. Null until
    // the control first has such work.
    QPointer<QTimer> m_idleTimer;
    bool m_idleHeld = false; // the control's background work stopped here, not finished
    void *m_standInDocument = nullptr; // displayed for QScintilla while one is shown by pointer
    bool m_layingOutOnly = false; // painting to lay out the lines shown, not to show them
    // The caret's column through a run of page moves: where the last one left the caret, and
    // the column's x (the caret goes to the line end of shorter lines on the way).
    long m_pageMoveCaret = -1;
    long m_pageMoveX = 0;
    long m_flashHandle = -1;      // Scintilla's handle of the flash marker; -1 none
    bool m_flashPainted = false;
    bool m_caretLineFramed = false; // the caret line is a frame: it stands on a coloured line
    std::function<void()> m_flashPaintedCallback;
    std::optional<SearchArguments> m_lastSearch;
    bool m_searchShownByControl = true; // the last search's matches are shown by the control
};
