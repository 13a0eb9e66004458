/*
 * Keeps an owning list of texts with optional integers per entry and converts it to and from
 * joined, split and stored forms. Additions, including those from splitting and from other lists,
 * go through addStringEx2, which copies the text, checks it against the flags, inserts it, drops
 * equal entries and last cuts the list to its maximum. Lookups scan from index 0, so the first
 * match wins. An entry creates its integer store on first use and deletes it itself.
 */
#include "foundation/stringarraystorew.h"

#include "platform/charclass.h"

#include <memory>
#include <string_view>

namespace {

// Opens and closes the integer part of the stored form, as in "::2,5,7::ab".
constexpr std::u16string_view kIntsMark = u"::";

bool sameText(const StrStoreW &a, const StrStoreW &b, bool caseSensitive)
{
    return caseSensitive ? a.view() == b.view() : a.isEqualNoCase(b);
}

// Equality of addStringEx2: with kCompareToParen and a "(" after the first
// character of the new text, only the characters before it are compared.
bool equalForAdd(const StrStoreW &added, const StrStoreW &stored, int flags)
{
    // The comparison is not symmetric, since the parenthesis is looked for in the added text
    // alone. Adding "Report (3)" puts it at 7, so the stored texts "Report (1)" and "Report B"
    // both count as equal.
    const bool caseSensitive = (flags & StringArrayStoreW::kCaseSensitive) != 0;
    const size_t paren = (flags & StringArrayStoreW::kCompareToParen) ? added.view().find(u'(')
                                                                      : std::u16string_view::npos;
    if (paren == 0 || paren == std::u16string_view::npos)
        return sameText(added, stored, caseSensitive);
    // A stored text shorter than the compared part cannot match, and the length-limited comparison
    // below needs that many characters on both sides.
    if (stored.getLength() < paren)
        return false;
    if (caseSensitive)
        return added.view().substr(0, paren) == stored.view().substr(0, paren);
    return compareNoCaseN(added.getString(), stored.getString(), paren) == 0;
}

bool hasBlank(const StrStoreW &text)
{
    for (char16_t c : text.view()) {
        if (isSpaceChar(c))
            return true;
    }
    return false;
}

} // namespace

StringArrayStoreObject::StringArrayStoreObject(const StrStoreW &text)
    : m_text(text, StrStoreW::kExactSize)
{
}

StringArrayStoreObject::StringArrayStoreObject(const StringArrayStoreObject &source)
    : m_text(source.m_text, StrStoreW::kExactSize)
{
    // The copy needs integers of its own, because each entry's destructor deletes the store it
    // points to.
    if (source.m_integers)
        m_integers = new IntStoreW(*source.m_integers);
}

// Creates the store on first use, so calling this just to look leaves an empty store behind;
// getIntegers reads without that effect.
IntStoreW &StringArrayStoreObject::integers()
{
    if (m_integers == nullptr)
        m_integers = new IntStoreW();
    return *m_integers;
}

void StringArrayStoreObject::deleteIntegers()
{
    delete m_integers;
    // Null marks the entry as having no integers and keeps the destructor from deleting the store
    // twice.
    m_integers = nullptr;
}

bool StringArrayStoreObject::equals(const StringArrayStoreObject &other) const
{
    if (m_text.view() != other.m_text.view())
        return false;
    const bool mine = m_integers && m_integers->getCount() > 0;
    const bool theirs = other.m_integers && other.m_integers->getCount() > 0;
    if (mine != theirs)
        return false;
    return !mine || m_integers->equals(*other.m_integers);
}

void StringArrayStoreObject::getRegistryText(StrStoreW &out) const
{
    // Cleared before the entry's text is read, so out must not be the text of this same entry.
    out.setString(u"");
    // Integers that are all -1 are not written, because getInt gives -1 for missing values as
    // well. The count is tested first, so element 0 is read only when it exists.
    const bool unset = m_integers == nullptr || m_integers->getCount() == 0 ||
                       (m_integers->allValuesEqual() && (*m_integers)[0] == -1);
    if (unset) {
        // A text that itself begins with "::" gets an empty integer part, so it
        // reads back whole instead of being taken for a broken form.
        if (m_text.view().substr(0, 2) == kIntsMark)
            out.append(u"::0,::");
        out.append(m_text);
        return;
    }
    // The count goes first so the reader knows which number is followed by "::" instead of a
    // comma. Integers 5 and 7 with text "ab" give "::2,5,7::ab".
    const uint32_t count = m_integers->getCount();
    out.append(kIntsMark);
    out.appendUnsigned(count);
    for (uint32_t i = 0; i < count; ++i) {
        out.appendChar(u',');
        out.appendInt((*m_integers)[i]);
    }
    out.append(kIntsMark);
    out.append(m_text);
}

