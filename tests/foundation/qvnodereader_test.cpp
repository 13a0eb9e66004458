/*
 * Checks that text in an XML-like format becomes the expected tokens, node trees and error
 * records. The first tests drive the cursor alone; the later ones build trees from a string, a
 * file on disk or the lines of a file store. A load answers with a number: 2 when the input was
 * read to its end, 0 after a single node, 1 at a stray end tag and a negative value on failure.
 * The tests check that number together with the children that were kept and the error recorded in
 * the node.
 */
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "foundation/qvnodereadcursor.h"
#include "nodetree_testutil.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using NodeType = QvNodeClassW::NodeType;

namespace {

// With both flags the target node acts as a nameless container: a declaration at the start is
// accepted, and the top-level nodes become its children until the input ends.
constexpr int kAsFile = QvNodeClassW::kReadDocumentStart | QvNodeClassW::kReadToEnd;

// Reads a single node from the start of the text, as the reader reads one element.
int readOne(QvNodeClassW &node, std::u16string_view text, int flags = 0)
{
    QvNodeReadCursor cursor(text);
    // Without kReadToEnd the result lands in node itself and not in a child, so a test can inspect
    // the code and the errors of the very element that failed.
    return node.loadNodeTree(cursor, flags | QvNodeClassW::kReadDocumentStart);
}

} // namespace

TEST(QvNodeReadCursor, TokensOfAStartTag)
{
    QvNodeReadCursor cursor(u"<h1 class='a b'>");
    EXPECT_EQ(u8(cursor.readToken(true)), "<");
    EXPECT_EQ(u8(cursor.readToken(true)), "h1");
    EXPECT_EQ(u8(cursor.readToken(true)), "class");
    // Name mode is switched off after the attribute name, because a value follows other word rules
    // than a name.
    EXPECT_EQ(u8(cursor.readToken(false)), "=");
    // The quotes are left out of the token but are consumed, which is why the cursor already
    // stands on the closing bracket.
    EXPECT_EQ(u8(cursor.readToken(false)), "a b");
    EXPECT_EQ(cursor.currentChar(), u'>');
    EXPECT_EQ(u8(cursor.readToken(true)), ">");
    // The end of the input shows as an empty token, not as a failure.
    EXPECT_EQ(u8(cursor.readToken(true)), "");
    EXPECT_TRUE(cursor.isAtEnd());
}

TEST(QvNodeReadCursor, WordsByMode)
{
    struct Case
    {
        std::u16string_view text;
        bool nameMode;
        const char *token;
        int column; // 1-based column after the token
    };
    // In name mode a colon belongs to the word but a digit cannot begin one, so "1abc" yields only
    // "1"; in value mode it is the reverse. Line breaks inside quotes become spaces, and the
    // column then counts on the last line: end and its quote are four characters, hence column 5.
    // An unclosed quote runs to the end of the text.
    const Case cases[] = {
        {u"foo:bar", false, "foo", 4},
        {u"foo:bar", true, "foo:bar", 8},
        {u"1abc", true, "1", 2},
        {u"1abc", false, "1abc", 5},
        {u"c.d", false, "c", 2},
        {u".d", true, ".", 2},
        {u"\u00e9t\u00e9-x y", true, "\u00e9t\u00e9-x", 6},
        {u"\"open\nnext\nend\" x", true, "open next end", 5},
        {u"'never closed\nrest", true, "never closed rest", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.text));
        QvNodeReadCursor cursor(c.text);
        EXPECT_EQ(u8(cursor.readToken(c.nameMode)), c.token);
        EXPECT_EQ(cursor.columnNumber(), c.column);
    }
}

TEST(QvNodeReader, DeclarationAndWhitespaceOnly)
{
    QvNodeClassW root;
    // White space before the declaration does not hinder it, and the blank lines around it leave
    // no text nodes.
    EXPECT_EQ(root.loadNodeTreeFromText(u"  \n<?xml version=\"1.0\"?>  \n\n\t\n", kAsFile), 2);
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(root.errors(), nullptr);

    QvNodeClassW empty;
    // An empty text counts as fully read, with the same result as one that holds only a
    // declaration.
    EXPECT_EQ(empty.loadNodeTreeFromText(u"", kAsFile), 2);
    EXPECT_EQ(empty.childCount(), 0u);
}

