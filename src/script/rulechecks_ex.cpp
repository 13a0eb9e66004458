// The extended string checks of checkStringEx(), by number.
#include "script/rulechecks.h"

#include "script/rulechecksupport.h"

#include <string>
#include <unordered_map>

using namespace RuleText;

namespace {

// Adds the no-break space to the white-space class for check 42, so a text made up of such spaces
// counts as blank there.
bool isBlankOrNoBreak(char16_t c)
{
    return isClassSpace(c) || c == u'\u00a0';
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

// Leading decimal digits: their count, and their value saturated at the 32-bit range.
size_t leadingDigits(View text, int32_t *value)
{
    int64_t number = 0;
    size_t n = 0;
    while (n < text.size() && isDigitChar(text[n])) {
        number = number * 10 + (text[n] - u'0');
        // Clamping after each digit keeps number small enough that the next multiplication by ten
        // fits 64 bits, however long the run is. "99999999999" gives 2147483647 while the count
        // still reaches 11.
        if (number > INT32_MAX)
            number = INT32_MAX;
        ++n;
    }
    // Callers that need only the length of the run pass null.
    if (value != nullptr)
        *value = static_cast<int32_t>(number);
    return n;
}

// Check 8: the comma list's repeated and empty words.
int32_t checkCommaList(InterpreterW &interpreter, View text)
{
    const View list = trimStart(text, isBlankSpace);
    struct Count
    {
        int32_t occurrences = 0;
        size_t order = 0; // position in repeated + 1 once repeated, else 0
    };
    std::unordered_map<std::u16string, Count> counts;
    std::vector<View> repeated;
    // Pointers to the mapped values of an unordered_map stay valid when it grows, so they can be
    // kept here while the loop goes on adding words.
    std::vector<Count *> repeatedCounts;
    int32_t emptyWords = 0;
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(u',', start);
        // The last word has no comma behind it; the end of the list stands in, and start then
        // becomes size + 1, which ends the loop.
        if (comma == View::npos)
            comma = list.size();
        const View word = trimBoth(list.substr(start, comma - start), isClassSpace);
        start = comma + 1;
        if (word.empty()) {
            ++emptyWords;
            continue;
        }
        std::u16string key(word);
        for (char16_t &c : key)
            c = foldCase(c);
        Count &count = counts[key];
        // Testing for exactly 2 lists a word once, at its second occurrence and in that spelling.
        // "a, B, b, A, a" lists "b" first and then "A".
        if (++count.occurrences == 2) {
            repeated.push_back(word);
            repeatedCounts.push_back(&count);
        }
    }
    // After a final comma start equals the size and the loop ends without seeing the empty word
    // behind it, so it is added here. "a," gives 1 and "," gives 2, while "a,,b" is counted in the
    // loop alone.
    if (!list.empty() && list.back() == u',')
        ++emptyWords;
    // Set before the early return, so the number is current on each call; repeatedlist changes
    // only when a word is repeated.
    setResultVariable(interpreter, u"numemptywords", emptyWords);
    if (repeated.empty())
        return 0;
    StrStoreW joined;
    for (size_t i = 0; i < repeated.size(); ++i) {
        if (i > 0)
            joined.append(u", ");
        joined.appendChar(u'"');
        joined.append(repeated[i]);
        joined.append(u"\" (");
        // Read after the whole list was counted, so this is the final total: the example above
        // gives "b" (2x), "A" (3x) and the answer 2.
        joined.appendInt(repeatedCounts[i]->occurrences);
        joined.append(u"x)");
    }
    setResultVariable(interpreter, u"repeatedlist", joined.view());
    return static_cast<int32_t>(repeated.size());
}

// Check 12: a link to a default document of its folder.
int32_t checkDefaultDocument(InterpreterW &interpreter, int32_t flags, View text)
{
    constexpr View kNames[] = {u"index.htm", u"index.html", u"index.asp", u"index.php",
                               u"index.jsp", u"index.wml",  u"default.htm"};
    for (const View &name : kNames) {
        if (!endsWithNoCase(text, name))
            continue;
        const View rest = text.substr(0, text.size() - name.size());
        // The name must be a whole path segment: "myindex.html" leaves "my" and gives 0. Returning
        // at once is fine because no text can end with two of these names.
        if (!rest.empty() && rest.back() != u'/')
            return 0;
        if (flags & 1) {
            // The name comes from the table, so the script gets it in lower case however the link
            // spells it.
            setResultVariable(interpreter, u"checkstringex12docname", name);
            setResultVariable(interpreter, u"checkstringex12recommendedurl",
                              rest.empty() ? View(u"./") : rest);
        }
        return 1;
    }
    return 0;
}

// Check 13: mail addresses separated by ';' instead of ','.
int32_t checkMailSeparators(View text)
{
    if (text.find(u';') == View::npos)
        return 0;
    const size_t query = text.find(u'?');
    size_t at = text.find(u'@');
    while (at != View::npos) {
        const size_t next = text.find(u'@', at + 1);
        // Only stretches between two '@' are judged, so a text with a single '@' gives 0. An '@'
        // behind the '?' ends the search, which keeps semicolons of the query out of it.
        if (next == View::npos || (query != View::npos && next > query))
            return 0;
        const View between = text.substr(at + 1, next - at - 1);
        // The stretch holds the end of one address and the start of the next, such as "y.z;u". One
        // comma in it is enough to pass over this pair.
        if (between.find(u',') == View::npos && between.find(u';') != View::npos &&
            between.find(u'.') != View::npos)
            return 1;
        // The closing '@' also opens the next stretch, so neighbouring addresses are compared pair
        // by pair.
        at = next;
    }
    return 0;
}

// Check 14: a CSS length unit after a number.
int32_t checkUnit(InterpreterW &interpreter, View text)
{
    View rest = trimStart(text, isClassSpace);
    rest = rest.substr(leadingDigits(rest, nullptr));
    rest = trimStart(rest, isClassSpace);
    if (rest.empty() || !isAlphaChar(rest.front()))
        return 0;
    // substr stops at the end of the text, so a single letter is no error: "5p" gives "p", which
    // matches no unit. "12 px" gives "px".
    const View unit = rest.substr(0, 2);
    constexpr View kUnits[] = {u"em", u"ex", u"px", u"in", u"cm", u"mm", u"pt", u"pc"};
    if (!isOneOf(unit, kUnits))
        return 0;
    setResultVariable(interpreter, u"checkstringex14unit", unit);
    return 1;
}

// Check 15: a quote left open at the end of the text.
int32_t checkOpenQuote(int32_t flags, View text)
{
    // With flag 1 a text of more than 100 units is not examined and gives 0.
    if ((flags & 1) && text.size() > 100)
        return 0;
    size_t i = 0;
    while (i < text.size()) {
        if (!isQuote(text[i])) {
            ++i;
            continue;
        }
        const char16_t quote = text[i];
        size_t j = i + 1;
        // A backslash inside quotes takes the next unit with it, so an escaped quote does not
        // close the string. The other kind of quote is plain text here.
        while (j < text.size() && text[j] != quote)
            j += text[j] == u'\\' ? 2 : 1;
        // The step of two can carry j past the end, hence >= and not ==. This is also where a
        // string without a closing quote is found.
        if (j >= text.size())
            return 1;
        i = j + 1;
    }
    return 0;
}

// Checks 16 and 17 leave such texts alone, since backslashes and double slashes are ordinary in
// script code.
bool isScriptAddress(View text)
{
    return startsWithNoCase(text, u"javascript:");
}

// Check 16: a backslash in an address that is not a drive path.
int32_t checkBackslash(View text)
{
    if (isScriptAddress(text) || text.find(u'\\') == View::npos)
        return 0;
    // The size test protects the three reads. A drive path such as "C:\dir" is exempt as a whole,
    // later backslashes included.
    const bool drivePath = text.size() >= 3 && isAlphaChar(text[0]) && text[1] == u':' &&
                           text[2] == u'\\';
    return drivePath ? 0 : 1;
}

// Check 17: a doubled slash in the path of an address.
int32_t checkDoubledSlash(View text)
{
    if (isScriptAddress(text))
        return 0;
    // Starting at 1 lets an address begin with two slashes: in "//host/a" the second slash is
    // followed by 'h', so nothing is found.
    size_t start = 1;
    if (startsWithNoCase(text, u"file:")) {
        start = 5;
        // The number of slashes after "file:" does not matter; the search begins behind them all.
        while (start < text.size() && text[start] == u'/')
            ++start;
    } else {
        const size_t scheme = text.find(u"://");
        if (scheme != View::npos && scheme <= 20)
            start = scheme + 2;
    }
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == u'?' || text[i] == u'#')
            return 0;
        if (text[i] != u'/' || i + 1 >= text.size() || text[i + 1] != u'/')
            continue;
        // A double slash right after ':' belongs to another address inside the path and is not a
        // finding.
        if (i == 0 || text[i - 1] != u':')
            return 1;
        ++i; // the end of a "://": go on after it
    }
    return 0;
}

