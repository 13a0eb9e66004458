/*
 * Checks how raw downloaded bytes become the text and code page that a validator job receives. A
 * fake library records what reaches it, so no real validator is needed. Pages go through feed(),
 * which makes a fresh job, passes the bytes on and gathers the logged lines and the stored code
 * page. Style sheets follow a different order of precedence for their encoding, and those cases
 * read the fake's stored strings directly.
 */
#include "app/bridge/jobinput.h"

#include "fakevalidator/fakevalidatorlibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Fed
{
    std::vector<std::string> lines; // as the fake logs them
    int32_t codePage = 0;           // 0: none was set
};

// Runs one page through a new job of the given fake. The log is read for the whole fake, not for
// the job, so pass a fake that has handed over no lines yet.
Fed feed(FakeValidatorLibrary &fake, const std::string &bytes, const char16_t *charset,
         int detectionLength = 1023)
{
    const int32_t job = fake->newHandle();
    FeedBytesToJob(bytes.data(), static_cast<int64_t>(bytes.size()), job, charset, detectionLength);
    Fed fed;
    for (const std::string &call : fake->callsNamed("VyxSetStringW"))
        fed.lines.push_back(call);
    // Looked up with find, so a code page that was never set leaves the default 0 and adds no
    // entry to the map.
    const auto codePage = fake->integers.find({job, 5008});
    if (codePage != fake->integers.end())
        fed.codePage = codePage->second;
    EXPECT_EQ(fake->integers[std::make_pair(job, 5000)], 2);
    return fed;
}

// The job number 1 is fixed here, so this matches only when the job is the first handle of its
// fake.
std::string line(const std::string &text)
{
    return "VyxSetStringW(1,8002," + text + ")";
}

} // namespace

