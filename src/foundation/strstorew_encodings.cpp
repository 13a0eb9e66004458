#include "foundation/strstorew.h"

#include "foundation/entitytables.h"
#include "platform/charclass.h"
#include "platform/codepage.h"
#include "platform/utf.h"

#include <algorithm>
#include <string>

namespace {

// Longer than every reference name of the tables; a ';' further away cannot
// end a known name.
constexpr int kMaxReferenceNameLength = 40;

// Texts shorter than this, assigned to a string, let a large buffer shrink.
constexpr size_t kShortAssignment = 127;

struct XmlName
{
    const char16_t *name;
    char16_t value;
};

constexpr XmlName kXmlNames[] = {
    {u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'},
};

struct CharsetCodePage
{
    const char16_t *charset;
    int codePage;
};

constexpr CharsetCodePage kCharsetCodePages[] = {
    {u"utf-8", 65001},        {u"utf-16", 1200},        {u"utf-16be", 1201},
    {u"utf-16le", 1200},      {u"iso-8859-1", 28591},   {u"us-ascii", 20127},
    {u"iso-8859-2", 28592},   {u"iso-8859-3", 28593},   {u"iso-8859-4", 28594},
    {u"iso-8859-5", 28595},   {u"iso-8859-6", 28596},   {u"iso-8859-7", 28597},
    {u"iso-8859-8", 28598},   {u"iso-8859-9", 28599},   {u"iso-8859-15", 28605},
    {u"shift-jis", 932},      {u"shift_jis", 932},      {u"utf-32", 12001},
    {u"utf-32be", 12001},     {u"utf-32le", 12000},     {u"utf-7", 65000},
    {u"windows-874", 874},    {u"windows-1250", 1250},  {u"windows-1251", 1251},
    {u"windows-1252", 1252},  {u"windows-1253", 1253},  {u"windows-1257", 1257},
    {u"windows-1258", 1258},
    // Further labels pages declare for encodings the code-page layer reads; a label browsers
    // take for another encoding's superset names that superset (euc-kr is read as windows-949,
    // gb2312 as GBK), so that every page labelled so reads whole.
    {u"windows-1254", 1254},  {u"windows-1255", 1255},  {u"windows-1256", 1256},
    {u"cp1250", 1250},        {u"cp1251", 1251},        {u"cp1252", 1252},
    {u"cp1253", 1253},        {u"cp1254", 1254},        {u"cp1255", 1255},
    {u"cp1256", 1256},        {u"cp1257", 1257},        {u"cp1258", 1258},
    {u"x-cp1250", 1250},      {u"x-cp1251", 1251},      {u"x-cp1252", 1252},
    {u"x-cp1253", 1253},      {u"x-cp1254", 1254},      {u"x-cp1255", 1255},
    {u"x-cp1256", 1256},      {u"x-cp1257", 1257},      {u"x-cp1258", 1258},
    {u"utf8", 65001},         {u"unicode-1-1-utf-8", 65001},
    {u"iso-8859-8-i", 28598}, {u"iso-8859-13", 28603},  {u"tis-620", 874},
    {u"iso-8859-11", 874},    {u"dos-874", 874},        {u"ibm866", 866},
    {u"cp866", 866},          {u"csibm866", 866},       {u"macintosh", 10000},
    {u"x-mac-roman", 10000},  {u"koi8-r", 20866},       {u"koi8_r", 20866},
    {u"koi8", 20866},         {u"cskoi8r", 20866},      {u"koi8-u", 21866},
    {u"koi8-ru", 21866},      {u"big5", 950},           {u"cn-big5", 950},
    {u"x-x-big5", 950},       {u"csbig5", 950},         {u"euc-jp", 51932},
    {u"x-euc-jp", 51932},     {u"iso-2022-jp", 50220},  {u"csiso2022jp", 50220},
    {u"sjis", 932},           {u"ms_kanji", 932},       {u"x-sjis", 932},
    {u"windows-31j", 932},    {u"csshiftjis", 932},     {u"euc-kr", 949},
    {u"cseuckr", 949},        {u"windows-949", 949},    {u"ks_c_5601-1987", 949},
    {u"ks_c_5601-1989", 949}, {u"ksc5601", 949},        {u"ksc_5601", 949},
    {u"korean", 949},         {u"gb2312", 936},         {u"csgb2312", 936},
    {u"gb_2312", 936},        {u"gb_2312-80", 936},     {u"chinese", 936},
    {u"gbk", 936},            {u"x-gbk", 936},          {u"cp936", 936},
    {u"windows-936", 936},    {u"gb18030", 54936},
};

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// The order of the HTML5 table: names without case, upper case first on a tie.
int compareHtml5Names(std::u16string_view a, std::u16string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t x = asciiLower(a[i]);
        const char16_t y = asciiLower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Reads the digits of a numeric reference up to ';'. Saturates like a 32-bit
// wcstol, so a huge number never wraps into the valid range.
char16_t numericReference(const char16_t *text, int *consumed)
{
    const bool hex = text[1] == u'x' || text[1] == u'X';
    const int base = hex ? 16 : 10;
    int i = hex ? 2 : 1;
    const int firstDigit = i;
    uint64_t value = 0;
    for (;; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0 || digit >= base)
            break;
        value = std::min<uint64_t>(value * base + static_cast<uint64_t>(digit), 0x7FFFFFFF);
    }
    if (i == firstDigit || text[i] != u';' || value < 1 || value > 0xFFFF)
        return 0;
    *consumed = i + 1;
    return static_cast<char16_t>(value);
}

// Whether a '&' is followed by what could start a reference.
bool holdsReferenceCandidate(const char16_t *text, uint32_t length)
{
    for (uint32_t i = 0; i + 1 < length;) {
        const char16_t *amp = std::char_traits<char16_t>::find(text + i, length - i - 1, u'&');
        if (amp == nullptr)
            return false;
        const char16_t next = amp[1];
        if (isAsciiLetter(next) || isDigitChar(next) || next == u'#')
            return true;
        i = static_cast<uint32_t>(amp - text) + 1;
    }
    return false;
}

bool isBadPercent(const char16_t *p)
{
    return hexDigitValue(p[1]) < 0 || hexDigitValue(p[2]) < 0;
}

} // namespace

int StrStoreW::decodeEntities(EntityNameCallback callback, void *userData, uint32_t flags)
{
    const bool counting = (flags & 0x12) != 0;
    const char16_t *text = getString();
    if (!holdsReferenceCandidate(text, m_length))
        return counting ? 0 : 1;

    // A reference never decodes to more units than it takes, so a buffer of our own is
    // decoded in place: each unit is written at or before the one being read.
    std::u16string scratch;
    const bool inPlace = m_string != nullptr && !isArenaBuffer();
    if (!inPlace)
        scratch.resize(m_length);
    char16_t *out = inPlace ? m_string : scratch.data();
    size_t written = 0;
    int decoded = 0;
    int unrecognised = 0;
    uint32_t semicolon = 0; // position of the next ';' at or after the scan, or m_length
    for (uint32_t i = 0; i < m_length;) {
        const char16_t *amp = std::char_traits<char16_t>::find(text + i, m_length - i, u'&');
        const uint32_t run = (amp != nullptr ? static_cast<uint32_t>(amp - text) : m_length) - i;
        if (out + written != text + i)
            std::char_traits<char16_t>::move(out + written, text + i, run);
        written += run;
        i += run;
        if (amp == nullptr)
            break;
        int consumed = 0;
        char16_t value = decodeCharacterReference(text + i + 1, &consumed, (flags & 0x20) != 0);
        if (value != 0) {
            if (value == 0xA0 && (flags & 8))
                value = u' ';
            out[written++] = value;
            i += 1 + static_cast<uint32_t>(consumed);
            ++decoded;
            continue;
        }
        bool known = false;
        if (callback != nullptr) {
            if (semicolon <= i) {
                semicolon = i + 1;
                while (semicolon < m_length && text[semicolon] != u';')
                    ++semicolon;
            }
            if (semicolon < m_length)
                known = callback(userData, text + i + 1, semicolon - i - 1) != 0;
        }
        if (!known)
            ++unrecognised;
        out[written++] = u'&';
        ++i;
    }
    // Without a decoded reference every unit was written back where it stood. A short result
    // is assigned as any short text, so that a large buffer gives its memory back.
    if (decoded > 0 && inPlace && written >= kShortAssignment) {
        m_length = static_cast<uint32_t>(written);
        m_string[written] = 0;
    } else if (decoded > 0) {
        char16_t shortText[kShortAssignment];
        if (inPlace) {
            std::char_traits<char16_t>::copy(shortText, out, written);
            out = shortText;
        }
        setStringAndStringLength(out, static_cast<int>(written));
    }
    if (flags & 2)
        return unrecognised;
    if (flags & 0x10)
        return decoded;
    return 0;
}

char16_t StrStoreW::decodeCharacterReference(const char16_t *text, int *consumed, bool xmlOnly)
{
    if (text == nullptr)
        return 0;
    int length = 0;
    char16_t value = 0;
    if (text[0] == u'#')
        value = numericReference(text, &length);
    if (value == 0) {
        int semicolon = 0;
        while (text[semicolon] != 0 && text[semicolon] != u';' &&
               semicolon <= kMaxReferenceNameLength)
            ++semicolon;
        if (text[semicolon] != u';')
            return 0;
        if (xmlOnly) {
            for (const XmlName &entry : kXmlNames) {
                if (matchReferenceName(entry.name, entry.value, text, &length, &value))
                    break;
            }
        } else if (lookupHtmlEntity(std::u16string_view(text, semicolon), &value)) {
            length = semicolon + 1;
        }
    }
    if (value != 0 && consumed != nullptr)
        *consumed = length;
    return value;
}

bool StrStoreW::matchReferenceName(const char16_t *name, char16_t value, const char16_t *text,
                                   int *consumed, char16_t *outValue)
{
    int i = 0;
    while (name[i] != 0 && text[i] == name[i])
        ++i;
    if (name[i] != 0 || text[i] != u';')
        return false;
    if (consumed != nullptr)
        *consumed = i + 1;
    if (outValue != nullptr)
        *outValue = value;
    return true;
}

bool StrStoreW::lookupHtmlEntity(std::u16string_view name, char16_t *value)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < kHtml4EntityCount; ++i) {
        const Html4Entity &entry = kHtml4Entities[i];
        if (entry.name[0] == name[0] && name == entry.name) {
            *value = entry.value;
            return true;
        }
    }
    const Html5Entity *end = kHtml5Entities + kHtml5EntityCount;
    const Html5Entity *found = std::lower_bound(
        kHtml5Entities, end, name,
        [](const Html5Entity &entry, std::u16string_view wanted) {
            return compareHtml5Names(entry.name, wanted) < 0;
        });
    // Two code points, or one outside the BMP, do not fit one unit.
    if (found == end || name != found->name || found->second != 0 || found->first > 0xFFFF)
        return false;
    *value = static_cast<char16_t>(found->first);
    return true;
}

