#include "platform/big5.h"

#include "platform/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr int kTrailsPerLead = 157;
constexpr int kPointerCount = (0xFF - 0x81) * kTrailsPerLead;
// The index has nothing for lead bytes 0x81-0x86.
constexpr int kFirstIndexPointer = (0x87 - 0x81) * kTrailsPerLead;
// Browsers write nothing from the HKSCS rows below lead 0xA1. A character those rows alone hold is
// still written there: a page read without loss saves, the rest is written as browsers write it.
constexpr int kFirstBrowserPointer = (0xA1 - 0x81) * kTrailsPerLead;
constexpr uint32_t kBig5CodePage = 951;

// The pointers of the index that ICU's Big5-HKSCS converter reads as nothing or as
// private-use points, with the characters the index gives them.
struct IndexEntry
{
    uint16_t pointer;
    char32_t character;
};
constexpr IndexEntry kIndexOverConverter[] = {
    {1008, 0x9F97},  {1016, 0x9F96},  {1099, 0x31C0},  {1100, 0x31C1},  {1101, 0x31C2},
    {1102, 0x31C3},  {1103, 0x31C4},  {1105, 0x31C5},  {1108, 0x31C6},  {1109, 0x31C7},
    {1112, 0x31C8},  {1114, 0x31C9},  {1115, 0x31CA},  {1116, 0x31CB},  {1117, 0x31CC},
    {1119, 0x31CD},  {1120, 0x31CE},  {1170, 0x23DA},  {1171, 0x23DB},  {1730, 0x9FA6},
    {1772, 0x9FA7},  {1779, 0x9FA8},  {1812, 0x9FA9},  {1814, 0x9FAA},  {1816, 0x9FAB},
    {1821, 0x9FAC},  {1844, 0x9FAD},  {1845, 0x9FAE},  {1847, 0x9FAF},  {1866, 0x9FB2},
    {1892, 0x9FB3},  {2082, 0x7BB8},  {2088, 0x7C06},  {2103, 0x7CCE},  {2114, 0x7DD2},
    {2123, 0x7E1D},  {2148, 0x8005},  {2151, 0x8028},  {2221, 0x83C1},  {2239, 0x84A8},
    {2244, 0x840F},  {2303, 0x89A6},  {2304, 0x89A9},  {2354, 0x8D77},  {2400, 0x90FD},
    {2413, 0x92B9},  {2477, 0x975C},  {2498, 0x97FF},  {2605, 0x9F16},  {2673, 0x8503},
    {2746, 0x5159},  {2747, 0x515B},  {2748, 0x515D},  {2749, 0x515E},  {2771, 0x936E},
    {2780, 0x7479},  {2990, 0x6D67},  {3087, 0x799B},  {3259, 0x9097},  {3301, 0x975D},
    {3436, 0x701E},  {3451, 0x5B28},  {4136, 0x7201},  {4138, 0x77D7},  {4141, 0x7E87},
    {4182, 0x99D6},  {4206, 0x91D4},  {4220, 0x60DE},  {4230, 0x6FB6},  {4241, 0x8F36},
    {4258, 0x4FBB},  {4273, 0x71DF},  {4279, 0x9104},  {4282, 0x9DF0},  {4294, 0x83CF},
    {4329, 0x5C10},  {4330, 0x79E3},  {4349, 0x5A67},  {4419, 0x8F0B},  {4422, 0x7B51},
    {4494, 0x62D0},  {4624, 0x6062},  {4694, 0x75F9},  {4708, 0x6C4A},  {4742, 0x9B2E},
    {4748, 0x9F17},  {4815, 0x50ED},  {4828, 0x5F0C},  {4902, 0x880F},  {4922, 0x62CE},
    {4982, 0x7468},  {4992, 0x7162},  {4997, 0x7250},  {5432, 0x2400},  {5433, 0x2401},
    {5434, 0x2402},  {5435, 0x2403},  {5436, 0x2404},  {5437, 0x2405},  {5438, 0x2406},
    {5439, 0x2407},  {5440, 0x2408},  {5441, 0x2409},  {5442, 0x240A},  {5443, 0x240B},
    {5444, 0x240C},  {5445, 0x240D},  {5446, 0x240E},  {5447, 0x240F},  {5448, 0x2410},
    {5449, 0x2411},  {5450, 0x2412},  {5451, 0x2413},  {5452, 0x2414},  {5453, 0x2415},
    {5454, 0x2416},  {5455, 0x2417},  {5456, 0x2418},  {5457, 0x2419},  {5458, 0x241A},
    {5459, 0x241B},  {5460, 0x241C},  {5461, 0x241D},  {5462, 0x241E},  {5463, 0x241F},
    {5464, 0x2421},  {10942, 0x5EF4}, {10946, 0x65E0}, {10948, 0x7676}, {10950, 0x96B6},
    {10957, 0x3003}, {10958, 0x4EDD}, {11204, 0x31CF}, {11210, 0x9FB0}, {11212, 0x9FB1},
    {19028, 0x5029}, {19035, 0x507D}, {19088, 0x5305}, {19096, 0x5344}, {19112, 0x537F},
    {19162, 0x5605}, {19240, 0x5A77}, {19299, 0x5E75}, {19305, 0x5ED0}, {19326, 0x5F58},
    {19355, 0x60A4}, {19398, 0x6490}, {19439, 0x6674}, {19454, 0x675E}, {19553, 0x6C9C},
    {19554, 0x6E1D}, {19557, 0x6E2F}, {19611, 0x716E}, {19643, 0x732A}, {19672, 0x745C},
    {19697, 0x74E9}, {19748, 0x7809},
};

