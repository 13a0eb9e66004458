#include "editor/vbscriptlexer.h"

const char *VBScriptLexer::keywords(int set) const
{
    if (set != 1)
        return nullptr;
    // The lexer compares keywords in lower case.
    return "and as byref byval call case class const dim do each else elseif empty end eqv "
           "erase error exit explicit false for function get goto if imp in is let loop mod new "
           "next not nothing null on option or preserve private property public randomize redim "
           "rem resume select set step sub then to true until wend while with xor";
}

QString VBScriptLexer::description(int style) const
{
    switch (style) {
    case Default:
        return tr("Default");
    case Comment:
        return tr("Comment");
    case Number:
        return tr("Number");
    case Keyword:
        return tr("Keyword");
    case String:
        return tr("String");
    case Preprocessor:
        return tr("Preprocessor");
    case Operator:
        return tr("Operator");
    case Identifier:
        return tr("Identifier");
    case Date:
        return tr("Date");
    case UnclosedString:
        return tr("Unclosed string");
    default:
        return QString();
    }
}

QColor VBScriptLexer::defaultColor(int style) const
{
    switch (style) {
    case Comment:
        return QColor(0x00, 0x7f, 0x00);
    case Number:
    case Date:
        return QColor(0x00, 0x7f, 0x7f);
    case Keyword:
        return QColor(0x00, 0x00, 0x7f);
    case String:
    case UnclosedString:
        return QColor(0x7f, 0x00, 0x7f);
    case Preprocessor:
        return QColor(0x7f, 0x7f, 0x00);
    default:
        return QsciLexer::defaultColor(style);
    }
}

QFont VBScriptLexer::defaultFont(int style) const
{
    QFont font = QsciLexer::defaultFont(style);
    if (style == Comment)
        font.setItalic(true);
    else if (style == Keyword)
        font.setBold(true);
    return font;
}