TEST(QvNodeReader, DeclarationWithoutEndOnItsLine)
{
    QvNodeClassW root;
    // The declaration has to close on the line where it began. Here the break comes first, so
    // reading stops with -4 and the element a is not reached.
    EXPECT_EQ(root.loadNodeTreeFromText(u"<?xml version=\"1.0\"\n?><a/>", kAsFile), -4);
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(root.errors()->getCode(), 2004120702); // the container notes it, the reader not

    QvNodeClassW node;
    EXPECT_EQ(readOne(node, u"<?xml version=\"1.0\"\n?><a/>"), -4);
    EXPECT_EQ(node.errors(), nullptr);
}

TEST(QvNodeReader, IndentedElementKeepsLayoutAsText)
{
    QvNodeClassW root;
    ASSERT_EQ(root.loadNodeTreeFromText(u"<a>\n  <b x=\"1\"/>\n  <c>t</c>\n</a>\n", kAsFile), 2);
    // The line break after the end tag of a makes no second child.
    ASSERT_EQ(root.childCount(), 1u);
    const QvNodeClassW &a = *root.child(0);
    EXPECT_EQ(tagName(a), "a");
    // The children are a text, b, a text, c and a text. Code that looks up elements by index has
    // to count the layout texts too.
    ASSERT_EQ(a.childCount(), 5u);
    // A line break makes a text MultiLineText even if it is white space only; the t inside c has
    // none and stays OneLineText.
    EXPECT_EQ(a.child(0)->type(), NodeType::MultiLineText);
    EXPECT_EQ(textOf(*a.child(0)), "\n  ");
    EXPECT_EQ(tagName(*a.child(1)), "b");
    EXPECT_EQ(u8(a.child(1)->getAttributeValue(u"x", 1)->view()), "1");
    EXPECT_EQ(textOf(*a.child(2)), "\n  ");
    EXPECT_EQ(tagName(*a.child(3)), "c");
    ASSERT_EQ(a.child(3)->childCount(), 1u);
    EXPECT_EQ(a.child(3)->child(0)->type(), NodeType::OneLineText);
    EXPECT_EQ(textOf(*a.child(3)->child(0)), "t");
    EXPECT_EQ(textOf(*a.child(4)), "\n"); // the end tag stands at the start of its line
}

TEST(QvNodeReader, ElementsAndAttributes)
{
    struct Case
    {
        std::u16string_view text;
        const char *tag;
        const char *attribute;
        const char *value; // nullptr: no such attribute
        const char *child; // text of the first child, nullptr: none
    };
    // Entities are decoded once, so an escaped ampersand followed by lt; stays a visible entity,
    // and an unknown name such as &nosuch; is kept as written. In the case with two closing
    // brackets after the equals sign, the first is taken as the value of b and the second closes
    // the tag.
    const Case cases[] = {
        {u"<h1>x</h1>", "h1", "", nullptr, "x"},
        {u"<a b='x\ny'/>", "a", "b", "x y", nullptr},
        {u"<a b=\"x&amp;y\" />", "a", "b", "x&y", nullptr},
        {u"<a b=c-1>&amp;lt;</a>", "a", "b", "c-1", "&lt;"},
        {u"<a\n b\n =\n '1'\n>t&#65;&#x42;&nosuch;</a >", "a", "b", "1", "tAB&nosuch;"},
        {u"< a b=>>x</a>", "a", "b", ">", "x"},
        {u"<a b=\"&eacute;\">&copy;</a>", "a", "b", "\u00e9", "\u00a9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.text));
        QvNodeClassW root;
        ASSERT_EQ(root.loadNodeTreeFromText(c.text, kAsFile), 2) << errorMessage(root);
        ASSERT_EQ(root.childCount(), 1u);
        const QvNodeClassW &node = *root.child(0);
        EXPECT_EQ(tagName(node), c.tag);
        const std::u16string attribute = utf8ToUtf16(c.attribute);
        const StrStoreW *value =
            node.getAttributeValue(attribute.c_str(), static_cast<int>(attribute.size()));
        // A null value expects the attribute to be absent, which is not the same as an attribute
        // with an empty value.
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr);
        } else {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(u8(value->view()), c.value);
        }
        if (c.child == nullptr) {
            EXPECT_EQ(node.childCount(), 0u);
        } else {
            ASSERT_GE(node.childCount(), 1u);
            EXPECT_EQ(textOf(*node.child(0)), c.child);
        }
    }
}

