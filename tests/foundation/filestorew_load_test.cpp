/*
 * Loads files through loadFileEx() and loadOpenFile() and checks the lines, whole text, code page
 * and mark they leave, or the error text when a load fails. The tests write exact bytes into a
 * temporary folder and compare the result with literal expectations or, for random bytes, with a
 * plain model that decodes first and cuts afterwards. The fixture holds the open retry delay,
 * which is static state, at 0 during each test. The last group calls the charset detection
 * directly on buffers and on the head of a file, without a FileStoreW.
 */
#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "foundation/pagecharset.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::u16string>;

// Dereferences each slot without a null check, so it suits loaded files and not sparse stores with
// holes.
Lines linesOf(const FileStoreW &file)
{
    Lines lines;
    for (uint32_t i = 0; i < file.getCount(); ++i)
        lines.emplace_back(file.getAt(i)->view());
    return lines;
}

std::u16string errorText(const FileStoreW &file)
{
    if (file.getErrors() == nullptr)
        return u"<none>";
    StrStoreW text;
    return std::u16string(file.getErrors()->getErrorText(text).view());
}

// Results copied out before the store in load() is destroyed. The mark field is the answer of
// hasByteOrderMark(), which isn't the same as the bytes starting with one: the plain ANSI case
// below expects true.
struct Loaded
{
    int result;
    Lines lines;
    int codePage;
    bool mark;
};

Loaded load(const TempFolder &folder, const std::string &bytes, int codePage, uint32_t flags,
            int sniffMode = 0)
{
    const std::string path = folder.write("in.txt", bytes);
    FileStoreW file;
    file.setSniffMode(sniffMode);
    const int result = file.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", codePage, flags);
    return {result, linesOf(file), file.getCodePage(), file.hasByteOrderMark()};
}

class FileStoreWLoad : public ::testing::Test
{
protected:
    // The delay is shared by all stores in the process, so TearDown puts 200 back and later tests
    // don't inherit the 0.
    void SetUp() override { FileStoreW::setOpenRetryDelay(0); }
    void TearDown() override { FileStoreW::setOpenRetryDelay(200); }

    TempFolder m_folder;
};

} // namespace

