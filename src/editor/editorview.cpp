#include "editor/editorview.h"

#include "editor/editorfont.h"
#include "editor/editormarkers.h"
#include "editor/schemelexers.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "platform/utf.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

using Sci = QsciScintillaBase;

constexpr int kLineNumberMargin = 0;
constexpr int kMarginCount = 5;
constexpr int kMinimumLineNumberDigits = 3;
constexpr long kCaretLineFrameWidth = 2; // pixels

// The moves that may take the caret past lines never shown.
constexpr QsciCommand::Command kFarMoves[] = {
    QsciCommand::DocumentStart,     QsciCommand::DocumentStartExtend,
    QsciCommand::DocumentEnd,       QsciCommand::DocumentEndExtend,
    QsciCommand::PageUp,            QsciCommand::PageUpExtend,
    QsciCommand::PageUpRectExtend,  QsciCommand::PageDown,
    QsciCommand::PageDownExtend,    QsciCommand::PageDownRectExtend,
};

// Markers painted as line backgrounds must be in no margin's mask, or Scintilla draws them in
// that margin instead.
constexpr int kLineBackgroundMarkers =
    (1 << EditorMarkers::kLineMarkFirst) | (1 << (EditorMarkers::kLineMarkFirst + 1)) |
    (1 << EditorMarkers::kLineMarkLast) | (1 << EditorMarkers::kFlash);

int digitsOf(long count)
{
    int digits = 1;
    for (; count >= 10; count /= 10)
        ++digits;
    return digits;
}

bool carriesFiles(const QMimeData *data)
{
    if (data == nullptr || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

} // namespace

EditorView::EditorView(QWidget *parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    // A document takes the line-end mode of each view it is shown in: keep LF throughout.
    setEolMode(EolUnix);
    setAutoCompletionSource(AcsNone);
    // The notices QScintilla uses; each one costs a signal, and colouring makes one for every
    // piece it styles.
    SendScintilla(
        SCI_SETMODEVENTMASK,
        static_cast<unsigned long>(SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_CHANGEFOLD));
    for (int margin = 0; margin < kMarginCount; ++margin)
        SendScintilla(SCI_SETMARGINMASKN, margin,
                      SendScintilla(SCI_GETMARGINMASKN, margin) & ~kLineBackgroundMarkers);
    // No annotations are shown. While they may be, a wrapped view lays out every line an edit
    // adds to learn its height: a replacement of megabytes took half a minute, its undo more.
    SendScintilla(SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(ANNOTATION_HIDDEN));
    setMarginLineNumbers(kLineNumberMargin, true);
    SendScintilla(SCI_MARKERDEFINE, EditorMarkers::kBookmark, SC_MARK_BOOKMARK);
    SendScintilla(SCI_MARKERSETBACK, EditorMarkers::kBookmark, QColor(0x1f, 0x5f, 0xbf));
    SendScintilla(SCI_MARKERSETFORE, EditorMarkers::kBookmark, QColor(Qt::white));
    defineLineMarks();
    clearFlash();
    updateLineNumberWidth(true);
    applyWrap();
}

EditorView::~EditorView()
{
    if (m_document) {
        m_document->removeClient(&m_notices);
        m_document->detachView(this);
    }
    leavePiecesDocument();
    setLexer(nullptr);
}

void EditorView::setEditDocument(std::shared_ptr<SciEditDocument> document)
{
    if (document == m_document)
        return;
    clearFlash();
    if (m_document) {
        m_document->removeClient(&m_notices);
        m_document->detachView(this);
    }
    m_document = std::move(document);
    if (m_document) {
        m_document->addClient(&m_notices);
        m_document->attachView(this);
    }
    attachShownDocument();
}

void EditorView::attachShownDocument()
{
    clearFlash();
    leavePiecesDocument();
    void *pieces = m_document ? m_document->piecesSciDocument() : nullptr;
    void *byPointer = shownByPointer();
    if (byPointer != nullptr) {
        // Neither the copy nor a text without style bytes is a QsciDocument: QScintilla goes on
        // displaying an empty one of the view's own, kept alive until the view shows it again,
        // while the other is shown by pointer.
        setDocument(QsciDocument());
        m_standInDocument = SendScintillaPtrResult(SCI_GETDOCPOINTER);
        SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_standInDocument);
        SendScintilla(SCI_SETDOCPOINTER, 0UL, byPointer);
    } else {
        setDocument(m_document ? m_document->sciDocument() : QsciDocument());
    }
    m_showingPieces = pieces != nullptr;
    setMarginType(kLineNumberMargin, m_showingPieces ? TextMarginRightJustified : NumberMargin);
    applyScheme();
}

