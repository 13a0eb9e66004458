#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class ErrorStoreW;
class Exception;

// The system's string: a growable, always NUL-terminated buffer of UTF-16 code
// units with an explicit length and capacity.
//
// invariant: allocated >= length + 1, string[length] == 0, and no 0 before length;
// except for a transferred string (buffer taken over by another), which has a
// null buffer, length 0 and allocated 0 and may only be destroyed, copied or
// assigned to.
class StrStoreW
{
public:
    // Bit 1: allocate exactly length + 1 characters.
    enum flags_t : uint32_t { kNoFlags = 0, kExactSize = 1 };

    static constexpr uint32_t kDefaultCapacity = 32;

    StrStoreW();
    StrStoreW(int unused, size_t capacity);
    StrStoreW(size_t capacity, const char16_t *text);
    explicit StrStoreW(const char16_t *text);
    StrStoreW(const char16_t *text, flags_t flags);
    // The characters start..end, both included; empty when end is before start.
    StrStoreW(const char16_t *start, const char16_t *end, flags_t flags);
    // Text in the system code page.
    explicit StrStoreW(const char *text);
    explicit StrStoreW(double value);
    explicit StrStoreW(char16_t c);
    explicit StrStoreW(int32_t value);
    explicit StrStoreW(uint32_t value);
    StrStoreW(const StrStoreW *source, flags_t flags);
    StrStoreW(const StrStoreW &source);
    StrStoreW(const StrStoreW &source, flags_t flags);
    // A copy of another library's text, allocated exactly.
    explicit StrStoreW(std::u16string_view text);
    // Takes over the source's buffer, leaving it transferred.
    StrStoreW(StrStoreW &&source) noexcept;
    ~StrStoreW();

    StrStoreW &operator=(const StrStoreW &source);
    StrStoreW &operator=(StrStoreW &&source) noexcept;

    // Never null: a transferred string reads as the empty text.
    const char16_t *getString() const { return m_string ? m_string : u""; }
    char16_t *data() { return m_string; }
    uint32_t getLength() const { return m_length; }
    uint32_t getAllocated() const { return m_allocated; }
    bool isEmpty() const { return m_length == 0; }
    std::u16string_view view() const { return {getString(), m_length}; }
    char16_t operator[](uint32_t index) const { return m_string[index]; }

    void setString(const char16_t *text);
    // n characters; -1 reads up to the terminator.
    void setStringAndStringLength(const char16_t *text, int n);
    // n bytes in the system code page; -1 reads up to the terminating 0.
    void setStringAndStringLength(const char *bytes, int n);
    // Decodes bytes in a code page. Returns the new length, or -1 when the code
    // page cannot decode them and the system code page's reading was assigned.
    int setStringFromCodePage(const void *bytes, int64_t count, uint32_t codePage);
    // Takes ownership of a qvMalloc'ed buffer holding n characters and a
    // terminator; returns 0. A null buffer empties the string and returns 1.
    int adoptBuffer(char16_t *buffer, int n); // transfers ownership
    void assignFrom(const StrStoreW &source);

    // n characters (-1: up to the terminator); with dropTrailingZeros, zero
    // characters at the end of the n are left out.
    void append(const char16_t *text, int n = -1, bool dropTrailingZeros = false);
    void append(const StrStoreW &text) { append(text.getString(), static_cast<int>(text.m_length)); }
    void append(std::u16string_view text);
    void appendChar(char16_t c);
    void appendA(const char *bytes, int n = -1);
    void appendRepeated(char16_t c, int n);
    void appendInt(int32_t value);
    void appendUnsigned(uint32_t value);

    // Makes the length n - 1, growing to exactly n characters when needed; with
    // a fill character all n - 1 characters become it. n 0 does nothing.
    void setStringLength(uint32_t n, const char16_t *fill);
    void removeLast(int n);
    void fitToLength();
    // Gives a large buffer back: with allocated > 1024 and needed < 128 the
    // buffer shrinks to 1024 characters and the string is emptied.
    void unAllocate(uint32_t needed);

