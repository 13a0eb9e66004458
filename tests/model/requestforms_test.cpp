/*
 * Checks how a request record is saved and read back in two forms: a block of KEY=value lines and
 * the attributes of a node. Most round trips start from a record with chosen settings, write it,
 * load a second record through LoadFromText or LoadFromNode, and compare the two setting by
 * setting. The helpers above the tests build the full record, turn stored lines into UTF-8 and do
 * the comparing. The later tests cover what a record takes over from its referrer and how the
 * media type and URL decide its file kind.
 */
#include "foundation/filestorew.h"
#include "foundation/qvnodeclassw.h"
#include "model/fileinfoextraclass.h"
#include "model/httpsettings.h"
#include "model/internpool.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Turns the whole store into one vector, so a single comparison checks the text of the lines,
// their number and their order together.
std::vector<std::string> linesOf(const FileStoreW &lines)
{
    std::vector<std::string> out;
    for (int i = 0; i < lines.getLineCount(); ++i)
        out.push_back(utf16ToUtf8(lines.getAt(static_cast<uint32_t>(i))->view()));
    return out;
}

std::string text(const StrStoreW &value)
{
    return utf16ToUtf8(value.view());
}

// A record with every setting the forms keep.
std::unique_ptr<fileinfoextraclass> fullRecord()
{
    auto record = std::make_unique<fileinfoextraclass>();
    record->URL.setString(u"https://example.org/a?b=1#c");
    record->acceptLanguage.setString(u"de-CH, en;q=0.5");
    // Interned rather than set as text, because expectSameSettings compares agents by pointer; a
    // separate copy with equal text would fail there.
    record->userAgent = userAgentPool().intern(u"Checker/2.0 (x)");
    // The two bits are 1 and 4, which the text form shows as FLAGS=5. kSendCredentials must be set
    // here, since a record without it writes no PASSWORD line.
    record->flags = fileinfoextraclass::kSendCredentials | fileinfoextraclass::kHttp10;
    record->credentials = new QvAuthStore();
    record->credentials->userName.setString(u"anna");
    // The value holds an equals sign of its own, so the line reads PASSWORD=s3cret=;x. It comes
    // back whole only if the reader splits a line at the first equals sign and keeps the rest.
    record->credentials->password.setString(u"s3cret=;x");
    record->formData = new StrStoreW(u"q=\u00e9t\u00e9&x=1");
    return record;
}

// Compares just the settings that the two forms keep; media type, referer and final location are
// not looked at. An ASSERT that fails in here leaves this function only, and the calling test goes
// on with its next statement.
void expectSameSettings(const fileinfoextraclass &read, const fileinfoextraclass &written)
{
    EXPECT_EQ(text(read.URL), text(written.URL));
    EXPECT_EQ(text(read.acceptLanguage), text(written.acceptLanguage));
    EXPECT_EQ(read.userAgent, written.userAgent); // pooled: the same pointer
    EXPECT_EQ(read.flags, written.flags);
    // Presence is compared first. Once it is known to be equal, the test of one pointer below is
    // enough to read through both.
    ASSERT_EQ(read.credentials != nullptr, written.credentials != nullptr);
    if (read.credentials != nullptr) {
        EXPECT_EQ(text(read.credentials->userName), text(written.credentials->userName));
        EXPECT_EQ(text(read.credentials->password), text(written.credentials->password));
    }
    ASSERT_EQ(read.formData != nullptr, written.formData != nullptr);
    if (read.formData != nullptr) {
        EXPECT_EQ(text(*read.formData), text(*written.formData));
    }
}

std::unique_ptr<fileinfoextraclass> readBack(const FileStoreW &lines, int *next = nullptr)
{
    int after = -1;
    std::unique_ptr<fileinfoextraclass> read(
        fileinfoextraclass::LoadFromText(lines, 1, next != nullptr ? next : &after));
    return read;
}

