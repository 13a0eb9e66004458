#include "model/documentfile.h"

#include "model/fileinfoclass.h"
#include "model/memoryeditdocument.h"
#include "platform/codepage.h"
#include "platform/utf.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Candidates for the non-ASCII part of a sample; each code page keeps those it holds.
const std::u16string kCandidates =
    u"\u00E9\u00FC\u00DF\u00A9\u00BD\u20AC\u2013\u2019\u2122\u0416\u0436\u03B1\u03A9\u05D0"
    u"\u0628\u0E01\u0151\u010D\u0131\u015F\u00F8\u00E5\u30A2\u3042\u4E2D\u6587\uD55C\uAE00"
    u"\uFF21\U0001F600\u00A0\u0080";

// The lines of every sample: each kind of line end, a NUL, and a line without an end.
std::u16string sampleText(std::u16string_view extra)
{
    std::u16string text = u"<p class=\"a\">first</p>\r\n";
    text += u"second with ";
    text += extra;
    text += u"\n";
    text += u"third\r";
    text += std::u16string(u"nul\0inside", 10);
    text += u"\r\n\n";
    text += u"~+last line without an end ~{";
    return text;
}

// The characters of the candidates that the code page writes and reads back as they were.
std::u16string heldBy(uint32_t codePage)
{
    std::u16string held;
    for (size_t i = 0; i < kCandidates.size(); ++i) {
        std::u16string one(1, kCandidates[i]);
        if (kCandidates[i] >= 0xD800 && kCandidates[i] < 0xDC00)
            one += kCandidates[++i];
        std::string bytes;
        CodecFaults faults;
        std::u16string back;
        if (encodeToCodePage(one, codePage, bytes, &faults) && faults.count == 0 &&
            decodeFromCodePage(bytes, codePage, back) && back == one)
            held += one;
    }
    return held;
}

std::vector<std::u16string> splitAnyBreak(std::u16string_view text)
{
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

std::vector<std::u16string> linesOf(const EditDocument &document)
{
    std::vector<std::u16string> lines;
    for (int32_t i = 0; i < document.lineCount(); ++i)
        lines.push_back(document.lineText(i));
    return lines;
}

// Loads the file into a document and saves it unchanged beside it; returns the saved bytes.
std::string loadAndSave(const TempFolder &temp, const std::string &file, int32_t codePage,
                        MemoryEditDocument &document)
{
    StrStoreW error;
    UndecodedText undecoded;
    EXPECT_EQ(
        loadDocumentFromFile(StrStoreW(utf8ToUtf16(file)), &document, codePage, error, &undecoded),
        0)
        << utf16ToUtf8(error.view());
    EXPECT_EQ(undecoded.count, 0);
    std::u16string message;
    const std::string saved = temp.file("saved");
    EXPECT_EQ(writeDocumentFile(saved, document, document.codePage(), document.hasByteOrderMark(),
                                UnwritableCharacters::Refuse, message),
              DocumentWrite::Written)
        << utf16ToUtf8(message);
    return TempFolder::read(saved);
}

} // namespace

// Every code page of the table: a text in it, with every kind of line end and a NUL, loads
// and saves back byte for byte.
TEST(DocumentFile, EveryCodePageRoundTripsByteForByte)
{
    TempFolder temp;
    int tested = 0;
    for (uint32_t codePage = 1; codePage < 65536; ++codePage) {
        if (!isSupportedCodePage(codePage))
            continue;
        SCOPED_TRACE(codePage);
        const std::u16string text = sampleText(heldBy(codePage));
        std::string bytes;
        ASSERT_TRUE(encodeToCodePage(text, codePage, bytes));
        const std::string file = temp.write("in", bytes);
        MemoryEditDocument document;
        EXPECT_EQ(loadAndSave(temp, file, static_cast<int32_t>(codePage), document), bytes);
        EXPECT_EQ(linesOf(document), splitAnyBreak(text));
        EXPECT_EQ(document.codePage(), static_cast<int32_t>(codePage));
        ++tested;
    }
    EXPECT_GE(tested, 50);
}

