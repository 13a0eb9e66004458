#include "editor/editorview.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <algorithm>

bool EditorView::moveLayingOutWhereShown(QsciCommand::Command command)
{
    if (SendScintilla(SCI_SELECTIONISRECTANGLE) != 0)
        return false;
    const long end = SendScintilla(SCI_GETLENGTH);
    switch (command) {
    case QsciCommand::PageUp:
    case QsciCommand::PageUpExtend:
    case QsciCommand::PageDown:
    case QsciCommand::PageDownExtend:
        movePage(command == QsciCommand::PageUp || command == QsciCommand::PageUpExtend ? -1 : 1,
                 command == QsciCommand::PageUpExtend || command == QsciCommand::PageDownExtend);
        return true;
    case QsciCommand::DocumentStart:
    case QsciCommand::DocumentStartExtend:
        placeCaret(0, command == QsciCommand::DocumentStartExtend);
        break;
    case QsciCommand::DocumentEnd:
    case QsciCommand::DocumentEndExtend:
        placeCaret(end, command == QsciCommand::DocumentEndExtend);
        break;
    default:
        return false;
    }
    scrollCaretIntoLaidOutView();
    // The column a later move up or down keeps, as after the control's own move.
    SendScintilla(SCI_CHOOSECARETX);
    return true;
}

void EditorView::movePage(int direction, bool extend)
{
    const long shown = std::max(1L, SendScintilla(SCI_LINESONSCREEN));
    const long page = std::max(1L, shown - 1);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The page goes from the screen the caret is on.
    scrollCaretIntoLaidOutView();
    const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long row = screenLineOf(caret) - top;
    const long x = caret == m_pageMoveCaret
                       ? m_pageMoveX
                       : SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret);
    // Laid out, the lines a page up passes over take more screen lines than counted before:
    // the top line is found again among them and the page counted from there.
    const long topLine = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(top));
    const long topSubLine =
        top - SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(topLine));
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  static_cast<unsigned long>(std::max(0L, top + direction * page)));
    layOutShownLines();
    const long topNow =
        SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(topLine)) + topSubLine;
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  static_cast<unsigned long>(std::max(0L, topNow + direction * page)));
    layOutShownLines();
    // The caret goes a page too, also where the view could not (at either end of the text).
    const long newTop = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long lineHeight = std::max(1L, SendScintilla(SCI_TEXTHEIGHT, 0UL));
    const long target = topNow + row + direction * page;
    placeCaret(SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x),
                             (target - newTop) * lineHeight),
               extend);
    scrollCaretIntoLaidOutView();
    m_pageMoveCaret = SendScintilla(SCI_GETCURRENTPOS);
    m_pageMoveX = x;
}

void EditorView::placeCaret(long position, bool extend)
{
    // Unlike the keys' moves, neither scrolls, so the control lays out nothing to place it.
    if (extend)
        SendScintilla(SCI_SETCURRENTPOS, static_cast<unsigned long>(position));
    else
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(position));
}

void EditorView::scrollCaretIntoLaidOutView()
{
    const long shown = std::max(1L, SendScintilla(SCI_LINESONSCREEN));
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The caret's screen line is counted among lines laid out only once the first scroll has
    // shown them: the next pass counts again.
    for (int pass = 0; pass < 4; ++pass) {
        layOutShownLines();
        const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
        const long line = screenLineOf(caret);
        long wanted = top;
        if (line < top)
            wanted = line;
        else if (line >= top + shown)
            wanted = line - (shown - 1);
        if (wanted == top)
            return;
        SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::max(0L, wanted)));
    }
    layOutShownLines();
}

void EditorView::layOutShownLines()
{
    // The control lays out the lines on screen as it paints them, and lays out nothing else
    // short of the whole text: a paint of one pixel lays them out.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    m_layingOutOnly = true;
    viewport()->render(&pixel, QPoint(), QRegion(0, 0, 1, 1));
    m_layingOutOnly = false;
}

long EditorView::screenLineOf(long position) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long lineHeight = std::max(1L, SendScintilla(SCI_TEXTHEIGHT, 0UL));
    const long subLine = (SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position) -
                          SendScintilla(SCI_POINTYFROMPOSITION, 0UL, lineStart)) /
                         lineHeight;
    return SendScintilla(SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)) + subLine;
}
