/*
 * Checks the text tools, the enclosing of lines and the tag helpers against tables of cases. A
 * text tool takes a UTF-16 view and gives back new text with a count, and both are compared. The
 * tag finders work on a MemoryEditDocument with a line and column counted from 0, and answer with
 * a position or name, or with a message that says why there is none.
 */
#include "mainwindow/charactertools.h"
#include "mainwindow/linetools.h"
#include "mainwindow/markuptools.h"
#include "model/memoryeditdocument.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <string>

namespace {

// The length is passed along, so the view needs no terminating zero.
std::string u8(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

// The tool is a plain function pointer that takes the text alone, so tools with a further
// parameter are wrapped by the functions above the tests to fix it.
struct ToolCase
{
    const char *name;
    TextToolResult (*tool)(std::u16string_view);
    std::u16string_view in;
    std::u16string_view out;
    // What is counted depends on the tool: characters for removeWhitespace, changed lines for
    // trimLineEnds, replaced breaks for joinLines.
    uint32_t count;
};

TextToolResult allBlank(std::u16string_view text) { return removeBlankLines(text, false); }
TextToolResult extraBlank(std::u16string_view text) { return removeBlankLines(text, true); }
TextToolResult allReferences(std::u16string_view text)
{
    return encodeCharacterReferences(text, false);
}
TextToolResult nonAsciiReferences(std::u16string_view text)
{
    return encodeCharacterReferences(text, true);
}

} // namespace

TEST(SelectionTools, TextToolsCountWhatTheyChange)
{
    // The first case has six breaks and so five empty lines between a and b; one stays and 4 are
    // counted. removeDoubleLineBreaks counts pairs: four breaks become two and two become one,
    // which makes 3. An emoji is two UTF-16 units but gives a single reference.
    const ToolCase cases[] = {
        {"five empty lines leave one", extraBlank, u"a\n\n\n\n\n\nb", u"a\n\nb", 4},
        {"no blank line to remove", allBlank, u"a\nb\n", u"a\nb\n", 0},
        {"blank lines go", allBlank, u"a\n\n\nb\n\n", u"a\nb\n", 3},
        {"a line of blanks is not empty", allBlank, u"a\n  \nb", u"a\n  \nb", 0},
        {"double breaks halve", removeDoubleLineBreaks, u"a\n\n\n\nb\n\nc", u"a\n\nb\nc", 3},
        {"duplicates go, empties stay", removeDuplicateLines, u"a\nb\na\n\n\n", u"a\nb\n\n\n", 1},
        {"case makes lines differ", removeDuplicateLines, u"A\na\nA", u"A\na", 1},
        {"join keeps the final break", joinLines, u"a\nb\nc\n", u"a b c\n", 2},
        {"nothing to join", joinLines, u"abc\n", u"abc\n", 0},
        {"line ends trimmed, blank lines kept", trimLineEnds, u"a \t\n\n  \nb", u"a\n\n\nb", 2},
        {"no trailing white space", trimLineEnds, u"a\nb", u"a\nb", 0},
        {"white space goes", removeWhitespace, u" a\tb\nc ", u"abc", 4},
        {"lower case counts upper", toLowerCaseCounted, u"AbC \u00c9", u"abc \u00e9", 3},
        {"upper case counts lower", toUpperCaseCounted, u"AbC", u"ABC", 1},
        {"nothing to lower", toLowerCaseCounted, u"abc 1", u"abc 1", 0},
        {"invert case", invertCase, u"aB1", u"Ab1", 2},
        {"ampersand first, quotes stay", escapeMarkupCharacters, u"&lt; \"<b>\"",
         u"&amp;lt; \"&lt;b&gt;\"", 3},
        {"every character a reference", allReferences, u"A\n", u"&#65;&#10;", 2},
        {"ASCII stays", nonAsciiReferences, u"plain", u"plain", 0},
        {"one reference beyond the BMP", nonAsciiReferences, u"\U0001F600\u00e9",
         u"&#128512;&#233;", 2},
        {"references decode", decodeCharacterReferences, u"&amp; &#x41; &#128512; &eacute; &amp",
         u"& A \U0001F600 \u00e9 &amp", 4},
        {"bad references stay as written", decodeCharacterReferences,
         u"&#0; &#x110000; &#99999999999; &#xD800; &nosuch;",
         u"&#0; &#x110000; &#99999999999; &#xD800; &nosuch;", 0},
    };
    for (const ToolCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TextToolResult result = c.tool(c.in);
        EXPECT_EQ(u8(result.text), u8(c.out));
        EXPECT_EQ(result.count, c.count);
    }
}

TEST(SelectionTools, CapitalizeLeavesWordsThatStartOtherwise)
{
    // A word that starts with a letter gets it raised and the rest lowered; (wORD) starts with a
    // bracket and stays as it is. A tab separates words as a space does.
    EXPECT_EQ(u8(capitalizeWords(u"hELLO wORLD (wORD) 3d\tx")), "Hello World (wORD) 3d\tX");
}

// The duplicate removal keeps the first of each line in order on a large selection.
TEST(SelectionTools, DuplicatesOfManyLinesKeepTheFirstInOrder)
{
    std::u16string text;
    for (int i = 0; i < 200000; ++i)
        text += u"line " + QString::number(i % 1000).toStdU16String() + u"\n";
    const TextToolResult result = removeDuplicateLines(text);
    // The 200000 lines hold 1000 different ones, 200 times each, so 199000 go.
    EXPECT_EQ(result.count, 199000u);
    EXPECT_TRUE(result.text.starts_with(u"line 0\nline 1\nline 2\n"));
    EXPECT_TRUE(result.text.ends_with(u"line 999\n"));
}

TEST(SelectionTools, EncloseLines)
{
    // count is the number of lines enclosed and lines the number seen, empty ones included, though
    // a final break opens no further line: a, an empty line and b give 2 and 3. With endOnly a
    // single tag follows the line, and xhtml chooses the form with the slash.
    struct Case
    {
        std::u16string_view in;
        std::u16string_view name;
        bool endOnly;
        bool xhtml;
        std::u16string_view out;
        uint32_t count;
        uint32_t lines;
    };
    const Case cases[] = {
        {u"a\n\nb\n", u"li", false, false, u"<li>a</li>\n\n<li>b</li>\n", 2, 3},
        {u"a\nb", u"p", false, false, u"<p>a</p>\n<p>b</p>", 2, 2},
        {u"a\n\nb", u"br", true, true, u"a<br />\n\nb<br />", 2, 3},
        {u"a\nb\n", u"br", true, false, u"a<br>\nb<br>\n", 2, 2},
        {u"x", u"", false, false, u"<>x</>", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.in));
        uint32_t lines = 0;
        const TextToolResult result = encloseLines(c.in, c.name, c.endOnly, c.xhtml, lines);
        EXPECT_EQ(u8(result.text), u8(c.out));
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SelectionTools, EndTagCompletion)
{
    // Decides which names get an end tag: span is refused here, and p-x is looked up as a whole,
    // not as p.
    const auto known = [](std::u16string_view name) { return name == u"p" || name == u"div"; };
    struct Case
    {
        std::u16string_view before;
        std::u16string_view completion; // empty: none
    };
    const Case cases[] = {
        {u"<p", u"</p>"},           {u"x <div class=\"a\"", u"</div>"}, {u"<br /", u""},
        {u"<p /  ", u""},           {u"<!-- c --", u""},                {u"</p", u""},
        {u"<span", u""},            {u"<p-x", u""},                     {u"no tag", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.before));
        const std::optional<std::u16string> completion = endTagCompletion(c.before, known);
        EXPECT_EQ(u8(completion.value_or(u"")), u8(c.completion));
    }
}

