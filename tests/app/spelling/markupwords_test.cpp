/*
 * Tests the word iterator that the spelling code runs over markup: it yields the words of the
 * visible text and passes over tags, comments, entities and the contents of script and style
 * elements. A helper collects the words of a whole text or of a range, and the last test asks for
 * the unbroken token around a word, which tells addresses from prose.
 */
#include "app/spelling/markupwords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> wordsOf(std::u16string_view text, int32_t start = 0, int32_t end = -1)
{
    // An end of -1 means the end of the text. The iterator cannot tell by itself that a range
    // begins within a tag, so this is worked out from the full text and passed in.
    MarkupWords words(text, start, end, MarkupWords::isInsideTag(text, start));
    std::vector<std::u16string> found;
    TextWord word;
    while (words.next(word))
        found.emplace_back(text.substr(static_cast<size_t>(word.offset),
                                       static_cast<size_t>(word.length)));
    return found;
}

using Words = std::vector<std::u16string>;

} // namespace

TEST(MarkupWords, PassesOverMarkup)
{
    struct Case
    {
        std::u16string_view text;
        Words words;
    };
    // An entity ends a word, so "&#233;t" leaves only "t". A bare & or < before a space is plain
    // text, a > inside a quoted attribute does not close the tag, and an unclosed tag swallows the
    // rest.
    const Case cases[] = {
        {u"", {}},
        {u"<html><body></body></html>", {}},
        {u"<p>Helo wrld</p>", {u"Helo", u"wrld"}},
        {u"<p class=\"speling\" title='a > b'>ok</p>", {u"ok"}},
        {u"<spelingtag>x</spelingtag>", {u"x"}},
        {u"a &amp; b &#233;t &nbsp;c", {u"a", u"b", u"t", u"c"}},
        {u"fish & chips", {u"fish", u"chips"}},
        {u"<!-- komment <p> -->text", {u"text"}},
        {u"<script>var wrdz = 1;</script>after", {u"after"}},
        {u"<STYLE>p { colr: red }</STYLE>x", {u"x"}},
        {u"don't stop'", {u"don't", u"stop"}},
        {u"a < b and c", {u"a", u"b", u"and", u"c"}},
        {u"h1 utf8 2024", {u"h1", u"utf8", u"2024"}},
        {u"<p>caf\u00e9 na\u00efve</p>", {u"caf\u00e9", u"na\u00efve"}},
        {u"unclosed <a href=\"x", {u"unclosed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(wordsOf(c.text), c.words);
    }
}

TEST(MarkupWords, RangesAndStartsInsideTags)
{
    const std::u16string text = u"<p title=\"one two\">three four</p>";
    EXPECT_EQ(wordsOf(text, 3), Words({u"three", u"four"})) << "starts inside the tag";
    // "three" takes up the offsets 19 to 23, so the end 24 is exclusive.
    EXPECT_EQ(wordsOf(text, 19, 24), Words({u"three"}));
    EXPECT_TRUE(MarkupWords::isInsideTag(text, 5));
    EXPECT_FALSE(MarkupWords::isInsideTag(text, 20));
}

TEST(MarkupWords, OverlongRunsAreNoWords)
{
    // The run is dropped whole, not cut into shorter words, and the iterator goes on behind it.
    std::u16string text(100000, u'a');
    text += u" real";
    EXPECT_EQ(wordsOf(text), Words({u"real"}));
}

TEST(MarkupWords, TokenAroundAWordForAddresses)
{
    const std::u16string text = u"see http://example.com/page and <b>me@example.org</b>";
    MarkupWords words(text);
    TextWord word;
    std::vector<std::u16string> tokens;
    while (words.next(word))
        tokens.emplace_back(words.tokenAround(word));
    ASSERT_GE(tokens.size(), 3u);
    // The second word is only the "http" of the address, but its token reaches to the next spaces.
    // The mail address below stops at the tags instead.
    EXPECT_EQ(tokens[1], u"http://example.com/page");
    EXPECT_EQ(tokens.back(), u"me@example.org");
}