void *EditorView::shownByPointer() const
{
    if (!m_document)
        return nullptr;
    void *pieces = m_document->piecesSciDocument();
    return pieces != nullptr ? pieces : m_document->plainSciDocument();
}

bool EditorView::showsCurrentDocument() const
{
    void *byPointer = shownByPointer();
    return byPointer != nullptr ? SendScintillaPtrResult(SCI_GETDOCPOINTER) == byPointer
                                : m_standInDocument == nullptr;
}

void EditorView::leavePiecesDocument()
{
    if (m_standInDocument == nullptr)
        return;
    SendScintilla(SCI_SETDOCPOINTER, 0UL, m_standInDocument);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_standInDocument);
    m_standInDocument = nullptr;
}

void EditorView::undo()
{
    if (m_document == nullptr || !m_document->replayQuietStep(*this, false))
        QsciScintilla::undo();
}

void EditorView::redo()
{
    if (m_document == nullptr || !m_document->replayQuietStep(*this, true))
        QsciScintilla::redo();
}

void EditorView::keyPressEvent(QKeyEvent *event)
{
    // The key as the control's bindings spell it; the keypad is no part of a binding.
    const int key = event->key() | int(event->modifiers() & ~Qt::KeypadModifier);
    const auto boundTo = [&](QsciCommand::Command command) {
        const QsciCommand *found = standardCommands()->find(command);
        return found != nullptr && key != 0 &&
               (found->key() == key || found->alternateKey() == key);
    };
    // The key's move when it may take the caret past lines not laid out.
    const auto farMove = [&]() -> const QsciCommand::Command * {
        if (laysOutInBackground())
            return nullptr;
        const auto *found = std::find_if(std::begin(kFarMoves), std::end(kFarMoves), boundTo);
        return found != std::end(kFarMoves) ? found : nullptr;
    };
    if (!isReadOnly() && boundTo(QsciCommand::Undo)) {
        undo();
        event->accept();
    } else if (!isReadOnly() && boundTo(QsciCommand::Redo)) {
        redo();
        event->accept();
    } else if (const QsciCommand::Command *far = farMove()) {
        // To place the caret the control would lay out every line of the text before it,
        // seconds for megabytes: the move lays out only the lines it shows.
        if (moveLayingOutWhereShown(*far)) {
            event->accept();
            return;
        }
        // Unwrapped for the move, it goes by the text's lines; wrapped again, the lines shown
        // are laid out as they are painted.
        const long wrap = SendScintilla(SCI_GETWRAPMODE);
        unwrapKeepingTopLine();
        QsciScintilla::keyPressEvent(event);
        SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(wrap));
        scrollCaretIntoLaidOutView();
    } else {
        QsciScintilla::keyPressEvent(event);
    }
}

void EditorView::unwrapKeepingTopLine()
{
    const long topLine =
        SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE));
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_NONE));
    // The control unwraps later and keeps the number of the top screen line, which then names
    // another line of the text: unwrap now (it only resets line heights) and keep the text's
    // line at the top. Wrapping keeps it by itself.
    SendScintilla(SCI_ENSUREVISIBLE, static_cast<unsigned long>(topLine));
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(topLine));
}

void EditorView::setEditorFont(const QFont &font)
{
    m_font = font;
    applyLook();
}

const QFont &EditorView::editorFont() const
{
    if (!m_font)
        m_font = resolveEditorFont(QString(), 10, 0);
    return *m_font;
}

void EditorView::setTextColours(const QColor &text, const QColor &paper)
{
    m_textColour = text;
    m_paper = paper;
    applyLook();
}

void EditorView::setEditorLook(const QFont &font, const QColor &text, const QColor &paper)
{
    m_font = font;
    m_textColour = text;
    m_paper = paper;
    applyLook();
}

void EditorView::setColouringEnabled(bool enabled)
{
    m_colouringEnabled = enabled;
    applyScheme();
}

void EditorView::setLineNumberPadding(int left, int right)
{
    m_lineNumberPaddingLeft = left;
    m_lineNumberPaddingRight = right;
    updateLineNumberWidth(true);
}

void EditorView::setLineNumbersVisible(bool visible)
{
    m_lineNumbersVisible = visible;
    updateLineNumberWidth(true);
}

void EditorView::setLineHighlighting(bool on)
{
    m_lineHighlighting = on;
    defineLineMarks();
}

