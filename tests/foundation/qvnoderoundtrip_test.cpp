/*
 * Checks that the reader turns what the writer puts out back into the same tree. Trees are built
 * by hand, written to a string or a file, read again and compared through describe(), which
 * flattens a tree to text so that a mismatch can be read in the test output. One tree mixes texts,
 * comments, CDATA and elements; the other avoids mixed content, which indentation would alter. The
 * fuzz test asks for less: damaged text must still give a result code and a tree that can be
 * copied and written.
 */
#include "foundation/qvnodeclassw.h"
#include "nodetree_testutil.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using NodeType = QvNodeClassW::NodeType;

namespace {

constexpr int kAsFile = QvNodeClassW::kReadDocumentStart | QvNodeClassW::kReadToEnd;

// A canonical description of a subtree: texts by content and kind (one line
// or several is a matter of layout), tags by name, attribute values and
// children. With skipLayout, plain texts of white space only are left out.
std::string describe(const QvNodeClassW &node, bool skipLayout)
{
    std::string out;
    switch (node.type()) {
    case NodeType::OneLineText:
    case NodeType::MultiLineText:
        out += (node.flags() & QvNodeClassW::kComment) ? "C{"
               : (node.flags() & QvNodeClassW::kCData) ? "D{"
                                                       : "T{";
        out += textOf(node);
        out += "}";
        return out;
    case NodeType::Tag:
        out += "E<" + tagName(node);
        // Attribute 0 holds the tag name, which is already put out, so the loop starts at 1.
        for (uint32_t i = 1; i < node.attributeCount(); ++i) {
            QvNodeAttributeStoreW *attribute = node.attribute(i);
            out += " " + u8(attribute->view());
            const StrStoreW *value = attribute->getValue();
            // An exclamation mark stands for no value at all and empty brackets for an empty
            // value, so the two cannot be confused.
            out += value ? "=[" + u8(value->view()) + "]" : "!";
        }
        out += ">";
        break;
    default:
        out += "N";
        break;
    }
    out += "(";
    for (uint32_t i = 0; i < node.childCount(); ++i) {
        const QvNodeClassW &child = *node.child(i);
        const bool plainText =
            (child.type() == NodeType::OneLineText || child.type() == NodeType::MultiLineText) &&
            !(child.flags() & (QvNodeClassW::kComment | QvNodeClassW::kCData));
        // Comments and CDATA count as content even when blank. An empty plain text is skipped too,
        // as the search finds nothing in it.
        if (skipLayout && plainText &&
            textOf(child).find_first_not_of(" \t\n") == std::string::npos)
            continue;
        out += describe(child, skipLayout);
    }
    out += ")";
    return out;
}

QvNodeClassW *addText(QvNodeClassW &parent, std::u16string_view text, uint32_t flags = 0)
{
    // A null name gives a child without a tag name, which setType() then turns into a text node.
    QvNodeClassW *node = parent.addChildTag(nullptr, 0);
    node->setType(NodeType::OneLineText);
    node->text()->append(text);
    node->setFlags(flags);
    return node;
}

QvNodeClassW *addLines(QvNodeClassW &parent, std::u16string_view text, bool open,
                       uint32_t flags = 0)
{
    QvNodeClassW *node = parent.addChildTag(nullptr, 0);
    node->setType(NodeType::MultiLineText);
    // With open set, no line break follows the last line; otherwise the text ends in one, as the
    // lines x and y below do.
    node->lines()->addText(text, open);
    node->setFlags(flags);
    return node;
}

void addValue(QvNodeClassW &node, const char16_t *name, const char16_t *value, bool raw)
{
    // A raw value is given in its written form, so &#65; in it means A. Any other value is marked
    // as decoded, and the writer has to escape it.
    node.addAttribute(name, QvNodeClassW::kNameWide, value, raw ? 0 : QvNodeClassW::kAttrDecoded);
}

// A container holding every node type, attribute form and special character
// the format carries.
QvNodeClassW richTree()
{
    QvNodeClassW root;
    addText(root, u" comment & <markup> \"quoted\" ", QvNodeClassW::kComment);
    QvNodeClassW *doc = root.addChildTag(u"doc", 0);
    addValue(*doc, u"raw", u"x&amp;y&#65;&#x42;&lt;", true);
    addValue(*doc, u"plain", u"q\"u'o<t>e& ;", false);
    addValue(*doc, u"empty", u"", false);
    // The reader turns a bare line break inside a value into a space, so this value survives only
    // if the writer escapes its breaks.
    addValue(*doc, u"lines", u"one\ntwo\r\nthree\tfour", false);
    addValue(*doc, u"wide", u"\u00e9\u20ac\U0001F600\u3000", false);
    // The ampersand is literal here: the value is five characters long and must be written so that
    // decoding it once gives those five back.
    addValue(*doc, u"x:ns-name_1.2", u"&amp;", false);
    addText(*doc, u"Tab\there & < > \" ' \u00e9 &amp; ;");
    doc->addChildTag(u"empty", 0);
    addLines(*doc, u"line1 &\n  line2 <\n", false);
    QvNodeClassW *inner = doc->addChildTag(u"inner", 0);
    addValue(*inner, u"a", u"'", false);
    addText(*inner, u"<not & markup>", QvNodeClassW::kCData);
    addLines(*inner, u"a\nb", true, QvNodeClassW::kComment);
    addLines(*inner, u"x\ny\n", false, QvNodeClassW::kCData);
    addLines(*inner, u"\nc\n", false, QvNodeClassW::kComment);
    // A one-line node may contain a break; it reads back as multi-line, which describe() treats
    // alike. Plain texts are never neighbours in this tree, because with nothing between them they
    // would read back as one node.
    addText(*inner, u"two\nlines");
    QvNodeClassW *leaf = doc->addChildTag(u"leaf", 0);
    addText(*leaf, u"&amp;");
    QvNodeClassW *deep = doc;
    for (int i = 0; i < 30; ++i)
        deep = deep->addChildTag(u"d", 0);
    addText(*deep, u"bottom");
    addLines(root, u"\nlast\n", false, QvNodeClassW::kComment);
    return root;
}

// Only elements, with attributes: what the system's own lists look like.
QvNodeClassW elementTree()
{
    QvNodeClassW root;
    QvNodeClassW *list = root.addChildTag(u"targetlist", 0);
    addValue(*list, u"version", u"3", false);
    for (int i = 0; i < 5; ++i) {
        QvNodeClassW *target = list->addChildTag(u"target", 0);
        addValue(*target, u"url", u"http://example.com/?a=1&b=\"2\"", false);
        addValue(*target, u"kind", u"<1>", false);
        QvNodeClassW *fiec = target->addChildTag(u"fiec", 0);
        addValue(*fiec, u"sendstream", u"a=1\r\nb=2", false);
        // As the single one-line child, the text stays on the line of its element. Indentation
        // adds nothing to it, so the comparison without layout holds.
        addText(*target->addChildTag(u"note", 0), u"x & y");
    }
    return root;
}

QvNodeClassW readBack(const std::string &text)
{
    QvNodeClassW root;
    const int result = root.loadNodeTreeFromText(utf8ToUtf16(text), kAsFile);
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // node. After a failure the caller gets whatever was read.
    EXPECT_EQ(result, 2) << errorMessage(root) << "\n" << text;
    return root;
}

} // namespace

