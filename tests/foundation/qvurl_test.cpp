/*
 * Checks how URLs are parsed, split, escaped and written out again, mostly with tables that pair
 * an input with its result and messages. A parse fills a QvURL, and the small helpers below turn
 * its parts, its written form and its error list into plain strings to compare. Success and
 * messages are independent: many inputs are repaired, succeed and still leave a message. Host,
 * IPv6 and escaping functions are also called directly, followed by the search for addresses in
 * running text. The last test feeds the parser altered and very long input.
 */
#include "foundation/errorstorew.h"
#include "foundation/qvurl.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Keeps a part that is absent (null) apart from one that is present but empty, so a test can tell
// the two cases from each other.
std::u16string text(const StrStoreW *part)
{
    return part ? std::u16string(part->view()) : u"<null>";
}

// The error list may be null when nothing was reported, so a null list and a list without errors
// both give an empty string.
std::u16string messages(const QvURL &url)
{
    if (url.getErrors() == nullptr || !url.getErrors()->hasError())
        return u"";
    StrStoreW out;
    url.getErrors()->getErrorText(out);
    return std::u16string(out.view());
}

// With flags 0 the query and the fragment are both written.
std::u16string href(const QvURL &url, uint32_t flags = 0)
{
    StrStoreW out;
    url.getHref(out, flags);
    return std::u16string(out.view());
}

// Takes a list handed out by a direct call such as parseHost. It does not free the list; the
// caller deletes it after the comparison.
std::u16string errorText(const ErrorStoreW *errors)
{
    if (errors == nullptr)
        return u"";
    StrStoreW out;
    errors->getErrorText(out);
    return std::u16string(out.view());
}

} // namespace

