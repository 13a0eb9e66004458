/*
 * Checks how a help topic is picked from a line of text around a caret, and how that topic is then
 * worded as a caption and a status text. scan() turns a line with a "|" in it into plain text plus
 * a caret index and hands both to scanDynamicHelpTopic. The fake library answers from two
 * in-memory maps, one for the words that are known and one for their descriptions, so a test
 * changes the outcome by changing the maps.
 */
#include "results/dynamichelptopic.h"

#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// A library with a few words in each table and a description for some of them.
class FakeHelpLibrary : public DynamicHelpLibrary
{
public:
    // An unknown table gives the same answer as an unknown word. find() is used because operator[]
    // would add an empty set for each table asked about.
    bool knows(int32_t table, std::u16string_view word) override
    {
        ++lookups;
        const auto found = tables.find(table);
        return found != tables.end() && found->second.count(std::u16string(word)) > 0;
    }
    std::u16string text(int32_t id, std::u16string_view word) override
    {
        const auto found = texts.find({id, std::u16string(word)});
        return found != texts.end() ? found->second : std::u16string();
    }

    // "!DOCTYPE" and "!--" are in none of these sets, so the cases that expect them show that the
    // scanner accepts them without the library.
    std::map<int32_t, std::set<std::u16string>> tables = {
        {vyx::kCfgKnownProperty, {u"color", u"margin-top"}},
        {vyx::kCfgKnownTag, {u"p", u"a", u"svg:rect"}},
        {vyx::kCfgKnownWord2, {u"filter"}},
        {vyx::kCfgKnownFunction, {u"rgb", u"url"}},
    };
    // "margin-top" and "filter" are known words with no entry here; they cover the empty status
    // text.
    std::map<std::pair<int32_t, std::u16string>, std::u16string> texts = {
        {{vyx::kPropertyDescription, u"color"}, u"the text colour"},
        {{vyx::kTagDescription, u"p"}, u"a paragraph"},
        {{vyx::kFunctionDescription, u"rgb"}, u"a colour from red, green and blue"},
    };
    int lookups = 0;
};

// The caret is where the line has "|".
DynamicHelpTopic scan(std::u16string line, FakeHelpLibrary &library)
{
    // The line must hold a "|": without one, find() gives npos and erase() throws. The index is
    // taken before the mark goes, so it then names the character after the caret: "p { co|lor"
    // gives 6, the place of "l" once the mark is erased.
    const size_t caret = line.find(u'|');
    line.erase(caret, 1);
    return scanDynamicHelpTopic(line, static_cast<int>(caret), library);
}

} // namespace

TEST(DynamicHelpTopic, FoundNearTheCaret)
{
    struct Case
    {
        const char16_t *line;
        const char16_t *word; // empty: no topic
        int kind;
    };
    const Case cases[] = {
        {u"p { color:| red; }", u"color", DynamicHelpTopic::kProperty},
        {u"p { co|lor: red; }", u"color", DynamicHelpTopic::kProperty},
        // After the semicolon the backward search passes ";" and does not take "color".
        {u"p { color: red;| }", u"", DynamicHelpTopic::kNone},
        {u"p { color: red; }|", u"", DynamicHelpTopic::kNone},
        {u"<p>|Some text", u"p", DynamicHelpTopic::kTag},
        {u"<p>Some te|xt", u"p", DynamicHelpTopic::kTag},
        {u"</p>|", u"p", DynamicHelpTopic::kTag},
        {u"<svg:rect |x=\"1\">", u"svg:rect", DynamicHelpTopic::kTag},
        {u"<!DOCTYPE| html>", u"!DOCTYPE", DynamicHelpTopic::kTag},
        {u"<!doctype html>|", u"!doctype", DynamicHelpTopic::kTag},
        {u"<!-- a| note -->", u"!--", DynamicHelpTopic::kTag},
        {u"<unknown>|", u"", DynamicHelpTopic::kNone},
        {u"color: rgb|(1, 2, 3)", u"rgb", DynamicHelpTopic::kFunction},
        {u"color: rgb(1|, 2, 3)", u"rgb", DynamicHelpTopic::kFunction},
        {u"filter:| none", u"filter", DynamicHelpTopic::kSecondWord},
        {u"a:|hover { }", u"", DynamicHelpTopic::kNone},
        {u"|", u"", DynamicHelpTopic::kNone},
        {u"plain words only|", u"", DynamicHelpTopic::kNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        // A new library for each case keeps one scan from affecting the next.
        FakeHelpLibrary library;
        const DynamicHelpTopic topic = scan(c.line, library);
        EXPECT_EQ(topic.word, std::u16string(c.word));
        EXPECT_EQ(topic.kind, c.kind);
    }
}

TEST(DynamicHelpTopic, CaptionAndStatus)
{
    struct Case
    {
        const char16_t *word;
        int kind;
        const char16_t *caption;
        const char16_t *status;
    };
    const Case cases[] = {
        {u"color", DynamicHelpTopic::kProperty, u"color (F1)", u"color: the text colour"},
        {u"margin-top", DynamicHelpTopic::kProperty, u"margin-top (F1)", u""},
        {u"p", DynamicHelpTopic::kTag, u"p (F1)", u"p: a paragraph"},
        {u"filter", DynamicHelpTopic::kSecondWord, u"filter (F1)", u""},
        {u"rgb", DynamicHelpTopic::kFunction, u"rgb() (F1)",
         u"rgb(): a colour from red, green and blue"},
        {u"", DynamicHelpTopic::kNone, u"Dynamic Help", u""},
    };
    FakeHelpLibrary library;
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.word));
        // The topic is built by hand, so the wording is tested apart from the scan. Only a
        // function gets "()", in both texts: "rgb" becomes "rgb() (F1)" and "rgb(): ...".
        const DynamicHelpTopic topic{c.word, c.kind};
        EXPECT_EQ(dynamicHelpCaption(topic), std::u16string(c.caption));
        EXPECT_EQ(dynamicHelpStatus(topic, library), std::u16string(c.status));
    }
}

TEST(DynamicHelpTopic, LibraryWithoutTablesFindsNothing)
{
    FakeHelpLibrary library;
    library.tables.clear();
    // The line offers a property, a tag and a function, so an empty result can't come from a lack
    // of candidates.
    EXPECT_TRUE(scan(u"p { color:| red; } <p>x</p> rgb(1)", library).isEmpty());
    // Only the two names every page may hold are known without the tables.
    EXPECT_EQ(scan(u"<!DOCTYPE| html>", library).word, u"!DOCTYPE");
}