void StrStoreW::escapeHtmlChars(StrStoreW &destination, const char16_t *source, int *count,
                                uint32_t flags)
{
    const bool escapeLess = !(flags & 2) || (flags & 8);
    const bool escapeGreater = !(flags & 2);
    const bool escapeQuote = !(flags & 4);
    std::u16string out;
    int replaced = 0;
    for (const char16_t *p = source; p != nullptr && *p != 0; ++p) {
        const char16_t c = *p;
        if (c == u'&') {
            out += u"&amp;";
        } else if (c == u'<' && escapeLess) {
            out += u"&lt;";
        } else if (c == u'>' && escapeGreater) {
            out += u"&gt;";
        } else if (c == u'"' && escapeQuote) {
            out += u"&quot;";
        } else {
            out.push_back(c);
            continue;
        }
        ++replaced;
    }
    destination.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
    if (count != nullptr)
        *count = replaced;
}

void StrStoreW::unescapeHtml(StrStoreW **destination, const char16_t *source, uint32_t flags)
{
    if (source == nullptr)
        source = u"";
    if ((flags & 0x10) || *destination == nullptr) {
        *destination = new StrStoreW(source, kExactSize);
        unescapeHtml(**destination, (*destination)->view(), flags);
    } else {
        unescapeHtml(**destination, std::u16string_view(source), flags);
    }
}