bool StringArrayStoreObject::setFromRegistryText(const char16_t *stored)
{
    // A null pointer reads as an empty text, which is a valid form without integers.
    const std::u16string_view value(stored ? stored : u"");
    deleteIntegers();
    if (value.substr(0, 2) != kIntsMark) {
        m_text.setStringAndStringLength(value.data(), static_cast<int>(value.size()));
        return true;
    }
    // Each number must have digits and be followed by its separator.
    const char16_t *p = value.data() + 2;
    // Compares character by character, so it never reads past the terminator even when less text
    // remains than the prefix is long.
    auto startsWith = [](const char16_t *text, std::u16string_view prefix) {
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (text[i] != prefix[i]) // stops at the terminator, which no prefix holds
                return false;
        }
        return true;
    };
    // Moves p past the number and its separator only when both are there. An unmoved end pointer
    // means that no number was read.
    auto readNumber = [&](int32_t &number, std::u16string_view separator) {
        const char16_t *after = p;
        number = StrStoreW::parseInt(p, &after);
        if (after == p || !startsWith(after, separator))
            return false;
        p = after + separator.size();
        return true;
    };
    int32_t count = 0;
    bool ok = readNumber(count, u",") && count >= 0;
    IntStoreW read;
    // Stops at the first bad number, so a huge count in a broken value costs no more than the
    // numbers really present. For "::2,5::ab" the first number must be followed by a comma, finds
    // "::" and fails.
    for (int32_t k = 0; ok && k < count; ++k) {
        int32_t number = 0;
        ok = readNumber(number, k + 1 < count ? u"," : kIntsMark);
        read.append(number);
    }
    // The empty integer part has no number to consume the closing mark. "::0,::::a" has "::::a"
    // left after the count, and skipping one mark gives back the text "::a".
    if (ok && count == 0) {
        ok = startsWith(p, kIntsMark);
        p += 2;
    }
    if (ok) {
        // The numbers were gathered in a local store, so a form that breaks halfway leaves the
        // entry without integers.
        if (count > 0)
            integers().assign(read);
        m_text.setString(p);
        return true;
    }
    // The value is known to begin with "::", so rfind always finds a mark. "::2,5::ab" keeps "ab",
    // and "::abc" keeps "abc".
    const std::u16string_view rest = value.substr(value.rfind(kIntsMark) + 2);
    m_text.setStringAndStringLength(rest.data(), static_cast<int>(rest.size()));
    return false;
}

const StringArrayStoreObject *StringArrayStoreW::entry(uint32_t index) const
{
    return index < getInArray() ? getAt(index) : nullptr;
}

StringArrayStoreObject *StringArrayStoreW::entry(uint32_t index)
{
    return index < getInArray() ? getAt(index) : nullptr;
}

