/*
 * Reads numbers out of UTF-16 text and checks their spelling: integers, doubles, percentages, hex
 * digit runs and integers with a unit. The parsers and the one-to-seven check take decimal digits
 * through readDecimal, so they share its saturation. checkPercentage cuts off the sign and leaves
 * the rest to checkInteger, isZero and checkNumberSyntax. What the out parameters hold after a
 * failure differs from method to method, so look at each one before relying on it. setDouble and
 * the white-space tests work on the object's own string; the other checks and parsers use only
 * their arguments.
 */
#include "foundation/strstorew.h"

#include "platform/charclass.h"
#include "platform/formatter.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

namespace {

using View = std::u16string_view;

// Counted in UTF-16 units without the terminator; setDouble cuts longer output here.
constexpr size_t kMaxDoubleText = 63;

// checkInteger looks in both tables and treats a hit in either alike.
const char16_t *const kFontRelativeUnits[] = {u"em", u"ex", u"px", u""};
const char16_t *const kAbsoluteUnits[] = {u"in", u"cm", u"mm", u"pt", u"pc", u""};

// Reads '0'-'9' at p, moving p past them. Saturates at the 32-bit range as the
// 32-bit run time's wcstol did, so a long number never wraps.
int32_t readDecimal(const char16_t *&p, bool negative)
{
    // One more than INT32_MAX, the magnitude of INT32_MIN, so a negative number can reach
    // -2147483648 exactly. Capping after every digit also keeps the 64-bit product from
    // overflowing, however long the number is.
    constexpr int64_t kLimit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; isDigitChar(*p); ++p)
        magnitude = std::min(magnitude * 10 + (*p - u'0'), kLimit);
    if (negative)
        magnitude = -magnitude;
    // A positive number at the cap loses one here: "99999999999" gives 2147483647, and with a
    // minus -2147483648.
    return static_cast<int32_t>(std::clamp<int64_t>(magnitude, INT32_MIN, INT32_MAX));
}

// p must not be null, and the text must be terminated; the loop relies on isAsciiSpace being false
// for the terminator.
const char16_t *skipAsciiSpace(const char16_t *p)
{
    while (isAsciiSpace(*p))
        ++p;
    return p;
}

// The number's value without the locale; NaN when it cannot be read.
double readDouble(View number)
{
    // Narrowing loses nothing: the one caller passes a run of digits, minus signs and points that
    // checkNumberSyntax has already accepted.
    std::string ascii(number.begin(), number.end());
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return result.ec == std::errc() ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// Skips spaces, takes at most one sign, then digits. Without a digit the result is 0 and end stays
// at text, not after the spaces or sign, which tells a failed read from a real 0. " -12px" gives
// -12 with end at "px".
int32_t StrStoreW::parseInt(const char16_t *text, const char16_t **end)
{
    if (end != nullptr)
        *end = text;
    if (text == nullptr)
        return 0;
    const char16_t *p = text;
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    if (!isDigitChar(*p))
        return 0;
    const int32_t value = readDecimal(p, negative);
    if (end != nullptr)
        *end = p;
    return value;
}

// Copies the candidate characters to ASCII and lets strtod_l decide where the number ends. "1.5em"
// is copied whole, but the e has no exponent digits, so the value is 1.5 and end points at "em".
double StrStoreW::parseDouble(const char16_t *text, const char16_t **end)
{
    if (end != nullptr)
        *end = text;
    if (text == nullptr)
        return 0.0;
    const char16_t *p = text;
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    // Everything strtod may read is ASCII; the copy stops at the first unit that
    // cannot belong to a number, so a long text after it costs nothing.
    std::string ascii;
    for (const char16_t *q = p; *q < 0x80 && *q != 0; ++q) {
        const char16_t c = *q;
        // Letters, brackets and the underscore are let through because strtod also reads
        // exponents, hex floats, "inf" and "nan(...)".
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && !isDigitChar(c) && c != u'.' && c != u'+' && c != u'-' && c != u'(' &&
            c != u')' && c != u'_')
            break;
        ascii.push_back(static_cast<char>(c));
    }
    // Made on the first call and kept from then on. The "C" locale keeps the point as decimal
    // separator whatever locale the process has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char *stop = nullptr;
    const double value = strtod_l(ascii.c_str(), &stop, cLocale);
    if (stop == ascii.c_str())
        return 0.0;
    // One char was copied for each UTF-16 unit from p on, so an offset in the copy is the same
    // offset in the text.
    if (end != nullptr)
        *end = p + (stop - ascii.c_str());
    return value;
}

