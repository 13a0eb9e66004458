/*
 * Parses a signed decimal number in one pass, clamping large values and leaving i at the first
 * unread unit.
 */
#include "foundation/decimaltext.h"

#include "platform/charclass.h"

#include <algorithm>

bool readDecimalInt(std::u16string_view text, size_t &i, int32_t &value)
{
    while (i < text.size() && isSpaceChar(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const size_t digitsStart = i;
    // One above INT32_MAX, so -2147483648 stays exact. Capping after each digit keeps int64_t from
    // overflowing however many digits follow.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && isDigitChar(text[i]); ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - u'0'), kLimit);
    if (i == digitsStart)
        return false;
    value = static_cast<int32_t>(std::clamp<int64_t>(negative ? -magnitude : magnitude,
                                                     INT32_MIN, INT32_MAX));
    return true;
}
