/*
 * Implements a zero-terminated UTF-16 string with a stored length, whose buffer comes from the
 * heap or from a StringArena. m_allocated holds the capacity, terminator included, together with
 * the kArenaBuffer flag by which releaseBuffer chooses how to free. assignWide does the work of
 * setString and setStringAndStringLength, and append also serves the number and character
 * appenders; both take care of a source that lies in the string's own text. An arena text moves to
 * the heap when it needs another size. A moved-from string has no buffer until a setter builds a
 * new one.
 */
#include "foundation/strstorew.h"

#include "foundation/stringarena.h"
#include "platform/allocation.h"
#include "platform/charclass.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/formatter.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A capacity above this is cut back to it when a short text is assigned.
constexpr uint32_t kGiveBackCapacity = 1024;
constexpr uint32_t kMaxUnits = 0x7FFFFFFE; // counts must fit in 31 bits

// Uses memmove because source and target can overlap when a string is given a part of its own
// buffer. The test keeps a null source with n == 0 away from it.
void copyUnits(char16_t *target, const char16_t *source, size_t n)
{
    if (n > 0)
        std::memmove(target, source, n * sizeof(char16_t));
}

char16_t *allocateUnits(size_t count)
{
    return static_cast<char16_t *>(qvMalloc(count * sizeof(char16_t)));
}

// Runs before a count is narrowed to uint32_t, where an oversized one would wrap to a small
// buffer.
void checkCount(size_t count, const char16_t *message)
{
    if (count > kMaxUnits)
        throw EOutOfMemoryError(message);
}

} // namespace

// Spare room that grows in steps with the text, so repeated short appends seldom reallocate.
// Appending 10 characters to 98 needs 109 units with the terminator and asks for 109 + 64 = 173.
uint32_t appendReserveFor(uint32_t length)
{
    if (length <= 100)
        return 64;
    if (length <= 1000)
        return 200;
    if (length <= 10000)
        return 1000;
    if (length <= 100000)
        return 10000;
    return 100000;
}

const StrStoreW &emptyStrStoreW()
{
    static const StrStoreW empty;
    return empty;
}

// For an object without a buffer: the old pointer is overwritten, not freed. A capacity of 0
// becomes 1, since the terminator needs a place.
void StrStoreW::allocateOrThrow(uint32_t capacity, const char16_t *message)
{
    if (capacity == 0)
        capacity = 1;
    m_string = allocateUnits(capacity);
    if (m_string == nullptr) {
        m_length = 0;
        m_allocated = 0;
        throw EOutOfMemoryError(message);
    }
    m_allocated = capacity;
    m_length = 0;
    m_string[0] = 0;
}

// On failure the old buffer and its text are still in place, because resizeBuffer replaces the
// members after it has succeeded.
void StrStoreW::reallocateOrThrow(uint32_t capacity, const char16_t *message)
{
    checkCount(capacity, message);
    if (!resizeBuffer(capacity))
        throw EOutOfMemoryError(message);
}

// Changes the capacity and keeps the text. Callers pass at least m_length + 1 units, or lower
// m_length first as unAllocate does. New room is left unwritten.
bool StrStoreW::resizeBuffer(uint32_t capacity)
{
    if (!isArenaBuffer()) {
        auto *resized = static_cast<char16_t *>(qvRealloc(m_string, capacity * sizeof(char16_t)));
        if (resized == nullptr)
            return false;
        m_string = resized;
        m_allocated = capacity;
        return true;
    }
    // An arena buffer cannot grow in place: the text moves to a buffer of its own.
    char16_t *own = allocateUnits(capacity);
    if (own == nullptr)
        return false;
    copyUnits(own, m_string, std::min<size_t>(m_length + 1, capacity));
    // releaseBuffer reads the arena flag from m_allocated, so this must come before m_allocated is
    // replaced.
    releaseBuffer();
    m_string = own;
    m_allocated = capacity;
    return true;
}

// Leaves m_string pointing at the freed buffer; callers other than the destructor give it a new
// value right after.
void StrStoreW::releaseBuffer() noexcept
{
    if (m_string == nullptr)
        return;
    if (isArenaBuffer())
        StringArena::release(m_string);
    else
        qvFree(m_string);
}

