/*
 * Masks the password in the first address of a text, so that user:abc@host becomes user:***@host,
 * and leaves the text unchanged when there is no scheme, no @ or no colon before it.
 */
#include "batchjob/addresstext.h"

#include <string>
#include <string_view>

void hideAddressPassword(StrStoreW &text)
{
    const std::u16string_view view = text.view();
    const size_t schemeEnd = view.find(u"://");
    if (schemeEnd == std::u16string_view::npos)
        return;
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = view.find_first_of(u"/?#", authorityStart);
    const std::u16string_view authority =
        view.substr(authorityStart, authorityEnd == std::u16string_view::npos
                                        ? std::u16string_view::npos
                                        : authorityEnd - authorityStart);
    // The last @ counts, so an @ inside the password is masked too. The colon is sought only
    // before it, so a port after the host is not taken for a password.
    const size_t at = authority.rfind(u'@');
    if (at == std::u16string_view::npos)
        return;
    const size_t colon = authority.substr(0, at).find(u':');
    if (colon == std::u16string_view::npos)
        return;
    // Built in a separate string because view still refers to the characters of text.
    std::u16string hidden(view.substr(0, authorityStart + colon + 1));
    hidden += u"***";
    hidden += view.substr(authorityStart + at);
    text.setStringAndStringLength(hidden.data(), static_cast<int>(hidden.size()));
}
