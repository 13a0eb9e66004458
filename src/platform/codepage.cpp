#include "platform/codepage.h"

#include "platform/big5.h"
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

// IBM866 bytes 0x80-0xFF as the Encoding Standard reads them.
constexpr char16_t kIbm866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// KOI8-U bytes 0x80-0xFF as the Encoding Standard reads them (0xAE and 0xBE are ў and Ў).
constexpr char16_t kKoi8UHigh[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580,
    0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451,
    0x0454, 0x2554, 0x0456, 0x0457, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x0491, 0x045E, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x0404, 0x2563, 0x0406, 0x0407, 0x2566, 0x2567, 0x2568, 0x2569,
    0x256A, 0x0490, 0x040E, 0x00A9, 0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441,
    0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

// windows-1255 bytes 0x80-0xFF as the Encoding Standard reads them; U+FFFD where it has no
// character.
constexpr char16_t kWindows1255High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A, 0x2039,
    0x008C, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x20AA, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00F7, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,
    0x05B8, 0x05B9, 0x05BA, 0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF, 0x05C0, 0x05C1, 0x05C2, 0x05C3,
    0x05F0, 0x05F1, 0x05F2, 0x05F3, 0x05F4, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DA, 0x05DB,
    0x05DC, 0x05DD, 0x05DE, 0x05DF, 0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
    0x05E8, 0x05E9, 0x05EA, 0xFFFD, 0xFFFD, 0x200E, 0x200F, 0xFFFD,
};

constexpr uint32_t kCodePageIso885916 = 28606;
constexpr uint32_t kCodePageUserDefined = 50000;
constexpr uint32_t kCodePageGbk = 936;
constexpr uint32_t kCodePageGb18030 = 54936;
constexpr uint32_t kCodePageShiftJis = 932;
// The web's big5 (Big5-HKSCS), read and written by its own index.
constexpr uint32_t kCodePageBig5 = 951;

// The code pages whose bytes 0x80-0xFF one table of 128 gives, where ICU's converter reads
// some bytes otherwise than browsers (IBM866 swaps 0x1A, 0x1C and 0x7F among the controls).
const char16_t *ownHighTable(uint32_t codePage)
{
    switch (codePage) {
    case 866:
        return kIbm866High;
    case 1255:
        return kWindows1255High;
    case 21866:
        return kKoi8UHigh;
    default:
        return nullptr;
    }
}

// The single-byte code pages decoded here: ASCII below 0x80, a table or a formula above.
bool isOwnSingleByte(uint32_t codePage)
{
    return codePage == kCodePageIso885916 || codePage == kCodePageUserDefined ||
           ownHighTable(codePage) != nullptr;
}

// U+FFFD for a byte the encoding has no character for.
char16_t ownSingleByteChar(uint32_t codePage, uint8_t b)
{
    if (b < 0x80)
        return b;
    if (codePage == kCodePageUserDefined)
        return static_cast<char16_t>(0xF780 + b - 0x80);
    if (const char16_t *high = ownHighTable(codePage))
        return high[b - 0x80];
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

// Decodes through ICU's converter for the code page.
bool decodeWithConverter(std::string_view bytes, uint32_t codePage, std::u16string &out,
                         CodecFaults *faults)
{
    out.clear();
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
        UChar *const pieceEnd = last ? targetEnd : std::min(targetEnd, target + piece * 2 + 2);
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

// How many bytes the sequence at i takes, so that a trail byte 0x80 is never taken alone.
size_t sequenceLength(std::string_view bytes, size_t i, uint32_t codePage)
{
    const auto b = static_cast<uint8_t>(bytes[i]);
    const bool hasNext = i + 1 < bytes.size();
    const auto next = hasNext ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    if (codePage == kCodePageShiftJis) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        const bool trail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
        return lead && hasNext && trail ? 2 : 1;
    }
    if (b < 0x81 || b == 0xFF)
        return 1;
    const bool four = hasNext && next >= '0' && next <= '9';
    return std::min(i + (four ? 4 : 2), bytes.size()) - i;
}

// The characters GB18030-2022 gives the two-byte sequences that ICU's converter (GB18030-2005)
// reads as private-use points: A3A0 and the vertical forms and ideographs of A6D9-A6F3 and
// FE59-FEA0. Sorted by the private-use point.
struct PrivateUseMapping
{
    char16_t privateUse;
    char16_t character;
};
constexpr PrivateUseMapping kGb18030Mappings[] = {
    {0xE5E5, 0x3000}, {0xE78D, 0xFE10}, {0xE78E, 0xFE12}, {0xE78F, 0xFE11}, {0xE790, 0xFE13},
    {0xE791, 0xFE14}, {0xE792, 0xFE15}, {0xE793, 0xFE16}, {0xE794, 0xFE17}, {0xE795, 0xFE18},
    {0xE796, 0xFE19}, {0xE81E, 0x9FB4}, {0xE826, 0x9FB5}, {0xE82B, 0x9FB6}, {0xE82C, 0x9FB7},
    {0xE832, 0x9FB8}, {0xE843, 0x9FB9}, {0xE854, 0x9FBA}, {0xE864, 0x9FBB},
};

void mapGb18030PrivateUse(std::u16string &text)
{
    for (char16_t &c : text) {
        if (c < kGb18030Mappings[0].privateUse || c > std::end(kGb18030Mappings)[-1].privateUse)
            continue;
        const auto *found =
            std::lower_bound(std::begin(kGb18030Mappings), std::end(kGb18030Mappings), c,
                             [](const PrivateUseMapping &entry, char16_t wanted) {
                                 return entry.privateUse < wanted;
                             });
        if (found != std::end(kGb18030Mappings) && found->privateUse == c)
            c = found->character;
    }
}

// Whether text holds a character mapGb18030PrivateUse gives (U+3000 aside, which has a
// sequence of its own); mapped is then the text with their private-use points.
bool unmapGb18030Characters(std::u16string_view text, std::u16string &mapped)
{
    const auto isMapped = [](char16_t c) {
        return (c >= 0xFE10 && c <= 0xFE19) || (c >= 0x9FB4 && c <= 0x9FBB);
    };
    if (std::none_of(text.begin(), text.end(), isMapped))
        return false;
    mapped.assign(text);
    for (char16_t &c : mapped) {
        if (!isMapped(c))
            continue;
        for (const PrivateUseMapping &entry : kGb18030Mappings) {
            if (entry.character == c)
                c = entry.privateUse;
        }
    }
    return true;
}

// GBK and gb18030 as browsers read them: gb18030's decoder, which also takes a lone 0x80 as
// the euro sign (where GBK's own table put it), with GB18030-2022's characters; written back,
// GBK's table keeps the bytes.
// Shift_JIS reads a lone 0x80 as U+0080, as ASCII reads its bytes.
bool decodeWithLoneBytes(std::string_view bytes, uint32_t codePage, std::u16string &out,
                         CodecFaults *faults)
{
    const uint32_t converterPage = codePage == kCodePageGbk ? kCodePageGb18030 : codePage;
    const char16_t lone = codePage == kCodePageShiftJis ? u'\u0080' : u'\u20AC';
    out.clear();
    std::u16string piece;
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size();) {
        if (i < bytes.size() && static_cast<uint8_t>(bytes[i]) != 0x80) {
            i += sequenceLength(bytes, i, codePage);
            continue;
        }
        if (!decodeWithConverter(bytes.substr(start, i - start), converterPage, piece, faults))
            return false;
        out += piece;
        if (i < bytes.size())
            out.push_back(lone);
        start = ++i;
    }
    if (codePage != kCodePageShiftJis)
        mapGb18030PrivateUse(out);
    return true;
}