TEST(QvNodeRoundTrip, KeptLayoutReadsBackToTheSameTree)
{
    const QvNodeClassW tree = richTree();
    // Level -1 makes the writer add no layout of its own, so white space can be compared as well.
    const std::string text = written(tree, -1, QvNodeClassW::kWritePlainDeclaration);
    const QvNodeClassW back = readBack(text);
    EXPECT_EQ(describe(back, false), describe(tree, false)) << text;
    // And the text it reads back from is written again unchanged.
    EXPECT_EQ(written(back, -1, QvNodeClassW::kWritePlainDeclaration), text);
}

TEST(QvNodeRoundTrip, IndentedLayoutOnlyAddsWhitespace)
{
    const QvNodeClassW elements = elementTree();
    const std::string text = written(elements, 0, QvNodeClassW::kWritePlainDeclaration);
    // Blank texts are left out on both sides, since the indented text has line breaks and spaces
    // that the tree in memory did not.
    EXPECT_EQ(describe(readBack(text), true), describe(elements, true)) << text;

    // Mixed content gains the indentation inside its texts, but reads back whole:
    // comment, the line break before doc, doc, comment.
    const std::string mixed = written(richTree(), 0, QvNodeClassW::kWritePlainDeclaration);
    const QvNodeClassW back = readBack(mixed);
    ASSERT_EQ(back.childCount(), 4u) << mixed;
    EXPECT_EQ(textOf(*back.child(1)), "\n");
    // The line break took index 1, so child 3 here matches child 2 of the original, the closing
    // comment. The temporary tree lives until the end of the statement, long enough for describe()
    // to build its string.
    EXPECT_EQ(describe(*back.child(3), true), describe(*richTree().child(2), true));
}