void StrStoreW::unescapeHtml(StrStoreW &destination, std::u16string_view source, uint32_t flags)
{
    struct Reference
    {
        uint32_t flag;
        std::u16string_view text;
        char16_t value;
    };
    const Reference references[] = {
        {2, u"&lt;", u'<'}, {4, u"&gt;", u'>'}, {8, u"&quot;", u'"'}, {1, u"&amp;", u'&'},
    };
    if (source.find(u'&') == std::u16string_view::npos) {
        if (source.data() != destination.getString())
            destination.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        return;
    }
    // The names hold no '&', so matches never overlap, and one pass that does
    // not look at its own output decodes "&amp;" as if it came last.
    std::u16string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        const Reference *match = nullptr;
        if (source[i] == u'&') {
            for (const Reference &reference : references) {
                if ((flags & reference.flag) && source.substr(i).starts_with(reference.text)) {
                    match = &reference;
                    break;
                }
            }
        }
        if (match == nullptr) {
            out.push_back(source[i++]);
            continue;
        }
        out.push_back(match->value);
        i += match->text.size();
    }
    destination.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

void StrStoreW::encodeNumericReferences(const char16_t *text, int length, int *count,
                                        uint32_t flags)
{
    if (text == nullptr)
        length = 0;
    else if (length < 0)
        length = static_cast<int>(textLength(text));
    std::u16string out;
    int encoded = 0;
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if ((flags & 1) && c < 128) {
            if (c != 0)
                out.push_back(c);
            continue;
        }
        out += u"&#";
        char16_t digits[8];
        int n = 0;
        for (uint32_t v = c; n == 0 || v != 0; v /= 10)
            digits[n++] = static_cast<char16_t>(u'0' + v % 10);
        while (n > 0)
            out.push_back(digits[--n]);
        out.push_back(u';');
        ++encoded;
    }
    setStringAndStringLength(out.data(), static_cast<int>(out.size()));
    if (count != nullptr)
        *count = encoded;
}