// How strict this is depends on which pointers are given. With neither status nor end, nothing may
// follow the digits; with either one, trailing text is allowed. A leading plus needs status.
// "+12a" with status gives 12 and status 3: 1 for the plus, 2 for the trailing text.
bool StrStoreW::parseDigits(int32_t *value, const char16_t *text, int *status, const char16_t **end)
{
    if (status != nullptr)
        *status = 0;
    if (text == nullptr)
        return false;
    const char16_t *p = skipAsciiSpace(text);
    if (*p == 0)
        return false;
    const bool plus = *p == u'+';
    if (plus) {
        if (status == nullptr)
            return false;
        ++p;
    }
    if (!isDigitChar(*p))
        return false;
    const int32_t number = readDecimal(p, false);
    // Written before trailing text is judged, so value can change even when the result is false.
    if (value != nullptr)
        *value = number;
    if (end != nullptr)
        *end = p;
    const bool trailing = *p != 0;
    if (status == nullptr && end == nullptr)
        return !trailing;
    if (status != nullptr)
        *status = (plus ? 1 : 0) + (trailing ? 2 : 0);
    return true;
}

void StrStoreW::setDouble(const char16_t *format, double value)
{
    std::u16string printed = format ? formatText(format, {value}) : std::u16string();
    if (printed.size() > kMaxDoubleText)
        printed.resize(kMaxDoubleText);
    setStringAndStringLength(printed.c_str(), static_cast<int>(printed.size()));
}

// Any count but 1 takes the s, 0 and negative counts included; a null text never does.
StrStoreW StrStoreW::plural(const char16_t *text, int count)
{
    StrStoreW result(text);
    if (text != nullptr && count != 1)
        result.appendChar(u's');
    return result;
}

// An empty text counts as all digits, a null one does not. checkTokenSyntax passes both answers on
// for kind 2.
bool StrStoreW::isAllDigits(const char16_t *text)
{
    if (text == nullptr)
        return false;
    while (isDigitChar(*text))
        ++text;
    return *text == 0;
}

// Without flag 1 only the exact text "0" is zero; with it any run of zeros is, such as "000".
bool StrStoreW::isZero(const char16_t *text, uint32_t flags)
{
    if (text == nullptr || *text != u'0')
        return false;
    if ((flags & 1) == 0)
        return text[1] == 0;
    while (*text == u'0')
        ++text;
    return *text == 0;
}

// flagsOut collects 1 for leading zeros, 2 for a value from one to seven and 4 for a known unit. A
// unit still makes the result false, so callers must look at the 4: "12px" with kIntegerUnit gives
// false, 4 and unitOut "px".
bool StrStoreW::checkInteger(const char16_t *text, uint32_t *flagsOut, uint32_t flags,
                             StrStoreW *unitOut)
{
    uint32_t found = 0;
    auto finish = [&](bool result) {
        if (flagsOut != nullptr)
            *flagsOut = found;
        return result;
    };
    if (unitOut != nullptr)
        unitOut->setStringAndStringLength(u"", 0);
    if (text == nullptr || *text == 0)
        return finish(false);
    const char16_t *p = text;
    while (*p == u'0')
        ++p;
    const bool leadingZeros = p != text;
    if (leadingZeros)
        found = 1;
    if (*p == 0)
        return finish(false); // zeros alone are not an integer here
    const char16_t *digits = p;
    const char16_t *rest = digits;
    while (isDigitChar(*rest))
        ++rest;
    if (*rest != 0) {
        // Text after the digits drops the leading-zero bit, so "05px" reports 4 and not 5.
        found = 0;
        if ((flags & kIntegerUnit) &&
            (isInTableNoCase(rest, kFontRelativeUnits) || isInTableNoCase(rest, kAbsoluteUnits))) {
            if (unitOut != nullptr)
                unitOut->setString(rest);
            found = 4;
        }
        return finish(false);
    }
    if (flags & kIntegerOneToSeven) {
        // digits starts after the zeros, so "007" is 7 and reports 3. Saturation keeps a very long
        // number out of the range instead of wrapping into it.
        const int32_t value = readDecimal(digits, false);
        if (value < 1 || value > 7)
            return finish(false);
        found |= 2;
    }
    if ((flags & kIntegerNoLeadingZeros) && leadingZeros)
        return finish(false);
    return finish(true);
}

