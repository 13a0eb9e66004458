// The URL parser on any text, alone and against a base, and the host parser.
#include "foundation/errorstorew.h"
#include "foundation/qvurl.h"
#include "platform/utf.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::u16string text =
        utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(data), size));
    QvURL base;
    (void)base.setURL(u"https://user:pw@example.com:8080/a/b/c.html?q=1#frag", nullptr);
    StrStoreW href;
    // The null entry parses the text on its own; the second resolves it against base, so a
    // relative text such as d.html takes the other path through setURL.
    const QvURL *bases[] = {nullptr, &base};
    for (const QvURL *against : bases) {
        QvURL url;
        if (url.setURL(text.c_str(), against)) {
            url.getHref(href, 0);
            url.getHref(href, QvURL::kNoFragment | QvURL::kNoQuery);
            (void)url.getDefaultPort();
        }
    }
    StrStoreW host;
    ErrorStoreW *errors = nullptr;
    if (QvURL::parseHost(host, text.c_str(), &errors))
        QvURL::serializeHost(href, &host);
    // parseHost gets the address of this pointer and may leave an error store there, which is
    // freed here; while it stays null, delete does nothing.
    delete errors;
    return 0;
}
