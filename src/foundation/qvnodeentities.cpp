/*
 * Turns character references in node text into the characters they stand for, and writes text out
 * with its markup characters escaped. Decoding goes from one '&' to the next and hands the text
 * after it to a helper, which answers with a code unit, or 0 for text that is no known reference.
 * Both directions copy the untouched runs between replacements as a whole. The store is rewritten
 * only after the full result is built, since the source is a view into it.
 */
#include "foundation/qvnodeentities.h"

#include <string>

namespace {

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The code unit of the reference after '&' at text[0..], 0 when it is not one;
// consumed counts through the ';'.
char16_t decodeReference(std::u16string_view text, size_t &consumed)
{
    const size_t semicolon = text.find(u';');
    if (semicolon == std::u16string_view::npos)
        return 0;
    const std::u16string_view body = text.substr(0, semicolon);
    consumed = semicolon + 1;
    if (!body.empty() && body[0] == u'#') {
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const size_t start = hex ? 2 : 1;
        // "#" and "#x" carry no digits and are not references.
        if (start >= body.size())
            return 0;
        uint32_t value = 0;
        for (size_t i = start; i < body.size(); ++i) {
            const int digit = hex ? hexDigitValue(body[i])
                                  : (body[i] >= u'0' && body[i] <= u'9' ? body[i] - u'0' : -1);
            if (digit < 0)
                return 0;
            // For "#x41" the digits give 4, then 4 * 16 + 1 = 65, the letter A.
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            if (value > 0xFFFF)
                value = 0x10000; // stays out of range however many digits follow
        }
        return value >= 1 && value <= 0xFFFF ? static_cast<char16_t>(value) : 0;
    }
    struct Name
    {
        std::u16string_view name;
        char16_t value;
    };
    static constexpr Name kNames[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    for (const Name &name : kNames) {
        if (body == name.name)
            return name.value;
    }
    return 0;
}

} // namespace

bool decodeNodeEntities(StrStoreW &text)
{
    const std::u16string_view source = text.view();
    size_t amp = source.find(u'&');
    if (amp == std::u16string_view::npos)
        return false;
    std::u16string decoded;
    size_t copied = 0;
    bool changed = false;
    while (amp != std::u16string_view::npos) {
        size_t consumed = 0;
        const char16_t c = decodeReference(source.substr(amp + 1), consumed);
        if (c != 0) {
            if (!changed)
                decoded.reserve(source.size());
            decoded.append(source.substr(copied, amp - copied));
            decoded.push_back(c);
            // Goes past the ';', so a decoded character is not scanned again: "&amp;lt;" becomes
            // "&lt;" and stays so.
            copied = amp + 1 + consumed;
            changed = true;
            amp = source.find(u'&', copied);
        } else {
            // Only the '&' itself is passed, as another reference may start before the next ';':
            // in "&x&amp;" the second '&' still decodes.
            amp = source.find(u'&', amp + 1);
        }
    }
    if (!changed)
        return false;
    decoded.append(source.substr(copied));
    text.setStringAndStringLength(decoded.data(), static_cast<int>(decoded.size()));
    return true;
}

// Text between replacements goes out in runs from start to i: for "a<b" that is "a", "&lt;" and,
// after the loop, "b".
void appendNodeEscaped(StrStoreW &out, std::u16string_view text, NodeEscape kind)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t *replacement = nullptr;
        if (c == u'&')
            replacement = u"&amp;";
        else if (c == u'<')
            replacement = u"&lt;";
        else if (c == u'>' && kind == NodeEscape::Text)
            replacement = u"&gt;";
        else if (c == u'"' && kind == NodeEscape::AttributeValue)
            replacement = u"&quot;";
        else if (c == u'\n' && kind == NodeEscape::AttributeValue)
            replacement = u"&#10;";
        else if (c == u'\r' && kind == NodeEscape::AttributeValue)
            replacement = u"&#13;";
        if (replacement == nullptr)
            continue;
        out.append(text.substr(start, i - start));
        out.append(replacement);
        start = i + 1;
    }
    out.append(text.substr(start));
}