// The result has two conventions. With kNumberCode, 0 is good, a negative code names the failure
// and 1 is a percentage over 100; without it, 1 is good and 0 is bad. On failure end is null.
int StrStoreW::checkNumberSyntax(const char16_t *text, uint32_t flags, const char16_t **end)
{
    if (end != nullptr)
        *end = nullptr;
    auto fail = [flags](int code) { return (flags & kNumberCode) ? code : 0; };
    if (text == nullptr)
        return fail(-1);
    const char16_t *p = (flags & kNumberLeadingSpace) ? skipAsciiSpace(text) : text;
    const char16_t *numberStart = p;
    int digits = 0;
    int points = 0;
    bool minus = false;
    for (;; ++p) {
        const char16_t c = *p;
        if (isDigitChar(c)) {
            ++digits;
        } else if (c == u'-' && (flags & (kNumberMinus | kNumberNeedsMinus))) {
            // A minus counts only before the first digit or point: "1-2" fails with -2. When
            // neither minus flag is set, the sign simply ends the number.
            if (minus || digits > 0 || points > 0)
                return fail(-2);
            minus = true;
        } else if (c == u'.' && (flags & (kNumberPoint | kNumberNeedsPoint))) {
            if (points > 0)
                return fail(-3);
            ++points;
        } else {
            break;
        }
    }
    const View number(numberStart, static_cast<size_t>(p - numberStart));
    const bool percent = (flags & (kNumberPercent | kNumberNeedsPercent)) && *p == u'%';
    if (percent)
        ++p;
    // Taken after the percent sign but before trailing space, so end never includes that space.
    const char16_t *afterNumber = p;
    if (flags & kNumberTrailingSpace)
        p = skipAsciiSpace(p);

    // Every requirement is tested; the last one that fails gives the code.
    int code = 0;
    if ((flags & kNumberNeedsMinus) && !minus)
        code = -4;
    if ((flags & kNumberNeedsPoint) && points != 1)
        code = -5;
    if ((flags & kNumberNeedsPercent) && !percent)
        code = -6;
    // Order matters: "abc" has no digits and sets -8, then the leftover text replaces it with -7
    // unless text may follow.
    if (digits == 0)
        code = -8;
    if (*p != 0 && (flags & kNumberTextMayFollow) == 0)
        code = -7;
    if (code != 0)
        return fail(code);
    if (end != nullptr)
        *end = afterNumber;
    if ((flags & kNumberCode) == 0)
        return 1;
    // Strictly over: "100%" returns 0, "101%" returns 1.
    if ((flags & kNumberOver100) && percent && readDouble(number) > 100.0)
        return 1;
    return 0;
}