int StringArrayStoreW::addStringEx2(const void *text, int ptrtype, int *index, int flags)
{
    // Set before any early return, so the caller sees -1 whenever nothing was added or the new
    // entry was cut away.
    if (index)
        *index = -1;
    if (text == nullptr)
        return 0;
    if (ptrtype != kPtrText && ptrtype != kPtrStore)
        throw Exception(u"StringArrayStoreW::addStringEx2(): bad ptrtype");
    // The copy is made before the list changes, so the text may belong to an entry of this list.
    // The unique_ptr frees it on every return before the insertion.
    auto added = std::make_unique<StringArrayStoreObject>();
    if (ptrtype == kPtrText)
        added->text().setString(static_cast<const char16_t *>(text));
    else
        added->text().assignFrom(*static_cast<const StrStoreW *>(text));
    // Trimming comes before the test for empty, so a text of blanks alone is treated as empty.
    if (flags & kTrimFirst)
        added->text().trim(StrStoreW::kTrimBoth);
    if (added->text().isEmpty() && (flags & kAllowEmpty) == 0)
        return (flags & kEmptyIsSuccess) ? 1 : 0;
    // Runs before the insertion, so the new entry is not compared with itself and a refusal leaves
    // the list as it was.
    if (flags & kRefuseDuplicate) {
        for (uint32_t i = 0; i < getInArray(); ++i) {
            if (equalForAdd(added->text(), getAt(i)->text(), flags))
                return 0;
        }
    }

    StringArrayStoreObject *newEntry = added.get();
    uint32_t position =
        static_cast<uint32_t>((flags & kAppend) ? add(newEntry) : insertAt(newEntry, 0));
    // Released only after the insertion has returned, so an exception thrown by it still frees the
    // entry.
    added.release(); // the list owns it now
    if (flags & kRemoveEqual) {
        for (uint32_t i = 0; i < getInArray();) {
            StringArrayStoreObject *other = getAt(i);
            // The new entry equals itself and must be passed over by position.
            if (i == position || !equalForAdd(newEntry->text(), other->text(), flags)) {
                ++i;
                continue;
            }
            // Must come before the removal, which ends the life of the other text. Later
            // comparisons in this loop then use the text taken over.
            if (flags & kKeepStoredText)
                newEntry->text().assignFrom(other->text());
            remove(i);
            // Removing an earlier entry shifts the new one down: at position 3, with an equal
            // entry at 1, it ends at 2. The index i stays put because the next entry has moved
            // into it.
            if (i < position)
                --position;
        }
    }
    // The cut comes after equal entries are removed, so re-adding a text with kRemoveEqual to a
    // full list pushes no other entry out.
    if ((flags & kNoCut) == 0 && m_maximumCount >= 0) {
        if (deleteFrom(static_cast<uint32_t>(m_maximumCount)) < 0)
            return 0;
        // With a maximum of 3 and three entries, an appended text lands at 3 and is cut at once.
        // The result is still 1, with index left at -1.
        if (position >= static_cast<uint32_t>(m_maximumCount))
            return 1; // the cut took the new entry too
    }
    if (index)
        *index = static_cast<int>(position);
    return 1;
}

// Only the texts are carried over, not the integers. The maximum applies after each addition, so
// once this list is full, further texts are cut again immediately.
void StringArrayStoreW::appendAll(const StringArrayStoreW &other)
{
    const uint32_t count = other.getInArray(); // fixed first: other may be this list
    for (uint32_t i = 0; i < count; ++i) {
        const StrStoreW &text = other.getAt(i)->text();
        if (!text.isEmpty())
            addStringEx2(&text, kPtrStore, nullptr, kAppend);
    }
}

// Compares entries in order, with their integers; the version numbers and the maximum count play
// no part.
bool StringArrayStoreW::equals(const StringArrayStoreW &other) const
{
    if (this == &other)
        return true;
    if (getInArray() != other.getInArray())
        return false;
    for (uint32_t i = 0; i < getInArray(); ++i) {
        if (!getAt(i)->equals(*other.getAt(i)))
            return false;
    }
    return true;
}

void StringArrayStoreW::join(StrStoreW &out, char16_t separator) const
{
    // As out is cleared first, it must not be the text of an entry in this list.
    out.setString(u"");
    for (uint32_t i = 0; i < getInArray(); ++i) {
        if (i > 0 && separator != 0)
            out.appendChar(separator);
        out.append(getAt(i)->text());
    }
}

