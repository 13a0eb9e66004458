/*
 * Cuts script source into tokens, one for each readToken call, moving m_position forward through
 * the text. A call skips white space and comments, picks a scan function by the first character
 * and stores the piece as the token's text. Faults go to the shared error store, and while an
 * error stands there readToken refuses to go on. Token texts are views, so they depend on the
 * source or, for literals with escapes, on the scanner's decode buffer.
 */
#include "script/tokenscanner.h"

#include "script/qvtoken.h"

#include "foundation/errorstorew.h"
#include "platform/charclass.h"

namespace {

using QvToken::QvTokenClass;

bool isScriptSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isNameStart(char16_t c)
{
    return c == u'_' || isAlphaChar(c);
}

bool isNameChar(char16_t c)
{
    return c == u'_' || isDigitChar(c) || isAlphaChar(c);
}

// Operators, longest first within each starting character.
constexpr std::u16string_view kOperators[] = {
    u"===", u"!==", u"<<=", u">>=", u"==", u"=>", u"!=", u"<=", u"<>", u"<<", u">=", u">>",
    u"&&",  u"&=",  u"||",  u"|=",  u"++", u"+=", u"--", u"-=", u"*=", u"/=", u"%=", u"^=",
    u"=",   u"!",   u"<",   u">",   u"&",  u"|",  u"+",  u"-",  u"*",  u"/",  u"%",  u"^",
};

constexpr std::u16string_view kSingleTokens = u"#$(),:;@[]{}.";

} // namespace

// m_text views the source, which must outlive the scanner and stay unchanged while tokens are in
// use.
TokenScanner::TokenScanner(const StrStoreW &source, ErrorStoreW &errors)
    : m_source(source), m_text(source.view()), m_errors(errors)
{
}

void TokenScanner::skipWhitespace()
{
    while (m_position < m_text.size() && isScriptSpace(m_text[m_position]))
        ++m_position;
}

bool TokenScanner::skipComment()
{
    if (at(m_position) != u'/')
        return false;
    if (at(m_position + 1) == u'/') {
        // Stops at the first of either line-break character; in a CR LF pair the LF is left for
        // the white-space skipping that follows.
        const size_t lineEnd = m_text.find_first_of(u"\r\n", m_position + 2);
        // The one line-break character goes with the comment.
        m_position = lineEnd == std::u16string_view::npos ? m_text.size() : lineEnd + 1;
        return true;
    }
    if (at(m_position + 1) != u'*')
        return false;
    const size_t close = m_text.find(u"*/", m_position + 2);
    if (close == std::u16string_view::npos) {
        m_errors.setError(98081601, u"cannot find the end of a comment; looking for '*/'");
        m_position = m_text.size();
        // False ends the caller's loop just as "no comment" does, so the caller has to check the
        // error store afterwards.
        return false;
    }
    m_position = close + 2;
    return true;
}

bool TokenScanner::readToken(Token &token)
{
    token = Token();
    if (m_errors.hasError())
        return false;
    // A comment may be followed by white space and another comment, so both are skipped in turn
    // until no comment is found.
    do {
        skipWhitespace();
    } while (skipComment());
    if (m_errors.hasError())
        return false;
    const size_t start = m_position;
    token.sourcePos = static_cast<uint32_t>(start);
    const char16_t c = at(start);
    size_t end = start;
    if (start >= m_text.size()) {
        // The end of the source is no failure: it gives an empty token that is flagged as the last
        // one below.
        end = start;
    } else if (isNameStart(c)) {
        end = scanName(start);
    } else if (isDigitChar(c) || (c == u'.' && isDigitChar(at(start + 1)))) {
        // Tested before the single tokens, so that ".5" is one number while the "." in "a.b"
        // stands alone.
        end = scanNumber(start);
    } else if (c == u'"' || c == u'\'') {
        end = scanString(start, token);
        // 0 can only mean failure here, because a closed literal ends at least two characters
        // after its start.
        if (end == 0)
            return false;
    } else if (kSingleTokens.find(c) != std::u16string_view::npos) {
        end = start + 1;
    } else {
        end = scanOperator(start);
        if (end == start) {
            reportUnknownCharacter(start);
            return false;
        }
    }
    // scanString has already set a literal's text, without its quotes; slicing here would bring
    // the quotes back.
    if ((token.scanFlags & QvTokenClass::kScanStringLiteral) == 0)
        token.text = m_text.substr(start, end - start);
    m_position = end;
    // Looks ahead over white space only. In "a; // end" the ";" is not flagged as last; the next
    // call passes the comment and returns an empty token that is.
    skipWhitespace();
    if (m_position >= m_text.size())
        token.scanFlags |= QvTokenClass::kScanLast;
    return true;
}