TEST_F(FileStoreWLoad, DecidesTheCodePage)
{
    // codePage is what the caller asks for, with -1 leaving the choice to the content, and decided
    // is what getCodePage() reports afterwards. A decided value of 0 means nothing in the bytes
    // settled it; the ANSI case then reads byte 0x80 as the euro sign, as Windows-1252 does.
    struct Case
    {
        const char *name;
        // Built with an explicit length where it holds zero bytes, because a bare literal would
        // end at the first one.
        std::string bytes;
        int codePage;
        uint32_t flags;
        Lines lines;
        int decided;
        bool mark;
    };
    // Flag 2 keeps a mark or zero bytes from changing the code page, so EF BB BF read as 1252
    // stays three characters. Flag 1 drops the empty line that "\r\r\n" otherwise gives, flag 4
    // obeys an XML or CSS declaration and flag 0x10 prefers UTF-8. The mark is expected false for
    // UTF-16 recognised by its zero bytes and for requested UTF-8 without a mark; elsewhere it
    // keeps its default of true. Some literals are split after a hex escape because a following
    // hex digit, as in "\xFEA", would be read as part of it.
    const Case cases[] = {
        {"utf16le mark",
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6),
         -1,
         0,
         {u"AB"},
         1200,
         true},
        {"utf16be mark", std::string("\xFE\xFF\0A\0B", 6), -1, 0, {u"AB"}, 1201, true},
        {"utf16le plain", std::string("A\0\n\0B\0", 6), -1, 0, {u"A", u"B"}, 1200, false},
        {"utf8 mark",
         "\xEF\xBB\xBF"
         "a",
         -1,
         0,
         {u"a"},
         65001,
         true},
        {"utf8 mark read as 1252",
         "\xEF\xBB\xBF"
         "a",
         1252,
         2,
         {u"\u00ef\u00bb\u00bf"
          "a"},
         1252,
         true},
        {"utf8 forced, no mark", "\xC3\xA9", 65001, 0, {u"\u00e9"}, 65001, false},
        {"ansi", "caf\xE9\x80", -1, 0, {u"caf\u00e9\u20ac"}, 0, true},
        {"prefer utf8", "caf\xC3\xA9!", -1, 0x10, {u"caf\u00e9!"}, 65001, true},
        {"caller code page overridden by zero bytes",
         std::string("a\0b\0", 4),
         1252,
         0,
         {u"ab"},
         1200,
         false},
        {"xml declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\xE9",
         -1,
         4,
         {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", u"\u00e9"},
         1252,
         true},
        {"css charset",
         "@charset \"utf-8\";\n\xC3\xA9",
         -1,
         4,
         {u"@charset \"utf-8\";", u"\u00e9"},
         65001,
         true},
        {"bad utf8 is replaced",
         "a\xFF"
         "b",
         65001,
         0,
         {u"a\ufffdb"},
         65001,
         false},
        {"cr cr lf", "a\r\r\nb", -1, 0, {u"a", u"", u"b"}, 0, true},
        {"cr cr lf collapsed", "a\r\r\nb", -1, 1, {u"a", u"b"}, 0, true},
        {"ansi stops at a zero byte", std::string("ab\0cd\0", 6), -1, 2, {u"ab"}, 0, true},
        {"truncated utf16",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         1200,
         0,
         {u"A"},
         1200,
         true},
        {"utf16 with a lone surrogate",
         std::string("\xFF\xFE\x00\xD8", 4),
         -1,
         0,
         {u"\xD800"},
         1200,
         true},
        {"code page from the table", "\xE4", 1251, 2, {u"\u0434"}, 1251, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = load(m_folder, c.bytes, c.codePage, c.flags);
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(loaded.lines, c.lines);
        EXPECT_EQ(loaded.codePage, c.decided);
        EXPECT_EQ(loaded.mark, c.mark);
    }
}

TEST_F(FileStoreWLoad, LinesAndWholeTextAgreeInEveryDecoding)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        Lines lines;
        // Kind of the first line end alone: 0 for none, 1 for CR, 2 for LF and 3 for CR LF.
        // "a\rb\nc" gives 1 although an LF follows later.
        int firstLineEnd;
    };
    const std::string longLine(3000, 'x');
    // A final line end starts no further line: "x\r" is one line and "\r\n\r\n" is two empty ones.
    // In a loaded file "\n\r" is two line ends, hence the empty line between d and e. The cut
    // sequence E2 82 becomes a single U+FFFD and must not swallow the CR LF behind it.
    const Case cases[] = {
        {"every line end", "a\rb\nc\r\nd\n\re", {u"a", u"b", u"c", u"d", u"", u"e"}, 1},
        {"one line end", "\n", {u""}, 2},
        {"two line ends", "\r\n\r\n", {u"", u""}, 3},
        {"final line end starts no line", "x\r", {u"x"}, 1},
        {"no line end", "plain", {u"plain"}, 0},
        {"cut sequence before a line end", "line\xE2\x82\r\nnext", {u"line\ufffd", u"next"}, 3},
        {"four-byte sequence", "\xF0\x9F\x98\x80\n\xC3\xA9", {u"\U0001F600", u"\u00e9"}, 2},
        {"mark",
         "\xEF\xBB\xBF"
         "a\nb",
         {u"a", u"b"},
         2},
        {"zero byte ends the text", std::string("ab\ncd\0ef\ngh", 11), {u"ab", u"cd"}, 2},
        {"short lines close to the end",
         "0123456789\nab\n\ncd\r\n\xC3\xA9\xF0\x9F\x98\x80" "f\n",
         {u"0123456789", u"ab", u"", u"cd", u"\u00e9\U0001F600f"},
         2},
        {"line longer than an arena block",
         longLine + "\ny",
         {std::u16string(3000, u'x'), u"y"},
         2},
    };
    for (const Case &c : cases) {
        for (const int codePage : {65001, 1252}) {
            // The set names the high bytes that mark this table's UTF-8 cases. A new case using
            // other bytes of 0x80 or above has to add one here, or the 1252 pass will compare it
            // with the wrong text.
            if (codePage == 1252 &&
                c.bytes.find_first_of("\x80\xC3\xE2\xEF\xF0") != std::string::npos)
                continue; // not the same text in both
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(codePage));
            const std::string path = m_folder.write("lines.txt", c.bytes);
            FileStoreW file;
            // Flag 2 holds the load to the requested code page, so the two passes really go
            // through two decoders.
            ASSERT_EQ(file.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", codePage, 2), 1);
            EXPECT_EQ(linesOf(file), c.lines);
            EXPECT_EQ(file.getFirstLineEnd(), c.firstLineEnd);
            const std::u16string text(file.getText().view());
            // The first state value counts UTF-16 units and not bytes: the four bytes F0 9F 98 80
            // count as 2.
            EXPECT_EQ(file.getState()[0], static_cast<int>(text.size()));
            std::u16string joined;
            for (const std::u16string &line : c.lines)
                joined += line;
            std::u16string withoutBreaks;
            // The whole text keeps its line ends and the lines don't, so they are compared without
            // CR and LF. This alone wouldn't notice a line cut in the wrong place; the check of
            // linesOf() above does.
            for (const char16_t unit : text) {
                if (unit != u'\r' && unit != u'\n')
                    withoutBreaks += unit;
            }
            EXPECT_EQ(withoutBreaks, joined);
        }
    }
}

