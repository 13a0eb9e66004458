/*
 * Converts text between UTF-16 and numbered code pages. A sorted table gives each number a codec,
 * and the public functions look the number up there, then hand the text either to one of the
 * program's own codecs or to an ICU converter cached per thread. Both routes report replaced
 * characters through CodecFaults when the caller passes one. Encoding can put a question mark or a
 * numeric character reference in place of what the code page lacks; on the ICU route references
 * need a second pass over the text.
 */
#include "platform/codepage.h"

#include "platform/big5.h"
#include "platform/euckr.h"
#include "platform/gb18030.h"
#include "platform/japanesecodecs.h"
#include "platform/singlebytecodec.h"
#include "platform/utf.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>

namespace {

// How a code page is read and written: by ICU's converter, or by the program's own decoder and
// encoder for an encoding of the Encoding Standard.
enum class Codec : uint8_t {
    // Goes through decodeWithConverter and encodeWithConverter; encodeOwn answers false for it.
    Icu,
    Utf8,
    SingleByte,
    UserDefined,
    // Shares its decoder with Gb18030; only the encoder is told which of the two is wanted.
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
};

// One row of the table. A converter name may be present even where the codec is the program's own:
// 866 names an ICU converter, which codePageConverterName returns, yet its text is converted
// through the ibm866 index.
struct CodePageEntry
{
    uint32_t codePage;
    const char *icuName; // null where ICU has no converter for it
    Codec codec;
    const char *index = nullptr; // a single-byte encoding's index
};

// Sorted by number.
constexpr CodePageEntry kCodePages[] = {
    {37, "ibm-37_P100-1995", Codec::Icu},
    {437, "ibm-437_P100-1995", Codec::Icu},
    {737, "ibm-737_P100-1997", Codec::Icu},
    {775, "ibm-775_P100-1996", Codec::Icu},
    {850, "ibm-850_P100-1995", Codec::Icu},
    {852, "ibm-852_P100-1995", Codec::Icu},
    {855, "ibm-855_P100-1995", Codec::Icu},
    {857, "ibm-857_P100-1995", Codec::Icu},
    {860, "ibm-860_P100-1995", Codec::Icu},
    {861, "ibm-861_P100-1995", Codec::Icu},
    {862, "ibm-862_P100-1995", Codec::Icu},
    {863, "ibm-863_P100-1995", Codec::Icu},
    {864, "ibm-864_X110-1999", Codec::Icu},
    {865, "ibm-865_P100-1995", Codec::Icu},
    {866, "ibm-866_P100-1995", Codec::SingleByte, "ibm866"},
    {869, "ibm-869_P100-1995", Codec::Icu},
    {874, "windows-874-2000", Codec::SingleByte, "windows-874"},
    {932, "ibm-943_P15A-2003", Codec::ShiftJis},
    {936, "windows-936-2000", Codec::Gbk},
    {949, "windows-949-2000", Codec::EucKr},
    {950, "windows-950-2000", Codec::Icu},
    // The web's big5 (Big5-HKSCS); 950 is plain Big5.
    {951, "ibm-1375_P100-2008", Codec::Big5},
    {1200, "UTF-16LE", Codec::Icu},
    {1201, "UTF-16BE", Codec::Icu},
    {1250, "windows-1250", Codec::SingleByte, "windows-1250"},
    {1251, "windows-1251", Codec::SingleByte, "windows-1251"},
    {1252, "windows-1252", Codec::SingleByte, "windows-1252"},
    {1253, "windows-1253", Codec::SingleByte, "windows-1253"},
    {1254, "windows-1254", Codec::SingleByte, "windows-1254"},
    {1255, "windows-1255", Codec::SingleByte, "windows-1255"},
    {1256, "windows-1256", Codec::SingleByte, "windows-1256"},
    {1257, "windows-1257", Codec::SingleByte, "windows-1257"},
    {1258, "windows-1258", Codec::SingleByte, "windows-1258"},
    {10000, "macintosh", Codec::SingleByte, "macintosh"},
    {10007, "macos-7_3-10.2", Codec::SingleByte, "x-mac-cyrillic"},
    {12000, "UTF-32LE", Codec::Icu},
    {12001, "UTF-32BE", Codec::Icu},
    {20127, "US-ASCII", Codec::Icu},
    {20866, "KOI8-R", Codec::SingleByte, "koi8-r"},
    {20932, "EUC-JP", Codec::EucJp},
    {21866, "KOI8-U", Codec::SingleByte, "koi8-u"},
    {28591, "ISO-8859-1", Codec::Icu},
    {28592, "ISO-8859-2", Codec::SingleByte, "iso-8859-2"},
    {28593, "ISO-8859-3", Codec::SingleByte, "iso-8859-3"},
    {28594, "ISO-8859-4", Codec::SingleByte, "iso-8859-4"},
    {28595, "ISO-8859-5", Codec::SingleByte, "iso-8859-5"},
    {28596, "ISO-8859-6", Codec::SingleByte, "iso-8859-6"},
    {28597, "ISO-8859-7", Codec::SingleByte, "iso-8859-7"},
    {28598, "ISO-8859-8", Codec::SingleByte, "iso-8859-8"},
    {28599, "ISO-8859-9", Codec::Icu},
    {28600, "iso-8859_10-1998", Codec::SingleByte, "iso-8859-10"},
    {28603, "ISO-8859-13", Codec::SingleByte, "iso-8859-13"},
    {28604, "iso-8859_14-1998", Codec::SingleByte, "iso-8859-14"},
    {28605, "ISO-8859-15", Codec::SingleByte, "iso-8859-15"},
    {28606, nullptr, Codec::SingleByte, "iso-8859-16"},
    // ISO-8859-8-I: the bytes of ISO-8859-8, in logical order.
    {38598, "ISO-8859-8", Codec::SingleByte, "iso-8859-8"},
    {50000, nullptr, Codec::UserDefined},
    {50220, "ISO-2022-JP", Codec::Iso2022Jp},
    {51932, "EUC-JP", Codec::EucJp},
    {51949, "EUC-KR", Codec::Icu},
    {52936, "HZ-GB-2312", Codec::Icu},
    {54936, "GB18030", Codec::Gb18030},
    {65000, "UTF-7", Codec::Icu},
    {65001, "UTF-8", Codec::Utf8},
};

// Finds the row for a code page, or null when there is none. kCodePageAnsi is replaced first, so
// callers should pass on entry->codePage rather than the number they were given.
const CodePageEntry *entryOf(uint32_t codePage)
{
    if (codePage == kCodePageAnsi)
        codePage = ansiCodePage();
    const auto *end = std::end(kCodePages);
    // The binary search depends on the table's ascending order; a row added out of place could
    // make itself or others impossible to find. lower_bound gives the first row not below the
    // wanted number, so equality still has to be checked.
    const auto *found = std::lower_bound(
        std::begin(kCodePages), end, codePage,
        [](const CodePageEntry &entry, uint32_t wanted) { return entry.codePage < wanted; });
    return (found != end && found->codePage == codePage) ? found : nullptr;
}

} // namespace