TEST(DocumentFile, EachByteOrderMarkIsFoundAndWrittenBack)
{
    struct Case
    {
        int32_t codePage;
        std::string mark;
    };
    const Case cases[] = {
        {65001, "\xEF\xBB\xBF"},
        {1200, "\xFF\xFE"},
        {1201, "\xFE\xFF"},
        {12000, std::string("\xFF\xFE\0\0", 4)},
        {12001, std::string("\0\0\xFE\xFF", 4)},
    };
    TempFolder temp;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        std::string body;
        ASSERT_TRUE(encodeToCodePage(sampleText(u"\u20AC\u0416\U0001F600"),
                                     static_cast<uint32_t>(c.codePage), body));
        const std::string bytes = c.mark + body;
        const std::string file = temp.write("marked", bytes);
        // Detected (-1), and also when another code page is asked for: the mark decides.
        for (int32_t asked : {-1, 1252}) {
            MemoryEditDocument document;
            EXPECT_EQ(loadAndSave(temp, file, asked, document), bytes);
            EXPECT_EQ(document.codePage(), c.codePage);
            EXPECT_TRUE(document.hasByteOrderMark());
        }
    }
}

TEST(DocumentFile, LineEndsComeBackAsTheyWere)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        LineBreakStyle style;
        size_t lines;
    };
    const Case cases[] = {
        {"empty", "", LineBreakStyle::Lf, 0},
        {"one line", "abc", LineBreakStyle::Lf, 1},
        {"crlf", "a\r\nb\r\n", LineBreakStyle::CrLf, 3},
        {"lf", "a\nb", LineBreakStyle::Lf, 2},
        {"cr", "a\rb\r", LineBreakStyle::Cr, 3},
        {"mixed", "a\r\nb\nc\rd\r\n", LineBreakStyle::CrLf, 5},
        {"cr before crlf", "a\r\r\nb", LineBreakStyle::Cr, 3},
        {"lf cr", "a\n\rb", LineBreakStyle::Lf, 3},
        {"breaks only", "\n\n\r\n", LineBreakStyle::Lf, 4},
    };
    TempFolder temp;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = temp.write("ends", c.bytes);
        MemoryEditDocument document;
        EXPECT_EQ(loadAndSave(temp, file, 65001, document), c.bytes);
        EXPECT_EQ(document.lineBreakStyle(), c.style);
        EXPECT_EQ(static_cast<size_t>(document.lineCount()), c.lines);
    }
}

// Without a declared encoding every byte comes back: UTF-8 when it is valid, else
// windows-1252, which reads all 256 byte values.
TEST(DocumentFile, UndeclaredEncodingReadsEveryByte)
{
    TempFolder temp;
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    struct Case
    {
        std::string bytes;
        int32_t codePage;
    };
    const Case cases[] = {
        {"caf\xC3\xA9\r\nna\xC3\xAFve", 65001},
        {everyByte + everyByte, 1252},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1252},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::string file = temp.write("plain", c.bytes);
        MemoryEditDocument document;
        EXPECT_EQ(loadAndSave(temp, file, -1, document), c.bytes);
        EXPECT_EQ(document.codePage(), c.codePage);
        EXPECT_FALSE(document.hasByteOrderMark());
    }
}

TEST(DocumentFile, DeclaredEncodingIsUsed)
{
    TempFolder temp;
    const std::string page = "<html><head><meta charset=\"windows-1252\"></head>\n"
                             "<p>inscri\xE7\xF5"
                             "es e ver\xE3o</p>\n";
    const std::string file = temp.write("page.html", page);
    MemoryEditDocument document;
    EXPECT_EQ(loadAndSave(temp, file, -1, document), page);
    EXPECT_EQ(document.codePage(), 1252);
    EXPECT_EQ(document.lineText(1), u"<p>inscri\u00E7\u00F5es e ver\u00E3o</p>");
}

