#include "foundation/addresstext.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <string>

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