// Writes one unit for each byte, without a terminator, so out needs room for bytes.size() units.
size_t decodeWindows1252(std::string_view bytes, char16_t *out)
{
    // Looked up on the first call and kept. The table starts at byte 0x80, hence the subtraction
    // below.
    static const char16_t *const high = singleByteCharacters("windows-1252");
    const auto *in = reinterpret_cast<const uint8_t *>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Read before the store: out may hold the bytes in its upper half.
        const uint8_t b = in[i];
        // Going forwards never overwrites an unread byte. With 4 bytes held at offsets 4 to 7 of
        // out, the last unit is stored at offsets 6 and 7, just after the byte at 7 was read.
        out[i] = b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
    }
    return bytes.size();
}

namespace {

// Bytes of a text converted in one ICU call, well below its 2 GiB limit.
constexpr size_t kPieceBytes = size_t{64} << 20;

// Lets unique_ptr close a converter, which happens when the thread's map is destroyed.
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
        // A cached converter may still hold a shift state or an unfinished sequence from the
        // previous conversion, which would leak into this one.
        ucnv_reset(found->second.get());
        return found->second.get();
    }
    const char *name = codePageConverterName(codePage);
    if (name == nullptr)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    // A failed opening is not remembered, so the next call for the same code page tries again.
    if (U_FAILURE(status))
        return nullptr;
    status = U_ZERO_ERROR;
    // Asks for a question mark instead of the converter's own substitute. The status is not read
    // afterwards: a converter that refuses a one-byte substitute, as the UTF-16 ones do, keeps its
    // own.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    // Taken before the move empties the pointer. The map stays the owner, so callers must not
    // close the converter or pass it to another thread.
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