FileStoreW &addLines(FileStoreW &lines, const std::vector<std::u16string> &texts)
{
    for (const std::u16string &line : texts) {
        // The store is given the address of the pointer, so the new string needs a named variable
        // before the call.
        auto *stored = new StrStoreW(line);
        lines.addLine(&stored, 0);
    }
    return lines;
}

} // namespace

// VERSION and FLAGS are written even for an untouched record, while an empty URL, an empty
// language list and the program's own agent produce no line.
TEST(RequestTextForm, DefaultRecordWritesTheShortBlock)
{
    fileinfoextraclass record;
    FileStoreW lines;
    record.SaveToText(lines);
    EXPECT_EQ(linesOf(lines),
              (std::vector<std::string>{"<FIEC>", "VERSION=1", "FLAGS=0", "</FIEC>"}));

    record.URL.setString(u"http://example.org/");
    FileStoreW withUrl;
    record.SaveToText(withUrl);
    EXPECT_EQ(linesOf(withUrl), (std::vector<std::string>{"<FIEC>", "VERSION=1", "FLAGS=0",
                                                          "URL=http://example.org/", "</FIEC>"}));
    int next = -1;
    std::unique_ptr<fileinfoextraclass> read = readBack(withUrl, &next);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(next, 5);
    expectSameSettings(*read, record);
    // The block has no AGENT line, and the reader then falls back to the program's agent instead
    // of leaving the pointer null.
    EXPECT_EQ(read->userAgent, programUserAgent());
}

TEST(RequestTextForm, EverySettingRoundTrips)
{
    std::unique_ptr<fileinfoextraclass> record = fullRecord();
    FileStoreW lines;
    record->SaveToText(lines);
    // Pins the order of the keys as well as their text. The two accented letters show up as the
    // bytes C3 A9 because linesOf converts each line to UTF-8.
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{
                                  "<FIEC>", "VERSION=1", "AGENT=Checker/2.0 (x)",
                                  "SENDSTREAM=q=\xc3\xa9t\xc3\xa9&x=1",
                                  "ACCEPTLANGUAGE=de-CH, en;q=0.5", "FLAGS=5", "PASSWORD=s3cret=;x",
                                  "URL=https://example.org/a?b=1#c", "USERNAME=anna", "</FIEC>"}));
    std::unique_ptr<fileinfoextraclass> read = readBack(lines);
    ASSERT_NE(read, nullptr);
    expectSameSettings(*read, *record);
}

