/*
 * Keeps red squiggles under misspelled words in the visible part of an editor view. Text changes
 * and scrolling both restart a single-shot timer, and its timeout runs checkLinesInView, which
 * clears the old marks in that range and sets new ones. Words are found in UTF-16 text while
 * Scintilla counts positions in UTF-8 bytes, so the check converts as it walks. Until
 * setEnabled(true) is called, the signals have no effect.
 */
#include "mainwindow/livespelling.h"

#include "app/spelling/markupwords.h"
#include "app/spelling/spellchecker.h"
#include "editor/editorview.h"

#include <QScrollBar>

#include <string>

namespace {

using Sci = QsciScintillaBase;

// Lines read above the first one in view, to know whether it starts inside a tag.
constexpr long kLinesBefore = 20;

// Gives the UTF-8 bytes one UTF-16 unit adds to a position. A surrogate pair takes four bytes,
// counted as 2 + 2 over two calls, so highSurrogate must be carried from unit to unit. For
// example, "a" adds 1, "é" 2 and "€" 3.
size_t utf8Length(char16_t c, bool &highSurrogate)
{
    if (highSurrogate) {
        highSurrogate = false;
        return 2; // the pair's other two bytes
    }
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c >= 0xD800 && c < 0xDC00) {
        highSurrogate = true;
        return 2;
    }
    return 3;
}

} // namespace

LiveSpelling::LiveSpelling(EditorView &view) : QObject(&view), m_view(view)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRestMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkLinesInView(); });
    connect(&m_view, &QsciScintilla::textChanged, this, [this] { schedule(); });
    connect(m_view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { schedule(); });
    defineIndicator();
}

void LiveSpelling::defineIndicator()
{
    m_view.SendScintilla(Sci::SCI_INDICSETSTYLE, kIndicator, Sci::INDIC_SQUIGGLEPIXMAP);
    m_view.SendScintilla(Sci::SCI_INDICSETFORE, kIndicator, QColor(Qt::red));
}

void LiveSpelling::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        m_timer.stop();
        clearAll();
        return;
    }
    schedule();
}

void LiveSpelling::schedule()
{
    // Starting a running timer restarts it, so the wait counts from the latest change.
    if (m_enabled)
        m_timer.start();
}

void LiveSpelling::clearAll()
{
    m_view.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    m_view.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL,
                         m_view.SendScintilla(Sci::SCI_GETLENGTH));
}

int LiveSpelling::checkLinesInView()
{
    // A direct call also replaces a waiting check, so the same lines are not checked twice.
    m_timer.stop();
    SpellChecker *checker = spellChecker();
    if (!m_enabled || checker == nullptr)
        return 0;
    defineIndicator();
    const long firstShown = m_view.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    // SCI_LINESONSCREEN counts complete lines; the extra one covers a line cut off at the bottom.
    const long shown = m_view.SendScintilla(Sci::SCI_LINESONSCREEN) + 1;
    // Wrapping and folding make display lines differ from document lines, so both ends are
    // converted.
    const long firstLine = m_view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, firstShown);
    const long lastLine = m_view.SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, firstShown + shown);
    const long readFrom = std::max(0L, firstLine - kLinesBefore);
    const long readStart = m_view.SendScintilla(Sci::SCI_POSITIONFROMLINE, readFrom);
    const long checkStart = m_view.SendScintilla(Sci::SCI_POSITIONFROMLINE, firstLine);
    const long checkEnd = m_view.SendScintilla(Sci::SCI_GETLINEENDPOSITION, lastLine);
    if (checkEnd <= checkStart)
        return 0;
    const std::u16string text = m_view.text(static_cast<int>(readStart), static_cast<int>(checkEnd))
                                    .toStdU16String();
    const std::u16string before = m_view.text(static_cast<int>(readStart),
                                              static_cast<int>(checkStart))
                                      .toStdU16String();
    // The length of the text above the view, in UTF-16 units, is the index in text where checking
    // starts; checkStart is the same place in bytes.
    const auto start = static_cast<int32_t>(before.size());
    m_view.SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    m_view.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, checkStart, checkEnd - checkStart);

    MarkupWords words(text, start, -1, MarkupWords::isInsideTag(text, start));
    TextWord word;
    size_t unit = static_cast<size_t>(start);
    long position = checkStart;
    bool highSurrogate = false;
    int underlined = 0;
    while (words.next(word)) {
        const std::u16string_view spelling =
            std::u16string_view(text).substr(static_cast<size_t>(word.offset),
                                             static_cast<size_t>(word.length));
        if (checker->isIgnoredBeforeCheck(spelling, words.tokenAround(word)) ||
            checker->isWordAcceptable(spelling) || checker->isIgnoredAfterCheck(spelling))
            continue;
        // Accepted words leave unit and position behind, so this loop first catches up over them
        // and the gaps between. Each unit is measured once in the whole check.
        for (; unit < static_cast<size_t>(word.offset); ++unit)
            position += static_cast<long>(utf8Length(text[unit], highSurrogate));
        const long wordStart = position;
        for (; unit < static_cast<size_t>(word.offset + word.length); ++unit)
            position += static_cast<long>(utf8Length(text[unit], highSurrogate));
        m_view.SendScintilla(Sci::SCI_INDICATORFILLRANGE, wordStart, position - wordStart);
        ++underlined;
    }
    return underlined;
}
