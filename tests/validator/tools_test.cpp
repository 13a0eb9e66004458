/*
 * Runs the library's text tools over documents held in memory and over files on disk, then checks
 * the rewritten text, the flags of the result and the bytes left in the file. The in-memory tests
 * go through runTool, which turns one job into a ToolOutput. The file tests drive a Job directly,
 * because they also set options or descriptors and look at the file afterwards. The last test
 * reads source lines back from the job's own handle instead of from the result.
 */
#include "support/tempfolder.h"
#include "vyxlibrary.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// What runTool hands back, copied out of the library so that the result handle can be freed. With
// a negative status the other members keep their defaults, so callers assert on status before they
// look at the rest.
struct ToolOutput
{
    int32_t status = -1;
    std::u16string text; // output lines joined with '\n'
    bool unchanged = false;
    int32_t quoted = 0;
};

// Runs one tool on an in-memory document. A negative return from run is an error code, not a
// handle, so nothing is read or freed in that case. Otherwise the lines, flags and quote count
// must be read before the handle is freed. The job error flag is expected to be clear, so a tool
// that is meant to fail needs its own Job, as in the file tests.
ToolOutput runTool(int32_t code, const std::u16string &document, int32_t config = -1)
{
    ToolOutput out;
    Job job(code);
    job.setDocument(document);
    int32_t result = job.run(config);
    out.status = result;
    if (result < 0)
        return out;
    VyxLibrary &lib = vyxLib();
    int32_t lines = lib.VyxGetIntegerEZ(result, vyx::kResultOutputLines);
    for (int32_t i = 0; i < lines; ++i) {
        if (i > 0)
            out.text += u"\n";
        out.text += lib.VyxGetString2W(result, vyx::kResultOutputLine, i);
    }
    out.unchanged = lib.VyxGetFlag(result, vyx::kResultToolFlags, vyx::kToolUnchangedBit) == 1;
    out.quoted = lib.VyxGetInteger2EZ(result, vyx::kQuotedCount, 0);
    EXPECT_EQ(lib.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit), 0);
    lib.VyxFreeHandle(result, 0);
    return out;
}