TEST(RequestTextForm, WhatIsLeftOutAndHowValuesRead)
{
    fileinfoextraclass record;
    StrStoreW agent;
    getUserAgentText(agent, kAgentVersionForm);
    agent.swapCase();
    record.userAgent = userAgentPool().intern(agent.view()); // the program's, other case
    record.formData = new StrStoreW();                       // a POST with an empty body
    record.credentials = new QvAuthStore();
    record.credentials->userName.setString(u"bob");
    record.credentials->password.setString(u"pw"); // not sent: flag 0x1 is clear
    FileStoreW lines;
    record.SaveToText(lines);
    // USERNAME is written although the flag is clear; only the password depends on it. The agent
    // differs from the program's in case alone and gets no line. The empty body still writes
    // SENDSTREAM= with nothing after it.
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"<FIEC>", "VERSION=1", "SENDSTREAM=",
                                                        "FLAGS=0", "USERNAME=bob", "</FIEC>"}));
    // The USERNAME line alone is enough to create the credentials, so they come back with an empty
    // password. The form data comes back empty but not null, which keeps a POST without a body
    // apart from no POST.
    std::unique_ptr<fileinfoextraclass> read = readBack(lines);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->formData, nullptr);
    EXPECT_TRUE(read->formData->isEmpty());
    ASSERT_NE(read->credentials, nullptr);
    EXPECT_TRUE(read->credentials->password.isEmpty());

    struct Case
    {
        // One line to put between the tags, followed by the flags it must give and whether reading
        // it must create credentials or form data.
        std::u16string line;
        uint32_t flags;
        bool credentials;
        bool formData;
    };
    // The limit for flags lies at 32 bits: 4294967295 is accepted as 0xFFFFFFFF, and one more
    // gives 0. Blanks around the number do no harm. For SENDSTREAM the text (none) means no form
    // data, while an empty value means empty form data.
    const Case cases[] = {
        {u"FLAGS=12", 12, false, false}, // HTTP/1.0 with cookies off
        {u"FLAGS=", 0, false, false},    // no digits
        {u"FLAGS= 12 ", 12, false, false},
        // Flags are one unsigned decimal: a sign, another base or more than 32 bits is
        // refused rather than read as options nobody chose.
        {u"FLAGS= -1", 0, false, false},
        {u"FLAGS=-2", 0, false, false},
        {u"FLAGS=4294967295", 0xFFFFFFFF, false, false},
        {u"FLAGS=4294967296", 0, false, false},
        {u"FLAGS=99999999999", 0, false, false},
        {u"FLAGS=0x10", 0, false, false},
        {u"FLAGS=1e3", 0, false, false},
        {u"PASSWORD=", 0, false, false}, // an empty password creates nothing
        {u"USERNAME=", 0, false, false},
        {u"PASSWORD=x", 0, true, false},
        {u"SENDSTREAM=(none)", 0, false, false},
        {u"SENDSTREAM=", 0, false, true},
        {u"NEWKEY=1", 0, false, false}, // later versions may add keys
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        FileStoreW block;
        // Each block holds the tested line alone, without even a VERSION line, so whatever differs
        // from the initial values must come from that line.
        addLines(block, {u"<FIEC>", c.line, u"</FIEC>"});
        std::unique_ptr<fileinfoextraclass> one = readBack(block);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->flags, c.flags);
        EXPECT_EQ(one->credentials != nullptr, c.credentials);
        EXPECT_EQ(one->formData != nullptr, c.formData);
    }
}

TEST(RequestTextForm, UnendedBlockGivesNothing)
{
    FileStoreW lines;
    addLines(lines, {u"<FIEC>", u"VERSION=1", u"URL=http://example.org/"});
    // An arbitrary start value that must survive. When the end tag is missing, the reader returns
    // null and leaves the caller's position alone, although the URL line itself was readable.
    int next = 77;
    EXPECT_EQ(fileinfoextraclass::LoadFromText(lines, 1, &next), nullptr);
    EXPECT_EQ(next, 77);
}

// Regression: form data holding a line break rewrote the URL when the list was read back.
TEST(RequestTextForm, LineBreakInAValueInjectsNoKey)
{
    fileinfoextraclass record;
    record.URL.setString(u"http://good.example/");
    record.formData = new StrStoreW(u"a=1\r\nURL=http://evil.example/\nFLAGS=8");
    FileStoreW lines;
    record.SaveToText(lines);
    std::unique_ptr<fileinfoextraclass> read = readBack(lines);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(text(read->URL), "http://good.example/");
    EXPECT_EQ(read->flags, 0u);
    ASSERT_NE(read->formData, nullptr);
    // CR and LF are replaced one for one, so the pair after a=1 becomes two blanks and the single
    // LF before FLAGS becomes one. The length of the value stays the same and it fills just one
    // line of the block.
    EXPECT_EQ(text(*read->formData), "a=1  URL=http://evil.example/ FLAGS=8");
}