void StringArrayStoreW::joinAsSentence(StrStoreW &out, int flags) const
{
    if ((flags & kSentenceAppend) == 0)
        out.setString(u"");
    const uint32_t first = (flags & kSentenceSkipFirst) ? 1 : 0;
    const uint32_t count = getInArray();
    // Counts the entries really listed, which decides the punctuation. Skipping the first of three
    // leaves two, and testing first avoids unsigned wraparound on an empty list.
    const uint32_t listed = count > first ? count - first : 0;
    const bool conjunction = (flags & (kSentenceAnd | kSentenceOr)) != 0;
    for (uint32_t i = first; i < count; ++i) {
        const bool last = i + 1 == count;
        // A single listed entry gets no conjunction. When both conjunction flags are given, "and"
        // wins.
        if (last && listed > 1 && conjunction)
            out.append((flags & kSentenceAnd) ? u"and " : u"or ");
        const StrStoreW &text = getAt(i)->text();
        const bool quoted = (flags & kSentenceNoQuotes) == 0 &&
                            ((flags & kSentenceQuoteOnlyBlanks) == 0 || hasBlank(text));
        if (quoted)
            out.appendChar(u'"');
        out.append(text);
        if (quoted)
            out.appendChar(u'"');
        // Two entries joined by a conjunction take no comma, as in "a" and "b"; three give "a",
        // "b", and "c".
        if (!last)
            out.append(listed == 2 && conjunction ? u" " : u", ");
    }
}

int StringArrayStoreW::countMatchesNoCase(const char16_t *text) const
{
    if (text == nullptr)
        return 0;
    int matches = 0;
    for (uint32_t i = 0; i < getInArray(); ++i) {
        if (compareNoCase(getAt(i)->text().getString(), text) == 0)
            ++matches;
    }
    return matches;
}

int StringArrayStoreW::findEntry(const StrStoreW &text, int flags) const
{
    const bool caseSensitive = (flags & kContainsCaseSensitive) != 0;
    for (uint32_t i = 0; i < getInArray(); ++i) {
        const StrStoreW &stored = getAt(i)->text();
        bool found;
        // The search runs from entry to text: the entry "txt" is found inside "readme.txt", but
        // not the other way round. In the case-sensitive branch an empty entry is found in every
        // text.
        if ((flags & kContainsInside) == 0)
            found = sameText(stored, text, caseSensitive);
        else if (caseSensitive)
            found = text.view().find(stored.view()) != std::u16string_view::npos;
        else
            found = StrStoreW::findNoCase(text.getString(), stored.getString()) >= 0;
        if (found)
            return static_cast<int>(i);
    }
    return -1;
}

int StringArrayStoreW::contains(const char16_t *text, int flags) const
{
    // Null gives the same answer as a text that is not found, in whichever form the flags ask for.
    if (text == nullptr)
        return (flags & kContainsIndex) ? -1 : 0;
    return containsStore(StrStoreW(text), flags);
}

int StringArrayStoreW::containsStore(const StrStoreW &text, int flags) const
{
    const int index = findEntry(text, flags);
    if (flags & kContainsIndex)
        return index;
    return index >= 0 ? 1 : 0;
}

StringArrayStoreObject *StringArrayStoreW::findString(const char16_t *text) const
{
    if (text == nullptr)
        return nullptr;
    const std::u16string_view wanted(text);
    for (uint32_t i = 0; i < getInArray(); ++i) {
        if (getAt(i)->text().view() == wanted)
            return getAt(i);
    }
    return nullptr;
}