    // The text in a byte code page, kept in the caller's cache (deleted with
    // delete[] by the caller). An empty string returns a static "".
    const char *getStringA(char **cache, uint32_t codePage) const;

    // Appends the caught exception's class name, ": " and its message.
    static void appendExceptionText(StrStoreW &out, const Exception &caught);

    // Search and comparison (strstorew_search.cpp).
    // Indexes count UTF-16 units from 0; -1 (or null) means not found. Comparisons
    // without case fold each unit (foldCase); white space is isSpaceChar.

    // The first c in the text, or null; null text gives null; c 0 gives the terminator.
    static const char16_t *findChar(const char16_t *text, char16_t c);
    static char16_t *findChar(char16_t *text, char16_t c);
    bool containsChar(char16_t c) const;
    static int countChar(const char16_t *text, char16_t c);
    // From `from` on (negative reads as 0); -1 when absent or from is past the end.
    static int indexOfChar(const char16_t *text, char16_t c, int from);
    int lastIndexOfChar(char16_t c) const;
    // The last c in the text, or null; c 0 gives the terminator.
    static const char16_t *findLastChar(const char16_t *text, char16_t c);
    // The last character that is not white space, or 0.
    char16_t lastNonSpaceChar() const;

    // Search flags: 4 without case, 2 only a match that ends at the end of the text.
    enum : uint32_t { kFindAtEnd = 2, kFindNoCase = 4 };
    int find(const char16_t *pattern, uint32_t flags) const;
    static int findInText(const char16_t *text, const char16_t *pattern, uint32_t flags);
    // Case-sensitive over the first n units of the pattern (n <= 0: all of it).
    static int findFrom(const char16_t *text, const char16_t *pattern, int from, int n);
    static int findNoCase(const char16_t *text, const char16_t *pattern);
    static int findNoCaseFrom(const char16_t *text, const char16_t *pattern, int from, int n);
    static int findStoreNoCaseFrom(const char16_t *text, const StrStoreW &pattern, int from);
    // Byte texts, ASCII letters folded; the result is a byte offset.
    static int findNoCaseA(const char *bytes, const char *pattern);
    // Without case, but a match must start with the upper-case form of the
    // pattern's first character.
    static int findNoCaseAtUpperInitial(const char16_t *text, const char16_t *pattern);
    // The last occurrence; flag 2 with case, otherwise without.
    enum : uint32_t { kFindLastCaseSensitive = 2 };
    static int findLast(const char16_t *text, const char16_t *pattern, uint32_t flags);
    // The first occurrence (without case) bounded by the delimiter or the text's
    // ends; flag 1 looks only at upper-case initials (findNoCaseAtUpperInitial).
    enum : uint32_t { kDelimitedUpperInitial = 1 };
    static int findDelimited(const char16_t *text, const char16_t *pattern, char16_t delimiter,
                             uint32_t flags);
    // 1 when the word occurs without case between white space or the text's ends,
    // or between double quotes; else 0.
    static int containsWord(const char16_t *text, const char16_t *word);
    // With flag 1 and a non-empty item (this string): the index of ",item," in
    // ",list," compared without case, else -1.
    int commaListContains(const StrStoreW &list, uint32_t flags) const;

    bool isEqualNoCase(const StrStoreW &other) const;
    // A null text gives false.
    bool equalsNoCase(const char16_t *text) const;
    // Flag 1 compares without case; a null suffix gives false.
    enum : uint32_t { kEndsWithNoCase = 1 };
    bool endsWith(const char16_t *suffix, uint32_t flags) const;
    static bool endsWithRaw(const char16_t *text, const char16_t *suffix, uint32_t flags);
    bool endsWithNoCase(const char16_t *suffix) const;
    static bool endsWithNoCaseRaw(const char16_t *text, const char16_t *suffix);

