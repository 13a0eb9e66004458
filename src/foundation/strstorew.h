#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

    // End of search and comparison.

    // Editing (strstorew_edit.cpp).

    // End of editing.

    // Value syntax checks and number texts (strstorew_values.cpp).

    // End of value checks.

    // Markup, JSON and URL text encodings (strstorew_encodings.cpp).

    // End of encodings.

    // Character tables, UTF-8, code pages and domain names (strstorew_chartables.cpp).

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
