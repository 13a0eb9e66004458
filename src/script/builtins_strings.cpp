// The built-ins that compare, search, cut, convert and match text.
#include "script/builtins_strings.h"

#include "script/builtinframe.h"
#include "script/builtintable.h"
#include "script/scripthost.h"
#include "script/scriptregex.h"
#include "script/tokentypes.h"

#include "platform/charclass.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <memory>
#include <optional>
#include <string>

using namespace TokenType;

namespace {

// Carries out the script's text functions: a handler reads its arguments through a BuiltinFrame in
// the order of the call, works on UTF-16 views of them and returns a number or fills the result it
// was handed. Families share one worker, such as matchTexts(), compare(), position() or
// convertValue(), and their thin handlers pass it a number, a test or a change. Temporary texts
// are borrowed from the interpreter's pools. A view holds only while the text behind it is
// unchanged, which decides the order of many reads, copies and writes here.
constexpr int32_t kBeginsWithCase = 59;
constexpr int32_t kBeginsWithNoCase = 60;
constexpr int32_t kDecodeUrl = 69;
constexpr int32_t kEncodeUrl = 74;
constexpr int32_t kEndsWithCase = 75;
constexpr int32_t kEndsWithNoCase = 76;
constexpr int32_t kGetMidString = 84;
constexpr int32_t kMatchCase = 108;
constexpr int32_t kMatchNoCase = 109;
constexpr int32_t kMatchNumber = 110;
constexpr int32_t kMatchRegEx = 111;
constexpr int32_t kPluralize = 113;
constexpr int32_t kReplaceRegEx = 116;
constexpr int32_t kReplaceStringCase = 117;
constexpr int32_t kReplaceStringNoCase = 118;
constexpr int32_t kStrcmp = 131;
constexpr int32_t kStricmp = 132;
constexpr int32_t kStripos = 134;
constexpr int32_t kStrlen = 135;
constexpr int32_t kStrncmp = 136;
constexpr int32_t kStrnicmp = 137;
constexpr int32_t kStrpos = 138;
constexpr int32_t kToString = 143;
constexpr int32_t kToStringF = 144;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

// Case-blind searches fold every unit they pass: ASCII is folded here, inline.
inline char16_t foldUnit(char16_t c)
{
    // Capital letters lie 32 below the small ones, so 'A' (65) becomes 'a' (97). Other units below
    // 0x80 stay as they are, and the call to foldCase() is made from 0x80 up.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return foldCase(c);
}

// b is indexed up to the length of a, so it must be at least as long. equalUnits() compares the
// sizes first and position() cuts its piece to the length of the searched part.
bool equalFolded(std::u16string_view a, std::u16string_view b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (foldUnit(a[i]) != foldUnit(b[i]))
            return false;
    return true;
}

bool equalUnits(std::u16string_view a, std::u16string_view b, bool noCase)
{
    // Folding works unit by unit and cannot change a length, so texts of different lengths are
    // never equal, with or without case.
    if (a.size() != b.size())
        return false;
    return noCase ? equalFolded(a, b) : a == b;
}

// The tests of the match family: the subject s against one candidate c.
enum class Test : uint8_t { Begins, Ends, Equal };

bool passes(Test test, bool noCase, std::u16string_view s, std::u16string_view c)
{
    switch (test) {
    case Test::Begins:
        // The size test must come first: substr() would silently give a shorter piece here, and
        // under Ends the subtraction would wrap around and substr() would throw. For "abc" ending
        // in "bc" the piece starts at 3 - 2 = 1. An empty candidate passes Begins and Ends for any
        // subject, but Equal only for an empty one.
        return s.size() >= c.size() && equalUnits(s.substr(0, c.size()), c, noCase);
    case Test::Ends:
        return s.size() >= c.size() && equalUnits(s.substr(s.size() - c.size()), c, noCase);
    case Test::Equal:
        return equalUnits(s, c, noCase);
    }
    return false;
}

// The candidates of a match family member after its subject: the 1-based index
// of the first that passes, the rest skipped unevaluated; 0 when none passes.
template <class Passes> int32_t firstPassing(BuiltinFrame &frame, Passes passes)
{
    for (int32_t index = 1;; ++index) {
        if (!frame.more()) {
            frame.close();
            return 0;
        }
        const std::optional<bool> passed = passes();
        // A failed read still leaves passes() with some answer, so failed() is asked before that
        // answer is used. An empty optional ends the search in the same way.
        if (!passed.has_value() || frame.failed())
            return 0;
        if (*passed) {
            // With the subject "b" and the candidates "a", "b" and a function call, the result is
            // 2 and the function is not run.
            frame.skipRest();
            return index;
        }
    }
}

int32_t matchTexts(InterpreterW &interpreter, QvProgramStore &program, int32_t type, Test test,
                   bool noCase)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return 0;
    // The subject is read into a pooled string of its own because it must outlast the reading of
    // all candidates, which may run script code. One candidate string is enough: its text is
    // needed only until the test in the same turn.
    PooledString subject(interpreter.getStringPool());
    frame.readString(subject.get());
    if (frame.failed())
        return 0;
    PooledString candidate(interpreter.getStringPool());
    return firstPassing(frame, [&]() -> std::optional<bool> {
        const std::u16string_view text = frame.readText(candidate.get());
        return passes(test, noCase, subject->view(), text);
    });
}

