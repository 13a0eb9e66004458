/*
 * Folds and unfolds parts of an editor by sending Scintilla messages line by line. The commands
 * choose a range of lines and its outermost depth, and foldRange walks that range and sets the
 * headers it finds. The commands that start at the caret first look up the header of its fold;
 * foldHere falls back to the whole document when there is none.
 */
#include "mainwindow/folding.h"

#include <Qsci/qsciscintilla.h>

namespace {

using Sci = QsciScintillaBase;

long levelOf(QsciScintilla &view, long line)
{
    return view.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line));
}

bool isHeader(long level)
{
    return (level & Sci::SC_FOLDLEVELHEADERFLAG) != 0;
}

// The level value carries flag bits beside the depth, so depths are compared only after masking.
long depthOf(long level)
{
    return level & Sci::SC_FOLDLEVELNUMBERMASK;
}

void setFolded(QsciScintilla &view, long line, FoldAction action)
{
    const bool expanded = action == FoldAction::Unfold;
    // The message goes out only when the state differs, so a fold already in the wanted state is
    // left alone.
    if ((view.SendScintilla(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(line)) != 0) !=
        expanded)
        view.SendScintilla(
            Sci::SCI_FOLDLINE, static_cast<unsigned long>(line),
            static_cast<long>(expanded ? Sci::SC_FOLDACTION_EXPAND : Sci::SC_FOLDACTION_CONTRACT));
}

// The headers of lines first .. last (inclusive) whose depth is at least the range's; with
// TopOnly only those at the range's outermost depth.
void foldRange(QsciScintilla &view, long first, long last, long outerDepth, FoldAction action,
               FoldDepth depth)
{
    // The walk goes by document line, visible or not, so nested headers are reached even after
    // their outer fold was contracted.
    for (long line = first; line <= last; ++line) {
        const long level = levelOf(view, line);
        if (!isHeader(level) || depthOf(level) < outerDepth)
            continue;
        if (depth == FoldDepth::EveryLevel || depthOf(level) == outerDepth)
            setFolded(view, line, action);
    }
}

long caretLine(QsciScintilla &view)
{
    return view.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                              view.SendScintilla(Sci::SCI_GETCURRENTPOS));
}

// The header of the fold that holds the line: the line itself when it is a header, else its
// parent; -1 outside every fold.
long foldHolding(QsciScintilla &view, long line)
{
    if (isHeader(levelOf(view, line)))
        return line;
    return view.SendScintilla(Sci::SCI_GETFOLDPARENT, static_cast<unsigned long>(line));
}

} // namespace

void foldDocument(QsciScintilla &view, FoldAction action, FoldDepth depth)
{
    const long lines = view.SendScintilla(Sci::SCI_GETLINECOUNT);
    foldRange(view, 0, lines - 1, Sci::SC_FOLDLEVELBASE, action, depth);
}

bool foldCurrentTop(QsciScintilla &view)
{
    const long header = foldHolding(view, caretLine(view));
    if (header < 0)
        return false;
    // A fold that is already contracted stays so, and the result is still true.
    setFolded(view, header, FoldAction::Fold);
    return true;
}

void foldHere(QsciScintilla &view, FoldAction action, FoldDepth depth)
{
    const long header = foldHolding(view, caretLine(view));
    if (header < 0) {
        foldDocument(view, action, depth);
        return;
    }
    const long last =
        view.SendScintilla(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(header), -1L);
    // Starting below the header leaves the holding fold itself as it is. With the header at depth
    // 1024 the outermost depth is 1025: TopOnly takes the headers at 1025, EveryLevel the deeper
    // ones too.
    foldRange(view, header + 1, last, depthOf(levelOf(view, header)) + 1, action, depth);
}
