#pragma once

#include <cstddef>
#include <string>

namespace validator {

// The tokens of the CSS checker.
enum class CssTokenKind {
    Ident,
    Function,
    AtKeyword,
    Hash,
    String,
    BadString,
    Url,
    Number,
    Percentage,
    Dimension,
    Space,
    Colon,
    Semicolon,
    Comma,
    OpenBrace,
    CloseBrace,
    OpenParen,
    CloseParen,
    OpenBracket,
    CloseBracket,
    Delim,
    Cdo,
    Cdc,
    End,
};

struct CssToken
{
    CssTokenKind kind = CssTokenKind::End;
    size_t start = 0; // offsets into the checked text
    size_t end = 0;
    std::u16string value; // lower-case name, unit or text; the character of a Delim
    bool integer = false;
    double number = 0;
};

} // namespace validator
