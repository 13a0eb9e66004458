/*
 * Finds, compares and matches text, and hashes raw bytes. The public methods turn their arguments
 * into views, where a null pointer mostly becomes an empty text, and pass them to a few helpers
 * that search forward, backward or at the end. Positions come back as an index or -1, and an empty
 * pattern is not found by these searches, which also lets the loops that step by the pattern's
 * length come to an end. Case is ignored unit by unit, so lengths never change. The hash at the
 * end shares nothing with the searches.
 */
#include "foundation/strstorew.h"
#include "foundation/strstorew_search.h"

#include "foundation/numberedrethrow.h"
#include "platform/charclass.h"

#include <string>
#include <string_view>

namespace {

using View = std::u16string_view;

// foldCase with the ASCII letters inline: searches call it once per unit.
inline char16_t fold(char16_t c)
{
    // 'A' to 'Z' lie 32 below their small letters, so 'A', 0x41, becomes 0x61.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return foldCase(c);
}

// Bytes from 0x80 up stay as they are, so letters outside ASCII match only when their bytes are
// identical.
inline char asciiFold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Whether n units of a and b are equal; the texts must hold n units each.
bool equalUnits(const char16_t *a, const char16_t *b, size_t n, bool noCase)
{
    if (!noCase)
        return View(a, n) == View(b, n);
    for (size_t i = 0; i < n; ++i) {
        // Units that are equal already skip the folding, which keeps the common case cheap.
        if (a[i] != b[i] && fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The view borrows the caller's text, which must outlive it, and ends at the first terminator.
View viewOf(const char16_t *text)
{
    return text ? View(text, textLength(text)) : View();
}

int toIndex(size_t index)
{
    return index == View::npos ? -1 : static_cast<int>(index);
}

// The first occurrence of pattern at or after from; an empty pattern is never found.
int searchForward(View text, size_t from, View pattern, bool noCase)
{
    // The order matters: from is checked first, or text.size() - from would wrap around. With 5
    // units of text, from 3 and a pattern of 3, only 2 units are left and the result is -1.
    if (pattern.empty() || from > text.size() || pattern.size() > text.size() - from)
        return -1;
    if (!noCase)
        return toIndex(text.find(pattern, from));
    const char16_t first = fold(pattern[0]);
    const char16_t *rest = pattern.data() + 1;
    const size_t restLength = pattern.size() - 1;
    // The last place where the pattern still fits, itself included; the check above keeps the
    // subtraction from wrapping.
    const size_t last = text.size() - pattern.size();
    for (size_t i = from; i <= last; ++i) {
        if (fold(text[i]) == first && equalUnits(text.data() + i + 1, rest, restLength, true))
            return static_cast<int>(i);
    }
    return -1;
}

// Without case, only where the text holds the upper-case form of the pattern's first unit.
int searchUpperInitial(View text, size_t from, View pattern)
{
    if (pattern.empty() || from > text.size() || pattern.size() > text.size() - from)
        return -1;
    const char16_t initial = toUpperChar(pattern[0]);
    const size_t last = text.size() - pattern.size();
    for (size_t i = from; i <= last; ++i) {
        // For the pattern "bar" this accepts "Bar" and "BAR" but passes over "bar", since only the
        // first unit has to be in upper case.
        if (text[i] == initial && equalUnits(text.data() + i, pattern.data(), pattern.size(), true))
            return static_cast<int>(i);
    }
    return -1;
}

int searchBackward(View text, View pattern, bool noCase)
{
    if (pattern.empty() || pattern.size() > text.size())
        return -1;
    // The test lowers i before the body runs, so the unsigned index never goes below 0: with 5
    // units of text and a pattern of 2 it starts at 4 and the body sees 3 down to 0.
    for (size_t i = text.size() - pattern.size() + 1; i-- > 0;) {
        if (equalUnits(text.data() + i, pattern.data(), pattern.size(), noCase))
            return static_cast<int>(i);
    }
    return -1;
}

// The size test comes first so that the start address cannot fall before the text. An empty suffix
// matches.
bool endsWithView(View text, View suffix, bool noCase)
{
    return suffix.size() <= text.size() && equalUnits(text.data() + text.size() - suffix.size(),
                                                      suffix.data(), suffix.size(), noCase);
}

int findInView(View text, const char16_t *pattern, uint32_t flags)
{
    if (pattern == nullptr)
        return -1;
    const View wanted = viewOf(pattern);
    const bool noCase = (flags & StrStoreW::kFindNoCase) != 0;
    if (flags & StrStoreW::kFindAtEnd) {
        // endsWithView accepts an empty suffix, so it is ruled out here to agree with
        // searchForward, which does not find an empty pattern either.
        if (wanted.empty() || !endsWithView(text, wanted, noCase))
            return -1;
        return static_cast<int>(text.size() - wanted.size());
    }
    return searchForward(text, 0, wanted, noCase);
}

// The first n units of the pattern; n <= 0 (or past its end) takes all of it.
View patternPrefix(const char16_t *pattern, int n)
{
    View wanted = viewOf(pattern);
    if (n > 0 && static_cast<size_t>(n) < wanted.size())
        wanted = wanted.substr(0, static_cast<size_t>(n));
    return wanted;
}

size_t startIndex(int from)
{
    return from < 0 ? 0 : static_cast<size_t>(from);
}

// A table ends at a null pointer or an empty string, so an empty entry in the middle hides all
// that follow it.
bool isTableEnd(const char16_t *entry)
{
    return entry == nullptr || entry[0] == 0;
}

// The start and the end of the text count as bounds too, which also keeps the reads at index - 1
// and after inside the text.
bool boundedBy(View text, size_t index, size_t length, bool (*isBound)(char16_t, char16_t),
               char16_t delimiter)
{
    const bool before = index == 0 || isBound(text[index - 1], delimiter);
    const size_t after = index + length;
    return before && (after == text.size() || isBound(text[after], delimiter));
}

bool isDelimiter(char16_t c, char16_t delimiter)
{
    return c == delimiter;
}

// The delimiter is ignored; the parameter is there to fit the function pointer of boundedBy.
bool isSpaceBound(char16_t c, char16_t)
{
    return isSpaceChar(c);
}

const char16_t *textOf(const StrStoreW *s)
{
    return s ? s->getString() : u"";
}

} // namespace

// A zero unit is never reported as contained, although findChar gives the terminator's address for
// it.
bool isCharInString(const char16_t *text, char16_t c)
{
    return c != 0 && viewOf(text).find(c) != View::npos;
}

// As with strchr, searching for 0 gives the address of the terminator rather than null.
const char16_t *StrStoreW::findChar(const char16_t *text, char16_t c)
{
    if (text == nullptr)
        return nullptr;
    const View whole = viewOf(text);
    if (c == 0)
        return text + whole.size();
    const size_t index = whole.find(c);
    return index == View::npos ? nullptr : text + index;
}

char16_t *StrStoreW::findChar(char16_t *text, char16_t c)
{
    // Casting const away is sound because the result points into the writable text the caller
    // passed in.
    return const_cast<char16_t *>(findChar(static_cast<const char16_t *>(text), c));
}

bool StrStoreW::containsChar(char16_t c) const
{
    return c != 0 && view().find(c) != View::npos;
}

int StrStoreW::countChar(const char16_t *text, char16_t c)
{
    if (c == 0)
        return 0;
    int count = 0;
    for (char16_t unit : viewOf(text))
        count += unit == c;
    return count;
}

int StrStoreW::indexOfChar(const char16_t *text, char16_t c, int from)
{
    const View whole = viewOf(text);
    const size_t start = startIndex(from);
    // start may equal the length, where the search simply finds nothing. Unlike findChar, a zero
    // unit gives -1.
    if (c == 0 || start > whole.size())
        return -1;
    return toIndex(whole.find(c, start));
}

int StrStoreW::lastIndexOfChar(char16_t c) const
{
    return c == 0 ? -1 : toIndex(view().rfind(c));
}

const char16_t *StrStoreW::findLastChar(const char16_t *text, char16_t c)
{
    if (text == nullptr)
        return nullptr;
    const View whole = viewOf(text);
    if (c == 0)
        return text + whole.size();
    const size_t index = whole.rfind(c);
    return index == View::npos ? nullptr : text + index;
}

// Gives 0 for an empty text and for one made up of space alone.
char16_t StrStoreW::lastNonSpaceChar() const
{
    const View whole = view();
    for (size_t i = whole.size(); i-- > 0;) {
        if (!isSpaceChar(whole[i]))
            return whole[i];
    }
    return 0;
}

int StrStoreW::find(const char16_t *pattern, uint32_t flags) const
{
    return findInView(view(), pattern, flags);
}

int StrStoreW::findInText(const char16_t *text, const char16_t *pattern, uint32_t flags)
{
    return findInView(viewOf(text), pattern, flags);
}

// from counts in text and a negative one means 0; n limits the pattern, not the text. The result
// counts from the start of text, not from from.
int StrStoreW::findFrom(const char16_t *text, const char16_t *pattern, int from, int n)
{
    return searchForward(viewOf(text), startIndex(from), patternPrefix(pattern, n), false);
}

int StrStoreW::findNoCase(const char16_t *text, const char16_t *pattern)
{
    return searchForward(viewOf(text), 0, viewOf(pattern), true);
}

int StrStoreW::findNoCaseFrom(const char16_t *text, const char16_t *pattern, int from, int n)
{
    return searchForward(viewOf(text), startIndex(from), patternPrefix(pattern, n), true);
}

int StrStoreW::findStoreNoCaseFrom(const char16_t *text, const StrStoreW &pattern, int from)
{
    return searchForward(viewOf(text), startIndex(from), pattern.view(), true);
}

int StrStoreW::findNoCaseA(const char *bytes, const char *pattern)
{
    // Rules out an empty pattern, so wanted[0] below exists.
    if (bytes == nullptr || pattern == nullptr || pattern[0] == 0)
        return -1;
    const std::string_view text(bytes);
    const std::string_view wanted(pattern);
    if (wanted.size() > text.size())
        return -1;
    const char first = asciiFold(wanted[0]);
    for (size_t i = 0; i + wanted.size() <= text.size(); ++i) {
        if (asciiFold(text[i]) != first)
            continue;
        size_t k = 1;
        while (k < wanted.size() && asciiFold(text[i + k]) == asciiFold(wanted[k]))
            ++k;
        if (k == wanted.size())
            return static_cast<int>(i);
    }
    return -1;
}

int StrStoreW::findNoCaseAtUpperInitial(const char16_t *text, const char16_t *pattern)
{
    return searchUpperInitial(viewOf(text), 0, viewOf(pattern));
}

// Ignores case unless kFindLastCaseSensitive is given, the reverse of find, which respects case
// unless kFindNoCase is set.
int StrStoreW::findLast(const char16_t *text, const char16_t *pattern, uint32_t flags)
{
    return searchBackward(viewOf(text), viewOf(pattern), (flags & kFindLastCaseSensitive) == 0);
}

// Gives the first hit that has the delimiter or an end of the text on both sides. For "ab" and ','
// in "xab,ab" the hit at 1 follows an 'x', so the search goes on from 3 and returns 4.
int StrStoreW::findDelimited(const char16_t *text, const char16_t *pattern, char16_t delimiter,
                             uint32_t flags)
{
    const View whole = viewOf(text);
    const View wanted = viewOf(pattern);
    size_t from = 0;
    for (;;) {
        const int index = (flags & kDelimitedUpperInitial)
                              ? searchUpperInitial(whole, from, wanted)
                              : searchForward(whole, from, wanted, true);
        if (index < 0)
            return -1;
        if (boundedBy(whole, static_cast<size_t>(index), wanted.size(), isDelimiter, delimiter))
            return index;
        // Steps over the whole rejected hit, so occurrences that overlap it are not tried. A hit
        // implies a pattern of at least one unit, so from grows on each round.
        from = static_cast<size_t>(index) + wanted.size();
    }
}

int StrStoreW::containsWord(const char16_t *text, const char16_t *word)
{
    const View whole = viewOf(text);
    const View wanted = viewOf(word);
    if (wanted.empty())
        return 0;
    // Every occurrence counts, so a word inside a longer one does not hide a
    // later free-standing one.
    for (size_t from = 0;;) {
        const int index = searchForward(whole, from, wanted, true);
        if (index < 0)
            break;
        if (boundedBy(whole, static_cast<size_t>(index), wanted.size(), isSpaceBound, 0))
            return 1;
        from = static_cast<size_t>(index) + wanted.size();
    }
    // A second pass accepts the word between double quotes. Both sides must be bounded in the same
    // way: in "cat x" with its quotes, cat has a quote before it and a space after it and does not
    // count.
    return findDelimited(text, word, u'"', 0) >= 0 ? 1 : 0;
}

// The store is the item and list the text searched; without flag 1, or with an empty item, the
// result is -1. Spaces are not trimmed, so "b" is not found in "a, b".
int StrStoreW::commaListContains(const StrStoreW &list, uint32_t flags) const
{
    if ((flags & 1) == 0 || isEmpty())
        return -1;
    // Commas around both texts let the first and last items match like the others and stop partial
    // hits. For "b" in "a,b,c" the search finds ",b," in ",a,b,c," at 2, which is also where "b"
    // stands in list, as the added comma shifts both by one.
    std::u16string item = u",";
    item.append(view()).push_back(u',');
    std::u16string wrappedList = u",";
    wrappedList.append(list.view()).push_back(u',');
    return searchForward(wrappedList, 0, item, true);
}

bool StrStoreW::isEqualNoCase(const StrStoreW &other) const
{
    return withCatchSite(u"2011041295", [&] {
        // equalUnits needs m_length units on both sides, so the lengths have to be compared first.
        return m_length == other.m_length &&
               equalUnits(getString(), other.getString(), m_length, true);
    });
}

bool StrStoreW::equalsNoCase(const char16_t *text) const
{
    return withCatchSite(u"2011041294",
                         [&] { return text != nullptr && compareNoCase(getString(), text) == 0; });
}

// A null suffix gives false but an empty one gives true, while find with kFindAtEnd gives -1 for
// both.
bool StrStoreW::endsWith(const char16_t *suffix, uint32_t flags) const
{
    return suffix != nullptr && endsWithView(view(), viewOf(suffix), flags & kEndsWithNoCase);
}

bool StrStoreW::endsWithRaw(const char16_t *text, const char16_t *suffix, uint32_t flags)
{
    return text != nullptr && suffix != nullptr &&
           endsWithView(viewOf(text), viewOf(suffix), flags & kEndsWithNoCase);
}

bool StrStoreW::endsWithNoCase(const char16_t *suffix) const
{
    return endsWith(suffix, kEndsWithNoCase);
}

bool StrStoreW::endsWithNoCaseRaw(const char16_t *text, const char16_t *suffix)
{
    return endsWithRaw(text, suffix, kEndsWithNoCase);
}

// The entry must equal the whole text; matchPrefixTableNoCase is the variant that accepts an entry
// as a beginning.
bool StrStoreW::isInTableNoCase(const char16_t *text, const char16_t *const *table)
{
    if (text == nullptr || table == nullptr)
        return false;
    for (; !isTableEnd(*table); ++table) {
        if (compareNoCase(text, *table) == 0)
            return true;
    }
    return false;
}

bool StrStoreW::isInListNoCase(const char16_t *const *table) const
{
    return withCatchSite(u"2011041293", [&] { return isInTableNoCase(getString(), table); });
}

bool StrStoreW::startsWithTableEntryNoCase(const char16_t *text, const char16_t *const *table)
{
    int index = -1;
    return matchPrefixTableNoCase(text, table, &index);
}

// The first entry that begins the text wins, even if a later one is longer, so the table's order
// decides. index may be null; otherwise it is set to -1 before anything can fail.
bool StrStoreW::matchPrefixTableNoCase(const char16_t *text, const char16_t *const *table,
                                       int *index)
{
    if (index != nullptr)
        *index = -1;
    if (text == nullptr || table == nullptr)
        return false;
    for (int i = 0; !isTableEnd(table[i]); ++i) {
        // Stops at the text's terminator, which no entry unit folds to.
        if (compareNoCaseN(text, table[i], textLength(table[i])) == 0) {
            if (index != nullptr)
                *index = i;
            return true;
        }
    }
    return false;
}

// A '*' has meaning only as the first or last unit; one in the middle is compared literally.
// "*.txt" tests the end, "img*" the start and "*a*" any place. Without a star the pattern may
// occur anywhere, unless kWildcardWhole asks for equality. An empty pattern matches only an empty
// store.
bool StrStoreW::matchesWildcard(const char16_t *pattern, uint32_t flags) const
{
    View core = viewOf(pattern);
    if (core.empty())
        return isEmpty();
    const bool noCase = (flags & kWildcardCaseSensitive) == 0;
    const bool leading = core.front() == u'*';
    if (leading)
        core.remove_prefix(1);
    // The leading star is already gone, so a lone "*" leaves core empty, and back() must not be
    // called on it.
    const bool trailing = !core.empty() && core.back() == u'*';
    if (trailing)
        core.remove_suffix(1);
    if (!leading && !trailing) {
        if (flags & kWildcardWhole)
            return core.size() == m_length &&
                   equalUnits(getString(), core.data(), m_length, noCase);
        return searchForward(view(), 0, core, noCase) >= 0;
    }
    // "*" and "**" end up here. The search below would report no match for "**", because an empty
    // pattern is never found.
    if (core.empty())
        return true;
    if (leading && trailing)
        return searchForward(view(), 0, core, noCase) >= 0;
    if (leading)
        return endsWithView(view(), core, noCase);
    return core.size() <= m_length && equalUnits(getString(), core.data(), core.size(), noCase);
}

// Orders by the value of the units, so "Z" comes before "a". A null pointer sorts like an empty
// text.
bool StrStoreW::StrStoreW_Ptr_Less_Case::operator()(const StrStoreW *a, const StrStoreW *b) const
{
    return viewOf(textOf(a)) < viewOf(textOf(b));
}

// Texts that differ only in case are equivalent in this order, so a sorted container with unique
// keys keeps just one of them.
bool StrStoreW::StrStoreW_Ptr_Less_NoCase::operator()(const StrStoreW *a, const StrStoreW *b) const
{
    return compareNoCase(textOf(a), textOf(b)) < 0;
}

namespace {

// k must lie between 1 and 31, since a shift by 32 is undefined; the calls below use 4 to 25.
inline uint32_t rotate(uint32_t x, int k)
{
    return (x << k) | (x >> (32 - k));
}

// clang-format off
inline void mix(uint32_t &a, uint32_t &b, uint32_t &c)
{
    // Each step uses what the one before it changed, so the order and the rotation counts are part
    // of the hash: any change gives other values for keys longer than 12 bytes.
    a -= c; a ^= rotate(c, 4);  c += b;
    b -= a; b ^= rotate(a, 6);  a += c;
    c -= b; c ^= rotate(b, 8);  b += a;
    a -= c; a ^= rotate(c, 16); c += b;
    b -= a; b ^= rotate(a, 19); a += c;
    c -= b; c ^= rotate(b, 4);  b += a;
}

// Runs once, on the last block. c is changed last and is the word that hashLookup3 returns.
inline void finalMix(uint32_t &a, uint32_t &b, uint32_t &c)
{
    c ^= b; c -= rotate(b, 14);
    a ^= c; a -= rotate(c, 11);
    b ^= a; b -= rotate(a, 25);
    c ^= b; c -= rotate(b, 16);
    a ^= c; a -= rotate(c, 4);
    b ^= a; b -= rotate(a, 14);
    c ^= b; c -= rotate(b, 24);
}
// clang-format on

// Little-endian words of up to 12 bytes, missing bytes 0, as hashlittle reads them.
void addBlock(const uint8_t *k, uint32_t count, uint32_t &a, uint32_t &b, uint32_t &c)
{
    // count must not exceed 12, or i / 4 would run past the three words. With 5 bytes, bytes 0 to
    // 3 fill words[0] and byte 4 becomes the lowest byte of words[1]. The shifts give the same
    // words on big-endian machines.
    uint32_t words[3] = {0, 0, 0};
    for (uint32_t i = 0; i < count; ++i)
        words[i / 4] += static_cast<uint32_t>(k[i]) << (8 * (i % 4));
    a += words[0];
    b += words[1];
    c += words[2];
}

} // namespace

uint32_t hashLookup3(const void *key, uint32_t length, uint32_t initval)
{
    // Reading byte by byte gives the same result as the published word-aligned
    // paths, so the key's alignment does not matter.
    const auto *k = static_cast<const uint8_t *>(key);
    // Uses the full length, before the loop below reduces it, so keys that differ only in trailing
    // zero bytes start from different values.
    uint32_t a = 0xdeadbeefu + length + initval;
    uint32_t b = a;
    uint32_t c = a;
    // Strictly greater, so that a non-empty key always leaves 1 to 12 bytes for finalMix: 24 bytes
    // take one round and leave 12, 25 bytes take two and leave 1.
    while (length > 12) {
        addBlock(k, 12, a, b, c);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // Reached only with an empty key, whose bytes are not read; the result is the start value,
    // which depends on initval alone.
    if (length == 0)
        return c;
    addBlock(k, length, a, b, c);
    finalMix(a, b, c);
    return c;
}
