// The array checks and the string tests of the rule checks, and what the checks share.
#include "script/rulechecks.h"

#include "script/interpreterw.h"
#include "script/rulechecksupport.h"
#include "script/scripthost.h"

#include "foundation/errorstorew.h"
#include "foundation/stringarraystorew.h"

#include <string>
#include <unordered_set>

using namespace RuleText;

namespace RuleText {

// Both views must have the same size before compareNoCaseN runs, because it gets one length for
// both; without the size test it could read past the end of b.
bool equalsNoCase(View a, View b)
{
    return a.size() == b.size() && compareNoCaseN(a.data(), b.data(), a.size()) == 0;
}

// The size test must stay first: for a suffix longer than the text the subtraction would wrap
// around and substr would throw.
bool endsWithNoCase(View text, View suffix)
{
    return text.size() >= suffix.size() &&
           equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

void appendEnglishList(StrStoreW &out, const std::vector<View> &items)
{
    StringArrayStoreW list;
    for (const View &item : items) {
        const StrStoreW text(item);
        list.addStringEx2(&text, StringArrayStoreW::kPtrStore, nullptr,
                          StringArrayStoreW::kAppend | StringArrayStoreW::kAllowEmpty |
                              StringArrayStoreW::kNoCut);
    }
    // The sentence is appended, so text already in out stays in front of it; setListVariables and
    // checkSizes therefore pass a new, empty StrStoreW.
    list.joinAsSentence(out, StringArrayStoreW::kSentenceAnd | StringArrayStoreW::kSentenceAppend);
}

// The name goes over as pointer and length, so the view need not end in a null unit. The symbol is
// looked up before it is created, so a later check overwrites the value of an earlier one.
void setResultVariable(InterpreterW &interpreter, View name, int32_t value)
{
    interpreter.getGlobals()
        .findOrCreateSymbol(name.data(), static_cast<uint32_t>(name.size()))
        ->setInt(value);
}

void setResultVariable(InterpreterW &interpreter, View name, View text)
{
    interpreter.getGlobals()
        .findOrCreateSymbol(name.data(), static_cast<uint32_t>(name.size()))
        ->setString(text);
}

} // namespace RuleText

namespace {

constexpr int32_t kNotAnArray = 2006051203;

// The array's string elements by position; null for an empty position or
// another type.
class StringElements
{
public:
    // Keeps a reference, not a copy: the array must outlive this object and must not change while
    // a check walks it. checkArrayRP builds it on the stack for the length of one check.
    explicit StringElements(const VariableStore::ArrayData &data) : m_data(data) {}

