/*
 * Keeps the built-in names in one compile-time table and answers lookups by token type. A type
 * from 0 to 255 goes through an array that gives its row directly; any other goes through a binary
 * search of the table, which is why the row order is checked during compilation. Callers get a
 * pointer into the table, or null, and read the entry from it, as BuiltinFrame does for its error
 * suffix and its opening parenthesis. Nothing is filled in at run time, so lookups need no setup
 * call.
 */
#include "script/builtincatalogue.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace BuiltinCatalogue {

namespace {

// Rows combine this bit with the written forms: checkString has 1 + 8 = 9 and toLower has 1 + 2 +
// 8 = 11. The bit must match what the tokenizer does with the name, because BuiltinFrame::open()
// then expects no parenthesis; set on a name whose "(" is still in the program, it would leave
// that "(" in front of the first argument.
constexpr uint8_t kFirst = kStartsAtFirstArgument;
using R = BuiltinResult;

// Sorted by type.
constexpr Entry kEntries[] = {
    {53, u"ShellExecute", kCall, R::Int, u"2012062001", u" for ShellExecute()"},
    {58, u"arrayLength", kMethod, R::Int, u"", u""},
    {59, u"beginsWithCase", kCall | kFirst, R::Int, u"2011041222", u" for beginsWith()"},
    {60, u"beginsWithNoCase", kCall | kFirst, R::Int, u"2011041222", u" for beginsWith()"},
    {61, u"checkArray", kCall, R::Int, u"2013070501", u" for checkArray()"},
    {62, u"checkString", kCall | kFirst, R::Int, u"2011041224", u" for checkString()"},
    {63, u"checkStringEx", kCall | kFirst, R::Int, u"2011041225", u" for checkStringEx()"},
    {64, u"checkVersion", kCall, R::Int, u"2011041306", u" for checkVersion()"},
    {65, u"clearCookies", kCall, R::None, u"2011041291", u" for clearCookies()"},
    {66, u"convertString", kCall, R::String, u"2011041233", u" for process_convertString()"},
    {67, u"convertStringEx", kCall, R::String, u"2011041234", u" for process_convertStringEx()"},
    {68, u"date", kCall, R::Value, u"2012052300", u" for date()"},
    {69, u"decodeUrl", kCall, R::String, u"2012053103", u" for decodeUrl()"},
    {70, u"deleteFile", kCall, R::Value, u"2013030400", u" for deleteFile()"},
    {71, u"dissect", kCall, R::Value, u"2013020100", u" for dissect()"},
    {74, u"encodeUrl", kCall, R::String, u"2012053102", u" for encodeUrl()"},
    {75, u"endsWithCase", kCall | kFirst, R::Int, u"2012030602", u" for endsWith()"},
    {76, u"endsWithNoCase", kCall | kFirst, R::Int, u"2012030602", u" for endsWith()"},
    {77, u"eval", kCall, R::Value, u"2014052100", u" for eval()"},
    {78, u"existsFile", kCall, R::Value, u"", u" for existsFile()"},
    {79, u"existsFolder", kCall, R::Value, u"", u" for existsFolder()"},
    {83, u"getFileInfo", kCall, R::Value, u"2014040801", u" for getFileInfo()"},
    {84, u"getMidString", kCall | kFirst, R::String, u"2011041254", u" for getMidString()"},
    {85, u"getSourceLine", kCall, R::Value, u"2012101500", u" for getSourceLine()"},
    {86, u"getValueFloat", kCall, R::Double, u"2011041245", u" for getValueFloat()"},
    {87, u"getValueInt", kCall, R::Int, u"2011041246", u" for getValueInt()"},
    {88, u"getValueString", kCall, R::String, u"2011041247", u" for getValueString()"},
    {89, u"hasValue", kMethod, R::Int, u"2013042100", u" for hasValue"},
    {90, u"hasValueNoCase", kMethod, R::Int, u"2013070901", u" for hasValueNoCase"},
    {92, u"insert", kMethod, R::None, u"2013041900", u" for insert"},
    {93, u"isArray", kMethod, R::Int, u"", u""},
    {94, u"isDefined", kCall, R::Int, u"2011041261", u" for isDefined()"},
    {95, u"isDestructiveFunctionsEnabled", kBare, R::Int, u"", u""},
    {96, u"isEmpty", kMethod, R::Int, u"", u""},
    {97, u"isEmpty2", kMethod, R::Int, u"", u""},
    {98, u"isInt", kMethod, R::Int, u"", u""},
    {99, u"isNotEmpty", kMethod, R::Int, u"", u""},
    {100, u"isNotSet", kMethod, R::Int, u"", u""},
    {101, u"isSet", kCall | kMethod | kFirst, R::Int, u"2012053001", u" for isSet()"},
    {102, u"isString", kMethod, R::Int, u"", u""},
    {104, u"isZero", kMethod, R::Int, u"", u""},
    {105, u"json_decode", kCall, R::Value, u"2014040403", u" for json_decode()"},
    {106, u"json_encode", kCall, R::Value, u"2014040401", u" for json_encode()"},
    {107, u"ltrim", kCall | kMethod, R::Value, u"2012122701", u" for ltrim()"},
    {108, u"matchCase", kCall, R::Int, u"2011041251", u" for matchCase()"},
    {109, u"matchNoCase", kCall | kFirst, R::Int, u"2011052300", u" for matchNoCase()"},
    {110, u"matchNumber", kCall | kFirst, R::Int, u"2011041252", u" for matchNumber()"},
    {111, u"matchRegEx", kCall, R::Int, u"2011071700", u" for matchRegEx()"},
    {112, u"playSound", kCall, R::Int, u"2011041265", u" for playSound()"},
    {113, u"pluralize", kCall, R::String, u"2011041266", u" for pluralize()"},
    {114, u"random", kCall, R::Int, u"2011041267", u" for random()"},
    {115, u"readFile", kCall, R::Value, u"2014040800", u" for readFile()"},
    {116, u"replaceRegEx", kCall, R::Value, u"2011071700", u" for replaceRegEx()"},
    {117, u"replaceStringCase", kCall, R::String, u"2011071803", u" for replaceString[No]Case()"},
    {118, u"replaceStringNoCase", kCall, R::String, u"2011071803",
     u" for replaceString[No]Case()"},
    {119, u"reset", kMethod, R::None, u"", u""},
    {120, u"resetArray", kMethod, R::None, u"", u""},
    {121, u"resetInt", kMethod, R::None, u"", u""},
    {122, u"resetStringSetCase", kMethod, R::None, u"", u""},
    {123, u"resetStringSetNoCase", kMethod, R::None, u"", u""},
    {124, u"resetString", kMethod, R::None, u"", u""},
    {126, u"rtrim", kCall | kMethod, R::Value, u"2012122702", u" for rtrim()"},
    {128, u"setInt", kCall, R::Int, u"2011041290", u" for setInt()"},
    {129, u"setPriority", kCall, R::None, u"2011041289", u" for setPriority()"},
    {130, u"setToVar", kMethod, R::None, u"2013012802", u" for setToVar"},
    {131, u"strcmp", kCall | kFirst, R::Int, u"2011041285", u" for str[ni]cmp()"},
    {132, u"stricmp", kCall | kFirst, R::Int, u"2011041285", u" for str[ni]cmp()"},
    {133, u"stringLength", kMethod, R::Int, u"", u""},
    // getStringStartIndex is the same built-in under a second name.
    {134, u"stripos", kCall | kFirst, R::Int, u"2011041255", u" for stripos()"},
    {135, u"strlen", kCall, R::Int, u"2011041284", u" for strlen()"},
    {136, u"strncmp", kCall | kFirst, R::Int, u"2011041285", u" for str[ni]cmp()"},
    {137, u"strnicmp", kCall | kFirst, R::Int, u"2011041285", u" for str[ni]cmp()"},
    {138, u"strpos", kCall, R::Int, u"2013090300", u" for strpos()"},
    {139, u"time", kCall, R::Value, u"2012052303", u" for time()"},
    {140, u"toFloat", kMethod, R::None, u"", u""},
    {141, u"toInt", kCall | kMethod | kFirst, R::Value, u"2012052301", u" for toInt()"},
    {142, u"toLower", kCall | kMethod | kFirst, R::Value, u"2011041276", u" for toLower()"},
    {143, u"toString", kCall | kFirst, R::Value, u"2011041275", u" for toString()"},
    {144, u"toStringF", kCall | kFirst, R::Value, u"2011041274", u" for toStringF()"},
    {145, u"toUpper", kCall | kMethod | kFirst, R::Value, u"2011041273", u" for toUpper()"},
    {146, u"trim", kCall | kMethod, R::Value, u"2012122700", u" for trim()"},
    {147, u"unDefine", kCall, R::None, u"2011041270", u" for unDefine()"},
    {148, u"unset", kCall | kMethod, R::None, u"", u" for unset()"},
    {150, u"writeFile", kCall, R::Int, u"2011041272", u" for writeFile()"},
    {20001, u"CurrentTarget", kBare, R::Value, u"", u""},
    {20002, u"CurrentTargetWithRedirect", kBare, R::Value, u"", u""},
    {20003, u"ProgressMessage", kCall, R::None, u"2013010700", u" for ProgressMessage()"},
    {20004, u"addTarget", kCall, R::None, u"2011051100", u" for addTarget()"},
    {20005, u"addTarget_ASync", kCall, R::None, u"2011051100", u" for addTarget()"},
};

// Compares each row with the one before it. Using >= rejects equal types as well as falling ones,
// so one type cannot have two rows: 58 followed by 58 fails just as 59 followed by 58 does.
constexpr bool sortedByType()
{
    for (size_t i = 1; i < std::size(kEntries); ++i) {
        if (kEntries[i - 1].type >= kEntries[i].type)
            return false;
    }
    return true;
}
// A row added in the wrong place stops the build here. Without this, find() could miss entries
// above 255, since lower_bound relies on ascending order.
static_assert(sortedByType());

// Row of each type below kDirectTypes, -1 for none: the evaluator asks for every
// call it runs.
constexpr int32_t kDirectTypes = 256;
// Built from kEntries by the compiler, so a new row needs no second edit here. Type 53 gets 0 and
// type 58 gets 1, while 72, which has no row, stays at -1. An int16_t holds row numbers up to
// 32767, far above the size of the table.
constexpr std::array<int16_t, kDirectTypes> kRowOfType = [] {
    // The braces set every element to 0, but 0 is the row of ShellExecute, so the loop below must
    // overwrite them with -1 or unknown types would be found as that entry.
    std::array<int16_t, kDirectTypes> rows{};
    for (int16_t &row : rows)
        row = -1;
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        // Types from 20001 up lie outside the array and are left to the binary search; without
        // this test they would index past its end.
        if (kEntries[i].type >= 0 && kEntries[i].type < kDirectTypes)
            rows[size_t(kEntries[i].type)] = int16_t(i);
    }
    return rows;
}();

} // namespace

// The pointer refers to the constant table, so it stays valid for the whole run and the caller
// frees nothing.
const Entry *find(int32_t type)
{
    if (type >= 0 && type < kDirectTypes) {
        const int16_t row = kRowOfType[size_t(type)];
        return row >= 0 ? &kEntries[row] : nullptr;
    }
    // lower_bound stops at the first row whose type is not less than the one asked for: 20003
    // lands on ProgressMessage, 300 lands on 20001, and 30000 runs to the end.
    const auto found = std::lower_bound(std::begin(kEntries), std::end(kEntries), type,
                                        [](const Entry &entry, int32_t t) { return entry.type < t; });
    // The end test must come first, as there is no row to read there. The comparison then turns
    // the near miss of 300 on 20001 into null; a negative type lands on 53 and fails the same way.
    return found != std::end(kEntries) && found->type == type ? &*found : nullptr;
}

bool startsAtFirstArgument(int32_t type)
{
    const Entry *entry = find(type);
    // The null test gives false for a type outside the catalogue. toLower, with 11 & 8 = 8, gives
    // true, and trim, with 3 & 8 = 0, gives false.
    return entry != nullptr && (entry->forms & kStartsAtFirstArgument) != 0;
}

} // namespace BuiltinCatalogue
