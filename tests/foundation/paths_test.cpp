/*
 * Exercises the path, address and command line functions of StrStoreW with tables of input, flags
 * and expected text. Some functions are static and fill an output string, others change the object
 * in place, so the tests check both the return value and what is left in the strings. Where a call
 * may fail, the cases also tell whether the target is cleared or left alone. One test creates a
 * real temporary file; the others work on text alone.
 */
#include "foundation/strstorew.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(StrStoreW, GetExtension)
{
    struct Case { const char16_t *path; uint32_t flags; const char16_t *out; };
    // Flag 8 looks past a language suffix, so "index.html.en" gives "html", but "readme.en" has
    // nothing before it and keeps "en". With no flag the last dot counts even in a folder name:
    // "/x.y/file" gives "y/file", while flags 1 and 2 stop at the slash. Flag 4 removes query and
    // fragment first; otherwise the dots in "?x=a.b#c.d" would win.
    const Case cases[] = {
        {u"/site/index.html.en", 8, u"html"},
        {u"/site/readme.en", 8, u"en"},
        {u"/site/index.HTML.PT-BR", 8, u"HTML"},
        {u"/x.y/file", 1, u""},
        {u"/x.y/file", 0, u"y/file"},
        {u"/x.y/file", 2, u""},
        {u"a.b\\c", 2, u""},
        {u".profile", 1, u"profile"},
        {u"file.", 1, u""},
        {u"noext", 0, u""},
        {u"http://h/dir.d/page.php?x=a.b#c.d", 4, u"php"},
        {u"http://h/dir.d/page?x=a.b", 4 | 2, u""},
        {u"http://h/x/index.html.en?q=1", 4 | 8, u"html"},
        {nullptr, 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out(u"old");
        StrStoreW::getExtension(out, c.path, c.flags);
        EXPECT_EQ(out.view(), c.out);
    }
}

TEST(StrStoreW, AddDefaultExtension)
{
    struct Case { const char16_t *path; const char16_t *extension; const char16_t *out; };
    // A final dot is completed and not doubled, and a dot in a folder name does not count as an
    // extension. An empty or null extension adds nothing.
    const Case cases[] = {
        {u"/d/page", u"html", u"/d/page.html"},
        {u"/d/page.", u"html", u"/d/page.html"},
        {u"/d/page.htm", u"html", u"/d/page.htm"},
        {u"/d.x/page", u"html", u"/d.x/page.html"},
        {u"/d/page", u"", u"/d/page"},
        {u"/d/page", nullptr, u"/d/page"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out;
        StrStoreW::addDefaultExtension(out, c.path, c.extension, 0);
        EXPECT_EQ(out.view(), c.out);
    }
}

TEST(StrStoreW, AddDefaultExtensionLeavesExistingFile)
{
    char name[] = "/tmp/tessaline-extXXXXXX";
    // mkstemp replaces the X characters in the array and creates the file, which remains after the
    // descriptor is closed.
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // The size of the array includes the terminating zero, which must not become part of the path.
    const std::u16string path(name, name + sizeof(name) - 1);
    StrStoreW out;
    // With 1 as the last argument an existing file keeps its name. The same call after the removal
    // adds ".html", so the difference comes from the disk alone.
    StrStoreW::addDefaultExtension(out, path.c_str(), u"html", 1);
    EXPECT_EQ(out.view(), path);
    std::remove(name);
    StrStoreW::addDefaultExtension(out, path.c_str(), u"html", 1);
    EXPECT_EQ(out.view(), path + u".html");
}

TEST(StrStoreW, RemoveLastPathComponent)
{
    struct Case { const char16_t *text; uint32_t flags; int result; const char16_t *out; };
    const Case cases[] = {
        {u"http://host/a/b", 2, 1, u"http://host/a"},
        {u"http://host", 2, 0, u"http://host"},
        {u"http://host/", 2, 0, u"http://host"},
        {u" http://host/a/ ", 2, 1, u"http://host"},
        {u"http://host/a//b", 2, 1, u"http://host/a/"},
        {u"/home/user/file.html", 1, 1, u"/home/user"},
        {u"/home", 1, 1, u""},
        {u"name", 1, 0, u"name"},
        {u"//server", 1, 0, u"//server"},
        {u"/a/b", 0, -1, u"/a/b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW s(c.text);
        EXPECT_EQ(s.removeLastPathComponent(c.flags), c.result);
        EXPECT_EQ(s.view(), c.out);
    }
}

TEST(StrStoreW, CutsAfterSeparatorFragmentAndQuery)
{
    StrStoreW s(u"/home/user/file.html");
    // Argument 0 keeps the separator at the end and 1 removes it as well, so the second call turns
    // "/home/user/" into "/home/user".
    EXPECT_TRUE(s.cutAfterLastSeparator(0));
    EXPECT_EQ(s.view(), u"/home/user/");
    EXPECT_TRUE(s.cutAfterLastSeparator(1));
    EXPECT_EQ(s.view(), u"/home/user");
    s.setString(u"file.html");
    EXPECT_FALSE(s.cutAfterLastSeparator(0));
    EXPECT_EQ(s.getLength(), 9u);

    // The raw variant shortens the caller's buffer in place, so it needs a writable array and not
    // a pointer to a literal.
    char16_t raw[] = u"/a/b";
    EXPECT_TRUE(StrStoreW::cutAfterLastSeparatorRaw(raw, 1));
    EXPECT_EQ(std::u16string(raw), u"/a");

    s.setString(u"http://h/p.html#a#b");
    StrStoreW removed(u"old");
    // The cut starts at the last "#", and the result is the number of characters removed: 2 for
    // "#b". With nothing to cut it returns 0 and empties the string for the removed part.
    EXPECT_EQ(s.cutFragment(&removed), 2);
    EXPECT_EQ(s.view(), u"http://h/p.html#a");
    EXPECT_EQ(removed.view(), u"#b");
    EXPECT_EQ(s.cutFragment(), 2);
    EXPECT_EQ(s.cutFragment(&removed), 0);
    EXPECT_EQ(removed.view(), u"");

    s.setString(u"http://h/p.php?x=1");
    EXPECT_EQ(s.cutQuery(), 4);
    EXPECT_EQ(s.view(), u"http://h/p.php");
    s.setString(u"http://h/p?x=/y");
    // A slash after the question mark prevents the cut, so this text stays whole, whereas "?x=1"
    // above was removed as 4 characters.
    EXPECT_EQ(s.cutQuery(), 0);
    EXPECT_EQ(s.view(), u"http://h/p?x=/y");
}

TEST(StrStoreW, ToFileUrl)
{
    StrStoreW s(u"/home/a b/x.html");
    s.toFileUrl();
    // The blank is not escaped here; convertPathToFileUrl would write it as %20.
    EXPECT_EQ(s.view(), u"file:///home/a b/x.html");
}

// Regression: '"', '<' and '&' are legal in file names and broke the report markup.
TEST(StrStoreW, AppendAsLinkEscapesAddressAndText)
{
    struct Case { const char16_t *text; bool asFileUrl; const char16_t *out; };
    // With asFileUrl a local path gets the file scheme and %20 in the address, while the visible
    // text keeps its blank. Addresses with a scheme or two leading slashes get no prefix. Markup
    // characters are replaced in both places.
    const Case cases[] = {
        {u"/home/a b/x&y<\".html", true,
         u"<a href=\"file:///home/a%20b/x&amp;y&lt;&quot;.html\">/home/a b/x&amp;y&lt;&quot;."
         u"html</a>"},
        {u"/home/a b/x.html", false, u"<a href=\"/home/a b/x.html\">/home/a b/x.html</a>"},
        {u"http://h/?a=1&b=2", true,
         u"<a href=\"http://h/?a=1&amp;b=2\">http://h/?a=1&amp;b=2</a>"},
        {u"//server/x", true, u"<a href=\"//server/x\">//server/x</a>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out(u"old");
        StrStoreW(c.text).appendAsLink(out, c.asFileUrl, false);
        EXPECT_EQ(out.view(), c.out);
    }
    StrStoreW out(u"<li>");
    // The last argument true appends to the existing text; with false, as in the table, the old
    // content is replaced.
    StrStoreW(u"a").appendAsLink(out, false, true);
    EXPECT_EQ(out.view(), u"<li><a href=\"a\">a</a>");
}

TEST(StrStoreW, ExtractScriptUrl)
{
    struct Case { const char16_t *text; uint32_t flags; const char16_t *out; };
    // Flag 2 accepts linkpage, flag 1 openWindow behind "javascript:", and 3 either of them. A
    // null expectation means no match. An empty quoted argument is a match with an empty result,
    // which differs from a missing quote or parenthesis.
    const Case cases[] = {
        {u"linkpage('x')", 2, u"x"},
        {u"  LinkPage (\"a b.html\", 1)", 2, u"a b.html"},
        {u"javascript:openWindow('p.html')", 1, u"p.html"},
        {u"JavaScript:void(0); OPENWINDOW(\"q.html\")", 1, u"q.html"},
        {u"javascript:openWindow('')", 1, u""},
        {u"linkpage('x')", 1, nullptr},
        {u"javascript:openWindow('x')", 3, u"x"},
        {u"javascript:other('x')", 1, nullptr},
        {u"linkpage(x)", 2, nullptr},
        {u"linkpage('x", 2, nullptr},
        {u"linkpage'x'", 2, nullptr},
        {u"linkpage('x')", 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out(u"old");
        const StrStoreW *result = StrStoreW::extractScriptUrl(c.text, out, c.flags);
        // On failure the target has to keep its old text, and on success the returned pointer must
        // be the target itself.
        if (c.out == nullptr) {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(out.view(), u"old");
        } else {
            EXPECT_EQ(result, &out);
            EXPECT_EQ(out.view(), c.out);
        }
    }
}

TEST(StrStoreW, TakeCommandLineOption)
{
    // The null entry ends the list of option names.
    const char16_t *const table[] = {u"inifile", u"msgwindow", nullptr};
    struct Case
    {
        const char16_t *line;
        uint32_t flags;
        int result;
        const char16_t *name;
        const char16_t *value;
        const char16_t *rest;
    };
    // Names match as a prefix and without regard to case, so "-INIFILEx.ini" yields the table's
    // spelling "inifile" and the value "x.ini". Flag 1 also removes the blanks after the value. An
    // unclosed quote runs to the end of the line. Without a match name and value are emptied and
    // the line stays.
    const Case cases[] = {
        {u" -inifile \"/my dir/x.ini\" -more", 0, 1, u"inifile", u"/my dir/x.ini", u" -more"},
        {u"-inifile \"/my dir/x.ini\"   -more", 1, 1, u"inifile", u"/my dir/x.ini", u"-more"},
        {u"-INIFILEx.ini rest", 1, 1, u"inifile", u"x.ini", u"rest"},
        {u"-msgwindow", 0, 1, u"msgwindow", u"", u""},
        {u"-inifile \"\" next", 1, 1, u"inifile", u"", u"next"},
        {u"-inifile \"open", 0, 1, u"inifile", u"open", u""},
        {u"-other x", 0, 0, u"", u"", u"-other x"},
        {u"inifile x", 0, 0, u"", u"", u"inifile x"},
        {u"", 0, 0, u"", u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW line(c.line);
        StrStoreW name(u"n");
        StrStoreW value(u"v");
        EXPECT_EQ(line.takeCommandLineOption(name, value, table, c.flags), c.result);
        EXPECT_EQ(name.view(), c.name);
        EXPECT_EQ(value.view(), c.value);
        EXPECT_EQ(line.view(), c.rest);
    }
}

TEST(StrStoreW, RemoveCommandLineOption)
{
    struct Case
    {
        const char16_t *line;
        const char16_t *option;
        uint32_t flags;
        int result;
        const char16_t *out;
    };
    // The result is 2 when something was removed and 1 when the option is absent. With flag 0 the
    // following value goes too, quoted or not; with flag 1 only the word itself, including a value
    // joined to it by "=".
    const Case cases[] = {
        {u"a -minimize b", u"-minimize", 1, 2, u"a b"},
        {u"a b", u"-minimize", 1, 1, u"a b"},
        {u"a -MINIMIZE", u"-minimize", 1, 2, u"a "},
        {u"-inifile \"a b\" c", u"-inifile", 0, 2, u"c"},
        {u"x -inifile y.ini z", u"-inifile", 0, 2, u"x z"},
        {u"x -inifile=y.ini z", u"-inifile", 1, 2, u"x z"},
        {u"x \"-inifile=a b\" z", u"-inifile", 1, 2, u"x b\" z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW line(c.line);
        EXPECT_EQ(line.removeCommandLineOption(c.option, c.flags), c.result);
        EXPECT_EQ(line.view(), c.out);
    }
}

TEST(StrStoreW, ConvertsBetweenPathsAndFileUrls)
{
    struct Case { const char16_t *path; bool ok; const char16_t *url; };
    // The characters "#", "?" and "%" are escaped because they have a meaning of their own in an
    // address. The lone unit DCE9 carries a raw byte: DCE9 - DC00 = E9, written as %E9. U+10080 is
    // the pair D800 DC80, whose second half looks the same but must stay part of the character.
    const Case cases[] = {
        {u"/home/a b/c#1?%.html", true, u"file:///home/a%20b/c%231%3F%25.html"},
        {u"/home/\u00E9t\u00E9.html", true, u"file:///home/\u00E9t\u00E9.html"},
        {u"/tab\there", true, u"file:///tab%09here"},
        {u"/caf\xdce9.html", true, u"file:///caf%E9.html"}, // a name that is not UTF-8
        {u"/\U0001F600.html", true, u"file:///\U0001F600.html"},
        {u"/\U00010080.html", true, u"file:///\U00010080.html"}, // a pair, no byte
        {u"http://h/x", true, u"http://h/x"},
        {u"relative/x.html", false, u""},
        {u"//server/x", false, u""},
        {u"", false, u""},
        {nullptr, false, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW s(u"old");
        EXPECT_EQ(s.convertPathToFileUrl(c.path), c.ok);
        EXPECT_EQ(s.view(), c.url);
        // Testing ok first keeps the null path from being read. The slash test leaves out the web
        // address, which is accepted but is no path to convert back.
        if (c.ok && c.path[0] == u'/') {
            EXPECT_TRUE(s.convertFileUrlToPath());
            EXPECT_EQ(s.view(), c.path);
        }
    }
    std::u16string longPath = u"/";
    longPath.append(2075, u'a');
    StrStoreW s;
    EXPECT_TRUE(s.convertPathToFileUrl(longPath.c_str()));
    longPath.push_back(u'a');
    EXPECT_FALSE(s.convertPathToFileUrl(longPath.c_str()));
}

TEST(StrStoreW, ConvertFileUrlToPath)
{
    struct Case { const char16_t *url; bool ok; const char16_t *out; };
    // The bytes %C3%A9 are decoded together as UTF-8 into one character. An empty host or
    // localhost is accepted, another server is not. A fragment is dropped, but %00 and malformed
    // escapes make the call fail, and then the text stays as it was.
    const Case cases[] = {
        {u"file:///home/a%20b/c.html", true, u"/home/a b/c.html"},
        {u"FILE://localhost/x/%C3%A9.html", true, u"/x/\u00E9.html"},
        {u"file:///x/p.html#top", true, u"/x/p.html"},
        {u"file://server/x", false, u"file://server/x"},
        {u"file:///x%00y", false, u"file:///x%00y"},
        {u"file:///x%zz", false, u"file:///x%zz"},
        {u"http://h/x", false, u"http://h/x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW s(c.url);
        EXPECT_EQ(s.convertFileUrlToPath(), c.ok);
        EXPECT_EQ(s.view(), c.out);
    }
}