bool StrStoreW::hasMarkupChars() const
{
    return view().find_first_of(u"&<>\"") != std::u16string_view::npos;
}

bool StrStoreW::isXmlNameStartCharNonAscii(char16_t c)
{
    return (c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00F6) ||
           (c >= 0x00F8 && c <= 0x02FF) || (c >= 0x0370 && c <= 0x037D) ||
           (c >= 0x037F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD);
}

bool StrStoreW::isXmlNameChar(char16_t c)
{
    return isAsciiLetter(c) || c == u':' || c == u'_' || isXmlNameStartCharNonAscii(c) ||
           c == u'-' || c == u'.' || isDigitChar(c) || c == 0x00B7 ||
           (c >= 0x0300 && c <= 0x036F) || c == 0x203F || c == 0x2040;
}

void StrStoreW::escapeJsonString(int mode)
{
    StrStoreW escaped(0, size_t(m_length) + 16);
    escaped.appendJsonEscaped(view(), mode);
    if (escaped.m_length != m_length)
        *this = std::move(escaped);
}

void StrStoreW::appendJsonEscaped(std::u16string_view text, int mode)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t *shortForm = nullptr;
        switch (c) {
        case u'\\': shortForm = u"\\\\"; break;
        case u'\b': shortForm = u"\\b"; break;
        case u'\f': shortForm = u"\\f"; break;
        case u'\n': shortForm = u"\\n"; break;
        case u'\r': shortForm = u"\\r"; break;
        case u'\t': shortForm = u"\\t"; break;
        case u'"': shortForm = mode == 0 ? u"\\\"" : nullptr; break;
        case u'/': shortForm = mode == 0 ? u"\\/" : nullptr; break;
        case u'\a': shortForm = mode == 1 ? u"\\a" : nullptr; break;
        default: break;
        }
        // Written out, so the reader (which refuses raw controls) can read it back.
        const bool control = mode == 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F));
        if (shortForm == nullptr && !control)
            continue;
        append(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        if (shortForm != nullptr) {
            append(shortForm);
        } else {
            const char16_t code[] = {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 0xF]};
            append(std::u16string_view(code, 6));
        }
    }
    append(text.substr(plainStart));
}