    // Counts positions, not strings: gaps and elements of other types are included, so a loop up
    // to count() has to expect null from at().
    int32_t count() const { return m_data.nextIndex; }
    // checkAutocomplete also asks for position 0 of an empty array and for the position just past
    // the last, and takes null as the end of the words, so elementAt has to answer null there.
    const StrStoreW *at(int32_t position) const
    {
        const VariableStore *element = m_data.elementAt(position);
        return element != nullptr && element->isString() && element->getTextObject() != nullptr
                   ? element->getTextObject()
                   : nullptr;
    }

private:
    const VariableStore::ArrayData &m_data;
};

// Gives a key of its own for the hash sets, folded unit by unit, so that two spellings differing
// only in case meet in the same entry.
std::u16string folded(View text)
{
    std::u16string key(text);
    for (char16_t &c : key)
        c = foldCase(c);
    return key;
}

// Adds the text to the list unless an equal one (without case) is already there.
void addOnce(std::vector<View> &list, std::unordered_set<std::u16string> &seen, View text)
{
    // insert() reports whether the key was new, so the first spelling met is the one listed. The
    // list holds views into the array's strings and must be used up before those change.
    if (seen.insert(folded(text)).second)
        list.push_back(text);
}

// Stores the number of items and their English sentence under two names. The checks call it with a
// non-empty list; when they have nothing to list, both variables keep what an earlier call left
// there.
void setListVariables(InterpreterW &interpreter, View countName, View listName,
                      const std::vector<View> &list)
{
    setResultVariable(interpreter, countName, static_cast<int32_t>(list.size()));
    StrStoreW english;
    appendEnglishList(english, list);
    setResultVariable(interpreter, listName, english.view());
}

// Check 1: the strings that occur again at a later position.
int32_t checkDuplicates(InterpreterW &interpreter, const StringElements &elements,
                        bool caseSensitive)
{
    // Walking backwards tells each position whether an equal string follows it.
    std::vector<bool> repeatedLater(static_cast<size_t>(elements.count()), false);
    std::unordered_set<std::u16string> later;
    for (int32_t position = elements.count() - 1; position >= 0; --position) {
        const StrStoreW *text = elements.at(position);
        if (text == nullptr)
            continue;
        // Only the key depends on the case option; the text itself is left as it is, so the list
        // shows the spelling used in the array.
        std::u16string key = caseSensitive ? std::u16string(text->view()) : folded(text->view());
        // insert() fails when the key came up at a higher position. For "a", "b", "a" the walk
        // marks position 2 false, 1 false and 0 true, so the first "a" stands for the pair.
        repeatedLater[size_t(position)] = !later.insert(std::move(key)).second;
    }
    std::vector<View> duplicates;
    // A string with three copies is marked at two positions, and this set keeps it from being
    // listed twice. addOnce folds case here even when the search above was case-sensitive.
    std::unordered_set<std::u16string> listed;
    for (int32_t position = 0; position < elements.count(); ++position) {
        // A mark is set only where at() gave a string, so the pointer needs no null test here.
        if (repeatedLater[size_t(position)])
            addOnce(duplicates, listed, elements.at(position)->view());
    }
    if (duplicates.empty())
        return 1;
    setListVariables(interpreter, u"checkarray1duplistnum", u"checkarray1duplist", duplicates);
    return 0;
}

// Check 9: every distinct word is listed.
int32_t checkEveryWord(InterpreterW &interpreter, const StringElements &elements)
{
    std::vector<View> words;
    std::unordered_set<std::u16string> listed;
    for (int32_t position = 0; position < elements.count(); ++position) {
        if (const StrStoreW *text = elements.at(position))
            addOnce(words, listed, text->view());
    }
    // The answer is 1 only when the array holds no string at all; a single word already gives 0
    // and is listed.
    if (words.empty())
        return 1;
    setListVariables(interpreter, u"checkarray9badlistnum", u"checkarray9badlist", words);
    return 0;
}

// Words that can stand as the field on their own. They are tried before the contact kinds, so a
// kind such as "home" in front of one of them is refused.
constexpr View kFieldNames[] = {
    u"name", u"honorific-prefix", u"given-name", u"additional-name", u"family-name",
    u"honorific-suffix", u"nickname", u"organization-title", u"organization",
    u"street-address", u"address-line1", u"address-line2", u"address-line3", u"locality",
    u"region", u"country", u"country-name", u"postal-code", u"cc-name", u"cc-given-name",
    u"cc-additional-name", u"cc-family-name", u"cc-number", u"cc-exp", u"cc-exp-month",
    u"cc-exp-year", u"cc-csc", u"cc-type", u"language", u"bday", u"bday-day", u"bday-month",
    u"bday-year", u"sex", u"url", u"photo",
};
// Optional words that may come only before an entry of kContactFields.
constexpr View kContactKinds[] = {u"home", u"work", u"mobile", u"fax", u"pager"};
constexpr View kContactFields[] = {
    u"tel", u"tel-country-code", u"tel-national", u"tel-area-code", u"tel-local",
    u"tel-local-prefix", u"tel-local-suffix", u"tel-extension", u"email", u"impp",
};
// Each entry is also in kFieldNames, so this table does not decide whether a value is accepted; it
// only sets the extra result variable.
constexpr View kNarrowFields[] = {
    u"honorific-prefix", u"given-name", u"additional-name", u"family-name",
    u"honorific-suffix", u"address-line1", u"address-line2", u"address-line3",
    u"cc-given-name", u"cc-additional-name", u"cc-family-name",
};

// Check 11: the words of an autocomplete value, in their grammar.
int32_t checkAutocomplete(InterpreterW &interpreter, const StringElements &elements)
{
    int32_t position = 0;
    const StrStoreW *word = elements.at(position);
    if (word == nullptr)
        return 0;
    // Moves position and word together and tells whether a string is there. The tests below call
    // it after &&, so a word is consumed only when it matched, and an optional word with nothing
    // behind it fails the check.
    const auto next = [&] { return (word = elements.at(++position)) != nullptr; };
    if (startsWithNoCase(word->view(), u"section-") && !next())
        return 0;
    if ((equalsNoCase(word->view(), u"shipping") || equalsNoCase(word->view(), u"billing")) &&
        !next())
        return 0;
    // For "section-a", "shipping", "home", "tel" the position has moved from 0 to 2 by now; "home"
    // is no field name but a contact kind, so next() goes to 3, where "tel" is accepted.
    if (!isOneOf(word->view(), kFieldNames)) {
        if (isOneOf(word->view(), kContactKinds) && !next())
            return 0;
        if (!isOneOf(word->view(), kContactFields))
            return 0;
    }
    // The accepted field must be the last element. "name", "email" stops at position 0 with a
    // count of 2 and gives 0.
    if (position != elements.count() - 1)
        return 0;
    int32_t narrow = 0;
    for (int32_t i = 0; i < elements.count(); ++i) {
        const StrStoreW *text = elements.at(i);
        if (text != nullptr && isOneOf(text->view(), kNarrowFields))
            narrow = 1;
    }
    // Set to 0 or 1 on acceptance only; after a refusal the variable still holds the value of an
    // earlier call.
    setResultVariable(interpreter, u"checkarray11narrowfield", narrow);
    return 1;
}

// Check 12: at most one non-zero number and at most one "reversed".
int32_t checkNumberAndReversed(const StringElements &elements)
{
    // One number and one "reversed" make two elements at most, so a longer array fails without
    // being read.
    if (elements.count() > 2)
        return 0;
    bool reversed = false;
    bool number = false;
    for (int32_t position = 0; position < elements.count(); ++position) {
        const StrStoreW *text = elements.at(position);
        if (text == nullptr)
            return 0;
        if (equalsNoCase(text->view(), u"reversed")) {
            if (reversed)
                return 0;
            reversed = true;
            continue;
        }
        int32_t value = 0;
        // The number flag is tested first, so a second number fails whatever its value: "5",
        // "reversed" gives 1, while "5", "7" gives 0.
        if (number || !StrStoreW::parseDigits(&value, text->getString(), nullptr, nullptr) ||
            value == 0)
            return 0;
        number = true;
    }
    return 1;
}

bool isHostChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigitChar(c) || c == u'.' ||
           c == u'-';
}

// Test 0x4: 1 or 0 when the leading host-like run of the decoded text decides
// the whole check, -1 when the other tests go on.
int32_t checkDomain(InterpreterW &interpreter, View text)
{
    StrStoreW decoded(text);
    // Entities are decoded before percent escapes, so an escape whose percent sign was written as
    // an entity is still resolved. Both work on the local copy.
    decoded.decodeEntities(nullptr, nullptr, 0);
    decoded.urlDecode(0);
    const View all = decoded.view();
    size_t run = 0;
    while (run < all.size() && isHostChar(all[run]))
        ++run;
    const View host = all.substr(0, run);
    const size_t dot = host.rfind(u'.');
    // Without a dot, or with the last dot at the end of the run, there is no ending to judge and
    // the whole check answers 0. For "page.html?x" the run is 9 units, the dot is at 4 and the
    // ending is "html".
    if (dot == View::npos || dot + 1 == host.size())
        return 0;
    const View ending = host.substr(dot + 1);
    constexpr View kFileEndings[] = {u"html", u"htm", u"jpg", u"gif", u"pl"};
    constexpr View kDomainEndings[] = {u"com", u"org", u"net", u"edu"};
    if (isOneOf(ending, kFileEndings))
        return 0;
    if (isOneOf(ending, kDomainEndings)) {
        // The ending is a view into the local decoded text, so it has to be stored before the
        // function returns.
        setResultVariable(interpreter, u"checkstring4domain", ending);
        return 1;
    }
    return -1;
}

// Exactly one '#' in the text: its position, else npos.
size_t singleHash(View text)
{
    // No '#' and several '#' both give npos, so the callers need one comparison to rule out either
    // case.
    const size_t hash = text.find(u'#');
    return hash != View::npos && text.find(u'#', hash + 1) == View::npos ? hash : View::npos;
}

bool hasBadPercent(View text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes first and protects the two reads after it. "%4" fails on length,
        // "%4g" on its second digit, and "%41" passes.
        if (text[i] == u'%' &&
            (i + 2 >= text.size() || !isHexDigitChar(text[i + 1]) || !isHexDigitChar(text[i + 2])))
            return true;
    }
    return false;
}