TEST(RequestNodeForm, EverySettingRoundTripsAndStaleAttributesGo)
{
    std::unique_ptr<fileinfoextraclass> record = fullRecord();
    QvNodeClassW root;
    QvNodeClassW &node = *root.addChildTag(u"fiec", 0);
    EXPECT_EQ(record->StoreToNode(node), 0);
    std::unique_ptr<fileinfoextraclass> read(fileinfoextraclass::LoadFromNode(&node));
    ASSERT_NE(read, nullptr);
    expectSameSettings(*read, *record);

    fileinfoextraclass plain;
    // Writes to the element that still carries the full record's attributes. Values that are now
    // at their defaults must be removed, or the next load would bring back the old password and
    // URL.
    plain.StoreToNode(node);
    for (const char16_t *gone :
         {u"agent", u"acceptlanguage", u"password", u"sendstream", u"url", u"username"})
        EXPECT_EQ(node.getAttributeValue(gone, -1), nullptr) << utf16ToUtf8(gone);
    // Flags are the exception to the removal: the attribute stays and holds 0, just as the text
    // form keeps its FLAGS=0 line.
    ASSERT_NE(node.getAttributeValue(u"flags", -1), nullptr);
    EXPECT_EQ(text(*node.getAttributeValue(u"flags", -1)), "0");
}

TEST(RequestNodeForm, EmptyElementGivesInitialValuesAndNullGivesNothing)
{
    QvNodeClassW root;
    QvNodeClassW &node = *root.addChildTag(u"fiec", 0);
    std::unique_ptr<fileinfoextraclass> read(fileinfoextraclass::LoadFromNode(&node));
    ASSERT_NE(read, nullptr);
    expectSameSettings(*read, fileinfoextraclass());
    EXPECT_EQ(fileinfoextraclass::LoadFromNode(nullptr), nullptr);

    // The attributes follow the rules of the text lines: (none) is no form data, and an empty
    // password creates no credentials.
    node.setAttributeValue(u"sendstream", u"(none)", QvNodeClassW::kAddMissing);
    node.setAttributeValue(u"password", u"", QvNodeClassW::kAddMissing);
    read.reset(fileinfoextraclass::LoadFromNode(&node));
    EXPECT_EQ(read->formData, nullptr);
    EXPECT_EQ(read->credentials, nullptr);
}

TEST(RequestInheritance, TakesTheReferrersSettings)
{
    std::unique_ptr<fileinfoextraclass> referrer = fullRecord();
    // The referrer now has credentials, HTTP/1.0, cookies off and the redirect mark. The child
    // must end up with the first three but not the mark, which describes the referrer's own
    // answer.
    referrer->flags |= fileinfoextraclass::kCookiesOff | fileinfoextraclass::kRedirected;
    referrer->finalLocation.setString(u"https://example.org/final");

    fileinfoextraclass child;
    child.mediaType = mediaTypePool().intern(u"text/html");
    // Set beforehand to show that inheriting clears it.
    child.InheritFrom(referrer.get(), 7);
    EXPECT_EQ(child.mediaType, nullptr);
    EXPECT_EQ(child.userAgent, referrer->userAgent);
    EXPECT_EQ(text(child.acceptLanguage), text(referrer->acceptLanguage));
    EXPECT_EQ(child.flags, fileinfoextraclass::kCookiesOff | fileinfoextraclass::kHttp10 |
                               fileinfoextraclass::kSendCredentials);
    ASSERT_NE(child.credentials, nullptr);
    EXPECT_EQ(text(child.credentials->password), "s3cret=;x");
    // While the referrer is marked as redirected, the referer is its final location and not the
    // URL first asked for.
    EXPECT_EQ(text(child.referer), "https://example.org/final");

    // finalLocation is still filled at this point. Clearing the mark alone must switch the referer
    // back to the URL.
    referrer->flags &= ~fileinfoextraclass::kRedirected;
    child.InheritFrom(referrer.get(), fileinfoextraclass::kInheritReferer);
    EXPECT_EQ(text(child.referer), text(referrer->URL));

    // Without a referrer the call also resets: the agent returns to the program's own, and the
    // language, the credentials with their flag and the referer taken over earlier are dropped.
    child.InheritFrom(nullptr, 7);
    EXPECT_EQ(child.userAgent, programUserAgent());
    EXPECT_TRUE(child.acceptLanguage.isEmpty());
    EXPECT_EQ(child.credentials, nullptr);
    EXPECT_EQ(child.flags & fileinfoextraclass::kSendCredentials, 0u);
    EXPECT_TRUE(child.referer.isEmpty());
}