    // A table is an array of texts ended by an empty text or a null pointer.
    static bool isInTableNoCase(const char16_t *text, const char16_t *const *table);
    bool isInListNoCase(const char16_t *const *table) const;
    static bool startsWithTableEntryNoCase(const char16_t *text, const char16_t *const *table);
    // The index of the first entry the text starts with (without case) goes to
    // index (-1 when none); returns whether there was one.
    static bool matchPrefixTableNoCase(const char16_t *text, const char16_t *const *table,
                                       int *index);

    // '*' at the start and/or end of the pattern stands for any text; elsewhere it
    // is an ordinary character. Flag 1 compares with case; flag 2 makes a pattern
    // without stars match the whole text rather than a part.
    enum : uint32_t { kWildcardCaseSensitive = 1, kWildcardWhole = 2 };
    bool matchesWildcard(const char16_t *pattern, uint32_t flags) const;

    // Orders of string sets: by UTF-16 unit values, and by folded unit values.
    struct StrStoreW_Ptr_Less_Case
    {
        bool operator()(const StrStoreW *a, const StrStoreW *b) const;
    };
    struct StrStoreW_Ptr_Less_NoCase
    {
        bool operator()(const StrStoreW *a, const StrStoreW *b) const;
    };

    // End of search and comparison.

    // Editing (strstorew_edit.cpp).

    // End of editing.

    // Value syntax checks and number texts (strstorew_values.cpp).

    // End of value checks.

    // Markup, JSON and URL text encodings (strstorew_encodings.cpp).

    // Told the text between '&' and ';' of a reference the decoder does not
    // know; non-zero when the name is known elsewhere.
    using EntityNameCallback = int (*)(void *userData, const char16_t *name, uint32_t length);

    // Decodes character references in place. Flag 8: U+00A0 becomes a space;
    // 0x20: only numeric references and the five XML names. Result: the
    // unrecognised count with flag 2, the decoded count with flag 0x10, else 0
    // (1 when the text holds nothing that could be a reference).
    int decodeEntities(EntityNameCallback callback, void *userData, uint32_t flags);
    // The code unit of the reference at text (just after the '&'), or 0;
    // consumed = characters through the ';'.
    static char16_t decodeCharacterReference(const char16_t *text, int *consumed, bool xmlOnly);
    static bool matchReferenceName(const char16_t *name, char16_t value, const char16_t *text,
                                   int *consumed, char16_t *outValue);
    // HTML 4 names first, then HTML5 names with one BMP code point.
    static bool lookupHtmlEntity(std::u16string_view name, char16_t *value);
    // Flag 2: leave '<' (unless flag 8) and '>'; flag 4: leave '"'. count may be null.
    static void escapeHtmlChars(StrStoreW &destination, const char16_t *source, int *count,
                                uint32_t flags);
    // Flag 0x10: *destination receives a new exact copy of source (the caller
    // owns it; the earlier pointer is not freed); else source is copied into
    // *destination. Then flag 2 "&lt;", 4 "&gt;", 8 "&quot;" and last 1 "&amp;"
    // are decoded, so "&amp;lt;" becomes "&lt;".
    static void unescapeHtml(StrStoreW **destination, const char16_t *source, uint32_t flags);
    // Flag 1: only characters at or above 128 become "&#N;" (a 0 is skipped);
    // count = the number encoded.
    void encodeNumericReferences(const char16_t *text, int length, int *count, uint32_t flags);
    bool hasMarkupChars() const;

    static bool isXmlNameStartCharNonAscii(char16_t c);
    static bool isXmlNameChar(char16_t c);

    // Mode 0: JSON (control characters without a short form become \u00XX);
    // mode 1: display form with \a for BEL, quotes and '/' kept.
    void escapeJsonString(int mode);
    // Reads one quoted JSON string at text (white space first). output may be
    // null. errors: bit 1 a character that may not stand there, bit 2 a bad
    // escape; end points after the closing quote, or at the offending place.
    static bool parseJsonString(StrStoreW *output, const char16_t *text, const char16_t **end,
                                int *errors);
    static bool isJsonPlainChar(char16_t c);
    // Mode 0: \" \' \\ \a \b \f \n \r \t; mode 1: only \' and \\.
    void unescapeBackslashes(int mode);
    static char16_t escapeLetterToChar(char16_t c);
    static char16_t escapeLetterToCharQuoteOnly(char16_t c);