// The terminator's position counts as inside, so a pointer to the end of the text is recognised
// too.
bool StrStoreW::liesInText(const char16_t *text) const
{
    return m_string != nullptr && text >= m_string && text <= m_string + m_length;
}

// Covers the unused room behind the text as well, which assignWide must not give back while a
// source lies in it.
bool StrStoreW::liesInBuffer(const char16_t *text) const
{
    return m_string != nullptr && text >= m_string && text < m_string + capacity();
}

StrStoreW::StrStoreW()
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(void)");
}

// The int merely picks this overload. The capacity includes the terminator: 10 leaves room for 9
// characters.
StrStoreW::StrStoreW(int, size_t capacity)
{
    const char16_t *message = u"StrStoreW::StrStoreW(int, size_t)";
    checkCount(capacity, message);
    allocateOrThrow(static_cast<uint32_t>(capacity), message);
}

// The capacity is a starting size: a longer text grows it, and one under 127 characters cuts a
// capacity above 1024 down to 1024, through assignWide.
StrStoreW::StrStoreW(size_t capacity, const char16_t *text)
{
    const char16_t *message = u"StrStoreW::StrStoreW(size_t, const wchar_t *)";
    checkCount(capacity, message);
    allocateOrThrow(static_cast<uint32_t>(capacity), message);
    if (text != nullptr)
        setStringAndStringLength(text, -1);
}

StrStoreW::StrStoreW(const char16_t *text) : StrStoreW(text, kNoFlags) {}

StrStoreW::StrStoreW(const char16_t *text, flags_t flags)
{
    const char16_t *message = (flags == kNoFlags && text != nullptr)
                                  ? u"StrStoreW::StrStoreW(const wchar_t *)"
                                  : u"StrStoreW::StrStoreW(const wchar_t *, flags_t)";
    const size_t length = textLength(text);
    checkCount(length + 1, message);
    const uint32_t exact = static_cast<uint32_t>(length + 1);
    allocateOrThrow((flags & kExactSize) ? exact : std::max(exact, kDefaultCapacity), message);
    copyUnits(m_string, text, length);
    m_length = static_cast<uint32_t>(length);
    m_string[m_length] = 0;
}

// The end pointer is the last character, not one past it: start + 2 gives three characters. A null
// pointer, or an end before start, gives an empty string.
StrStoreW::StrStoreW(const char16_t *start, const char16_t *end, flags_t flags)
{
    const char16_t *message =
        u"StrStoreW::StrStoreW(const wchar_t *start, const wchar_t *end, flags_t)";
    size_t n = 0;
    if (start != nullptr && end != nullptr && end >= start)
        n = static_cast<size_t>(end - start) + 1;
    checkCount(n + 1, message);
    const uint32_t exact = static_cast<uint32_t>(n + 1);
    allocateOrThrow((flags & kExactSize) ? exact : std::max(exact, kDefaultCapacity), message);
    copyUnits(m_string, start, n);
    m_string[n] = 0;
    // A zero inside the range ends the text, so the length is measured again instead of taken from
    // n.
    m_length = static_cast<uint32_t>(textLength(m_string));
}

StrStoreW::StrStoreW(const char *text)
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(const char *)");
    setStringAndStringLength(text, -1);
}

StrStoreW::StrStoreW(double value)
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(int)");
    const std::u16string text = formatFixed(value, 6);
    setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

StrStoreW::StrStoreW(char16_t c)
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(int)");
    if (c != 0) {
        m_string[0] = c;
        m_string[1] = 0;
        m_length = 1;
    }
}

StrStoreW::StrStoreW(int32_t value)
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(__int32)");
    appendInt(value);
}

StrStoreW::StrStoreW(uint32_t value)
{
    allocateOrThrow(kDefaultCapacity, u"StrStoreW::StrStoreW(unsigned __int32)");
    appendUnsigned(value);
}

void StrStoreW::copyConstruct(const StrStoreW &source, bool exact, const char16_t *message)
{
    if (source.capacity() == 0 || source.m_string == nullptr)
        return; // a copy of a transferred string is transferred too
    uint32_t capacity = source.capacity();
    // Moderate spare room is kept, larger room is not: for a length of 100, a capacity of 150
    // stays and one of 300 becomes 101.
    if (exact || capacity > 2 * source.m_length)
        capacity = source.m_length + 1;
    allocateOrThrow(capacity, message);
    copyUnits(m_string, source.m_string, source.m_length);
    m_length = source.m_length;
    m_string[m_length] = 0;
}

