/*
 * Edits and takes apart the text of a StrStoreW: replacing, trimming, filtering, changing case,
 * cutting ranges and reading tokens. Some edits shorten the buffer in place through removeLast;
 * others build a second store and move it over the first. The views they read from point into the
 * string's own buffer, so a view must not be used once its string has been changed. The helpers at
 * the top hold the shared loops, and the methods choose the character class, mode or start index.
 */
#include "foundation/strstorew.h"

#include "platform/charclass.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

using View = std::u16string_view;

View viewOf(const char16_t *text)
{
    return text ? View(text, textLength(text)) : View();
}

// The caller must make sure that find.size() units are left at index, since the comparison without
// case works on bare pointers and has no end of text to stop at.
bool matchesAt(View text, size_t index, View find, bool caseSensitive)
{
    if (caseSensitive)
        return text.compare(index, find.size(), find) == 0;
    return compareNoCaseN(text.data() + index, find.data(), find.size()) == 0;
}

// Replaces occurrences of find from index `from` on; the string changes only
// when something was found.
int replaceOccurrences(StrStoreW &s, size_t from, View find, View replacement, bool caseSensitive,
                       bool onlyFirst)
{
    const View text = s.view();
    // An empty find would match everywhere without moving on, and a find longer than the text
    // would make the unsigned subtraction in the loop wrap.
    if (find.empty() || from >= text.size() || find.size() > text.size())
        return 0;
    std::optional<StrStoreW> result;
    int count = 0;
    size_t copied = 0;
    size_t i = from;
    while (i <= text.size() - find.size()) {
        if (!matchesAt(text, i, find, caseSensitive)) {
            ++i;
            continue;
        }
        // The result is created at the first hit, so a search without one allocates nothing here.
        // It is sized for a single replacement: a text of 10, a find of 2 and a replacement of 5
        // ask for 14.
        if (!result)
            result.emplace(0, text.size() + replacement.size() - find.size() + 1);
        // `copied` starts at 0, not at `from`, so the text before the start index is carried over
        // as well.
        result->append(text.substr(copied, i - copied));
        result->append(replacement);
        ++count;
        // The search goes on behind the match, so replacements are not searched again and matches
        // don't overlap: "aa" to "b" turns "aaa" into "ba" with a count of 1.
        i += find.size();
        copied = i;
        if (onlyFirst)
            break;
    }
    if (count == 0)
        return 0;
    result->append(text.substr(copied));
    // Up to here s is unchanged, so find and replacement may themselves point into its text.
    s = std::move(*result);
    return count;
}

template <class IsSpace> void trimWith(StrStoreW &s, int mode, IsSpace isSpace)
{
    const View text = s.view();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    // Any other mode trims the front alone.
    if (mode == StrStoreW::kTrimBoth) {
        while (end > begin && isSpace(text[end - 1]))
            --end;
    }
    // This has to be tested first: in a text of nothing but spaces begin is above 0 too, yet there
    // is nothing left to copy.
    if (begin == end) {
        s.removeLast(static_cast<int>(text.size()));
    } else if (begin > 0) {
        s = StrStoreW(text.substr(begin, end - begin)); // an exact buffer
    } else {
        s.removeLast(static_cast<int>(text.size() - end));
    }
}

template <class IsSpace> void trimRightWith(StrStoreW &s, IsSpace isSpace)
{
    const View text = s.view();
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    s.removeLast(static_cast<int>(text.size() - end));
}

// Keeps the units `keep` accepts, building the result in one allocation.
template <class Keep> void filterUnits(StrStoreW &s, Keep keep)
{
    // A string without a buffer stays without one.
    if (s.data() == nullptr)
        return;
    StrStoreW result(0, size_t(s.getLength()) + 1);
    for (char16_t c : s.view()) {
        if (keep(c))
            result.appendChar(c);
    }
    s = std::move(result);
}

