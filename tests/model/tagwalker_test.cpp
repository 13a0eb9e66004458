/*
 * Checks how TagWalker steps through markup, backwards and forwards, and how it finds the tag
 * around a position and the end of a tag. Each test builds an in-memory document from a string,
 * puts a walker at a line and column, and compares the tags it reports with an expected list or
 * with exact columns. The walker keeps its state in its own fields: a step fills in the tag's name
 * and place, and the next step goes on from there. The last two tests combine these steps into
 * complete searches, for a matching tag and for an element still open.
 */
#include "model/memoryeditdocument.h"
#include "model/tagwalker.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A document of the text's lines (cut at LF).
class Document : public MemoryEditDocument
{
public:
    // The text after the last LF is a line too, even when it is empty: "a\n" gives two lines and
    // "" gives one. So the document has at least one line, which walk() needs when it starts at
    // the end.
    explicit Document(std::string_view text)
    {
        std::vector<std::u16string> lines;
        size_t start = 0;
        while (true) {
            const size_t end = text.find('\n', start);
            // On the last pass end is npos, so the count is far too large and substr cuts it at
            // the end of the text. A final LF leaves start equal to the text's size, which substr
            // still accepts and answers with an empty piece.
            lines.push_back(utf8ToUtf16(text.substr(start, end - start)));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
        setLines(lines);
    }
};

// A tag as "name", "/name" for an end tag, "name/" for a self-closing one.
std::string describe(const TagWalker &walker)
{
    std::string text = walker.isEndTag() ? "/" : "";
    text += utf16ToUtf8(walker.tagName.view());
    if (walker.isSelfClosing())
        text += "/";
    return text;
}

// The tags stand in the order the walker meets them, so a backwards case lists the last tag of the
// text first.
struct WalkCase
{
    const char *text;
    int32_t line; // -1: start at the end of the document
    int32_t column;
    std::vector<std::string> tags;
};

// Runs a walker from the case's start until it finds no more tags, and returns what describe()
// made of each. A negative line replaces the case's column as well, so the 0 beside a -1 in the
// tables has no effect.
std::vector<std::string> walk(const WalkCase &c, bool backwards)
{
    Document document(c.text);
    int32_t line = c.line;
    int32_t column = c.column;
    if (line < 0) {
        line = document.lineCount() - 1;
        column = document.lineLength(line);
    }
    TagWalker walker(document, line, column);
    std::vector<std::string> tags;
    while (backwards ? walker.previousTag() : walker.nextTag()) {
        tags.push_back(describe(walker));
        if (tags.size() > 20)
            break; // a walker that never ends fails here rather than hanging
    }
    return tags;
}

// Compares names without regard to case. The lengths must be checked first, since the comparison
// covers just the first name's length: without that check "a" would match "abbr".
bool sameName(const StrStoreW &a, const StrStoreW &b)
{
    return a.getLength() == b.getLength() &&
           compareNoCaseN(a.getString(), b.getString(), a.getLength()) == 0;
}

} // namespace

TEST(TagWalker, PreviousTag)
{
    // Column 0 finds the tag in "<p>" but nothing in "x<p>": a '<' at the start position counts,
    // one to its right does not. Markup within comments, CDATA sections, quoted values and the
    // contents of script and style yields no tags, even where a comment spans lines. Names keep
    // the case of the text.
    const WalkCase cases[] = {
        {R"(<p title="a>b" class='c'>text)", -1, 0, {"p"}},
        {"<a><!-- <b> </c> --><d>", -1, 0, {"d", "a"}},
        {"<a><!-- <b>\n</c> \n --><d>", -1, 0, {"d", "a"}},
        {"<!-- only -->", -1, 0, {}},
        {"x<br/>y<br />z<hr\t/>", -1, 0, {"hr/", "br/", "br/"}},
        {"<p>", 0, 0, {"p"}},
        {"x<p>", 0, 0, {}},
        {"<b <i>x", -1, 0, {"i", "b"}},
        {"<a><![CDATA[ <b> ]]></a>", -1, 0, {"/a", "a"}},
        {"<div><script>if (a<b && c>d) x = \"</p>\";</script></div>",
         -1,
         0,
         {"/div", "/script", "script", "div"}},
        {"<STYLE>p>a{}</Style>\n<p>", -1, 0, {"p", "/Style", "STYLE"}},
        {"<p>\"5 > 3\" isn't 'x>y'</p>", -1, 0, {"/p", "p"}},
        {"<!DOCTYPE html><?php if ($a > $b) ?><html>", -1, 0, {"html"}},
        {"<a>\n\n\n<b>\n", -1, 0, {"b", "a"}},
        {"<a:b-1 x=\"/\"><c\n  d='>'\n/>", -1, 0, {"c/", "a:b-1"}},
        {"", -1, 0, {}},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(walk(c, true), c.tags);
    }
}

