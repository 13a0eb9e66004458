/*
 * Saves lines through FileStoreW and compares the raw bytes on disk, the return codes and the
 * error texts with fixed expectations, then tries the helpers that guess a file's kind. In the
 * write tests the lines are built in memory, written into the fixture's temporary folder and read
 * back as bytes. The settings under test come from two places, the record's own code page and mark
 * and the arguments of the call, and many cases check which of the two wins. The failure tests
 * also check what survives: the old file on disk and the lines in memory. The FileKinds tests need
 * no disk and work on plain strings or in-memory lines.
 */
#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "platform/utf.h"
#include "support/smalldisk.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Saving lines added this way ends the last one too: "a" and "b" come out as "a\r\nb\r\n".
void addLines(FileStoreW &file, std::initializer_list<std::u16string_view> lines)
{
    for (const std::u16string_view line : lines) {
        // addLine gets the address of the pointer, and nothing here deletes the piece afterwards.
        StrStoreW *piece = new StrStoreW(line);
        file.addLine(&piece, FileStoreW::kAddCloseFirst);
    }
}

std::u16string errorText(const FileStoreW &file)
{
    // A marker text stands in for a missing error record, so a comparison fails readably instead
    // of following a null pointer.
    if (file.getErrors() == nullptr)
        return u"<none>";
    StrStoreW text;
    // The result is a copy because the view refers to the local text, which is gone after the
    // return.
    return std::u16string(file.getErrors()->getErrorText(text).view());
}

StrStoreW pathOf(const std::string &path)
{
    // The view points into a temporary string that lives until the end of this statement, so it
    // must not be kept beyond it.
    return StrStoreW(std::u16string_view(utf8ToUtf16(path)));
}

class FileStoreWWrite : public ::testing::Test
{
protected:
    // The delay belongs to the class and not to one object, so it outlasts a test. TearDown sets
    // 200 again for the tests that run later in the same process.
    void SetUp() override { FileStoreW::setOpenRetryDelay(0); }
    void TearDown() override { FileStoreW::setOpenRetryDelay(200); }

    // The bytes saveFile writes.
    std::string saved(FileStoreW &file, int codePage, int bom, const char16_t *lineEnd,
                      uint32_t flags)
    {
        // Each call uses the same file name, so a later save replaces the earlier one, and a test
        // can open "out.txt" itself afterwards.
        const std::string path = m_folder.file("out.txt");
        // EXPECT is used because the ASSERT macros need a void function; after a failed save the
        // file is still read.
        EXPECT_EQ(file.saveFile(pathOf(path), codePage, bom, lineEnd, flags), 0)
            << std::string(utf16ToUtf8(errorText(file)));
        return TempFolder::read(path);
    }

    TempFolder m_folder;
};

} // namespace