TEST(TextTools, ChangeOnlyWhatTheyAreFor)
{
    struct Case
    {
        const char *name;
        int32_t code;
        const char16_t *input;
        const char16_t *expected;
    };
    const Case cases[] = {
        {"lowercase", 1, u"<P CLASS=\"A B\">Text <B>BOLD</B></P>\n<!DOCTYPE HTML>",
         u"<p class=\"A B\">Text <b>BOLD</b></p>\n<!DOCTYPE HTML>"},
        {"uppercase", 2, u"<a href=\"x.html\">link</a><br/>", u"<A HREF=\"x.html\">link</A><BR/>"},
        {"uppercase keeps scripts", 2, u"<script>if (a<b) x();</script>",
         u"<SCRIPT>if (a<b) x();</SCRIPT>"},
        {"strip tags", 3, u"<h1>Title &amp; more</h1>\n<p>Body<script>var x;</script></p>",
         u"Title & more\nBody"},
        {"quote values", 11, u"<td width=50 class='x' title=a\"b>",
         u"<td width=\"50\" class='x' title='a\"b'>"},
        {"nothing to quote", 11, u"<p class=\"x\">a</p>", u"<p class=\"x\">a</p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolOutput out = runTool(c.code, c.input);
        ASSERT_GE(out.status, 0);
        EXPECT_EQ(u8(out.text.c_str()), u8(c.expected));
        // The expected flag follows from the case itself: it is true only where input and expected
        // text are equal, here the "nothing to quote" case. A new case needs no extra column for
        // it.
        EXPECT_EQ(out.unchanged, std::u16string(c.input) == c.expected);
    }
    // The values 50 and a"b get quotes, while class='x' already has them and is not counted: two
    // in total.
    EXPECT_EQ(runTool(11, u"<td width=50 class='x' title=a\"b>").quoted, 2);
}

TEST(TextTools, TemplateFillsInItsFields)
{
    ToolOutput out = runTool(4, u"<p>Updated [year], file [FileName]</p>");
    ASSERT_GE(out.status, 0);
    EXPECT_EQ(out.text.find(u"[year]"), std::u16string::npos);
    EXPECT_NE(out.text.find(u"test.html"), std::u16string::npos);
    // The year itself changes, so only its first digit is pinned: "Updated 2" matches any year
    // from 2000 to 2999.
    EXPECT_NE(out.text.find(u"Updated 2"), std::u16string::npos);
}

// The tool's default pictures are the Windows ones the editor's date commands read: minutes
// are "mm" and months "MM", so no letter of the picture is left in the text.
TEST(TextTools, TemplateDateAndTimeUseWindowsPictures)
{
    ToolOutput out = runTool(4, u"[date] [time]");
    ASSERT_GE(out.status, 0);
    const std::string text = u8(out.text.c_str());
    // Only the length of the sample matters, 19 characters. It is asserted because the checks
    // below index fixed positions up to 18, which a shorter text would not have.
    ASSERT_EQ(text.size(), std::string("2026-12-13 09:30:02").size()) << text;
    for (size_t digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        EXPECT_TRUE(text[digit] >= '0' && text[digit] <= '9') << text;
    // Positions 4 and 7 hold the dashes of the date and position 13 the first colon of the time,
    // so the three characters joined must read "--:".
    EXPECT_EQ(text.substr(4, 1) + text.substr(7, 1) + text.substr(13, 1), "--:") << text;
}

TEST(TextTools, TidyRepairsTheDocument)
{
    // Neither paragraph is closed and there is no doctype, so the repaired text must gain both,
    // and the unchanged flag must be off.
    ToolOutput out = runTool(13, u"<html><head><title>t</title></head><body><p>a<p>b</body>");
    ASSERT_GE(out.status, 0);
    EXPECT_NE(out.text.find(u"</p>"), std::u16string::npos);
    EXPECT_NE(out.text.find(u"<!DOCTYPE html>"), std::u16string::npos);
    EXPECT_FALSE(out.unchanged);

    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    // The configuration offers its profiles by index. The name at index 2 is asserted first
    // because it is then passed straight back as the profile to use. Under that profile <br> has
    // to come out as <br />.
    ASSERT_NE(lib.VyxGetString2W(config, vyx::kCfgTidyProfileName, 2), nullptr);
    lib.VyxSetStringW(config, vyx::kCfgTidyProfile,
                      lib.VyxGetString2W(config, vyx::kCfgTidyProfileName, 2));
    out = runTool(12, u"<html><head><title>t</title></head><body><br></body></html>", config);
    ASSERT_GE(out.status, 0);
    EXPECT_NE(out.text.find(u"<br />"), std::u16string::npos) << u8(out.text.c_str());
    lib.VyxFreeHandle(config, 0);
}

TEST(TextTools, ToolsOnAFileRewriteItWhole)
{
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vyxtoolXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/page.html";
    {
        // The inner scope closes the stream, which flushes the bytes before the first job opens
        // the file. Binary mode, here and in read, keeps the byte order mark and the line ends
        // exactly as written.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF<P>One</P>\r\n<P>Two</P>\r\n";
    }
    auto read = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        Job job(1);
        job.setFile(path);
        vyxLib().VyxSetFlag(job.handle(), vyx::kJobOptions, vyx::kOptFileBit10, 1);
        int32_t result = job.run();
        ASSERT_GE(result, 0);
        EXPECT_EQ(vyxLib().VyxGetIntegerEZ(result, vyx::kResultOutputBom), 1);
        vyxLib().VyxFreeHandle(result, 0);
    }
    // Only the case of the tags differs from what was written: the byte order mark and both CRLF
    // line ends must survive the tool.
    EXPECT_EQ(read(), "\xEF\xBB\xBF<p>One</p>\r\n<p>Two</p>\r\n");
    {
        Job job(5);
        job.setFile(path);
        // With this setting the second job turns each CRLF into a bare LF. The text was already in
        // lowercase, so the line ends are the only difference, and they alone must count as a
        // change.
        vyxLib().VyxSetInteger(job.handle(), vyx::kJobLineBreaks, 2);
        int32_t result = job.run();
        ASSERT_GE(result, 0);
        EXPECT_EQ(vyxLib().VyxGetFlag(result, vyx::kResultToolFlags, vyx::kToolUnchangedBit), 0);
        vyxLib().VyxFreeHandle(result, 0);
    }
    EXPECT_EQ(read(), "\xEF\xBB\xBF<p>One</p>\n<p>Two</p>\n");
    // A folder that cannot be written leaves the file whole and says so.
    if (geteuid() != 0) {
        chmod(folder, 0500);
        Job job(2);
        job.setFile(path);
        int32_t result = job.run();
        // The run still yields a result handle here: a failed write shows in the error flag and
        // the job's error text, not as a negative status.
        ASSERT_GE(result, 0);
        EXPECT_EQ(vyxLib().VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit), 1);
        EXPECT_FALSE(job.errorText().empty());
        vyxLib().VyxFreeHandle(result, 0);
        // Write permission has to come back before the cleanup, since removing the page changes
        // the folder, and rmdir needs the folder empty.
        chmod(folder, 0700);
        EXPECT_EQ(read(), "\xEF\xBB\xBF<p>One</p>\n<p>Two</p>\n");
    }
    std::remove(path.c_str());
    rmdir(folder);
}