TEST(QvNodeReader, CommentsAndCData)
{
    QvNodeClassW root;
    ASSERT_EQ(root.loadNodeTreeFromText(u"<r><!--x--><!----><![CDATA[a<b>&amp;]]>"
                                        u"<!-- one\ntwo\n--><![CDATA[\nc]]></r>",
                                        kAsFile),
              2);
    const QvNodeClassW &r = *root.child(0);
    // Neighbouring comments and CDATA sections stay separate nodes, and even an empty comment gets
    // its own.
    ASSERT_EQ(r.childCount(), 5u);
    struct Expect
    {
        NodeType type;
        uint32_t flags;
        const char *text;
    };
    // The type depends on line breaks in the content, the flag on the kind of markup. The opening
    // and closing marks are not part of the text, and CDATA keeps its entities undecoded.
    const Expect expected[] = {
        {NodeType::OneLineText, QvNodeClassW::kComment, "x"},
        {NodeType::OneLineText, QvNodeClassW::kComment, ""},
        {NodeType::OneLineText, QvNodeClassW::kCData, "a<b>&amp;"},
        {NodeType::MultiLineText, QvNodeClassW::kComment, " one\ntwo\n"},
        {NodeType::MultiLineText, QvNodeClassW::kCData, "\nc"},
    };
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.child(i)->type(), expected[i].type);
        EXPECT_EQ(r.child(i)->flags(), expected[i].flags);
        EXPECT_EQ(textOf(*r.child(i)), expected[i].text);
    }
}

TEST(QvNodeReader, DropTextFlag)
{
    QvNodeClassW root;
    // The flag drops every plain text, not just layout: x and y go along with the white space, so
    // b moves up to index 0.
    ASSERT_EQ(
        root.loadNodeTreeFromText(u"<a> x <b/>\n y\n</a>", kAsFile | QvNodeClassW::kReadDropText),
        2);
    const QvNodeClassW &a = *root.child(0);
    ASSERT_EQ(a.childCount(), 1u);
    EXPECT_EQ(tagName(*a.child(0)), "b");
}

