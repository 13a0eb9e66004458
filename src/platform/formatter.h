#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// One argument of formatText: a text or a number.
struct FormatArg
{
    enum class Kind { Text, Signed, Unsigned, Double };

    FormatArg(std::u16string_view text) : kind(Kind::Text), text(text) {}
    FormatArg(const char16_t *text) : kind(Kind::Text), text(text ? text : u"") {}
    FormatArg(int value) : kind(Kind::Signed), number(value) {}
    FormatArg(long value) : kind(Kind::Signed), number(value) {}
    FormatArg(long long value) : kind(Kind::Signed), number(value) {}
    FormatArg(unsigned value) : kind(Kind::Unsigned), unsignedNumber(value) {}
    FormatArg(unsigned long value) : kind(Kind::Unsigned), unsignedNumber(value) {}
    FormatArg(unsigned long long value) : kind(Kind::Unsigned), unsignedNumber(value) {}
    FormatArg(double value) : kind(Kind::Double), real(value) {}

    Kind kind;
    std::u16string_view text;
    int64_t number = 0;
    uint64_t unsignedNumber = 0;
    double real = 0.0;
};

// printf-style formatting without the C library or the locale. Supports %s,
// %d/%i, %u, %x/%X, %c, %f (also %lf), %% with flags '-' and '0', width and
// precision. Each %s takes the next text argument and each numeric conversion
// the next number argument, so no argument is ever read as the wrong type; a
// missing argument formats as empty text or 0, and an unknown conversion is
// copied as it stands.
std::u16string formatText(std::u16string_view format, std::initializer_list<FormatArg> args);

// The text between double quotes, as messages show a name. Named apart from std::quoted, which
// a call with a std::u16string finds by its argument wherever <iomanip> is included.
std::u16string inQuotes(std::u16string_view text);

// Formats a double like "%.*f" in the C locale.
std::u16string formatFixed(double value, int precision);
// Formats a double like "%.*g" in the C locale ("1000", "0.1", "1e+20").
std::u16string formatGeneral(double value, int precision);