// The pointers read as a letter followed by a combining mark.
struct TwoCharacters
{
    uint16_t pointer;
    char16_t first;
    char16_t second;
};
constexpr TwoCharacters kTwoCharacterPointers[] = {
    {1133, 0x00CA, 0x0304}, {1135, 0x00CA, 0x030C}, {1164, 0x00EA, 0x0304}, {1166, 0x00EA, 0x030C}};

// Characters the encoder writes at their last pointer, where the others take their first.
constexpr char32_t kWrittenAtLastPointer[] = {0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345};

struct Big5Tables
{
    std::vector<char32_t> characters;                    // by pointer; 0 for none
    std::vector<std::pair<char32_t, uint16_t>> pointers; // the pointer written, by character
};

bool isPrivateUse(char32_t c)
{
    return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000;
}

// The character ICU's converter reads for one pointer; 0 for none.
char32_t converterCharacter(UConverter *converter, int pointer)
{
    const int trail = pointer % kTrailsPerLead;
    const char pair[2] = {static_cast<char>(pointer / kTrailsPerLead + 0x81),
                          static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62))};
    UChar units[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const int32_t length = ucnv_toUChars(converter, units, 4, pair, 2, &status);
    if (U_FAILURE(status) || length <= 0)
        return 0;
    int32_t at = 0;
    UChar32 c = 0;
    U16_NEXT(units, at, length, c);
    if (at != length || c == 0xFFFD || isPrivateUse(static_cast<char32_t>(c)))
        return 0;
    return static_cast<char32_t>(c);
}