// Removes the first n units in place (0 < n < length).
void removeFirst(StrStoreW &s, uint32_t n)
{
    char16_t *text = s.data();
    // Source and target overlap, hence memmove. With n = 2, "abcdef" becomes "cdefef", and
    // removeLast then drops the two stale units at the end.
    std::memmove(text, text + n, (s.getLength() - n) * sizeof(char16_t));
    s.removeLast(static_cast<int>(n));
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

// What a range assignment of n units tells unAllocate it needs.
uint32_t giveBackNeed(size_t n)
{
    // An empty range asks for 1 and five units ask for 7; the cap keeps the cast to 32 bits from
    // wrapping.
    return n == 0 ? 1 : static_cast<uint32_t>(std::min<size_t>(n + 2, UINT32_MAX));
}

int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

int StrStoreW::replaceChar(char16_t from, char16_t to)
{
    // A 0 would end the text early, so it is never written.
    if (from == 0 || to == 0 || from == to || m_string == nullptr)
        return 0;
    int count = 0;
    for (uint32_t i = 0; i < m_length; ++i) {
        if (m_string[i] == from) {
            m_string[i] = to;
            ++count;
        }
    }
    return count;
}

// A null replacement counts as empty, so the matches are deleted. Returns the number of
// replacements made.
int StrStoreW::replaceAll(const char16_t *find, const char16_t *replacement, bool caseSensitive,
                          bool onlyFirst)
{
    return replaceOccurrences(*this, 0, viewOf(find), viewOf(replacement), caseSensitive,
                              onlyFirst);
}

int StrStoreW::replaceAllFrom(const StrStoreW &find, const char16_t *replacement,
                              int replacementLength, bool caseSensitive, int from, bool onlyFirst)
{
    View with = viewOf(replacement);
    // A negative length means the replacement runs up to its terminator; with a length given, it
    // is taken as it is, zeros included.
    if (replacement != nullptr && replacementLength >= 0)
        with = View(replacement, static_cast<size_t>(replacementLength));
    return replaceOccurrences(*this, from < 0 ? 0 : static_cast<size_t>(from), find.view(), with,
                              caseSensitive, onlyFirst);
}

// Returns 1 when a match was replaced, 0 when there was none, and -1 when there is nothing to look
// for.
int StrStoreW::replaceLast(const char16_t *find, const char16_t *replacement)
{
    const View wanted = viewOf(find);
    if (wanted.empty())
        return -1;
    if (isEmpty())
        return 0;
    const int index = findLast(getString(), find, 0);
    if (index < 0)
        return 0;
    const View text = view();
    StrStoreW result(0, text.size() + textLength(replacement) + 1);
    result.append(text.substr(0, static_cast<size_t>(index)));
    result.append(viewOf(replacement));
    result.append(text.substr(static_cast<size_t>(index) + wanted.size()));
    *this = std::move(result);
    return 1;
}

// Returns source itself, and leaves destination alone, when source is null or has no double quote.
// Otherwise a"b becomes a""b in destination, and the returned pointer is valid only as long as
// that text.
const char16_t *StrStoreW::doubleQuotes(StrStoreW &destination, const char16_t *source)
{
    const View text = viewOf(source);
    if (source == nullptr || text.find(u'"') == View::npos)
        return source;
    StrStoreW result(0, text.size() + static_cast<size_t>(countChar(source, u'"')) + 1);
    for (char16_t c : text) {
        if (c == u'"')
            result.appendChar(u'"');
        result.appendChar(c);
    }
    // Stored only now, so source may point into destination's own text.
    destination = std::move(result);
    return destination.getString();
}

void StrStoreW::trim(int mode)
{
    trimWith(*this, mode, isSpaceChar);
}

void StrStoreW::trimAsciiWhitespace(int mode)
{
    trimWith(*this, mode, isAsciiSpace);
}

void StrStoreW::trimRight()
{
    trimRightWith(*this, isSpaceChar);
}

void StrStoreW::trimRightAsciiWhitespace()
{
    trimRightWith(*this, isAsciiSpace);
}

// Only a string that starts with a double quote is changed, and whatever follows the closing quote
// is dropped: "ab"cd becomes ab.
bool StrStoreW::unquote()
{
    const View text = view();
    if (text.empty() || text[0] != u'"')
        return false;
    const size_t close = text.find(u'"', 1);
    if (close == View::npos)
        return false;
    // With the closing quote at index 3 the inner text is 2 units long. The source lies in this
    // string's own buffer, so setStringAndStringLength has to cope with that.
    setStringAndStringLength(m_string + 1, static_cast<int>(close - 1));
    return true;
}

void StrStoreW::removeNonPrintable()
{
    filterUnits(*this, isPrintChar);
}

void StrStoreW::keepLetters()
{
    // U+00C0 to U+017F is taken as one block: the accented Latin letters, along with the signs ×
    // and ÷ that lie among them.
    filterUnits(*this, [](char16_t c) { return isAlphaChar(c) || (c >= 0xC0 && c <= 0x17F); });
}

void StrStoreW::keepLettersAndDigits()
{
    filterUnits(*this, [](char16_t c) {
        return isAlphaChar(c) || isDigitChar(c) || (c >= 0xC0 && c <= 0x17F);
    });
}

// Returns the number of tags opened. A '>' inside a quoted attribute doesn't end the tag, so a<b
// title=">">c becomes ac with a count of 1. If a tag is not closed, the rest of the text is
// dropped.
int StrStoreW::stripTags()
{
    if (m_string == nullptr)
        return 0;
    StrStoreW result(0, size_t(m_length) + 1);
    int tags = 0;
    bool inTag = false;
    char16_t quote = 0;
    for (char16_t c : view()) {
        if (!inTag) {
            if (c == u'<') {
                inTag = true;
                ++tags;
            } else {
                result.appendChar(c);
            }
        } else if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == u'>') {
            inTag = false;
        }
    }
    *this = std::move(result);
    return tags;
}

