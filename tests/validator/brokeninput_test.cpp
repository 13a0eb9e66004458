/*
 * Feeds broken, mislabelled, huge, deeply nested and empty input to the validation library, and
 * checks that each job ends and reports its trouble in a few messages. Cases about bytes go
 * through a temporary file, since the library has to work out the charset of a file; cases about
 * structure hand over UTF-16 text directly. Running a job gives a result handle, or a negative
 * number with an error text. Messages, flags and output lines are read from that handle and it is
 * freed afterwards, so helpers return their own list of messages. The PHP test at the end takes
 * both routes.
 */
#include "vyxlibrary.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A job code, given to Job to choose what runs; the constants after it are message ids, which the
// tests count in the results.
constexpr int32_t kHtml = 6;
constexpr int32_t kIdInvalidUtf8 = 10001;
constexpr int32_t kIdBinary = 10002;
constexpr int32_t kIdTooDeep = 10003;
constexpr int32_t kIdEmpty = 10004;
constexpr int32_t kIdTimeLimit = 10007;
constexpr int32_t kIdCharsetMismatch = 10009;
// The engine's note that it wrote its own charset over the declared one.
constexpr int32_t kIdAttributeValueReplaced = 550;

// A file in a private temporary folder, removed at the end of the test.
class TempFile
{
public:
    // The bytes land in the file unchanged: binary mode and an explicit length let line breaks,
    // zero bytes and invalid sequences reach the library as the test wrote them.
    explicit TempFile(const std::string &bytes, const char *suffix = ".html")
    {
        // mkdtemp writes the folder's real name over the six X's, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/vyxtestXXXXXX";
        m_folder = mkdtemp(folder);
        m_path = m_folder + "/page" + suffix;
        // The stream closes when the constructor ends, so the bytes are written out before a job
        // opens the path.
        std::ofstream out(m_path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile()
    {
        // The file goes first, because rmdir removes only an empty folder.
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    // A copy would remove the same file and folder when it is destroyed, while the original still
    // needs them.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string &path() const { return m_path; }
    std::string read() const
    {
        // Binary again, so that a test can compare the file byte for byte with what it wrote.
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_folder;
    std::string m_path;
};

// Checks the bytes as a file and returns the messages. A refused job fails the test here and gives
// an empty list, so a caller's later "no such message" check may still pass, but the test is
// already marked as failed. The temporary file lives until the return, hence for the whole run.
std::vector<ReadMessage> checkFile(const std::string &bytes, int32_t code = kHtml)
{
    TempFile file(bytes);
    Job job(code);
    job.setFile(file.path());
    int32_t result = job.run();
    EXPECT_GE(result, 0) << u8(job.errorText().c_str());
    if (result < 0)
        return {};
    std::vector<ReadMessage> messages = readMessages(result);
    // Freed only after the messages are read; a negative result returned earlier and is no handle
    // to free.
    vyxLib().VyxFreeHandle(result, 0);
    return messages;
}

// Gives the exact number, so that a test expecting 1 fails on a repeated message as well as on a
// missing one.
int countId(const std::vector<ReadMessage> &messages, int32_t id)
{
    int n = 0;
    for (const ReadMessage &message : messages)
        n += message.id == id ? 1 : 0;
    return n;
}

const std::string kHead = "<!DOCTYPE html>\n<html><head>";
const std::string kTitle = "<title>t</title></head><body>\n";
const std::u16string kHead16 = u"<!DOCTYPE html>\n<html><head>";

TEST(BrokenInput, BinaryBytesAreRefusedWithAMessage)
{
    std::string bytes = kHead + kTitle;
    // 7919 is odd, so each run of 256 steps gives every byte value once, zero included: 0x00,
    // 0xEF, 0xDE and so on. The largest product, 199999 * 7919 = 1583792081, still fits an int.
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    std::vector<ReadMessage> messages = checkFile(bytes);
    EXPECT_EQ(countId(messages, kIdBinary), 1);
    // Together with the count above, this says the refusal is the sole message: nothing from the
    // noise is reported as markup.
    EXPECT_EQ(messages.size(), 1u) << describe(messages);
}

TEST(BrokenInput, InvalidUtf8GivesOneMessageNotAFlood)
{
    std::string bytes = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" + kTitle;
    // Each line holds three faults: 0xE9 opens a sequence that the space breaks off, and 0xFF and
    // 0xFE never occur in UTF-8. That is 6000 bad places for one message.
    for (int i = 0; i < 2000; ++i)
        bytes += "<p>caf\xE9 \xFF\xFE bad</p>\n";
    bytes += "</body></html>\n";
    std::vector<ReadMessage> messages = checkFile(bytes);
    EXPECT_EQ(countId(messages, kIdInvalidUtf8), 1);
    for (const ReadMessage &message : messages) {
        if (message.id == kIdInvalidUtf8) {
            EXPECT_EQ(message.line, 3);
        }
    }
    // Counts every id, so the bad bytes may not set off a flood of other messages either.
    EXPECT_LT(messages.size(), 20u) << describe(messages);
}

TEST(BrokenInput, Windows1252PageIsReadInItsOwnCodePage)
{
    struct Case
    {
        const char *name;
        std::string head;
    };
    // All three heads must lead to windows-1252. The iso-8859-1 label is treated as that code page
    // too, and without a declaration the bytes decide, as they are not valid UTF-8.
    const Case cases[] = {
        {"meta charset", "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\">"},
        {"http-equiv", "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=iso-8859-1\">"},
        {"no declaration", "<!DOCTYPE html>\n<html><head>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.head + kTitle;
        // 0x93, 0x94 and 0x80 tell the two code pages apart: curly quotes and the euro sign in
        // windows-1252, control characters in ISO-8859-1. 0xE9 before a space is what rules out
        // UTF-8.
        for (int i = 0; i < 500; ++i)
            bytes += "<p>Caf\xE9 cr\xE8me \x93quoted\x94 \x80 5</p>\n";
        bytes += "</body></html>\n";
        std::vector<ReadMessage> messages = checkFile(bytes);
        EXPECT_EQ(countId(messages, kIdInvalidUtf8), 0);
        EXPECT_EQ(countId(messages, kIdAttributeValueReplaced), 0) << describe(messages);
        EXPECT_EQ(countId(messages, kIdCharsetMismatch), 0) << describe(messages);
        EXPECT_LT(messages.size(), 10u) << describe(messages);

        // The tools see the same characters and write them back in the same code page.
        TempFile file(bytes);
        Job job(1);
        job.setFile(file.path());
        vyxLib().VyxSetFlag(job.handle(), vyx::kJobOptions, vyx::kOptFileBit10, 1);
        int32_t result = job.run();
        ASSERT_GE(result, 0);
        // The iso-8859-1 page also reports 1252, the code page really used, not the label.
        EXPECT_EQ(vyxLib().VyxGetIntegerEZ(result, vyx::kResultOutputCodePage), 1252);
        // Output lines count from 0: the doctype is 0, the head is 1, and the first paragraph is
        // 2.
        const char16_t *line = vyxLib().VyxGetString2W(result, vyx::kResultOutputLine, 2);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::u16string(line), u"<p>Caf\u00E9 cr\u00E8me \u201Cquoted\u201D \u20AC 5</p>");
        vyxLib().VyxFreeHandle(result, 0);
        EXPECT_EQ(file.read(), bytes); // lowercase already: nothing written
    }
}

// Covers the message for a declaration that does not fit, first with files, where the bytes are
// the evidence, then with editor documents, where the code page number set on the job is.
TEST(BrokenInput, ADeclarationTheBytesContradictIsReported)
{
    const std::string cafeUtf8 = "<p>caf\xC3\xA9</p>\n";
    const std::string cafe1252 = "<p>caf\xE9</p>\n";
    struct FileCase
    {
        const char *name;
        std::string bytes;
        int32_t code;
        int32_t line; // of the message, 0 when there is none
    };
    const FileCase files[] = {
        {"windows-1252 declared, UTF-8 bytes",
         "<!DOCTYPE html>\n<html><head>\n<meta charset=\"windows-1252\">" + kTitle + cafeUtf8,
         kHtml, 3},
        {"latin-1 declared, windows-1252 bytes",
         "<!DOCTYPE html>\n<html><head><meta charset=\"iso-8859-1\">" + kTitle + cafe1252, kHtml,
         0},
        {"windows-1252 declared, ASCII bytes",
         "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\">" + kTitle + "<p>x</p>",
         kHtml, 0},
        {"UTF-8 declared and written",
         "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" + kTitle + cafeUtf8, kHtml, 0},
        {"style sheet", "@charset \"iso-8859-1\";\np::after { content: \"caf\xC3\xA9\"; }", 10, 1},
    };
    for (const FileCase &c : files) {
        SCOPED_TRACE(c.name);
        std::vector<ReadMessage> messages = checkFile(c.bytes, c.code);
        SCOPED_TRACE(describe(messages));
        EXPECT_EQ(countId(messages, kIdCharsetMismatch), c.line > 0 ? 1 : 0);
        EXPECT_EQ(countId(messages, kIdAttributeValueReplaced), 0);
        for (const ReadMessage &message : messages) {
            // Checks the position only if the message exists; the count above is what fails when
            // it is absent.
            if (message.id == kIdCharsetMismatch) {
                EXPECT_EQ(message.line, c.line);
            }
        }
    }
    // A document from the editor: the code page it is kept in against its declaration.
    struct EditorCase
    {
        const char *name;
        const char16_t *meta;
        int32_t codePage;
        bool reported;
    };
    // 65001 is UTF-8, 1252 is windows-1252, 1200 and 1201 are UTF-16 in little and big byte order,
    // and -1 means not known, which gives nothing to compare with and so no message. The label's
    // case does not matter.
    const EditorCase documents[] = {
        {"latin-1 declared, kept as UTF-8", u"<meta charset=\"iso-8859-1\">", 65001, true},
        {"UTF-8 declared and kept", u"<meta charset=\"UTF-8\">", 65001, false},
        {"windows-1252 declared and kept", u"<meta charset=\"windows-1252\">", 1252, false},
        {"code page unknown", u"<meta charset=\"iso-8859-1\">", -1, false},
        // Regression: a UTF-16 page declaring UTF-16 was told browsers show it wrongly.
        {"UTF-16 declared, kept as UTF-16LE", u"<meta charset=\"utf-16\">", 1200, false},
        {"UTF-16 declared, kept as UTF-16BE", u"<meta charset=\"UTF-16\">", 1201, false},
        {"UTF-16 declared, kept as windows-1252", u"<meta charset=\"utf-16\">", 1252, true},
        {"windows-1252 declared, kept as UTF-16LE", u"<meta charset=\"windows-1252\">", 1200,
         true},
    };
    for (const EditorCase &c : documents) {
        SCOPED_TRACE(c.name);
        Job job(kHtml);
        // The text is UTF-16 in every row, so the outcome can depend only on the label and the
        // number set below.
        job.setDocument(u"<!DOCTYPE html>\n<html><head>" + std::u16string(c.meta) +
                        u"<title>t</title></head><body><p>caf\u00E9</p></body></html>");
        vyxLib().VyxSetInteger(job.handle(), vyx::kJobCodePage, c.codePage);
        int32_t result = job.run();
        ASSERT_GE(result, 0);
        std::vector<ReadMessage> messages = readMessages(result);
        vyxLib().VyxFreeHandle(result, 0);
        EXPECT_EQ(countId(messages, kIdCharsetMismatch), c.reported ? 1 : 0) << describe(messages);
    }
}

TEST(BrokenInput, EveryKindOfLineBreakGivesTheSamePositions)
{
    const std::string lines[] = {"<!DOCTYPE html>", "<html><head><title>t</title></head>",
                                 "<body><div><p>caf\xC3\xA9 <b>x</i></div>",
                                 "<ul><li>a<li>b</ul><img src=x><foo></bar>", "</body></html>"};
    std::vector<ReadMessage> expected;
    for (const char *lineBreak : {"\n", "\r\n", "\r"}) {
        // Printed in escaped form, since a raw carriage return or line feed would be invisible in
        // the trace.
        SCOPED_TRACE(testing::PrintToString(std::string(lineBreak)));
        std::string bytes;
        for (const std::string &line : lines)
            bytes += line + lineBreak;
        std::vector<ReadMessage> messages = checkFile(bytes);
        // The "\n" pass sets the standard for the other two. An empty list marks that first pass,
        // so the page must give messages; the check for more than 3 sees to it.
        if (expected.empty()) {
            expected = messages;
            EXPECT_GT(expected.size(), 3u);
            continue;
        }
        // Compares the described text, so a difference shows up as readable messages.
        EXPECT_EQ(describe(messages), describe(expected));
    }
}

TEST(BrokenInput, DeclaredCharsetsOfOtherKindsAreHonoured)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        int32_t codePage;
        const char16_t *line; // output line 1 of the strip-tags tool
    };
    // Each case puts its telling characters on the second line, after whatever names the charset.
    // C4 E0 is two Cyrillic letters in windows-1251, and E2 82 AC is the euro sign in UTF-8. In
    // the last row the label cannot be true, as the file holds one byte for each ASCII character,
    // so UTF-8 is expected instead.
    const Case cases[] = {
        {"xml declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p>caf\xE9</p>", 1252,
         u"caf\u00E9"},
        {"css charset", "@charset \"windows-1251\";\n\xC4\xE0", 1251, u"\u0414\u0430"},
        {"byte-order mark", "\xEF\xBB\xBF<p>x</p>\n<p>\xE2\x82\xAC</p>", 65001, u"\u20AC"},
        {"utf-16 label without a mark", "<meta charset=\"utf-16\">\n<p>\xE2\x82\xAC</p>", 65001,
         u"\u20AC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes);
        Job job(3);
        job.setFile(file.path());
        int32_t result = job.run();
        ASSERT_GE(result, 0) << u8(job.errorText().c_str());
        EXPECT_EQ(vyxLib().VyxGetIntegerEZ(result, vyx::kResultOutputCodePage), c.codePage);
        // Lines count from 0, so 1 is the second line.
        const char16_t *line = vyxLib().VyxGetString2W(result, vyx::kResultOutputLine, 1);
        ASSERT_NE(line, nullptr);
        // Both sides become strings first; comparing the two pointers would compare addresses, not
        // text.
        EXPECT_EQ(u8(line), u8(c.line));
        vyxLib().VyxFreeHandle(result, 0);
    }
}

TEST(BrokenInput, FiftyMegabytesOnOneLine)
{
    std::u16string page = u"<!DOCTYPE html><html><head><title>t</title></head><body>";
    std::u16string chunk = u"<p>some text &amp; <b>more</b> text</p>";
    // 50 << 20 is 52428800 UTF-16 units, about 100 MB in memory. Reserving them spares most of the
    // copying while the page grows by 39 units at a time, some 1.34 million paragraphs.
    page.reserve(50u << 20);
    while (page.size() < (50u << 20))
        page += chunk;
    page += u"</body></html>";
    Job job(kHtml);
    job.setDocument(page);
    int32_t result = job.run();
    ASSERT_GE(result, 0) << u8(job.errorText().c_str());
    EXPECT_GE(vyxLib().VyxGetIntegerEZ(result, vyx::kResultMessageCount), 0);
    vyxLib().VyxFreeHandle(result, 0);
}

TEST(BrokenInput, DeepNesting)
{
    struct Case
    {
        const char *name;
        int depth;
        bool refused;
    };
    // The limit lies between the two depths: 10000 levels must still be checked, 200000 must be
    // refused with one message. Both pages close each element, so depth is their only oddity.
    const Case cases[] = {{"ten thousand", 10000, false}, {"two hundred thousand", 200000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string page = u"<!DOCTYPE html><html><head><title>t</title></head><body>\n";
        for (int i = 0; i < c.depth; ++i)
            page += u"<div>";
        page += u"x";
        for (int i = 0; i < c.depth; ++i)
            page += u"</div>";
        page += u"\n</body></html>";
        std::vector<ReadMessage> messages = checkDocument(kHtml, page);
        EXPECT_EQ(countId(messages, kIdTooDeep), c.refused ? 1 : 0);
    }
    // Unclosed inline elements make the engine report each one: slow, but it ends.
    std::u16string page = u"<!DOCTYPE html><html><head><title>t</title></head><body>\n";
    for (int i = 0; i < 10000; ++i)
        page += u"<b>";
    page += u"x</body></html>";
    std::vector<ReadMessage> messages = checkDocument(kHtml, page);
    // The engine's own reports must come through here, not a refusal for depth.
    EXPECT_GT(messages.size(), 1000u);
}

TEST(BrokenInput, AHostilePageStopsAtTheTimeLimitAndKeepsItsMessages)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    // Read before the next line changes it, to pin the default of a fresh configuration.
    EXPECT_EQ(lib.VyxGetIntegerEZ(config, vyx::kCfgCheckTimeLimit), vyx::kDefaultCheckTimeLimit);
    lib.VyxSetInteger(config, vyx::kCfgCheckTimeLimit, 1);
    // Unclosed inline elements cost the engine time that grows with the square of the depth:
    // far more than a second at this depth.
    std::u16string hostile = u"<!DOCTYPE html><html><head><title>t</title></head><body>\n"
                             u"<p>a &bogus; b</p>\n";
    // This is 4.9 times the depth of the last page in DeepNesting, so about 24 times the work
    // where the cost grows with the square.
    for (int i = 0; i < 49000; ++i)
        hostile += u"<b>";
    hostile += u"x</body></html>";
    std::vector<ReadMessage> messages = checkDocument(kHtml, hostile, config);
    EXPECT_EQ(countId(messages, kIdTimeLimit), 1);
    EXPECT_TRUE(hasMessage(messages, 651, 2)) << "the messages found before the limit stay";
    // The tool gives up the same way, with a reason and no output.
    Job tool(12);
    tool.setDocument(hostile);
    int32_t result = tool.run(config);
    // Running out of time is not a negative result: the handle is valid, and the failure shows in
    // its error flag and in the job's text.
    ASSERT_GE(result, 0);
    EXPECT_EQ(lib.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit), 1);
    EXPECT_NE(u8(tool.errorText().c_str()).find("time limit of 1 second"), std::string::npos);
    lib.VyxFreeHandle(result, 0);
    // The next page is checked whole.
    messages = checkDocument(kHtml,
                             u"<!DOCTYPE html><html><head><title>t</title></head><body>\n"
                             u"<p>a &bogus; b</p>\n</body></html>",
                             config);
    EXPECT_EQ(countId(messages, kIdTimeLimit), 0);
    EXPECT_TRUE(hasMessage(messages, 651, 2)) << describe(messages);
    lib.VyxFreeHandle(config, 0);
}

TEST(BrokenInput, EmptyDocuments)
{
    // The job codes for HTML, CSS and JavaScript; each must say that the document is empty, and
    // say it once.
    for (int32_t code : {6, 10, 14}) {
        SCOPED_TRACE(code);
        std::vector<ReadMessage> messages = checkDocument(code, u"");
        EXPECT_EQ(countId(messages, kIdEmpty), 1) << describe(messages);
    }
    // The same through a file of zero bytes, where there is nothing to tell the charset from.
    std::vector<ReadMessage> messages = checkFile("");
    EXPECT_EQ(countId(messages, kIdEmpty), 1);
    // A tool on an empty document gives an empty document back.
    Job job(13);
    job.setDocument(u"");
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    vyxLib().VyxFreeHandle(result, 0);
}

// A file that cannot be read is named in the job's error with its bytes kept and its control
// characters escaped: the text goes to a log line and a report row.
TEST(BrokenInput, AnUnreadableFileIsNamedOnOneLine)
{
    char pattern[] = "/tmp/vyxtestXXXXXX";
    const std::string folder = mkdtemp(pattern);
    // The line feed could split a log line, and the byte 0xFF is not valid UTF-8; the error text
    // has to cope with both.
    const std::string name = folder + "/bad\n\xFF.html";
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0); // a folder: "is not a regular file"
    Job job(kHtml);
    // The name as the batch engine passes it: the byte that is not UTF-8 as U+DCFF.
    job.setFileName(u16(folder) + u"/bad\n\xDCFF.html");
    // The error below says "not a regular file", so U+DCFF must have been turned back into the
    // byte 0xFF: the folder was found under its real name.
    EXPECT_LT(job.run(), 0);
    const std::string error = u8(job.errorText().c_str());
    // The doubled backslashes stand for single ones in the text: the error spells out \n and \xff
    // as visible characters.
    EXPECT_NE(error.find("/bad\\n\\xff.html\" is not a regular file."), std::string::npos)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    rmdir(name.c_str());
    rmdir(folder.c_str());
}

// A backslash that escapes nothing (before a line break, or last) is a character of its own:
// the CSS checker once stood still on it, adding empty tokens until memory ran out.
TEST(BrokenInput, ABackslashThatEscapesNothingEndsTheCssCheck)
{
    // The backslash comes last or before a line break, alone and after the start of a name, a hash
    // and a hyphen. The last row reaches the CSS checker through a style attribute, where the text
    // ends at the quote.
    const struct
    {
        int32_t code;
        std::u16string text;
    } cases[] = {
        {10, u"a\\"},
        {10, u"\\"},
        {10, u"\\\n"},
        {10, u"p { color: red\\\n}"},
        {10, u"#\\"},
        {10, u"-\\"},
        {kHtml, kHead16 + u"<title>t</title></head><body>\n<p style=\"color:red\\\">x</p>"
                          u"</body></html>"},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(u8(item.text.c_str()));
        std::vector<ReadMessage> messages = checkDocument(item.code, item.text);
        // Returning at all is the main point; the low bound also catches a checker that reports
        // the same spot again and again.
        EXPECT_LT(messages.size(), 10u) << describe(messages);
    }
}

TEST(BrokenInput, OddCharactersInEveryChecker)
{
    // Mixes control characters, surrogates without their partner and the noncharacter U+FFFF with
    // unclosed blocks, brackets and strings, and ends on a bare "<", so that scanners meet the end
    // of the text in the middle of something.
    std::u16string odd = u"<p \x01\x02 =\"\xFFFD\xD800 x\" style=\"color:\xDC00;\">\x7F\uFFFF</p>";
    odd += u"<style>@media { p { color: red } } } { ; : url( \"</style>";
    odd += u"<script>var s = '\xD800\n</script><";
    for (int32_t code : {1, 2, 3, 4, 6, 10, 11, 13, 14}) {
        SCOPED_TRACE(code);
        Job job(code);
        job.setDocument(odd);
        int32_t result = job.run();
        // No message is expected by id; the jobs only have to finish with a result.
        ASSERT_GE(result, 0) << u8(job.errorText().c_str());
        vyxLib().VyxFreeHandle(result, 0);
    }
}

} // namespace

