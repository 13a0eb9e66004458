/*
 * Applies a set of view options to one editor view, mostly by direct calls to the Scintilla
 * control. Two behaviours are added with event filters: wrapping at a column and trimming blanks
 * on Enter. Each filter is a child of its view and reads its setting from a dynamic property
 * there, so it is created once and then steered through the property. The user's place is recorded
 * before the first change and restored after the last, since wrapping moves the lines on screen.
 */
#include "mainwindow/editorviewoptions.h"

#include "editor/editorview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

constexpr int kDefaultTextMarginRight = 1; // the control's own
// Zero or an unset property means no wrapping at a column.
constexpr const char *kWrapColumnProperty = "tessalineWrapColumn";
constexpr const char *kTrimBlanksProperty = "tessalineTrimBlanks";

// Where the user was in a view: caret, selection and the top document line.
struct ViewPlace
{
    long anchor = 0;
    long caret = 0;
    // A document line, because display line numbers shift as soon as wrapping changes.
    long topLine = 0;
    long xOffset = 0;

    static ViewPlace of(EditorView &view)
    {
        ViewPlace place;
        place.anchor = view.SendScintilla(Sci::SCI_GETANCHOR);
        place.caret = view.SendScintilla(Sci::SCI_GETCURRENTPOS);
        place.topLine = view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                           view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
        place.xOffset = view.SendScintilla(Sci::SCI_GETXOFFSET);
        return place;
    }

    // The selection goes first: SCI_SETSEL scrolls the caret into view, which would undo a scroll
    // position set earlier.
    void restore(EditorView &view) const
    {
        if (view.SendScintilla(Sci::SCI_GETANCHOR) != anchor ||
            view.SendScintilla(Sci::SCI_GETCURRENTPOS) != caret)
            view.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
        const long top =
            view.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(topLine));
        if (view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE) != top)
            view.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
        if (view.SendScintilla(Sci::SCI_GETXOFFSET) != xOffset)
            view.SendScintilla(Sci::SCI_SETXOFFSET, static_cast<unsigned long>(xOffset));
    }
};

// The control wraps only at the window's edge; wrapping at a column narrows the text area by
// a right margin, measured again whenever the view changes its size.
void fitWrapMargin(EditorView &view)
{
    const int column = view.property(kWrapColumnProperty).toInt();
    long right = kDefaultTextMarginRight;
    if (column > 0) {
        // Adds up what lies left of the text: the blank left margin and then each margin's width.
        long used = view.SendScintilla(Sci::SCI_GETMARGINLEFT);
        const long margins = view.SendScintilla(Sci::SCI_GETMARGINS);
        for (long margin = 0; margin < margins; ++margin)
            used +=
                view.SendScintilla(Sci::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(margin));
        // The width of one "n" in the default style stands for a column, so the fit is exact only
        // for fixed-width fonts.
        const long charWidth = view.SendScintilla(
            Sci::SCI_TEXTWIDTH, static_cast<unsigned long>(Sci::STYLE_DEFAULT), "n");
        // With a viewport of 1000 pixels, 60 used, column 80 and 8 pixels a character, the margin
        // is 300. When the column does not fit, the result would be negative, so the default
        // applies and text wraps at the window's edge.
        right = std::max<long>(kDefaultTextMarginRight,
                               view.viewport()->width() - used - column * charWidth);
    }
    if (view.SendScintilla(Sci::SCI_GETMARGINRIGHT) != right)
        view.SendScintilla(Sci::SCI_SETMARGINRIGHT, 0UL, right);
}

// Owned by the view it refers to, so the reference holds for the filter's lifetime.
class WrapMarginFitter : public QObject
{
public:
    explicit WrapMarginFitter(EditorView &view) : QObject(&view), m_view(view)
    {
        // setWrapColumn looks for this name to avoid adding a second filter.
        setObjectName(QStringLiteral("WrapMarginFitter"));
        view.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_view.viewport())
            fitWrapMargin(m_view);
        // The viewport still has to handle its own resize.
        return false;
    }

private:
    EditorView &m_view;
};

void setWrapColumn(EditorView &view, int column)
{
    if (column > 0 && view.findChild<QObject *>(QStringLiteral("WrapMarginFitter"),
                                                Qt::FindDirectChildrenOnly) == nullptr)
        new WrapMarginFitter(view);
    // Must precede fitWrapMargin, which reads the column from the property. A column of 0 makes it
    // put the default margin back, while the filter stays installed.
    view.setProperty(kWrapColumnProperty, column);
    fitWrapMargin(view);
}

