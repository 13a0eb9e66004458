#pragma once

#include <Qsci/qscilexer.h>

// VBScript colouring: QScintilla has no class for it, but its bundled Scintilla has the
// lexer; this gives that lexer its keywords and style colours.
class VBScriptLexer : public QsciLexer
{
    Q_OBJECT

public:
    // Style numbers of Scintilla's VB lexers.
    enum Style : int {
        Default = 0,
        Comment = 1,
        Number = 2,
        Keyword = 3,
        String = 4,
        Preprocessor = 5,
        Operator = 6,
        Identifier = 7,
        Date = 8,
        UnclosedString = 9,
    };

    explicit VBScriptLexer(QObject *parent = nullptr) : QsciLexer(parent) {}

    const char *language() const override { return "VBScript"; }
    const char *lexer() const override { return "vbscript"; }
    bool caseSensitive() const override { return false; }
    const char *keywords(int set) const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
};