// A page holding PHP raises the editor's hint, whether the library reads a UTF-8 file, a
// file of another charset, or the editor's lines.
TEST(HtmlValidation, PhpBlocksGiveTheHintFromFilesAndEditorLines)
{
    struct Case
    {
        std::string page;
        bool php;
    };
    // Only "<?php" and "<?PHP" count, not mixed case or a space after "<?". "<?<?php" needs the
    // search to start again at the second "<" after the first attempt fails, and "<?php" and
    // "<?ph" as the last characters test the end of the text.
    const Case cases[] = {
        {"<?php echo 1; ?>\n<p>x</p>", true},
        {"<p>x</p>\n<p>a ? b</p><?PHP x ?>", true},
        {"<p>x</p><?php", true},
        {"<?<?php x ?>", true},
        {"<?xml version=\"1.0\"?>\n<p>x</p>", false},
        {"<p>x</p><?Php x ?>", false},
        {"<p>x</p><? php x ?>", false},
        {"?php <p>x</p>", false},
        {"<p>x</p><?ph", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // As UTF-8, as windows-1252 (its "\xE9" is no UTF-8) and as the editor's lines.
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way);
            // Way 1 adds a lone 0xE9, which makes the whole file invalid as UTF-8 and so forces
            // the other reading path.
            std::string bytes = way == 1 ? c.page + "\n<p>caf\xE9</p>" : c.page;
            TempFile file(bytes);
            Job job(kHtml);
            if (way < 2)
                job.setFile(file.path());
            else
                job.setDocument(u16(bytes));
            int32_t result = job.run();
            ASSERT_GE(result, 0) << u8(job.errorText().c_str());
            // The mask keeps only the PHP hint, so other hints for the same page do not disturb
            // the comparison.
            EXPECT_EQ((vyxLib().VyxGetFlag(result, vyx::kResultHintFlags, 0) &
                       static_cast<int32_t>(vyx::kNeedsPhpCheckBit)) != 0,
                      c.php);
            vyxLib().VyxFreeHandle(result, 0);
        }
    }
}
