#include "editor/utf16positions.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>

namespace {

using Sci = QsciScintillaBase;

int64_t send(const QsciScintillaBase &control, unsigned int message, unsigned long wParam = 0,
             long lParam = 0)
{
    return control.SendScintilla(message, wParam, lParam);
}

} // namespace

void ensureUtf16LineIndex(const QsciScintillaBase &control)
{
    if (!(send(control, Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16))
        send(control, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
}

int32_t utf16LineStart(const QsciScintillaBase &control, int64_t line)
{
    ensureUtf16LineIndex(control);
    const int64_t lines = send(control, Sci::SCI_GETLINECOUNT);
    // Scintilla asserts on a line past the last one.
    line = std::clamp<int64_t>(line, 0, lines - 1);
    return static_cast<int32_t>(
        send(control, Sci::SCI_INDEXPOSITIONFROMLINE, line, Sci::SC_LINECHARACTERINDEX_UTF16));
}

int32_t utf16UnitsBetween(const QsciScintillaBase &control, int64_t from, int64_t to)
{
    if (to <= from)
        return 0;
    const int64_t firstLine = send(control, Sci::SCI_LINEFROMPOSITION, from);
    const int64_t lastLine = send(control, Sci::SCI_LINEFROMPOSITION, to);
    if (lastLine - firstLine < 2)
        return static_cast<int32_t>(send(control, Sci::SCI_COUNTCODEUNITS, from, to));
    // Over many lines the line index answers without reading the text between, which took
    // a tenth of a second for each edit of megabytes.
    const auto inLine = [&](int64_t line, int64_t position) {
        return utf16LineStart(control, line) +
               static_cast<int32_t>(send(control, Sci::SCI_COUNTCODEUNITS,
                                         send(control, Sci::SCI_POSITIONFROMLINE, line), position));
    };
    return inLine(lastLine, to) - inLine(firstLine, from);
}

int32_t utf16OffsetOfPosition(const QsciScintillaBase &control, int64_t position)
{
    position = std::clamp<int64_t>(position, 0, send(control, Sci::SCI_GETLENGTH));
    const int64_t line = send(control, Sci::SCI_LINEFROMPOSITION, position);
    const int64_t lineStart = send(control, Sci::SCI_POSITIONFROMLINE, line);
    return utf16LineStart(control, line) + utf16UnitsBetween(control, lineStart, position);
}

int64_t positionOfUtf16Offset(const QsciScintillaBase &control, int32_t offset)
{
    ensureUtf16LineIndex(control);
    if (offset <= 0)
        return 0;
    const int64_t line =
        send(control, Sci::SCI_LINEFROMINDEXPOSITION, offset, Sci::SC_LINECHARACTERINDEX_UTF16);
    const int64_t lineStart = send(control, Sci::SCI_POSITIONFROMLINE, line);
    const int32_t units = offset - utf16LineStart(control, line);
    if (units <= 0)
        return lineStart;
    int64_t position = send(control, Sci::SCI_POSITIONRELATIVECODEUNITS, lineStart, units);
    if (position == 0) // past the text: its end
        return send(control, Sci::SCI_GETLINEENDPOSITION, line);
    // Inside a surrogate pair: the position of its character.
    if (utf16UnitsBetween(control, lineStart, position) > units)
        position = send(control, Sci::SCI_POSITIONBEFORE, position);
    return position;
}
