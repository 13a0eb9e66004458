#include "foundation/addresstext.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// One form wherever an address is shown (log, report pages, exports, the Links tab, link-check
// comments): a password as "***", the user name kept. The editor's exports and tab once dropped
// the password ("user@host") where the log wrote "user:***@host".
TEST(AddressText, HidesThePasswordAndKeepsEverythingElse)
{
    struct Case
    {
        std::u16string_view in;
        std::u16string_view out;
    };
    const Case cases[] = {
        {u"http://user:s3cret@host/dir/page.html", u"http://user:***@host/dir/page.html"},
        {u"HTTPS://ann:S3cret%21@h.test:8080/a?q=1#f", u"HTTPS://ann:***@h.test:8080/a?q=1#f"},
        {u"http://user:p@ss@host/", u"http://user:***@host/"},
        {u"http://user:pw@[::1]:81/", u"http://user:***@[::1]:81/"},
        {u"http://:pw@host", u"http://:***@host"},
        {u"http://user:@host/", u"http://user:***@host/"},
        {u"ftp://u:p@h", u"ftp://u:***@h"},
        // Spellings the browser engine reads as the same authority, password and all.
        {u"http:/u:pw@host/x", u"http:/u:***@host/x"},
        {u"http:u:pw@host/x", u"http:u:***@host/x"},
        {u"Http:\\\\u:pw@host\\x@y", u"Http:\\\\u:***@host\\x@y"},
        {u"https:/\\u:p@w@host?q@r", u"https:/\\u:***@host?q@r"},
        {u"http:%5C%5Cu:pw@host%5Cx", u"http:%5C%5Cu:***@host%5Cx"},
        // Nothing to hide: left exactly as written, escapes and case included.
        {u"http://user@host/", u"http://user@host/"},
        {u"http://host:8080/a@b:c", u"http://host:8080/a@b:c"},
        {u"http://host/?to=u:p@h", u"http://host/?to=u:p@h"},
        {u"http://Host/%7Euser/a%20b", u"http://Host/%7Euser/a%20b"},
        {u"mailto:ann:x@example.org", u"mailto:ann:x@example.org"},
        {u"/srv/ann:pw@page.html", u"/srv/ann:pw@page.html"},
        {u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.in));
        StrStoreW inPlace(c.in);
        hideAddressPassword(inPlace);
        EXPECT_EQ(inPlace.view(), c.out);
        const StrStoreW address(c.in);
        StrStoreW scratch;
        const std::u16string_view shown = hideAddressPassword(address, scratch);
        EXPECT_EQ(shown, c.out);
        // Nothing is copied for an address that shows no password.
        EXPECT_EQ(shown.data() == address.view().data(), c.in == c.out);
        EXPECT_EQ(withAddressPasswordHidden(c.in), c.out);
    }
}

// What is kept (an address history) holds no password at all, by any spelling the engine reads.
TEST(AddressText, RemovesThePasswordAndKeepsTheUserName)
{
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"http://erin:s3cret@host:81/a", u"http://erin@host:81/a"},
        {u"http://u:p@ss@host/", u"http://u@host/"},
        {u"http:\\\\u:pw@host\\x", u"http:\\\\u@host\\x"},
        {u"http:u:pw@host", u"http:u@host"},
        {u"http://host/a@b:c", u"http://host/a@b:c"},
        {u"bob:s3cret@host/x", u"bob:s3cret@host/x"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(utf16ToUtf8(in));
        EXPECT_EQ(withAddressPasswordRemoved(in), out);
    }
}

// A parser of the usual spelling (QUrl) read these as no authority, or as none at all.
TEST(AddressText, SpellsAnAddressAsTheEngineReadsIt)
{
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"http:\\\\u:pw@host\\a\\b?c\\d#e", u"http://u:pw@host/a/b?c\\d#e"},
        {u"HTTPS:/u:p@w@host:81", u"https://u:p%40w@host:81/"},
        {u"http:host/a@b", u"http://host/a@b"},
        {u"ftp:\\\\host\\a", u"ftp:\\\\host\\a"},
        {u"host/a", u"host/a"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(utf16ToUtf8(in));
        EXPECT_EQ(engineSpelledAddress(in), out);
    }
}

// The credentials of an address's folder reached what only looked like it: another folder by
// way of an escaped '/' or '.', a redirect out of the folder, and a path in other letter case.
TEST(AddressText, CredentialsGoOnlyToAddressesThatStayBelowTheirFolder)
{
    const std::u16string_view folder = u"http://Host.test/priv/";
    const struct
    {
        std::u16string_view address;
        bool below;
    } cases[] = {
        {u"http://host.test/priv/", true},
        {u"http://host.test/priv/a.html", true},
        {u"http://alice:pw@HOST.TEST:80/priv/deep/b.html?q=/../x#..", true},
        {u"http://host.test/priv/a%20b.html", true},
        {u"http://host.test/priv/%7Euser/c.html", true}, // an escape of a plain character
        {u"http://host.test/priv/a..b/c.html", true},
        {u"http://host.test/priv", false},
        {u"http://host.test/privy/a.html", false},
        {u"http://host.test/PRIV/a.html", false},
        {u"http://host.test/Priv/a.html", false},
        {u"http://host.test/other/a.html", false},
        {u"http://host.test/priv/..%2Fother/a.html", false},
        {u"http://host.test/priv/..%2fother/a.html", false},
        {u"http://host.test/priv/%2E%2E/other/a.html", false},
        {u"http://host.test/priv/%2e./other/a.html", false},
        {u"http://host.test/priv/..%5Cother/a.html", false},
        {u"http://host.test/priv/..\\other/a.html", false},
        {u"http://host.test/priv/../other/a.html", false},
        {u"http://host.test/priv/./a.html", false},
        {u"http://host.test/priv/..;x/other/a.html", false},
        {u"http://host.test/priv/sub/..", false},
        {u"https://host.test/priv/a.html", false},
        {u"http://host.test:8080/priv/a.html", false},
        {u"http://host.test.evil/priv/a.html", false},
        {u"http://evil/priv/?http://host.test/priv/", false},
        {u"ftp://host.test/priv/a.html", false},
        {u"/priv/a.html", false},
        {u"", false},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(addressLiesBelowFolder(entry.address, folder), entry.below)
            << utf16ToUtf8(entry.address);
    // The folder of an address is the part before its file name; no folder is no site.
    EXPECT_TRUE(addressLiesBelowFolder(u"http://h/a/b.html", u"http://h/a/page.html"));
    EXPECT_FALSE(addressLiesBelowFolder(u"http://h/b.html", u"http://h/a/page.html"));
    EXPECT_FALSE(addressLiesBelowFolder(u"http://h/a/b.html", u""));
    EXPECT_TRUE(addressLiesBelowFolder(u"https://[::1]:443/a/b", u"https://[::1]/a/"));
    EXPECT_TRUE(addressLiesBelowFolder(u"http://h/dir x/b.html", u"http://h/dir%20x/"));
}