bool StrStoreW::parseJsonString(StrStoreW *output, const char16_t *text, const char16_t **end,
                                int *errors)
{
    if (output != nullptr)
        output->setStringAndStringLength(u"", 0);
    if (end != nullptr)
        *end = nullptr;
    int localErrors = 0;
    int &errorBits = errors != nullptr ? *errors : localErrors;
    errorBits = 0;
    if (text == nullptr)
        return false;
    const char16_t *p = text;
    while (*p != 0 && isSpaceChar(*p))
        ++p;
    if (*p != u'"')
        return false;
    ++p;
    auto fail = [&](int bit, const char16_t *at) {
        errorBits |= bit;
        if (end != nullptr)
            *end = at;
        return false;
    };
    for (;;) {
        const char16_t *run = p;
        while (isJsonPlainChar(*p))
            ++p;
        if (output != nullptr && p > run)
            output->append(run, static_cast<int>(p - run));
        if (*p == u'"') {
            if (end != nullptr)
                *end = p + 1;
            return true;
        }
        if (*p != u'\\')
            return fail(1, p);
        const char16_t letter = p[1];
        char16_t value = 0;
        switch (letter) {
        case u'"': case u'/': case u'\\': value = letter; break;
        case u'b': value = u'\b'; break;
        case u'f': value = u'\f'; break;
        case u'n': value = u'\n'; break;
        case u'r': value = u'\r'; break;
        case u't': value = u'\t'; break;
        default: break;
        }
        if (value != 0) {
            if (output != nullptr)
                output->appendChar(value);
            p += 2;
        } else if (letter == u'u') {
            int code = 0;
            for (int i = 2; i < 6; ++i) {
                const int digit = hexDigitValue(p[i]);
                if (digit < 0)
                    return fail(2, p);
                code = code * 16 + digit;
            }
            if (output != nullptr && code != 0)
                output->appendChar(static_cast<char16_t>(code));
            p += 6;
        } else if (output == nullptr) {
            return fail(2, p);
        } else {
            output->appendChar(u'\\');
            ++p;
        }
    }
}

bool StrStoreW::isJsonPlainChar(char16_t c)
{
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != u'"' && c != u'\\';
}