int32_t beginsWithCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kBeginsWithCase, Test::Begins, false);
}
int32_t beginsWithNoCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kBeginsWithNoCase, Test::Begins, true);
}
int32_t endsWithCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kEndsWithCase, Test::Ends, false);
}
int32_t endsWithNoCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kEndsWithNoCase, Test::Ends, true);
}
int32_t matchCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kMatchCase, Test::Equal, false);
}
int32_t matchNoCase(InterpreterW &i, QvProgramStore &p)
{
    return matchTexts(i, p, kMatchNoCase, Test::Equal, true);
}

int32_t matchNumber(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kMatchNumber);
    if (!frame.open())
        return 0;
    const int32_t subject = frame.readInt();
    if (frame.failed())
        return 0;
    // The comparison may come out true on a failed read; firstPassing() drops it by asking
    // failed() first.
    return firstPassing(frame, [&]() -> std::optional<bool> { return frame.readInt() == subject; });
}

// A match that gave up at a limit counts as no match; the host hears of it once.
bool found(InterpreterW &interpreter, ScriptRegex::Outcome outcome, std::u16string_view pattern)
{
    // Without a host the answer is the same and just the message is left out.
    if (outcome == ScriptRegex::Outcome::LimitReached && interpreter.getHost() != nullptr) {
        StrStoreW line(u"Regular expression '");
        line.append(pattern);
        line.append(u"' gave up (too much backtracking); taken as no match");
        interpreter.getHost()->addMessage(1, line, 0);
    }
    return outcome == ScriptRegex::Outcome::Match;
}

// A pattern or replacement PCRE2 refuses stops the script with an error naming the
// built-in, as any other bad argument does; the engine itself has no fault.
void recordRegexError(QvProgramStore &program, std::u16string_view function,
                      const ScriptRegexError &refused)
{
    // The text begins with the script's name for the function, as in "matchRegEx(): ", so callers
    // pass the name without parentheses.
    StrStoreW message(function);
    message.append(u"(): ");
    message.append(refused.message());
    program.recordError(2011071700, message.view());
}

// The pattern compiled; null, with the script's error recorded, when PCRE2 refuses it.
std::unique_ptr<ScriptRegex> compileRegex(QvProgramStore &program, std::u16string_view function,
                                          std::u16string_view pattern, int32_t flags)
{
    // The exception is caught here so that it does not leave the handler; callers need only test
    // for null and return, as the error is already recorded. Exceptions of other types pass
    // through.
    try {
        return std::make_unique<ScriptRegex>(pattern, flags);
    } catch (const ScriptRegexError &refused) {
        recordRegexError(program, function, refused);
        return nullptr;
    }
}

int32_t matchRegEx(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kMatchRegEx);
    if (!frame.open())
        return 0;
    PooledString pattern(interpreter.getStringPool());
    frame.readString(pattern.get());
    if (!frame.comma())
        return 0;
    const int32_t flags = frame.readInt();
    if (frame.failed())
        return 0;
    // The pattern is compiled once and used for every candidate. When it is refused, no candidate
    // has been read yet.
    const std::unique_ptr<ScriptRegex> regex =
        compileRegex(program, u"matchRegEx", pattern->view(), flags);
    if (regex == nullptr)
        return 0;
    PooledString candidate(interpreter.getStringPool());
    return firstPassing(frame, [&]() -> std::optional<bool> {
        // A page held in a variable is searched where it lies, not copied.
        const std::u16string_view text = frame.readText(candidate.get());
        // The failure is tested before the search, not left to firstPassing(), because a search
        // can be long and can send a message to the host.
        if (frame.failed())
            return std::nullopt;
        return found(interpreter, regex->search(text), pattern->view());
    });
}

