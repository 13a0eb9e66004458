#include "platform/utf.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
    const int32_t length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(U16_LEAD(c));
            out.push_back(U16_TRAIL(c));
        }
    }
    return out;
}

size_t utf16ToUtf8(std::u16string_view utf16, char *out)
{
    const int32_t length = static_cast<int32_t>(utf16.size());
    size_t used = 0;
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U16_NEXT_OR_FFFD(utf16.data(), i, length, c);
        U8_APPEND_UNSAFE(out, used, c);
    }
    return used;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out(utf16.size() * 3, '\0');
    out.resize(utf16ToUtf8(utf16, out.data()));
    return out;
}
