#include "platform/utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Whether the eight bytes from p are all ASCII, as runs of markup mostly are.
bool eightAsciiBytes(const uint8_t *p)
{
    uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    return !(chunk & 0x8080808080808080ull);
}

} // namespace

// The bytes may lie in out's own buffer at or beyond its byte utf8.size() (its upper half, for a
// buffer of utf8.size() units): each unit is stored after the bytes it comes from are read and
// before the bytes still to be read, so a file is decoded in place (the document and line-store
// readers do). Keep it so.
size_t utf8ToUtf16(std::string_view utf8, char16_t *out, CodecFaults *faults)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
    const size_t length = utf8.size();
    size_t used = 0;
    size_t i = 0;
    while (i < length) {
        // Markup is mostly ASCII; copy such runs eight bytes at a time.
        while (i + 8 <= length && eightAsciiBytes(bytes + i)) {
            // From the register, so the stores need not reload bytes they might alias.
            char16_t widened[8];
            for (int k = 0; k < 8; ++k)
                widened[k] = static_cast<char16_t>(bytes[i + k]);
            std::memcpy(out + used, widened, sizeof(widened));
            used += 8;
            i += 8;
        }
        while (i < length && bytes[i] < 0x80)
            out[used++] = bytes[i++];
        if (i >= length)
            break;
        // Well-formed two- and three-byte forms directly; the rest, and every
        // ill-formed sequence, through ICU.
        const uint8_t lead = bytes[i];
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < length && (bytes[i + 1] & 0xC0) == 0x80) {
            out[used++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (lead >= 0xE0 && lead <= 0xEF && i + 2 < length && (bytes[i + 2] & 0xC0) == 0x80) {
            const uint8_t second = bytes[i + 1];
            const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
            const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
            if (second >= low && second <= high) {
                out[used++] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) |
                                                    (bytes[i + 2] & 0x3F));
                i += 3;
                continue;
            }
        }
        // ICU's index is 32-bit: walk a window of at most one sequence.
        const int32_t window = static_cast<int32_t>(std::min<size_t>(length - i, 4));
        int32_t next = 0;
        UChar32 c;
        U8_NEXT(bytes + i, next, window, c);
        i += static_cast<size_t>(next);
        if (c < 0) {
            c = 0xFFFD;
            if (faults != nullptr)
                faults->add(used);
        }
        if (c <= 0xFFFF) {
            out[used++] = static_cast<char16_t>(c);
        } else {
            out[used++] = U16_LEAD(c);
            out[used++] = U16_TRAIL(c);
        }
    }
    return used;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out(utf8.size(), u'\0');
    out.resize(utf8ToUtf16(utf8, out.data()));
    return out;
}

size_t utf16ToUtf8(std::u16string_view utf16, char *out, CodecFaults *faults)
{
    const size_t length = utf16.size();
    const char16_t *units = utf16.data();
    size_t used = 0;
    size_t i = 0;
    while (i < length) {
        // Markup is mostly ASCII; copy such runs four units at a time.
        while (i + 4 <= length) {
            uint64_t chunk;
            std::memcpy(&chunk, units + i, 8);
            if (chunk & 0xFF80FF80FF80FF80ull)
                break;
            for (int k = 0; k < 4; ++k)
                out[used + k] = static_cast<char>(units[i + k]);
            used += 4;
            i += 4;
        }
        while (i < length && units[i] < 0x80)
            out[used++] = static_cast<char>(units[i++]);
        if (i >= length)
            break;
        const size_t start = i;
        const int32_t window = static_cast<int32_t>(std::min<size_t>(length - i, 2));
        int32_t next = 0;
        UChar32 c;
        U16_NEXT_OR_FFFD(units + i, next, window, c);
        i += static_cast<size_t>(next);
        if (c == 0xFFFD && faults != nullptr && units[start] != u'\uFFFD')
            faults->add(start);
        U8_APPEND_UNSAFE(out, used, c);
    }
    return used;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    // A large text is measured first: room for three bytes a unit, cleared, costs more than
    // the counting pass (a fault per fresh page).
    constexpr size_t kMeasuredFrom = 16384;
    std::string out(utf16.size() < kMeasuredFrom ? utf16.size() * 3 : utf8LengthOf(utf16), '\0');
    out.resize(utf16ToUtf8(utf16, out.data()));
    return out;
}

size_t utf8LengthOf(std::u16string_view utf16)
{
    const size_t length = utf16.size();
    const char16_t *units = utf16.data();
    size_t bytes = 0;
    size_t i = 0;
    while (i < length) {
        while (i + 4 <= length) {
            uint64_t chunk;
            std::memcpy(&chunk, units + i, 8);
            if (chunk & 0xFF80FF80FF80FF80ull)
                break;
            bytes += 4;
            i += 4;
        }
        if (i >= length)
            break;
        const char16_t unit = units[i++];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (U16_IS_LEAD(unit) && i < length && U16_IS_TRAIL(units[i])) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

size_t validUtf8Length(std::string_view utf8)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
    const size_t length = utf8.size();
    size_t i = 0;
    while (i < length) {
        while (i + 8 <= length && eightAsciiBytes(bytes + i))
            i += 8;
        if (i >= length)
            break;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        // ICU's index is 32-bit: walk a window of at most one sequence.
        const int32_t window = static_cast<int32_t>(std::min<size_t>(length - i, 4));
        int32_t next = 0;
        UChar32 c;
        U8_NEXT(bytes + i, next, window, c);
        if (c < 0)
            return i;
        i += static_cast<size_t>(next);
    }
    return length;
}