TEST(TagWalker, NextTag)
{
    // Two results differ from the backwards walk. A '<' followed by a space is reported, with an
    // empty name, and "/>" is not told apart, so the script that closes itself appears as
    // "script"; the <p> after it is still found, not taken for script text. An unfinished "<p"
    // counts as a tag as well.
    const WalkCase cases[] = {
        {"<a href=\"x?a<b\" title='<c>'>t</a>", 0, 0, {"a", "/a"}},
        {"<a><!-- <b>\n</c> --><d>", 0, 0, {"a", "d"}},
        {"<a><![CDATA[<b>\n]]></a>", 0, 0, {"a", "/a"}},
        {"<script>if (a<b) { s = '<p>'; }\n</SCRIPT><p>", 0, 0, {"script", "/SCRIPT", "p"}},
        {"<script src=\"x\"/><p>", 0, 0, {"script", "p"}},
        {"<style media=\"a>b\">p>a{}</style><p>", 0, 0, {"style", "/style", "p"}},
        {"a < b <i>x</i>", 0, 0, {"", "i", "/i"}},
        {"<a>\n\n<b\n>", 0, 3, {"b"}},
        {"<a>\nno tag here", 0, 3, {}},
        {"<p", 0, 0, {"p"}},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(walk(c, false), c.tags);
    }
}

TEST(TagWalker, EnclosingTag)
{
    Document document("<b>text</b> more\n<a\n href='x'>y</div>");
    {
        TagWalker walker(document, 0, 5); // in "text"
        // A failed search must leave the walker where it was, because the next call uses the same
        // object. With kFailOutsideTag a position in text is a failure; with 0 the search goes
        // back to the nearest tag before it, here "<b>".
        EXPECT_FALSE(walker.enclosingTag(TagWalker::kFailOutsideTag));
        EXPECT_EQ(walker.line, 0);
        EXPECT_EQ(walker.position, 5);
        ASSERT_TRUE(walker.enclosingTag(0));
        EXPECT_EQ(describe(walker), "b");
        EXPECT_EQ(walker.tagStartColumn, 0);
        EXPECT_EQ(walker.nameEndColumn, 2);
    }
    {
        TagWalker walker(document, 0, 9); // inside "</b>"
        ASSERT_TRUE(walker.enclosingTag(TagWalker::kFailOutsideTag));
        EXPECT_EQ(describe(walker), "/b");
        EXPECT_EQ(walker.tagStartColumn, 7);
        // The name's end is exclusive: '<' is at 7, '/' at 8 and 'b' at 9, so the name ends at 10,
        // where the '>' stands.
        EXPECT_EQ(walker.nameEndColumn, 10);
    }
    {
        TagWalker walker(document, 2, 6); // in the attribute, two lines below the '<'
        ASSERT_TRUE(walker.enclosingTag(TagWalker::kFailOutsideTag));
        EXPECT_EQ(describe(walker), "a");
        EXPECT_EQ(walker.line, 1);
        EXPECT_EQ(walker.tagStartColumn, 0);
        // The start tag ends on the next line, after the quoted value.
        walker.startColumn = walker.nameEndColumn;
        ASSERT_TRUE(walker.findTagEnd());
        EXPECT_EQ(walker.line, 2);
        EXPECT_EQ(walker.tagEndColumn, 9);
        EXPECT_FALSE(walker.isSelfClosing());
    }
    {
        Document plain("no tags\nat all");
        TagWalker walker(plain, 1, 3);
        EXPECT_FALSE(walker.enclosingTag(0));
        EXPECT_EQ(walker.line, 1); // back where it started
        EXPECT_EQ(walker.position, 3);
        EXPECT_EQ(walker.lineText.view(), u"at all");
        Document lessThanText("1 <2");
        TagWalker lessThan(lessThanText, 0, 4);
        EXPECT_FALSE(lessThan.enclosingTag(0)); // '<' must be followed by a letter or '/'
    }
}