TEST(SelectionTools, FindMatchingTag)
{
    MemoryEditDocument document;
    document.setText(u"<div>\n<div><div></div></div>\n<div></div>\n</div>\n<br/>\n<p>");
    struct Case
    {
        int32_t line;
        int32_t column;
        std::string message;
        int32_t foundLine;
        int32_t foundColumn;
    };
    const Case cases[] = {
        {3, 2, "Found possible matching start tag - <div> - skipped 2 contained \"div\" elements.",
         0, 1},
        {0, 2, "Found possible matching end tag - </div> - skipped 2 contained \"div\" elements.",
         3, 2},
        {2, 2, "Found possible matching end tag - </div>", 2, 7},
        {4, 2, "This tag has no end tag. It is in the form <br ... />", -1, -1},
        {5, 2, "Can't find matching </p> end tag - reached end of document.", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const MatchingTag match = findMatchingTag(document, c.line, c.column);
        EXPECT_EQ(u8(match.message), c.message);
        EXPECT_EQ(match.line, c.foundLine);
        EXPECT_EQ(match.column, c.foundColumn);
    }
    MemoryEditDocument plain;
    plain.setText(u"no tags > here");
    EXPECT_EQ(u8(findMatchingTag(plain, 0, 10).message), "Can't find tag to search for.");
}

TEST(SelectionTools, AutoEndTagClosesTheOpenElement)
{
    // Passes over br as an element without an end tag. It accepts img, yet that case still answers
    // div, because the tag closes itself with a slash.
    const auto takesEndTag = [](std::u16string_view name) { return name != u"br"; };
    struct Case
    {
        std::u16string_view text; // the caret at its end
        bool slashTyped;
        std::string result; // the name, or the message
    };
    // Script content is not read as tags, so the less-than sign in the condition opens nothing and
    // div is the element left open. The name comes back as the text spells it, so P stays upper
    // case.
    const Case cases[] = {
        {u"<p>text<br>", false, "p"},
        {u"<ul><li>a</li><li>b", false, "li"},
        {u"<div><p>a</p><img src=x/>", false, "div"},
        {u"<div><script>if (a</b) x();</script>", false, "div"},
        {u"<P>a</", true, "P"},
        {u"<p>a</", false, "p"},
        {u"<p class=\"", false, "The caret cannot be in a tag when auto-inserting end tags."},
        {u"<br>text", false, "Unable to auto-insert end tag. Can a valid end tag be here?"},
        {u"<ul>\n</", true, "ul"},
        {u"<ul>\n</", false, "ul"},
        {u"<ol>\n<li>a\n</li>\n", false, "ol"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.text));
        MemoryEditDocument document;
        document.setText(c.text);
        const size_t lastBreak = c.text.rfind(u'\n');
        const int32_t line = int32_t(std::count(c.text.begin(), c.text.end(), u'\n'));
        const int32_t column = int32_t(
            lastBreak == std::u16string_view::npos ? c.text.size() : c.text.size() - lastBreak - 1);
        const AutoEndTag found =
            findAutoEndTag(document, line, column, c.slashTyped, takesEndTag);
        EXPECT_EQ(found.found ? u8(found.name) : u8(found.message), c.result);
    }
}

// A 20 MB line with no tag answers without freezing: each walk reads a line once.
TEST(SelectionTools, HugeLineAnswers)
{
    MemoryEditDocument document;
    std::u16string line(20 * 1000 * 1000, u'x');
    document.setText(line);
    const int32_t end = int32_t(line.size());
    EXPECT_EQ(u8(findMatchingTag(document, 0, end).message), "Can't find tag to search for.");
    // The predicate accepts every name, so the negative answer comes from the text, which holds no
    // tag.
    EXPECT_FALSE(findAutoEndTag(document, 0, end, false, [](std::u16string_view) { return true; })
                     .found);
}
