// The library's CSS checker on a style sheet and on a style attribute's declarations, and its
// link extraction from a style sheet. The first byte picks how the rest becomes UTF-16: as
// UTF-8, or as raw UTF-16 units (lone surrogates and all).
#include "platform/utf.h"
#include "validator/csscheck.h"
#include "validator/linkextract.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    std::u16string text;
    if (choice & 1) {
        text.resize(bytes.size() / 2);
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
    } else {
        text = utf8ToUtf16(bytes);
    }
    const validator::LineIndex lines(text);
    // A part of the text, as the checker is given a style element's content or an attribute.
    const size_t begin = (choice >> 1) % 4 < 2 ? 0 : std::min<size_t>(text.size(), choice >> 4);
    for (bool declarations : {false, true}) {
        validator::Deadline deadline;
        std::vector<validator::Message> messages;
        validator::checkCss(text, begin, text.size(), declarations, lines, deadline, messages);
    }
    (void)validator::extractLinks(text, lines, validator::LinkSource::StyleSheet);
    return 0;
}