void readTextForm(BuiltinFrame &frame, VariableStore &value)
{
    frame.readValue(value);
    // Numbers and other values are turned into text in place, so the later getText() works on a
    // string. After a failed read the value is left alone.
    if (!frame.failed() && !value.isString())
        value.toString();
}

void replaceRegEx(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    BuiltinFrame frame(interpreter, program, kReplaceRegEx);
    if (!frame.open())
        return;
    // result serves as the subject as well. It therefore already holds the text to return when
    // nothing matches or the search gives up at a limit, and it is overwritten only after a match.
    readTextForm(frame, result);
    if (!frame.comma())
        return;
    InterpreterW::PooledValue pattern(interpreter);
    readTextForm(frame, pattern.get());
    if (!frame.comma())
        return;
    InterpreterW::PooledValue replacement(interpreter);
    readTextForm(frame, replacement.get());
    const int32_t flags = frame.more() ? frame.readInt() : 0;
    if (frame.failed())
        return;
    const std::unique_ptr<ScriptRegex> regex =
        compileRegex(program, u"replaceRegEx", pattern->getText().view(), flags);
    if (regex == nullptr)
        return;
    std::u16string replaced;
    ScriptRegex::Outcome outcome = ScriptRegex::Outcome::NoMatch;
    // A refused replacement shows only here, after the pattern has compiled, so this step needs
    // its own catch. The new text goes to a separate string because the subject is still being
    // read from result.
    try {
        outcome = regex->replaceAll(result.getText().view(), replacement->getText().view(),
                                    replaced);
    } catch (const ScriptRegexError &refused) {
        recordRegexError(program, u"replaceRegEx", refused);
        return;
    }
    // The answer is not needed here; the call is made for the message to the host when a limit was
    // reached.
    found(interpreter, outcome, pattern->getText().view());
    if (outcome == ScriptRegex::Outcome::Match)
        result.setString(replaced);
    frame.close();
}

void replaceString(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out,
                   int32_t type)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return;
    frame.readString(out);
    if (!frame.comma())
        return;
    PooledString find(interpreter.getStringPool());
    frame.readString(find.get());
    if (!frame.comma())
        return;
    PooledString with(interpreter.getStringPool());
    frame.readString(with.get());
    // A false close() ends the work here, unlike in getMidString(), and out keeps the text as it
    // was read.
    if (frame.failed() || !frame.close())
        return;
    // An empty search text is found nowhere (it would match at every place).
    const std::u16string_view text = out.view();
    const std::u16string_view wanted = find->view();
    if (wanted.empty() || text.size() < wanted.size())
        return;
    // type both names the function to the frame and chooses the comparison, so no separate flag is
    // passed.
    const bool noCase = type == kReplaceStringNoCase;
    std::u16string replaced; // made only at the first occurrence
    size_t copiedUpTo = 0;
    // Occurrences are taken from left to right, do not overlap, and inserted text is not searched
    // again. Replacing "aa" by "b" in "aaa": the hit at 0 moves at and copiedUpTo to 2, the loop
    // ends because 2 + 2 > 3, and the remaining "a" is appended, giving "ba".
    for (size_t at = 0; at + wanted.size() <= text.size();) {
        if (!equalUnits(text.substr(at, wanted.size()), wanted, noCase)) {
            ++at;
            continue;
        }
        replaced.append(text.substr(copiedUpTo, at - copiedUpTo));
        replaced.append(with->view());
        at += wanted.size();
        copiedUpTo = at;
    }
    // The searched text is not empty, so any occurrence moves copiedUpTo above 0. Zero means that
    // nothing was found and out can stay as it is.
    if (copiedUpTo == 0)
        return;
    replaced.append(text.substr(copiedUpTo));
    // text is a view into out, so out may be written only now, after the last piece has been
    // copied from it.
    out.setStringAndStringLength(replaced.data(), int(replaced.size()));
}

void replaceStringCase(InterpreterW &i, QvProgramStore &p, StrStoreW &out)
{
    replaceString(i, p, out, kReplaceStringCase);
}
void replaceStringNoCase(InterpreterW &i, QvProgramStore &p, StrStoreW &out)
{
    replaceString(i, p, out, kReplaceStringNoCase);
}