void EditorView::showFlash(int32_t offset, uint32_t background, uint32_t text,
                           std::function<void()> whenPainted)
{
    clearFlash();
    const int64_t position = m_document ? m_document->viewPositionOfOffset(offset)
                                        : positionOfUtf16Offset(*this, offset);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    // Only this view shows the document's flash marker; the others define it empty.
    SendScintilla(SCI_MARKERDEFINE, EditorMarkers::kFlash, SC_MARK_BACKGROUND);
    SendScintilla(SCI_MARKERSETBACK, EditorMarkers::kFlash, colourFromBgr(background));
    SendScintilla(SCI_INDICSETSTYLE, EditorMarkers::kFlashText, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, EditorMarkers::kFlashText, colourFromBgr(text));
    m_flashHandle = SendScintilla(SCI_MARKERADD, line, EditorMarkers::kFlash);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    SendScintilla(SCI_SETINDICATORCURRENT, EditorMarkers::kFlashText);
    SendScintilla(SCI_INDICATORFILLRANGE, start,
                  SendScintilla(SCI_GETLINEENDPOSITION, line) - start);
    m_flashPainted = false;
    m_flashPaintedCallback = std::move(whenPainted);
    viewport()->update();
}

void EditorView::clearFlash()
{
    if (m_flashHandle >= 0) {
        const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, m_flashHandle);
        SendScintilla(SCI_MARKERDELETEHANDLE, m_flashHandle);
        if (line >= 0) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
            SendScintilla(SCI_SETINDICATORCURRENT, EditorMarkers::kFlashText);
            SendScintilla(SCI_INDICATORCLEARRANGE, start,
                          SendScintilla(SCI_GETLINEENDPOSITION, line) - start);
        }
        viewport()->update();
    }
    m_flashHandle = -1;
    m_flashPaintedCallback = nullptr;
    SendScintilla(SCI_MARKERDEFINE, EditorMarkers::kFlash, SC_MARK_EMPTY);
    SendScintilla(SCI_INDICSETSTYLE, EditorMarkers::kFlashText, INDIC_HIDDEN);
}

void EditorView::setWrapMode(WrapMode mode)
{
    m_wrapMode = mode;
    applyWrap();
}

void EditorView::applyWrap()
{
    const WrapMode shown = isVisible() ? m_wrapMode : WrapNone;
    if (QsciScintilla::wrapMode() != shown) {
        if (shown == WrapNone)
            unwrapKeepingTopLine();
        QsciScintilla::setWrapMode(shown);
        updateBackgroundWork();
    }
    // The control keeps a layout of every line while it wraps; the lines on screen suffice.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
}

bool EditorView::laysOutInBackground() const
{
    return QsciScintilla::wrapMode() == WrapNone || SendScintilla(SCI_GETLENGTH) <= kWholeLayoutBytes;
}

void EditorView::updateBackgroundWork()
{
    if (m_idleTimer.isNull()) {
        // The control's work in the background runs from a zero-interval timer of the object
        // behind the control's direct pointer, whose first base is QObject; the timer is made
        // the first time there is such work.
        auto *control = reinterpret_cast<QObject *>(SendScintillaPtrResult(SCI_GETDIRECTPOINTER));
        if (control == nullptr || !control->inherits("QsciScintillaQt"))
            return;
        m_idleTimer = control->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (m_idleTimer.isNull())
            return;
        m_idleTimer->installEventFilter(this);
    }
    // The control still counts its work as due; started again, it finishes or ends it itself.
    if (m_idleHeld && laysOutInBackground()) {
        m_idleHeld = false;
        m_idleTimer->start(0);
    }
}

bool EditorView::isWorkingInBackground() const
{
    return !m_idleTimer.isNull() && m_idleTimer->isActive();
}

bool EditorView::eventFilter(QObject *watched, QEvent *event)
{
    // A step of the control's background work. While wrapping a long text it would lay out
    // line after line to the end of the text: the painting lays out the lines shown, and the
    // rest waits until it is shown.
    if (watched == m_idleTimer && event->type() == QEvent::Timer && !laysOutInBackground()) {
        m_idleTimer->stop();
        m_idleHeld = true;
        return true;
    }
    return QsciScintilla::eventFilter(watched, event);
}

void EditorView::ensureLinesVisible(long first, long last, bool enforcePolicy)
{
    const unsigned int message = enforcePolicy ? SCI_ENSUREVISIBLEENFORCEPOLICY : SCI_ENSUREVISIBLE;
    const bool wholeLaidOut = laysOutInBackground();
    for (long line = first; line <= last; ++line) {
        // Unfolding needs the control's own message, which lays out the whole text first.
        if (wholeLaidOut || SendScintilla(SCI_GETLINEVISIBLE, line) == 0)
            SendScintilla(message, static_cast<unsigned long>(line));
    }
}

