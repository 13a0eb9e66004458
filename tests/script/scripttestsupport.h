#pragma once

#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

// Test helpers of the script engine's suites.
namespace scripttest {

// Runs the work once under the C locale and once under a decimal-comma locale,
// which the engine must ignore; the C locale is restored afterwards.
template <class Work> void underEachLocale(Work work)
{
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        // A locale that is not installed would leave the C locale in place unnoticed.
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " is not installed";
        work(locale);
    }
    std::setlocale(LC_ALL, "C");
}

inline std::u16string text(const StrStoreW &s)
{
    return std::u16string(s.view());
}

// A UTF-16 text as UTF-8 for trace messages (non-ASCII shown as '?').
inline std::string ascii(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace scripttest
