/*
 * Checks the order of rows in the message, link and tag count lists for a given sort state, and
 * how a click on a column header changes that state. Each sort helper turns its rows into keys,
 * has sortedRowOrder return row indices, and joins the ids of those rows into a string that a
 * table of cases can spell out. Bit 0 of a state means ascending and the higher bits name the
 * column; the message list also carries 0x4 as its mark for sorted. The order tests run under both
 * the C and the German locale, because the collation follows the default locale.
 */
#include "results/resultsort.h"

#include "platform/utf.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a check under the C locale and under German; the default locale comes back after.
class LocaleScope
{
public:
    // A default-made QLocale is a copy of the current default. It is saved in the initializer,
    // before the body replaces that default, so the destructor can put it back even when a check
    // leaves early.
    explicit LocaleScope(const QLocale &locale) : m_saved(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// Names for QLocale; the row order tests expect the same result under both.
const char *const kLocales[] = {"C", "de_DE"};

// Turns a sorted order into text: order {2, 0} over names a, b, c gives "c a". The names stay in
// input order and each index must be below their count.
std::string ids(const std::vector<uint32_t> &order, const std::vector<std::string> &names)
{
    std::string out;
    for (uint32_t i : order) {
        if (!out.empty())
            out += ' ';
        out += names[i];
    }
    return out;
}

// One row as the list shows it, all columns as text. The id never reaches the sort; it only names
// the row in the expected strings.
struct MessageRow
{
    std::string id;
    std::u16string type, line, text;
};

// The collation is made anew in each call, so it takes up the locale the caller has set for its
// scope. The state goes into both the keys and the comparison, and the two must be given the same
// one.
std::string sortMessages(const std::vector<MessageRow> &rows, uint32_t state)
{
    const ResultCollation collation;
    std::vector<MessageSortKey> keys;
    std::vector<std::string> names;
    for (const MessageRow &row : rows) {
        keys.push_back(messageSortKey({row.type, row.line, row.text}, state, collation));
        names.push_back(row.id);
    }
    return ids(sortedRowOrder(keys, state, compareMessageRows), names);
}

// The texts of a link row under a label, filled by link() below.
struct LinkRow
{
    std::string id;
    LinkRowTexts texts;
};

std::string sortLinks(const std::vector<LinkRow> &rows, uint32_t state)
{
    const ResultCollation collation;
    std::vector<LinkSortKey> keys;
    std::vector<std::string> names;
    for (const LinkRow &row : rows) {
        keys.push_back(linkSortKey(row.texts, state, collation));
        names.push_back(row.id);
    }
    return ids(sortedRowOrder(keys, state, compareLinkRows), names);
}

// Builds a link row from the few values the cases vary. One text fills the link, absolute URL and
// type, and the content type also fills the comment. In the status order used below, image 0 is an
// error, 1 a warning, 2 not checked and 3 good. The callers pass literals, so the text behind the
// views lasts as long as the program.
LinkRow link(std::string id, std::u16string_view order, int image = 2,
             std::u16string_view status = u"", std::u16string_view text = u"",
             std::u16string_view bytes = u"-", std::u16string_view contentType = u"")
{
    LinkRow row{std::move(id), {}};
    row.texts.order = order;
    row.texts.image = image;
    row.texts.status = status;
    row.texts.link = text;
    row.texts.absoluteUrl = text;
    row.texts.type = text;
    row.texts.comment = contentType;
    row.texts.bytes = bytes;
    row.texts.contentType = contentType;
    return row;
}

// The counts and the percentage are given as text and need not agree with each other, which lets a
// test place two nearly equal percentages side by side.
struct TagRow
{
    std::string id;
    std::u16string element, used, start, end, percent;
};

std::string sortTags(const std::vector<TagRow> &rows, uint32_t state)
{
    const ResultCollation collation;
    std::vector<TagCountSortKey> keys;
    std::vector<std::string> names;
    for (const TagRow &row : rows) {
        keys.push_back(tagCountSortKey({row.element, row.used, row.start, row.end, row.percent},
                                       state, collation));
        names.push_back(row.id);
    }
    return ids(sortedRowOrder(keys, state, compareTagCountRows), names);
}

} // namespace

// A state names one column and one direction. For links 0x21 is Status ascending; clicking Bytes
// gives 0x80, descending, so the largest come first, and clicking it again gives 0x81.
TEST(ResultSortState, HeaderClicks)
{
    struct Case
    {
        ResultList list;
        uint32_t state;
        int column;
        uint32_t expected;
    };
    const Case cases[] = {
        // First clicks: ascending, except Bytes, Used, Start, End and Percent.
        {ResultList::Messages, 0, 0, 0x7},
        {ResultList::Messages, 0, 1, 0xD},
        {ResultList::Messages, 0, 2, 0x15},
        {ResultList::Links, 0x21, 0, 0x3},
        {ResultList::Links, 0x21, 4, 0x5},
        {ResultList::Links, 0x21, 5, 0x80},
        {ResultList::Links, 0x21, 6, 0x101},
        {ResultList::Links, 0x21, 7, 0x41},
        {ResultList::TagCounts, 3, 1, 0x20},
        {ResultList::TagCounts, 3, 2, 0x4},
        {ResultList::TagCounts, 3, 3, 0x8},
        {ResultList::TagCounts, 3, 4, 0x10},
        // The sorted column again: the direction flips, nothing else.
        {ResultList::Messages, 0x7, 0, 0x6},
        {ResultList::Messages, 0x6, 0, 0x7},
        {ResultList::Links, 0x21, 3, 0x20},
        {ResultList::Links, 0x80, 5, 0x81},
        {ResultList::TagCounts, 3, 0, 2},
        // Another column starts from its own first state.
        {ResultList::Messages, 0x6, 1, 0xD},
        {ResultList::Links, 0x81, 1, 0x9},
        // The messages word is marked sorted even when it was not before.
        {ResultList::Messages, 0x3, 0, 0x6},
        // No such column: unchanged.
        {ResultList::Links, 0x21, 8, 0x21},
        {ResultList::Messages, 0x11, -1, 0x11},
    };
    // The trace shows list, state and column, the state in decimal: 33 stands for 0x21.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.list) << " " << c.state << " " << c.column);
        EXPECT_EQ(sortStateAfterClick(c.list, c.state, c.column), c.expected);
    }
}

