#include "validator/texttools.h"

#include "platform/charclass.h"
#include "platform/utf.h"
#include "validator/markupscan.h"

#include <ctime>
#include <string>

namespace validator {

namespace {

void changeCase(std::u16string &text, size_t start, size_t end, bool upper)
{
    for (size_t i = start; i < end && i < text.size(); ++i) {
        char16_t c = text[i];
        if (upper && c >= u'a' && c <= u'z')
            text[i] = static_cast<char16_t>(c - u'a' + u'A');
        else if (!upper && c >= u'A' && c <= u'Z')
            text[i] = static_cast<char16_t>(c - u'A' + u'a');
    }
}

std::u16string number(int value, int width)
{
    std::string digits = std::to_string(value);
    std::u16string out;
    for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad)
        out.push_back(u'0');
    for (char c : digits)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

const char16_t *const kMonths[] = {u"January", u"February", u"March",     u"April",
                                   u"May",     u"June",     u"July",      u"August",
                                   u"September", u"October", u"November", u"December"};
const char16_t *const kDays[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                 u"Thursday", u"Friday", u"Saturday"};

} // namespace

std::u16string changeTagCase(std::u16string_view text, bool upper)
{
    std::u16string out(text);
    MarkupScanner scanner(text);
    MarkupToken token;
    while (scanner.next(token)) {
        if (token.kind != TokenKind::StartTag && token.kind != TokenKind::EndTag)
            continue;
        changeCase(out, token.nameStart, token.nameEnd, upper);
        for (const MarkupAttribute &attribute : token.attributes)
            changeCase(out, attribute.nameStart, attribute.nameEnd, upper);
    }
    return out;
}

std::u16string stripTags(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    MarkupScanner scanner(text);
    MarkupToken token;
    bool skipRaw = false;
    while (scanner.next(token)) {
        switch (token.kind) {
        case TokenKind::Text:
            out += decodeCharacterReferences(text.substr(token.start, token.end - token.start));
            break;
        case TokenKind::RawText:
            if (!skipRaw)
                out += decodeCharacterReferences(
                    text.substr(token.start, token.end - token.start));
            break;
        case TokenKind::StartTag: {
            std::u16string name = scanner.name(token);
            skipRaw = name == u"script" || name == u"style";
            if (name == u"br")
                out.push_back(u'\n');
            break;
        }
        default:
            // Tags, comments and declarations go, but the line breaks inside them stay, so
            // the text keeps its lines.
            for (size_t i = token.start; i < token.end; ++i) {
                if (text[i] == u'\n')
                    out.push_back(u'\n');
            }
            break;
        }
    }
    return out;
}

std::u16string quoteAttributeValues(std::u16string_view text, int32_t &changes)
{
    changes = 0;
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    size_t copied = 0;
    MarkupScanner scanner(text);
    MarkupToken token;
    while (scanner.next(token)) {
        if (token.kind != TokenKind::StartTag)
            continue;
        for (const MarkupAttribute &attribute : token.attributes) {
            if (!attribute.hasValue || attribute.quote != 0 ||
                attribute.valueEnd <= attribute.valueStart)
                continue;
            std::u16string_view value =
                text.substr(attribute.valueStart, attribute.valueEnd - attribute.valueStart);
            char16_t quote = value.find(u'"') == std::u16string_view::npos ? u'"' : u'\'';
            if (quote == u'\'' && value.find(u'\'') != std::u16string_view::npos)
                continue; // holds both quote characters: left as it is
            out.append(text.substr(copied, attribute.valueStart - copied));
            out.push_back(quote);
            out.append(value);
            out.push_back(quote);
            copied = attribute.valueEnd;
            ++changes;
        }
    }
    out.append(text.substr(copied));
    return out;
}

std::u16string formatDateTime(std::u16string_view picture)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::u16string out;
    size_t i = 0;
    auto run = [&](char16_t c) {
        size_t n = 0;
        while (i + n < picture.size() && foldCase(picture[i + n]) == c)
            ++n;
        return n;
    };
    while (i < picture.size()) {
        char16_t c = foldCase(picture[i]);
        if (picture[i] == u'"' || picture[i] == u'\'') {
            size_t close = picture.find(picture[i], i + 1);
            size_t end = close == std::u16string_view::npos ? picture.size() : close;
            out.append(picture.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == u'a' && (picture.substr(i, 5) == u"am/pm" || picture.substr(i, 5) == u"AM/PM")) {
            bool pm = local.tm_hour >= 12;
            out += picture[i] == u'a' ? (pm ? u"pm" : u"am") : (pm ? u"PM" : u"AM");
            i += 5;
            continue;
        }
        size_t n = (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u'n' || c == u's')
                       ? run(c)
                       : 0;
        if (n == 0) {
            out.push_back(picture[i++]);
            continue;
        }
        i += n;
        switch (c) {
        case u'y':
            out += n <= 2 ? number((local.tm_year + 1900) % 100, 2) : number(local.tm_year + 1900, 4);
            break;
        case u'm':
            if (n >= 4)
                out += kMonths[local.tm_mon];
            else if (n == 3)
                out += std::u16string(kMonths[local.tm_mon]).substr(0, 3);
            else
                out += number(local.tm_mon + 1, static_cast<int>(n));
            break;
        case u'd':
            if (n >= 4)
                out += kDays[local.tm_wday];
            else if (n == 3)
                out += std::u16string(kDays[local.tm_wday]).substr(0, 3);
            else
                out += number(local.tm_mday, static_cast<int>(n));
            break;
        case u'h': {
            bool twelve = picture.find(u"am/pm") != std::u16string_view::npos ||
                          picture.find(u"AM/PM") != std::u16string_view::npos;
            int hour = twelve ? (local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12) : local.tm_hour;
            out += number(hour, n >= 2 ? 2 : 1);
            break;
        }
        case u'n':
            out += number(local.tm_min, n >= 2 ? 2 : 1);
            break;
        default:
            out += number(local.tm_sec, n >= 2 ? 2 : 1);
            break;
        }
    }
    return out;
}

std::u16string expandTemplate(std::u16string_view text, const CheckSettings &settings,
                              const std::u16string &fileName)
{
    std::u16string baseName = fileName;
    size_t slash = baseName.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        baseName = baseName.substr(slash + 1);
    const std::pair<std::u16string_view, std::u16string> kFields[] = {
        {u"[date]", formatDateTime(settings.dateFormat.empty() ? u"yyyy-mm-dd"
                                                               : settings.dateFormat)},
        {u"[time]", formatDateTime(settings.timeFormat.empty() ? u"hh:nn:ss"
                                                               : settings.timeFormat)},
        {u"[year]", formatDateTime(u"yyyy")},
        {u"[filename]", baseName},
    };
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == u'[') {
            for (const auto &[field, value] : kFields) {
                if (text.size() - i >= field.size() &&
                    compareNoCaseN(std::u16string(text.substr(i, field.size())).c_str(),
                                   std::u16string(field).c_str(), field.size()) == 0) {
                    out += value;
                    i += field.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

} // namespace validator
