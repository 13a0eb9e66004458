/*
 * Exercises FileStoreW first as a list of lines in memory, then as a text that a cursor walks
 * through. Helpers fill a store through addLine() and read it back as strings, so complete line
 * lists can be compared. The first group covers cutting and joining added text, line operations,
 * sorting, copying and writing. The second sets the cursor, reads tokens, characters or blocks,
 * and checks both the output and where the cursor stopped. getLine() and deleteLine() count lines
 * from 0, the cursor counts lines and columns from 1, and -1 marks a position that isn't set.
 */
#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A sparse store can have null slots, which are shown as "<null>".
std::vector<std::u16string> linesOf(const FileStoreW &file)
{
    std::vector<std::u16string> lines;
    for (uint32_t i = 0; i < file.getCount(); ++i)
        lines.emplace_back(file.getAt(i) != nullptr ? file.getAt(i)->view() : u"<null>");
    return lines;
}

// addLine() takes the string over and nulls the caller's pointer, so nothing is deleted here.
void add(FileStoreW &file, std::u16string_view text, uint32_t flags)
{
    StrStoreW *piece = new StrStoreW(text);
    file.addLine(&piece, flags);
    EXPECT_EQ(piece, nullptr);
}

// Closing first makes each text start a line of its own, even if the store was left with an open
// line.
FileStoreW &withLines(FileStoreW &file, std::initializer_list<std::u16string_view> lines)
{
    for (const std::u16string_view line : lines)
        add(file, line, FileStoreW::kAddCloseFirst);
    return file;
}

using Lines = std::vector<std::u16string>;

} // namespace

TEST(FileStoreW, NewRecordState)
{
    FileStoreW file;
    EXPECT_EQ(file.getCount(), 0u);
    // Of the state values, the first is the length of the loaded text, the second the cursor line
    // and the third whether the last line is still open.
    EXPECT_EQ(file.getState()[0], -1);
    EXPECT_EQ(file.getState()[1], -1);
    EXPECT_EQ(file.getState()[2], 0);
    EXPECT_EQ(file.getCursor(), SpecificLocationW(-1, -1, -1));
    EXPECT_EQ(file.getCodePage(), 0);
    EXPECT_TRUE(file.hasByteOrderMark());
    EXPECT_EQ(file.getErrors(), nullptr);
}