// The whole word has to match, in upper or lower case; anything else ranks -1 and therefore sorts
// before errors when ascending.
TEST(ResultSort, MessageTypeRank)
{
    EXPECT_EQ(messageTypeRank(u"Error"), 1);
    EXPECT_EQ(messageTypeRank(u"WARNING"), 2);
    EXPECT_EQ(messageTypeRank(u"message"), 3);
    EXPECT_EQ(messageTypeRank(u"Comment"), 4);
    EXPECT_EQ(messageTypeRank(u"Errors"), -1);
    EXPECT_EQ(messageTypeRank(u""), -1);
}

TEST(ResultSort, MessageRowsUnderEveryLocale)
{
    const std::vector<MessageRow> rows = {
        {"c5", u"Comment", u"5", u"zebra"}, {"e12", u"Error", u"12", u"Apple"},
        {"w3", u"Warning", u"3", u"apple"}, {"e-", u"Error", u"", u"banana"},
        {"x2", u"Other", u"2", u"Cherry"},  {"m10", u"message", u"10", u"apple"},
    };
    struct Case
    {
        uint32_t state;
        const char *expected;
    };
    const Case cases[] = {
        // Type: ranks, unknown types first; equal ranks keep their order.
        {0x7, "x2 e12 e- w3 m10 c5"},
        {0x6, "c5 m10 w3 e12 e- x2"},
        // Line: numbers, a row without a line last.
        {0xD, "x2 w3 c5 m10 e12 e-"},
        {0xC, "e- e12 m10 c5 w3 x2"},
        // Message: without case; equal texts by Line in the same direction.
        {0x15, "w3 m10 e12 e- x2 c5"},
        {0x14, "c5 x2 e- e12 m10 w3"},
        // No column: the rows as they came.
        {0x5, "c5 e12 w3 e- x2 m10"},
    };
    for (const char *name : kLocales) {
        const LocaleScope locale{QLocale(QString::fromLatin1(name))};
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << name << " state " << c.state);
            EXPECT_EQ(sortMessages(rows, c.state), c.expected);
        }
    }
}

// The same two rows change places with the locale: German sorts the umlaut with A, ahead of B.
TEST(ResultSort, TextOrderFollowsTheLocale)
{
    const std::vector<MessageRow> rows = {{"b", u"Error", u"1", u"Birne"},
                                          {"a", u"Error", u"2", u"\u00c4pfel"}};
    {
        const LocaleScope locale{QLocale::c()};
        EXPECT_EQ(sortMessages(rows, 0x15), "b a"); // by code unit: U+00C4 after 'B'
    }
    {
        const LocaleScope locale{QLocale(QStringLiteral("de_DE"))};
        EXPECT_EQ(sortMessages(rows, 0x15), "a b");
    }
}