void StrStoreW::unescapeBackslashes(int mode)
{
    if (view().find(u'\\') == std::u16string_view::npos)
        return;
    std::u16string out;
    out.reserve(m_length);
    const char16_t *text = getString();
    for (uint32_t i = 0; i < m_length; ++i) {
        const char16_t c = text[i];
        if (c == u'\\' && i + 1 < m_length) {
            const char16_t value = mode == 0 ? escapeLetterToChar(text[i + 1])
                                             : escapeLetterToCharQuoteOnly(text[i + 1]);
            if (value != 0) {
                out.push_back(value);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

char16_t StrStoreW::escapeLetterToChar(char16_t c)
{
    switch (c) {
    case u'"': case u'\'': case u'\\': return c;
    case u'a': return u'\a';
    case u'b': return u'\b';
    case u'f': return u'\f';
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    default: return 0;
    }
}

char16_t StrStoreW::escapeLetterToCharQuoteOnly(char16_t c)
{
    return (c == u'\'' || c == u'\\') ? c : 0;
}

void StrStoreW::urlEncode(const char16_t *text, uint32_t flags)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    if (text != nullptr) {
        const std::string bytes = utf16ToUtf8(std::u16string_view(text));
        out.reserve(bytes.size() * 3);
        for (const char byte : bytes) {
            const auto b = static_cast<uint8_t>(byte);
            if (isAsciiLetter(b) || isDigitChar(b) || b == '-' || b == '.' || b == '_' ||
                b == '~') {
                out.push_back(b);
            } else if (b == ' ' && !(flags & 1)) {
                out.push_back(u'+');
            } else {
                out.push_back(u'%');
                out.push_back(kHex[b >> 4]);
                out.push_back(kHex[b & 0xF]);
            }
        }
    }
    setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

int StrStoreW::urlDecode(uint32_t flags)
{
    const bool keepPlus = (flags & 1) != 0;
    const bool strict = (flags & 4) != 0;
    const std::u16string_view text = view();
    if (text.find(u'%') == std::u16string_view::npos &&
        (keepPlus || text.find(u'+') == std::u16string_view::npos))
        return (flags & 2) ? 0 : 1;

    std::string bytes;
    bytes.reserve(text.size());
    int decoded = 0;
    const char16_t *p = getString();
    for (uint32_t i = 0; i < m_length; ++i) {
        const char16_t c = p[i];
        if (c == u'%') {
            int consumed = 0;
            const int value = decodePercentPair(p + i, &consumed);
            if (value != 0) {
                bytes.push_back(static_cast<char>(value));
                i += static_cast<uint32_t>(consumed);
                ++decoded;
                continue;
            }
            if (strict)
                return 0;
            bytes.push_back('%');
        } else if (c == u'+' && !keepPlus) {
            bytes.push_back(' ');
            ++decoded;
        } else if (c <= 0xFF) {
            bytes.push_back(static_cast<char>(c));
        } else if (strict) {
            return 0;
        }
    }
    if (decoded > 0)
        setStringFromCodePage(bytes.data(), static_cast<int64_t>(bytes.size()), kCodePageUtf8);
    if (flags & 2)
        return decoded;
    if (strict)
        return 1;
    return decoded > 0 ? 0 : 1;
}

int StrStoreW::decodePercentPair(const char16_t *text, int *consumed)
{
    if (consumed != nullptr)
        *consumed = 0;
    if (text == nullptr)
        return 0;
    if (text[0] == u'+')
        return u' ';
    if (text[0] != u'%' || isBadPercent(text))
        return 0;
    const int value = hexDigitValue(text[1]) * 16 + hexDigitValue(text[2]);
    if (value != 0 && consumed != nullptr)
        *consumed = 2;
    return value;
}

int StrStoreW::countBadPercentEscapes() const
{
    int bad = 0;
    const char16_t *text = getString();
    for (uint32_t i = 0; i < m_length; ++i) {
        if (text[i] == u'%' && isBadPercent(text + i))
            ++bad;
    }
    return bad;
}

char16_t *StrStoreW::swapByteOrder(char16_t *text, int n)
{
    for (int i = 0; i < n; ++i)
        text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
    return text + std::max(n, 0);
}

void StrStoreW::setCharsetFromContentType(const char16_t *contentType)
{
    static constexpr std::u16string_view kKey = u"charset=";
    const std::u16string_view text = contentType != nullptr ? contentType : u"";
    size_t start = std::u16string_view::npos;
    for (size_t i = 0; i + kKey.size() <= text.size(); ++i) {
        if (compareNoCaseN(text.data() + i, kKey.data(), kKey.size()) == 0) {
            start = i + kKey.size();
            break;
        }
    }
    size_t stop = start;
    if (start != std::u16string_view::npos) {
        while (stop < text.size() &&
               (isAsciiLetter(text[stop]) || isDigitChar(text[stop]) || text[stop] == u'-'))
            ++stop;
    } else {
        start = stop = 0;
    }
    setStringAndStringLength(text.data() + start, static_cast<int>(stop - start));
}

int StrStoreW::charsetToCodePage(const char16_t *name)
{
    if (name == nullptr)
        return -1;
    for (const CharsetCodePage &entry : kCharsetCodePages) {
        if (compareNoCase(name, entry.charset) == 0)
            return entry.codePage;
    }
    return -1;
}
