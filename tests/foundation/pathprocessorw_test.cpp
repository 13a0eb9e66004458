/*
 * Runs PathProcessorW over tables of addresses and paths: resolving a relative reference against a
 * base, removing dot segments, cutting out parts and classifying texts. Flag 1 selects file paths
 * and flag 2 web addresses. Output strings mostly start as "old", so a result that should be empty
 * has to be cleared by the call.
 */
#include "foundation/pathprocessorw.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

TEST(PathProcessorW, ResolvesRelativePaths)
{
    struct Case
    {
        const char16_t *base;
        const char16_t *relative;
        uint32_t flags;
        int result;
        const char16_t *out;
    };
    const Case cases[] = {
        {u"http://host/dir/page.html?q=1", u"../img/a.png", 2 | 4, 0, u"http://host/img/a.png"},
        {u"http://host/dir/page.html?q=1", u"../../a.png", 2 | 4, -1, u""},
        {u"http://host/dir/page.html", u"/x.css", 6, 0, u"http://host/x.css"},
        {u"http://host/dir/page.html", u"//cdn/x.js", 6, 0, u"http://cdn/x.js"},
        {u"/site/index.html", u"//cdn/x.js", 5, 0, u"file://cdn/x.js"},
        {u"http://host/dir/page.html", u"//cdn", 6, 0, u"http://cdn/"},
        {u"/site/sub/index.html", u"../img/a.png", 0x85, 0, u"/site/img/a.png"},
        {u"http://host/p.html?x=1", u"#top", 0x26, 0, u"http://host/p.html?x=1#top"},
        {u"http://host/dir/", u"#top", 0x26, 0, u"http://host/dir/#top"},
        {u"http://host/p.html?x=1", u"#top", 6, 0, u"http://host/#top"},
        {u"http://host/dir/page.html", u"mailto:a", 2, 0, u"mailto:a"},
        {u"/site/index.html", u"/x.css", 5, 0, u"/x.css"},
        {u"/a.html", u"../b", 5, -1, u""},
        {u"/site/a.html", u"../b", 5, 0, u"/b"},
        {u"/site/dir", u"./a/./b/../c", 1, 0, u"/site/dir/a/c"},
        {u"http://host/dir/", u"  x.html  ", 6, 0, u"http://host/dir/x.html"},
        {u"http://host/a/../../b", u"x", 2, -3, u""},
        {u"http://host/a", u"y/../../../x", 2, -3, u""},
        {u"http://host/dir/page.html", u"x.html", 0x16, 0, u"http://host/dir/page.html"},
        {u"/site/dir/", u"sub/x.html", 0x8, 0, u"/site/dir/sub/x.html"},
        {u"http://host/dir/page.html", u"http://other/x", 6, 0, u"http://other/x"},
    };
    for (const Case &c : cases) {
        // The pointer difference is the zero-based position in the table.
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out(u"old");
        EXPECT_EQ(PathProcessorW::resolveRelativePath(out, c.base, c.relative, c.flags), c.result);
        EXPECT_EQ(out.view(), c.out);
    }
}

TEST(PathProcessorW, ResolveWithoutSeparatorFlagThrows)
{
    StrStoreW out;
    try {
        (void)PathProcessorW::resolveRelativePath(out, u"http://h/", u"x", 0);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"2012121100: flag 1 or 2 is required");
    }
    int status = 0;
    // Mode 3 is not accepted as a combination of 1 and 2; it throws.
    EXPECT_THROW(PathProcessorW::collapseDotSegments(out, u"/a", 3, &status), Exception);
}