// Rows 2 and 3 share image and status, so only their order number separates them; that is why 2
// stays ahead of 3 under 0x20 as well, where the rest is reversed. Rows 3 and 6 have content types
// that differ only in case and keep their input order both ways.
TEST(ResultSort, LinkRowsUnderEveryLocale)
{
    const std::vector<LinkRow> rows = {
        link("1", u"1", 3, u"OK", u"b.html", u"120", u"text/html"),
        link("2", u"2", 0, u"Not found", u"", u"-", u""),
        link("3", u"3", 0, u"Not found", u"a.html", u"4000", u"TEXT/CSS"),
        link("4", u"4", 2, u"", u"c.html", u"0", u"image/png"),
        link("5", u"5", 0, u"Forbidden", u"d.html", u"7", u""),
        link("6", u"6", 1, u"Moved", u"e.html", u"-", u"text/css"),
    };
    struct Case
    {
        uint32_t state;
        const char *expected;
    };
    const Case cases[] = {
        {0x3, "1 2 3 4 5 6"},
        {0x2, "6 5 4 3 2 1"},
        // Status: error, warning, not checked, good; then the text; then the order,
        // ascending in both directions.
        {0x21, "5 2 3 6 4 1"},
        {0x20, "1 4 6 2 3 5"},
        // Link: an empty text first when ascending.
        {0x9, "2 3 1 4 5 6"},
        {0x8, "6 5 4 1 3 2"},
        // Bytes: "-" counts as -1.
        {0x80, "3 1 5 4 2 6"},
        {0x81, "2 6 4 5 1 3"},
        // Content-Type: without case, empty texts last in both directions.
        {0x101, "4 3 6 1 2 5"},
        {0x100, "1 3 6 4 2 5"},
        // No column.
        {0x1, "1 2 3 4 5 6"},
    };
    for (const char *name : kLocales) {
        const LocaleScope locale{QLocale(QString::fromLatin1(name))};
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << name << " state " << c.state);
            EXPECT_EQ(sortLinks(rows, c.state), c.expected);
        }
    }
}

// Ties keep the input order in both directions: div, a and b are each used 3 times and stand in
// that order under 0x20 and 0x21. A percentage of "-" sorts below every number, so br comes last
// under 0x10 and first under 0x11.
TEST(ResultSort, TagCountRowsUnderEveryLocale)
{
    const std::vector<TagRow> rows = {
        {"p", u"p", u"12", u"12", u"12", u"100.00"},
        {"div", u"div", u"3", u"4", u"3", u"75.00"},
        {"br", u"br", u"9", u"0", u"0", u"-"},
        // Regression: 33.33 and 33.34 compared equal when the difference of doubles times
        // 100 was truncated.
        {"a", u"a", u"3", u"3", u"1", u"33.33"},
        {"b", u"b", u"3", u"3", u"1", u"33.34"},
    };
    struct Case
    {
        uint32_t state;
        const char *expected;
    };
    const Case cases[] = {
        {0x3, "a b br div p"},  {0x2, "p div br b a"},  {0x20, "p br div a b"},
        {0x21, "div a b br p"}, {0x4, "p div a b br"},  {0x8, "p div a b br"},
        {0x10, "p div b a br"}, {0x11, "br a b div p"}, {0x1, "p div br a b"},
    };
    for (const char *name : kLocales) {
        const LocaleScope locale{QLocale(QString::fromLatin1(name))};
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << name << " state " << c.state);
            EXPECT_EQ(sortTags(rows, c.state), c.expected);
        }
    }
}

// The arguments are start tags, then end tags: 3 and 1 give 100 / 3, cut to two decimals. No start
// tags give "-" instead of a division by zero, and more end than start tags go past 100, as 3 for
// 2 does with 150.00.
TEST(ResultSort, TagCountPercent)
{
    EXPECT_EQ(utf16ToUtf8(tagCountPercent(0, 5)), "-");
    EXPECT_EQ(utf16ToUtf8(tagCountPercent(3, 1)), "33.33");
    EXPECT_EQ(utf16ToUtf8(tagCountPercent(4, 3)), "75.00");
    EXPECT_EQ(utf16ToUtf8(tagCountPercent(2, 3)), "150.00");
}