TEST(QvURL, ParsesTableOfInputs)
{
    struct Case
    {
        const char16_t *input;
        const char16_t *base; // null: no base
        bool ok;
        const char16_t *href; // checked when ok
        const char16_t *messages;
    };
    // In the first row the host is lowered to "host", the port 080 equals http's default 80 and is
    // dropped, "." vanishes, ".." takes "b" away, and the space in the query becomes %20 with a
    // message. Dropping depends on the scheme: 443 goes for https, while 8080 stays for http. In a
    // fragment or in scheme data a space is reported but left as it is.
    const Case cases[] = {
        {u"http://HoSt:080/a/./b/../c?x y", nullptr, true, u"http://host/a/c?x%20y",
         u"invalid URL character in query"},
        {u"HTTP://host", nullptr, true, u"http://host/", u""},
        {u"http://", nullptr, false, nullptr, u"host is missing"},
        {u"s3://bucket/key", nullptr, true, u"s3://bucket/key", u""},
        {u"mailto:a b", nullptr, true, u"mailto:a b", u"bad character in scheme data section"},
        {u"http://h/#a b", nullptr, true, u"http://h/#a b", u"invalid URL character in fragment"},
        {u"page.html", nullptr, false, nullptr, u"base URL not available so can't compute URL"},
        {u"page.html", u"mailto:x", false, nullptr,
         u"base URL is not a relative scheme so can't compute URL"},
        {u"http://a@b@c/", nullptr, true, u"http://a%40b@c/", u"extra '@' in authority"},
        {u"http://host:8x/", nullptr, false, nullptr, u"invalid character in port; fatal error"},
        {u"http:\\\\host\\p", nullptr, true, u"http://host/p",
         u"missing first '/' in authority; encountered bad '/' or '\\' character in authority; "
         u"encountered bad '/' or '\\' character in authority; invalid '\\' character at start "
         u"of relative path (should be '/')"},
        {u"", nullptr, true, u":", u""},
        {u"http://h/\U0001F600", nullptr, true, u"http://h/%F0%9F%98%80", u""},
        {u"http://u:p@h:8080/x", nullptr, true, u"http://u:p@h:8080/x", u""},
        {u"https://h:443/", nullptr, true, u"https://h/", u""},
        {u"http://[0:0:0:0:0:0:0:1]:81/", nullptr, true, u"http://[::1]:81/", u""},
        {u"http://h/a<b", nullptr, true, u"http://h/a%3Cb", u"invalid '<' character in path"},
        {u"http://h/a%zz", nullptr, true, u"http://h/a%zz", u"bad '%' encoding sequence in path"},
        {u"http://h/a\tb", nullptr, true, u"http://h/ab",
         u"invalid TAB, LF, or CR character in path"},
        {u"http://h/%2e/%2E%2e/x", nullptr, true, u"http://h/x", u""},
        {u"http://h/a/..", nullptr, true, u"http://h/", u""},
        {u"http://h/q?a\"b`", nullptr, true, u"http://h/q?a%22b%60",
         u"invalid URL character in query; invalid URL character in query"},
        // Relative references against a base.
        {u"../x?y#z", u"http://h/a/b/c", true, u"http://h/a/x?y#z", u""},
        {u"?q", u"http://h/a/b?old", true, u"http://h/a/b?q", u""},
        {u"#f", u"http://h/a/b?old", true, u"http://h/a/b?old#f", u""},
        // The run ends at once on an empty input, so nothing is taken from the base.
        {u"", u"http://h/a/b?old", true, u":", u""},
        {u"//other/x", u"http://h/a", true, u"http://other/x", u""},
        {u"\\x", u"http://h/a/b", true, u"http://h/x",
         u"invalid backslash ('\\') character (should be '/')"},
        {u"http:x", u"http://h/a/b", true, u"http://h/a/x", u"missing //"},
        // A file URL without a base has nothing to copy.
        {u"file:x", nullptr, false, nullptr, u"base URL not available so can't compute URL"},
        {u"file:///tmp/a.html", nullptr, true, u"file:///tmp/a.html", u""},
        {u"file://server/share/a", nullptr, true, u"file://server/share/a", u""},
        {u"file:///C|/x", nullptr, true, u"file:///C:/x", u"invalid URL character in path"},
        {u"caf\xDCE9.txt", u"file:///tmp/a.html", true, u"file:///tmp/caf%E9.txt",
         u"invalid URL character in path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "input #" << (&c - cases));
        QvURL base;
        if (c.base != nullptr) {
            // Even "mailto:x" has to parse here. It is the later parse against it that fails,
            // because a relative address cannot be resolved against such a scheme.
            ASSERT_TRUE(base.parseURL(c.base, nullptr));
        }
        QvURL url;
        // Null is passed when the row has no base, which is not the same as passing an empty
        // QvURL.
        EXPECT_EQ(url.parseURL(c.input, c.base ? &base : nullptr), c.ok);
        if (c.ok) {
            EXPECT_EQ(href(url), c.href);
        }
        EXPECT_EQ(messages(url), c.messages);
    }
}

// A query is written in its page's encoding as browsers write it (the Encoding Standard's
// encoder): a character that encoder does not write goes as its numeric character reference,
// percent-encoded, whatever a save in that encoding may write. ICU's converters sent GBK's
// U+01F9 as a reference and Big5's Hong Kong characters below lead 0xA1 as their bytes; the
// reference went out as "&%23N;", whose '&' split the parameter; GBK and gb18030 wrote the
// private-use points GB18030-2022 moved characters out of otherwise than browsers.
TEST(QvURL, AQueryIsWrittenInItsPagesEncodingAsBrowsersWriteIt)
{
    struct Case
    {
        uint32_t codePage;
        std::u16string query;
        std::u16string written;
    };
    // A byte that is a plain ASCII character may stay as it is: gb18030 writes U+10000 as the
    // bytes 90 30 81 30, which gives "%900%810". Code page 936 has no bytes for it and sends
    // "&#65536;" with '&', '#' and ';' escaped. In the 1252 row the query's own '&' stays bare
    // while that of the reference becomes %26, so the two parameters remain two. Code page 50220
    // returns to ASCII with ESC ( B before a reference starts.
    const Case cases[] = {
        {936, u"\u01F9", u"%A8%BF"},
        {936, u"\u20AC\u2FF0", u"%80%A9%8A"},
        {936, u"\U00010000", u"%26%2365536%3B"},
        {54936, u"\U00010000", u"%900%810"},
        {951, u"\u43F0", u"%26%2317392%3B"},
        {951, u"\u00CA\u0304", u"%26%23202%3B%26%23772%3B"},
        {951, u"\u4E00", u"%A4@"},
        {932, u"\u00A5\u2212", u"\\%81|"},
        {932, u"\u203D", u"%26%238253%3B"},
        {51932, u"\u00A6", u"%26%23166%3B"},
        {50220, u"\u6F22\u00A9", u"%1B$B4A%1B(B%26%23169%3B"},
        {50220, u"\u7E8A", u"%1B$By!%1B(B"},
        {20866, u"\u0436\u044F", u"%D6%D1"},
        {1252, u"x=\u4E2D&y=1", u"x=%26%2320013%3B&y=1"},
        {936, u"\uE78D\uE864", u"%A6%D9%FE%A0"},
        {54936, u"\uE78D\uE864", u"%A6%D9%FE%A0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        QvURL url;
        // The joined string is a temporary that lives until the parse has returned. The code page
        // is that of the page holding the link, and the expected text has no leading '?'.
        ASSERT_TRUE(url.parseURL((u"http://host/p?" + c.query).c_str(), nullptr, c.codePage));
        EXPECT_EQ(text(url.getQuery()), c.written);
    }
}

TEST(QvURL, SplitsIntoParts)
{
    QvURL url;
    // One object is reused for all the addresses below, so each call must also clear what the one
    // before it left behind.
    ASSERT_TRUE(url.setURL(u"http://HoSt:080/a/./b/../c?x y", nullptr));
    EXPECT_EQ(text(url.getScheme()), u"http");
    EXPECT_EQ(text(url.getHost()), u"host");
    // The dropped default port leaves an empty string, not null, which the helper would show as
    // "<null>".
    EXPECT_EQ(text(url.getPort()), u"");
    ASSERT_EQ(url.getPath().getInArray(), 2u);
    EXPECT_EQ(url.getPath()[0]->view(), u"a");
    EXPECT_EQ(url.getPath()[1]->view(), u"c");
    EXPECT_EQ(text(url.getQuery()), u"x%20y");
    EXPECT_EQ(url.getFragment(), nullptr);

    // The run ends with the host state, so no empty segment is added.
    ASSERT_TRUE(url.setURL(u"HTTP://host", nullptr));
    EXPECT_EQ(url.getPath().getInArray(), 0u);

    // Without a host or a base the parse still succeeds and keeps the scheme. The host may then be
    // null or empty, and both are accepted.
    ASSERT_TRUE(url.setURL(u"http:", nullptr));
    EXPECT_EQ(text(url.getScheme()), u"http");
    EXPECT_TRUE(url.getFlags() & QvURL::kRelativeFlag);
    EXPECT_TRUE(url.getHost() == nullptr || url.getHost()->isEmpty());

    // "s3" is not one of the relative schemes, so the text after the colon is kept whole, slashes
    // included, and is not split into host and path.
    ASSERT_TRUE(url.setURL(u"s3://bucket/key", nullptr));
    EXPECT_FALSE(url.getFlags() & QvURL::kRelativeFlag);
    EXPECT_EQ(text(url.getSchemeData()), u"//bucket/key");

    // The last '@' ends the user part and the earlier one is escaped as %40. No ':' occurs in it,
    // so the password stays null.
    ASSERT_TRUE(url.setURL(u"http://a@b@c/", nullptr));
    EXPECT_EQ(text(url.getUsername()), u"a%40b");
    EXPECT_EQ(url.getPassword(), nullptr);
    EXPECT_EQ(text(url.getHost()), u"c");

    ASSERT_TRUE(url.setURL(u"", nullptr));
    EXPECT_EQ(url.getPath().getInArray(), 0u);
    // The address before this one left a message, so null here also shows that the old error list
    // is gone.
    EXPECT_EQ(url.getErrors(), nullptr);
    EXPECT_TRUE(url.getScheme() == nullptr || url.getScheme()->isEmpty());
}

TEST(QvURL, SetUrlTakesLocalPathsAndSkipsBadBase)
{
    QvURL url;
    // A local path is not read as URL syntax: '#' is part of the file name and becomes %23 instead
    // of starting a fragment.
    ASSERT_TRUE(url.setURL(u"/home/a b/c#1.html", nullptr));
    EXPECT_EQ(href(url), u"file:///home/a%20b/c%231.html");
    EXPECT_FALSE(url.setURL(nullptr, nullptr));

    QvURL bad;
    // This parse succeeds but leaves a message about the space, which is the state needed for the
    // next check.
    EXPECT_TRUE(bad.parseURL(u"http://h/a b", nullptr));
    ASSERT_NE(bad.getErrors(), nullptr);
    EXPECT_FALSE(url.setURL(u"x.html", &bad)); // a base with messages counts as none
    EXPECT_EQ(messages(url), u"base URL not available so can't compute URL");
}

TEST(QvURL, SchemesAndDefaultPorts)
{
    struct Case { const char16_t *input; bool relative; const char16_t *port; };
    // "file" is a relative scheme without a default port, so a null port does not imply a scheme
    // such as mailto.
    const Case cases[] = {
        {u"http://h/", true, u"80"},  {u"https://h/", true, u"443"}, {u"ftp://h/", true, u"21"},
        {u"file:///x", true, nullptr}, {u"gopher://h/", true, u"70"}, {u"ws://h/", true, u"80"},
        {u"wss://h/", true, u"443"},  {u"mailto:x", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "input #" << (&c - cases));
        QvURL url;
        ASSERT_TRUE(url.parseURL(c.input, nullptr));
        EXPECT_EQ(url.isRelativeScheme(), c.relative);
        // Null is turned into "-" on both sides, so that the comparison is between texts and never
        // between pointers.
        EXPECT_EQ(url.getDefaultPort() ? std::u16string(url.getDefaultPort()) : u"-",
                  c.port ? std::u16string(c.port) : u"-");
    }
    // Case is ignored, but the colon is required: "wss:" passes and "http" alone does not.
    EXPECT_TRUE(startsWithRelativeScheme(u"HTTPS://x"));
    EXPECT_TRUE(startsWithRelativeScheme(u"wss:"));
    EXPECT_FALSE(startsWithRelativeScheme(u"http"));
    EXPECT_FALSE(startsWithRelativeScheme(u"mailto:x"));
    EXPECT_FALSE(startsWithRelativeScheme(nullptr));
}

TEST(QvURL, GetHrefLeavesOutQueryAndFragment)
{
    QvURL url;
    ASSERT_TRUE(url.parseURL(u"mailto:x?y#z", nullptr));
    // Bit 1 leaves out the fragment and bit 2 the query, so 3 leaves out both. The query and
    // fragment are split off even for a scheme that is not relative.
    EXPECT_EQ(href(url, 3), u"mailto:x");
    EXPECT_EQ(href(url, 1), u"mailto:x?y");
    EXPECT_EQ(href(url, 2), u"mailto:x#z");
}

TEST(QvURL, ParseHostCases)
{
    struct Case { const char16_t *input; bool ok; const char16_t *out; const char16_t *messages; };
    // 64 letters are one more than a label may have. Both strings must outlive the table, which
    // keeps a pointer into longHost.
    const std::u16string longLabel(64, u'a');
    const std::u16string longHost = longLabel + u".com";
    // Percent sequences are decoded before the characters are checked. So "a%2fb" fails because of
    // the slash it hides, and "b%C3%BCcher.de" ends as the same xn-- name as the version typed
    // with the letter itself.
    const Case cases[] = {
        {u"[0:0:0:0:0:0:0:1]", true, u"[::1]", u""},
        {u"[::1", false, u"", u"host starts with '[' but has missing ']'"},
        {u"[1:2:3:4:5:6:7:8:9]", false, u"", u"IPv6 address has too many pieces"},
        {u"a%zz", false, u"", u"host contains bad % encoding(s)"},
        {u"a b", false, u"", u"host contains invalid character"},
        {u"a%2fb", false, u"", u"host contains invalid character"},
        {u"", false, u"", u"host is missing"},
        {u"ExAmple.COM", true, u"example.com", u""},
        {u"b\u00FCcher.de", true, u"xn--bcher-kva.de", u""},
        {u"b%C3%BCcher.de", true, u"xn--bcher-kva.de", u""},
        {u"127.0.0.1", true, u"127.0.0.1", u""},
        {u"a..b", false, u"",
         u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
        {longHost.c_str(), false, u"", u"domain contains a label greater than 63 characters"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "input #" << (&c - cases));
        // Starts with old text so that the failing rows prove that the output is emptied on
        // failure.
        StrStoreW out(u"old");
        // Stays null until there is something to report. The list then belongs to the caller, and
        // deleting a null pointer is harmless.
        ErrorStoreW *errors = nullptr;
        EXPECT_EQ(QvURL::parseHost(out, c.input, &errors), c.ok);
        EXPECT_EQ(out.view(), c.out);
        EXPECT_EQ(errorText(errors), c.messages);
        delete errors;
    }
    StrStoreW out;
    // A null host fails, and a caller that wants no messages may pass null for the error list.
    EXPECT_FALSE(QvURL::parseHost(out, nullptr, nullptr));
}

TEST(QvURL, ParseIPv6Cases)
{
    struct Case
    {
        const char16_t *input;
        bool ok;
        // Eight 16-bit pieces, each in its own 32-bit number. They are left empty in the failing
        // rows, where they are not compared.
        uint32_t pieces[8];
        const char16_t *messages;
    };
    const Case cases[] = {
        {u"::ffff:192.168.0.1", true, {0, 0, 0, 0, 0, 0xffff, 0xc0a8, 1}, u""},
        {u"::1", true, {0, 0, 0, 0, 0, 0, 0, 1}, u""},
        {u"1::", true, {1, 0, 0, 0, 0, 0, 0, 0}, u""},
        {u"1:2:3:4:5:6:7:8", true, {1, 2, 3, 4, 5, 6, 7, 8}, u""},
        {u"::1.2.3", false, {}, u"IPv4 part of IPv6 address does not have enough dots"},
        {u"::01.2.3.4", false, {},
         u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::1.2.3.256", false, {},
         u"an IPv4 part of IPv6 address has a leading zero or is greater than 255"},
        {u"::1.2.3.4x", false, {}, u"parse error in IPv4 part of IPv6 address"},
        {u"::1.2.x.4", false, {},
         u"IPv6 address has invalid character where ASCII digit expected"},
        {u"1:2:3:4:5:6:7:1.2.3.4", false, {}, u"IPv6 address has too many pieces"},
        {u":1", false, {}, u"IPv6 address starts with \":\" instead of \"::\""},
        {u"1::2::3", false, {}, u"IPv6 address has invalid ':' character"},
        {u"1:.", false, {}, u"IPv6 address has invalid '.' character"},
        {u"1:2:", false, {}, u"IPv6 address has invalid ':' at end"},
        {u"1:g", false, {}, u"IPv6 address has invalid character"},
        {u"12345::", false, {}, u"IPv6 address has invalid character"},
        {u"1:2", false, {}, u"IPv6 address does not have 8 pieces"},
        {u"", false, {}, u"IPv6 address does not have 8 pieces"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "input #" << (&c - cases));
        // Not initialised, so it may be read only after a successful parse.
        uint32_t pieces[8];
        ErrorStoreW *errors = nullptr;
        EXPECT_EQ(parseIPv6(pieces, c.input, &errors), c.ok);
        if (c.ok) {
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(pieces[i], c.pieces[i]) << "piece " << i;
        }
        EXPECT_EQ(errorText(errors), c.messages);
        delete errors;
    }
}

TEST(QvURL, SerializesIPv6)
{
    struct Case { uint32_t pieces[8]; const char16_t *out; };
    // The longest run of zeros becomes "::". In 1,0,0,2,0,0,0,3 that is the run of three, giving
    // 1:0:0:2::3. Of two equally long runs the first is shortened, as in 1::2:0:0:3:4, and a
    // single zero is written out.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 1}, u"::1"},
        {{1, 0, 0, 2, 0, 0, 0, 3}, u"1:0:0:2::3"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, u"1:2:3:4:5:6:7:8"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, u"::"},
        {{0xabcd, 0, 0, 0, 0, 0, 0, 0}, u"abcd::"},
        {{1, 0, 2, 0, 3, 0, 4, 0}, u"1:0:2:0:3:0:4:0"},
        {{1, 0, 0, 2, 0, 0, 3, 4}, u"1::2:0:0:3:4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out;
        serializeIPv6(out, c.pieces, false);
        EXPECT_EQ(out.view(), c.out);
    }
    StrStoreW out;
    // Parses the text and writes it in its short form; the last argument adds the brackets.
    serializeIPv6Text(out, u"0:0::1", true);
    EXPECT_EQ(out.view(), u"[::1]");
    // The output still holds "[::1]" from the call before, so the empty result shows that text
    // which is no IPv6 address clears it.
    serializeIPv6Text(out, u"example.com", true);
    EXPECT_EQ(out.view(), u"");
    const StrStoreW bare(u"::1");
    // A host kept without brackets gets them when it is written out, since its colons would
    // otherwise run into the port.
    QvURL::serializeHost(out, &bare);
    EXPECT_EQ(out.view(), u"[::1]");
    QvURL::serializeHost(out, nullptr);
    EXPECT_EQ(out.view(), u"");
}

TEST(QvURL, PercentEncodeSets)
{
    struct Case { char32_t c; bool simple; const char16_t *out; };
    // The simple set leaves a space and '"' alone, while the full set escapes them; both escape
    // '~' and control characters. '%' passes unchanged, so sequences already present are not
    // escaped twice. The character 0 writes nothing. For a stray byte, 0xDCE9 minus 0xDC00 gives
    // E9, while 0xDD00 lies beyond the byte values and becomes EF BF BD, the UTF-8 form of U+FFFD.
    const Case cases[] = {
        {U'~', true, u"%7E"},      {U'~', false, u"%7E"},      {U'\u00E9', false, u"%C3%A9"},
        {U' ', true, u" "},        {U' ', false, u"%20"},      {U'"', false, u"%22"},
        {U'"', true, u"\""},       {U'#', false, u"%23"},      {U'?', false, u"%3F"},
        {U'`', false, u"%60"},     {U'}', false, u"}"},        {U'%', false, u"%"},
        {U'\x1F', true, u"%1F"},   {U'\U0001F600', true, u"%F0%9F%98%80"},
        {0, false, u""},
        // A file name's byte that is not UTF-8 goes out as that byte, not as U+FFFD.
        {0xDCE9, false, u"%E9"},   {0xDC80, true, u"%80"},     {0xDD00, false, u"%EF%BF%BD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out;
        percentEncodeChar(c.c, out, c.simple);
        EXPECT_EQ(out.view(), c.out);
    }
}

TEST(QvURL, NormalizesTargetAddress)
{
    StrStoreW out(u"old");
    EXPECT_TRUE(normalizeTargetUrl(out, u"HTTP://Example.com:80/a/../b c"));
    EXPECT_EQ(out.view(), u"http://example.com/b%20c");
    // The port is invalid, and the output keeps the earlier result. This differs from parseHost,
    // which empties its output on failure.
    EXPECT_FALSE(normalizeTargetUrl(out, u"http://host:x/"));
    EXPECT_EQ(out.view(), u"http://example.com/b%20c");
}

TEST(StrStoreW, FindHttpUrl)
{
    struct Case { const char16_t *text; int from; int start; const char16_t *address; };
    const Case cases[] = {
        {u"(http://host/x)", 0, 1, u"http://host/x"},
        {u"see HTTPS://h/a#b#c", 0, 4, u"HTTPS://h/a#b"},
        {u"a http://h/x. b", 0, 2, u"http://h/x"},
        {u"<http://h/\"x\">", 0, 1, u"http://h/"},
        {u"http://a http://b", 1, 9, u"http://b"},
        {u"no address", 0, -1, u""},
        {u"http://", 0, 0, u"http://"},
        {u"http://a", 50, -1, u""},
        {u"http://a", -5, 0, u"http://a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        const StrStoreW s(c.text);
        const char16_t *end = nullptr;
        const int start = s.findHttpUrl(c.from, &end);
        EXPECT_EQ(start, c.start);
        if (start >= 0) {
            // The end pointer refers to the last character of the address and not to the one after
            // it, hence the + 1.
            EXPECT_EQ(std::u16string(s.getString() + start, end + 1), c.address);
        }
    }
}

TEST(StrStoreW, LinkifyUrls)
{
    struct Case { const char16_t *text; bool escape; const char16_t *out; };
    const Case cases[] = {
        {u"see http://host/a?b=1&c=2.", true,
         u"see <a href=\"http://host/a?b=1&amp;c=2\">http://host/a?b=1&c=2</a>."},
        {u"see http://host/a?b=1&c=2.", false,
         u"see <a href=\"http://host/a?b=1&c=2\">http://host/a?b=1&c=2</a>."},
        {u"http://a and https://b", true,
         u"<a href=\"http://a\">http://a</a> and <a href=\"https://b\">https://b</a>"},
        {u"bare http:// stays", true, u"bare http:// stays"},
        {u"nothing here", true, u"nothing here"},
        {u"<http://h/\"onclick=x>", true, u"<<a href=\"http://h/\">http://h/</a>\"onclick=x>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW s(c.text);
        s.linkifyUrls(c.escape);
        EXPECT_EQ(s.view(), c.out);
    }
}

// Hostile input must give a result or a failure with messages, never a crash.
TEST(QvURL, SurvivesMutatedAndHugeInput)
{
    // The seeds start from different branches of the parser: user data with an IPv6 host, a drive
    // letter, a host that needs xn-- encoding, and a scheme that is not relative.
    const std::u16string seeds[] = {
        u"http://user:pw@[::ffff:1.2.3.4]:8080/a/../b/./c?q=1&r=%zz#frag",
        u"file:///C|/dir/%2e%2E/x.html",
        u"https://b\u00FCcher.example/\U0001F600?\u00E9#\u00E9",
        u"mailto:someone@example.com?subject=a b",
    };
    // Includes delimiters, control characters and lone surrogate halves, which cannot be written
    // as proper UTF-8.
    const char16_t alphabet[] = u"/\\:@[]%?#.\t\n\r 0aZ\u00E9\xD800\xDC00\x01\x7F|<>\"`{}";
    // The fixed seed makes every run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(20141212);
    QvURL base;
    ASSERT_TRUE(base.parseURL(u"http://base.example/dir/page.html?x=1", nullptr));
    for (int round = 0; round < 20000; ++round) {
        std::u16string input = seeds[round % 4];
        const int edits = 1 + static_cast<int>(random() % 6);
        // Edits may erase characters, and the check for an empty string keeps the remainder below
        // from dividing by zero.
        for (int e = 0; e < edits && !input.empty(); ++e) {
            const size_t at = random() % input.size();
            // The - 1 leaves out the array's terminating 0, which would cut the input short when
            // it is passed as a C string.
            const char16_t c = alphabet[random() % (std::size(alphabet) - 1)];
            switch (random() % 3) {
            case 0: input[at] = c; break;
            case 1: input.insert(input.begin() + static_cast<long>(at), c); break;
            default: input.erase(at, 1); break;
            }
        }
        QvURL url;
        // Odd rounds use the base. The seed follows from round % 4, so these are the rounds with
        // the file and mailto seeds.
        const bool ok = url.setURL(input.c_str(), (round & 1) ? &base : nullptr);
        StrStoreW out;
        // Called after a failed parse too, because writing out a partly filled URL must also work.
        url.getHref(out, 0);
        if (ok) {
            // The serialised form parses again.
            QvURL again;
            // No base is given, since the written form has to be complete by itself even when the
            // input was relative.
            EXPECT_TRUE(again.parseURL(out.getString(), nullptr)) << std::string(
                input.begin(), input.end());
        } else {
            // A failure has to come with an error list, so that the caller can say what was wrong.
            EXPECT_NE(url.getErrors(), nullptr);
        }
    }
    std::u16string huge = u"http://h/";
    // Length alone is no reason to fail: the long path is accepted, and so are 100000 bad '%'
    // signs, which are a matter for messages.
    huge.append(200000, u'a');
    huge.append(u"?");
    huge.append(100000, u'%');
    QvURL url;
    EXPECT_TRUE(url.parseURL(huge.c_str(), nullptr));
    std::u16string longHost = u"http://";
    // Fails as a host, being a single label far longer than 63 characters.
    longHost.append(100000, u'h');
    EXPECT_FALSE(url.parseURL(longHost.c_str(), nullptr));
    std::u16string colons = u"http://[";
    // One "::" is allowed in an address, so the colons after it make the parse fail.
    colons.append(50000, u':');
    colons.append(u"]/");
    EXPECT_FALSE(url.parseURL(colons.c_str(), nullptr));
}