TEST(PathProcessorW, CollapsesDotSegments)
{
    struct Case { const char16_t *text; int mode; int status; const char16_t *out; };
    // In "a/b/c/../../d" the two ".." remove c and then b, leaving "a/d". A final ".." with no
    // separator after it stays in place. Climbing above the root or host gives -2 and empty text.
    const Case cases[] = {
        {u"http://host/a/./b/../c", 2, 0, u"http://host/a/c"},
        {u"http://host/../x", 2, -2, u""},
        {u"/a/./../b/./c/..", 1, 0, u"/b/c/.."},
        {u"/../x", 1, -2, u""},
        {u"a/b/c/../../d", 2, 0, u"a/d"},
        {u"", 2, 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW out(u"old");
        // A value that no case expects shows whether the call sets the status on success too.
        int status = 7;
        PathProcessorW::collapseDotSegments(out, c.text, c.mode, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out.view(), c.out);
    }
}

TEST(PathProcessorW, CutsIntoParts)
{
    struct Segment { const char16_t *url; uint32_t flags; const char16_t *out; };
    // A closing slash stays with its segment. The last slash counts even inside a query, so
    // "b?x=/y" yields "y". Flag 2 also cuts off the fragment.
    const Segment segments[] = {
        {u"http://host/dir/", 0, u"dir/"},
        {u"http://host/a/b.php?x=1", 0, u"b.php"},
        {u"http://host/a/b.html#t", 2, u"b.html"},
        {u"http://host/a/b.html#t", 0, u"b.html#t"},
        {u"http://host/a/b?x=/y", 0, u"y"},
        {u"page.html", 0, u"page.html"},
        {u"", 0, u""},
    };
    for (const Segment &c : segments) {
        SCOPED_TRACE(testing::Message() << "segment #" << (&c - segments));
        StrStoreW out(u"old");
        PathProcessorW::getLastUrlSegment(out, c.url, c.flags);
        EXPECT_EQ(out.view(), c.out);
    }

    StrStoreW out;
    // The result says whether a separator was found; without one the whole text is still copied.
    // The last argument makes the colon a separator too, so false keeps "a:b.html" together.
    EXPECT_TRUE(PathProcessorW::getFileNamePart(out, u"/home/a:b.html", false));
    EXPECT_EQ(out.view(), u"a:b.html");
    EXPECT_TRUE(PathProcessorW::getFileNamePart(out, u"mailto:x", true));
    EXPECT_EQ(out.view(), u"x");
    EXPECT_FALSE(PathProcessorW::getFileNamePart(out, u"name", false));
    EXPECT_EQ(out.view(), u"name");
    EXPECT_FALSE(PathProcessorW::getFileNamePart(out, nullptr, false));
    EXPECT_EQ(out.view(), u"");

    StrStoreW url(u"http://h/p?q#f?g");
    // Source and target are the same string here, so the call has to cope with reading from the
    // buffer it changes. The "?" behind the "#" belongs to the fragment and goes with it.
    PathProcessorW::stripFragment(url, url.getString());
    EXPECT_EQ(url.view(), u"http://h/p?q");
    PathProcessorW::stripQuery(url, url.getString());
    EXPECT_EQ(url.view(), u"http://h/p");
}

TEST(PathProcessorW, ClassifiesTexts)
{
    struct Case
    {
        const char16_t *text;
        bool scheme;
        bool drive;
        bool localFile;
        bool endsWithSeparator;
    };
    // One leading slash makes a drive path, two do not. A colon counts as the end of a scheme only
    // when no slash precedes it, as "a/b:c" shows. "/home/?a/b" ends with a separator because the
    // query is left out of account.
    const Case cases[] = {
        {u"/home/x.html", false, true, true, false},
        {u"/home/", false, true, false, true},
        {u"/home/?a/b", false, true, false, true},
        {u"//server/x", false, false, false, false},
        {u"http://h/x", true, false, false, false},
        {u"  mailto:x", true, false, false, false},
        {u"a/b:c", false, false, false, false},
        {u"x.html", false, false, false, false},
        {u"", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        EXPECT_EQ(PathProcessorW::hasScheme(c.text), c.scheme);
        EXPECT_EQ(PathProcessorW::isDrivePath(c.text, 1), c.drive);
        EXPECT_EQ(PathProcessorW::isDrivePath(c.text, 2), c.drive);
        EXPECT_EQ(PathProcessorW::isLocalFilePath(c.text), c.localFile);
        EXPECT_EQ(PathProcessorW::endsWithSeparator(c.text), c.endsWithSeparator);
    }
    // Mode 0 rejects a path that modes 1 and 2 accept.
    EXPECT_FALSE(PathProcessorW::isDrivePath(u"/x", 0));
    EXPECT_FALSE(PathProcessorW::isDrivePath(nullptr, 1));
}

TEST(PathProcessorW, FileUrlToPath)
{
    struct Case { const char16_t *text; bool ok; const char16_t *out; };
    // One, three or four slashes after the scheme all shrink to one. Escapes such as %20 stay as
    // they are, and a text with another scheme is left unchanged.
    const Case cases[] = {
        {u"file:///home/a%20b/c.html", true, u"/home/a%20b/c.html"},
        {u"FILE:/x", true, u"/x"},
        {u"file:////x", true, u"/x"},
        {u"http://h/x", false, u"http://h/x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - cases));
        StrStoreW s(c.text);
        EXPECT_EQ(PathProcessorW::fileUrlToPath(s), c.ok);
        EXPECT_EQ(s.view(), c.out);
    }
}
