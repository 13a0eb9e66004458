/*
 * Checks the exact text the writer produces, in memory and as bytes in a file. Trees are built by
 * hand or read from a string first, then passed to written() or saveNodeTree(), and the outcome is
 * compared with a literal. The tests pin down how declarations, line ends, escaping and
 * indentation come out, and what a failed save leaves untouched.
 */
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "nodetree_testutil.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kAsFile = QvNodeClassW::kReadDocumentStart | QvNodeClassW::kReadToEnd;

// r v="1" holding the empty element c.
QvNodeClassW smallTree()
{
    QvNodeClassW root;
    // The first attribute serves as the tag name, so it has no value and must be added before v.
    root.addAttribute(u"r", QvNodeClassW::kNameWide, nullptr, 0);
    root.addAttribute(u"v", QvNodeClassW::kNameWide, u"1", QvNodeClassW::kAttrDecoded);
    root.addChildTag(u"c", 0);
    return root;
}

std::string fileBytes(const std::string &path)
{
    // Binary mode keeps carriage returns and byte order marks as they are, so the tests can
    // compare them.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(QvNodeWriter, Declarations)
{
    const QvNodeClassW root = smallTree();
    EXPECT_EQ(written(root, 0, QvNodeClassW::kWritePlainDeclaration, 65001),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"1\">\n <c />\n</r>");
    // The declaration names an encoding for 65001 but not for 1252.
    EXPECT_EQ(written(root, 0, QvNodeClassW::kWritePlainDeclaration, 1252),
              "<?xml version=\"1.0\"?>\n<r v=\"1\">\n <c />\n</r>");
    EXPECT_EQ(written(root, 0, 0, 65001), "<r v=\"1\">\n <c />\n</r>");
    EXPECT_EQ(u8(QvNodeClassW::getXmlDeclaration(1)), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(QvNodeClassW::getXmlDeclaration(3), nullptr);
}

TEST(QvNodeWriter, SavesLinesInTheCodePage)
{
    const TempFolder temp; // the test binaries run side by side
    const std::string path = temp.file("nodetree_writer_test.xml");
    QvNodeClassW root = smallTree();
    root.setAttributeValue(u"v", u"\u00e9", 0);
    // The arguments after the code page are the byte order mark, the indentation level and the
    // declaration. A file, unlike the string from written(), ends every line with CR LF, the last
    // one included.
    ASSERT_EQ(root.saveNodeTree(StrStoreW(utf8ToUtf16(path)), 65001, 0, 0, 1), 0);
    EXPECT_EQ(fileBytes(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r v=\"\xC3\xA9\">\r\n"
              " <c />\r\n</r>\r\n");
    ASSERT_EQ(root.saveNodeTree(StrStoreW(utf8ToUtf16(path)), 65001, 1, 0, 0), 0);
    EXPECT_EQ(fileBytes(path), "\xEF\xBB\xBF<r v=\"\xC3\xA9\">\r\n <c />\r\n</r>\r\n");
    // A mark is requested, but 1252 has none, so the file begins with the declaration. The
    // accented letter takes the single byte E9.
    ASSERT_EQ(root.saveNodeTree(StrStoreW(utf8ToUtf16(path)), 1252, 1, 0, 1), 0);
    EXPECT_EQ(fileBytes(path), "<?xml version=\"1.0\"?>\r\n<r v=\"\xE9\">\r\n <c />\r\n</r>\r\n");
    std::remove(path.c_str());
}

TEST(QvNodeWriter, FailedSaveLeavesTreeAndFile)
{
    // The delay is static and so shared across the process: it is set to 0 to keep failing saves
    // from waiting, and put back at the end.
    const int delay = FileStoreW::openRetryDelay();
    FileStoreW::setOpenRetryDelay(0);
    QvNodeClassW root = smallTree();
    EXPECT_EQ(root.saveNodeTree(StrStoreW(u"/nonexistent-folder/x/list.xml"), 65001, 0, 0, 1),
              -100);
    EXPECT_EQ(root.saveNodeTree(StrStoreW(u""), 65001, 0, 0, 1), -100);
    EXPECT_EQ(written(root), "<r v=\"1\">\n <c />\n</r>");

    // A folder in place of the file cannot be replaced: nothing is left behind.
    const TempFolder temp; // the test binaries run side by side
    const std::string folder = temp.file("nodetree_writer_folder");
    ::mkdir(folder.c_str(), 0700);
    EXPECT_EQ(root.saveNodeTree(StrStoreW(utf8ToUtf16(folder)), 65001, 0, 0, 1), -100);
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ::rmdir(folder.c_str());
    FileStoreW::setOpenRetryDelay(delay);
}

TEST(QvNodeWriter, LayoutOfTextsAndNesting)
{
    struct Case
    {
        std::u16string_view input;
        const char *output;
    };
    // Each level indents by one space. Text escapes both angle brackets and leaves quotes alone; a
    // value is put in double quotes, so it escapes those but not the closing bracket. Comments and
    // CDATA go out unchanged.
    const Case cases[] = {
        // a single one-line text stays on the line of its element
        {u"<a>x</a>", "<a>x</a>"},
        {u"<a><b><c/></b><d>t</d></a>", "<a>\n <b>\n  <c />\n </b>\n <d>t</d>\n</a>"},
        {u"<a>&amp;&lt;&gt;\"'</a>", "<a>&amp;&lt;&gt;\"'</a>"},
        {u"<a v='x&amp;y\"z>w'/>", "<a v=\"x&amp;y&quot;z>w\" />"},
        {u"<a v=\"&lt;\" w=bare/>", "<a v=\"&lt;\" w=\"bare\" />"},
        {u"<a><!--c&<--><![CDATA[<&>]]></a>", "<a><!--c&<--><![CDATA[<&>]]></a>"},
        {u"<a/><b/>", "<a />\n<b />"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(c.input));
        QvNodeClassW root;
        ASSERT_GE(root.loadNodeTreeFromText(c.input, kAsFile), 0);
        EXPECT_EQ(written(root), c.output);
    }
}

TEST(QvNodeWriter, KeepLayoutReproducesTheFile)
{
    QvNodeClassW root;
    ASSERT_EQ(root.loadNodeTreeFromText(u"<a>\n  <b></b>\n</a>", kAsFile), 2);
    // The flag on a covers its content too. Without it the writer would add its own indentation to
    // the line breaks already present as texts.
    root.child(0)->setFlags(QvNodeClassW::kKeepLayout);
    EXPECT_EQ(written(root), "<a>\n  <b />\n</a>");

    QvNodeClassW mixed;
    const std::u16string_view text =
        u"<doc>\n  <p>one\n  two &amp; three</p>\n  <!-- note\n  -->\n\t<x a=\"1\" />\n</doc>";
    ASSERT_EQ(mixed.loadNodeTreeFromText(text, kAsFile), 2);
    EXPECT_EQ(written(mixed, -1), u8(text));
}

TEST(QvNodeWriter, MultiLineTextsOutsideKeptLayout)
{
    QvNodeClassW root;
    root.addAttribute(u"r", QvNodeClassW::kNameWide, nullptr, 0);
    QvNodeClassW *open = root.addChildTag(nullptr, 0);
    open->setType(QvNodeClassW::NodeType::MultiLineText);
    open->lines()->addText(u"a<\nb", true);
    QvNodeClassW *comment = root.addChildTag(nullptr, 0);
    comment->setType(QvNodeClassW::NodeType::MultiLineText);
    comment->setFlags(QvNodeClassW::kComment);
    comment->lines()->addText(u"c\nd\n", false);
    root.addChildTag(u"e", 0);
    // The open text ends without a break, so the comment follows b directly, while the comment's
    // own last line has one and its end mark moves to a new line. The bracket is escaped in the
    // text. Only the element e gets a line and an indent of its own.
    EXPECT_EQ(written(root), "<r>a&lt;\nb<!--c\nd\n-->\n <e />\n</r>");
}
