/*
 * Formats printf-style text into UTF-16. formatText sorts its arguments into texts and numbers,
 * then walks the format once, copying plain characters and parsing each % field into a
 * FieldFormat. Texts and numbers are drawn from separate queues, so only the order within each
 * kind matters. Numbers become ASCII through std::to_chars, are widened, and go to appendPadded,
 * which applies the width last.
 */
#include "platform/formatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

struct FieldFormat
{
    bool leftAlign = false;
    bool zeroPad = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0: %.0s prints nothing, %s
    // the whole text.
    int precision = -1;
};

// Widens char by char, which is right only for ASCII input such as the digits std::to_chars
// writes.
std::u16string asciiToUtf16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The width is a minimum: a body that reaches it is written whole. Zeros go between sign and
// digits, so -42 under %06d becomes -00042. When both flags are given, left alignment wins and
// pads with spaces.
void appendPadded(std::u16string &out, std::u16string_view body, const FieldFormat &field,
                  bool numeric)
{
    const int padding = field.width - static_cast<int>(body.size());
    if (padding <= 0) {
        out.append(body);
        return;
    }
    if (field.leftAlign) {
        out.append(body);
        out.append(static_cast<size_t>(padding), u' ');
    } else if (field.zeroPad && numeric) {
        size_t signLength = (!body.empty() && (body[0] == u'-' || body[0] == u'+')) ? 1 : 0;
        out.append(body.substr(0, signLength));
        out.append(static_cast<size_t>(padding), u'0');
        out.append(body.substr(signLength));
    } else {
        out.append(static_cast<size_t>(padding), u' ');
        out.append(body);
    }
}

// Prepares a signed and an unsigned reading of the argument, so that the conversion picks between
// them whatever the argument's type; a double loses its fraction, and a null argument leaves both
// at 0.
std::u16string integerText(const FormatArg *arg, char conversion, int precision)
{
    // A 64-bit value takes at most 20 characters in base 10, sign included, and fewer in base 16.
    char buffer[32];
    std::to_chars_result result{};
    int64_t signedValue = 0;
    uint64_t unsignedValue = 0;
    if (arg != nullptr) {
        if (arg->kind == FormatArg::Kind::Signed) {
            signedValue = arg->number;
            unsignedValue = static_cast<uint64_t>(arg->number);
        } else if (arg->kind == FormatArg::Kind::Unsigned) {
            signedValue = static_cast<int64_t>(arg->unsignedNumber);
            unsignedValue = arg->unsignedNumber;
        } else {
            signedValue = static_cast<int64_t>(arg->real);
            unsignedValue = static_cast<uint64_t>(signedValue);
        }
    }
    // Numbers of 32 bits or less print as the 32-bit value they were.
    const bool fitsInt32 = arg == nullptr || arg->kind != FormatArg::Kind::Unsigned ||
                           arg->unsignedNumber <= 0xFFFFFFFFu;
    if (conversion == 'd' || conversion == 'i') {
        result = std::to_chars(buffer, buffer + sizeof buffer, signedValue);
    } else {
        // A negative value within int32 is narrowed first, so -1 under %x gives ffffffff and not
        // sixteen f's; one below INT32_MIN keeps its 64 bits.
        if (fitsInt32 && arg != nullptr && arg->kind == FormatArg::Kind::Signed &&
            signedValue >= INT32_MIN && signedValue <= INT32_MAX)
            unsignedValue = static_cast<uint32_t>(static_cast<int32_t>(signedValue));
        const int base = (conversion == 'u') ? 10 : 16;
        result = std::to_chars(buffer, buffer + sizeof buffer, unsignedValue, base);
        // std::to_chars writes hex digits in lower case; the ASCII capitals lie 32 below.
        if (conversion == 'X') {
            for (char *p = buffer; p != result.ptr; ++p) {
                if (*p >= 'a' && *p <= 'f')
                    *p = static_cast<char>(*p - 32);
            }
        }
    }
    std::u16string text = asciiToUtf16(std::string_view(buffer, result.ptr));
    // Precision is a minimum count of digits, the sign left out: -5 under %.3d becomes -005.
    if (precision > 0) {
        const bool negative = !text.empty() && text[0] == u'-';
        const int digits = static_cast<int>(text.size()) - (negative ? 1 : 0);
        if (digits < precision)
            text.insert(negative ? 1 : 0, static_cast<size_t>(precision - digits), u'0');
    }
    return text;
}