TEST(FeedBytesToJob, DecodesByCharsetNameOrByWhatTheBytesDeclare)
{
    struct Case
    {
        const char *name;
        // Bytes with embedded NULs need the explicit length, or the string would end at the first
        // one. Literals are split after a hex escape where the next letter, such as A, would be
        // read as another hex digit.
        std::string bytes;
        const char16_t *charset;
        // The log shows a character outside ASCII as "?", so the bytes "caf\xE9" are expected as
        // "caf?".
        std::vector<std::string> lines;
        int32_t codePage;
        // Only the last case shortens this: 10 bytes end inside the word "version", before the
        // encoding is named, so no code page is set.
        int detectionLength = 1023;
    };
    const Case cases[] = {
        {"big-endian mark", std::string("\xFE\xFF\0A", 4), u"UTF-16", {line("A")}, 1201},
        {"little-endian mark",
         std::string("\xFF\xFE"
                     "A\0\n\0B\0",
                     8),
         u"utf-16",
         {line("A"), line("B")},
         1200},
        {"UTF-16 without a mark reads little-endian",
         std::string("A\0\r\0\n\0B\0", 8),
         u"Utf-16",
         {line("A"), line("B")},
         1200},
        {"odd last byte dropped", std::string("A\0B", 3), u"UTF-16", {line("A")}, 1200},
        {"a mark before the server's charset",
         "\xEF\xBB\xBF"
         "a",
         u"windows-1251",
         {line("a")},
         65001},
        {"unknown name: what the page declares",
         "<meta charset=koi8-r>",
         u"x-unknown",
         {line("<meta charset=koi8-r>")},
         20866},
        {"UTF-8 mark skipped",
         "\xEF\xBB\xBF"
         "a\r\nb\rc",
         u"UTF-8",
         {line("a"), line("b"), line("c")},
         65001},
        {"Latin-1 is windows-1252", "caf\xE9", u"iso-8859-1", {line("caf?")}, 1252},
        {"unknown name: the system code page", "x\x80", u"x-unknown", {line("x?")}, 0},
        {"declared in an XML declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a/>",
         nullptr,
         {line("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), line("<a/>")},
         1252},
        {"detected UTF-8 mark skipped", "\xEF\xBB\xBFp", nullptr, {line("p")}, 65001},
        {"nothing declared: the system code page; the last line break kept",
         "plain\n",
         nullptr,
         {line("plain"), line("")},
         0},
        {"declaration past the detection length is not seen",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         nullptr,
         {line("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")},
         0,
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case restarts the handles at 1, as line() expects, and keeps earlier
        // lines out of the log.
        FakeValidatorLibrary fake;
        const Fed fed = feed(fake, c.bytes, c.charset, c.detectionLength);
        EXPECT_EQ(fed.lines, c.lines);
        EXPECT_EQ(fed.codePage, c.codePage);
    }
}

// The big-endian bytes were once swapped in place, changing the caller's download.
TEST(FeedBytesToJob, LeavesTheCallersBytesAlone)
{
    FakeValidatorLibrary fake;
    const std::string original("\xFE\xFF\0H\0i", 6);
    std::string bytes = original;
    FeedBytesToJob(bytes.data(), static_cast<int64_t>(bytes.size()), fake->newHandle(), u"UTF-16",
                   1023);
    EXPECT_EQ(bytes, original);
    // The text must still come out in the right order: 00 48 00 69 after the mark reads as "Hi".
    EXPECT_EQ(fake->callsNamed("VyxSetStringW"), std::vector<std::string>{line("Hi")});
}

TEST(FeedBytesToJob, DoesNothingWithoutBytesOrJob)
{
    FakeValidatorLibrary fake;
    FeedBytesToJob(nullptr, 4, 1, u"UTF-8", 1023);
    FeedBytesToJob("abc", 3, -1, u"UTF-8", 1023);
    EXPECT_TRUE(fake->calls.empty());
}

// A UTF-8 style sheet served without a charset was read in the system code page
// (windows-1252). A sheet's encoding is its mark's, the server's charset, its @charset, the
// linking page's, else UTF-8.
TEST(FeedStyleSheetBytesToJob, DecodesAsCssDecidesASheetsEncoding)
{
    struct Case
    {
        const char *name;
        std::string bytes;
        const char16_t *charset;
        // Code page of the page that links to the sheet, or -1 when there is none.
        int32_t referrer;
        std::u16string line; // the one line handed over
        int32_t codePage;
    };
    // With no server charset, the byte D3 after an exact koi8-r @charset reads as the Cyrillic
    // "с". With two spaces after @charset the rule does not count, so the sheet is UTF-8 and the
    // lone D3 becomes U+FFFD.
    const Case cases[] = {
        {"UTF-8 mark before the server's charset", "\xEF\xBB\xBF" "caf\xC3\xA9", u"windows-1252",
         1252, u"café", 65001},
        {"UTF-16 mark", std::string("\xFF\xFEo\0k\0", 6), u"utf-8", -1, u"ok", 1200},
        {"server's charset before @charset", "@charset \"koi8-r\";\xE9", u"windows-1252", 20866,
         u"@charset \"koi8-r\";é", 1252},
        {"an unknown server charset is passed over", "caf\xC3\xA9", u"x-nothing", -1, u"café",
         65001},
        {"@charset before the page's encoding", "@charset \"koi8-r\";\xD3", nullptr, 1252,
         u"@charset \"koi8-r\";с", 20866},
        {"a UTF-16 @charset in 8-bit bytes means UTF-8", "@charset \"utf-16\";\xC3\xA9", nullptr,
         -1, u"@charset \"utf-16\";é", 65001},
        {"the page's encoding", "\xD3", nullptr, 20866, u"с", 20866},
        {"else UTF-8, never the system code page", "caf\xC3\xA9", nullptr, -1, u"café", 65001},
        {"an @charset not in its exact form is none", "@charset  \"koi8-r\";\xD3", nullptr, -1,
         u"@charset  \"koi8-r\";\uFFFD", 65001},
        {"a NUL reads as U+FFFD", std::string("a\0b", 3), nullptr, -1, u"a\uFFFDb", 65001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeValidatorLibrary fake;
        const int32_t job = fake->newHandle();
        EXPECT_TRUE(FeedStyleSheetBytesToJob(c.bytes.data(), static_cast<int64_t>(c.bytes.size()),
                                             job, c.charset, c.referrer));
        EXPECT_EQ(fake->callsNamed("VyxSetStringW").size(), 1u);
        // The stored string is compared instead of the log entry, because the log would not tell é
        // from U+FFFD.
        EXPECT_EQ((fake->strings[{job, 8002}]), c.line);
        EXPECT_EQ((fake->integers[{job, 5008}]), c.codePage);
        EXPECT_EQ((fake->integers[{job, 5000}]), 2);
    }
}