// wcscmp and its kin: the difference of the first differing units (each folded
// without case first), 0 when the texts agree over at most limit units.
int32_t compareTexts(std::u16string_view a, std::u16string_view b, size_t limit, bool noCase)
{
    for (size_t i = 0; i < limit; ++i) {
        // Past its end a text counts as holding 0, like a terminating null, so a shorter text
        // sorts before its continuation: "ab" against "abc" gives 0 - 99 = -99.
        char16_t ca = i < a.size() ? a[i] : 0;
        char16_t cb = i < b.size() ? b[i] : 0;
        if (noCase) {
            ca = foldCase(ca);
            cb = foldCase(cb);
        }
        // Both units are unsigned 16-bit numbers, so the difference fits easily. The script gets
        // the difference itself, not just -1 or 1.
        if (ca != cb)
            return int32_t(ca) - int32_t(cb);
        // Both units are 0 here: the texts have ended together or hold a null at the same place,
        // and nothing after it is compared. This also ends the loop when the limit is SIZE_MAX.
        if (ca == 0)
            return 0;
    }
    return 0;
}

int32_t compare(InterpreterW &interpreter, QvProgramStore &program, int32_t type)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return 0;
    PooledString a(interpreter.getStringPool());
    frame.readString(a.get());
    if (!frame.comma())
        return 0;
    PooledString b(interpreter.getStringPool());
    frame.readString(b.get());
    size_t limit = SIZE_MAX;
    if (type == kStrncmp || type == kStrnicmp) {
        if (!frame.comma())
            return 0;
        const int32_t n = frame.readInt();
        // A count of zero or less becomes the limit 0, with which no unit is compared and the
        // result is 0. With a count of 2, "abc" and "abd" are equal.
        limit = n > 0 ? size_t(n) : 0;
    }
    if (frame.failed() || !frame.close())
        return 0;
    return compareTexts(a->view(), b->view(), limit, type == kStricmp || type == kStrnicmp);
}

int32_t strcmpHandler(InterpreterW &i, QvProgramStore &p)
{
    return compare(i, p, kStrcmp);
}
int32_t stricmpHandler(InterpreterW &i, QvProgramStore &p)
{
    return compare(i, p, kStricmp);
}
int32_t strncmpHandler(InterpreterW &i, QvProgramStore &p)
{
    return compare(i, p, kStrncmp);
}
int32_t strnicmpHandler(InterpreterW &i, QvProgramStore &p)
{
    return compare(i, p, kStrnicmp);
}

// The first of two text arguments, read by readText: copied into its scratch when
// reading the second runs script code, which could change the variable it views.
std::u16string_view readFirstText(BuiltinFrame &frame, StrStoreW &scratch)
{
    std::u16string_view text = frame.readText(scratch);
    if (!frame.comma())
        return {};
    // The text needs no copy when the next argument runs no code, or when it already lies in
    // scratch, which the pointer comparison shows. The comma must be read first, since the
    // question is about the argument after it.
    if (!frame.nextArgumentRunsNoCode() && text.data() != scratch.getString()) {
        scratch.setStringAndStringLength(text.data(), int(text.size()));
        // The view is taken anew because the old one still points at the variable.
        text = scratch.view();
    }
    return text;
}

int32_t position(InterpreterW &interpreter, QvProgramStore &program, int32_t type)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return -1;
    PooledString haystack(interpreter.getStringPool());
    const std::u16string_view text = readFirstText(frame, haystack.get());
    // readFirstText() gives an empty view when the comma is missing, which looks like an empty
    // text; failed() tells the two apart.
    if (frame.failed())
        return -1;
    PooledString needle(interpreter.getStringPool());
    const std::u16string_view part = frame.readText(needle.get());
    if (frame.failed() || !frame.close())
        return -1;
    // An empty part is found nowhere, as in replaceString(). The test also protects the access to
    // part[0] below.
    if (part.empty() || text.size() < part.size())
        return -1;
    if (type == kStrpos) {
        // Places count from 0, so "c" in "abc" gives 2, and -1 is left to mean not found.
        const size_t at = text.find(part);
        return at == std::u16string_view::npos ? -1 : int32_t(at);
    }
    // The first unit of the part is folded once, outside the loop. A place whose first unit
    // differs is then dismissed after one comparison, without cutting a piece.
    const char16_t first = foldUnit(part[0]);
    for (size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (foldUnit(text[at]) == first && equalFolded(text.substr(at, part.size()), part))
            return int32_t(at);
    }
    return -1;
}