// The UTF-8 reader cuts lines while it decodes, sixteen bytes at a time where it can; whatever
// the bytes, its lines and whole text are those of decoding first and cutting afterwards.
TEST_F(FileStoreWLoad, Utf8LinesMatchDecodingThenCutting)
{
    // A fixed seed brings a failing round back on the next run. The distributions are left to the
    // standard library, so another platform may draw other bytes.
    std::mt19937 generator(20261213);
    // The order matters: the first six entries are ASCII text, line ends and the zero byte, which
    // some rounds draw from alone. The others add complete sequences, a cut one, an invalid byte
    // and a run of exactly sixteen bytes. The zero byte needs the counted constructor, since "\0"
    // as a literal would give an empty string.
    const std::string alphabet[] = {"a", "<p>", "\r", "\n", "\r\n", std::string(1, '\0'),
                                    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                    "\xE2\x82", "\xFF", "0123456789abcdef"};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> pieces(0, 60);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = round % 5 == 0 ? "\xEF\xBB\xBF" : "";
        // On rounds divisible by 7 the remainder folds the twelve entries onto the first six, so a
        // draw of 11 becomes 5, the zero byte. Those rounds are pure ASCII apart from a possible
        // mark.
        for (int i = pieces(generator); i > 0; --i)
            bytes += alphabet[round % 7 == 0 ? pick(generator) % 6 : pick(generator)];
        // Decoded first (up to the first zero byte, without a mark), then cut.
        std::string body = bytes.substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        // Without a zero byte find() returns npos, and substr() then keeps the entire body.
        body = body.substr(0, body.find('\0'));
        const std::u16string text = utf8ToUtf16(body);
        Lines expected;
        int firstLineEnd = 0;
        // The loop ends once the position reaches the end of the text, so a final line end adds no
        // empty line and an empty text gives none. For "a\r\nb" the first pass stops at 1 and goes
        // on at 3; the second finds no line end and takes "b".
        for (size_t at = 0; at < text.size();) {
            size_t stop = text.find_first_of(u"\r\n", at);
            int kind = 0;
            size_t next = text.size();
            if (stop == std::u16string::npos) {
                stop = text.size();
            } else {
                // The bounds check comes before the look at the next unit, so a CR in last place
                // is a line end of its own. Only CR before LF makes a pair.
                const bool pair = text[stop] == u'\r' && stop + 1 < text.size() &&
                                  text[stop + 1] == u'\n';
                kind = text[stop] == u'\n' ? 2 : (pair ? 3 : 1);
                next = stop + (pair ? 2 : 1);
            }
            if (expected.empty())
                firstLineEnd = kind;
            expected.push_back(text.substr(at, stop - at));
            at = next;
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::string path = m_folder.write("random.txt", bytes);
        FileStoreW file;
        // With 65001 requested, zero bytes end the text even under flags 0. For 1252 the same
        // flags let them switch the page to 1200, as DecidesTheCodePage expects.
        ASSERT_EQ(file.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", 65001, 0), 1);
        // A fatal assertion ends the test at the first bad round, whose bytes the trace prints in
        // readable form.
        ASSERT_EQ(linesOf(file), expected);
        EXPECT_EQ(file.getText().view(), text);
        EXPECT_EQ(file.getFirstLineEnd(), firstLineEnd);
    }
}

TEST_F(FileStoreWLoad, EmptyFileAndRecordState)
{
    const std::string path = m_folder.write("empty.txt", "");
    FileStoreW file;
    EXPECT_EQ(file.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", 65001, 0), 1);
    EXPECT_EQ(file.getCount(), 0u);
    // An empty file reports code page 0 even though 65001 was requested, and a text length of 0
    // where a new store has -1.
    EXPECT_EQ(file.getCodePage(), 0);
    EXPECT_EQ(file.getState()[0], 0);
    EXPECT_EQ(file.getName().view(), utf8ToUtf16(path));

    const std::string text = m_folder.write("lines.txt", "one\r\ntwo\nthree");
    // The same store is loaded again, so the new lines, name and state have to replace the old.
    EXPECT_EQ(file.loadFileEx(utf8ToUtf16(text).c_str(), u"rb", -1, 2), 1);
    EXPECT_EQ(linesOf(file), (Lines{u"one", u"two", u"three"}));
    EXPECT_EQ(file.getFirstLineEnd(), 3);
    // 3 + 2 + 3 + 1 + 5 units, with the CR LF counted as two.
    EXPECT_EQ(file.getState()[0], 14);
    EXPECT_EQ(file.getText().view(), u"one\r\ntwo\nthree");
    EXPECT_EQ(file.getCursor(), SpecificLocationW(-1, 1, -1));
}

TEST_F(FileStoreWLoad, QuotedNames)
{
    const std::string path = m_folder.write("q.txt", "x");
    const std::u16string wide = utf8ToUtf16(path);
    FileStoreW file;
    // Both pairs of quotes are stripped, and getName() returns the bare path.
    EXPECT_EQ(file.loadFileEx((u"\"\"" + wide + u"\"\"").c_str(), u"rb", -1, 0), 1);
    EXPECT_EQ(linesOf(file), (Lines{u"x"}));
    EXPECT_EQ(file.getName().view(), wide);

    // A quote without a partner stays part of the name, so no such file is found. The message adds
    // its own quotes, hence the two in front of the path.
    EXPECT_EQ(file.loadFileEx((u"\"" + wide).c_str(), u"rb", -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(file), u"2006040600: loadFileEx() can't open \"\"" + wide +
                                   u"\" in 1 try(ies); _wfopen_s() error 2");
}

TEST_F(FileStoreWLoad, OpenFailures)
{
    FileStoreW file;
    // A null name fails without leaving an error record, so callers can't rely on getErrors()
    // after every failure.
    EXPECT_EQ(file.loadFileEx(nullptr, u"rb", -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(file.getErrors(), nullptr);

    const std::u16string missing = utf8ToUtf16(m_folder.file("missing.txt"));
    // Flag 8 turns on the retries, which raises the count in the message from 1 to 5.
    EXPECT_EQ(file.loadFileEx(missing.c_str(), u"rb", -1, 8), FileStoreW::kLoadFailed);
    EXPECT_EQ(errorText(file), u"2006040600: loadFileEx() can't open \"" + missing +
                                   u"\" in 5 try(ies); _wfopen_s() error 2");

    const std::u16string folder = utf8ToUtf16(m_folder.path());
    // On POSIX systems fopen() can succeed on a folder in read mode, yet the load has to report
    // the can't-open code.
    EXPECT_EQ(file.loadFileEx(folder.c_str(), u"rb", -1, 0), FileStoreW::kLoadFailed);
    EXPECT_EQ(file.getErrors()->getCode(), 2006040600);
}

TEST_F(FileStoreWLoad, UnsupportedCodePageLeavesNoLines)
{
    const std::string path = m_folder.write("a.txt", "abc");
    FileStoreW file;
    // The name is kept although the load fails, because the file was found and only its decoding
    // was refused.
    EXPECT_EQ(file.loadFileEx(utf8ToUtf16(path).c_str(), u"rb", 12345, 2), FileStoreW::kLoadFailed);
    EXPECT_EQ(file.getCount(), 0u);
    EXPECT_EQ(errorText(file), u"2012072400: setStringFromCodePage() failed in loadWholeFile(), "
                               u"unsupported codepage 12345?");
    EXPECT_EQ(file.getName().view(), utf8ToUtf16(path));
}

TEST_F(FileStoreWLoad, StreamFailures)
{
    FileStoreW file;
    // A pipe can't seek as a regular file can. The load has to fail with a code of its own,
    // distinct from the can't-open one, and keep no lines.
    FILE *pipe = popen("printf abc", "r");
    ASSERT_NE(pipe, nullptr);
    // The false leaves closing to the caller, which matters here because a popen() stream must be
    // closed with pclose().
    EXPECT_EQ(file.loadOpenFile(pipe, false, -1, 0), FileStoreW::kLoadFailed);
    pclose(pipe);
    ASSERT_NE(file.getErrors(), nullptr);
    EXPECT_EQ(file.getErrors()->getCode(), 2006040601);
    EXPECT_EQ(file.getCount(), 0u);
}

TEST_F(FileStoreWLoad, FileRemovedAfterOpening)
{
    const std::string path = m_folder.write("gone.txt", "still\nhere");
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // POSIX keeps the contents readable through an open stream after the name is gone, so this
    // load works only if it uses the stream and never goes back to the path.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    FileStoreW store;
    // The true hands the stream over, so the test doesn't close it.
    EXPECT_EQ(store.loadOpenFile(file, true, -1, 0), 1);
    EXPECT_EQ(linesOf(store), (Lines{u"still", u"here"}));
}

TEST_F(FileStoreWLoad, BinaryFilesLoadWithoutHarm)
{
    std::string bytes;
    // 7919 is odd, so each run of 256 steps gives every byte value exactly once, zero included;
    // the 4096 bytes hold sixteen such runs.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    for (const int codePage : {-1, 0, 65001, 1252, 1200, 1201, 932, 12000}) {
        SCOPED_TRACE(codePage);
        const Loaded loaded = load(m_folder, bytes, codePage, 0);
        EXPECT_EQ(loaded.result, 1);
    }
}

TEST(DetectCharset, DeclaredCharsets)
{
    struct Case
    {
        // A C string, so an input containing zero bytes can't be put in this table.
        const char *bytes;
        int sniffMode;
        int codePage;
    };
    // -1 means that no usable charset was declared. Mode 0 ignores a <meta> in text that starts
    // with a <div>, while mode 1 accepts it. Comments and attribute values are skipped, and an
    // unknown name doesn't end the search: after "nonsense" the koi8-r tag still gives 20866. A
    // charset inside content counts only beside http-equiv=Content-Type, in either order. A <meta>
    // naming utf-16 gives 65001, since a tag readable byte by byte can't be in UTF-16. @charset
    // has to be lower case with double quotes.
    const Case cases[] = {
        {"\xEF\xBB\xBFx", 0, 65001},
        {"\xFF\xFEx", 0, 1200},
        {"\xFE\xFFx", 0, 1201},
        {"  <?xml version='1.0' encoding=\"windows-1252\"?><a/>", 0, 1252},
        {"<?xml version='1.0' encoding='windows-1252'?>", 0, 1252},
        {"<?xml encoding=\"utf-8\"\n?>", 0, -1},
        {"<?xml encoding=\"utf-8\" ?x>", 0, -1},
        {"<?xml version=\"1.0\"?>encoding=\"utf-8\"", 0, -1},
        {"@charset \"ISO-8859-15\";", 0, 28605},
        {"@charset 'utf-8';", 0, -1},
        {"@charset \"utf-8\n\";", 0, -1},
        {"@CHARSET \"utf-8\";", 0, -1},
        {"<!DOCTYPE html><meta charset=\"windows-1252\">", 0, 1252},
        {"<html><head><META http-equiv=Content-Type content='text/html; charset=shift_jis'>", 0,
         932},
        {"<html><head><META http-equiv=x content='text/html; charset=shift_jis'>", 0, -1},
        {"<html><meta name=description content=\"charset=koi8-r\"><meta charset=utf-8>", 0, 65001},
        {"<html><!-- <meta charset=koi8-r> --><meta charset = ' koi8-r '>", 0, 20866},
        {"<html><meta content=\"text/html;charset=koi8-r\" http-equiv=content-type>", 0, 20866},
        {"<html><meta charset=\"utf-16\">", 0, 65001},
        {"<html><meta charset=\"x-user-defined\">", 0, 1252},
        {"<html><meta charset=\"nonsense\"><meta charset=\"koi8-r\">", 0, 20866},
        {"<html><p title=\"<meta charset=koi8-r>\"><meta charset=utf-8>", 0, 65001},
        {"<?php echo 1; ?><meta charset=  utf-8>", 0, 65001},
        {"<div><meta charset=\"windows-1252\"></div>", 0, -1},
        {"<div><meta charset=\"windows-1252\"></div>", 1, 1252},
        {"<meta charset=\"utf-8\">", 1, 65001},
        {"<html><meta charset=\"latin1\">", 0, 1252},
        {"<html><meta charset=                                     utf-8>", 0, 65001},
        {"", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(detectCharsetInBuffer(c.bytes, c.sniffMode), c.codePage);
    }
}

// A <meta> whose '>' lay just past the first kilobyte was obeyed: HTML's prescan reads 1,024
// bytes, and a tag they end in names no encoding.
TEST(DetectCharset, AMetaTheFirstKilobyteEndsInNamesNothing)
{
    const std::string meta = "<meta charset=\"koi8-r\"";
    // Each value is the index of the closing '>'. Index 1023 is the last byte of the first
    // kilobyte and still counts; 1024 is the first one past it.
    for (const size_t closing : {size_t{1022}, size_t{1023}, size_t{1024}, size_t{1030}}) {
        SCOPED_TRACE(closing);
        // 15 is the length of the doctype. For 1022 the padding is 1022 - 22 - 15 = 985 spaces,
        // which puts the '>' at 15 + 985 + 22 = 1022.
        const std::string page =
            "<!DOCTYPE html>" + std::string(closing - meta.size() - 15, ' ') + meta + ">\n<p>x";
        ASSERT_EQ(page[closing], '>');
        EXPECT_EQ(detectPageCharsetInBytes(page), closing < 1024 ? 20866 : -1);
    }
}

TEST(DetectCharset, OfFileReadsTheHead)
{
    TempFolder folder;
    // The tag starts at 15 + 980 = 995 and its 20 bytes end inside the first 1,024; in the late
    // page it starts at 1115, beyond them.
    const std::string head = "<!DOCTYPE html>" + std::string(980, ' ') + "<meta charset=utf-8>";
    const std::string late = "<!DOCTYPE html>" + std::string(1100, ' ') + "<meta charset=utf-8>";
    EXPECT_EQ(detectCharsetOfFile(utf8ToUtf16(folder.write("a.html", head)).c_str(), 0), 65001);
    EXPECT_EQ(detectCharsetOfFile(utf8ToUtf16(folder.write("b.html", late)).c_str(), 0), -1);
    // Empty, null and missing names give the same -1 as a file without a declaration, so the
    // caller can't tell these apart.
    EXPECT_EQ(detectCharsetOfFile(u"", 0), -1);
    EXPECT_EQ(detectCharsetOfFile(nullptr, 0), -1);
    EXPECT_EQ(detectCharsetOfFile(utf8ToUtf16(folder.file("none")).c_str(), 0), -1);

    // Starts at a value no check expects, so the 0 after the failed call is known to have been
    // written by getFileSize().
    uint32_t size = 99;
    EXPECT_TRUE(getFileSize(utf8ToUtf16(folder.file("a.html")).c_str(), &size));
    EXPECT_EQ(size, head.size());
    EXPECT_FALSE(getFileSize(utf8ToUtf16(folder.file("none")).c_str(), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(getFileSize(nullptr, &size));
}