TEST(FileStoreW, AddLineCutsAtEveryLineEnd)
{
    struct Case { std::u16string_view text; Lines lines; };
    // Here "\n\r" is one line end, whereas a loaded file treats it as two. In "\r\r\n" the first
    // CR stands alone and the rest is a pair. An empty text still adds one empty line, the same
    // result as "\n".
    const Case cases[] = {
        {u"a\r\nb\n\rc", {u"a", u"b", u"c"}},
        {u"a\r\r\nb", {u"a", u"", u"b"}},
        {u"", {u""}},
        {u"\n", {u""}},
        {u"\n\n", {u"", u""}},
        {u"a\n", {u"a"}},
        {u"a\rb\rc\r", {u"a", u"b", u"c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        FileStoreW file;
        add(file, c.text, 0);
        EXPECT_EQ(linesOf(file), c.lines);
    }
    FileStoreW nullText;
    // A null argument and a pointer to null each add one empty line.
    nullText.addLine(nullptr, 0);
    StrStoreW *none = nullptr;
    nullText.addLine(&none, 0);
    EXPECT_EQ(linesOf(nullText), (Lines{u"", u""}));
}

TEST(FileStoreW, AddLineOpenLines)
{
    FileStoreW joined;
    add(joined, u"abc", FileStoreW::kAddKeepOpen);
    add(joined, u"def", FileStoreW::kAddSpaceJoin);
    EXPECT_EQ(linesOf(joined), (Lines{u"abc def"}));

    FileStoreW plain;
    add(plain, u"abc", FileStoreW::kAddKeepOpen);
    add(plain, u"def\nghi", 0);
    EXPECT_EQ(linesOf(plain), (Lines{u"abcdef", u"ghi"}));

    FileStoreW spaced;
    // The open line already ends in a space, so the space join below adds no second one.
    add(spaced, u"abc ", FileStoreW::kAddKeepOpen);
    add(spaced, u"def", FileStoreW::kAddSpaceJoin | FileStoreW::kAddKeepOpen);
    add(spaced, u"x", FileStoreW::kAddCloseFirst);
    EXPECT_EQ(linesOf(spaced), (Lines{u"abc def", u"x"}));

    FileStoreW lf;
    // The LF closes this line, while "y" below stays open. getLineCount() leaves the open line out
    // and gives 1; getCount() includes it and gives 2.
    add(lf, u"x\n", FileStoreW::kAddOpenUnlessLf);
    EXPECT_EQ(lf.getState()[2], 0);
    EXPECT_EQ(lf.getLineCount(), 1);
    add(lf, u"y", FileStoreW::kAddOpenUnlessLf);
    EXPECT_EQ(lf.getState()[2], 1);
    EXPECT_EQ(lf.getLineCount(), 1);
    EXPECT_EQ(lf.getCount(), 2u);
}

// Regression: "&amp;" was decoded first, so "&amp;lt;" came out as '<'.
TEST(FileStoreW, AddLineUnescapesAmpersandLast)
{
    FileStoreW file;
    // Unescaping alone knows &lt;, &gt; and &amp; but leaves &quot; as it is.
    add(file, u"&amp;lt; &lt;b&gt; &quot;", FileStoreW::kAddUnescape);
    // Both flags together must still decode "&amp;lt;" one level only, to "&lt;".
    add(file, u"&eacute;&amp;lt;&#65;", FileStoreW::kAddDecodeEntities | FileStoreW::kAddUnescape);
    EXPECT_EQ(linesOf(file), (Lines{u"&lt; <b> &quot;", u"\u00e9&lt;A"}));
}

TEST(FileStoreW, LineOperations)
{
    FileStoreW file;
    withLines(file, {u"x", u"y", u"x", u"x", u"", u""});
    // The first "x" stays and the two later ones go, while repeated empty lines are kept.
    EXPECT_EQ(file.removeDuplicateLines(), 2);
    EXPECT_EQ(linesOf(file), (Lines{u"x", u"y", u"", u""}));
    EXPECT_TRUE(file.containsLine(StrStoreW(u"y")));
    EXPECT_FALSE(file.containsLine(StrStoreW(u"Y")));
    EXPECT_FALSE(file.deleteLine(4));
    EXPECT_TRUE(file.deleteLine(1));
    EXPECT_EQ(linesOf(file), (Lines{u"x", u"", u""}));

    StrStoreW joined(u"pre:");
    // With flags 0 the text is replaced, "pre:" included, and null is returned. Separators go
    // between lines, so the two line ends come from three lines. The flags in the next call append
    // to the text, use CR LF and return it.
    EXPECT_EQ(file.joinLines(joined, 0), nullptr);
    EXPECT_EQ(joined.view(), u"x\n\n");
    EXPECT_EQ(std::u16string_view(file.joinLines(joined, 2 | 4 | 8)), u"x\n\nx\r\n\r\n");

    FileStoreW blank;
    withLines(blank, {u" \t", u"\f\r"});
    EXPECT_FALSE(blank.hasNonBlankLine());
    // A no-break space counts as content, unlike space, tab and form feed.
    add(blank, u"\u00a0", 0);
    EXPECT_TRUE(blank.hasNonBlankLine());
}

TEST(FileStoreW, ReplaceTrimAndSort)
{
    FileStoreW file;
    withLines(file, {u" b a ", u"B", u"_c", u"a a"});
    // Counts replacements and not lines: one in " b a " and two in "a a".
    EXPECT_EQ(file.replaceInLines(u"a", u"x"), 3);
    file.trimLines();
    EXPECT_EQ(linesOf(file), (Lines{u"b x", u"B", u"_c", u"x x"}));
    // Sorted by character value: 'B' is 0x42, '_' is 0x5F and 'b' is 0x62.
    file.sortAscending();
    EXPECT_EQ(linesOf(file), (Lines{u"B", u"_c", u"b x", u"x x"}));
    file.sortDescending();
    EXPECT_EQ(linesOf(file), (Lines{u"x x", u"b x", u"_c", u"B"}));
    // Case is folded to lower, which puts '_' (0x5F) before 'b' (0x62); folding to upper would put
    // it after 'B'.
    file.sortAscendingNoCase();
    EXPECT_EQ(linesOf(file), (Lines{u"_c", u"B", u"b x", u"x x"}));
    file.sortDescendingNoCase();
    EXPECT_EQ(linesOf(file), (Lines{u"x x", u"b x", u"B", u"_c"}));
}

TEST(FileStoreW, GetLineMovesTheCursor)
{
    FileStoreW file;
    withLines(file, {u"first", u"second"});
    SpecificLocationW location;
    EXPECT_EQ(std::u16string_view(file.getLine(1, &location)), u"second");
    EXPECT_EQ(location, SpecificLocationW(-1, 2, -1));
    EXPECT_EQ(file.getState()[1], 2);
    EXPECT_EQ(std::u16string_view(file.getCurrentLine()), u"second");
    EXPECT_EQ(file.getLine(2, nullptr), nullptr);
    EXPECT_EQ(file.getLine(-1, nullptr), nullptr);
}

TEST(FileStoreW, AssignmentCopiesLinesAndState)
{
    FileStoreW source;
    withLines(source, {u"a", u"b"});
    source.setCodePage(1252);
    source.setByteOrderMark(false);
    source.setSniffMode(1);
    // The failed open leaves the lines in place and adds an error record, which gives the copy
    // below something to take over.
    ASSERT_EQ(source.loadFileEx(u"/nonexistent/file", u"rb", -1, 0), FileStoreW::kLoadFailed);

    FileStoreW copy;
    add(copy, u"old", 0);
    copy = source;
    EXPECT_EQ(linesOf(copy), (Lines{u"a", u"b"}));
    EXPECT_EQ(copy.getCodePage(), 1252);
    EXPECT_FALSE(copy.hasByteOrderMark());
    EXPECT_EQ(copy.getSniffMode(), 0);
    ASSERT_NE(copy.getErrors(), nullptr);
    EXPECT_EQ(copy.getErrors()->getCode(), 2006040600);

    FileStoreW clean;
    // Assigning a store without errors also has to drop the record the target held.
    copy = clean;
    EXPECT_EQ(copy.getErrors(), nullptr);
    EXPECT_EQ(copy.getCount(), 0u);
    copy = copy;
}

TEST(FileStoreW, WritingAHoleThrows)
{
    FileStoreW file;
    withLines(file, {u"a"});
    file.setSparse(true);
    // Setting index 2 in a store of one line leaves index 1 as a hole, which the writer must
    // refuse and not write as an empty line.
    ASSERT_TRUE(file.setAt(new StrStoreW(u"c"), 2, true));
    FILE *sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    try {
        file.writeFileEx(sink, 65001, 0, nullptr, 0);
        ADD_FAILURE() << "expected an exception";
    } catch (const Exception &caught) {
        EXPECT_EQ(caught.message(), u"FileStoreW::writeFileEx(): line is NULL");
    }
    std::fclose(sink);
}

// Cursor and tokens.

TEST(FileStoreW, ReadTokenNamesAndQuotes)
{
    FileStoreW file;
    withLines(file, {u"<h1 class='a b'>"});
    file.setCursor(1, 1);
    std::vector<std::u16string> tokens;
    for (int i = 0; i < 6; ++i) {
        StrStoreW token;
        file.readToken(token, 1);
        tokens.emplace_back(token.view());
        // The fifth token is the quoted value. Its closing quote is consumed but not returned, so
        // the cursor already stands on '>'.
        if (i == 4) {
            EXPECT_EQ(file.currentChar(), u'>');
        }
    }
    EXPECT_EQ(tokens, (Lines{u"<", u"h1", u"class", u"=", u"a b", u">"}));
    StrStoreW end(u"x");
    // At the end of the text the token is emptied, so the old "x" must not survive.
    file.readToken(end, 1);
    EXPECT_EQ(end.view(), u"");
    EXPECT_TRUE(file.isAtEnd());
}

TEST(FileStoreW, ReadTokenAcrossLinesAndWordModes)
{
    FileStoreW quoted;
    withLines(quoted, {u"  \"one", u"two", u"three\" rest"});
    quoted.setCursor(1, 1);
    StrStoreW token;
    quoted.readToken(token, 1);
    // The leading blanks are skipped and each line break inside the quotes becomes one space.
    EXPECT_EQ(token.view(), u"one two three");
    EXPECT_EQ(quoted.getCursor().line, 3);
    EXPECT_EQ(quoted.currentChar(), u' ');

    struct Case { std::u16string_view line; int mode; std::u16string_view token; char16_t next; };
    // Mode 1 lets ':' and '.' continue a name, while mode 0 stops at ':' and at '_'. A digit can't
    // start a name and comes back alone, but a '-' can start one. A next value of 0 means the line
    // is used up.
    const Case cases[] = {
        {u"foo:bar", 0, u"foo", u':'},
        {u"foo:bar", 1, u"foo:bar", 0},
        {u"1abc", 1, u"1", u'a'},
        {u"\u00e9t\u00e9-x.y z", 1, u"\u00e9t\u00e9-x.y", u' '},
        {u"-a-1_b", 0, u"-a-1", u'_'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        FileStoreW file;
        withLines(file, {c.line});
        file.setCursor(1, 1);
        file.readToken(token, c.mode);
        EXPECT_EQ(token.view(), c.token);
        EXPECT_EQ(file.currentChar(), c.next);
    }

    FileStoreW open;
    withLines(open, {u"'never", u"closed"});
    open.setCursor(1, 1);
    open.readToken(token, 1);
    // Without a closing quote the token runs to the end of the text, and the cursor stops one past
    // the six letters of "closed".
    EXPECT_EQ(token.view(), u"never closed");
    EXPECT_EQ(open.getCursor(), SpecificLocationW(-1, 2, 7));
}

TEST(FileStoreW, CursorQueries)
{
    FileStoreW file;
    withLines(file, {u"a   b", u"", u"  ", u"c"});
    file.setCursor(1, 1);
    EXPECT_EQ(file.peekNextChar(0), u' ');
    // Flag 1 looks past blanks, so the three spaces are skipped and 'b' is found.
    EXPECT_EQ(file.peekNextChar(1), u'b');
    EXPECT_TRUE(file.hasCharAhead(u'b', 1));
    EXPECT_FALSE(file.hasCharAhead(u'b', 0));
    // The search starts behind the cursor, so the 'a' it stands on doesn't count.
    EXPECT_FALSE(file.hasCharAhead(u'a', 1));
    EXPECT_TRUE(file.hasStringAhead(u" b", 1));
    EXPECT_FALSE(file.hasStringAhead(nullptr, 1));
    EXPECT_TRUE(file.startsWithAtCursor(u"a  ", 0));
    EXPECT_FALSE(file.isAtEnd());

    file.setCursor(1, 2);
    // Flag 1 skips the blanks up to column 5, and flag 2 moves the cursor behind the match, to
    // column 6 at the end of the line.
    EXPECT_TRUE(file.startsWithAtCursor(u"b", 1 | 2));
    EXPECT_EQ(file.getCursor().column, 6);
    EXPECT_EQ(file.currentChar(), 0);
    EXPECT_EQ(file.peekNextChar(1), 0);
    EXPECT_EQ(file.skipWhitespace(), 0);
    EXPECT_EQ(file.getCursor(), SpecificLocationW(-1, 4, 1));
    file.setCursorToPointer(file.currentCharPointer() + 1);
    EXPECT_EQ(file.getCursor().column, 2);
    EXPECT_TRUE(file.isAtEnd());

    FileStoreW blank;
    withLines(blank, {u"x", u" ", u"\t"});
    blank.setCursor(2, 1);
    // With nothing but blanks ahead the result is 1, and the cursor stays on its line.
    EXPECT_EQ(blank.skipWhitespace(), 1);
    EXPECT_EQ(blank.getCursor().line, 2);
    FileStoreW empty;
    EXPECT_TRUE(empty.isAtEnd());
    EXPECT_EQ(empty.currentChar(), 0);
    EXPECT_EQ(empty.currentCharPointer(), nullptr);
}

TEST(FileStoreW, ReadToCharAndUntilString)
{
    FileStoreW file;
    withLines(file, {u"<!-- one", u"  two   three -->tail"});
    file.setCursor(1, 1);
    StrStoreExW out;
    // Without flag 1 the 'o' in column 6 isn't found and the cursor doesn't move, so the next call
    // still starts at '<'.
    EXPECT_EQ(file.readToChar(out, u'o', 0), 0);
    EXPECT_EQ(file.readToChar(out, u'o', 1), 1);
    EXPECT_EQ(out.view(), u"<!-- ");
    EXPECT_EQ(file.currentChar(), u'o');
    // A failed search with flag 1 leaves the column unset, so the cursor must be set again before
    // more reading.
    EXPECT_EQ(file.readToChar(out, u'z', 1), 0);
    EXPECT_EQ(file.getCursor().column, -1);

    file.setCursor(1, 4);
    EXPECT_EQ(file.readUntilString(out, u"-->", 1), 0);
    EXPECT_EQ(out.view(), u"");
    // The added flags let the search go on to the next line and shrink the line break and runs of
    // blanks to one space each. The cursor ends just behind the "-->".
    EXPECT_EQ(file.readUntilString(out, u"-->", 1 | 4 | 2), 1);
    EXPECT_EQ(out.view(), u" one two three ");
    EXPECT_EQ(file.getCursor(), SpecificLocationW(-1, 2, 18));
    EXPECT_EQ(file.currentChar(), u't');
    EXPECT_EQ(file.readUntilString(out, nullptr, 1), -2);
}

TEST(FileStoreW, ReadLinesUntil)
{
    FileStoreW file;
    withLines(file, {u"<p>", u"a &amp;lt; b", u"c <end"});
    FileStoreW out;
    file.setCursor(1, 1);
    // The cursor already stands on the stop character, so the call succeeds with no lines.
    EXPECT_EQ(file.readLinesUntilChar(&out, u'<', 1), 0);
    EXPECT_EQ(out.getCount(), 0u);

    file.setCursor(1, 2);
    // Flag 2 unescapes the collected text by one level; the search for "<end" further down does
    // without it and keeps "&amp;lt;". The cursor stays on the stop character.
    EXPECT_EQ(file.readLinesUntilChar(&out, u'<', 1 | 2), 0);
    EXPECT_EQ(linesOf(out), (Lines{u"p>", u"a &lt; b", u"c "}));
    EXPECT_EQ(out.getLineCount(), 2) << "the last piece stays open";
    EXPECT_EQ(file.getCursor(), SpecificLocationW(-1, 3, 3));

    FileStoreW five;
    withLines(five, {u"abcd<"});
    five.setCursor(1, 5);
    // Standing on the stop character in column 5 gives one empty line, whereas column 1 gave none.
    // The lines from the previous call are gone from the output.
    EXPECT_EQ(five.readLinesUntilChar(&out, u'<', 1), 0);
    EXPECT_EQ(linesOf(out), (Lines{u""}));

    file.setCursor(1, 1);
    // The end string is missing, but the lines read up to the end stay in the output.
    EXPECT_EQ(file.readLinesUntilString(&out, u"-->", 1), -3);
    EXPECT_EQ(out.getCount(), 3u);
    file.setCursor(2, 3);
    // Unlike the stop character, the end string is consumed, so the cursor is at the end of the
    // line afterwards.
    EXPECT_EQ(file.readLinesUntilString(&out, u"<end", 1), 0);
    EXPECT_EQ(linesOf(out), (Lines{u"&amp;lt; b", u"c "}));
    EXPECT_EQ(file.currentChar(), 0);
    EXPECT_EQ(file.readLinesUntilString(nullptr, u"x", 1), -1);
    EXPECT_EQ(file.readLinesUntilString(&out, nullptr, 1), -2);
    // With flags 0 the call returns 0, not the -3 of a failed search.
    EXPECT_EQ(file.readLinesUntilString(&out, u"x", 0), 0);
}
