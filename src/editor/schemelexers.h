#pragma once

#include <memory>
#include <string_view>

class QObject;
class QsciLexer;

// The lexer that colours a syntax scheme, by the scheme's short name (compared without case):
// HTML and PHP (HTML with embedded CSS, JavaScript, VBScript and PHP), JavaScript, VB, CSS,
// C and CPP, DELPHI and DFM, Lua, Perl, Python, SQL, TCL and XML. Null for plain text: the
// Text File and Rexx schemes, the colour scheme, an empty or unknown name.
std::unique_ptr<QsciLexer> createSchemeLexer(std::u16string_view shortName);