TEST(QvNodeReader, ErrorsWithCodesMessagesAndLines)
{
    struct Case
    {
        std::u16string_view text;
        int result;          // of reading the first node
        int32_t code;        // last error recorded in that node
        const char *message; // its whole error message
    };
    // An unquoted value ends at a dot, so b gets c, and the dot is then read as the next attribute
    // name, which lacks its equals sign. A DOCTYPE fails the same way, because the exclamation
    // mark is taken as the tag name. End tags are compared by case, so A does not close a, and the
    // line reported is that of the end tag.
    const Case cases[] = {
        {u"<a b=c.d>", -7, 2004120705,
         "QvNodeClassW::loadNodeTree(): missing '=' for attribute \".\" for tag \"a\" near/on "
         "line 1"},
        {u"<!DOCTYPE html>", -7, 2004120705,
         "QvNodeClassW::loadNodeTree(): missing '=' for attribute \"DOCTYPE\" for tag \"!\" "
         "near/on line 1"},
        {u"<a / x>", 0, 2004120703,
         "QvNodeClassW::loadNodeTree(): missing '>' after '/' near/on line 1"},
        {u"<a>\n\n</A>", -3, 2002071602,
         "QvNodeClassW::loadNodeTree(): found misplaced end tag for \"A\" near/on line 3 - end "
         "tag for \"a\" should come first"},
        {u"<a></a", -3, 2002071603,
         "QvNodeClassW::loadNodeTree(): '>' for end tag not found where expected"},
        {u"<a><b/>\n", -6, 2004120704,
         "QvNodeClassW::loadNodeTree(): ran into end of file before end tag for \"a\"."},
        {u"<!-- x\ny", -8, 2004120900, "QvNodeClassW::loadNodeTree(): missing '-->' after '<!--'"},
        {u"<![CDATA[x", -9, 2004120901,
         "QvNodeClassW::loadNodeTree(): missing ']]>' after '<![CDATA['"},
        {u"<a><b>\n</c></a>", -2, 2002071604,
         "2002071602: QvNodeClassW::loadNodeTree(): found misplaced end tag for \"c\" near/on "
         "line 2 - end tag for \"b\" should come first; QvNodeClassW::loadNodeTree(): failed "
         "for a child node"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.text));
        QvNodeClassW node;
        // The result and the recorded error are independent: a slash without its bracket records
        // 2004120703 yet returns 0, so a caller that looks at the result alone misses it.
        EXPECT_EQ(readOne(node, c.text), c.result);
        // Stops here if nothing was recorded, since the next line dereferences the pointer.
        ASSERT_NE(node.errors(), nullptr);
        EXPECT_EQ(node.errors()->getCode(), c.code);
        // Errors are chained: an earlier one carries its code in front, while the last one's code
        // comes from getCode(). In the final case b fails with 2002071602, then its parent adds
        // 2002071604 for the failed child and returns -2.
        EXPECT_EQ(errorMessage(node), c.message);
    }
}

TEST(QvNodeReader, SlashWithoutCloseEndsElementAndReadsOn)
{
    QvNodeClassW root;
    EXPECT_EQ(root.loadNodeTreeFromText(u"<a / x>rest", kAsFile), 2);
    ASSERT_EQ(root.childCount(), 2u);
    EXPECT_EQ(tagName(*root.child(0)), "a");
    EXPECT_EQ(root.child(0)->childCount(), 0u);
    EXPECT_EQ(root.child(0)->errors()->getCode(), 2004120703);
    // The token x is used up by the check for the bracket after the slash, so reading goes on at
    // the bracket itself, which begins the next text. The last line gains a break although the
    // input has none.
    EXPECT_EQ(textOf(*root.child(1)), ">rest\n");
}

TEST(QvNodeReader, FailedChildKeepsEarlierNodes)
{
    QvNodeClassW root;
    // The end tag of d makes b fail, r then fails for its child, and the container passes on the
    // -2.
    const int result = root.loadNodeTreeFromText(u"<r><a/><b><c/></d></b></r>", kAsFile);
    EXPECT_EQ(result, -2);
    // The top-level element that failed is dropped; the container records why.
    EXPECT_EQ(root.childCount(), 0u);
    EXPECT_EQ(root.errors()->getCode(), 2004120702);

    QvNodeClassW r;
    EXPECT_EQ(readOne(r, u"<r><a/><b><c/></d></b></r>"), -2);
    // Reading straight into r leaves what was read in place, even the incomplete b, so the result
    // must be checked before such a tree is used as whole.
    ASSERT_EQ(r.childCount(), 2u); // a, and b with its child c
    EXPECT_EQ(tagName(*r.child(1)), "b");
    EXPECT_EQ(r.child(1)->childCount(), 1u);
}

TEST(QvNodeReader, StrayEndTagAtTopLevel)
{
    QvNodeClassW root;
    // The end tag matches no open element. Reading stops there with 1, which is not negative: a is
    // kept and c stays unread.
    EXPECT_EQ(root.loadNodeTreeFromText(u"<a/></b><c/>", kAsFile), 1);
    ASSERT_EQ(root.childCount(), 1u);
    EXPECT_EQ(tagName(*root.child(0)), "a");
    EXPECT_EQ(root.errors()->getCode(), 2004120702);
    EXPECT_EQ(errorMessage(root), "loadNodeTreeAsChildren(): error loading child");
}

