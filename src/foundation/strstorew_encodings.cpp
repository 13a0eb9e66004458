/*
 * Converts UTF-16 text between its plain form and its HTML, XML, JSON, backslash and URL-escaped
 * forms, and finds the charset named by a content type and its code page. The entity decoder scans
 * for '&' and hands what follows to a one-unit reader or to an HTML reader, which share the same
 * name tables. Most converters build their result in a separate buffer and assign it at the end,
 * so the source may be the string's own text. Several readers look ahead without a length and stop
 * at the terminating zero, so their input must be zero-terminated.
 */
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

// The names accepted when decodeCharacterReference is called with xmlOnly. Numeric references are
// tried before this list, so they work in that mode too.
constexpr XmlName kXmlNames[] = {
    {u"quot", u'"'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"lt", u'<'}, {u"gt", u'>'},
};

struct EncodingLabels
{
    int codePage;
    // Lower case, because charsetToCodePage folds only the caller's name. A doubled space would
    // form an empty label here, and an empty name would then match it.
    std::u16string_view labels; // separated by one space
};

// Every label of the Encoding Standard, by the code page its encoding is read and written in.
// ISO-8859-8-I reads as ISO-8859-8 (38598 keeps the name); GBK is read by gb18030's decoder and
// Big5 with the Hong Kong supplement, as browsers read them.
constexpr EncodingLabels kEncodingLabels[] = {
    {65001, u"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {866, u"866 cp866 csibm866 ibm866"},
    {28592, u"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 "
            u"l2 latin2"},
    {28593, u"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 "
            u"l3 latin3"},
    {28594, u"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 "
            u"l4 latin4"},
    {28595, u"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
            u"iso_8859-5:1988"},
    {28596, u"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
            u"iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 "
            u"iso_8859-6:1987"},
    {28597, u"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
            u"iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {28598, u"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
            u"iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
    {38598, u"csiso88598i iso-8859-8-i logical"},
    {28600, u"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {28603, u"iso-8859-13 iso8859-13 iso885913"},
    {28604, u"iso-8859-14 iso8859-14 iso885914"},
    {28605, u"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {28606, u"iso-8859-16"},
    {20866, u"cskoi8r koi koi8 koi8-r koi8_r"},
    {21866, u"koi8-ru koi8-u"},
    {10000, u"csmacintosh mac macintosh x-mac-roman"},
    {874, u"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {1250, u"cp1250 windows-1250 x-cp1250"},
    {1251, u"cp1251 windows-1251 x-cp1251"},
    {1252, u"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 "
           u"iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 "
           u"x-cp1252"},
    {1253, u"cp1253 windows-1253 x-cp1253"},
    {1254, u"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
           u"iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {1255, u"cp1255 windows-1255 x-cp1255"},
    {1256, u"cp1256 windows-1256 x-cp1256"},
    {1257, u"cp1257 windows-1257 x-cp1257"},
    {1258, u"cp1258 windows-1258 x-cp1258"},
    {10007, u"x-mac-cyrillic x-mac-ukrainian"},
    {936, u"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {54936, u"gb18030"},
    {951, u"big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {51932, u"cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {50220, u"csiso2022jp iso-2022-jp"},
    {932, u"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {949, u"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 "
          u"ksc5601 ksc_5601 windows-949"},
    {static_cast<int>(kCodePageReplacement),
     u"csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {1201, u"unicodefffe utf-16be"},
    {1200, u"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {50000, u"x-user-defined"},
};

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// The vertical tab is left out, as in the HTML and Encoding standards, so it is not trimmed from a
// charset label.
bool isAsciiWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// The order of the HTML5 table: names without case, upper case first on a tie.
int compareHtml5Names(std::u16string_view a, std::u16string_view b)
{
    // "lt" sorts before "lte" because a common prefix puts the shorter name first. "AMP" and "amp"
    // tie without case and in length, so the raw comparison decides and puts 'A' (65) before 'a'
    // (97).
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
    // The text starts at the '#'. For "#x41;" the digits begin at index 2, the value is 65 and
    // consumed becomes 5, which counts the '#' and the ';' but not the '&'.
    const bool hex = text[1] == u'x' || text[1] == u'X';
    const int base = hex ? 16 : 10;
    int i = hex ? 2 : 1;
    const int firstDigit = i;
    uint64_t value = 0;
    for (;; ++i) {
        const int digit = hexDigitValue(text[i]);
        // A letter such as 'a' has the digit value 10, so in a decimal reference it ends the
        // number just as a non-digit does.
        if (digit < 0 || digit >= base)
            break;
        value = std::min<uint64_t>(value * base + static_cast<uint64_t>(digit), 0x7FFFFFFF);
    }
    // The result must fit one UTF-16 unit, so anything above 0xFFFF is refused. Zero is refused as
    // well, because 0 is the return value for failure.
    if (i == firstDigit || text[i] != u';' || value < 1 || value > 0xFFFF)
        return 0;
    *consumed = i + 1;
    return static_cast<char16_t>(value);
}

// Whether a '&' is followed by what could start a reference.
bool holdsReferenceCandidate(const char16_t *text, uint32_t length)
{
    // An '&' in the last place has nothing after it and is no candidate. Testing i + 1 < length
    // also covers an empty text, where length - i - 1 would wrap around.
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
    // The order matters at the end of the text: p[2] is read only when p[1] is a hex digit, so a
    // '%' in the last place stops at the terminating zero.
    return hexDigitValue(p[1]) < 0 || hexDigitValue(p[2]) < 0;
}

bool isAsciiAlphanumeric(char16_t c)
{
    return isAsciiLetter(c) || isDigitChar(c);
}

// The code points of a name of the tables (without its ';'); first is 0 for none.
struct EntityValue
{
    char32_t first = 0;
    // Zero when the name stands for a single code point.
    char32_t second = 0;
};

// The HTML4 table is searched first, one entry after another, and wins where both tables hold a
// name. The HTML5 table is searched by halves, which works only while it is sorted in the order of
// compareHtml5Names.
EntityValue entityValue(std::u16string_view name)
{
    if (name.empty())
        return {};
    for (size_t i = 0; i < kHtml4EntityCount; ++i) {
        const Html4Entity &entry = kHtml4Entities[i];
        if (entry.name[0] == name[0] && name == entry.name)
            return {entry.value, 0};
    }
    const Html5Entity *end = kHtml5Entities + kHtml5EntityCount;
    const Html5Entity *found = std::lower_bound(
        kHtml5Entities, end, name, [](const Html5Entity &entry, std::u16string_view wanted) {
            return compareHtml5Names(entry.name, wanted) < 0;
        });
    // The search order ignores case first, but a name must match exactly. The found entry is
    // merely the first one not below the wanted name, so it is compared again here.
    if (found == end || name != found->name)
        return {};
    return {found->first, found->second};
}

// The longest name HTML reads without its ';' ("frac12", "plusmn" ...).
constexpr size_t kLongestLegacyName = 6;

// The table must be sorted by plain unit value, unlike the HTML5 table, because the search
// compares the names directly.
bool isLegacyName(std::u16string_view name)
{
    const char16_t *const *end = kHtmlLegacyEntityNames + kHtmlLegacyEntityNameCount;
    const char16_t *const *found = std::lower_bound(
        kHtmlLegacyEntityNames, end, name, [](const char16_t *entry, std::u16string_view wanted) {
            return std::u16string_view(entry) < wanted;
        });
    return found != end && name == *found;
}

void addCodePoint(CharacterReference &reference, char32_t c)
{
    if (c < 0x10000) {
        reference.units[reference.length++] = static_cast<char16_t>(c);
        return;
    }
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same addition. For
    // U+1F600, c >> 10 is 0x7D and gives 0xD83D, and the low ten bits 0x200 give 0xDE00.
    reference.units[reference.length++] = static_cast<char16_t>(0xD7C0 + (c >> 10));
    reference.units[reference.length++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
}

// What HTML reads a numeric reference to value as (value saturated past U+10FFFF).
char32_t htmlNumericCharacter(uint32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F) {
        // A page written in windows-1252 meant the character of that byte.
        const char byte = static_cast<char>(value);
        char16_t c = 0;
        // "&#128;" therefore gives U+20AC, the euro sign, and not the control character U+0080.
        decodeWindows1252(std::string_view(&byte, 1), &c);
        return c;
    }
    return value;
}

} // namespace

// Replaces the references in the string and leaves unknown ones as written. Bit 2 asks for the
// number of '&' that stayed unrecognised and wins over bit 0x10, which asks for the number
// decoded. With neither bit the result is 1 when no '&' could start a reference and 0 otherwise,
// even if nothing was decoded in the end.
int StrStoreW::decodeEntities(EntityNameCallback callback, void *userData, uint32_t flags)
{
    const bool counting = (flags & 0x12) != 0;
    const char16_t *text = getString();
    if (!holdsReferenceCandidate(text, m_length))
        return counting ? 0 : 1;

    // A reference never decodes to more units than it takes (a character past U+FFFF takes
    // five at least), so a buffer of our own is decoded in place: each unit is written at or
    // before the one being read.
    std::u16string scratch;
    // With no buffer, or with one in an arena, the result is built in scratch, and m_length units
    // are enough since the text never grows.
    const bool inPlace = m_string != nullptr && !isArenaBuffer();
    if (!inPlace)
        scratch.resize(m_length);
    char16_t *out = inPlace ? m_string : scratch.data();
    size_t written = 0;
    int decoded = 0;
    int unrecognised = 0;
    // Kept across passes so that a text with many '&' and few ';' is not searched to its end again
    // for each of them.
    uint32_t semicolon = 0; // position of the next ';' at or after the scan, or m_length
    for (uint32_t i = 0; i < m_length;) {
        const char16_t *amp = std::char_traits<char16_t>::find(text + i, m_length - i, u'&');
        const uint32_t run = (amp != nullptr ? static_cast<uint32_t>(amp - text) : m_length) - i;
        // Until the first reference shrinks the text, an in-place run already stands where it
        // belongs. Later the two ranges can overlap, so this has to be a move and not a copy.
        if (out + written != text + i)
            std::char_traits<char16_t>::move(out + written, text + i, run);
        written += run;
        i += run;
        if (amp == nullptr)
            break;
        CharacterReference reference;
        if (flags & kDecodeHtmlText) {
            // The view is bounded by m_length. The whole attribute mask must be set, since having
            // some of its bits is not enough.
            reference = readHtmlReference(std::u16string_view(text + i + 1, m_length - i - 1),
                                          (flags & kDecodeHtmlAttribute) == kDecodeHtmlAttribute);
        } else {
            int consumed = 0;
            reference.units[0] =
                decodeCharacterReference(text + i + 1, &consumed, (flags & 0x20) != 0);
            reference.length = reference.units[0] != 0 ? 1 : 0;
            reference.consumed = static_cast<uint32_t>(consumed);
        }
        if (reference.length != 0) {
            // Bit 8 turns a decoded no-break space, as from "&nbsp;", into a plain space. One that
            // was already in the text is part of a run and stays.
            if (reference.length == 1 && reference.units[0] == 0xA0 && (flags & 8))
                reference.units[0] = u' ';
            std::char_traits<char16_t>::copy(out + written, reference.units, reference.length);
            written += reference.length;
            // The added 1 is the '&' itself, which the readers do not count. "&amp;" has consumed
            // 4 and moves i on by 5. The decoded '&' is not scanned again, so "&amp;lt;" ends as
            // "&lt;".
            i += 1 + reference.consumed;
            ++decoded;
            continue;
        }
        // The callback decides only whether the name counts as unrecognised, as the '&' is kept
        // either way. It gets everything up to the next ';', without a terminating zero, and is
        // not called when no ';' follows. In-place decoding has not yet written past i, so it
        // still sees the original text.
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
        // Only the '&' is copied here. The text behind it goes through the next pass as ordinary
        // units, so a later '&' before the ';' still gets its own try.
        out[written++] = u'&';
        ++i;
    }
    // Without a decoded reference every unit was written back where it stood. A short result
    // is assigned as any short text, so that a large buffer gives its memory back.
    if (decoded > 0 && inPlace && written >= kShortAssignment) {
        // The units are already in the string's own buffer, so only the length and the terminating
        // zero need setting.
        m_length = static_cast<uint32_t>(written);
        m_string[written] = 0;
    } else if (decoded > 0) {
        char16_t shortText[kShortAssignment];
        if (inPlace) {
            // The assignment may release or reuse the buffer that out points into, so the text is
            // first moved to the stack. It fits, because this branch is reached in place only with
            // written below kShortAssignment.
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

// Reads one reference that must end in ';' and must fit one unit; text points just behind the '&'.
// Returns 0 when there is none and then leaves consumed alone. For "lt;" it returns '<' with
// consumed 3.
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
        // The limit keeps a stray '&' in a long text without ';' from scanning to the end of that
        // text.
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

// Compares the name exactly, case included, and wants the ';' right behind it: "amp;" matches
// "amp", while "ampx;" and "AMP;" do not. The loop cannot pass the end of text, because a zero
// there differs from the name's next unit.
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

// Takes the name without '&' and ';', and leaves value untouched when it returns false.
bool StrStoreW::lookupHtmlEntity(std::u16string_view name, char16_t *value)
{
    const EntityValue found = entityValue(name);
    // Two code points, or one outside the BMP, do not fit one unit.
    if (found.first == 0 || found.second != 0 || found.first > 0xFFFF)
        return false;
    *value = static_cast<char16_t>(found.first);
    return true;
}

// Reads a reference as an HTML parser does: numbers may lack their ';', a full name is tried with
// its ';', and then the old names that need none. The text starts behind the '&', and consumed
// does not count the '&'. A result of length 0 means that nothing was recognised.
CharacterReference StrStoreW::readHtmlReference(std::u16string_view text, bool inAttribute)
{
    CharacterReference reference;
    if (!text.empty() && text[0] == u'#') {
        const bool hex = text.size() > 1 && (text[1] == u'x' || text[1] == u'X');
        const uint32_t base = hex ? 16 : 10;
        const size_t firstDigit = hex ? 2 : 1;
        size_t i = firstDigit;
        uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigitValue(text[i]);
            if (digit < 0 || static_cast<uint32_t>(digit) >= base)
                break;
            // Stopping at 0x110000, one past the last code point, keeps the product within 32 bits
            // however many digits follow. The value then becomes U+FFFD.
            value = std::min<uint32_t>(value * base + static_cast<uint32_t>(digit), 0x110000);
        }
        if (i == firstDigit)
            return reference; // "&#" or "&#x" stays as written
        // The ';' is taken when present but not required: "#65" and "#65;" both give 'A', with
        // consumed 3 and 4.
        if (i < text.size() && text[i] == u';')
            ++i;
        reference.consumed = static_cast<uint32_t>(i);
        addCodePoint(reference, htmlNumericCharacter(value));
        return reference;
    }
    size_t run = 0;
    while (run < text.size() && run <= static_cast<size_t>(kMaxReferenceNameLength) &&
           isAsciiAlphanumeric(text[run]))
        ++run;
    // The full name goes first, so that "notin;" is read whole and not as the legacy name "not"
    // followed by "in;".
    if (run < text.size() && text[run] == u';') {
        if (const EntityValue value = entityValue(text.substr(0, run)); value.first != 0) {
            reference.consumed = static_cast<uint32_t>(run + 1);
            addCodePoint(reference, value.first);
            if (value.second != 0)
                addCodePoint(reference, value.second);
            return reference;
        }
    }
    // Without its ';', the longest name that HTML reads so.
    for (size_t length = std::min(run, kLongestLegacyName); length >= 2; --length) {
        const std::u16string_view name = text.substr(0, length);
        if (!isLegacyName(name))
            continue;
        // For compatibility, an attribute keeps "&copy=" and "&copyx" as written.
        if (inAttribute && length < text.size() &&
            (text[length] == u'=' || isAsciiAlphanumeric(text[length])))
            return reference;
        reference.consumed = static_cast<uint32_t>(length);
        // The value is used without a test, so a name in the legacy table must also be in one of
        // the tables that entityValue searches.
        addCodePoint(reference, entityValue(name).first);
        return reference;
    }
    return reference;
}

// '&' is replaced whatever the flags are, since otherwise the result could not be told from text
// that held a reference. Bit 2 keeps '<' and '>' as they are, bit 8 brings back the escape of '<',
// and bit 4 keeps the quote. A null source empties the destination and counts 0.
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

// Stores a new object in *destination when there is none or when bit 0x10 asks for one. The new
// object belongs to the caller, and a previous one is not deleted here, so a caller that sets the
// bit must still hold it.
void StrStoreW::unescapeHtml(StrStoreW **destination, const char16_t *source, uint32_t flags)
{
    if (source == nullptr)
        source = u"";
    if ((flags & 0x10) || *destination == nullptr) {
        *destination = new StrStoreW(source, kExactSize);
        // The new string already contains the source, so it is decoded from its own view, and a
        // text without '&' needs no second assignment.
        unescapeHtml(**destination, (*destination)->view(), flags);
    } else {
        unescapeHtml(**destination, std::u16string_view(source), flags);
    }
}

// Decodes the four references enabled by the flags: 1 for '&', 2 for '<', 4 for '>' and 8 for the
// quote. Numeric references and other names stay as written.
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
        // When the source is the destination's own text there is nothing to change, and the
        // assignment is skipped.
        if (source.data() != destination.getString())
            destination.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        return;
    }
    // The names hold no '&', so matches never overlap, and one pass that does
    // not look at its own output decodes "&amp;" as if it came last.
    std::u16string out;
    out.reserve(source.size());
    // With all four bits set, "&amp;lt;" matches "&amp;" at 0 and writes '&'. The scan goes on at
    // 5 and copies "lt;", so the result is "&lt;" and not '<'.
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

// Writes units as decimal references, so 233 becomes "&#233;". Bit 1 lets ASCII through and drops
// zero units; without it ASCII is encoded too. A negative length means that the text ends at its
// zero, and a null text gives an empty string.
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
        // The digits come out last first, 3, 3, 2 for 233, and are written back in reverse. The
        // test n == 0 makes the value 0 yield one digit. A unit is at most 65535, so five places
        // are used at most.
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
    // These are the characters that escapeHtmlChars replaces when its flags are 0.
    return view().find_first_of(u"&<>\"") != std::u16string_view::npos;
}

// The gaps are deliberate parts of the XML rule: U+00D7 and U+00F7 are the multiplication and
// division signs, and U+037E is the Greek question mark. The test sees one unit at a time, so the
// halves of a surrogate pair are refused.
bool StrStoreW::isXmlNameStartCharNonAscii(char16_t c)
{
    return (c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00F6) ||
           (c >= 0x00F8 && c <= 0x02FF) || (c >= 0x0370 && c <= 0x037D) ||
           (c >= 0x037F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
           (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD);
}

// Accepts what may stand anywhere after the first character. '-', '.', digits, U+00B7 and the
// combining marks may not begin a name, so the first character needs a stricter test.
bool StrStoreW::isXmlNameChar(char16_t c)
{
    return isAsciiLetter(c) || c == u':' || c == u'_' || isXmlNameStartCharNonAscii(c) ||
           c == u'-' || c == u'.' || isDigitChar(c) || c == 0x00B7 ||
           (c >= 0x0300 && c <= 0x036F) || c == 0x203F || c == 0x2040;
}

void StrStoreW::escapeJsonString(int mode)
{
    // The result goes to a second string because the source view points into this one, whose
    // buffer could move while it is being appended to.
    StrStoreW escaped(0, size_t(m_length) + 16);
    escaped.appendJsonEscaped(view(), mode);
    // An escape is longer than the character it replaces, so an equal length proves that nothing
    // was escaped and the string can stay as it is.
    if (escaped.m_length != m_length)
        *this = std::move(escaped);
}

// Appends the text with its special characters escaped. Mode 0 writes JSON, with '"', '/' and the
// remaining control characters escaped. Mode 1 leaves those alone but writes the bell as "\a". The
// backslash and the five common controls are escaped in any mode.
void StrStoreW::appendJsonEscaped(std::u16string_view text, int mode)
{
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    // Start of the stretch that needs no escape and is not yet written. It is appended in one
    // piece when an escape or the end is reached.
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

// Reads one quoted JSON string after optional white space; with a null output it only checks the
// text. On success end points behind the closing quote, on an error at the unit where reading
// stopped. If there is no opening quote it returns false with end null and no error bit. After an
// error the output keeps what was read before it.
bool StrStoreW::parseJsonString(StrStoreW *output, const char16_t *text, const char16_t **end,
                                int *errors)
{
    // The output is emptied before the text is read, so text must not point into it.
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
        // What is left here is a raw control character or the end of the text before the closing
        // quote; both set bit 1.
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
            // An unknown escape is an error only when checking. With an output the backslash is
            // kept and the letter is read as plain text, so "\q" stays "\q".
            return fail(2, p);
        } else {
            output->appendChar(u'\\');
            ++p;
        }
    }
}

// Besides the two characters with a meaning of their own, this refuses the control characters that
// appendJsonEscaped escapes in mode 0, so the two ranges must change together. Zero is among them,
// which ends a run at the end of the text.
bool StrStoreW::isJsonPlainChar(char16_t c)
{
    return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != u'"' && c != u'\\';
}

// Resolves backslash escapes in one pass: mode 0 knows the letters of escapeLetterToChar, other
// modes only the single quote and the backslash. A backslash before an unknown letter, or at the
// very end, is kept.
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
                // Skipping the second unit keeps it from starting another escape: two backslashes
                // and an 'n' give one backslash and an 'n', not a line feed.
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

// Zero means that the letter is no known escape, which is clear because no escape here stands for
// zero.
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

// Encodes the UTF-8 bytes of the text, so U+00E9 becomes "%C3%A9". Letters, digits and "-._~" stay
// as they are. A space becomes '+', or "%20" with bit 1. A null text empties the string.
void StrStoreW::urlEncode(const char16_t *text, uint32_t flags)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    if (text != nullptr) {
        const std::string bytes = utf16ToUtf8(std::u16string_view(text));
        out.reserve(bytes.size() * 3);
        for (const char byte : bytes) {
            // A plain char can be negative, and the shift below would then give an index outside
            // kHex.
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

// Bit 1 keeps '+' as it is, bit 2 returns the number of decoded places, and bit 4 makes decoding
// strict. A strict call returns 0 on failure and 1 on success, while a plain call returns 0 when
// something was decoded and 1 when nothing was.
int StrStoreW::urlDecode(uint32_t flags)
{
    const bool keepPlus = (flags & 1) != 0;
    const bool strict = (flags & 4) != 0;
    const std::u16string_view text = view();
    if (text.find(u'%') == std::u16string_view::npos &&
        (keepPlus || text.find(u'+') == std::u16string_view::npos))
        return (flags & 2) ? 0 : 1;

    // Bytes are gathered first and read as UTF-8 together, because one character can span several
    // escapes: "%C3%A9" is two bytes but one character.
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
            // The string is assigned only at the end, so a strict failure leaves it unchanged.
            // "%00" counts as failed too, as decodePercentPair returns 0 for it; when not strict
            // it stays as written.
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

// Returns the byte, or 0 when there is none. consumed counts the units behind the first one, so
// "%41" gives 65 with consumed 2, and '+' gives a space with consumed 0. The caller steps over the
// first unit itself.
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
        // The scan moves by one unit, so in "%%41" the first '%' is counted as bad and the second
        // one is not.
        if (text[i] == u'%' && isBadPercent(text + i))
            ++bad;
    }
    return bad;
}

// Swaps the two bytes of n units in place and returns the position behind the last one, or text
// itself when n is zero or negative.
char16_t *StrStoreW::swapByteOrder(char16_t *text, int n)
{
    for (int i = 0; i < n; ++i)
        text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
    return text + std::max(n, 0);
}

// Sets this string to the charset value, or to an empty string when the parameter is missing or
// the type is null.
void StrStoreW::setCharsetFromContentType(const char16_t *contentType)
{
    // As a MIME type's parameters are parsed: the first "charset" parameter with a value, a
    // quoted value unquoted; a ';' or "charset=" inside another parameter's quotes is its value.
    const std::u16string_view text = contentType != nullptr ? contentType : u"";
    std::u16string charset;
    bool found = false;
    size_t i = text.find(u';');
    // At the start of a pass i stands on the ';' before a parameter or at the end. In `text/html;
    // x="a;charset=b"; charset=utf-8` the first pass takes the whole quoted value, so the second
    // finds utf-8.
    while (i < text.size() && !found) {
        ++i;
        while (i < text.size() && isAsciiWhiteSpace(text[i]))
            ++i;
        const size_t nameStart = i;
        while (i < text.size() && text[i] != u';' && text[i] != u'=')
            ++i;
        const std::u16string_view name = text.substr(nameStart, i - nameStart);
        // A parameter without '=' has no value, and i already stands where the next pass expects
        // it.
        if (i >= text.size() || text[i] == u';')
            continue;
        ++i;
        std::u16string value;
        if (i < text.size() && text[i] == u'"') {
            for (++i; i < text.size() && text[i] != u'"'; ++i) {
                // A backslash in quotes makes the next unit literal, so an escaped quote does not
                // end the value.
                if (text[i] == u'\\' && i + 1 < text.size())
                    ++i;
                value.push_back(text[i]);
            }
            // Anything between the closing quote and the next ';' is ignored.
            i = std::min(text.find(u';', i), text.size());
        } else {
            const size_t valueStart = i;
            i = std::min(text.find(u';', i), text.size());
            value.assign(text.substr(valueStart, i - valueStart));
            while (!value.empty() && isAsciiWhiteSpace(value.back()))
                value.pop_back();
        }
        // An empty value does not end the search, so a later charset parameter can still count.
        // The size is tested before the comparison, which reads seven units of the name.
        found =
            !value.empty() && name.size() == 7 && compareNoCaseN(name.data(), u"charset", 7) == 0;
        if (found)
            charset = std::move(value);
    }
    setStringAndStringLength(charset.data(), static_cast<int>(charset.size()));
}

// Trims white space around the name and looks for it among the labels without regard to case: "
// Latin1 " gives 1252. Returns -1 for a null, empty or unknown name.
int StrStoreW::charsetToCodePage(const char16_t *name)
{
    if (name == nullptr)
        return -1;
    std::u16string_view label(name);
    while (!label.empty() && isAsciiWhiteSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && isAsciiWhiteSpace(label.back()))
        label.remove_suffix(1);
    for (const EncodingLabels &encoding : kEncodingLabels) {
        for (size_t start = 0; start < encoding.labels.size();) {
            const size_t end = std::min(encoding.labels.find(u' ', start), encoding.labels.size());
            const std::u16string_view known = encoding.labels.substr(start, end - start);
            // Comparing the sizes first rules out partial matches, such as "utf" within "utf-8",
            // and keeps std::equal inside the label.
            if (known.size() == label.size() &&
                std::equal(known.begin(), known.end(), label.begin(),
                           [](char16_t a, char16_t b) { return a == asciiLower(b); }))
                return encoding.codePage;
            start = end + 1;
        }
    }
    return -1;
}