bool isBlank(long character)
{
    return character == ' ' || character == '\t';
}

// Without "keep trailing blanks", Enter first removes the blanks before the caret, so the
// line it ends has none; one undo step takes back both.
class BlankTrimmer : public QObject
{
public:
    explicit BlankTrimmer(EditorView &view) : QObject(&view), m_view(view)
    {
        setObjectName(QStringLiteral("BlankTrimmer"));
        view.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent below passes through this filter again; m_forwarding lets that second pass
        // reach the view instead of trimming and forwarding endlessly.
        if (m_forwarding || watched != &m_view || event->type() != QEvent::KeyPress ||
            !m_view.property(kTrimBlanksProperty).toBool() || m_view.isReadOnly())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, so that one is ignored. Other modifiers and a
        // selection leave the key to the view.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || m_view.hasSelectedText())
            return false;
        const long caret = m_view.SendScintilla(Sci::SCI_GETCURRENTPOS);
        const long lineStart = m_view.SendScintilla(
            Sci::SCI_POSITIONFROMLINE,
            static_cast<unsigned long>(m_view.SendScintilla(Sci::SCI_LINEFROMPOSITION, caret)));
        long from = caret;
        // Stops at the line start, so the previous line is never touched. With the line starting
        // at 100, two characters, three blanks and the caret at 105, from ends at 102.
        while (from > lineStart && isBlank(m_view.SendScintilla(
                                       Sci::SCI_GETCHARAT, static_cast<unsigned long>(from - 1))))
            --from;
        if (from == caret)
            return false;
        m_view.beginUndoAction();
        m_view.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), caret - from);
        m_forwarding = true;
        // Delivered synchronously, so the line break lands inside the undo action opened above.
        QCoreApplication::sendEvent(&m_view, event);
        m_forwarding = false;
        m_view.endUndoAction();
        // The view has already had the key; passing it on would insert a second line break.
        return true;
    }

private:
    EditorView &m_view;
    bool m_forwarding = false;
};

// The property holds the opposite of kept. Once installed, the filter stays and does nothing while
// the property is false.
void setTrailingBlanksKept(EditorView &view, bool kept)
{
    if (!kept && view.findChild<QObject *>(QStringLiteral("BlankTrimmer"),
                                           Qt::FindDirectChildrenOnly) == nullptr)
        new BlankTrimmer(view);
    view.setProperty(kTrimBlanksProperty, !kept);
}

} // namespace

void setRightMarginColumn(EditorView &view, int column)
{
    view.setEdgeColumn(column);
    // A positive property shows that wrapping at the margin is on; otherwise only the line moves.
    if (view.property(kWrapColumnProperty).toInt() > 0)
        setWrapColumn(view, column);
}

void applyEditorViewOptions(EditorView &view, const EditorViewOptions &options, int rightMargin)
{
    const ViewPlace place = ViewPlace::of(view);
    view.setEdgeMode(options.rightMarginLine ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
    view.setBackspaceUnindents(options.backspaceUnindents);
    // Without the bound, the caret may move into the empty space past a line's end.
    view.SendScintilla(Sci::SCI_SETVIRTUALSPACEOPTIONS,
                       options.cursorBoundToCharacters
                           ? static_cast<unsigned long>(Sci::SCVS_NONE)
                           : static_cast<unsigned long>(Sci::SCVS_RECTANGULARSELECTION |
                                                        Sci::SCVS_USERACCESSIBLE));
    view.setIndentationsUseTabs(options.useTabs);
    view.setAutoIndent(options.autoIndent);
    view.setCaretLineVisible(options.caretLineHighlight);
    setTrailingBlanksKept(view, options.keepTrailingBlanks);
    // Wrapping at the window and at the right margin share this mode; the column set below tells
    // them apart.
    const QsciScintilla::WrapMode wrap =
        options.wrap == EditorWrap::None ? QsciScintilla::WrapNone : QsciScintilla::WrapWord;
    if (view.wrapMode() != wrap)
        view.setWrapMode(wrap);
    view.setEdgeColumn(rightMargin);
    setWrapColumn(view, options.wrap == EditorWrap::RightMargin ? rightMargin : 0);
    place.restore(view);
}