int32_t checkAddressScheme(View text)
{
    constexpr View kSchemes[] = {u"http:", u"https:",  u"mailto:", u"ftp:",
                                 u"mms:",  u"rtsp:",   u"telnet:", u"gopher:"};
    // A text without one of the schemes, such as a relative address, gives 0; blank space in front
    // of the scheme does not matter.
    const View rest = trimStart(text, isBlankSpace);
    for (const View &scheme : kSchemes) {
        if (startsWithNoCase(rest, scheme))
            return 1;
    }
    return 0;
}

int32_t checkIdentifier(View text)
{
    // The empty test protects both front() and substr(1). A single letter is enough, since allOf
    // accepts the empty rest.
    if (text.empty() || !isAlphaChar(text.front()))
        return 0;
    return allOf(text.substr(1), [](char16_t c) {
               return isAlphaChar(c) || isDigitChar(c) || c == u'-' || c == u'_';
           })
               ? 1
               : 0;
}

// "16x16": a digit 1 to 9 and more digits, 'x' or 'X', and again.
bool isSize(View word)
{
    // Captures word by reference and cuts the number off, so the second call goes on where the
    // first stopped. "16x32" becomes "x32", then "32", then empty. "016x16" fails on its first
    // digit and "16x16x16" on what is left over.
    const auto dimension = [&word]() {
        if (word.empty() || word.front() < u'1' || word.front() > u'9')
            return false;
        word.remove_prefix(leadingDigits(word, nullptr));
        return true;
    };
    if (!dimension() || word.empty() || (word.front() != u'x' && word.front() != u'X'))
        return false;
    word.remove_prefix(1);
    return dimension() && word.empty();
}