// The index: ICU's converter for the pointers it reads as the index does, the table above for
// the rest.
Big5Tables buildTables()
{
    Big5Tables tables;
    tables.characters.assign(kPointerCount, 0);
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(codePageConverterName(kBig5CodePage), &status);
    if (U_SUCCESS(status)) {
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        for (int pointer = kFirstIndexPointer; pointer < kPointerCount; ++pointer)
            tables.characters[pointer] = converterCharacter(converter, pointer);
        ucnv_close(converter);
    }
    for (const IndexEntry &entry : kIndexOverConverter)
        tables.characters[entry.pointer] = entry.character;

    for (int pointer = kFirstIndexPointer; pointer < kPointerCount; ++pointer) {
        if (const char32_t c = tables.characters[pointer])
            tables.pointers.emplace_back(c, static_cast<uint16_t>(pointer));
    }
    // Sorted by character, a character's first pointer from lead 0xA1 on first, then its first
    // below; the first is the one kept.
    const auto below = [](uint16_t pointer) { return pointer < kFirstBrowserPointer; };
    std::stable_sort(tables.pointers.begin(), tables.pointers.end(),
                     [&below](const auto &a, const auto &b) {
                         return a.first != b.first ? a.first < b.first
                                                   : below(a.second) < below(b.second);
                     });
    tables.pointers.erase(
        std::unique(tables.pointers.begin(), tables.pointers.end(),
                    [](const auto &a, const auto &b) { return a.first == b.first; }),
        tables.pointers.end());
    for (const char32_t c : kWrittenAtLastPointer) {
        const auto last = std::find(tables.characters.rbegin(), tables.characters.rend(), c);
        auto entry = std::lower_bound(tables.pointers.begin(), tables.pointers.end(),
                                      std::make_pair(c, uint16_t{0}));
        if (last != tables.characters.rend() && entry != tables.pointers.end() && entry->first == c)
            entry->second = static_cast<uint16_t>(tables.characters.rend() - last - 1);
    }
    return tables;
}

const Big5Tables &big5Tables()
{
    static const Big5Tables tables = buildTables();
    return tables;
}

void appendCodePoint(std::u16string &out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    out.push_back(static_cast<char16_t>(U16_LEAD(c)));
    out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
}

// The pointer the encoder writes c at; -1 for none.
int writtenPointer(const Big5Tables &tables, char32_t c)
{
    const auto entry = std::lower_bound(tables.pointers.begin(), tables.pointers.end(),
                                        std::make_pair(c, uint16_t{0}));
    return entry != tables.pointers.end() && entry->first == c ? entry->second : -1;
}

} // namespace

void decodeBig5(std::string_view bytes, std::u16string &out, CodecFaults *faults)
{
    const Big5Tables &tables = big5Tables();
    out.clear();
    out.reserve(bytes.size());
    const auto fault = [&] {
        if (faults != nullptr)
            faults->add(out.size());
        out.push_back(u'\uFFFD');
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || i + 1 == bytes.size()) {
            fault();
            continue;
        }
        const auto trail = static_cast<uint8_t>(bytes[i + 1]);
        const bool pairs = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        const int pointer =
            pairs ? (lead - 0x81) * kTrailsPerLead + trail - (trail < 0x7F ? 0x40 : 0x62) : -1;
        const auto *two =
            std::find_if(std::begin(kTwoCharacterPointers), std::end(kTwoCharacterPointers),
                         [&](const TwoCharacters &t) { return t.pointer == pointer; });
        if (two != std::end(kTwoCharacterPointers)) {
            out.push_back(two->first);
            out.push_back(two->second);
            ++i;
            continue;
        }
        if (const char32_t c = pointer >= 0 ? tables.characters[pointer] : 0) {
            appendCodePoint(out, c);
            ++i;
            continue;
        }
        fault();
        // An ASCII byte is read again on its own; any other goes with its lead byte.
        if (trail >= 0x80)
            ++i;
    }
}

void encodeBig5(std::u16string_view text, std::string &out, CodecFaults *faults)
{
    const Big5Tables &tables = big5Tables();
    out.clear();
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        char32_t c = text[i++];
        if (U16_IS_LEAD(c) && i < text.size() && U16_IS_TRAIL(text[i]))
            c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i++]));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        const int pointer = writtenPointer(tables, c);
        if (pointer < 0) {
            out.push_back('?');
            if (faults != nullptr)
                faults->add(start);
            continue;
        }
        const int trail = pointer % kTrailsPerLead;
        out.push_back(static_cast<char>(pointer / kTrailsPerLead + 0x81));
        out.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62)));
    }
}