TEST(QvNodeReader, NestingDepthIsCapped)
{
    // Closes every element it opens, so that nothing but the depth can make the read fail.
    auto nested = [](int depth) {
        std::u16string text;
        for (int i = 0; i < depth; ++i)
            text += u"<e>";
        for (int i = 0; i < depth; ++i)
            text += u"</e>";
        return text;
    };
    QvNodeClassW fits;
    EXPECT_EQ(fits.loadNodeTreeFromText(nested(QvNodeClassW::kMaxNestingDepth), kAsFile), 2);
    EXPECT_EQ(fits.childCount(), 1u);

    QvNodeClassW tooDeep;
    // One level too many. The error arises in the innermost element and travels up as a failed
    // child, so the whole top-level element is dropped.
    EXPECT_EQ(tooDeep.loadNodeTreeFromText(nested(QvNodeClassW::kMaxNestingDepth + 1), kAsFile),
              -2);
    EXPECT_EQ(tooDeep.childCount(), 0u);
    // The message is searched and not compared whole, because the errors of the enclosing levels
    // are chained to it.
    EXPECT_NE(errorMessage(tooDeep).find("2026121201: QvNodeClassW::loadNodeTree(): elements "
                                         "nested deeper than 1000 levels near/on line 1"),
              std::string::npos);

    // Far deeper input than the stack could take ends the same way.
    std::u16string hostile;
    // The limit has to be checked on the way down. A check made after the children were read would
    // come too late for this text.
    for (int i = 0; i < 200000; ++i)
        hostile += u"<e>";
    QvNodeClassW root;
    EXPECT_EQ(root.loadNodeTreeFromText(hostile, kAsFile), -2);
    EXPECT_EQ(root.childCount(), 0u);
}

TEST(QvNodeReader, FromFileDecodesAndReportsMissingFile)
{
    const TempFolder temp; // the test binaries run side by side
    const std::string path = temp.file("nodetree_reader_test.xml");
    {
        // The enclosing block closes the stream before the load, so that the buffered bytes are in
        // the file.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"\xC3\xA9\">"
               "\xE2\x82\xAC</r>\r\n";
    }
    QvNodeClassW root;
    // kReadDocumentStart is not passed, yet the mark and the declaration are skipped and r is the
    // first child: loading from a file sees to the document start itself.
    EXPECT_EQ(root.loadNodeTreeFromFile(StrStoreW(utf8ToUtf16(path)), QvNodeClassW::kReadToEnd), 2);
    ASSERT_GE(root.childCount(), 1u);
    EXPECT_EQ(u8(root.child(0)->getAttributeValue(u"v", 1)->view()), "\xC3\xA9");
    EXPECT_EQ(textOf(*root.child(0)->child(0)), "\xE2\x82\xAC");

    {
        std::ofstream out(path, std::ios::binary);
        out << "<r v=\"\xE9\"/>"; // not UTF-8: the system code page
    }
    QvNodeClassW ansi;
    EXPECT_EQ(ansi.loadNodeTreeFromFile(StrStoreW(utf8ToUtf16(path)), QvNodeClassW::kReadToEnd), 2);
    // Holds where the system code page maps the byte E9 to this letter, as 1252 does.
    EXPECT_EQ(u8(ansi.child(0)->getAttributeValue(u"v", 1)->view()), "\xC3\xA9");
    std::remove(path.c_str());

    QvNodeClassW missing;
    // The file was removed above, so the same path now serves as the missing one.
    EXPECT_EQ(missing.loadNodeTreeFromFile(StrStoreW(utf8ToUtf16(path)), 2), -100);
}