bool isLowerOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || isDigitChar(c);
}

// Test 0x2000: a lower-case local name with an optional drive letter.
bool isPlainLocalName(View text)
{
    int colons = 0;
    int dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        colons += c == u':';
        dots += c == u'.';
        // An upper-case letter is accepted only as the first unit with ':' right behind it; a
        // lower-case drive letter passes as an ordinary letter.
        const bool drive = i == 0 && c >= u'A' && c <= u'Z' && text.size() > 1 && text[1] == u':';
        if (!(isLowerOrDigit(c) || c == u'.' || c == u':' || c == u'\\' || c == u'_' || drive))
            return false;
    }
    // The counts are judged after the loop, so "C:\dir\a.txt" passes with one colon and one dot,
    // "a.b.c" fails, and the empty text passes.
    return colons <= 1 && dots <= 1;
}

// Test 0x4000: lower-case letters, digits, '_' and at most one '.'.
bool isPlainName(View text)
{
    int dots = 0;
    for (const char16_t c : text) {
        dots += c == u'.';
        if (!(isLowerOrDigit(c) || c == u'.' || c == u'_'))
            return false;
    }
    return dots <= 1;
}

// Test 0x100000: blank space, zeros, blank space, then ';'.
bool isZeroBeforeSemicolon(View text)
{
    // Three greedy trims in this order leave the first unit that fits none of them. " 00 ;x"
    // leaves ";x" and passes; " 0 5;" leaves "5;" and fails.
    View rest = trimStart(text, isBlankSpace);
    rest = trimStart(rest, [](char16_t c) { return c == u'0'; });
    rest = trimStart(rest, isBlankSpace);
    return !rest.empty() && rest.front() == u';';
}