StrStoreW::StrStoreW(const StrStoreW *source, flags_t flags)
{
    const char16_t *message = u"StrStoreW::StrStoreW(const StrStoreW *, flags_t)";
    if (source == nullptr) {
        allocateOrThrow(kDefaultCapacity, message);
        return;
    }
    if (source->capacity() == 0 || source->m_string == nullptr)
        return;
    // Without the flag the copy keeps the source's capacity exactly.
    const uint32_t capacity =
        (flags & kExactSize) ? source->m_length + 1 : source->capacity();
    allocateOrThrow(capacity, message);
    copyUnits(m_string, source->m_string, source->m_length);
    m_length = source->m_length;
    m_string[m_length] = 0;
}

StrStoreW::StrStoreW(const StrStoreW &source)
{
    copyConstruct(source, false, u"StrStoreW::StrStoreW(const StrStoreW &)");
}

StrStoreW::StrStoreW(const StrStoreW &source, flags_t flags)
{
    copyConstruct(source, (flags & kExactSize) != 0,
                  u"StrStoreW::StrStoreW(const StrStoreW &, flags_t)");
}

// Sized exactly. Zeros inside the view are copied and counted in the length.
StrStoreW::StrStoreW(std::u16string_view text)
{
    const char16_t *message = u"StrStoreW::StrStoreW(const UnicodeString &)";
    checkCount(text.size() + 1, message);
    allocateOrThrow(static_cast<uint32_t>(text.size() + 1), message);
    copyUnits(m_string, text.data(), text.size());
    m_length = static_cast<uint32_t>(text.size());
    m_string[m_length] = 0;
}