int32_t strposHandler(InterpreterW &i, QvProgramStore &p)
{
    return position(i, p, kStrpos);
}
int32_t striposHandler(InterpreterW &i, QvProgramStore &p)
{
    return position(i, p, kStripos);
}

int32_t strlenHandler(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kStrlen);
    if (!frame.open())
        return -1;
    InterpreterW::PooledValue value(interpreter);
    frame.readValue(value.get());
    if (frame.failed() || !frame.close())
        return -1;
    // The length counts UTF-16 units, so a character stored as a surrogate pair counts as 2.
    // Failure gives -1 because 0 is the length of an empty text.
    return int32_t(value->getText().getLength());
}

void getMidString(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    BuiltinFrame frame(interpreter, program, kGetMidString);
    if (!frame.open())
        return;
    frame.readString(out);
    if (!frame.comma())
        return;
    // Start and count are widened to 64 bits so that their sum below cannot overflow, even when
    // both are the largest 32-bit number.
    int64_t start = frame.readInt();
    if (!frame.comma())
        return;
    int64_t count = frame.readInt();
    if (frame.failed())
        return;
    frame.close(); // a missing ")" is only recorded
    const int64_t length = out.getLength();
    if (start < 0) {
        // The part of the range before the text is taken off the count: start -2 with count 5
        // becomes start 0 with count 3. A result below 0 is set to 0, since a negative count means
        // "up to the end". A count that was negative from the beginning keeps that meaning.
        if (count >= 0) {
            count += start;
            if (count < 0)
                count = 0;
        }
        start = 0;
    }
    if (start >= length || count == 0) {
        out.setStringAndStringLength(u"", 0);
        return;
    }
    // The count is cut to what is left: for "hello" from 3 with count 10 it becomes 5 - 3 = 2,
    // giving "lo".
    if (count < 0 || start + count > length)
        count = length - start;
    // The piece is copied first because the view points into out, which the next line overwrites.
    const std::u16string part(out.view().substr(size_t(start), size_t(count)));
    out.setStringAndStringLength(part.data(), int(part.size()));
}

// The call forms of the value conversions: the argument into the result, changed.
template <class Change>
void convertValue(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result,
                  int32_t type, Change change)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return;
    frame.readValue(result);
    if (frame.failed())
        return;
    // The change is made in place before close(), so a missing ")" does not keep the value from
    // being converted.
    change(result);
    frame.close();
}

void trimCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    // trimValue() is given values of every type here, while ltrimCall() and rtrimCall() call it
    // for strings only and return other values as they were read.
    convertValue(i, p, r, kTrim,
                 [](VariableStore &v) { InterpreterW::trimValue(v, StrStoreW::kTrimBoth); });
}
void ltrimCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    convertValue(i, p, r, kLtrim, [](VariableStore &v) {
        if (v.isString())
            InterpreterW::trimValue(v, StrStoreW::kTrimStart);
    });
}
void rtrimCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    convertValue(i, p, r, kRtrim, [](VariableStore &v) {
        if (v.isString())
            InterpreterW::trimValue(v, InterpreterW::kTrimEnd);
    });
}
void toLowerCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    // The flag gives the direction: false for small letters, true for capitals.
    convertValue(i, p, r, kToLower, [](VariableStore &v) { InterpreterW::mapStringCase(v, false); });
}
void toUpperCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    convertValue(i, p, r, kToUpper, [](VariableStore &v) { InterpreterW::mapStringCase(v, true); });
}
void toStringCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    convertValue(i, p, r, kToString, [](VariableStore &v) {
        if (!v.isString())
            v.toString();
    });
}
void toIntCall(InterpreterW &i, QvProgramStore &p, VariableStore &r)
{
    convertValue(i, p, r, kToInt, [](VariableStore &v) { v.toInt(); });
}

// A toStringF format: literal text, "%%" and exactly one conversion
// %[flags][width][.precision] of f, F, e, E, g, G, a or A.
struct NumberFormat
{
    // before and after hold finished text in which "%%" is already a single "%". They are joined
    // around the number and never pass through the C formatter.
    std::u16string before;
    std::string conversion; // "%...f", handed to the C formatter alone
    std::u16string after;
};