int32_t libraryAnswer(InterpreterW &interpreter, View text)
{
    // Without a host the answer is 0; otherwise the host's number is handed on unchanged.
    ScriptHost *host = interpreter.getHost();
    return host != nullptr ? host->getScriptCheckAnswer(text) : 0;
}

} // namespace

int32_t checkArrayRP(InterpreterW &interpreter, ErrorStoreW *errors, int32_t flags, int32_t check,
                     const VariableStore &value)
{
    // The type test has to come before value.array() is used. The error store is optional; the
    // answer is 0 with or without it.
    if (!value.isArray()) {
        if (errors != nullptr)
            errors->setError(kNotAnArray, u"checkArrayRP(): variable is not an array");
        return 0;
    }
    const StringElements elements(value.array());
    switch (check) {
    case 1:
        return checkDuplicates(interpreter, elements, (flags & 1) != 0);
    case 9:
        return checkEveryWord(interpreter, elements);
    case 11:
        return checkAutocomplete(interpreter, elements);
    case 12:
        // An empty array passes here without reaching the number test.
        return elements.count() == 0 ? 1 : checkNumberAndReversed(elements);
    default:
        return 0;
    }
}

int32_t checkStringRP(InterpreterW &interpreter, int32_t mask, View text)
{
    // The mask is tested as unsigned, so its top bit is handled like the others.
    const auto has = [mask](uint32_t bit) { return (uint32_t(mask) & bit) != 0; };
    int32_t result = 0;
    // Joins a finding to the result as a logical or. Some later tests assign result instead and
    // drop what was gathered: mask 0x2001 with " a" gets 1 from the first test and then 0 from
    // isPlainLocalName.
    const auto add = [&result](bool finding) { result = (result != 0 || finding) ? 1 : 0; };
    if (has(0x1))
        add(!text.empty() && isBlankSpace(text.front()));
    if (has(0x2))
        add(!text.empty() && isBlankSpace(text.back()));
    if (has(0x4)) {
        const int32_t domain = checkDomain(interpreter, text);
        // A decided domain answer ends the call at once: findings of 0x1 and 0x2 are lost and no
        // later test runs.
        if (domain >= 0)
            return domain;
    }
    if (has(0x10))
        add(!text.empty() && isAlphaChar(text.front()));
    // Worked out once for the tests 0x40, 0x80 and 0x100, which all find nothing unless the text
    // has exactly one '#'.
    const size_t hash = singleHash(text);
    // True when the single '#' is the last unit apart from white space, as in "page# ".
    if (has(0x40))
        add(hash != View::npos && !trimEnd(text, isClassSpace).empty() &&
            trimEnd(text, isClassSpace).back() == u'#');
    if (has(0x80)) {
        // Looks at the direct neighbours of the '#'; the position tests keep both reads inside the
        // text when it stands first or last.
        add(hash != View::npos && ((hash > 0 && isClassSpace(text[hash - 1])) ||
                                   (hash + 1 < text.size() && isClassSpace(text[hash + 1]))));
    }
    if (has(0x100)) {
        const View trimmed = trimBoth(text, isClassSpace);
        // The size test leaves out a lone '#': "#top" is a finding, "#" is not.
        add(hash != View::npos && trimmed.size() > 1 && trimmed.front() == u'#');
    }
    if (has(0x800))
        add(text.find(u' ') != View::npos);
    if (has(0x1000))
        add(hasBadPercent(text));
    if (has(0x2000))
        result = isPlainLocalName(text) ? 1 : 0;
    if (has(0x4000))
        result = isPlainName(text) ? 1 : 0;
    if (has(0x20000)) {
        const View rest = trimStart(text, isBlankSpace);
        add(!rest.empty() && rest.front() != u'_');
    }
    if (has(0x40000))
        result = libraryAnswer(interpreter, text);
    // Can only raise the result. The empty text satisfies allOf and so leaves the result as it
    // was.
    if (has(0x80000) && !allOf(text, isClassSpace))
        result = 1;
    if (has(0x100000))
        result = isZeroBeforeSemicolon(text) ? 1 : 0;
    return result;
}