// Each run of white space becomes one space, or nothing with kCollapseRemove. With
// kCollapseKeepQuoted, quoted parts are copied as they are.
void StrStoreW::collapseWhitespace(uint32_t flags)
{
    if (m_string == nullptr)
        return;
    const bool keepQuoted = flags & kCollapseKeepQuoted;
    const View text = view();
    StrStoreW result(0, text.size() + 1);
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (keepQuoted && isQuote(c)) {
            const size_t close = text.find(c, i + 1);
            // A quote that isn't closed protects everything up to the end of the text.
            const size_t stop = close == View::npos ? text.size() : close + 1;
            result.append(text.substr(i, stop - i));
            i = stop;
        } else if (isSpaceChar(c)) {
            if ((flags & kCollapseRemove) == 0)
                result.appendChar(u' ');
            while (i < text.size() && isSpaceChar(text[i]))
                ++i;
        } else {
            const size_t start = i;
            // The unit at i is neither a space nor a protected quote here, so this loop moves on
            // by at least one and the outer loop can't stall.
            while (i < text.size() && !isSpaceChar(text[i]) && !(keepQuoted && isQuote(text[i])))
                ++i;
            result.append(text.substr(start, i - start));
        }
    }
    *this = std::move(result);
}

int StrStoreW::toLower(char16_t *text)
{
    int count = 0;
    for (; text != nullptr && *text != 0; ++text) {
        // Counted before the write, because the converted character would no longer pass the test.
        count += isUpperChar(*text);
        *text = toLowerChar(*text);
    }
    return count;
}

int StrStoreW::toUpper(char16_t *text)
{
    int count = 0;
    for (; text != nullptr && *text != 0; ++text) {
        count += isLowerChar(*text);
        *text = toUpperChar(*text);
    }
    return count;
}

int StrStoreW::swapCase()
{
    int count = 0;
    for (uint32_t i = 0; i < m_length; ++i) {
        const char16_t c = m_string[i];
        char16_t swapped = c;
        if (isUpperChar(c))
            swapped = toLowerChar(c);
        else if (isLowerChar(c))
            swapped = toUpperChar(c);
        // A letter whose other case is the same unit is not counted, so the result is the number
        // of units really changed.
        if (swapped != c) {
            m_string[i] = swapped;
            ++count;
        }
    }
    return count;
}