// A text that is not valid in the code page asked for is read, but the loss is reported with
// its place so that a save can refuse to write the replacement characters silently.
TEST(DocumentFile, UndecodableBytesAreCountedWithTheirPlace)
{
    struct Case
    {
        std::string bytes;
        int32_t codePage;
        int64_t count;
        int32_t line, column;
    };
    const Case cases[] = {
        {"ok\r\nbad \xFF here\n\xC3", 65001, 2, 2, 5},
        {std::string("a\0b", 3), 1200, 1, 0, 0},
        {"abc\x80", 20127, 1, 1, 4},
        {"\x82\xA0\x82", 932, 1, 1, 2},
    };
    TempFolder temp;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        const std::string file = temp.write("bad", c.bytes);
        MemoryEditDocument document;
        StrStoreW error;
        UndecodedText undecoded;
        ASSERT_EQ(loadDocumentFromFile(StrStoreW(utf8ToUtf16(file)), &document, c.codePage, error,
                                       &undecoded),
                  0);
        EXPECT_EQ(undecoded.count, c.count);
        if (c.line > 0) {
            EXPECT_EQ(undecoded.line, c.line);
            EXPECT_EQ(undecoded.column, c.column);
        }
    }
}

TEST(DocumentFile, CharactersTheCodePageCannotHoldAreNamedAndNothingIsWritten)
{
    TempFolder temp;
    const std::string target = temp.write("latin1.txt", "old text");
    MemoryEditDocument document;
    document.setLines({u"price \u20AC 5", u"\u0416\u20AC and \U0001F600"});
    std::u16string error;
    EXPECT_EQ(
        writeDocumentFile(target, document, 28591, false, UnwritableCharacters::Refuse, error),
        DocumentWrite::Refused);
    EXPECT_EQ(TempFolder::read(target), "old text");
    EXPECT_NE(error.find(u"cannot hold 4 characters"), std::u16string::npos) << utf16ToUtf8(error);
    EXPECT_NE(error.find(u"\"\u20AC\" (U+20AC) at line 1, column 7"), std::u16string::npos);
    EXPECT_NE(error.find(u"\"\u0416\" (U+0416) at line 2, column 1"), std::u16string::npos);
    EXPECT_NE(error.find(u"(U+1F600) at line 2, column 8"), std::u16string::npos);
    EXPECT_NE(error.find(u"in Western European (ISO 8859-1)"), std::u16string::npos);

    EXPECT_EQ(writeDocumentFile(target, document, 28591, false,
                                UnwritableCharacters::WriteQuestionMarks, error),
              DocumentWrite::Written);
    EXPECT_EQ(TempFolder::read(target), "price ? 5\n?? and ?");
}

// Shift_JIS writes the yen sign, the overline and the minus sign as browsers do, as the bytes of
// the backslash, the tilde and the full-width hyphen-minus: saved so, the file reads back with
// other characters. They are refused with the others the code page cannot hold; a character
// whose bytes read back as itself is written.
TEST(DocumentFile, CharactersWhoseBytesReadBackAsOthersAreNotWritten)
{
    struct Case
    {
        std::u16string text;
        std::string written; // empty: refused
        const char16_t *named;
    };
    const Case cases[] = {
        {u"100\u00A5", "", u"(U+00A5) at line 1, column 4"},
        {u"a\u203Eb", "", u"(U+203E) at line 1, column 2"},
        {u"1 \u2212 2", "", u"(U+2212) at line 1, column 3"},
        {u"\u2252 \u00A5", "", u"cannot hold 1 character of the text"},
        {u"\u2252", "\x81\xE0", nullptr},
        {u"x\u0080", "x\x80", nullptr},
    };
    TempFolder temp;
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        const std::string target = temp.write("sjis.txt", "old text");
        MemoryEditDocument document;
        document.setLines({c.text});
        std::u16string error;
        const DocumentWrite result = writeDocumentFile(target, document, 932, false,
                                                       UnwritableCharacters::Refuse, error);
        if (c.written.empty()) {
            EXPECT_EQ(result, DocumentWrite::Refused);
            EXPECT_EQ(TempFolder::read(target), "old text");
            EXPECT_NE(error.find(c.named), std::u16string::npos) << utf16ToUtf8(error);
        } else {
            EXPECT_EQ(result, DocumentWrite::Written) << utf16ToUtf8(error);
            EXPECT_EQ(TempFolder::read(target), c.written);
        }
    }
}