// The entries are the patterns and the argument is the plain text. Without a match, index keeps
// its old value.
bool StringArrayStoreW::findWildcardMatch(const StrStoreW &text, int *index) const
{
    for (uint32_t i = 0; i < getInArray(); ++i) {
        if (text.matchesWildcard(getAt(i)->text().getString(), 0)) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// A result of -1 does not tell a missing value from a stored -1.
int StringArrayStoreW::getInt(uint32_t entryIndex, uint32_t j) const
{
    const StringArrayStoreObject *found = entry(entryIndex);
    if (found == nullptr || found->getIntegers() == nullptr)
        return -1;
    const IntStoreW &values = *found->getIntegers();
    return j < values.getCount() ? values[j] : -1;
}

void StringArrayStoreW::setInt(uint32_t entryIndex, uint32_t j, int value)
{
    StringArrayStoreObject *found = entry(entryIndex);
    // An index past the entries is ignored; the list does not grow to reach it.
    if (found == nullptr)
        return;
    IntStoreW &values = found->integers();
    values.resize(j + 1, -1);
    values[j] = value;
}

// With no flags "a,,b" gives "a", "" and "b", and an empty text gives one empty piece. The list's
// maximum is not applied here.
void StringArrayStoreW::split(const char16_t *text, char16_t separator, int flags)
{
    if (text == nullptr)
        return;
    const std::u16string_view v(text);
    size_t start = 0;
    for (;;) {
        // Leading separators are skipped too, but a trailing one still ends in an empty piece:
        // ",,a,,b," gives "a", "b" and "" unless kSplitDropEmpty is set.
        if (flags & kSplitSkipRepeated) {
            while (start < v.size() && v[start] == separator)
                ++start;
        }
        size_t end = v.find(separator, start);
        const bool lastPiece = end == std::u16string_view::npos;
        if (lastPiece)
            end = v.size();
        StrStoreW piece(v.substr(start, end - start));
        if (flags & kSplitTrim)
            piece.trim(StrStoreW::kTrimBoth);
        // Tested after trimming, so kSplitDropEmpty also drops pieces made of blanks. kAllowEmpty
        // is needed because addStringEx2 otherwise ignores empty texts.
        if (!piece.isEmpty() || (flags & kSplitDropEmpty) == 0)
            addStringEx2(&piece, kPtrStore, nullptr, kAppend | kNoCut | kAllowEmpty);
        if (lastPiece)
            return;
        // The separator was inside the text, so start is at most its length, which find and substr
        // accept.
        start = end + 1;
    }
}

void StringArrayStoreW::splitAtWhitespace(const char16_t *text)
{
    if (text == nullptr)
        return;
    const std::u16string_view v(text);
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && isAsciiSpace(v[i]))
            ++i;
        const size_t start = i;
        while (i < v.size() && !isAsciiSpace(v[i]))
            ++i;
        // False only when whitespace ends the text, so " a  b " gives "a" and "b" with no empty
        // entry.
        if (i > start) {
            StrStoreW run(v.substr(start, i - start));
            addStringEx2(&run, kPtrStore, nullptr, kAppend | kNoCut);
        }
    }
}

// Entries that become empty or equal through trimming stay in the list.
void StringArrayStoreW::trimAll()
{
    for (uint32_t i = 0; i < getInArray(); ++i)
        getAt(i)->text().trim(StrStoreW::kTrimBoth);
}

int StringArrayStoreW::removeDuplicates(bool caseSensitive)
{
    const uint32_t count = getInArray();
    if (count < 2)
        return 0;
    int removed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const StringArrayStoreObject *kept = getAt(i);
        if (kept == nullptr)
            continue;
        for (uint32_t j = i + 1; j < count; ++j) {
            const StringArrayStoreObject *later = getAt(j);
            if (later && sameText(kept->text(), later->text(), caseSensitive)) {
                // The slot is emptied, not closed up, so the indexes of both loops stay valid; the
                // null tests skip such slots. For A, B, a, A without case, slots 2 and 3 are
                // emptied and A, B remain.
                setAt(nullptr, j, false, kKeepSparse);
                ++removed;
            }
        }
    }
    // Restores the packed order that the other methods rely on when they use entries without a
    // null test.
    compact(kMakePacked);
    return removed;
}

void StringArrayStoreW::copyToStrings(std::vector<std::u16string> &strings, int flags) const
{
    if (flags & kClearFirst)
        strings.clear();
    for (uint32_t i = 0; i < getInArray(); ++i)
        strings.emplace_back(getAt(i)->text().view());
}

void StringArrayStoreW::copyToArray(std::vector<std::u16string> &array) const
{
    array.clear();
    copyToStrings(array, 0);
}

void StringArrayStoreW::setFromArray(const std::vector<std::u16string> &array)
{
    deleteAll();
    for (const std::u16string &text : array) {
        // Empty strings add nothing and so do not use up the maximum: with 2 allowed, "a", "",
        // "b", "c" gives "a" and "b".
        if (m_maximumCount >= 0 && getInArray() >= static_cast<uint32_t>(m_maximumCount))
            return;
        // Passed as a terminated string, so a text with an embedded NUL is taken only up to it.
        addStringEx2(text.c_str(), kPtrText, nullptr, kAppend);
    }
}

bool StringArrayStoreW::getRegistryText(StrStoreW &out, uint32_t entryIndex) const
{
    const StringArrayStoreObject *found = entry(entryIndex);
    if (found == nullptr) {
        out.setString(u"");
        return false;
    }
    found->getRegistryText(out);
    return true;
}