void StrStoreW::capitalizeWords(char16_t *text)
{
    while (text != nullptr && *text != 0) {
        while (*text != 0 && isSpaceChar(*text))
            ++text;
        if (*text == 0)
            break;
        // The first unit decides for the whole word: "hELLO" becomes "Hello", but "3ABC" stays
        // because it doesn't start with a letter.
        const bool letter = isAlphaChar(*text);
        if (letter)
            *text = toUpperChar(*text);
        for (++text; *text != 0 && !isSpaceChar(*text); ++text) {
            if (letter && isAlphaChar(*text))
                *text = toLowerChar(*text);
        }
    }
}

// Drops the first c and all that follows, and returns the new length: "a=b" cut at '=' leaves "a"
// and gives 1. Returns -1 when c is 0 or not found.
int StrStoreW::cutAtChar(char16_t c)
{
    const size_t index = c == 0 ? View::npos : view().find(c);
    if (index == View::npos)
        return -1;
    removeLast(static_cast<int>(m_length - index));
    return static_cast<int>(index);
}

int StrStoreW::removeLastCharIf(char16_t c)
{
    if (m_length == 0 || c == 0 || m_string[m_length - 1] != c)
        return 0;
    removeLast(1);
    return 1;
}

int StrStoreW::removeFromEnds(int n, uint32_t flags)
{
    // This flag takes precedence and ignores n. "| |x" loses 3 units, while a string of only bars
    // and spaces is left alone and gives 0.
    if (flags & kRemoveLeadingBars) {
        uint32_t run = 0;
        while (run < m_length && (m_string[run] == u' ' || m_string[run] == u'|'))
            ++run;
        if (run == 0 || run == m_length)
            return 0;
        removeFirst(*this, run);
        return static_cast<int>(run);
    }
    if ((flags & (kRemoveLast | kRemoveFirst)) == 0 || n < 1)
        return 0;
    // Removing the whole length or more empties the string and returns its old length. It also
    // ensures that removeFirst gets an n below the length.
    if (static_cast<uint32_t>(n) >= m_length) {
        const int old = static_cast<int>(m_length);
        removeLast(old);
        return old;
    }
    // With both flags set, the end wins.
    if (flags & kRemoveLast)
        removeLast(n);
    else
        removeFirst(*this, static_cast<uint32_t>(n));
    return n;
}

int StrStoreW::removeSuffixNoCaseN(const char16_t *suffix, int n)
{
    // n must be the suffix's full length. The check against m_length comes first and keeps the
    // pointer below from starting before the text.
    if (n < 1 || static_cast<uint32_t>(n) > m_length || textLength(suffix) != size_t(n))
        return 0;
    if (compareNoCaseN(m_string + m_length - n, suffix, static_cast<size_t>(n)) != 0)
        return 0;
    removeLast(n);
    return n;
}

int StrStoreW::removeSuffixNoCase(const char16_t *suffix)
{
    return removeSuffixNoCaseN(suffix, clampToInt(static_cast<int64_t>(textLength(suffix))));
}

int StrStoreW::removeSuffixStoreNoCase(const StrStoreW &suffix)
{
    return removeSuffixNoCaseN(suffix.getString(), static_cast<int>(suffix.getLength()));
}

// `end` points at the last unit wanted, not past it, and a 0 ends the range early. A null pointer
// or an end before start gives an empty string.
void StrStoreW::setRange(const char16_t *start, const char16_t *end)
{
    size_t count = 0;
    if (start != nullptr && end != nullptr && end >= start)
        count = static_cast<size_t>(end - start) + 1;
    size_t n = 0;
    while (n < count && start[n] != 0)
        ++n;
    // Copied first: the range may lie in this string's own buffer.
    const std::u16string range(start ? start : u"", n);
    unAllocate(giveBackNeed(n));
    removeLast(static_cast<int>(m_length));
    append(range);
}