TEST(TagWalker, FindTagEnd)
{
    struct Case
    {
        const char *text;
        int32_t column;
        bool found;
        int32_t line;
        int32_t tagEnd;
        bool selfClosing;
    };
    const Case cases[] = {
        {"<p title=\"a\nb>c\" class=x>", 2, true, 1, 12, false},
        {"<br />", 3, true, 0, 5, true},
        {"<img src='a/'>", 4, true, 0, 13, false},
        {"<p title=\"never closed>", 2, false, 0, -1, false},
        {"<p", 2, false, 0, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Document document(c.text);
        TagWalker walker(document, 0, c.column);
        EXPECT_EQ(walker.findTagEnd(), c.found);
        // The expected line and column of an unsuccessful case are fillers and are not compared.
        if (!c.found)
            continue;
        EXPECT_EQ(walker.line, c.line);
        EXPECT_EQ(walker.tagEndColumn, c.tagEnd);
        EXPECT_EQ(walker.position, c.tagEnd + 1);
        EXPECT_EQ(walker.isSelfClosing(), c.selfClosing);
    }
}

// How Find Matching Tag uses the walker: from an end tag backwards, counting nested
// elements of the same name, to the start tag's name.
TEST(TagWalker, FindsTheMatchingStartTag)
{
    Document document(R"(<DIV id="outer">
  <div class="x>y"><div></div></div>
  <!-- </div> <div> -->
  <script>if (a < b) s = "<div>";</script>
  <div/>
</div>)");
    TagWalker atCaret(document, 5, 3);
    ASSERT_TRUE(atCaret.enclosingTag(0));
    ASSERT_TRUE(atCaret.isEndTag());
    // Starts one column before the '<' of the end tag, because a walk from the '<' itself would
    // report that tag again and count it as nested. The tag is at column 0 here, so the start
    // column is -1.
    TagWalker walker(document, atCaret.line, atCaret.tagStartColumn - 1);
    int depth = 0;
    int maxDepth = 0;
    bool found = false;
    while (!found && walker.previousTag()) {
        if (!sameName(walker.tagName, atCaret.tagName) || walker.isSelfClosing())
            continue;
        if (walker.isEndTag())
            maxDepth = std::max(maxDepth, ++depth);
        else if (depth == 0)
            found = true;
        else
            --depth;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(walker.nameLine, 0);
    EXPECT_EQ(walker.nameStart, 1);
    EXPECT_EQ(maxDepth, 2);

    // And forwards from a start tag's end to its end tag. (Going forwards the walker does
    // not tell "/>", so a self-closing one would count as nested.)
    TagWalker start(document, 1, 4);
    ASSERT_TRUE(start.enclosingTag(0));
    // The search for the tag's end has to begin after the name. It passes the '>' inside
    // class="x>y" and stops at the one in column 18, so the forward walk starts at 19, on the
    // nested <div>.
    start.startColumn = start.nameEndColumn;
    ASSERT_TRUE(start.findTagEnd());
    TagWalker forward(document, start.line, start.tagEndColumn + 1);
    depth = 0;
    found = false;
    while (!found && forward.nextTag()) {
        if (!sameName(forward.tagName, start.tagName))
            continue;
        if (!forward.isEndTag())
            ++depth;
        else if (depth == 0)
            found = true;
        else
            --depth;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(forward.nameLine, 1);
    EXPECT_EQ(forward.nameStart, 32);
}

// How end-tag completion uses the walker: the nearest start tag whose end tag has not come.
TEST(TagWalker, FindsTheElementToClose)
{
    Document document("<ul>\n <li>one</li>\n <li><a href=\"x>y\">two</a> <br/> <!-- <p> -->\n");
    TagWalker walker(document, 2, document.lineLength(2));
    ASSERT_FALSE(walker.enclosingTag(TagWalker::kFailOutsideTag));
    std::vector<std::u16string> closed;
    std::string open;
    while (open.empty() && walker.previousTag()) {
        if (walker.isEndTag()) {
            closed.emplace_back(walker.tagName.view());
        } else if (!walker.isSelfClosing()) {
            auto match = std::find(closed.begin(), closed.end(), walker.tagName.view());
            if (match != closed.end())
                closed.erase(match);
            else
                open = utf16ToUtf8(walker.tagName.view());
        }
    }
    EXPECT_EQ(open, "li");
}