    // Percent-encodes the UTF-8 bytes of text; a space is '+' (flag 1: "%20").
    void urlEncode(const char16_t *text, uint32_t flags);
    // Flag 1: '+' stays; 2: result is the number decoded; 4: strict (a bad
    // escape or a character above U+00FF fails with 0, text unchanged).
    // Otherwise the result is 1 when nothing was decoded, else 0.
    int urlDecode(uint32_t flags);
    static int decodePercentPair(const char16_t *text, int *consumed);
    int countBadPercentEscapes() const;

    // Swaps the bytes of n units in place; returns the position after them.
    static char16_t *swapByteOrder(char16_t *text, int n);
    void setCharsetFromContentType(const char16_t *contentType);
    // The Windows code page of a charset name, or -1.
    static int charsetToCodePage(const char16_t *name);

    // End of encodings.

    // Character tables, UTF-8, code pages and domain names (strstorew_chartables.cpp).

    // Replaces characters a document may not hold (and unpaired surrogates)
    // by '?'; count may be null.
    void replaceInvalidCharacters(int *count);
    // UTF-8 of length units of text (-1: up to the terminator) and a
    // terminator, into *buffer (new[]; reused when *size is large enough,
    // replaced otherwise, the old one deleted only when *size >= 0). Flag 1:
    // allocate exactly. Result: bytes written without the terminator; -1 for
    // null text.
    static int convertUnicodeToUtf8(const char16_t *text, char **buffer, int *size, int length,
                                    uint32_t flags);
    // The bytes of text in a code page (0 = the system code page), not
    // terminated. Result: bytes written, 0 when the code page is not
    // supported, -1 for null text, -4 for a negative code page.
    static int convertWideCharToMultiByte(const char16_t *text, char **buffer, int codePage,
                                          int *size, int length, uint32_t flags);
    // The ASCII (punycode) form of the string; false and unchanged on failure.
    bool idnToAscii(bool useStd3Rules);
    // The string becomes the ASCII form of domain, or empty on failure. Each
    // problem is appended to *errors (code -1), which is created when null and
    // then owned by the caller; a null errors reports nothing.
    bool domainToAscii(const char16_t *domain, bool useStd3Rules, bool verifyLengths,
                       ErrorStoreW **errors);

    // End of character tables.

    // Paths, extensions, links and command-line options (strstorew_paths.cpp).

    // End of paths.

    // Date, time and duration text (strstorew_datetime.cpp).

    // End of date and time.

private:
    void allocateOrThrow(uint32_t capacity, const char16_t *message);
    // Reallocates to exactly `capacity` characters; on failure throws with
    // `message` and leaves the string as it was.
    void reallocateOrThrow(uint32_t capacity, const char16_t *message);
    bool liesInText(const char16_t *text) const;
    bool liesInBuffer(const char16_t *text) const;
    void assignWide(const char16_t *text, size_t n, const char16_t *message);
    void copyConstruct(const StrStoreW &source, bool exact, const char16_t *message);
    void takeOver(StrStoreW &source) noexcept;

    char16_t *m_string = nullptr; // owned (qvMalloc); null only when transferred
    uint32_t m_length = 0;        // code units before the terminator
    uint32_t m_allocated = 0;     // capacity in code units, terminator included
};

// Construction with exact capacities; the base of the script tokenizer's token.
class StrStoreW_NoPreAlloc : public StrStoreW
{
public:
    StrStoreW_NoPreAlloc() : StrStoreW(0, size_t(1)) {}
    explicit StrStoreW_NoPreAlloc(const char16_t *text) : StrStoreW(text, kExactSize) {}
};

// The program-wide empty string, read in place of an absent list entry.
const StrStoreW &emptyStrStoreW();

// Growth reserve of append, by the length before the append.
uint32_t appendReserveFor(uint32_t length);