TEST(DocumentFile, WriteFailuresLeaveTheOldFileAndSayWhy)
{
    TempFolder temp;
    MemoryEditDocument document;
    document.setLines({u"new"});
    std::u16string error;
    const std::string folder = temp.file("a folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(
        writeDocumentFile(folder, document, 65001, false, UnwritableCharacters::Refuse, error),
        DocumentWrite::Failed);
    EXPECT_NE(error.find(u"Is a directory"), std::u16string::npos) << utf16ToUtf8(error);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    EXPECT_EQ(writeDocumentFile(temp.file("missing/x.txt"), document, 65001, false,
                                UnwritableCharacters::Refuse, error),
              DocumentWrite::Failed);
    EXPECT_NE(error.find(u"No such file or directory"), std::u16string::npos);
    EXPECT_EQ(writeDocumentFile(temp.file("x.txt"), document, 4711, false,
                                UnwritableCharacters::Refuse, error),
              DocumentWrite::Failed);
    EXPECT_NE(error.find(u"not supported"), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(temp.file("x.txt")));
}

// Files that cannot be loaded say what they are: a FIFO or a device is "not a regular file"
// (it once said "Invalid argument"), a file beyond what the editor holds is refused from its
// size before it is read (a sparse 2.5 GB file costs nothing here, and was once read whole).
TEST(DocumentFile, FilesThatCannotBeLoadedSayWhatTheyAre)
{
    TempFolder temp;
    const std::string fifo = temp.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = temp.write("huge.txt", "");
    ASSERT_EQ(::truncate(huge.c_str(), 5LL << 29), 0);
    const struct
    {
        std::string path;
        std::u16string_view reason;
    } cases[] = {
        {fifo, u": not a regular file"},
        {"/dev/zero", u": not a regular file"},
        {temp.path(), u": Is a directory"},
        {huge, u": the file is too large to edit"},
        {temp.file("missing"), u": No such file or directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        DocumentFileText text;
        std::u16string error;
        EXPECT_FALSE(readDocumentFile(c.path, 65001, LineBreakStyle::Lf, text, error));
        EXPECT_NE(error.find(c.reason), std::u16string::npos) << utf16ToUtf8(error);
        EXPECT_TRUE(text.text.empty());
    }
}

// A file of the kernel's own has no size until it is read: its text is read all the same.
TEST(DocumentFile, AFileWithoutASizeIsReadWhole)
{
    DocumentFileText text;
    std::u16string error;
    ASSERT_TRUE(readDocumentFile("/proc/self/status", 65001, LineBreakStyle::Lf, text, error))
        << utf16ToUtf8(error);
    EXPECT_EQ(text.text.substr(0, 5), u"Name:");
    EXPECT_NE(text.text.find(u"\nPid:"), std::u16string::npos);
}

// A file with mixed line ends keeps every end it had through edits; breaks the user types
// take the document's style.
TEST(DocumentFile, EditsKeepTheOtherLineEnds)
{
    TempFolder temp;
    const std::string file = temp.write("mixed", "a\r\nb\nc\rd\r\ne");
    MemoryEditDocument document;
    StrStoreW error;
    ASSERT_EQ(loadDocumentFromFile(StrStoreW(utf8ToUtf16(file)), &document, 65001, error), 0);
    ASSERT_EQ(document.lineBreakStyle(), LineBreakStyle::CrLf);
    ASSERT_TRUE(document.insertText(document.lineStart(1) + 1, u"\nnew")); // b|\nnew
    ASSERT_TRUE(document.removeText(document.lineStart(3) + 1, 2));        // c, end, d gone
    ASSERT_TRUE(document.insertText(document.charCount(), u"\rz"));
    std::u16string message;
    const std::string saved = temp.file("saved");
    ASSERT_EQ(
        writeDocumentFile(saved, document, 65001, false, UnwritableCharacters::Refuse, message),
        DocumentWrite::Written);
    EXPECT_EQ(TempFolder::read(saved), "a\r\nb\r\nnew\nc\r\ne\r\nz");

    document.clearLineEnds();
    document.setLineBreakStyle(LineBreakStyle::Lf);
    ASSERT_EQ(
        writeDocumentFile(saved, document, 65001, false, UnwritableCharacters::Refuse, message),
        DocumentWrite::Written);
    EXPECT_EQ(TempFolder::read(saved), "a\nb\nnew\nc\ne\nz");
}

// The editor control tells a removal before its text goes; the list must count the breaks of
// the text still there (regression: the count came from line totals that had not changed).
TEST(LineEndList, RemovalToldBeforeOrAfterTheTextGoes)
{
    MemoryEditDocument document;
    document.setLines({u"a", u"b", u"c", u"d"});
    LineEndList before;
    ASSERT_TRUE(before.assign(document, {3, 2, 1}));
    before.removed(document, 1, 3); // "\nb\n" while it is still there
    ASSERT_TRUE(document.removeText(1, 3));
    EXPECT_EQ(before.ends(), (std::vector<uint8_t>{1}));

    LineEndList after;
    ASSERT_TRUE(after.assign(document, {1}));
    ASSERT_TRUE(document.insertText(1, u"\nx\ny"));
    after.inserted(document, 1, 4);
    EXPECT_EQ(after.ends(), (std::vector<uint8_t>{0, 0, 1}));
    ASSERT_TRUE(document.removeText(0, 3));
    after.removed(document, 0, 3);
    EXPECT_EQ(after.ends(), (std::vector<uint8_t>{0, 1}));

    // A list that does not fit the text is not kept.
    EXPECT_FALSE(after.assign(document, {1, 1, 1, 1}));
    EXPECT_TRUE(after.ends().empty());
}

// Regression: a UTF-8 file beyond what a document can hold opened as an empty document, and
// saving it then replaced the file. Such a file is refused before it is decoded, with its size
// and the limit, and the document and the file stay as they were.
TEST(DocumentFile, FileAboveTheSizeLimitIsRefused)
{
    TempFolder temp;
    const std::string content(1500, 'x');
    const std::string file = temp.write("big.html", content);
    MemoryEditDocument document;
    document.setText(u"kept");
    setDocumentFileSizeLimit(1499);
    StrStoreW error;
    const int loaded = loadDocumentFromFile(StrStoreW(utf8ToUtf16(file)), &document, 65001, error);
    setDocumentFileSizeLimit(0);
    EXPECT_EQ(loaded, -1);
    const std::string message = utf16ToUtf8(error.view());
    EXPECT_NE(message.find("1,500 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find("1,499 bytes"), std::string::npos) << message;
    EXPECT_EQ(document.text(), u"kept");
    EXPECT_EQ(TempFolder::read(file), content);

    // At the limit it reads.
    setDocumentFileSizeLimit(1500);
    EXPECT_EQ(loadDocumentFromFile(StrStoreW(utf8ToUtf16(file)), &document, 65001, error), 0);
    setDocumentFileSizeLimit(0);
    EXPECT_EQ(document.charCount(), 1500);
    EXPECT_EQ(documentFileSizeLimit(), size_t(2147483646));
}
