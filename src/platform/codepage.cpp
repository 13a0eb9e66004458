#include "platform/codepage.h"

#include "platform/utf.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>

namespace {

struct CodePageName
{
    uint32_t codePage;
    const char *icuName;
};

// Sorted by number.
constexpr CodePageName kCodePages[] = {
    {37, "ibm-37_P100-1995"},
    {437, "ibm-437_P100-1995"},
    {737, "ibm-737_P100-1997"},
    {775, "ibm-775_P100-1996"},
    {850, "ibm-850_P100-1995"},
    {852, "ibm-852_P100-1995"},
    {855, "ibm-855_P100-1995"},
    {857, "ibm-857_P100-1995"},
    {860, "ibm-860_P100-1995"},
    {861, "ibm-861_P100-1995"},
    {862, "ibm-862_P100-1995"},
    {863, "ibm-863_P100-1995"},
    {864, "ibm-864_X110-1999"},
    {865, "ibm-865_P100-1995"},
    {866, "ibm-866_P100-1995"},
    {869, "ibm-869_P100-1995"},
    {874, "windows-874-2000"},
    {932, "ibm-943_P15A-2003"},
    {936, "windows-936-2000"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {951, "ibm-1375_P100-2008"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {10000, "macintosh"},
    {10007, "macos-7_3-10.2"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "US-ASCII"},
    {20866, "KOI8-R"},
    {20932, "EUC-JP"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28600, "iso-8859_10-1998"},
    {28603, "ISO-8859-13"},
    {28604, "iso-8859_14-1998"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"},
    {51932, "EUC-JP"},
    {51949, "EUC-KR"},
    {52936, "HZ-GB-2312"},
    {54936, "GB18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

// windows-1252 bytes 0x80-0x9F; the five unassigned bytes map to C1 controls,
// so every byte decodes and an unedited text round-trips.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ISO-8859-16 bytes 0xA0-0xFF, which ICU has no converter for; 0x80-0x9F are the C1 controls.
constexpr char16_t kIso885916High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

constexpr uint32_t kCodePageIso885916 = 28606;
constexpr uint32_t kCodePageUserDefined = 50000;
constexpr uint32_t kCodePageGbk = 936;
constexpr uint32_t kCodePageGb18030 = 54936;

// The single-byte code pages decoded here: ASCII below 0x80, a table or a formula above.
bool isOwnSingleByte(uint32_t codePage)
{
    return codePage == kCodePageIso885916 || codePage == kCodePageUserDefined;
}

char16_t ownSingleByteChar(uint32_t codePage, uint8_t b)
{
    if (b < 0x80)
        return b;
    if (codePage == kCodePageUserDefined)
        return static_cast<char16_t>(0xF780 + b - 0x80);
    return b < 0xA0 ? b : kIso885916High[b - 0xA0];
}

} // namespace

size_t decodeWindows1252(std::string_view bytes, char16_t *out)
{
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Read before the store: out may hold the bytes in its upper half.
        const uint8_t b = in[i];
        out[i] = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return bytes.size();
}

namespace {

char encodeWindows1252Char(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Bytes of a text converted in one ICU call, well below its 2 GiB limit.
constexpr size_t kPieceBytes = size_t{64} << 20;

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Converters are not thread-safe; each thread keeps its own, opened once.
UConverter *converterFor(uint32_t codePage)
{
    thread_local std::map<uint32_t, ConverterPtr> converters;
    auto found = converters.find(codePage);
    if (found != converters.end()) {
        ucnv_reset(found->second.get());
        return found->second.get();
    }
    const char *name = codePageConverterName(codePage);
    if (name == nullptr)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    UConverter *raw = converter.get();
    converters.emplace(codePage, std::move(converter));
    return raw;
}

// Counts the substitutions of one conversion; start is where the conversion's
// output (decoding) or input (encoding) begins.
struct FaultCounter
{
    CodecFaults *faults;
    const UChar *start;
};

bool isFault(UConverterCallbackReason reason)
{
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

void U_CALLCONV countToUnicodeFault(const void *context, UConverterToUnicodeArgs *args,
                                    const char *codeUnits, int32_t length,
                                    UConverterCallbackReason reason, UErrorCode *error)
{
    const auto *counter = static_cast<const FaultCounter *>(context);
    if (isFault(reason))
        counter->faults->add(static_cast<size_t>(args->target - counter->start));
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, error);
}

void U_CALLCONV countFromUnicodeFault(const void *context, UConverterFromUnicodeArgs *args,
                                      const UChar *codeUnits, int32_t length, UChar32 codePoint,
                                      UConverterCallbackReason reason, UErrorCode *error)
{
    const auto *counter = static_cast<const FaultCounter *>(context);
    if (isFault(reason)) {
        const ptrdiff_t at = args->source - counter->start - length;
        counter->faults->add(static_cast<size_t>(at < 0 ? 0 : at));
    }
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, error);
}

// Counts the substitutions of a cached converter for one conversion; the
// converter substitutes silently again afterwards.
class CallbackScope
{
public:
    CallbackScope(UConverter *converter, FaultCounter *counter)
        : m_converter(counter != nullptr ? converter : nullptr)
    {
        if (m_converter == nullptr)
            return;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(m_converter, countToUnicodeFault, counter, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(m_converter, countFromUnicodeFault, counter, nullptr, nullptr,
                              &status);
    }
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;
    ~CallbackScope()
    {
        if (m_converter == nullptr)
            return;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr,
                            &status);
        ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                              nullptr, &status);
    }

private:
    UConverter *m_converter; // not owned; null when nothing is counted
};

} // namespace

uint32_t ansiCodePage()
{
    return 1252;
}

const char *codePageConverterName(uint32_t codePage)
{
    if (codePage == kCodePageAnsi)
        codePage = ansiCodePage();
    const auto *end = std::end(kCodePages);
    const auto *found = std::lower_bound(
        std::begin(kCodePages), end, codePage,
        [](const CodePageName &entry, uint32_t wanted) { return entry.codePage < wanted; });
    return (found != end && found->codePage == codePage) ? found->icuName : nullptr;
}

bool isSupportedCodePage(uint32_t codePage)
{
    return isOwnSingleByte(codePage) || codePageConverterName(codePage) != nullptr;
}

uint32_t byteOrderMarkCodePage(std::string_view bytes, size_t &length)
{
    length = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        length = 3;
        return kCodePageUtf8;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        length = 2;
        return bytes[0] == '\xFF' ? kCodePageUtf16Le : kCodePageUtf16Be;
    }
    return 0;
}

namespace {

// GBK as browsers read it: gb18030's decoder, which also takes a lone 0x80 as the euro sign
// (where GBK's own table put it). Written back, GBK's table keeps the bytes.
bool decodeGbk(std::string_view bytes, std::u16string &out, CodecFaults *faults)
{
    std::u16string piece;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size();) {
        const auto b = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
        if (i < bytes.size() && b != 0x80) {
            // A lead byte takes its trail bytes with it, so a trail 0x80 is no euro sign.
            const bool four = i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
            i = std::min(i + ((b < 0x81 || b == 0xFF) ? 1 : (four ? 4 : 2)), bytes.size());
            continue;
        }
        if (!decodeFromCodePage(bytes.substr(start, i - start), kCodePageGb18030, piece, faults))
            return false;
        out += piece;
        if (i < bytes.size())
            out.push_back(u'\u20AC');
        start = ++i;
    }
    return true;
}

} // namespace

bool decodeFromCodePage(std::string_view bytes, uint32_t codePage, std::u16string &out,
                        CodecFaults *faults)
{
    out.clear();
    if (codePage == kCodePageAnsi)
        codePage = ansiCodePage();
    if (codePage == 1252) {
        out.resize(bytes.size());
        (void)decodeWindows1252(bytes, out.data());
        return true;
    }
    if (codePage == kCodePageUtf8) {
        out.resize(bytes.size());
        out.resize(utf8ToUtf16(bytes, out.data(), faults));
        return true;
    }
    if (isOwnSingleByte(codePage)) {
        out.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = ownSingleByteChar(codePage, static_cast<uint8_t>(bytes[i]));
        return true;
    }
    if (codePage == kCodePageGbk)
        return decodeGbk(bytes, out, faults);
    UConverter *converter = converterFor(codePage);
    if (converter == nullptr)
        return false;
    if (bytes.empty())
        return true;
    // No conversion yields more UTF-16 units than bytes, plus a little for the
    // surrogate pairs of 4-byte forms.
    out.resize(bytes.size() * 2 + 2);
    UChar *target = out.data();
    const char *source = bytes.data();
    FaultCounter counter{faults, out.data()};
    CallbackScope scope(converter, faults != nullptr ? &counter : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes at most 2 GiB per call: a long text goes in pieces, the converter carrying
    // a split sequence from one to the next.
    const char *const sourceEnd = bytes.data() + bytes.size();
    UChar *const targetEnd = out.data() + out.size();
    while (U_SUCCESS(status)) {
        const size_t piece = std::min<size_t>(static_cast<size_t>(sourceEnd - source), kPieceBytes);
        const bool last = source + piece == sourceEnd;
        UChar *const pieceEnd =
            last ? targetEnd : std::min(targetEnd, target + piece * 2 + 2);
        ucnv_toUnicode(converter, &target, pieceEnd, &source, source + piece, nullptr, last,
                       &status);
        if (last)
            break;
    }
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return true;
}

bool encodeToCodePage(std::u16string_view text, uint32_t codePage, std::string &out,
                      CodecFaults *faults)
{
    out.clear();
    if (codePage == kCodePageAnsi)
        codePage = ansiCodePage();
    if (codePage == 1252) {
        out.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            out[i] = encodeWindows1252Char(text[i]);
            if (out[i] == '?' && text[i] != u'?' && faults != nullptr)
                faults->add(i);
        }
        return true;
    }
    if (codePage == kCodePageUtf8) {
        out.resize(text.size() * 3);
        out.resize(utf16ToUtf8(text, out.data(), faults));
        return true;
    }
    if (isOwnSingleByte(codePage)) {
        out.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            out[i] = '?';
            for (int b = 0; b < 0x100; ++b) {
                if (ownSingleByteChar(codePage, static_cast<uint8_t>(b)) == text[i]) {
                    out[i] = static_cast<char>(b);
                    break;
                }
            }
            if (out[i] == '?' && text[i] != u'?' && faults != nullptr)
                faults->add(i);
        }
        return true;
    }
    UConverter *converter = converterFor(codePage);
    if (converter == nullptr)
        return false;
    if (text.empty())
        return true;
    out.resize(static_cast<size_t>(
        UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter))));
    char *target = out.data();
    const UChar *source = text.data();
    FaultCounter counter{faults, text.data()};
    CallbackScope scope(converter, faults != nullptr ? &counter : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    const UChar *const sourceEnd = text.data() + text.size();
    const size_t maxCharSize = static_cast<size_t>(ucnv_getMaxCharSize(converter));
    char *const targetEnd = out.data() + out.size();
    while (U_SUCCESS(status)) {
        const size_t piece =
            std::min<size_t>(static_cast<size_t>(sourceEnd - source), kPieceBytes / 8);
        const bool last = source + piece == sourceEnd;
        char *const pieceEnd =
            last ? targetEnd : std::min(targetEnd, target + (piece + 1) * maxCharSize + 8);
        ucnv_fromUnicode(converter, &target, pieceEnd, &source, source + piece, nullptr, last,
                         &status);
        if (last)
            break;
    }
    if (U_FAILURE(status)) {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return true;
}
