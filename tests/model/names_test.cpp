/*
 * Checks the texts a document gives about itself: its name in many forms, its source, its
 * encoding, the counts and credentials, the base for links, and the program's user agent text. The
 * tests set the fields of a document directly, ask with different flag words and compare the text.
 * What comes back depends on whether the document is a file, a web page, browser source or still
 * untitled. Several steps build on the state left by earlier ones in the same test, so their order
 * matters.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/fileinfoextraclass.h"
#include "model/httpsettings.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

namespace {

// The buffer starts with old text, so an expected "" also proves that getFileName empties it when
// it has nothing to say.
std::string name(const fileinfoclass &document, uint32_t flags)
{
    StrStoreW out(u"left over");
    document.getFileName(out, flags);
    return utf16ToUtf8(out.view());
}

// Turns the document into a web page. A request from an earlier call is kept, together with its
// final location and flags; the URL alone is replaced.
void makeWebDocument(fileinfoclass &document, const char16_t *url)
{
    document.isFile = 0;
    document.path.setString(u"");
    if (document.request == nullptr)
        document.request = new fileinfoextraclass();
    document.request->URL.setString(url);
}

struct NameCase
{
    uint32_t flags;
    std::string expected;
};

// Prints the flags in hexadecimal on failure, since all cases of a list fail at the same line.
void expectNames(const fileinfoclass &document, std::initializer_list<NameCase> cases)
{
    for (const NameCase &c : cases)
        EXPECT_EQ(name(document, c.flags), c.expected) << "flags 0x" << std::hex << c.flags;
}

} // namespace

// Holds the fakes in the fixture, so they outlive the documents the tests create as local
// variables.
class DocumentNames : public testing::Test
{
protected:
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
};

TEST_F(DocumentNames, UntitledDocument)
{
    fileinfoclass document(nullptr);
    // Adding 0x400 to a flag turns the placeholder into an empty text, as 0x2 and 0x402 show.
    // Extension (0x80) and folder (0x800) have no placeholder. The decimal 10 is 0x8 | 0x2, URL or
    // path.
    expectNames(document, {{0x2, "[Untitled]"},
                           {0x402, ""},
                           {0x1, "[Untitled]"},
                           {0x401, ""},
                           {0x10, "[Untitled]"},
                           {10, "[Untitled]"},
                           {0x200, "[Untitled]"},
                           {0x80, ""},
                           {0x800, ""},
                           {0, ""}});
    ASSERT_TRUE(document.editDocument->insertText(0, u"x"));
    // The inserted text makes the document modified: 0x10 appends "**" for that, and 0x100 leaves
    // it out.
    expectNames(document, {{0x10, "[Untitled]**"}, {0x110, "[Untitled]"}});
}

TEST_F(DocumentNames, FileDocument)
{
    fileinfoclass document(nullptr);
    document.path.setString(u"/w/a.htm");
    document.isFile = 1;
    // The folder comes without its final slash and the extension without its dot. 0x400 and 0x100
    // make no difference here, as there is neither a placeholder nor a marker to drop.
    expectNames(document, {{0x1, "a.htm"},
                           {0x2, "/w/a.htm"},
                           {0x800, "/w"},
                           {0x80, "htm"},
                           {0x40, "/w/a.htm"},
                           {0x10, "a.htm"},
                           {10, "/w/a.htm"},
                           {0x200, "/w/a.htm"},
                           {0x40A, "/w/a.htm"},
                           {0x102, "/w/a.htm"}});
    // A dot in a folder name is no extension; a colon is an ordinary file-name character.
    document.path.setString(u"/w.d/notes");
    expectNames(document, {{0x80, ""}, {0x1, "notes"}});
    document.path.setString(u"/w/a:b.htm");
    expectNames(document, {{0x1, "a:b.htm"}, {0x10, "a:b.htm"}});
}

TEST_F(DocumentNames, NonAsciiAndVeryLongNames)
{
    fileinfoclass document(nullptr);
    document.isFile = 1;
    // The last character before the dot needs two UTF-16 units, so cutting at the slash or the dot
    // must not split or lose one of them.
    document.path = StrStoreW(u"/srv/d\u00e9j\u00e0 vu/\u6587\u66f8 \U0001F600.html");
    expectNames(document, {{0x1, "\u6587\u66f8 \U0001F600.html"},
                           {0x800, "/srv/d\u00e9j\u00e0 vu"},
                           {0x80, "html"},
                           {0x10, "\u6587\u66f8 \U0001F600.html"}});
    // 400 segments of 10 characters after the first slash give a folder of 4001 characters; none
    // of the forms may shorten it.
    std::u16string folder(u"/");
    for (int i = 0; i < 400; ++i)
        folder += u"segment-" + std::u16string(1, u'a' + i % 26) + u"/";
    document.path = StrStoreW(folder + u"last.htm");
    EXPECT_EQ(name(document, 0x1), "last.htm");
    EXPECT_EQ(name(document, 0x2), utf16ToUtf8(folder + u"last.htm"));
    EXPECT_EQ(name(document, 0x800), utf16ToUtf8(folder.substr(0, folder.size() - 1)));
}

TEST_F(DocumentNames, WebDocument)
{
    fileinfoclass document(nullptr);
    makeWebDocument(document, u"http://h/p?q#f");
    // 0x10 takes the last segment of the path without query and fragment. 0x2 and 0x1 look at the
    // file path alone, which is empty here, while 10 finds the URL through its 0x8 part.
    expectNames(document, {{0x10, "p"},
                           {0x2, "[Untitled]"},
                           {0x402, ""},
                           {0x8, "http://h/p?q#f"},
                           {10, "http://h/p?q#f"},
                           {0x200, "http://h/p?q#f"},
                           {0x28, "http://h/p?q#f"},
                           {0x1, "[Untitled]"}});
    document.request->finalLocation.setString(u"https://h/final");
    EXPECT_EQ(name(document, 0x28), "http://h/p?q#f"); // not redirected
    // The final location counts once this flag is set, and then for 0x20 alone: 0x8 without it
    // still gives the URL that was asked for.
    document.request->flags |= fileinfoextraclass::kRedirected;
    EXPECT_EQ(name(document, 0x28), "https://h/final");
    EXPECT_EQ(name(document, 0x8), "http://h/p?q#f");

    // The redirect from above is still in the request, yet the short name comes from the new URL.
    makeWebDocument(document, u"file:///w/a.htm");
    EXPECT_EQ(name(document, 0x10), "a.htm");

    // A long last segment: "..." and the last 25 characters of the whole URL, query included.
    const std::u16string longUrl = u"http://example.com/dir/a-really-long-page-name-here.html?x=1";
    makeWebDocument(document, longUrl.c_str());
    // Makes the document modified, which adds the "**" after the shortened name.
    ASSERT_TRUE(document.editDocument->insertText(0, u"x"));
    EXPECT_EQ(name(document, 0x10),
              "..." + utf16ToUtf8(longUrl.substr(longUrl.size() - 25)) + "**");
    // No segment at all: the whole short URL after the dots.
    makeWebDocument(document, u"http://h/");
    EXPECT_EQ(name(document, 0x110), "h/");
}

TEST_F(DocumentNames, BrowserSourceAndTemporaryNames)
{
    // The temporary name below is built in the temp folder of the program's runtime data.
    prgclass program;
    fileinfoclass document(nullptr);
    document.path.setString(u"/w/a.htm");
    document.isFile = 1;
    document.flags = fileinfoclass::kBrowserSource;
    document.baseUrl.setString(u"http://base/");
    // The flag goes before the file name, although the document has a path and counts as a file
    // here.
    EXPECT_EQ(name(document, 0x10), "WB Source");
    EXPECT_EQ(name(document, 0x8), ""); // only documents without a file have a URL
    document.isFile = 0;
    EXPECT_EQ(name(document, 0x8), "http://base/");

    fileinfoclass other(nullptr);
    // Without a file, 0x40 makes up a name in the temp folder, even though a path is still set.
    // Two documents get different names, but one document keeps its own, so asking again finds the
    // same file.
    const std::string first = name(document, 0x40);
    const std::string second = name(other, 0x40);
    const std::string folder = utf16ToUtf8(program.runtime->tempFolder.view()) + "/";
    EXPECT_EQ(first.rfind(folder, 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 5), ".html");
    EXPECT_NE(first, second);
    EXPECT_EQ(first, name(document, 0x40));
}

TEST_F(DocumentNames, QuotedAndSourceNames)
{
    fileinfoclass document(nullptr);
    StrStoreW out;
    document.path.setString(u"/w/a.htm");
    document.isFile = 1;
    EXPECT_EQ(document.getQuotedName(out, 1).view(), u"\"a.htm\"");
    // The buffer still holds the quoted name from the line above, so this also shows that it is
    // emptied.
    EXPECT_EQ(document.getQuotedName(out, 0).view(), u"");
    EXPECT_EQ(document.getSourceName().view(), u"/w/a.htm");
    EXPECT_EQ(document.getFinalSourceName().view(), u"/w/a.htm");

    makeWebDocument(document, u"http://h/p?q#f");
    ASSERT_TRUE(document.editDocument->insertText(0, u"x"));
    // The name goes in quotes, without the "**" for the modified text, and a web document adds its
    // URL in brackets.
    EXPECT_EQ(document.getQuotedName(out, 1).view(), u"\"p\" [http://h/p?q#f]");
    EXPECT_EQ(document.getSourceName().view(), u"http://h/p?q#f");
    // The redirect flag is not set, yet getFinalSourceName takes the location as soon as there is
    // one, unlike getFileName with 0x28.
    document.request->finalLocation.setString(u"https://h/p");
    EXPECT_EQ(document.getFinalSourceName().view(), u"https://h/p");
}

TEST_F(DocumentNames, EncodingNames)
{
    fileinfoclass document(nullptr);
    StrStoreW out(u"before");
    document.requestedCodePage = 65001;
    document.actualCodePage = 1252;
    // The flags add parts one after another: 1 the requested encoding in brackets, 2 and 4 the
    // actual one, 8 the full stop. So 9 is 1 | 8, and 2 | 4 | 8 names the actual encoding twice.
    EXPECT_EQ(document.getEncodingName(out, 9).view(), u" [Unicode (UTF-8)].");
    EXPECT_EQ(document.getEncodingName(out, 4).view(), u"Western European (Windows)");
    EXPECT_EQ(document.getEncodingName(out, 2 | 4 | 8).view(), u"Western European (Windows)"
                                                               u"Western European (Windows).");
    // With -1 no encoding is requested, so part 1 vanishes along with its brackets. The unknown
    // code page 4242 below behaves the same.
    document.requestedCodePage = -1;
    EXPECT_EQ(document.getEncodingName(out, 8).view(), u".");
    EXPECT_EQ(document.getEncodingName(out, 1).view(), u"");
    document.requestedCodePage = 4242;
    EXPECT_EQ(document.getEncodingName(out, 9).view(), u".");
}

TEST_F(DocumentNames, StringsOfTheDocument)
{
    FakeValidatorLibrary fake;
    fileinfoclass document(nullptr);
    // A text that does not exist is null, unless bit 2 asks for an empty one in its place.
    EXPECT_EQ(document.getString(fileinfoclass::kStringCounts), nullptr);
    const StrStoreW *empty = document.getString(fileinfoclass::kStringCounts | 2);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());

    document.setValidationHandle(40, 0);
    // 6000 is the number of errors, 6001 that of warnings. Both are padded to two digits, so 3
    // becomes "03" and 0 becomes "00", but 123 keeps all its digits.
    fake->integers[{40, 6000}] = 3;
    fake->integers[{40, 6001}] = 12;
    EXPECT_EQ(document.getString(1)->view(), u"03e,12w");
    fake->integers[{40, 6000}] = 123;
    fake->integers[{40, 6001}] = 0;
    EXPECT_EQ(document.getString(1)->view(), u"123e,00w");

    // Credentials: none without a request; the shared empty text without credentials.
    EXPECT_EQ(document.getString(fileinfoclass::kStringUserName), nullptr);
    document.request = new fileinfoextraclass();
    // Compares addresses, not contents: a request without credentials must give the shared empty
    // object itself.
    EXPECT_EQ(document.getString(fileinfoclass::kStringUserName), &emptyStrStoreW());
    document.request->credentials = new QvAuthStore();
    document.request->credentials->userName.setString(u"ann");
    document.request->credentials->password.setString(u"secret");
    EXPECT_EQ(document.getString(fileinfoclass::kStringUserName)->view(), u"ann");
    EXPECT_EQ(document.getString(fileinfoclass::kStringPassword)->view(), u"secret");
    document.request->URL.setString(u"http://h/dir/page");
    EXPECT_EQ(document.getString(fileinfoclass::kStringUrl)->view(), u"http://h/dir/page");
}

// Builds up the sources of the link base from the weakest to the strongest: file path, requested
// URL, final location after a redirect, the page's own base, and the browser's base. A later step
// has to win over those set before it.
TEST_F(DocumentNames, BaseForResolvingLinks)
{
    FakeValidatorLibrary fake;
    fileinfoclass document(nullptr);
    EXPECT_EQ(document.getString(fileinfoclass::kStringLinkBase), nullptr);
    document.path.setString(u"/w/a.htm");
    document.isFile = 1;
    EXPECT_EQ(document.getString(0x20)->view(), u"/w/a.htm");

    document.request = new fileinfoextraclass();
    document.request->URL.setString(u"http://h/a");
    document.request->finalLocation.setString(u"http://h/b/");
    // The final location is filled in but not used yet, because the redirect flag is missing.
    EXPECT_EQ(document.getString(0x20)->view(), u"http://h/a");
    document.request->flags = fileinfoextraclass::kRedirected;
    EXPECT_EQ(document.getString(0x20)->view(), u"http://h/b/");
    // With both addresses empty, the path is used again, although a request exists.
    document.request->URL.setString(u"");
    document.request->finalLocation.setString(u"");
    EXPECT_EQ(document.getString(0x20)->view(), u"/w/a.htm");

    // A <base href> the library found wins, with its character references decoded.
    document.setValidationHandle(8, 0);
    fake->setNamedArray(8, u"basehref", {u"http://base.example/x?a=1&amp;b=2"});
    EXPECT_EQ(document.getString(0x20)->view(), u"http://base.example/x?a=1&b=2");

    // The browser's base wins even though the library still reports a base for this handle.
    document.flags = fileinfoclass::kBrowserSource;
    document.baseUrl.setString(u"http://browser/");
    EXPECT_EQ(document.getString(0x20)->view(), u"http://browser/");
}

// Bit 1 has to be set to get any text. Bit 2 on top of it gives the long product name without the
// version number; on its own it leaves the buffer empty, as 0 does.
TEST(UserAgentText, Forms)
{
    StrStoreW out(u"x");
    EXPECT_EQ(getUserAgentText(out, 1).view(),
              u"Tessaline Pro 15.04 (https://www.brindlecote.com)");
    EXPECT_EQ(getUserAgentText(out, 3).view(),
              u"Tessaline Professional (https://www.brindlecote.com)");
    EXPECT_EQ(getUserAgentText(out, 2).view(), u"");
    EXPECT_EQ(getUserAgentText(out, 0).view(), u"");
}