TEST(RequestFileKind, HtmlMediaTypeElseTheUrlsExtension)
{
    struct Case
    {
        const char16_t *mediaType; // null: none received
        const char16_t *url;
        int kind;
    };
    // Kinds 1, 11 and 13 are HTML, CSS and JavaScript. A URL without an extension gives 10 and an
    // unknown extension gives 7. The query and fragment are cut off first, so b.css?x=1#top counts
    // as css.
    const Case cases[] = {
        {u"text/html", u"http://h/style.css", 1}, // the media type wins
        {u"TEXT/HTML", u"http://h/", 1},
        {u"text/css", u"http://h/a/b.css?x=1#top", 11},
        {u"text/plain", u"http://h/page.php", 1}, // any other type: the URL decides
        {u"application/xhtml+xml", u"http://h/doc", 10},
        {nullptr, u"https://h/app.js", 13},
        {nullptr, u"https://h/", 10},
        {nullptr, u"https://h/data.unknown", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.url));
        fileinfoextraclass record;
        record.URL.setString(c.url);
        record.mediaType = c.mediaType != nullptr ? mediaTypePool().intern(c.mediaType) : nullptr;
        EXPECT_EQ(record.GetFileKind(), c.kind);
    }
}

// Every flag word writes and reads back as itself, in both forms: the high bit once wrote as
// 4294967294 and read back as 0x7FFFFFFF, which switches every option on.
TEST(RequestTextForm, FlagsRoundTripAsOneUnsignedNumber)
{
    // The values sit around the sign bit: 0x7FFFFFFF is the largest signed number, 0x80000000 is
    // the high bit alone, and 0xFFFFFFFE is what -2 looks like in 32 bits.
    for (uint32_t flags : {0u, 5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(flags);
        fileinfoextraclass record;
        record.flags = flags;
        FileStoreW lines;
        record.SaveToText(lines);
        std::unique_ptr<fileinfoextraclass> read = readBack(lines);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->flags, flags);
        QvNodeClassW root;
        QvNodeClassW &node = *root.addChildTag(u"fiec", 0);
        record.StoreToNode(node);
        std::unique_ptr<fileinfoextraclass> fromNode(fileinfoextraclass::LoadFromNode(&node));
        ASSERT_NE(fromNode, nullptr);
        EXPECT_EQ(fromNode->flags, flags);
    }
    QvNodeClassW root;
    QvNodeClassW &node = *root.addChildTag(u"fiec", 0);
    // A signed number in the attribute is refused as in the text form. The record is still created
    // and its flags stay 0.
    node.setAttributeValue(u"flags", u"-2", QvNodeClassW::kAddMissing);
    std::unique_ptr<fileinfoextraclass> refused(fileinfoextraclass::LoadFromNode(&node));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->flags, 0u);
}

// A NUL in a value is written as a blank like a line break: one at a value's start once made
// the whole value vanish from the block while the record still had it.
TEST(RequestTextForm, ZerosInValuesBecomeBlanks)
{
    fileinfoextraclass record;
    // The length is given because the text begins with a zero and would otherwise end there. The
    // five units are zero, d, e, zero, x, and they are written as a blank, de, a blank and x.
    record.acceptLanguage = StrStoreW(std::u16string_view(u"\0de\0x", 5));
    FileStoreW lines;
    record.SaveToText(lines);
    EXPECT_EQ(linesOf(lines), (std::vector<std::string>{"<FIEC>", "VERSION=1",
                                                        "ACCEPTLANGUAGE= de x", "FLAGS=0",
                                                        "</FIEC>"}));
}