// A caller that held the file it judged (its descriptor, folder and name there) had the new
// text written wherever the name led at the end, a link put there meanwhile included.
TEST(TextTools, AHeldFileIsWrittenOnlyWhileItsNameIsStillTheFileRead)
{
    // Both halves share one set-up. The unswapped round proves that a write through the
    // descriptors works at all, so the refusal in the other round comes from the swap.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped for a link" : "unchanged");
        TempFolder folder;
        const std::string other = folder.write("other/passwd", "root:x:0:0\n");
        const std::string page = folder.write("site/page.html", "<p>held</p>\n");
        // Both descriptors are opened before the swap, so they stay bound to the original file and
        // folder whatever the names lead to later. O_PATH is enough for the folder, which serves
        // only as a starting point for lookups.
        const int reading = ::open(page.c_str(), O_RDONLY | O_CLOEXEC);
        const int held = ::open(folder.file("site").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(reading, 0);
        ASSERT_GE(held, 0);
        if (swapped) {
            // After these two steps the descriptor still reads the original, now called
            // moved.html, while page.html leads to the other file.
            ASSERT_EQ(::rename(page.c_str(), folder.file("site/moved.html").c_str()), 0);
            ASSERT_EQ(::symlink(other.c_str(), page.c_str()), 0);
        }
        Job job(2);
        job.setFile(page);
        VyxLibrary &lib = vyxLib();
        lib.VyxSetInteger(job.handle(), vyx::kJobFileDescriptor, reading);
        lib.VyxSetInteger(job.handle(), vyx::kJobFolderDescriptor, held);
        lib.VyxSetStringW(job.handle(), vyx::kJobLeafName, u"page.html");
        // The descriptors must stay open until the run returns. They are closed before the
        // assertion, so a failed run does not leak them.
        const int32_t result = job.run();
        ::close(reading);
        ::close(held);
        ASSERT_GE(result, 0);
        // The bool is promoted to 0 or 1 in the comparison, so each flag must be exactly 1 after
        // the swap and 0 without it.
        EXPECT_EQ(lib.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit), swapped);
        EXPECT_EQ(lib.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kFileReplacedBit), swapped);
        lib.VyxFreeHandle(result, 0);
        EXPECT_EQ(TempFolder::read(other), "root:x:0:0\n");
        if (swapped) {
            EXPECT_NE(job.errorText().find(u"no longer leads to the file that was read"),
                      std::u16string::npos)
                << u8(job.errorText().c_str());
            // The refusal must leave everything as it stood: the link is not replaced by a regular
            // file, and the moved original is not rewritten through its descriptor either.
            EXPECT_TRUE(std::filesystem::is_symlink(page));
            EXPECT_EQ(TempFolder::read(folder.file("site/moved.html")), "<p>held</p>\n");
        } else {
            EXPECT_EQ(TempFolder::read(page), "<P>held</P>\n");
        }
    }
}

// A file read through a descriptor, given without the folder it was read in, was written back
// by its name: through whatever link stood there by then.
TEST(TextTools, AFileReadFromADescriptorIsNeverWrittenByItsName)
{
    TempFolder folder;
    const std::string other = folder.write("other/passwd", "root:x:0:0\n");
    const std::string page = folder.write("site/page.html", "<p>held</p>\n");
    const int reading = ::open(page.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ASSERT_EQ(::rename(page.c_str(), folder.file("site/moved.html").c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), page.c_str()), 0);
    Job job(2);
    job.setFile(page);
    VyxLibrary &lib = vyxLib();
    // The folder descriptor and leaf name of the test above are left out on purpose. With the
    // reading descriptor alone the job has to report an error and leave both files as they were.
    lib.VyxSetInteger(job.handle(), vyx::kJobFileDescriptor, reading);
    const int32_t result = job.run();
    ::close(reading);
    ASSERT_GE(result, 0);
    EXPECT_TRUE(lib.VyxGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit));
    lib.VyxFreeHandle(result, 0);
    EXPECT_EQ(TempFolder::read(other), "root:x:0:0\n");
    EXPECT_EQ(TempFolder::read(folder.file("site/moved.html")), "<p>held</p>\n");
}

TEST(TextTools, JobSourceLinesAreReadBackAfterTheRun)
{
    Job job(6);
    job.setDocument(u"<p>first</p>\n<p>second</p>");
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    // Source lines are indexed from 0, so 1 is the second line and 2 is already past the end and
    // gives null. They are read from the job handle, which therefore has to outlive the run.
    const char16_t *line = vyxLib().VyxGetString2W(job.handle(), vyx::kJobSourceLine, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::u16string(line), u"<p>second</p>");
    EXPECT_EQ(vyxLib().VyxGetString2W(job.handle(), vyx::kJobSourceLine, 2), nullptr);
    vyxLib().VyxFreeHandle(result, 0);
}

} // namespace
