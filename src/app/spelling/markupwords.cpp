/*
 * Walks a page of markup from left to right and hands out its readable words one at a time. next()
 * drives the scan: at a '<' that opens markup it calls skipTag(), at a '&' it tries
 * skipReference(), and from what remains it gathers words. They share m_position, which may pass
 * m_end when a tag reaches beyond it; that simply ends the loop.
 */
#include "app/spelling/markupwords.h"

#include "platform/charclass.h"

#include <algorithm>

namespace {

bool isWordChar(char16_t c)
{
    return isAlphaChar(c) || isDigitChar(c);
}

bool isApostrophe(char16_t c)
{
    return c == u'\'' || c == u'\u2019';
}

bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' ||
           c == u'\u00a0';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Whether text at position starts with the ASCII word, without regard to case.
bool startsWithNoCase(std::u16string_view text, size_t position, std::u16string_view word)
{
    // The position must not lie beyond the text, or this unsigned subtraction would wrap round.
    if (text.size() - position < word.size())
        return false;
    // Lower-cases the text alone, so word has to be given in lower case.
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(text[position + i]) != word[i])
            return false;
    return true;
}

} // namespace

MarkupWords::MarkupWords(std::u16string_view text, int32_t start, int32_t end, bool inTag)
    : m_text(text),
      m_position(std::min(static_cast<size_t>(std::max(start, 0)), text.size())),
      m_end(end < 0 ? text.size() : std::min(static_cast<size_t>(end), text.size()))
{
    // The start may lie behind the tag's '<'; skipTag() copes with that and reads on to the '>'.
    if (inTag)
        skipTag();
}

void MarkupWords::resume(std::u16string_view text, int32_t position, int32_t delta)
{
    m_text = text;
    m_position = std::min(static_cast<size_t>(std::max(position, 0)), text.size());
    // Signed 64-bit arithmetic lets a large deletion go below zero before the clamp. An end of 500
    // with a delta of 3 becomes 503.
    const int64_t end = static_cast<int64_t>(m_end) + delta;
    m_end = static_cast<size_t>(std::clamp<int64_t>(end, 0, static_cast<int64_t>(text.size())));
}

bool MarkupWords::next(TextWord &word)
{
    while (m_position < m_end) {
        const char16_t c = m_text[m_position];
        // In "a < b" a space follows the '<', so it is stepped over like any other character and
        // no tag is skipped.
        if (c == u'<' && m_position + 1 < m_text.size()) {
            const char16_t after = m_text[m_position + 1];
            if (isAsciiLetter(after) || after == u'/' || after == u'!' || after == u'?') {
                skipTag();
                continue;
            }
        }
        // On failure the position has not moved, and the '&' of "AT&T" is stepped over below.
        if (c == u'&' && skipReference())
            continue;
        if (!isWordChar(c)) {
            ++m_position;
            continue;
        }
        const size_t start = m_position;
        size_t end = start + 1;
        while (end < m_end) {
            if (isWordChar(m_text[end])) {
                ++end;
            } else if (isApostrophe(m_text[end]) && end + 1 < m_end && isAlphaChar(m_text[end + 1])) {
                // In "don't" end reaches 3, a letter follows the apostrophe and end becomes 5. In
                // "dogs'" none follows, so the word ends at 4.
                end += 2;
            } else {
                break;
            }
        }
        // Moved before the length test, so that an overlong run is left behind whole and its tail
        // is not taken for a word.
        m_position = end;
        if (end - start > static_cast<size_t>(kLongestWord))
            continue;
        word.offset = static_cast<int32_t>(start);
        word.length = static_cast<int32_t>(end - start);
        return true;
    }
    return false;
}