bool StrStoreW::checkPercentage(const char16_t *text, uint32_t *flagsOut, uint32_t flags)
{
    if (flagsOut != nullptr)
        *flagsOut = 0;
    const size_t length = textLength(text);
    if (length == 0 || text[length - 1] != u'%')
        return false;
    const std::u16string number(text, length - 1);
    uint32_t ignored = 0;
    // checkInteger refuses zeros alone, so isZero is needed to accept "0%" and "000%".
    if (checkInteger(number.c_str(), &ignored, 0, nullptr) || isZero(number.c_str(), 1)) {
        // For all zeros the search gives npos, which min turns into the size, leaving 0
        // significant digits. "0100%" has 3; "1000%" has 4 and sets the 2.
        const size_t significant =
            number.size() - std::min(number.find_first_not_of(u'0'), number.size());
        if (significant > 3 && flagsOut != nullptr)
            *flagsOut |= 2;
        return true;
    }
    // No minus or space is allowed here, and exactly one point is required. "12.5%" reports 1
    // either way but is accepted only with flag 1.
    if (checkNumberSyntax(number.c_str(), kNumberNeedsPoint, nullptr)) {
        if (flagsOut != nullptr)
            *flagsOut |= 1;
        return (flags & 1) != 0;
    }
    return false;
}

// count is the length of the digit run without any # marks. It and flagsOut (1 for a letter O, 2
// for a mark) are filled in on failure too.
bool StrStoreW::checkHexDigits(const char16_t *text, int *count, uint32_t *flagsOut, uint32_t flags)
{
    int run = 0;
    uint32_t found = 0;
    auto finish = [&](bool result) {
        if (count != nullptr)
            *count = run;
        if (flagsOut != nullptr)
            *flagsOut = found;
        return result;
    };
    if (text == nullptr)
        return finish(false);
    const char16_t *p = text;
    bool hash = false;
    if (flags & 4) {
        if (p[0] != u'#' || p[1] != u'#')
            return finish(false);
        p += 2;
        hash = true;
        flags &= ~uint32_t(4 | 0x10);
    } else if (*p == u'#' && (flags & (0x10 | 0x200))) {
        ++p;
        hash = true;
    }
    if (hash)
        found |= 2;
    // Flag 0x40 demands a mark but does not consume one; it needs 4 or 0x10 beside it.
    if ((flags & (0x40 | 0x200)) && !hash)
        return finish(false);
    bool letterO = false;
    const char16_t *stop = p;
    for (;; ++stop) {
        if (isHexDigitChar(*stop))
            continue;
        // "1O0" is a run of 3 here; with flag 1 the O ends it after 1.
        if ((flags & 1) == 0 && (*stop == u'O' || *stop == u'o')) {
            letterO = true; // a common slip for a zero
            continue;
        }
        break;
    }
    run = static_cast<int>(stop - p);
    if (letterO)
        found |= 1;
    if (run == 0 || ((flags & 0x20) && letterO) || ((flags & 2) && *stop != 0))
        return finish(false);
    if ((flags & 8) && run != 6)
        return finish(false);
    if ((flags & 0x80) && run != 3 && run != 6)
        return finish(false);
    return finish(true);
}

bool StrStoreW::checkTokenSyntax(const char16_t *text, int kind)
{
    return kind == 2 && isAllDigits(text);
}

// The flags combine, and one hit is enough. Flag 4 looks for U+0020 alone, while 8 takes whatever
// isSpaceChar accepts.
bool StrStoreW::hasWhitespace(uint32_t flags) const
{
    const View text = view();
    if (!text.empty()) {
        if ((flags & 1) && isAsciiSpace(text.front()))
            return true;
        if ((flags & 2) && isAsciiSpace(text.back()))
            return true;
    }
    if ((flags & 4) && text.find(u' ') != View::npos)
        return true;
    return (flags & 8) && std::any_of(text.begin(), text.end(), isSpaceChar);
}

bool StrStoreW::testWhitespace(int kind) const
{
    const View text = view();
    switch (kind) {
    case 1:
        return !text.empty() && isAsciiSpace(text.front());
    case 2:
        return !text.empty() && isAsciiSpace(text.back());
    case 3:
        return text.find(u' ') != View::npos;
    case 4:
        return std::any_of(text.begin(), text.end(), isAsciiSpace);
    // True when a second word follows white space: "a b" passes, " a " does not.
    case 5: {
        const char16_t *p = skipAsciiSpace(getString());
        while (*p != 0 && !isAsciiSpace(*p))
            ++p;
        if (*p == 0)
            return false;
        return *skipAsciiSpace(p) != 0;
    }
    default:
        return false;
    }
}