// A double as the C locale's printf writes it in the given form.
std::u16string formatDouble(double value, std::chars_format form, int precision)
{
    // Caught before std::to_chars, so a NaN's sign bit never shows.
    if (std::isnan(value))
        return u"nan";
    if (std::isinf(value))
        return value < 0 ? u"-inf" : u"inf";
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    if (result.ec != std::errc())
        return u"0";
    return asciiToUtf16(std::string_view(buffer, result.ptr));
}

} // namespace

std::u16string formatFixed(double value, int precision)
{
    // A negative precision, which FieldFormat holds when none was given, becomes printf's default
    // of 6.
    return formatDouble(value, std::chars_format::fixed, precision < 0 ? 6 : precision);
}

std::u16string formatGeneral(double value, int precision)
{
    // At 300 significant digits the result, with sign, point and exponent, still fits
    // formatDouble's buffer.
    return formatDouble(value, std::chars_format::general, std::clamp(precision, 0, 300));
}

std::u16string inQuotes(std::u16string_view text)
{
    return u"\"" + std::u16string(text) + u"\"";
}

std::u16string formatText(std::u16string_view format, std::initializer_list<FormatArg> args)
{
    // These point into args, whose elements live until the call returns.
    std::vector<const FormatArg *> texts;
    std::vector<const FormatArg *> numbers;
    for (const FormatArg &arg : args)
        (arg.kind == FormatArg::Kind::Text ? texts : numbers).push_back(&arg);
    size_t nextText = 0;
    size_t nextNumber = 0;

    std::u16string out;
    out.reserve(format.size() + 32);
    size_t i = 0;
    while (i < format.size()) {
        const char16_t c = format[i];
        // A % that ends the format has nothing to convert and is copied as plain text.
        if (c != u'%' || i + 1 >= format.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Remembers where the % stands, so that a cut-off or unknown field can be copied as
        // written.
        const size_t start = i++;
        FieldFormat field;
        for (; i < format.size(); ++i) {
            if (format[i] == u'-')
                field.leftAlign = true;
            else if (format[i] == u'0')
                field.zeroPad = true;
            else if (format[i] != u'+' && format[i] != u' ' && format[i] != u'#')
                break;
        }
        // Capped after each digit, so a long run of digits cannot overflow the int.
        for (; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i)
            field.width = std::min(field.width * 10 + (format[i] - u'0'), 100000);
        if (i < format.size() && format[i] == u'.') {
            // A point with no digits after it means precision 0.
            field.precision = 0;
            for (++i; i < format.size() && format[i] >= u'0' && format[i] <= u'9'; ++i)
                field.precision = std::min(field.precision * 10 + (format[i] - u'0'), 100000);
        }
        // Length modifiers are skipped because each FormatArg carries its own type: %lld and %d
        // print alike.
        while (i < format.size() &&
               (format[i] == u'l' || format[i] == u'h' || format[i] == u'I' || format[i] == u'L'))
            ++i;
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        const char16_t conversion = format[i++];
        switch (conversion) {
        case u'%':
            out.push_back(u'%');
            break;
        case u's': {
            std::u16string_view text =
                nextText < texts.size() ? texts[nextText++]->text : std::u16string_view();
            if (field.precision >= 0 && text.size() > static_cast<size_t>(field.precision))
                text = text.substr(0, static_cast<size_t>(field.precision));
            appendPadded(out, text, field, false);
            break;
        }
        case u'c': {
            const FormatArg *arg = nextNumber < numbers.size() ? numbers[nextNumber++] : nullptr;
            const char16_t ch = arg ? static_cast<char16_t>(arg->kind == FormatArg::Kind::Unsigned
                                                                ? arg->unsignedNumber
                                                                : arg->number)
                                    : u'\0';
            // A zero or missing character gives an empty body, so no NUL enters the text, though
            // the width still pads.
            appendPadded(out, std::u16string_view(&ch, ch ? 1 : 0), field, false);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            const FormatArg *arg = nextNumber < numbers.size() ? numbers[nextNumber++] : nullptr;
            appendPadded(out, integerText(arg, static_cast<char>(conversion), field.precision),
                         field, true);
            break;
        }
        case u'f': {
            const FormatArg *arg = nextNumber < numbers.size() ? numbers[nextNumber++] : nullptr;
            double value = 0.0;
            if (arg != nullptr) {
                // Integers are converted, so 3 under %f prints 3.000000.
                value = arg->kind == FormatArg::Kind::Double     ? arg->real
                        : arg->kind == FormatArg::Kind::Unsigned ? double(arg->unsignedNumber)
                                                                 : double(arg->number);
            }
            appendPadded(out, formatFixed(value, field.precision), field, true);
            break;
        }
        default:
            // Copied from its % through the conversion character; no argument is consumed, so
            // later fields keep theirs.
            out.append(format.substr(start, i - start));
            break;
        }
    }
    return out;
}
