/*
 * Runs HTML through a job and checks what its result tells about document structure: an indented
 * outline with source positions, and a table of tag counts. Each test gives a page to a Job, runs
 * it, and reads rows from the shared library object by result handle and index, freeing the handle
 * last. One page is small and compared row by row; the other is long and checks that unclosed
 * items do not pile up in depth.
 */
#include "vyxlibrary.h"

#include <map>

namespace {

constexpr int32_t kHtml = 6;

TEST(DocumentStructure, OutlineImpliesOmittedEndTagsAndNamesElements)
{
    const std::u16string page = u"<!DOCTYPE html>\n"
                                u"<html><head><title>My  &amp; page</title></head>\n"
                                u"<body id=\"top\" class=\"a  b\">\n"
                                u"<h1>Hello <em>world</em></h1>\n"
                                u"<ul><li>one<li>two</ul>\n"
                                u"<p>para<p>next\n"
                                u"<table><tr><td>a<td>b<tr><td>c</table>\n"
                                u"<img src=x.png></div>\n"
                                u"</body></html>";
    Job job(kHtml);
    job.setDocument(page);
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    VyxLibrary &lib = vyxLib();
    struct Line
    {
        const char16_t *text;
        int32_t line;
        int32_t column;
    };
    // Two spaces stand for one level of nesting. Positions count from 1 in the source: in
    // "<ul><li>one<li>two" the second li starts at 5 + 7 = 12. Title text has its entity decoded
    // and its double space collapsed.
    const Line expected[] = {
        {u"html", 2, 1},
        {u"  head", 2, 7},
        {u"    title \"My & page\"", 2, 13},
        {u"  body#top.a.b", 3, 1},
        {u"    h1 \"Hello world\"", 4, 1},
        {u"      em", 4, 11},
        {u"    ul", 5, 1},
        {u"      li", 5, 5},
        {u"      li", 5, 12},
        {u"    p", 6, 1},
        {u"    p", 6, 8},
        {u"    table", 7, 1},
        {u"      tr", 7, 8},
        {u"        td", 7, 12},
        {u"        td", 7, 17},
        {u"      tr", 7, 22},
        {u"        td", 7, 26},
        {u"    img", 8, 1},
    };
    ASSERT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultOutlineLines),
              static_cast<int32_t>(std::size(expected)));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(u8(lib.VyxGetString2W(result, vyx::kResultOutlineLine, i)), u8(expected[i].text));
        EXPECT_EQ(lib.VyxGetInteger2EZ(result, vyx::kOutlineSourceLine, i), expected[i].line);
        EXPECT_EQ(lib.VyxGetInteger2EZ(result, vyx::kOutlineSourceColumn, i), expected[i].column);
    }
    // Valid rows are 0 to 17, so index 18 is the first one past the end.
    EXPECT_EQ(lib.VyxGetString2W(result, vyx::kResultOutlineLine, 18), nullptr);

    // The tag counts: start and end tags of each element, in name order.
    EXPECT_EQ(lib.VyxSetInteger(result, vyx::kResultTagCountsWanted, 1), 0);
    std::map<std::string, std::vector<int32_t>> counts;
    int32_t rows = lib.VyxGetIntegerEZ(result, vyx::kResultTagCountRows);
    std::string previous;
    for (int32_t row = 0; row < rows; ++row) {
        std::string name = u8(lib.VyxGetString2W(result, vyx::kResultTagName, row));
        // Strict order from an empty start also rejects an unnamed row and a name listed twice.
        EXPECT_LT(previous, name);
        previous = name;
        counts[name] = {lib.VyxGetInteger2EZ(result, vyx::kTagCountUsed, row),
                        lib.VyxGetInteger2EZ(result, vyx::kTagCountStart, row),
                        lib.VyxGetInteger2EZ(result, vyx::kTagCountEnd, row)};
    }
    // Values are used, start tags, end tags. A name absent from the table yields an empty vector
    // and fails here.
    EXPECT_EQ(counts["li"], (std::vector<int32_t>{2, 2, 0}));
    EXPECT_EQ(counts["td"], (std::vector<int32_t>{3, 3, 0}));
    EXPECT_EQ(counts["em"], (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(counts["div"], (std::vector<int32_t>{1, 0, 1})); // a stray end tag
    EXPECT_EQ(counts["img"], (std::vector<int32_t>{1, 1, 0}));
    lib.VyxFreeHandle(result, 0);
}

TEST(DocumentStructure, LongListsOfUnclosedItemsStayFlat)
{
    std::u16string page = u"<ul>";
    for (int i = 0; i < 5000; ++i)
        page += u"<li><p>item";
    Job job(kHtml);
    job.setDocument(page);
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    VyxLibrary &lib = vyxLib();
    int32_t lines = lib.VyxGetIntegerEZ(result, vyx::kResultOutlineLines);
    // One ul plus 5000 pairs of li and p. Were each li nested in the p before it, the last p would
    // be indented by 20000 spaces, not 4.
    ASSERT_EQ(lines, 10001);
    EXPECT_EQ(u8(lib.VyxGetString2W(result, vyx::kResultOutlineLine, lines - 1)), "    p");
    lib.VyxFreeHandle(result, 0);
}

} // namespace