void EditorView::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignored here, the drag goes on to the first widget above that takes drops: the window.
    if (carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void EditorView::showEvent(QShowEvent *event)
{
    QsciScintilla::showEvent(event);
    applyWrap();
}

void EditorView::hideEvent(QHideEvent *event)
{
    QsciScintilla::hideEvent(event);
    // A minimised window keeps its layout for when it comes back.
    if (!event->spontaneous())
        applyWrap();
}

void EditorView::recolor(int start, int end)
{
    const long lastShown =
        SendScintilla(SCI_DOCLINEFROMVISIBLE,
                      SendScintilla(SCI_GETFIRSTVISIBLELINE) + SendScintilla(SCI_LINESONSCREEN));
    const long shownEnd = SendScintilla(SCI_GETLINEENDPOSITION, lastShown);
    if (end < 0 || end > shownEnd)
        end = int(shownEnd);
    if (start < end)
        QsciScintilla::recolor(start, end);
    // A new lexer first marks the whole text as coloured in the plain style, and how far a text
    // is coloured is shared by all the views that show it: what is left here must stay due, to
    // be coloured as it is shown. A hidden view colours nothing: a text it took last while
    // another view showed it (the first document reopened at start) stayed plain, unfolded.
    const long colouredTo = std::max(start, end);
    if (SendScintilla(SCI_GETENDSTYLED) > colouredTo)
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(colouredTo), 0L);
}

void EditorView::flashFor(int32_t offset, uint32_t background, uint32_t text, int milliseconds)
{
    showFlash(offset, background, text, [this, milliseconds] {
        const long handle = m_flashHandle;
        QTimer::singleShot(milliseconds, this, [this, handle] {
            if (m_flashHandle == handle)
                clearFlash();
        });
    });
}

bool EditorView::focusNextPrevChild(bool next)
{
    return m_tabKeyTaken ? QsciScintilla::focusNextPrevChild(next)
                         : QWidget::focusNextPrevChild(next);
}

void EditorView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popupMenu.isNull()) {
        QsciScintilla::contextMenuEvent(event);
        return;
    }
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

void EditorView::paintEvent(QPaintEvent *event)
{
    frameMarkedCaretLine();
    updateBackgroundWork();
    QsciScintilla::paintEvent(event);
    if (m_layingOutOnly)
        return;
    if (m_flashHandle >= 0 && !m_flashPainted) {
        m_flashPainted = true;
        if (m_flashPaintedCallback)
            m_flashPaintedCallback();
    }
}

void EditorView::frameMarkedCaretLine()
{
    // The caret-line colour would paint over a message line's background and leave its light
    // text on a pale colour: on such a line the caret line is a frame instead.
    const long position = SendScintilla(SCI_GETCURRENTPOS);
    const long marks = SendScintilla(SCI_MARKERGET, SendScintilla(SCI_LINEFROMPOSITION, position));
    const long shownMarks = m_lineHighlighting ? kLineBackgroundMarkers : 1L << EditorMarkers::kFlash;
    const bool framed = (marks & shownMarks) != 0;
    if (framed == m_caretLineFramed)
        return;
    m_caretLineFramed = framed;
    SendScintilla(SCI_SETCARETLINEFRAME, framed ? kCaretLineFrameWidth : 0L);
}

void EditorView::DocumentNotices::textChanged(EditDocument &, int32_t, int32_t removed,
                                              int32_t inserted)
{
    // A load reports the whole old text replaced by the whole new one in one notice.
    const bool loaded = (removed != 0) == (inserted != 0);
    // A load may also have given the text a document with or without style bytes.
    if (m_view.m_document->showsLongLinesInPieces() != m_view.m_showingPieces ||
        !m_view.showsCurrentDocument())
        m_view.attachShownDocument();
    else if (loaded)
        m_view.applyScheme();
    else
        m_view.updateLineNumberWidth(false);
    m_view.updateBackgroundWork();
}

void EditorView::applyScheme()
{
    std::unique_ptr<QsciLexer> lexer;
    if (m_document) {
        const int32_t limit = m_document->maxLineLengthToParse();
        // Colouring a very long line costs more than the colours are worth: plain text.
        // A text kept without style bytes (loaded with such lines) cannot show colours.
        const bool tooLong = m_showingPieces || m_document->plainSciDocument() != nullptr ||
                             (limit > 0 && m_document->longestLineLength() > limit);
        if (!tooLong && m_colouringEnabled)
            lexer = createSchemeLexer(m_document->syntaxSchemeName());
    }
    if (m_document)
        ++m_lexerSetsOnText;
    setLexer(lexer.get());
    m_lexer = std::move(lexer);
    if (m_document && !m_document->wordCharacters().empty())
        SendScintilla(SCI_SETWORDCHARS, 0UL, utf16ToUtf8(m_document->wordCharacters()).c_str());
    applyLook();
}