std::optional<NumberFormat> parseNumberFormat(std::u16string_view format)
{
    // Bounds keep the output of one number small whatever the script asks.
    constexpr int kMaxWidthOrPrecision = 1024;
    // "Sum %08.2f%%" gives before "Sum ", conversion "%08.2f" and after "%". The 0 is taken as a
    // flag, 8 as the width and 2 as the precision.
    NumberFormat parsed;
    bool converted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        std::u16string &literal = converted ? parsed.after : parsed.before;
        if (c != u'%') {
            literal.push_back(c);
            continue;
        }
        // "%%" is handled before the test for a second conversion, so it is allowed on both sides
        // of the number.
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            literal.push_back(u'%');
            ++i;
            continue;
        }
        // The formatter is given one number, so a second conversion would read an argument that is
        // not there.
        if (converted)
            return std::nullopt; // a second conversion
        std::string spec = "%";
        size_t j = i + 1;
        while (j < format.size() && std::u16string_view(u"-+ #0").find(format[j]) !=
                                        std::u16string_view::npos)
            spec.push_back(char(format[j++]));
        for (int digits = 0, value = 0; j < format.size() && isDigitChar(format[j]); ++digits) {
            // The bound is tested after every digit, so value never exceeds 1024 * 10 + 9 and
            // cannot overflow, however many digits the script writes.
            value = value * 10 + (format[j] - u'0');
            if (value > kMaxWidthOrPrecision)
                return std::nullopt;
            spec.push_back(char(format[j++]));
        }
        if (j < format.size() && format[j] == u'.') {
            spec.push_back('.');
            ++j;
            // A point without digits is accepted; C takes it as precision 0, so "%.f" prints 3.14
            // as "3".
            for (int value = 0; j < format.size() && isDigitChar(format[j]);) {
                value = value * 10 + (format[j] - u'0');
                if (value > kMaxWidthOrPrecision)
                    return std::nullopt;
                spec.push_back(char(format[j++]));
            }
        }
        if (j >= format.size() ||
            std::u16string_view(u"fFeEgGaA").find(format[j]) == std::u16string_view::npos)
            return std::nullopt; // "*", "n", "s", a length modifier, or nothing
        // All eight permitted letters take a double, which is the type formatNumber() passes. A
        // letter such as "d" would expect another type, and the behaviour would be undefined.
        spec.push_back(char(format[j]));
        parsed.conversion = spec;
        converted = true;
        // i is set on the conversion letter and the loop's own step moves past it.
        i = j;
    }
    if (!converted)
        return std::nullopt;
    return parsed;
}

// The number by the validated conversion, without the process locale.
std::u16string formatNumber(const NumberFormat &format, double value)
{
    // The locale object is made on the first call and kept for the life of the process.
    // uselocale() switches the calling thread alone, so the decimal sign is a point here and other
    // threads are not affected; the earlier locale is put back below.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    std::string printed(64, '\0');
    int length = std::snprintf(printed.data(), printed.size(), format.conversion.c_str(), value);
    // snprintf() returns the length the whole text needs, without the closing null, so 64 already
    // means that it was cut. 1e308 with "%.2f" needs 309 digits, the point and 2 decimals, 312 in
    // all; the buffer grows to 313 and the number is printed again.
    if (length >= int(printed.size())) {
        printed.resize(size_t(length) + 1);
        length = std::snprintf(printed.data(), printed.size(), format.conversion.c_str(), value);
    }
    uselocale(previous);
    std::u16string out = format.before;
    // Only length units are taken, as the buffer is longer than the text. The step through
    // unsigned char keeps a byte above 127 from becoming a negative number and then a wrong unit.
    for (int i = 0; i < length; ++i)
        out.push_back(char16_t(static_cast<unsigned char>(printed[size_t(i)])));
    out.append(format.after);
    return out;
}

void toStringF(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    BuiltinFrame frame(interpreter, program, kToStringF);
    if (!frame.open())
        return;
    // The number gets a value of its own, so result is not touched until the format has been
    // judged.
    InterpreterW::PooledValue number(interpreter);
    frame.readValue(number.get());
    if (frame.failed())
        return;
    PooledString format(interpreter.getStringPool());
    if (frame.more())
        frame.readString(format.get());
    else
        format->setString(u"%.2f");
    if (frame.failed())
        return;
    // Only a format with exactly one number conversion reaches the formatter.
    const std::optional<NumberFormat> parsed = parseNumberFormat(format->view());
    // toStringF(3.14159) uses "%.2f" and gives "3.14". A refused format makes the result undefined
    // without recording an error here.
    if (parsed.has_value())
        result.setString(formatNumber(*parsed, number->doubleForm()));
    else
        result.setType(VariableStore::kUndefined);
    frame.close();
}

