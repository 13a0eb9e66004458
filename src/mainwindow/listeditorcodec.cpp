/*
 * Converts between a stored one-line list and the lines shown for editing. On the way in the text
 * is split and, for name=value lists, each part is decoded and then escaped; on the way back each
 * line is trimmed and its parts are unescaped and then encoded, the reverse order. A plain list
 * skips these part conversions. fromLines builds on entriesOfLines, so the joined text and the
 * separate entries follow the same rules.
 */
#include "mainwindow/listeditorcodec.h"

#include "foundation/stringarraystorew.h"

namespace ListEditorCodec {

namespace {

std::u16string decodedForDisplay(std::u16string_view part)
{
    StrStoreW text;
    text.append(part);
    // Decoding comes first, so that control characters it brings out are escaped afterwards and
    // can't break the entry into several lines.
    text.urlDecode(0);
    text.escapeJsonString(1);
    return std::u16string(text.view());
}

void appendEncoded(StrStoreW &out, std::u16string_view part)
{
    StrStoreW text;
    text.append(part);
    // The typed escapes must become real characters before encoding, or the backslashes themselves
    // would be encoded.
    text.unescapeBackslashes(0);
    StrStoreW encoded;
    encoded.urlEncode(text.getString(), 1);
    out.append(encoded);
}

// Name and value are treated apart, so an "=" inside the value survives.
template <class Convert> void splitAtEquals(std::u16string_view entry, Convert convert)
{
    // Only the first sign splits: "x=a=b" gives the name "x" and the value "a=b". Without a sign,
    // convert runs once with the whole entry as a name.
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) {
        convert(entry, false);
        return;
    }
    convert(entry.substr(0, equals), false);
    convert(entry.substr(equals + 1), true);
}

} // namespace

std::vector<std::u16string> toLines(const char16_t *text, char16_t separator, int mode)
{
    StringArrayStoreW values;
    // Without a separator the whole text is one entry, and a null or empty text gives no lines.
    if (separator != 0)
        values.split(text, separator,
                     StringArrayStoreW::kSplitDropEmpty | StringArrayStoreW::kSplitSkipRepeated);
    else if (text != nullptr && *text != u'\0')
        values.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAppend);
    std::vector<std::u16string> lines;
    for (uint32_t i = 0; i < values.getInArray(); ++i) {
        const std::u16string_view entry = values.entry(i)->text().view();
        if (mode != kNameValueList) {
            lines.emplace_back(entry);
            continue;
        }
        std::u16string line;
        splitAtEquals(entry, [&line](std::u16string_view part, bool isValue) {
            // The value part is passed on even when empty, so "a=" keeps its sign.
            if (isValue)
                line += u'=';
            line += decodedForDisplay(part);
        });
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::u16string> entriesOfLines(const std::vector<std::u16string> &lines, int mode)
{
    std::vector<std::u16string> entries;
    for (const std::u16string &line : lines) {
        StrStoreW trimmed;
        trimmed.append(line);
        // Trimming comes before the split, so blanks next to the equals sign stay part of the name
        // or value.
        trimmed.trim(StrStoreW::kTrimBoth);
        StrStoreW entry;
        if (mode != kNameValueList) {
            entry = trimmed;
        } else {
            splitAtEquals(trimmed.view(), [&entry](std::u16string_view part, bool isValue) {
                if (isValue)
                    entry.append(u"=");
                appendEncoded(entry, part);
            });
        }
        // This drops lines that were empty or held only white space.
        if (!entry.isEmpty())
            entries.emplace_back(entry.view());
    }
    return entries;
}

StrStoreW fromLines(const std::vector<std::u16string> &lines, char16_t separator, int mode)
{
    StringArrayStoreW values;
    for (const std::u16string &entry : entriesOfLines(lines, mode))
        values.addStringEx2(entry.c_str(), StringArrayStoreW::kPtrText, nullptr,
                            StringArrayStoreW::kAppend);
    StrStoreW joined;
    values.join(joined, separator);
    return joined;
}

} // namespace ListEditorCodec