void EditorView::applyLook()
{
    if (m_lexer) {
        m_lexer->setDefaultFont(editorFont());
        m_lexer->setFont(editorFont());
        if (m_paper.isValid()) {
            m_lexer->setDefaultPaper(m_paper);
            m_lexer->setPaper(m_paper);
        }
        if (m_textColour.isValid())
            m_lexer->setColor(m_textColour, m_lexer->defaultStyle());
    } else {
        setFont(editorFont());
        if (m_paper.isValid())
            setPaper(m_paper);
        if (m_textColour.isValid())
            setColor(m_textColour);
    }
    setMarginsFont(editorFont());
    m_marginsFont = editorFont();
    updateLineNumberWidth(true);
}

void EditorView::defineLineMarks()
{
    for (int kind = EditorMarkers::kLineMarkFirst; kind <= EditorMarkers::kLineMarkLast; ++kind) {
        const int indicator = EditorMarkers::kTextFirst - 1 + kind;
        if (!m_lineHighlighting) {
            SendScintilla(SCI_MARKERDEFINE, kind, SC_MARK_EMPTY);
            SendScintilla(SCI_INDICSETSTYLE, indicator, INDIC_HIDDEN);
            continue;
        }
        const LineColours colours = lineMarkColours(kind);
        SendScintilla(SCI_MARKERDEFINE, kind, SC_MARK_BACKGROUND);
        SendScintilla(SCI_MARKERSETBACK, kind, colourFromBgr(colours.background));
        SendScintilla(SCI_INDICSETSTYLE, indicator, INDIC_TEXTFORE);
        SendScintilla(SCI_INDICSETFORE, indicator, colourFromBgr(colours.text));
    }
    viewport()->update();
}

void EditorView::updateLineNumberWidth(bool force)
{
    const long lines = m_document ? m_document->lineCount() : SendScintilla(SCI_GETLINECOUNT);
    const int digits = std::max(kMinimumLineNumberDigits, digitsOf(lines));
    if (!force && digits == m_lineNumberDigits)
        return;
    m_lineNumberDigits = digits;
    if (!m_lineNumbersVisible) {
        SendScintilla(SCI_SETMARGINWIDTHN, kLineNumberMargin, 0L);
        return;
    }
    std::optional<LineNumberMeasure> measure;
    if (m_marginsFont)
        measure = LineNumberMeasure{*m_marginsFont, digits, SendScintilla(SCI_GETZOOM),
                                    logicalDpiY()};
    long width = 0;
    if (measure && m_lineNumberMeasure && *measure == *m_lineNumberMeasure) {
        width = m_lineNumberMeasure->width;
    } else {
        const QByteArray widest(digits, '9');
        width = SendScintilla(SCI_TEXTWIDTH, static_cast<unsigned long>(STYLE_LINENUMBER),
                              widest.constData());
        if (measure)
            measure->width = width;
        m_lineNumberMeasure = measure;
    }
    SendScintilla(SCI_SETMARGINWIDTHN, kLineNumberMargin,
                  width + m_lineNumberPaddingLeft + m_lineNumberPaddingRight);
}

bool EditorView::searchFirst(const SearchArguments &arguments)
{
    m_lastSearch = arguments;
    if (arguments.text.isEmpty())
        return false;
    // A text laid out only where shown has the match shown here: the control would lay out the
    // whole text for it first.
    m_searchShownByControl = laysOutInBackground();
    const bool found = findFirst(arguments.text, arguments.regularExpression,
                                 arguments.caseSensitive, arguments.wholeWords, false,
                                 arguments.forward, 0, 0, m_searchShownByControl);
    if (found && !m_searchShownByControl)
        showSelectedLines();
    return found;
}

bool EditorView::searchNext()
{
    if (!m_lastSearch || m_lastSearch->text.isEmpty())
        return false;
    const bool found = findNext();
    if (found && !m_searchShownByControl)
        showSelectedLines();
    return found;
}

void EditorView::showSelectedLines()
{
    ensureLinesVisible(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETSELECTIONSTART)),
                       SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETSELECTIONEND)),
                       true);
    SendScintilla(SCI_SCROLLCARET);
}
