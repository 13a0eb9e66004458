#include "foundation/stylesheetencoding.h"

#include "foundation/strstorew.h"
#include "platform/codepage.h"

#include <algorithm>

namespace {

// A label's code page when this program can decode it (the replacement encoding reads as
// nothing), else -1.
int32_t usableCodePage(std::u16string_view label)
{
    const auto space = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
    };
    while (!label.empty() && space(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && space(label.back()))
        label.remove_suffix(1);
    const std::u16string name(label);
    const int codePage = StrStoreW::charsetToCodePage(name.c_str());
    const bool usable = codePage == static_cast<int32_t>(kCodePageReplacement) ||
                        (codePage >= 0 && isSupportedCodePage(static_cast<uint32_t>(codePage)));
    return usable ? codePage : -1;
}

bool isUtf16(int32_t codePage)
{
    return codePage == static_cast<int32_t>(kCodePageUtf16Le) ||
           codePage == static_cast<int32_t>(kCodePageUtf16Be);
}

// The label of an "@charset" rule as CSS obeys one: the sheet's very first bytes are
// '@charset "', the label (no '"' or ';' in it) and '";', all within its first kilobyte.
bool charsetRuleLabel(std::string_view bytes, std::u16string &label)
{
    constexpr std::string_view kOpening = "@charset \"";
    bytes = bytes.substr(0, 1024);
    if (bytes.substr(0, kOpening.size()) != kOpening)
        return false;
    const size_t close = bytes.find_first_of("\";", kOpening.size());
    if (close == std::string_view::npos || bytes.substr(close, 2) != "\";")
        return false;
    const std::string_view name = bytes.substr(kOpening.size(), close - kOpening.size());
    label.assign(name.begin(), name.end());
    return true;
}

// The encoding and the length of the byte-order mark it was found by (0: none).
int32_t chooseCodePage(std::string_view bytes, const char16_t *httpCharset,
                       int32_t referrerCodePage, size_t &skip)
{
    if (const uint32_t marked = byteOrderMarkCodePage(bytes, skip); marked != 0)
        return static_cast<int32_t>(marked);
    if (httpCharset != nullptr && httpCharset[0] != 0) {
        if (const int32_t named = usableCodePage(httpCharset); named >= 0)
            return named;
    }
    if (std::u16string label; charsetRuleLabel(bytes, label)) {
        if (const int32_t declared = usableCodePage(label); declared >= 0)
            return isUtf16(declared) ? static_cast<int32_t>(kCodePageUtf8) : declared;
    }
    if (referrerCodePage > 0 && isSupportedCodePage(static_cast<uint32_t>(referrerCodePage)))
        return isUtf16(referrerCodePage) ? static_cast<int32_t>(kCodePageUtf8) : referrerCodePage;
    return static_cast<int32_t>(kCodePageUtf8);
}

} // namespace

bool decodeStyleSheet(std::string_view bytes, const char16_t *httpCharset, int32_t referrerCodePage,
                      std::u16string &text, int32_t &codePage)
{
    size_t skip = 0;
    codePage = chooseCodePage(bytes, httpCharset, referrerCodePage, skip);
    if (codePage == static_cast<int32_t>(kCodePageReplacement)) {
        text = bytes.empty() ? u"" : u"\uFFFD";
        return true;
    }
    if (!decodeFromCodePage(bytes.substr(skip), static_cast<uint32_t>(codePage), text)) {
        text.clear();
        return false;
    }
    std::replace(text.begin(), text.end(), u'\0', u'\uFFFD');
    return true;
}
