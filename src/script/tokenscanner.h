#pragma once

#include "foundation/strstorew.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class ErrorStoreW;

// Cuts a functions file into tokens: names, numbers, string literals (their
// escapes decoded), operators and punctuation; comments are skipped. White space
// is TAB, LF, CR and SPACE only.
class TokenScanner
{
public:
    struct Token
    {
        std::u16string_view text; // valid until the next call
        uint32_t sourcePos = 0;   // the first character (a literal's opening quote)
        uint32_t scanFlags = 0;   // QvTokenClass::kScan* bits
    };

    // The source must outlive the scanner; errors receives the scanning errors.
    TokenScanner(const StrStoreW &source, ErrorStoreW &errors);

    // The next token; at the end of the text an empty one with kScanLast. False,
    // with the error recorded, for a text that cannot be scanned (or when the
    // record already holds an error).
    bool readToken(Token &token);

private:
    char16_t at(size_t index) const { return index < m_text.size() ? m_text[index] : 0; }
    void skipWhitespace();
    // Skips a comment at the read position; false when there is none. An
    // unterminated block comment records its error.
    bool skipComment();
    size_t scanName(size_t start) const;
    size_t scanNumber(size_t start) const;
    size_t scanOperator(size_t start) const;
    // The end of the literal after its closing quote, or 0 (error recorded).
    size_t scanString(size_t start, Token &token);
    void reportUnknownCharacter(size_t position);

    const StrStoreW &m_source;
    std::u16string_view m_text;
    ErrorStoreW &m_errors;
    size_t m_position = 0; // the read position
    StrStoreW m_decoded;   // a string literal's text with its escapes decoded
};
