#include "foundation/addresstext.h"

#include "platform/charclass.h"

#include <string>

namespace {

// Where the password of an address's authority starts (after "user:") and ends (at the last
// "@"); false when the text shows none.
bool findPassword(std::u16string_view text, size_t &start, size_t &end)
{
    const size_t schemeEnd = text.find(u"://");
    if (schemeEnd == std::u16string_view::npos)
        return false;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = text.find_first_of(u"/?#", authorityStart);
    const std::u16string_view authority = text.substr(
        authorityStart, authorityEnd == std::u16string_view::npos ? std::u16string_view::npos
                                                                  : authorityEnd - authorityStart);
    const size_t at = authority.rfind(u'@');
    if (at == std::u16string_view::npos)
        return false;
    const size_t colon = authority.substr(0, at).find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    start = authorityStart + colon + 1;
    end = authorityStart + at;
    return true;
}

std::u16string withPasswordAt(std::u16string_view text, size_t start, size_t end)
{
    std::u16string hidden(text.substr(0, start));
    hidden += u"***";
    hidden += text.substr(end);
    return hidden;
}

} // namespace

void hideAddressPassword(StrStoreW &text)
{
    size_t start = 0, end = 0;
    if (!findPassword(text.view(), start, end))
        return;
    const std::u16string hidden = withPasswordAt(text.view(), start, end);
    text.setStringAndStringLength(hidden.data(), static_cast<int>(hidden.size()));
}

std::u16string withAddressPasswordHidden(std::u16string_view text)
{
    size_t start = 0, end = 0;
    return findPassword(text, start, end) ? withPasswordAt(text, start, end)
                                          : std::u16string(text);
}

std::u16string_view hideAddressPassword(const StrStoreW &text, StrStoreW &scratch)
{
    size_t start = 0, end = 0;
    if (!findPassword(text.view(), start, end))
        return text.view();
    scratch = text;
    hideAddressPassword(scratch);
    return scratch.view();
}

bool isHttpAddress(std::u16string_view text)
{
    return startsWithNoCase(text, u"http:") || startsWithNoCase(text, u"https:");
}