// Check 37: a list of icon sizes.
int32_t checkSizes(InterpreterW &interpreter, View text)
{
    const std::vector<View> list = words(text, isBlankSpace);
    // "any" is accepted only as the sole word; next to a size it fails isSize and is listed as
    // bad.
    if (list.empty() || (list.size() == 1 && equalsNoCase(list.front(), u"any")))
        return 1;
    std::vector<View> bad;
    for (const View &word : list) {
        if (!isSize(word))
            bad.push_back(word);
    }
    // Malformed sizes are reported first, and duplicates are looked for only when there are none,
    // because both reports use the same variable.
    if (!bad.empty()) {
        StrStoreW english;
        appendEnglishList(english, bad);
        setResultVariable(interpreter, u"checkstringex37badlist", english.view());
        return 0;
    }
    std::unordered_map<std::u16string, int> seen;
    int32_t extra = 0;
    for (const View &word : list) {
        std::u16string key(word);
        for (char16_t &c : key)
            c = foldCase(c);
        // Counts the copies beyond the first, with case folded: "16x16 16X16 16x16" gives 2.
        if (seen[key]++ > 0)
            ++extra;
    }
    if (extra == 0)
        return 1;
    StrStoreW message;
    message.appendInt(extra);
    message.append(extra == 1 ? u" duplicate size" : u" duplicate sizes");
    message.append(u"; each size should be unique");
    setResultVariable(interpreter, u"checkstringex37badlist", message.view());
    return 0;
}

int32_t checkDocumentWrite(View text)
{
    // The search respects case. The first find is a common prefix of the other two, so texts
    // without it are done after one search.
    return text.find(u"document.") != View::npos &&
                   (text.find(u"document.write(") != View::npos ||
                    text.find(u"document.writeln(") != View::npos)
               ? 1
               : 0;
}

int32_t checkHtmlCharset(View text)
{
    if (!startsWithNoCase(text, u"text/html;"))
        return 0;
    // 10 is the length of "text/html;" and 8 that of "charset=", so at least one unit has to
    // follow the equals sign.
    const View rest = trimStart(text.substr(10), isBlankSpace);
    return startsWithNoCase(rest, u"charset=") && rest.size() > 8 ? 1 : 0;
}