TEST(QvNodeRoundTrip, ThroughAFile)
{
    const TempFolder temp; // the test binaries run side by side
    const std::string path = temp.file("nodetree_roundtrip.xml");
    const StrStoreW name(utf8ToUtf16(path));
    const QvNodeClassW tree = richTree();
    // UTF-8 and UTF-16 in both byte orders. The load is not told the code page and has to find it
    // from the file, which is saved with a byte order mark: the 1 after the code page.
    for (int codePage : {65001, 1200, 1201}) {
        SCOPED_TRACE(codePage);
        ASSERT_EQ(tree.saveNodeTree(name, codePage, 1, -1, 1), 0);
        QvNodeClassW back;
        EXPECT_EQ(back.loadNodeTreeFromFile(name, QvNodeClassW::kReadToEnd), 2);
        EXPECT_EQ(describe(back, true), describe(tree, true));
    }
    std::remove(path.c_str());
}

TEST(QvNodeRoundTrip, NoValueAttributeIsWrittenBare)
{
    // The format has no form for it that the reader accepts.
    QvNodeClassW node;
    // The first attribute becomes the tag name. Reading the written text back would give -7,
    // because checked is followed by a slash and not by an equals sign.
    node.addAttribute(u"a", QvNodeClassW::kNameWide, nullptr, 0);
    node.addAttribute(u"checked", QvNodeClassW::kNameWide, nullptr, 0);
    EXPECT_EQ(written(node), "<a checked />");
}

TEST(QvNodeReaderFuzz, MutatedAndTruncatedInputNeverBreaksTheReader)
{
    const std::string seeds[] = {
        written(richTree(), -1, QvNodeClassW::kWritePlainDeclaration),
        written(elementTree(), 0, QvNodeClassW::kWritePlainDeclaration),
        "<a b='1' c=\"2\" d=e><!--x--><![CDATA[y]]>t&amp;<f/></a>\n<g>\n</g>",
    };
    const char16_t pieces[] = u"<>/='\"!-[]&;#x?\n\r \tCDATA";
    // A fixed seed gives the same edits on each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    int checked = 0;
    for (const std::string &seed : seeds) {
        const std::u16string text = utf8ToUtf16(seed);
        // Every truncation.
        for (size_t n = 0; n <= text.size(); ++n) {
            // The length runs from 0 to the full size, so the empty text and the whole seed are
            // both read.
            QvNodeClassW root;
            const int result =
                root.loadNodeTreeFromText(std::u16string_view(text).substr(0, n), kAsFile);
            // 2, for input read to its end, is the highest result; any lower one, errors included,
            // is accepted here.
            ASSERT_LE(result, 2);
            (void)written(root);
            ++checked;
        }
        // Random edits.
        for (int round = 0; round < 1500; ++round) {
            std::u16string mutated = text;
            const int edits = 1 + static_cast<int>(random() % 6);
            // An edit can erase the last character, after which the modulo below would divide by
            // zero.
            for (int e = 0; e < edits && !mutated.empty(); ++e) {
                const size_t at = random() % mutated.size();
                // The array size includes the terminating null, and the 1 taken off keeps it out
                // of the draw.
                const char16_t c = pieces[random() % (sizeof pieces / sizeof pieces[0] - 1)];
                switch (random() % 3) {
                case 0:
                    mutated[at] = c;
                    break;
                case 1:
                    mutated.insert(mutated.begin() + static_cast<std::ptrdiff_t>(at), c);
                    break;
                default:
                    // erase() stops at the end of the string, so a length that reaches beyond it
                    // needs no check.
                    mutated.erase(at, 1 + random() % 8);
                    break;
                }
            }
            QvNodeClassW root;
            const int result = root.loadNodeTreeFromText(mutated, kAsFile);
            ASSERT_LE(result, 2);
            // Whatever was read can be copied and written.
            QvNodeClassW copy = root;
            (void)written(copy);
            ++checked;
        }
    }
    // Three seeds with 1500 rounds each make 4500, and the truncations come on top, so the count
    // has to be greater.
    EXPECT_GT(checked, 4500);
}