size_t TokenScanner::scanName(size_t start) const
{
    size_t end = start + 1;
    while (end < m_text.size() && isNameChar(m_text[end]))
        ++end;
    return end;
}

size_t TokenScanner::scanNumber(size_t start) const
{
    // No digit is required after the mark, so a bare "0x" is a token too, and "0xFFg" ends before
    // the "g".
    if (at(start) == u'0' && (at(start + 1) == u'x' || at(start + 1) == u'X')) {
        size_t end = start + 2;
        while (isHexDigitChar(at(end)))
            ++end;
        return end;
    }
    // Digits and points in any number, and one exponent mark with an optional sign.
    size_t end = start;
    // Allows one exponent mark: "1.5e+3e2" stops before the second "e" and yields "1.5e+3",
    // leaving "e2" to be read as a name. The form is not checked, so "1.2.3" is one token.
    bool exponent = false;
    for (;;) {
        const char16_t c = at(end);
        if (isDigitChar(c) || c == u'.') {
            ++end;
        } else if ((c == u'e' || c == u'E') && !exponent) {
            exponent = true;
            ++end;
            if (at(end) == u'+' || at(end) == u'-')
                ++end;
        } else {
            return end;
        }
    }
}

size_t TokenScanner::scanOperator(size_t start) const
{
    const std::u16string_view rest = m_text.substr(start);
    for (std::u16string_view op : kOperators) {
        // The first match wins, which is why longer operators must precede their prefixes: "<<="
        // would otherwise be read as "<<" and "=". Near the end of the text substr is shorter and
        // simply does not match.
        if (rest.substr(0, op.size()) == op)
            return start + op.size();
    }
    return start;
}

size_t TokenScanner::scanString(size_t start, Token &token)
{
    const char16_t quote = m_text[start];
    size_t end = start + 1;
    bool escaped = false;
    while (end < m_text.size() && m_text[end] != quote) {
        if (m_text[end] == u'\\') {
            escaped = true;
            // With a backslash as the last character, end runs one past the text; the >= test
            // after the loop covers that.
            ++end; // the next character belongs to the literal, whatever it is
        }
        ++end;
    }
    if (end >= m_text.size()) {
        m_errors.setError(98012904, u"missing closing quotation mark for a string");
        return 0;
    }
    token.scanFlags = QvTokenClass::kScanStringLiteral;
    if (quote == u'"')
        token.scanFlags |= QvTokenClass::kScanDoubleQuoted;
    const std::u16string_view body = m_text.substr(start + 1, end - start - 1);
    if (!escaped) {
        token.text = body;
    } else {
        // The text now lives in m_decoded, which the next literal with escapes overwrites, so a
        // caller must use or copy it before then. A literal without escapes views the source and
        // has no such limit.
        m_decoded.setStringAndStringLength(body.data(), static_cast<int>(body.size()));
        m_decoded.unescapeBackslashes(quote == u'"' ? 0 : 1);
        token.text = m_decoded.view();
    }
    return end + 1;
}

void TokenScanner::reportUnknownCharacter(size_t position)
{
    StrStoreW context;
    // m_position stays where the token began, and the error set below makes later readToken calls
    // return false.
    m_source.getContextExcerpt(context, static_cast<int>(position), 1);
    StrStoreW message(u"cannot determine token type in source \"");
    message.append(context);
    message.appendChar(u'"');
    m_errors.setError(98012905, message.getString());
}