void pluralize(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    BuiltinFrame frame(interpreter, program, kPluralize);
    if (!frame.open())
        return;
    frame.readString(out);
    if (!frame.comma())
        return;
    const int32_t count = frame.readInt();
    const int32_t mode = frame.more() ? frame.readInt() : 0;
    if (frame.failed() || !frame.close())
        return;
    if (mode == 0) {
        // Every count but 1 is plural, 0 and negative ones included: "file" becomes "files" and
        // "bus" becomes "buses". The test for an empty text must come first because back() on an
        // empty view is undefined.
        if (count != 1)
            out.append(!out.isEmpty() && out.view().back() == u's' ? u"es" : u"s");
    } else if (mode == 1) {
        // Here the script passes the stem: "categor" becomes "category" for 1 and "categories"
        // otherwise. Any mode other than 0 and 1 leaves the text unchanged.
        out.append(count == 1 ? u"y" : u"ies");
    }
}

void encodeUrl(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    BuiltinFrame frame(interpreter, program, kEncodeUrl);
    if (!frame.open())
        return;
    frame.readString(out);
    if (frame.failed() || !frame.close())
        return;
    // The text is copied because urlEncode() writes its result into out and must not read from the
    // same place.
    const std::u16string text(out.view());
    out.urlEncode(text.c_str(), 0);
}

void decodeUrl(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    BuiltinFrame frame(interpreter, program, kDecodeUrl);
    if (!frame.open())
        return;
    frame.readString(out);
    if (frame.failed() || !frame.close())
        return;
    // Decoding takes no source argument and works on out itself, so the copy made in encodeUrl()
    // is not needed.
    out.urlDecode(0);
}

} // namespace

// Each wrapper must fit the form of its handler: intHandler for a returned number, stringHandler
// for a StrStoreW to fill and valueHandler for a VariableStore, which can also hold a number or be
// undefined. The number given here is the one the handler passes to its frame, so the two must be
// changed together.
void registerStringBuiltins(BuiltinTable &table)
{
    table.add(kBeginsWithCase, intHandler(beginsWithCase));
    table.add(kBeginsWithNoCase, intHandler(beginsWithNoCase));
    table.add(kEndsWithCase, intHandler(endsWithCase));
    table.add(kEndsWithNoCase, intHandler(endsWithNoCase));
    table.add(kMatchCase, intHandler(matchCase));
    table.add(kMatchNoCase, intHandler(matchNoCase));
    table.add(kMatchNumber, intHandler(matchNumber));
    table.add(kMatchRegEx, intHandler(matchRegEx));
    table.add(kReplaceRegEx, valueHandler(replaceRegEx));
    table.add(kReplaceStringCase, stringHandler(replaceStringCase));
    table.add(kReplaceStringNoCase, stringHandler(replaceStringNoCase));
    table.add(kStrcmp, intHandler(strcmpHandler));
    table.add(kStricmp, intHandler(stricmpHandler));
    table.add(kStrncmp, intHandler(strncmpHandler));
    table.add(kStrnicmp, intHandler(strnicmpHandler));
    table.add(kStrpos, intHandler(strposHandler));
    table.add(kStripos, intHandler(striposHandler));
    table.add(kStrlen, intHandler(strlenHandler));
    table.add(kGetMidString, stringHandler(getMidString));
    table.add(kTrim, valueHandler(trimCall));
    table.add(kLtrim, valueHandler(ltrimCall));
    table.add(kRtrim, valueHandler(rtrimCall));
    table.add(kToLower, valueHandler(toLowerCall));
    table.add(kToUpper, valueHandler(toUpperCall));
    table.add(kToString, valueHandler(toStringCall));
    table.add(kToStringF, valueHandler(toStringF));
    table.add(kToInt, valueHandler(toIntCall));
    table.add(kPluralize, stringHandler(pluralize));
    table.add(kEncodeUrl, stringHandler(encodeUrl));
    table.add(kDecodeUrl, stringHandler(decodeUrl));
}