// ICU also calls these callbacks when a converter is reset, closed or cloned, which must not count
// as faults.
bool isFault(UConverterCallbackReason reason)
{
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

void U_CALLCONV countToUnicodeFault(const void *context, UConverterToUnicodeArgs *args,
                                    const char *codeUnits, int32_t length,
                                    UConverterCallbackReason reason, UErrorCode *error)
{
    const auto *counter = static_cast<const FaultCounter *>(context);
    // Counted before the substitution below moves args->target, so the offset is where the
    // replacement will stand. Since start is the beginning of the whole output, offsets stay right
    // across pieces.
    if (isFault(reason))
        counter->faults->add(static_cast<size_t>(args->target - counter->start));
    // The context must be null here: ICU's callback reads it as an option string, and with the
    // counter in its place it would not substitute as wanted.
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, error);
}

void U_CALLCONV countFromUnicodeFault(const void *context, UConverterFromUnicodeArgs *args,
                                      const UChar *codeUnits, int32_t length, UChar32 codePoint,
                                      UConverterCallbackReason reason, UErrorCode *error)
{
    const auto *counter = static_cast<const FaultCounter *>(context);
    if (isFault(reason)) {
        // ICU has already read past the character, so its length is taken off again. In "aé" with
        // é unwritable, the source is at 2 and the length is 1, which gives offset 1. A negative
        // result counts as 0, because the cast would turn it into a huge offset.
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
    // With a null counter the scope does nothing and the converter keeps its substituting
    // callbacks. Otherwise the counter must outlive the scope, as ICU holds its address.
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
    // A copy would restore the callbacks at its own end, while the first scope was still counting.
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;
    // The converter stays in the thread's cache, so leaving the callbacks set would make its next
    // conversion use a pointer to a counter that no longer exists.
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

// Fixed, whatever the system's own setting, so that kCodePageAnsi means the same everywhere.
uint32_t ansiCodePage()
{
    return 1252;
}

// Null has two meanings: the code page is not in the table, or it is there without an ICU
// converter, as 28606 is. isSupportedCodePage tells them apart.
const char *codePageConverterName(uint32_t codePage)
{
    const CodePageEntry *entry = entryOf(codePage);
    return entry != nullptr ? entry->icuName : nullptr;
}

bool isSupportedCodePage(uint32_t codePage)
{
    return entryOf(codePage) != nullptr;
}

// Returns 0 with length 0 when the text begins with none of the three marks. The bytes are left
// alone; skipping the mark is up to the caller.
uint32_t byteOrderMarkCodePage(std::string_view bytes, size_t &length)
{
    length = 0;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        length = 3;
        return kCodePageUtf8;
    }
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        length = 2;
        // Both marks are two bytes long and differ in their first, so that byte is enough to tell
        // the order.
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
    // Fetched before the test for empty input, so a code page without a converter fails even for
    // an empty text.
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
    // The start pointer is valid only while out keeps its buffer, so out must not be resized
    // between here and the end of the loop. The counter is declared before the scope and so is
    // destroyed after it.
    FaultCounter counter{faults, out.data()};
    CallbackScope scope(converter, faults != nullptr ? &counter : nullptr);
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes at most 2 GiB per call: a long text goes in pieces, the converter carrying
    // a split sequence from one to the next.
    const char *const sourceEnd = bytes.data() + bytes.size();
    UChar *const targetEnd = out.data() + out.size();
    while (U_SUCCESS(status)) {
        const size_t piece = std::min<size_t>(static_cast<size_t>(sourceEnd - source), kPieceBytes);
        // Only the final piece is flushed. Flushing earlier would make a sequence split between
        // pieces count as cut short, while without any flush an unfinished sequence at the end
        // would go unreported.
        const bool last = source + piece == sourceEnd;
        // The output window is bounded along with the input: a full piece of 64 MiB gets
        // 134,217,730 units, about 256 MiB. The last piece may use all the room that is left.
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
    // ICU has moved target past the last unit written, so this cuts off the unused room.
    out.resize(static_cast<size_t>(target - out.data()));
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
    // ICU's macro allows for ten characters more than the text has, which leaves room for escape
    // sequences: 5 units at 2 bytes each reserve 30 bytes.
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
        // Counted in UTF-16 units, 8,388,608 at most, because each may become several bytes. A
        // surrogate pair cut by the boundary is carried over inside the converter.
        const size_t piece =
            std::min<size_t>(static_cast<size_t>(sourceEnd - source), kPieceBytes / 8);
        const bool last = source + piece == sourceEnd;
        char *const pieceEnd =
            last ? targetEnd : std::min(targetEnd, target + (piece + 1) * maxCharSize + 8);
        // The flush with the last piece also writes what a stateful encoding needs to return to
        // its initial state.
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

} // namespace

// Replaces out with the decoded text; false means an unknown code page or a failed converter, and
// out is then empty. Malformed bytes are not a failure: they become replacement characters,
// counted in faults if it is given.
bool decodeFromCodePage(std::string_view bytes, uint32_t codePage, std::u16string &out,
                        CodecFaults *faults)
{
    out.clear();
    const CodePageEntry *entry = entryOf(codePage);
    if (entry == nullptr)
        return false;
    // Holds a reference to out, so the program's decoders append straight to the caller's string.
    DecodedOutput to{out, faults};
    switch (entry->codec) {
    case Codec::Icu:
        return decodeWithConverter(bytes, entry->codePage, out, faults);
    case Codec::Utf8:
        // One unit per byte is enough room, since even a four-byte sequence becomes only two
        // units. The second resize trims to the length written.
        out.resize(bytes.size());
        out.resize(utf8ToUtf16(bytes, out.data(), faults));
        return true;
    case Codec::SingleByte:
        decodeSingleByte(bytes, singleByteCharacters(entry->index), to);
        return true;
    case Codec::UserDefined:
        decodeUserDefined(bytes, to);
        return true;
    case Codec::Gbk:
    case Codec::Gb18030:
        decodeGb18030(bytes, to);
        return true;
    case Codec::Big5:
        decodeBig5(bytes, to);
        return true;
    case Codec::EucJp:
        decodeEucJp(bytes, to);
        return true;
    case Codec::Iso2022Jp:
        decodeIso2022Jp(bytes, to);
        return true;
    case Codec::ShiftJis:
        decodeShiftJis(bytes, to);
        return true;
    case Codec::EucKr:
        decodeEucKr(bytes, to);
        return true;
    }
    return false;
}

namespace {

// The program's own encoders; false for a code page ICU writes.
bool encodeOwn(std::u16string_view text, const CodePageEntry &entry, EncoderForm form,
               EncodedOutput &to)
{
    // False leaves the output untouched, so the caller can go on with ICU. The form is passed on
    // only to the encoders that take one; the single-byte, user-defined and EUC-KR ones write the
    // same either way.
    switch (entry.codec) {
    case Codec::Icu:
        return false;
    case Codec::Utf8: {
        const size_t start = to.bytes.size();
        // Three bytes per unit is the most UTF-8 needs, as a surrogate pair takes four for its two
        // units. "a€" reserves 6 bytes and uses 4. Bytes already present before start are kept.
        to.bytes.resize(start + text.size() * 3);
        to.bytes.resize(start + utf16ToUtf8(text, to.bytes.data() + start, to.faults));
        return true;
    }
    case Codec::SingleByte:
        encodeSingleByte(text, entry.index, to);
        return true;
    case Codec::UserDefined:
        encodeUserDefined(text, to);
        return true;
    case Codec::Gbk:
    case Codec::Gb18030:
        encodeGb18030(text, entry.codec == Codec::Gbk, form, to);
        return true;
    case Codec::Big5:
        encodeBig5(text, form, to);
        return true;
    case Codec::EucJp:
        encodeEucJp(text, form, to);
        return true;
    case Codec::Iso2022Jp:
        encodeIso2022Jp(text, form, to);
        return true;
    case Codec::ShiftJis:
        encodeShiftJis(text, form, to);
        return true;
    case Codec::EucKr:
        encodeEucKr(text, to);
        return true;
    }
    return false;
}

// Whether ICU's converter writes c, as bytes that read back as c when form asks for that.
bool converterWrites(std::u16string_view c, uint32_t codePage, EncoderForm form)
{
    std::string bytes;
    CodecFaults faults;
    // A substitution still counts as success for ICU, so the fault count is what shows that c was
    // not written.
    if (!encodeWithConverter(c, codePage, bytes, &faults) || faults.count > 0)
        return false;
    std::u16string back;
    return form == EncoderForm::Browser ||
           (decodeWithConverter(bytes, codePage, back, nullptr) && back == c);
}

} // namespace

// Each character that cannot be written is replaced, not refused, so true does not mean that
// nothing was lost; faults tells that. The own encoders use the read-back form here.
bool encodeToCodePage(std::u16string_view text, uint32_t codePage, std::string &out,
                      CodecFaults *faults)
{
    out.clear();
    const CodePageEntry *entry = entryOf(codePage);
    if (entry == nullptr)
        return false;
    EncodedOutput to{out, faults, Unwritable::QuestionMark};
    if (encodeOwn(text, *entry, EncoderForm::ReadBack, to))
        return true;
    return encodeWithConverter(text, entry->codePage, out, faults);
}

namespace {

// Encodes text with what `written` says for each character the encoder cannot write (in form).
bool encodeMarkingUnwritable(std::u16string_view text, uint32_t codePage, EncoderForm form,
                             Unwritable written, std::string &out)
{
    out.clear();
    const CodePageEntry *entry = entryOf(codePage);
    if (entry == nullptr)
        return false;
    EncodedOutput to{out, nullptr, written};
    // The own encoders put in the references as they go, so they are finished after one pass.
    if (encodeOwn(text, *entry, form, to))
        return true;
    CodecFaults faults;
    std::u16string back;
    if (!encodeWithConverter(text, entry->codePage, out, &faults))
        return false;
    // Most of the work is saved when the whole text converts at once. For the read-back form a
    // clean count is not enough, because a converter may write a similar character without
    // reporting it; decoding the bytes and comparing finds that.
    if (faults.count == 0 &&
        (form == EncoderForm::Browser ||
         (decodeWithConverter(out, entry->codePage, back, nullptr) && back == text)))
        return true;
    // The references go through the converter with the rest, so that they are written in the
    // code page's own ASCII and in the state the text around them leaves.
    const bool escaped = written == Unwritable::EscapedReference;
    std::u16string referenced;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const char32_t c = nextCodePoint(text, i);
        const std::u16string_view units = text.substr(start, i - start);
        // ASCII is passed on untested, and so are the references, which consist of ASCII. Any
        // other character is converted alone, from the converter's initial state, to see whether
        // it can stay.
        if (c != kLoneSurrogate && (c < 0x80 || converterWrites(units, entry->codePage, form))) {
            referenced += units;
            continue;
        }
        // For U+20AC in code page 28591 this gives "&#8364;", or "%26%238364%3B" when escaped. A
        // lone surrogate has no number of its own and is written as 65533.
        const std::string number =
            std::to_string(c == kLoneSurrogate ? 0xFFFDu : static_cast<uint32_t>(c));
        referenced += escaped ? u"%26%23" : u"&#";
        referenced.append(number.begin(), number.end());
        referenced += escaped ? u"%3B" : u";";
    }
    // Starts out afresh, discarding the first attempt. No faults are collected, as the unwritable
    // characters have already been replaced.
    return encodeWithConverter(referenced, entry->codePage, out, nullptr);
}

} // namespace

bool encodeWithReferences(std::u16string_view text, uint32_t codePage, EncoderForm form,
                          std::string &out)
{
    return encodeMarkingUnwritable(text, codePage, form, Unwritable::Reference, out);
}

// Only the reference's own punctuation is percent-escaped. The other characters come out as plain
// bytes of the code page, so any further escaping for an address is left to the caller.
bool encodeQuery(std::u16string_view text, uint32_t codePage, std::string &out)
{
    return encodeMarkingUnwritable(text, codePage, EncoderForm::Browser,
                                   Unwritable::EscapedReference, out);
}

// Answered from the table without converting anything: true for a code page with one of the
// program's own codecs, such as 951, and false for one that ICU handles, such as 950, or for an
// unknown number.
bool encodedBytesReadBack(uint32_t codePage)
{
    const CodePageEntry *entry = entryOf(codePage);
    return entry != nullptr && entry->codec != Codec::Icu;
}