StrStoreW::StrStoreW(std::u16string_view text, StringArena &arena)
{
    char16_t *buffer = arena.allocate(text.size() + 1);
    // A null from the arena is no failure: the text gets a heap buffer, and the move takes that
    // over without a second copy.
    if (buffer == nullptr) {
        *this = StrStoreW(text);
        return;
    }
    copyUnits(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    m_string = buffer;
    m_length = static_cast<uint32_t>(text.size());
    // The flag makes releaseBuffer hand the buffer to StringArena::release. The capacity is exact,
    // so the first append that adds something moves the text to the heap.
    m_allocated = (m_length + 1) | kArenaBuffer;
}

// Takes over a buffer that is already filled: the caller must have written the text and the zero
// at position length. The arena argument just selects the overload.
StrStoreW::StrStoreW(char16_t *arenaBuffer, uint32_t length, StringArena &)
    : m_string(arenaBuffer), m_length(length), m_allocated((length + 1) | kArenaBuffer)
{
}

StrStoreW::StrStoreW(StrStoreW &&source) noexcept
{
    takeOver(source);
}

StrStoreW::~StrStoreW()
{
    releaseBuffer();
}

StrStoreW &StrStoreW::operator=(const StrStoreW &source)
{
    assignFrom(source);
    return *this;
}

StrStoreW &StrStoreW::operator=(StrStoreW &&source) noexcept
{
    // Moving a string into itself would otherwise free the buffer it is about to take.
    if (this != &source) {
        releaseBuffer();
        m_string = nullptr;
        takeOver(source);
    }
    return *this;
}

// Frees nothing, so a caller that has a buffer releases it first. Clearing the source keeps its
// destructor from freeing the buffer that now belongs here.
void StrStoreW::takeOver(StrStoreW &source) noexcept
{
    m_string = source.m_string;
    m_length = source.m_length;
    m_allocated = source.m_allocated;
    source.m_string = nullptr;
    source.m_length = 0;
    source.m_allocated = 0;
}

// The size check comes first, so a text that is too long throws before the string has changed.
void StrStoreW::assignWide(const char16_t *text, size_t n, const char16_t *message)
{
    checkCount(n + 1, message);
    if (liesInText(text)) {
        // Build from a copy, so the source stays readable while we write.
        StrStoreW copy(0, std::max<size_t>(n + 1, kDefaultCapacity));
        copyUnits(copy.m_string, text, n);
        copy.m_length = static_cast<uint32_t>(n);
        copy.m_string[n] = 0;
        releaseBuffer();
        m_string = nullptr;
        takeOver(copy);
        return;
    }
    // With a capacity of 5000, a text of 10 characters brings the buffer down to 1024 units. A
    // source in the unused part of the buffer is excepted, as the resize could lose it.
    if (capacity() > kGiveBackCapacity && n < 127 && !liesInBuffer(text))
        unAllocate(static_cast<uint32_t>(n + 1));
    if (m_string == nullptr || capacity() < n + 1) {
        if (m_string == nullptr) {
            m_length = 0;
            m_allocated = 0;
        }
        reallocateOrThrow(static_cast<uint32_t>(n + 1), message);
    }
    copyUnits(m_string, text, n);
    m_length = static_cast<uint32_t>(n);
    m_string[n] = 0;
}

void StrStoreW::setString(const char16_t *text)
{
    // The buffer already holds this text. Leaving here also keeps a length that counts zeros
    // inside it.
    if (text != nullptr && text == m_string)
        return;
    assignWide(text ? text : u"", textLength(text), u"StrStoreW::setString()");
}

void StrStoreW::setStringAndStringLength(const char16_t *text, int n)
{
    if (text == nullptr) {
        text = u"";
        n = 0;
    }
    // A smaller n with the string's own pointer goes on to assignWide and so cuts the text to its
    // first n characters.
    if (text == m_string && m_string != nullptr && (n == -1 || n == static_cast<int>(m_length)))
        return;
    const size_t count = n < 0 ? textLength(text) : static_cast<size_t>(n);
    assignWide(text, count, u"StrStoreW::setStringAndStringLength()");
}

// Reads the bytes in the ANSI code page. Unlike the wide overload, this one ends the text at the
// first zero even when n reaches past it.
void StrStoreW::setStringAndStringLength(const char *bytes, int n)
{
    if (bytes == nullptr || n == 0 || (n < 0 && bytes[0] == 0)) {
        setStringAndStringLength(u"", 0);
        return;
    }
    const size_t count = n < 0 ? std::strlen(bytes) : static_cast<size_t>(n);
    std::u16string decoded;
    if (!decodeFromCodePage(std::string_view(bytes, count), kCodePageAnsi, decoded))
        throw Exception(u"StrStoreW::setStringAndStringLength(): needed<0");
    const size_t zero = decoded.find(u'\0');
    if (zero != std::u16string::npos)
        decoded.resize(zero);
    setStringAndStringLength(decoded.c_str(), static_cast<int>(decoded.size()));
}

// Returns the new length, 0 for no input and -1 on failure. Bytes that do not decode are still
// stored, read in the ANSI code page instead, so -1 does not by itself mean an empty string; a
// count out of range does leave it empty.
int StrStoreW::setStringFromCodePage(const void *bytes, int64_t count, uint32_t codePage)
{
    if (bytes == nullptr || count == 0) {
        setStringAndStringLength(u"", 0);
        return 0;
    }
    if (count < 0 || count > static_cast<int64_t>(kMaxUnits)) {
        setStringAndStringLength(u"", 0);
        return -1;
    }
    const std::string_view input(static_cast<const char *>(bytes), static_cast<size_t>(count));
    std::u16string decoded;
    if (!decodeFromCodePage(input, codePage, decoded) || decoded.empty()) {
        setStringAndStringLength(input.data(), static_cast<int>(input.size()));
        return -1;
    }
    const char16_t *message = u"StrStoreW::setStringFromCodePage()";
    checkCount(decoded.size() + 1, message);
    // The new buffer is complete before adoptBuffer frees the old one, so running out of memory
    // here leaves the old text as it was.
    char16_t *buffer = allocateUnits(decoded.size() + 1);
    if (buffer == nullptr)
        throw EOutOfMemoryError(message);
    copyUnits(buffer, decoded.data(), decoded.size());
    buffer[decoded.size()] = 0;
    adoptBuffer(buffer, static_cast<int>(decoded.size()));
    return static_cast<int>(m_length);
}

// Takes ownership of the buffer, which qvFree will later release, so it must come from the
// matching allocator. It must hold n + 1 units with a zero at n, since nothing is written here,
// and must not be the present buffer, which is freed first. A null buffer empties the string and
// returns 1.
int StrStoreW::adoptBuffer(char16_t *buffer, int n)
{
    if (buffer == nullptr) {
        setStringAndStringLength(u"", 0);
        return 1;
    }
    releaseBuffer();
    m_string = buffer;
    m_length = static_cast<uint32_t>(n < 0 ? 0 : n);
    m_allocated = m_length + 1;
    return 0;
}

// Reuses a buffer that is big enough, even a very large one, so unlike setString it does not cut
// the capacity for a short text.
void StrStoreW::assignFrom(const StrStoreW &source)
{
    if (this == &source)
        return;
    if (m_string != nullptr && source.m_length < capacity()) {
        copyUnits(m_string, source.getString(), source.m_length);
        m_length = source.m_length;
        m_string[m_length] = 0;
        return;
    }
    setStringAndStringLength(source.getString(), static_cast<int>(source.m_length));
}

// A text whose first unit is zero adds nothing, whatever n says; zeros further in are copied when
// n covers them.
void StrStoreW::append(const char16_t *text, int n, bool dropTrailingZeros)
{
    if (text == nullptr || text[0] == 0 || n == 0)
        return;
    size_t count = n < 0 ? textLength(text) : static_cast<size_t>(n);
    // Serves text padded with zeros: with n = 8, "abc" and five zeros add three characters.
    if (dropTrailingZeros) {
        while (count > 0 && text[count - 1] == 0)
            --count;
    }
    if (count == 0)
        return;
    const char16_t *message = u"StrStoreW::append()";
    checkCount(static_cast<size_t>(m_length) + count + 1, message);
    const size_t needed = m_length + count + 1;
    // A piece of the string's own text can be added here too, since the buffer does not move and
    // copyUnits allows overlap.
    if (m_string != nullptr && capacity() >= needed) {
        copyUnits(m_string + m_length, text, count);
        m_length += static_cast<uint32_t>(count);
        m_string[m_length] = 0;
        return;
    }
    size_t grown = needed + appendReserveFor(m_length);
    // Near the limit the spare room is given up rather than the append.
    if (grown > kMaxUnits)
        grown = needed;
    if (liesInText(text)) {
        // Grow a copy, so the source stays readable until it is appended.
        StrStoreW copy(0, grown);
        copyUnits(copy.m_string, m_string, m_length);
        copyUnits(copy.m_string + m_length, text, count);
        copy.m_length = static_cast<uint32_t>(m_length + count);
        copy.m_string[copy.m_length] = 0;
        releaseBuffer();
        m_string = nullptr;
        takeOver(copy);
        return;
    }
    if (m_string == nullptr) {
        m_length = 0;
        m_allocated = 0;
    }
    reallocateOrThrow(static_cast<uint32_t>(grown), message);
    copyUnits(m_string + m_length, text, count);
    m_length += static_cast<uint32_t>(count);
    m_string[m_length] = 0;
}

void StrStoreW::append(std::u16string_view text)
{
    // A view may hold zeros; append stops at none of them, so pass the count.
    if (!text.empty())
        append(text.data(), static_cast<int>(text.size()));
}

void StrStoreW::appendChar(char16_t c)
{
    if (c == 0)
        return;
    // Both c and the terminator need room: a length of 9 fits a capacity of 11 but not one of 10.
    if (m_string != nullptr && m_length + 1 < capacity()) {
        m_string[m_length++] = c;
        m_string[m_length] = 0;
        return;
    }
    append(&c, 1);
}

// Bytes that do not decode add nothing and raise no error, whereas setStringAndStringLength throws
// for them.
void StrStoreW::appendA(const char *bytes, int n)
{
    if (bytes == nullptr || n == 0)
        return;
    const size_t count = n < 0 ? std::strlen(bytes) : static_cast<size_t>(n);
    std::u16string decoded;
    if (decodeFromCodePage(std::string_view(bytes, count), kCodePageAnsi, decoded))
        append(decoded);
}

void StrStoreW::appendRepeated(char16_t c, int n)
{
    if (n < 1 || c == 0)
        return;
    const std::u16string run(static_cast<size_t>(n), c);
    append(run);
}

namespace {

// Decimal digits straight into the string: numbers are appended in hot loops.
template <class Integer> void appendDecimal(StrStoreW &out, Integer value)
{
    // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
    // count comes from its end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char16_t units[16];
    const size_t count = static_cast<size_t>(end - digits);
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(digits[i]);
    out.append(units, static_cast<int>(count));
}

} // namespace

void StrStoreW::appendInt(int32_t value)
{
    appendDecimal(*this, value);
}

void StrStoreW::appendUnsigned(uint32_t value)
{
    appendDecimal(*this, value);
}

// Here n includes the terminator, so the length becomes n - 1, and 0 is ignored. "abc" with n = 6
// and no fill gains two spaces; with '*' as fill it becomes five stars, the old characters
// overwritten. With n = 3 and no fill it is cut to "ab".
void StrStoreW::setStringLength(uint32_t n, const char16_t *fill)
{
    if (n == 0)
        return;
    if (m_string == nullptr) {
        m_length = 0;
        m_allocated = 0;
    }
    if (capacity() < n)
        reallocateOrThrow(n, u"StrStoreW::setStringLength()");
    const uint32_t newLength = n - 1;
    if (fill != nullptr && *fill != 0) {
        for (uint32_t i = 0; i < newLength; ++i)
            m_string[i] = *fill;
    } else if (newLength > m_length) {
        // Without a fill character the new room is blank rather than left undefined.
        for (uint32_t i = m_length; i < newLength; ++i)
            m_string[i] = u' ';
    }
    m_length = newLength;
    m_string[m_length] = 0;
}

void StrStoreW::removeLast(int n)
{
    if (n <= 0 || m_string == nullptr)
        return;
    // Compared before subtracting, as the unsigned difference would wrap: removing 5 from a length
    // of 3 gives 0.
    m_length = static_cast<uint32_t>(n) >= m_length ? 0 : m_length - static_cast<uint32_t>(n);
    m_string[m_length] = 0;
}

void StrStoreW::fitToLength()
{
    // An arena buffer of exact size stays where it is; one whose text has been shortened moves to
    // the heap.
    if (m_string == nullptr || capacity() == m_length + 1)
        return;
    (void)resizeBuffer(m_length + 1); // a failure keeps the larger buffer
}

// Drops the text along with the spare room, so the caller must write the new one straight after.
// The limit of 128 matches assignWide, which comes here with n + 1 up to 127.
void StrStoreW::unAllocate(uint32_t needed)
{
    if (capacity() <= kGiveBackCapacity || needed >= 128)
        return;
    m_length = 0;
    // The old buffer is still held at this point. Releasing it and clearing the members lets the
    // string be destroyed or set again after the exception.
    if (!resizeBuffer(kGiveBackCapacity)) {
        releaseBuffer();
        m_string = nullptr;
        m_allocated = 0;
        throw EOutOfMemoryError(u"StrStoreW::unAllocate()");
    }
    m_string[0] = 0;
}

// With a cache, the bytes belong to the cache and are replaced once the encoded text differs,
// which ends the life of a pointer returned earlier. Without one the caller owns them and frees
// them with delete[], except for an empty string, whose result is a literal.
const char *StrStoreW::getStringA(char **cache, uint32_t codePage) const
{
    if (m_length == 0)
        return "";
    std::string encoded;
    if (!encodeToCodePage(view(), codePage, encoded))
        throw Exception(u"StrStoreW::getStringA(): WideCharToMultiByte() failed");
    if (cache != nullptr && *cache != nullptr && encoded == *cache)
        return *cache;
    char *bytes = new (std::nothrow) char[encoded.size() + 1];
    if (bytes == nullptr)
        throw EOutOfMemoryError(u"StrStoreW::getStringA(): can't allocate memory");
    std::memcpy(bytes, encoded.data(), encoded.size());
    bytes[encoded.size()] = 0;
    if (cache != nullptr) {
        // The old bytes go once the new ones are ready, so a failed allocation leaves the cache
        // usable.
        delete[] *cache;
        *cache = bytes;
    }
    return bytes;
}

// Adds to out without emptying it, so a caller can put its own text first.
void StrStoreW::appendExceptionText(StrStoreW &out, const Exception &caught)
{
    out.append(caught.className());
    out.append(u": ", 2);
    out.append(std::u16string_view(caught.message()));
}
