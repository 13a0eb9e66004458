#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace validator {

// A forgiving HTML tokenizer over a whole document: it never fails, it only splits. Offsets
// are UTF-16 units into the scanned text.
struct MarkupAttribute
{
    size_t nameStart = 0;
    size_t nameEnd = 0;
    bool hasValue = false;
    size_t valueStart = 0; // without the quotes
    size_t valueEnd = 0;
    char16_t quote = 0; // 0 when unquoted
};

enum class TokenKind { Text, StartTag, EndTag, Comment, Declaration, Processing, RawText };

struct MarkupToken
{
    TokenKind kind = TokenKind::Text;
    size_t start = 0;
    size_t end = 0;
    size_t nameStart = 0;
    size_t nameEnd = 0;
    bool selfClosing = false;
    bool unterminated = false; // the text ended inside the token
    std::vector<MarkupAttribute> attributes;
};

class MarkupScanner
{
public:
    explicit MarkupScanner(std::u16string_view text) : m_text(text) {}
    // False at the end of the text.
    bool next(MarkupToken &token);
    // The lower-case name of a tag token.
    std::u16string name(const MarkupToken &token) const;
    // The same without a copy when the name is written in lower case; otherwise it is lowered
    // into `buffer`.
    std::u16string_view lowerName(const MarkupToken &token, std::u16string &buffer) const;

private:
    void scanTag(MarkupToken &token, bool endTag);
    std::u16string_view m_text;
    size_t m_pos = 0;
    std::u16string m_rawEnd; // "script" etc. while inside a raw text element
};

// Converts offsets of a text to 1-based lines and columns (UTF-16 units).
class LineIndex
{
public:
    explicit LineIndex(std::u16string_view text);
    void position(size_t offset, int32_t &line, int32_t &column) const;
    // The same for offsets met in ascending order: `hint` (0 at first) keeps the line found last.
    void position(size_t offset, int32_t &line, int32_t &column, size_t &hint) const;
    size_t lineStart(int32_t line) const; // offset of a 1-based line
    size_t lineCount() const { return m_starts.size(); }

private:
    std::vector<size_t> m_starts;
};

bool isVoidElement(std::u16string_view lowerName);
bool isKnownElement(std::u16string_view lowerName);
std::u16string toLowerAscii(std::u16string_view text);
// `text` equals `lower` (written in lower case) but for the case of its letters.
bool equalsNoCaseAscii(std::u16string_view text, std::u16string_view lower);

// Decodes character references (named ones of a common table, decimal and hexadecimal).
std::u16string decodeCharacterReferences(std::u16string_view text);

// Rough depth of element nesting, for refusing documents the HTML engine cannot survive.
size_t estimateNestingDepth(std::u16string_view text);

} // namespace validator
