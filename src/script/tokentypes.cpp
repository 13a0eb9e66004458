/*
 * Turns a name from a script into its type number. The rows of a constant table are loaded into a
 * hash map on the first lookup, and later calls read that map alone. The numbers must agree with
 * the constants in the header, since the two lists are written separately and nothing here
 * compares them.
 */
#include "script/tokentypes.h"

#include <unordered_map>

namespace {

// Two rows may share a type, as stripos and getStringStartIndex do with 134. A name must appear in
// one row only: emplace keeps the first entry and silently ignores a later one.
struct Keyword
{
    // Views a string literal, which lives as long as the program, so the map can use the view as
    // its key without copying the text.
    std::u16string_view name;
    int32_t type;
};

// Sorted by type; types 55, 82, 103 and 127 have no name.
constexpr Keyword kKeywords[] = {
    {u"ShellExecute", 53},
    {u"addLink", 54},
    {u"array", 56},
    {u"array_search", 57},
    {u"arrayLength", 58},
    {u"beginsWithCase", 59},
    {u"beginsWithNoCase", 60},
    {u"checkArray", 61},
    {u"checkString", 62},
    {u"checkStringEx", 63},
    {u"checkVersion", 64},
    {u"clearCookies", 65},
    {u"convertString", 66},
    {u"convertStringEx", 67},
    {u"date", 68},
    {u"decodeUrl", 69},
    {u"deleteFile", 70},
    {u"dissect", 71},
    {u"do", 72},
    {u"else", 73},
    {u"encodeUrl", 74},
    {u"endsWithCase", 75},
    {u"endsWithNoCase", 76},
    {u"eval", 77},
    {u"existsFile", 78},
    {u"existsFolder", 79},
    {u"for", 80},
    {u"function", 81},
    {u"getFileInfo", 83},
    {u"getMidString", 84},
    {u"getSourceLine", 85},
    {u"getValueFloat", 86},
    {u"getValueInt", 87},
    {u"getValueString", 88},
    {u"hasValue", 89},
    {u"hasValueNoCase", 90},
    {u"if", 91},
    {u"insert", 92},
    {u"isArray", 93},
    {u"isDefined", 94},
    {u"isDestructiveFunctionsEnabled", 95},
    {u"isEmpty", 96},
    {u"isEmpty2", 97},
    {u"isInt", 98},
    {u"isNotEmpty", 99},
    {u"isNotSet", 100},
    {u"isSet", 101},
    {u"isString", 102},
    {u"isZero", 104},
    {u"json_decode", 105},
    {u"json_encode", 106},
    {u"ltrim", 107},
    {u"matchCase", 108},
    {u"matchNoCase", 109},
    {u"matchNumber", 110},
    {u"matchRegEx", 111},
    {u"playSound", 112},
    {u"pluralize", 113},
    {u"random", 114},
    {u"readFile", 115},
    {u"replaceRegEx", 116},
    {u"replaceStringCase", 117},
    {u"replaceStringNoCase", 118},
    {u"reset", 119},
    {u"resetArray", 120},
    {u"resetInt", 121},
    {u"resetStringSetCase", 122},
    {u"resetStringSetNoCase", 123},
    {u"resetString", 124},
    {u"return", 125},
    {u"rtrim", 126},
    {u"setInt", 128},
    {u"setPriority", 129},
    {u"setToVar", 130},
    {u"strcmp", 131},
    {u"stricmp", 132},
    {u"stringLength", 133},
    {u"stripos", 134},
    {u"getStringStartIndex", 134},
    {u"strlen", 135},
    {u"strncmp", 136},
    {u"strnicmp", 137},
    {u"strpos", 138},
    {u"time", 139},
    {u"toFloat", 140},
    {u"toInt", 141},
    {u"toLower", 142},
    {u"toString", 143},
    {u"toStringF", 144},
    {u"toUpper", 145},
    {u"trim", 146},
    {u"unDefine", 147},
    {u"unset", 148},
    {u"while", 149},
    {u"writeFile", 150},
    {u"CurrentTarget", 20001},
    {u"CurrentTargetWithRedirect", 20002},
    {u"ProgressMessage", 20003},
    {u"addTarget", 20004},
    {u"addTarget_ASync", 20005},
};

} // namespace

// The match is exact and case-sensitive: "array" gives 56, "Array" gives 0. No row may use type 0,
// because callers read it as not found.
int32_t TokenType::keywordType(std::u16string_view name)
{
    // A local static is initialised once even when several threads arrive together, and it is not
    // changed afterwards.
    static const std::unordered_map<std::u16string_view, int32_t> types = [] {
        std::unordered_map<std::u16string_view, int32_t> byName;
        for (const Keyword &keyword : kKeywords)
            byName.emplace(keyword.name, keyword.type);
        return byName;
    }();
    const auto found = types.find(name);
    return found == types.end() ? 0 : found->second;
}