void StrStoreW::setRangeA(const char *start, const char *end)
{
    size_t n = 0;
    if (start != nullptr) {
        // A null end means up to the terminator here, whereas setRange takes it as an empty range.
        const size_t limit = end == nullptr ? std::strlen(start)
                             : end >= start ? static_cast<size_t>(end - start) + 1
                                            : 0;
        while (n < limit && start[n] != 0)
            ++n;
    }
    const std::string range(start ? start : "", n);
    unAllocate(giveBackNeed(n));
    removeLast(static_cast<int>(m_length));
    appendA(range.c_str(), static_cast<int>(range.size()));
}

// Both indexes are inclusive: 2 to 3 of "abcdef" gives "cd". An end of -1 or past the text means
// the last unit. source may be this string, because setRange copies before it clears.
void StrStoreW::setFromRange(const StrStoreW &source, int start, int end)
{
    const int length = static_cast<int>(source.getLength());
    if (start < 0)
        start = 0;
    if (end == -1 || end >= length)
        end = length - 1;
    if (start >= length || end < start) {
        setRange(nullptr, nullptr);
        return;
    }
    setRange(source.getString() + start, source.getString() + end);
}

void StrStoreW::mid(StrStoreW &destination, int start, int count, int mode) const
{
    const int64_t length = m_length;
    // 64-bit values keep start plus count from overflowing.
    int64_t from = start;
    int64_t n = count;
    if (from < 0) {
        if (n >= 0) {
            // Units asked for before the start of the text use up the count: start -3 with count 5
            // gives the first 2 units. The result is held at 0, since a negative count means "to
            // the end" below.
            n += from;
            if (n < 0)
                n = 0;
        }
        from = 0;
    }
    std::u16string piece;
    if (from < length) {
        if (n < 0 || from + n > length)
            n = length - from;
        piece.assign(view().substr(static_cast<size_t>(from), static_cast<size_t>(n)));
    }
    if (mode == kMidDropLineBreaks) {
        std::erase_if(piece, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    } else if (mode == kMidLineBreaksToSpace) {
        std::u16string joined;
        for (size_t i = 0; i < piece.size(); ++i) {
            const bool lineBreak = piece[i] == u'\r' || piece[i] == u'\n';
            joined.push_back(lineBreak ? u' ' : piece[i]);
            // A CR LF pair gives a single space, so "a\r\nb" becomes "a b".
            if (piece[i] == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n')
                ++i;
        }
        piece.swap(joined);
    }
    destination.setStringAndStringLength(piece.c_str(), static_cast<int>(piece.size()));
}

void StrStoreW::copyRangePrintable(StrStoreW &destination, int start, int end) const
{
    destination.setFromRange(*this, start, end);
    destination.removeNonPrintable();
}

void StrStoreW::getContextExcerpt(StrStoreW &output, int start, int count) const
{
    constexpr int kContext = 40;
    StrStoreW result;
    StrStoreW piece;
    // Near the start, mid shortens the lead-in by itself: start 10 asks for 40 units from -30 and
    // gets the first 10.
    mid(piece, clampToInt(int64_t(start) - kContext), kContext, kMidLineBreaksToSpace);
    result.append(piece);
    result.append(u" [[[ ");
    mid(piece, start, count, kMidLineBreaksToSpace);
    result.append(piece);
    result.append(u" ]]] ");
    mid(piece, clampToInt(int64_t(start) + count), kContext, kMidLineBreaksToSpace);
    result.append(piece);
    // Runs after line breaks have become spaces; otherwise words parted only by a line break could
    // run together.
    result.removeNonPrintable();
    output = std::move(result);
}

// The sign picks the end that is kept, and the size includes the dots: "abcdefgh" gives "ab..."
// for 5 and "...gh" for -5. Sizes up to 3 leave no room for dots and keep plain text.
void StrStoreW::shortenWithEllipsis(int n)
{
    // Widened before negating, as the smallest int has no positive counterpart.
    const int64_t keep = n < 0 ? -int64_t(n) : n;
    if (keep >= m_length)
        return;
    if (n >= 0) {
        removeLast(static_cast<int>(m_length - (n > 3 ? n - 3 : n)));
        if (n > 3)
            append(u"...", 3);
        return;
    }
    const int64_t tail = keep > 3 ? keep - 3 : keep;
    StrStoreW result(0, static_cast<size_t>(keep) + 1);
    if (keep > 3)
        result.append(u"...", 3);
    result.append(view().substr(m_length - static_cast<size_t>(tail)));
    *this = std::move(result);
}

int StrStoreW::countWords(const char16_t *text)
{
    int words = 0;
    bool inWord = false;
    for (char16_t c : viewOf(text)) {
        const bool space = isSpaceChar(c);
        // Adds one only where a word begins, so neither runs of spaces nor spaces at the ends
        // affect the count.
        words += !space && !inWord;
        inWord = !space;
    }
    return words;
}

// Returns 0 for a plain token, 1 for a quoted one, 2 when the closing quote is lacking and -1 when
// no token is left. *position moves to the token's first unit, past spaces and an opening quote,
// and *end is its last unit. For "ab" c in the text, *end is at b and *next behind the closing
// quote.
int StrStoreW::nextToken(const char16_t **position, const char16_t **end, const char16_t **next)
{
    // Cleared first, so that both are null whenever -1 is returned.
    if (end != nullptr)
        *end = nullptr;
    if (next != nullptr)
        *next = nullptr;
    if (position == nullptr || *position == nullptr)
        return -1;
    const char16_t *p = *position;
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    *position = p;
    if (*p == 0)
        return -1;
    const char16_t *last = nullptr;
    const char16_t *after = nullptr;
    int result = 0;
    if (isQuote(*p)) {
        const char16_t quote = *p++;
        *position = p;
        const char16_t *close = p;
        while (*close != 0 && *close != quote)
            ++close;
        result = *close == quote ? 1 : 2;
        last = close > p ? close - 1 : p;
        after = (result == 1 && close > p) ? close + 1 : close;
    } else {
        const char16_t *stop = p;
        while (*stop != 0 && !isSpaceChar(*stop))
            ++stop;
        last = stop - 1;
        after = stop;
    }
    if (end != nullptr)
        *end = last;
    if (next != nullptr)
        *next = after;
    return result;
}

void StrStoreW::takeFirstToken(StrStoreW &destination, StrStoreW &source, uint32_t flags)
{
    // destination is emptied before source is read, so the two must be different objects.
    destination.setStringAndStringLength(u"", 0);
    // source loses its outer spaces even when kTokenCutSource isn't set.
    source.trim(kTrimBoth);
    const View text = source.view();
    size_t stop = 0;
    bool quoted = false;
    for (; stop < text.size(); ++stop) {
        const char16_t c = text[stop];
        // A quote may open in the middle of a token, but the closing one ends it: a"b c"d gives
        // a"b c" and leaves d.
        if ((flags & kTokenQuotes) && c == u'"') {
            if (quoted) {
                ++stop; // the closing quote belongs to the token
                break;
            }
            quoted = true;
            continue;
        }
        // Inside quotes only the plain space is let through; a tab or line break still ends the
        // token.
        if (isSpaceChar(c) && !(quoted && c == u' '))
            break;
    }
    const std::u16string token(text.substr(0, stop));
    const std::u16string rest(text.substr(stop));
    destination.setStringAndStringLength(token.c_str(), static_cast<int>(token.size()));
    // unquote acts only on a token that begins with the quote; one that opens later keeps its
    // quotes.
    if (flags & kTokenUnquote)
        destination.unquote();
    // The rest still starts with the space that ended the token; the next call trims it off.
    if (flags & kTokenCutSource)
        source.setStringAndStringLength(rest.c_str(), static_cast<int>(rest.size()));
}