std::u16string_view MarkupWords::tokenAround(const TextWord &word) const
{
    size_t start = static_cast<size_t>(word.offset);
    size_t end = start + static_cast<size_t>(word.length);
    const auto bound = [](char16_t c) { return isSpace(c) || c == u'<' || c == u'>'; };
    // An address is rarely longer than this; a longer token is judged on its nearer part.
    constexpr size_t kReach = 256;
    const size_t lowest = start > kReach ? start - kReach : 0;
    while (start > lowest && !bound(m_text[start - 1]))
        --start;
    const size_t highest = std::min(m_text.size(), end + kReach);
    while (end < highest && !bound(m_text[end]))
        ++end;
    return m_text.substr(start, end - start);
}

void MarkupWords::skipTag()
{
    // Has to come before the search for '>', which would end a comment such as "<!-- a > b -->"
    // too early.
    if (startsWithNoCase(m_text, m_position, u"<!--")) {
        m_position += 4;
        skipPast(u"-->");
        return;
    }
    size_t nameStart = m_position < m_text.size() && m_text[m_position] == u'<' ? m_position + 1
                                                                               : m_position;
    size_t nameEnd = nameStart;
    while (nameEnd < m_text.size() && isAsciiLetter(m_text[nameEnd]))
        ++nameEnd;
    const std::u16string_view name = m_text.substr(nameStart, nameEnd - nameStart);
    // A '>' inside a quoted value, as in title="a > b", does not end the tag.
    char16_t quote = 0;
    size_t i = nameEnd;
    for (; i < m_text.size(); ++i) {
        const char16_t c = m_text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            break;
        }
    }
    m_position = std::min(i + 1, m_text.size());
    // The size test keeps longer names out, as startsWithNoCase() compares a prefix. "</script>"
    // yields an empty name here, because '/' is no letter, and so does not start another skip.
    if (name.size() == 6 && startsWithNoCase(name, 0, u"script"))
        skipElementContent(u"</script");
    else if (name.size() == 5 && startsWithNoCase(name, 0, u"style"))
        skipElementContent(u"</style");
}

void MarkupWords::skipElementContent(std::u16string_view closing)
{
    while (m_position < m_text.size()) {
        const size_t found = m_text.find(u'<', m_position);
        if (found == std::u16string_view::npos) {
            m_position = m_text.size();
            return;
        }
        // Stops on the '<' of the closing tag, which next() then skips as a tag of its own.
        m_position = found;
        if (startsWithNoCase(m_text, found, closing))
            return;
        ++m_position;
    }
}

void MarkupWords::skipPast(std::u16string_view closing)
{
    const size_t found = m_text.find(closing, m_position);
    // Without a closing mark the rest of the text is passed over.
    m_position = found == std::u16string_view::npos ? m_text.size() : found + closing.size();
}

bool MarkupWords::skipReference()
{
    // "&amp;", "&#233;", "&#x2019;": at most 32 characters up to the ';'.
    size_t i = m_position + 1;
    const size_t limit = std::min(m_text.size(), i + 32);
    if (i < limit && m_text[i] == u'#')
        ++i;
    const size_t first = i;
    while (i < limit && (isAsciiLetter(m_text[i]) || (m_text[i] >= u'0' && m_text[i] <= u'9')))
        ++i;
    // For "&amp;" at 10, first is 11 and i stops on the ';' at 14, so the scan goes on at 15. "&;"
    // fails because nothing stands between.
    if (i == first || i >= limit || m_text[i] != u';')
        return false;
    m_position = i + 1;
    return true;
}

bool MarkupWords::isInsideTag(std::u16string_view text, int32_t position, int32_t lookBack)
{
    const size_t end = std::min(static_cast<size_t>(std::max(position, 0)), text.size());
    const size_t lowest = end > static_cast<size_t>(lookBack) ? end - static_cast<size_t>(lookBack)
                                                             : 0;
    // Walks back to the nearest bracket. In "<p class" position 5 leads to the '<' at 0, and the
    // 'p' behind it makes this a tag.
    for (size_t i = end; i > lowest; --i) {
        if (text[i - 1] == u'>')
            return false;
        if (text[i - 1] == u'<')
            return i < text.size() && (isAsciiLetter(text[i]) || text[i] == u'/' ||
                                       text[i] == u'!' || text[i] == u'?');
    }
    return false;
}