// Check 44: a refresh value, "5" or "5; URL=page".
int32_t checkRefresh(InterpreterW &interpreter, View text)
{
    View rest = trimStart(text, isBlankSpace);
    int32_t seconds = 0;
    const size_t digits = leadingDigits(rest, &seconds);
    if (digits == 0)
        return 0;
    // Stored as soon as digits are found, so the script gets the time even when the rest of the
    // value is refused.
    setResultVariable(interpreter, u"checkstringex44time", seconds);
    rest.remove_prefix(digits);
    if (rest.empty())
        return 1;
    // The size test protects rest[1]. A blank after the semicolon is required: "5; URL=page" goes
    // on, while "5;URL=page" and "5;" give 0.
    if (rest.front() != u';' || rest.size() < 2 || !isBlankSpace(rest[1]))
        return 0;
    rest = trimStart(rest.substr(1), isBlankSpace);
    if (!startsWithNoCase(rest, u"URL="))
        return 0;
    rest = trimStart(rest.substr(4), isBlankSpace);
    // Something must follow "URL=", and it must not begin with a quote.
    return !rest.empty() && !isQuote(rest.front()) ? 1 : 0;
}

int32_t checkRobotName(int32_t flags, View text)
{
    constexpr View kSearchRobots[] = {u"googlebot", u"mediapartners-google", u"adsbot-google",
                                      u"mediapartners"};
    constexpr View kOtherRobots[] = {u"robots", u"slurp", u"msnbot", u"teoma"};
    if (isOneOf(text, kSearchRobots) || startsWithNoCase(text, u"googlebot-"))
        return 1;
    // Flag 1 narrows the check to the first table and the prefix test; the second table counts
    // only without it.
    if (flags & 1)
        return 0;
    return isOneOf(text, kOtherRobots) ? 1 : 0;
}

int32_t toInt(bool value)
{
    return value ? 1 : 0;
}

} // namespace

// Most numbers answer 0 or 1, but 7, 8 and 18 return counts and 10 hands on the number parser's
// own answer. The flags matter to 10, 12, 15 and 64 only.
int32_t checkStringExRP(InterpreterW &interpreter, int32_t flags, int32_t check, View text)
{
    switch (check) {
    case 2: {
        const View trimmed = trimEnd(text, isBlankSpace);
        return toInt(!trimmed.empty() && trimmed.back() == u',');
    }
    case 4: {
        const View rest = trimStart(text, isBlankSpace);
        return toInt(!rest.empty() && rest.front() == u'#');
    }
    case 6: {
        const View trimmed = trimEnd(text, isClassSpace);
        // The text must end in blank space with "--" before it: "a-- " gives 1 and "a--" gives 0.
        return toInt(!text.empty() && isBlankSpace(text.back()) && trimmed.size() >= 2 &&
                     trimmed.substr(trimmed.size() - 2) == u"--");
    }
    case 7:
        return static_cast<int32_t>(words(text, isClassSpace).size());
    case 8:
        return checkCommaList(interpreter, text);
    case 9: {
        const View trimmed = trimBoth(text, isClassSpace);
        const size_t digits = leadingDigits(trimmed, nullptr);
        // The sum leaves no room for anything between digits and sign: "50%" has 2 digits and size
        // 3 and passes, "5.5%" does not.
        return toInt(digits > 0 && digits + 1 == trimmed.size() && trimmed.back() == u'%');
    }
    case 10: {
        const StrStoreW number(text);
        return StrStoreW::checkNumberSyntax(number.getString(), uint32_t(flags), nullptr);
    }
    case 11:
        // The empty text fails here, while check 33 makes the same test and accepts it.
        return toInt(!text.empty() && allOf(text, isClassSpace));
    case 12:
        return checkDefaultDocument(interpreter, flags, text);
    case 13:
        return checkMailSeparators(text);
    case 14:
        return checkUnit(interpreter, text);
    case 15:
        return checkOpenQuote(flags, text);
    case 16:
        return checkBackslash(text);
    case 17:
        return checkDoubledSlash(text);
    case 18: {
        int32_t commas = 0;
        for (const char16_t c : text)
            commas += c == u',';
        return commas;
    }
    case 23:
        return checkAddressScheme(text);
    case 30:
        return toInt(text.find_first_of(u"\r\n") != View::npos);
    // Two words mean that blank space stands between them; blanks at the ends alone do not count.
    case 31:
        return toInt(words(text, isBlankSpace).size() >= 2);
    case 33:
        return toInt(allOf(text, isClassSpace));
    case 35:
        return toInt(!text.empty() && allOf(text, [](char16_t c) { return !isBlankSpace(c); }));
    case 36:
        return checkIdentifier(text);
    case 37:
        return checkSizes(interpreter, text);
    case 38:
        return checkDocumentWrite(text);
    case 42:
        return toInt(allOf(text, isBlankOrNoBreak));
    case 43:
        return checkHtmlCharset(text);
    case 44:
        return checkRefresh(interpreter, text);
    case 64:
        return checkRobotName(flags, text);
    case 68:
        return 1;
    default:
        return 0;
    }
}