TEST(QvNodeReader, FromFileStoreLinesAndCursor)
{
    FileStoreW file;
    StrStoreW *text = new StrStoreW(u"<a x='1'>\n t\n</a>\n<b/>");
    file.addLine(&text, 0);
    // Reading begins at the store's own cursor, so it is put on the first line and column.
    file.setCursor(1, 1);
    QvNodeClassW first;
    ASSERT_EQ(first.loadNodeTree(file, 0), 0);
    EXPECT_EQ(tagName(first), "a");
    EXPECT_EQ(textOf(*first.child(0)), "\n t\n");
    // The file's cursor stands where reading stopped: the next node follows.
    EXPECT_EQ(file.getCursor().line, 3);
    QvNodeClassW rest;
    ASSERT_EQ(rest.loadNodeTree(file, QvNodeClassW::kReadToEnd), 2);
    ASSERT_EQ(rest.childCount(), 2u);
    EXPECT_EQ(textOf(*rest.child(0)), "\n");
    EXPECT_EQ(tagName(*rest.child(1)), "b");
}

// A list of many elements was held whole as a tree while it was read; with a sink each child
// of a top-level element is handed over once read, and only what the sink gives back stays.
TEST(QvNodeReader, SinkTakesEachChildOfTopLevelElementsAsItIsRead)
{
    // Keeps only elements named keep. The child arrives by unique_ptr, so returning it gives it
    // back to the tree and returning null lets it be destroyed; the record therefore holds strings
    // and no pointers.
    class Recorder : public QvNodeChildSink
    {
    public:
        std::unique_ptr<QvNodeClassW> takeChild(const QvNodeClassW &parent,
                                                std::unique_ptr<QvNodeClassW> child) override
        {
            // Texts come through here as well. Dropping them is what leaves keep as the only child
            // of list.
            if (!child->isTag())
                return nullptr;
            // The parent's start tag is read, and the children kept so far are in place.
            taken.push_back(tagName(parent) + ">" + tagName(*child) + ":" +
                            std::to_string(child->childCount()) + ":" +
                            std::to_string(parent.childCount()));
            return tagName(*child) == "keep" ? std::move(child) : nullptr;
        }
        std::vector<std::string> taken;
    };
    const std::u16string_view text = u"<?xml version=\"1.0\"?>\n<list v=\"8\">\n <t a=\"1\"/>\n"
                                     u" <keep/>\n <t><fiec/></t>\n</list>\n<other><t/></other>\n";
    QvNodeClassW document;
    QvNodeReadCursor cursor(text, true);
    Recorder sink;
    EXPECT_EQ(document.loadNodeTree(cursor, kAsFile, sink), 2);
    // An entry holds parent, child, the child's own children and the children its parent has kept
    // so far. The second t shows 1:1, since it arrives complete with its fiec and keep was
    // retained before it. The top-level elements and fiec are not offered themselves.
    EXPECT_EQ(sink.taken, (std::vector<std::string>{"list>t:0:0", "list>keep:0:0", "list>t:1:1",
                                                    "other>t:0:0"}));
    const QvNodeClassW *list = document.findChildTag(u"list", QvNodeClassW::kExact);
    const QvNodeClassW *other = document.findChildTag(u"other", QvNodeClassW::kExact);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(list->getAttributeInt(u"v", QvNodeClassW::kExact), 8);
    ASSERT_EQ(list->childCount(), 1u);
    EXPECT_EQ(tagName(*list->child(0)), "keep");
    EXPECT_EQ(other->childCount(), 0u);

    // A failure among the children reads as it does without a sink.
    const std::u16string_view broken = u"<r><a/><b><c/></d></b></r>";
    QvNodeClassW whole, streamed;
    QvNodeReadCursor wholeCursor(broken), streamedCursor(broken);
    EXPECT_EQ(whole.loadNodeTree(wholeCursor, kAsFile), -2);
    EXPECT_EQ(streamed.loadNodeTree(streamedCursor, kAsFile, sink), -2);
    EXPECT_EQ(errorMessage(streamed), errorMessage(whole));
    EXPECT_EQ(streamedCursor.lineNumber(), wholeCursor.lineNumber());
}
