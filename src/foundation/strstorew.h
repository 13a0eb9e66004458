#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class ErrorStoreW;
class Exception;
class StringArena;

// What one character reference stands for: one or two code points, up to four UTF-16 units.
struct CharacterReference
{
    char16_t units[4] = {};
    uint32_t length = 0;   // of units; 0 when no reference is read there
    uint32_t consumed = 0; // units of the text it takes after its '&'
};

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
    // The same in a buffer cut from the arena when it fits one.
    StrStoreW(std::u16string_view text, StringArena &arena);
    // Takes over a buffer the arena handed out (StringArena::take) that holds
    // length units and a terminator.
    StrStoreW(char16_t *arenaBuffer, uint32_t length, StringArena &arena);
    // Takes over the source's buffer, leaving it transferred.
    StrStoreW(StrStoreW &&source) noexcept;
    ~StrStoreW();

    StrStoreW &operator=(const StrStoreW &source);
    StrStoreW &operator=(StrStoreW &&source) noexcept;

    // Never null: a transferred string reads as the empty text.
    const char16_t *getString() const { return m_string ? m_string : u""; }
    char16_t *data() { return m_string; }
    uint32_t getLength() const { return m_length; }
    uint32_t getAllocated() const { return capacity(); }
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
    // Rebuilt texts are made in a temporary string whose buffer is then taken over.

    // Returns the number of units changed.
    int replaceChar(char16_t from, char16_t to);
    // Left to right, without overlap; returns the number of replacements. A null
    // or empty find replaces nothing; a null replacement counts as empty.
    int replaceAll(const char16_t *find, const char16_t *replacement, bool caseSensitive,
                   bool onlyFirst);
    // The same from index `from` on; replacementLength -1 reads up to the terminator.
    int replaceAllFrom(const StrStoreW &find, const char16_t *replacement, int replacementLength,
                       bool caseSensitive, int from, bool onlyFirst);
    // The last occurrence without case: 1 replaced, 0 absent or empty string,
    // -1 null or empty find.
    int replaceLast(const char16_t *find, const char16_t *replacement);
    // The source itself when it holds no double quote; otherwise the destination,
    // made a copy of the source with each double quote doubled.
    static const char16_t *doubleQuotes(StrStoreW &destination, const char16_t *source);

    // Mode 0 both ends, mode 1 only the start. Removing at the start moves the text
    // into an exact buffer; removing only at the end keeps the buffer.
    enum : int { kTrimBoth = 0, kTrimStart = 1 };
    void trim(int mode);
    void trimAsciiWhitespace(int mode);
    void trimRight();
    void trimRightAsciiWhitespace();
    // "a"b -> a; returns whether the text changed.
    bool unquote();
    void removeNonPrintable();
    // Letters, and U+00C0 to U+017F.
    void keepLetters();
    void keepLettersAndDigits();
    // Returns the number of tags removed; an unclosed tag drops the rest of the text.
    int stripTags();
    // Each white-space run becomes one space; flag 2 removes it instead; flag 1
    // copies quoted parts unchanged.
    enum : uint32_t { kCollapseKeepQuoted = 1, kCollapseRemove = 2 };
    void collapseWhitespace(uint32_t flags);

    // In place; return the number of upper-case (toLower) or lower-case (toUpper)
    // letters the text held. A null text gives 0.
    static int toLower(char16_t *text);
    static int toUpper(char16_t *text);
    int swapCase();
    // Words between white space that start with a letter become "Word".
    static void capitalizeWords(char16_t *text);

    // Truncates at the first c; returns its index, or -1 and no change.
    int cutAtChar(char16_t c);
    int removeLastCharIf(char16_t c);
    // Flag 2: the leading run of spaces and '|' (unless that is all); flag 1: the
    // last n units; flag 4: the first n. Returns the number removed.
    enum : uint32_t { kRemoveLast = 1, kRemoveLeadingBars = 2, kRemoveFirst = 4 };
    int removeFromEnds(int n, uint32_t flags);
    // Removes the last n units when they equal the suffix without case; returns n, else 0.
    int removeSuffixNoCaseN(const char16_t *suffix, int n);
    int removeSuffixNoCase(const char16_t *suffix);
    int removeSuffixStoreNoCase(const StrStoreW &suffix);

    // The units start..end, both included, stopping at a 0; empty when end is
    // before start or start is null.
    void setRange(const char16_t *start, const char16_t *end);
    // The same for bytes in the system code page; a null end reads up to the 0.
    void setRangeA(const char *start, const char *end);
    // The source's units start..end (end -1: to its end); the source may be this string.
    void setFromRange(const StrStoreW &source, int start, int end);
    // count units from start (count < 0: to the end) into destination, which may be
    // this string. Mode 1 drops CR and LF; mode 2 makes each line break one space.
    enum : int { kMidAsIs = 0, kMidDropLineBreaks = 1, kMidLineBreaksToSpace = 2 };
    void mid(StrStoreW &destination, int start, int count, int mode) const;
    void copyRangePrintable(StrStoreW &destination, int start, int end) const;
    // "<40 before> [[[ <count from start> ]]] <40 after>", printable units only.
    void getContextExcerpt(StrStoreW &output, int start, int count) const;
    // To |n| units when longer: n > 0 keeps the start, n < 0 the end, "..." marks
    // the cut when |n| > 3.
    void shortenWithEllipsis(int n);

    static int countWords(const char16_t *text);
    // Reads the token at *position: -1 none, 0 unquoted, 1 closed by its quote,
    // 2 quote left open. *position moves to the token's first unit, *end to its
    // last, *next past it.
    static int nextToken(const char16_t **position, const char16_t **end, const char16_t **next);
    // The first white-space separated token of the trimmed source. Flag 2: double
    // quotes group words with spaces; flag 4: unquote the token; flag 1: the
    // source keeps only the rest.
    enum : uint32_t { kTokenCutSource = 1, kTokenQuotes = 2, kTokenUnquote = 4 };
    static void takeFirstToken(StrStoreW &destination, StrStoreW &source, uint32_t flags);

    // End of editing.

    // Value syntax checks and number texts (strstorew_values.cpp).
    // Integers saturate at the 32-bit range; doubles never depend on the locale.

    // Skips white space and reads a decimal integer with an optional sign; *end
    // goes past the digits (to the text when there are none). A null text gives 0.
    static int32_t parseInt(const char16_t *text, const char16_t **end);
    // The C library's strtod rules without the locale: white space, a sign, then a
    // decimal or "0x" hexadecimal number with optional exponent, "inf", "infinity"
    // or "nan"; 0.0 with *end at the text when there is none. Overflow gives
    // infinity. A null text gives 0.0.
    static double parseDouble(const char16_t *text, const char16_t **end);
    // Digits after ASCII white space. Without status and end only a text of digits
    // alone is accepted; with them a '+' and trailing text are, and *status gets
    // 1 for the '+' plus 2 for trailing text.
    static bool parseDigits(int32_t *value, const char16_t *text, int *status,
                            const char16_t **end);
    // The number printed with a printf-style format ("%.2f"); at most 63 units.
    void setDouble(const char16_t *format, double value);
    // The text, with "s" unless count is 1; a null text gives the empty string.
    static StrStoreW plural(const char16_t *text, int count);

    // Every unit is '0'-'9'; the empty text too, null not.
    static bool isAllDigits(const char16_t *text);
    // Exactly "0"; with flag 1 one or more '0' and nothing else.
    static bool isZero(const char16_t *text, uint32_t flags);
    // An integer without sign. *flagsOut: 1 leading zeros, 2 in 1..7 (flag 1),
    // 4 a CSS length unit followed (flag 4; the result is then false and the unit
    // goes to unitOut). Flag 2 refuses leading zeros.
    enum : uint32_t { kIntegerOneToSeven = 1, kIntegerNoLeadingZeros = 2, kIntegerUnit = 4 };
    static bool checkInteger(const char16_t *text, uint32_t *flagsOut, uint32_t flags,
                             StrStoreW *unitOut);
    // A decimal number. Flags: 1/2 white space allowed before/after, 4 a '-'
    // allowed, 8 required, 0x10 a '.' allowed, 0x20 exactly one required, 0x40 a
    // '%' allowed, 0x80 required, 0x400 text may follow, 0x100 return a code
    // (0 or -1..-8), 0x200 with 0x100: 1 for a percentage above 100. *end goes past
    // a well-formed number, else null.
    enum : uint32_t {
        kNumberLeadingSpace = 0x1, kNumberTrailingSpace = 0x2, kNumberMinus = 0x4,
        kNumberNeedsMinus = 0x8, kNumberPoint = 0x10, kNumberNeedsPoint = 0x20,
        kNumberPercent = 0x40, kNumberNeedsPercent = 0x80, kNumberCode = 0x100,
        kNumberOver100 = 0x200, kNumberTextMayFollow = 0x400
    };
    static int checkNumberSyntax(const char16_t *text, uint32_t flags, const char16_t **end);
    // "n%": an integer or zeros (*flagsOut 2 when more than three digits), or with
    // flag 1 a number with one point (*flagsOut 1).
    static bool checkPercentage(const char16_t *text, uint32_t *flagsOut, uint32_t flags);
    // A run of hexadecimal digits as in a colour; *flagsOut 1 a letter O taken as a
    // digit, 2 a '#' prefix. Flags: 1 strict, 2 to the end, 4 "##" prefix, 8 six
    // digits, 0x10 '#' allowed, 0x20 no letter O, 0x40/0x200 '#' required, 0x80
    // three or six digits.
    static bool checkHexDigits(const char16_t *text, int *count, uint32_t *flagsOut,
                               uint32_t flags);
    // Kind 2: digits only (the empty text too); other kinds are false.
    static bool checkTokenSyntax(const char16_t *text, int kind);
    // 1 first unit ASCII white space, 2 last unit, 4 a SPACE somewhere, 8 any white space.
    bool hasWhitespace(uint32_t flags) const;
    // 1 first unit ASCII white space, 2 last unit, 3 a SPACE, 4 ASCII white space,
    // 5 two or more words.
    bool testWhitespace(int kind) const;

    // End of value checks.

    // Markup, JSON and URL text encodings (strstorew_encodings.cpp).

    // Told the text between '&' and ';' of a reference the decoder does not
    // know; non-zero when the name is known elsewhere.
    using EntityNameCallback = int (*)(void *userData, const char16_t *name, uint32_t length);

    // decodeEntities: every reference as HTML reads it in text (readHtmlReference), or in an
    // attribute's value.
    static constexpr uint32_t kDecodeHtmlText = 0x40;
    static constexpr uint32_t kDecodeHtmlAttribute = 0x80 | kDecodeHtmlText;

    // Decodes character references in place. Flag 8: U+00A0 becomes a space;
    // 0x20: only numeric references and the five XML names; kDecodeHtml*: as HTML reads them.
    // Result: the unrecognised count with flag 2, the decoded count with flag 0x10, else 0
    // (1 when the text holds nothing that could be a reference).
    int decodeEntities(EntityNameCallback callback, void *userData, uint32_t flags);
    // The reference HTML reads just after a '&' at the start of text: every name of its table
    // (those HTML allows it for without their ';', but in an attribute not before '=' or a
    // letter or digit), and numeric references with or without ';', where zero, surrogates and
    // values past U+10FFFF read as U+FFFD and C1 controls as windows-1252 reads their byte.
    [[nodiscard]] static CharacterReference readHtmlReference(std::u16string_view text,
                                                              bool inAttribute);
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
    // As above into an existing string (flag 0x10 has no meaning here).
    static void unescapeHtml(StrStoreW &destination, std::u16string_view source, uint32_t flags);
    // Flag 1: only characters at or above 128 become "&#N;" (a 0 is skipped);
    // count = the number encoded.
    void encodeNumericReferences(const char16_t *text, int length, int *count, uint32_t flags);
    bool hasMarkupChars() const;

    static bool isXmlNameStartCharNonAscii(char16_t c);
    static bool isXmlNameChar(char16_t c);

    // Mode 0: JSON (control characters without a short form become \u00XX);
    // mode 1: display form with \a for BEL, quotes and '/' kept.
    void escapeJsonString(int mode);
    // Appends text escaped as escapeJsonString does.
    void appendJsonEscaped(std::u16string_view text, int mode);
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

    // Local paths use '/'; URLs use '/' as well.
    static constexpr char16_t kPathSep = u'/';

    // The text after the last '.' of path. Flags: 1 stops at the local separator,
    // 2 at '/' or '\', 4 first takes the last URL segment without query and
    // fragment, 8 looks through a trailing language code ("index.html.en" gives "html").
    static void getExtension(StrStoreW &out, const char16_t *path, uint32_t flags);
    // out = path, with "." + extension added when the path has none (flag 1: only
    // when no file of that name exists).
    static void addDefaultExtension(StrStoreW &out, const char16_t *path,
                                    const char16_t *extension, uint32_t flags);
    // Flag 1 local path, flag 2 URL. Keeps a leading double separator ("//host").
    // Returns 1 when a component was removed, 0 when not, -1 without flag 1 or 2.
    int removeLastPathComponent(uint32_t flags);
    // Cuts text after its last separator (flag 1: at it); false when there is none.
    static bool cutAfterLastSeparatorRaw(char16_t *text, uint32_t flags);
    bool cutAfterLastSeparator(uint32_t flags);
    // Removes the part from the last '#'; out (emptied first) receives it.
    // Returns the number of characters removed.
    int cutFragment(StrStoreW *out = nullptr);
    // Removes a query that stands after the last '/'; returns the number removed.
    int cutQuery();
    // Makes the string a "file://" URL of the local path it holds.
    void toFileUrl();
    // Appends an HTML anchor linking to the string (an absolute local path as a file
    // URL when asFileUrl is set). Address and text are HTML-escaped, since '"', '<'
    // and '&' are legal in file names.
    void appendAsLink(StrStoreW &out, bool asFileUrl, bool append) const;
    // The quoted target of a script link: flag 1 javascript...openwindow('x'),
    // flag 2 linkpage('x'). Returns &out, or null (out unchanged) when text has not that form.
    static StrStoreW *extractScriptUrl(const char16_t *text, StrStoreW &out, uint32_t flags);
    // Takes a leading "-name value" option whose name starts one of the table's
    // entries (null-terminated). Flag 1 skips white space before the rest.
    // Returns 1 when an option was taken, else 0.
    int takeCommandLineOption(StrStoreW &nameOut, StrStoreW &valueOut,
                              const char16_t *const *table, uint32_t flags);
    // Removes an option and (without flag 1) its value. Returns 2 when removed, 1 when absent.
    int removeCommandLineOption(const char16_t *option, uint32_t flags);

    // The string becomes the file URL of an absolute local path ('%', '#', '?', space
    // and controls percent-encoded); a text that already is a URL is taken as it is.
    // False and empty otherwise, or when the URL would exceed 2083 characters.
    [[nodiscard]] bool convertPathToFileUrl(const char16_t *path);
    // A "file:///" or "file://localhost/" URL becomes its local path, percent-decoded
    // as UTF-8. False and unchanged for any other text.
    [[nodiscard]] bool convertFileUrlToPath();
    // Start index of the next bare http or https address at or after from, with *end
    // at its last character; -1 when there is none.
    int findHttpUrl(int from, const char16_t **end) const;
    // Wraps every bare http or https address in an HTML link.
    void linkifyUrls(bool escapeHref);

    // End of paths.

    // Date, time and duration text (strstorew_datetime.cpp).
    // The date or time of a Windows picture in the user's locale (see
    // formatDateTimePicture in datetime.h); null picture: the long date or the
    // default time; null time: now. A failure gives a fixed error text.
    void setDate(const char16_t *format, const struct SystemTime *time);
    void setTime(const char16_t *format, const struct SystemTime *time);
    // "1 day, 1 hour, 1 minute, 1.50 seconds"; leading zero units are left out.
    // Negative counts read as 0. The text is the same in every locale.
    void setDuration(int64_t milliseconds);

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
    // Moves the text to a buffer of `capacity` units (an arena buffer always
    // moves to one of its own); false and unchanged when none can be had.
    bool resizeBuffer(uint32_t capacity);
    void releaseBuffer() noexcept;
    uint32_t capacity() const { return m_allocated & ~kArenaBuffer; }
    bool isArenaBuffer() const { return (m_allocated & kArenaBuffer) != 0; }

    // Set in m_allocated when the buffer was cut from a StringArena.
    static constexpr uint32_t kArenaBuffer = 0x80000000u;

    char16_t *m_string = nullptr; // owned (qvMalloc or StringArena); null only when transferred
    uint32_t m_length = 0;        // code units before the terminator
    uint32_t m_allocated = 0;     // capacity in code units, terminator included; kArenaBuffer
};

// Construction with exact capacities; the base of the script tokenizer's token.
class StrStoreW_NoPreAlloc : public StrStoreW
{
public:
    StrStoreW_NoPreAlloc() : StrStoreW(0, size_t(1)) {}
    explicit StrStoreW_NoPreAlloc(const char16_t *text) : StrStoreW(text, kExactSize) {}
    explicit StrStoreW_NoPreAlloc(std::u16string_view text) : StrStoreW(text) {}
};

// The program-wide empty string, read in place of an absent list entry.
const StrStoreW &emptyStrStoreW();

// Growth reserve of append, by the length before the append.
uint32_t appendReserveFor(uint32_t length);
