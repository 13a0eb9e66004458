/*
 * Turns a syntax scheme's name into a new lexer by searching a constant table from top to bottom.
 * Each row pairs a name with a factory function, so no lexer exists until a row matches, and every
 * successful call builds another one.
 */
#include "editor/schemelexers.h"

#include "editor/vbscriptlexer.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerlua.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexertcl.h>
#include <Qsci/qscilexerxml.h>

#include <QString>

namespace {

// No parent object is passed, which leaves the returned pointer as the lexer's owner.
template <class Lexer> std::unique_ptr<QsciLexer> make()
{
    return std::make_unique<Lexer>();
}

struct SchemeLexer
{
    // The search reads this as Latin-1.
    const char *shortName;
    std::unique_ptr<QsciLexer> (*create)();
};

// Delphi form files are object Pascal text: the Pascal lexer colours them well enough.
const SchemeLexer kSchemeLexers[] = {
    {"HTML", make<QsciLexerHTML>},
    {"PHP", make<QsciLexerHTML>},
    {"JavaScript", make<QsciLexerJavaScript>},
    {"VB", make<VBScriptLexer>},
    {"CSS", make<QsciLexerCSS>},
    {"C", make<QsciLexerCPP>},
    {"CPP", make<QsciLexerCPP>},
    {"DELPHI", make<QsciLexerPascal>},
    {"DFM", make<QsciLexerPascal>},
    {"Lua", make<QsciLexerLua>},
    {"Perl", make<QsciLexerPerl>},
    {"Python", make<QsciLexerPython>},
    {"SQL", make<QsciLexerSQL>},
    {"TCL", make<QsciLexerTCL>},
    {"XML", make<QsciLexerXML>},
};

} // namespace

std::unique_ptr<QsciLexer> createSchemeLexer(std::u16string_view shortName)
{
    // The length is passed because a view need not end in a null.
    const QString name = QString::fromUtf16(shortName.data(), shortName.size());
    for (const SchemeLexer &row : kSchemeLexers) {
        // Whole names are compared: "c" finds C, not CSS or CPP.
        if (name.compare(QLatin1String(row.shortName), Qt::CaseInsensitive) == 0)
            return row.create();
    }
    return nullptr;
}