TEST_F(FileStoreWWrite, EncodingsAndMarks)
{
    // A code page or bom of -1 in the call falls back on the record's setting, while bom 1 asks
    // for a mark even if the record has none.
    struct Case
    {
        const char *name;
        int recordCodePage;
        bool recordMark;
        int codePage;
        int bom;
        std::string bytes;
    };
    // The UTF-16 strings need an explicit length because they contain zero bytes: six characters
    // of two bytes plus a two-byte mark make 14. The UTF-8 mark is a separate literal since the
    // letter a would otherwise be read as another hex digit. The last two cases ask for a mark in
    // code pages that have none and expect plain text.
    const Case cases[] = {
        {"utf8 record mark", 0, true, 65001, -1, "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"utf8 without mark", 0, false, 65001, -1, "a\r\nb\r\n"},
        {"utf8 mark forced", 0, false, 65001, 1, "\xEF\xBB\xBF" "a\r\nb\r\n"},
        {"utf16be", 0, true, 1201, 1, std::string("\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n", 14)},
        {"record's utf16le", 1200, true, -1, -1, std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14)},
        {"ansi has no mark", 0, true, 0, 1, "a\r\nb\r\n"},
        {"code page without mark", 0, true, 1251, 1, "a\r\nb\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileStoreW file;
        addLines(file, {u"a", u"b"});
        file.setCodePage(c.recordCodePage);
        file.setByteOrderMark(c.recordMark);
        // A null line end means CR LF here.
        EXPECT_EQ(saved(file, c.codePage, c.bom, nullptr, 0), c.bytes);
    }
}

TEST_F(FileStoreWWrite, ByteExactRoundTrips)
{
    const std::u16string_view lineEnds[] = {u"\r\n", u"\n", u"\r"};
    struct Page { int codePage; std::u16string_view sample; };
    // Each sample has to be representable in its own code page, or the text could not come back
    // unchanged.
    const Page pages[] = {
        {65001, u"\U0001F600 \u4e00"}, {1200, u"\U0001F600"}, {1201, u"\u4e00"},
        {0, u"\u00fe"}, {1252, u"\u2122"}, {1251, u"\u0434"}, {28591, u"\u00ff"},
        {28605, u"\u20ac"}, {932, u"\u65e5\u672c"}, {936, u"\u4e2d"}, {949, u"\ud55c"},
        {950, u"\u4e2d"}, {20127, u"x"}, {1253, u"\u03b1"}, {12000, u"\U0001F600"},
        {12001, u"\u00e9"}, {65000, u"\u00e9+"},
    };
    for (const Page &page : pages) {
        for (const std::u16string_view lineEnd : lineEnds) {
            // The label is the code page, then the length and first character code of the line
            // end: 65001 with CR LF reads "65001 213", with LF "65001 110".
            SCOPED_TRACE(std::to_string(page.codePage) + " " +
                         std::to_string(lineEnd.size()) + std::to_string(lineEnd[0]));
            FileStoreW file;
            addLines(file, {u"plain", u"", page.sample});
            file.setCodePage(page.codePage);
            // Code page -1 makes the record's page, set just above, decide. The line end is copied
            // into a string because c_str() guarantees the terminator that a view does not.
            const std::string first = saved(file, -1, -1, std::u16string(lineEnd).c_str(), 0);
            FileStoreW back;
            const std::string path = m_folder.file("out.txt");
            ASSERT_EQ(back.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", page.codePage, 2), 1);
            // The empty middle line has to survive, and the line end after the last line must not
            // produce a fourth one.
            EXPECT_EQ(back.getCount(), 3u);
            EXPECT_EQ(back.getAt(2)->view(), page.sample);
            // The second save leaves the mark to the record, so the original's setting is carried
            // over before the bytes are compared.
            back.setByteOrderMark(file.hasByteOrderMark());
            EXPECT_EQ(saved(back, page.codePage, -1, std::u16string(lineEnd).c_str(), 0), first);
        }
    }
}

TEST_F(FileStoreWWrite, AppendAndLineEnds)
{
    FileStoreW file;
    addLines(file, {u"a", u"b"});
    file.setCodePage(65001);
    const std::string path = m_folder.write("out.txt", "start\n");
    // Flag 4 appends. The mark is asked for, but the file already has content, so no mark may
    // appear between "start" and the new lines.
    EXPECT_EQ(file.saveFile(pathOf(path), -1, 1, u"\n", 4), 0);
    EXPECT_EQ(TempFolder::read(path), "start\na\nb\n");
    // An empty line end is not the same as null: the lines run together as "ab". Flag 0x80 drops
    // the lines after a successful save, so the count falls to 0; the save before lacked it, which
    // is why there was still something to write.
    EXPECT_EQ(file.saveFile(pathOf(path), -1, 1, u"", 4 | 0x80), 0);
    EXPECT_EQ(TempFolder::read(path), "start\na\nb\nab");
    EXPECT_EQ(file.getCount(), 0u);
}

TEST_F(FileStoreWWrite, WriteToStreamFlags)
{
    struct Case { uint32_t flags; int recordCodePage; std::string bytes; };
    // Flag 0x100 suppresses the mark: 0x1 gives 8 bytes and 0x101 the same text in 6. With 0x20 a
    // record page of 1201 selects big-endian UTF-16, while page 0 yields UTF-8. In the
    // combinations 0x60 and 0x18 the result is UTF-8, although 0x40 and 0x10 alone give UTF-16.
    // Flag 0x3 writes UTF-16 even though the record says 65001.
    const Case cases[] = {
        {0x101, 0, std::string("a\0\r\0\n\0", 6)},
        {0x1, 0, std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
        {0x20, 0, "\xEF\xBB\xBF" "a\r\n"},
        {0x20, 1201, std::string("\xFE\xFF\0a\0\r\0\n", 8)},
        {0x40, 0, std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
        {0x60, 0, "\xEF\xBB\xBF" "a\r\n"},
        {0x42, 0, "a\r\n"},
        {0x18, 0, "\xEF\xBB\xBF" "a\r\n"},
        {0x10, 0, std::string("\xFE\xFF\0a\0\r\0\n", 8)},
        {0x3, 65001, std::string("\xFF\xFE" "a\0\r\0\n\0", 8)},
        {0x2, 65001, "a\r\n"},
        {0x108, 0, "a\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        FileStoreW file;
        addLines(file, {u"a"});
        file.setCodePage(c.recordCodePage);
        const std::string path = m_folder.file("stream.txt");
        ASSERT_EQ(file.writeFile(pathOf(path), nullptr, c.flags), 0);
        EXPECT_EQ(TempFolder::read(path), c.bytes);
    }
}

TEST_F(FileStoreWWrite, OpenFailureMessage)
{
    FileStoreW file;
    addLines(file, {u"a"});
    // The subfolder is never created, so opening the file fails before a byte is written.
    const std::string path = m_folder.file("missing/out.txt");
    EXPECT_EQ(file.saveFile(pathOf(path), 65001, 0, nullptr, 0), -1);
    EXPECT_EQ(errorText(file), u"2011072604: cannot open \"" + utf8ToUtf16(path) +
                                   u"\" for writing with mode \"wb\"; is there a write permission "
                                   u"problem?");
    // Appending opens with another mode, and the message has to name the mode really used.
    EXPECT_EQ(file.saveFile(pathOf(path), 65001, 0, nullptr, 4), -1);
    EXPECT_NE(errorText(file).find(u"with mode \"ab\""), std::u16string::npos);
    EXPECT_EQ(file.writeFile(pathOf(path), nullptr, 0), -1);
}

// Regression: an unknown code page used to write an empty file over the old one.
TEST_F(FileStoreWWrite, UnsupportedCodePageLeavesTheOldFile)
{
    FileStoreW file;
    addLines(file, {u"a"});
    const std::string path = m_folder.write("keep.txt", "old");
    EXPECT_EQ(file.saveFile(pathOf(path), 12345, 0, nullptr, 0), -1);
    EXPECT_EQ(TempFolder::read(path), "old");
    // This number differs from the one for a failed open, so callers can tell the two causes
    // apart.
    EXPECT_EQ(file.getErrors()->getCode(), 2011072605);
    // writeFile has no code page argument, so the unsupported page has to come from the record.
    file.setCodePage(12345);
    EXPECT_EQ(file.writeFile(pathOf(path), nullptr, 0), -1);
    EXPECT_EQ(TempFolder::read(path), "old");
    // The stream is opened and closed by the test, also when writeFileEx fails. Its output is
    // discarded, so the return value is what counts.
    FILE *sink = std::fopen("/dev/null", "wb");
    EXPECT_EQ(file.writeFileEx(sink, -1, 0, nullptr, 0), -1);
    std::fclose(sink);
}

// Regression: write errors after opening were not noticed and reported success.
TEST_F(FileStoreWWrite, WriteErrorsAreReported)
{
    FileStoreW file;
    addLines(file, {u"a", u"b"});
    // On Linux this device can be opened but refuses the data with "no space left", which
    // separates write errors from open errors.
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Flag 0x80 would drop the lines after a success; the count below shows that a failed write
    // does not.
    EXPECT_EQ(file.writeFileEx(full, 65001, 0, nullptr, 0x80), -2);
    std::fclose(full);
    EXPECT_EQ(file.getCount(), 2u) << "lines that were not written must stay";

    // The same failure is -1 from saveFile, which also records a message, but -2 from writeFileEx
    // and writeFile.
    EXPECT_EQ(file.saveFile(StrStoreW(u"/dev/full"), 65001, 0, nullptr, 0x80), -1);
    EXPECT_EQ(errorText(file),
              u"2011072606: cannot write \"/dev/full\": No space left on device; the file was "
              u"not changed");
    EXPECT_EQ(file.getCount(), 2u);
    EXPECT_EQ(file.writeFile(StrStoreW(u"/dev/full"), nullptr, 0), -2);
}

// Regression: a save that failed half-way left a truncated file behind.
TEST_F(FileStoreWWrite, FullDiskKeepsTheOldFile)
{
    const std::string disk = m_folder.file("disk");
    std::filesystem::create_directory(disk);
    // The callback answers with a number: 1 to 8 name the step that failed and 0 means that all of
    // them passed.
    const int result = runOnSmallDisk(disk, [&] {
        const std::string path = disk + "/doc.html";
        FileStoreW file;
        addLines(file, {u"old"});
        if (file.saveFile(pathOf(path), 65001, 0, nullptr, 0) != 0)
            return 1;
        FileStoreW big;
        const std::u16string line(1000, u'x');
        // 200 lines of 1000 characters with CR LF come to 200400 bytes, which must be more than
        // the small disk can take.
        for (int i = 0; i < 200; ++i)
            addLines(big, {line});
        if (big.saveFile(pathOf(path), 65001, 0, nullptr, 0) != -1)
            return 2;
        if (big.getErrors() == nullptr || big.getErrors()->getCode() != 2011072606)
            return 3;
        if (TempFolder::read(path) != "old\r\n")
            return 4;
        // Appending must not leave a partial tail either: after the failure the file again holds
        // just the old line.
        if (big.saveFile(pathOf(path), 65001, 0, nullptr, 4) != -1)
            return 5;
        if (TempFolder::read(path) != "old\r\n")
            return 6;
        // writeFile has to keep the old content as well, but reports the failed write as -2.
        if (big.writeFile(pathOf(path), nullptr, 8) != -2)
            return 7;
        return TempFolder::read(path) == "old\r\n" ? 0 : 8;
    });
    // This has to come before the comparison with 0, or a machine that cannot mount the disk would
    // count as a failure.
    if (result == kSmallDiskUnavailable)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(result, 0);
}

TEST(FileKinds, FromExtensionAndContentType)
{
    // Case is ignored, but the whole extension has to match: "htmlx" and "ht" both fall to 7. An
    // empty extension has its own result, 10.
    EXPECT_EQ(getFileTypeFromExtension(StrStoreW(u"HTM")), 1);
    EXPECT_EQ(getFileTypeFromExtension(StrStoreW(u"xhtml")), 1);
    EXPECT_EQ(getFileTypeFromExtension(StrStoreW(u"htmlx")), 7);
    EXPECT_EQ(getFileTypeFromExtension(StrStoreW(u"ht")), 7);
    EXPECT_EQ(getFileTypeFromExtension(StrStoreW(u"")), 10);
    // The parameter after the semicolon does not take part in the match. The XHTML content type
    // yields 7 although the extension "xhtml" yields 1.
    EXPECT_EQ(getFileTypeFromContentType(StrStoreW(u"TEXT/HTML; charset=utf-8")), 1);
    EXPECT_EQ(getFileTypeFromContentType(StrStoreW(u"text/htm")), 7);
    EXPECT_EQ(getFileTypeFromContentType(StrStoreW(u"application/xhtml+xml")), 7);
}

TEST(FileKinds, LineLooksLikeCss)
{
    // The return value alone is ambiguous: false with decided set means the line is not CSS, false
    // without it means that the line settles nothing.
    struct Case { std::u16string_view line; int mode; bool css; bool decided; };
    // The mode changes the verdict on rules: "p { color: red }" is CSS in mode 0, while "p { }" in
    // mode 1 is decided as not CSS.
    const Case cases[] = {
        {u"  @import url(a.css);", 0, true, true},
        {u"function f() {", 0, false, true},
        {u"color: red;", 0, false, false},
        {u"p { color: red }", 0, true, true},
        {u"<style>", 0, false, true},
        {u"x /* note */", 0, true, true},
        {u"@Media print", 0, true, true},
        {u"@unknown", 0, false, false},
        {u"@font-face {", 1, true, true},
        {u"p { }", 1, false, true},
        {u"   ", 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        // Starting from the opposite of the expected value exposes a call that never sets the
        // flag.
        bool decided = !c.decided;
        EXPECT_EQ(lineLooksLikeCss(std::u16string(c.line).c_str(), &decided, c.mode), c.css);
        EXPECT_EQ(decided, c.decided);
    }
}

TEST(FileKinds, ContentSniffing)
{
    FileStoreW xml;
    // Blank lines and leading spaces before the declaration are skipped, but in the next record a
    // comment in front of it makes the answer false.
    addLines(xml, {u"  ", u" <?xml version=\"1.0\"?>"});
    EXPECT_TRUE(xml.looksLikeXml());
    FileStoreW comment;
    addLines(comment, {u"<!-- c -->", u"<?xml?>"});
    EXPECT_FALSE(comment.looksLikeXml());
    EXPECT_FALSE(FileStoreW().looksLikeXml());

    FileStoreW html;
    // The doctype is found after an ordinary first line and in mixed case.
    addLines(html, {u"x", u"<!DocType html>"});
    EXPECT_TRUE(html.looksLikeHtml());
    EXPECT_FALSE(comment.looksLikeHtml());

    FileStoreW script;
    addLines(script, {u"// note", u"  Function go() {"});
    EXPECT_TRUE(script.looksLikeJavaScript());
    FileStoreW markup;
    // The markup line outweighs the script-like lines around it.
    addLines(markup, {u"var a;", u"<p>", u"function f()"});
    EXPECT_FALSE(markup.looksLikeJavaScript());

    FileStoreW css;
    // The first line decides nothing, so the answer comes from the second. Without such a line, as
    // in the last record, the result is false.
    addLines(css, {u"color: red;", u"a { }"});
    EXPECT_TRUE(css.looksLikeCss());
    FileStoreW undecided;
    addLines(undecided, {u"color: red;"});
    EXPECT_FALSE(undecided.looksLikeCss());
}
