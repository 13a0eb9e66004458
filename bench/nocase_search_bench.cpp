// Searches a 10 MB text without case (StrStoreW::findNoCase) and with
// std::u16string_view::find for the same needle, and prints both times and
// their ratio. The needle stands once at the end; its first letter is common,
// so the first-unit filter passes often.
#include "foundation/strstorew.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

template <class Work> double bestSeconds(Work &&work)
{
    double best = 1e9;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

volatile long g_sink = 0;

std::u16string haystack(size_t units, std::u16string_view needle)
{
    const char16_t *words[] = {u"Nested ", u"needs ",       u"<p class=\"note\">", u"NEAR ",
                               u"text ",   u"M\u00fcller ", u"line\r\n",           u"nee-dle "};
    std::u16string text;
    text.reserve(units);
    unsigned seed = 12345;
    while (text.size() + needle.size() < units) {
        seed = seed * 1103515245u + 12345u;
        text.append(words[(seed >> 16) % 8]);
    }
    text.resize(units - needle.size());
    text.append(needle);
    return text;
}

} // namespace

int main()
{
    const std::u16string needle = u"needle-in-the-haystack";
    const std::u16string text = haystack(5 * 1024 * 1024, needle); // 10 MB of UTF-16
    const std::u16string_view view(text);

    const double ours = bestSeconds(
        [&] { g_sink = g_sink + StrStoreW::findNoCase(text.c_str(), u"NEEDLE-in-the-HAYSTACK"); });
    const double standard =
        bestSeconds([&] { g_sink = g_sink + static_cast<long>(view.find(needle)); });
    std::printf("text: %zu units, match at %d\n", text.size(),
                StrStoreW::findNoCase(text.c_str(), u"NEEDLE-in-the-HAYSTACK"));
    std::printf("StrStoreW::findNoCase        %8.3f ms\n", ours * 1e3);
    std::printf("std::u16string_view::find    %8.3f ms\n", standard * 1e3);
    std::printf("ratio (no case / std find): %.2f\n", ours / standard);
    return 0;
}