// Encodes through ICU's converter for the code page.
bool encodeWithConverter(std::u16string_view text, uint32_t codePage, std::string &out,
                         CodecFaults *faults)
{
    out.clear();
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

// Shift_JIS as browsers write it: U+0080 as the byte 0x80 (as it reads), the yen sign and the
// overline as 0x5C and 0x7E, the minus sign as the fullwidth hyphen-minus. ICU's converter
// writes none of them.
bool encodeShiftJis(std::u16string_view text, std::string &out, CodecFaults *faults)
{
    out.clear();
    std::u16string minusMapped;
    std::string piece;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i < text.size() ? text[i] : u'\0';
        const char single = c == u'\u0080'   ? '\x80'
                            : c == u'\u00A5' ? '\x5C'
                            : c == u'\u203E' ? '\x7E'
                                             : '\0';
        if (i < text.size() && single == '\0')
            continue;
        std::u16string_view part = text.substr(start, i - start);
        if (std::find(part.begin(), part.end(), u'\u2212') != part.end()) {
            minusMapped.assign(part);
            std::replace(minusMapped.begin(), minusMapped.end(), u'\u2212', u'\uFF0D');
            part = minusMapped;
        }
        CodecFaults partFaults;
        if (!encodeWithConverter(part, kCodePageShiftJis, piece,
                                 faults != nullptr ? &partFaults : nullptr)) {
            out.clear();
            return false;
        }
        if (partFaults.count > 0) {
            faults->add(start + partFaults.firstOffset);
            faults->count += partFaults.count - 1;
        }
        out += piece;
        if (i < text.size())
            out.push_back(single);
        start = i + 1;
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
        for (size_t i = 0; i < bytes.size(); ++i) {
            out[i] = ownSingleByteChar(codePage, static_cast<uint8_t>(bytes[i]));
            if (out[i] == u'\uFFFD' && faults != nullptr)
                faults->add(i);
        }
        return true;
    }
    if (codePage == kCodePageGbk || codePage == kCodePageGb18030 || codePage == kCodePageShiftJis)
        return decodeWithLoneBytes(bytes, codePage, out, faults);
    if (codePage == kCodePageBig5) {
        decodeBig5(bytes, out, faults);
        return true;
    }
    return decodeWithConverter(bytes, codePage, out, faults);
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
            for (int b = 0; b < 0x100 && text[i] != u'\uFFFD'; ++b) {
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
    if (codePage == kCodePageBig5) {
        encodeBig5(text, out, faults);
        return true;
    }
    // GB18030-2022's characters of two-byte sequences go out as those sequences, which ICU's
    // converter writes for their private-use points.
    std::u16string mapped;
    if ((codePage == kCodePageGbk || codePage == kCodePageGb18030) &&
        unmapGb18030Characters(text, mapped))
        text = mapped;
    if (codePage == kCodePageShiftJis)
        return encodeShiftJis(text, out, faults);
    return encodeWithConverter(text, codePage, out, faults);
}
