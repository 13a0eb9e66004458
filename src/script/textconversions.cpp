/*
 * Rewrites a copy of a script's text in out, by a mask of combinable steps or by a single numbered
 * conversion. The helpers read out's current content and store their result back through setText,
 * so each step works on what the one before it left. That makes the order of the steps in
 * convertStringRP part of its result.
 */
#include "script/textconversions.h"

#include "script/rulechecksupport.h"

#include "foundation/strstorew.h"

#include <string>

using namespace RuleText;

namespace {

void setText(StrStoreW &out, View text)
{
    const StrStoreW copy(text); // text may lie inside out
    out.setStringAndStringLength(u"", 0);
    out.append(copy.view());
}

// The argument of a "linkpage('...')" call, or the empty text.
void takeLinkPage(StrStoreW &out)
{
    if (!startsWithNoCase(trimStart(out.view(), isClassSpace), u"linkpage")) {
        setText(out, u"");
        return;
    }
    StrStoreW argument;
    // A call without a usable argument gives the empty text, whatever was left in argument.
    if (StrStoreW::extractScriptUrl(out.getString(), argument, 2) == nullptr)
        argument.setStringAndStringLength(u"", 0);
    setText(out, argument.view());
}

void takeCharset(StrStoreW &out)
{
    const View text = out.view();
    constexpr View kCharset = u"charset=";
    // The sum on the left keeps the bound right for texts shorter than the key. The first hit in
    // any letter case wins and the whole rest is kept: "text/html; Charset=utf-8" gives "utf-8".
    for (size_t i = 0; i + kCharset.size() <= text.size(); ++i) {
        if (startsWithNoCase(text.substr(i), kCharset)) {
            setText(out, text.substr(i + kCharset.size()));
            return;
        }
    }
    setText(out, u"");
}

void removeBlanks(StrStoreW &out)
{
    std::u16string kept;
    for (const char16_t c : out.view()) {
        // Only the blank itself goes; tabs and line breaks stay unless an earlier step has turned
        // them into blanks.
        if (c != u' ')
            kept.push_back(c);
    }
    setText(out, kept);
}

// The extension of the last segment of an address, without its query.
void takeExtension(StrStoreW &out)
{
    View segment = out.view();
    // "a/b.tar.gz?v=1" is narrowed to "b.tar.gz?v=1", then to "b.tar.gz", and gives "gz".
    const size_t slash = segment.rfind(u'/');
    if (slash != View::npos)
        segment.remove_prefix(slash + 1);
    segment = segment.substr(0, segment.find(u'?'));
    const size_t dot = segment.rfind(u'.');
    // A backslash after the last dot means the dot belongs to a folder, as in "a.b\c", so there is
    // no extension.
    if (dot == View::npos || segment.find(u'\\', dot) != View::npos)
        setText(out, u"");
    else
        setText(out, segment.substr(dot + 1));
}

void adviseClear(StrStoreW &out)
{
    const View value = out.view();
    if (equalsNoCase(value, u"all")) {
        setText(out, u", like style=\"clear: both\"");
        return;
    }
    if (!equalsNoCase(value, u"none") && !equalsNoCase(value, u"left") &&
        !equalsNoCase(value, u"right")) {
        setText(out, u"");
        return;
    }
    StrStoreW advice(u", like style=\"clear: ");
    // The value may come in any letter case but is advised in lower case: "LEFT" ends as "clear:
    // left".
    for (const char16_t c : value)
        advice.appendChar(toLowerChar(c));
    advice.appendChar(u'"');
    setText(out, advice.view());
}

void cutAtFirst(StrStoreW &out, char16_t c)
{
    const size_t at = out.view().find(c);
    if (at != View::npos)
        setText(out, out.view().substr(0, at));
}

} // namespace

void convertStringRP(StrStoreW &out, int32_t mask, View text)
{
    const auto has = [mask](uint32_t bit) { return (uint32_t(mask) & bit) != 0; };
    setText(out, text);
    if (has(0x1))
        out.decodeEntities(nullptr, nullptr, 0);
    // Runs after the character references, so a "%" that came from "&#37;" takes part: "&#37;41"
    // becomes "%41" and then "A".
    if (has(0x20))
        out.urlDecode(0);
    if (has(0x2))
        takeLinkPage(out);
    if (has(0x4))
        takeCharset(out);
    if (has(0x8))
        out.collapseWhitespace(0);
    // With 0x8 set as well, a tab has already become a blank and goes too: "a", tab, "b" gives
    // "ab", but with 0x10 alone the tab stays.
    if (has(0x10))
        removeBlanks(out);
    if (has(0x10000))
        setText(out, trimBoth(out.view(), isClassSpace));
}

void convertStringExRP(StrStoreW &out, int32_t conversion, View text)
{
    setText(out, text);
    switch (conversion) {
    case 1:
        out.keepLetters();
        break;
    case 2:
        out.keepLettersAndDigits();
        break;
    case 3:
        takeExtension(out);
        break;
    case 4:
        adviseClear(out);
        break;
    case 5:
        cutAtFirst(out, u',');
        // Together the two cuts keep what precedes the earlier of both characters: "a?b,c" becomes
        // "a?b" and then "a".
        cutAtFirst(out, u'?');
        break;
    case 6:
        out.collapseWhitespace(0);
        // Collapsing can leave one blank at either end, which this removes.
        setText(out, trimBoth(out.view(), isClassSpace));
        break;
    default:
        break;
    }
}
