/*
 * Drives an EditDocument through its public interface and compares the answers with literal tables
 * or, in the last test, with a std::u16string edited alongside. A fixture gets one document from
 * Maker::make(); a test loads it, edits it and queries it, and table tests reload that same
 * document for each row. The rows therefore count on a load to drop the previous text, undo
 * history, modified state and marks. Offsets and lengths are UTF-16 units of a text whose line
 * breaks are one LF. Clients are locals registered by pointer, so a test removes them before its
 * body ends.
 */
#pragma once

#include "model/editdocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What every EditDocument implementation must do, written once. A test program runs it for
// its implementation with a maker type whose static make() returns a new, empty document:
//
//     struct MemoryMaker
//     {
//         static std::shared_ptr<EditDocument> make() { return std::make_shared<...>(); }
//     };
//     INSTANTIATE_TYPED_TEST_SUITE_P(Memory, EditDocumentContract, testing::Types<MemoryMaker>);
//
// Include this header in one source file of the program only.

namespace editdocumentcontract {

inline std::string utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Counts what a document tells its clients.
struct CountingClient : EditDocumentClient
{
    // One textChanged notice, in units of the document's own text: inserting "x\r\ny" counts 3,
    // since CR LF is held as one LF.
    struct Change
    {
        int32_t offset, removed, inserted;
        // Lets a test compare the whole recorded vector with an expected one, order included.
        bool operator==(const Change &) const = default;
    };
    // Counts changes of the flag without noting its new value; a test asks isModified() for that.
    void modifiedChanged(EditDocument &) override { ++modifiedFlips; }
    void schemeChanged(EditDocument &) override { ++schemeChanges; }
    void textChanged(EditDocument &, int32_t offset, int32_t removed, int32_t inserted) override
    {
        changes.push_back({offset, removed, inserted});
    }
    void marksChanged(EditDocument &, int list) override { markLists.push_back(list); }

    int modifiedFlips = 0;
    int schemeChanges = 0;
    std::vector<Change> changes;
    // List index of each notice in order of arrival, so both the number and the sequence can be
    // checked.
    std::vector<int> markLists;
};

} // namespace editdocumentcontract

// GoogleTest builds a new fixture for each test, so tests share no document. The base class
// depends on Maker, which is why the test bodies must reach members through this->.
template <class Maker> class EditDocumentContract : public testing::Test
{
protected:
    // Reloads the fixture's one document rather than making another. References from earlier calls
    // stay valid but then show the new text.
    EditDocument &load(const std::vector<std::u16string> &lines)
    {
        m_document->setLines(lines);
        return *m_document;
    }
    EditDocument &document() { return *m_document; }

    std::shared_ptr<EditDocument> m_document = Maker::make();
};

TYPED_TEST_SUITE_P(EditDocumentContract);

TYPED_TEST_P(EditDocumentContract, EmptyTextHasNoLines)
{
    for (const std::vector<std::u16string> &lines :
         {std::vector<std::u16string>{}, std::vector<std::u16string>{u""}}) {
        EditDocument &d = this->load(lines);
        EXPECT_EQ(d.lineCount(), 0);
        EXPECT_EQ(d.charCount(), 0);
        EXPECT_EQ(d.lineStart(0), 0);
        EXPECT_EQ(d.lineStart(1), -1);
        EXPECT_EQ(d.lineOfOffset(0), 0);
        EXPECT_EQ(d.lineOfOffset(1), -1);
        EXPECT_EQ(d.lineText(0), u"");
        EXPECT_EQ(d.lineLength(0), 0);
        EXPECT_EQ(d.text(), u"");
        EXPECT_FALSE(d.isModified());
        EXPECT_FALSE(d.canUndo());
    }
}

TYPED_TEST_P(EditDocumentContract, LinesAndUtf16Offsets)
{
    struct Case
    {
        std::vector<std::u16string> lines;
        std::u16string text;              // lines joined by LF
        std::vector<int32_t> starts;      // lineStart of each line
        std::vector<int32_t> offsetLines; // lineOfOffset of 0..charCount
    };
    const Case cases[] = {
        {{u"a", u"", u"b"}, u"a\n\nb", {0, 2, 3}, {0, 0, 1, 2, 2}},
        {{u"", u""}, u"\n", {0, 1}, {0, 1}},
        {{u"abc"}, u"abc", {0}, {0, 0, 0, 0}},
        // A character outside the BMP is two units.
        {{u"\U0001F600x", u"\u00e9"}, u"\U0001F600x\n\u00e9", {0, 4}, {0, 0, 0, 0, 1, 1}},
        // Line ends inside a loaded line split it, whatever their form.
        {{u"a\r\nb\rc\nd"}, u"a\nb\nc\nd", {0, 2, 4, 6}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {{u"x", u""}, u"x\n", {0, 2}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(editdocumentcontract::utf8(c.text));
        EditDocument &d = this->load(c.lines);
        // Has to stop the test on failure: the loop below uses lineCount() to index c.starts.
        ASSERT_EQ(d.lineCount(), static_cast<int32_t>(c.starts.size()));
        EXPECT_EQ(d.charCount(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(d.text(), c.text);
        for (int32_t line = 0; line < d.lineCount(); ++line) {
            EXPECT_EQ(d.lineStart(line), c.starts[line]) << "line " << line;
            const int32_t end = line + 1 < d.lineCount() ? c.starts[line + 1] - 1 : d.charCount();
            EXPECT_EQ(d.lineLength(line), end - c.starts[line]) << "line " << line;
            EXPECT_EQ(d.lineText(line), c.text.substr(c.starts[line], end - c.starts[line]));
        }
        // Lines outside the text differ by query: a start is -1, a text is empty.
        EXPECT_EQ(d.lineStart(d.lineCount()), -1);
        EXPECT_EQ(d.lineStart(-1), -1);
        EXPECT_EQ(d.lineText(d.lineCount()), u"");
        for (int32_t offset = 0; offset <= d.charCount(); ++offset)
            EXPECT_EQ(d.lineOfOffset(offset), c.offsetLines[offset]) << "offset " << offset;
        EXPECT_EQ(d.lineOfOffset(-1), -1);
        EXPECT_EQ(d.lineOfOffset(d.charCount() + 1), -1);
        EXPECT_FALSE(d.isModified());
    }
}

// The text is "abc\nde\n\nf", 9 units, with breaks at 3, 6 and 7. A range running past the end is
// cut there, so (4, 100) gives the last 5 units. A negative offset is not moved up to 0 but gives
// an empty text.
TYPED_TEST_P(EditDocumentContract, TextRangeCrossesLines)
{
    EditDocument &d = this->load({u"abc", u"de", u"", u"f"});
    EXPECT_EQ(d.textRange(0, 3), u"abc");
    EXPECT_EQ(d.textRange(2, 4), u"c\nde");
    EXPECT_EQ(d.textRange(4, 100), u"de\n\nf");
    EXPECT_EQ(d.textRange(3, 1), u"\n");
    EXPECT_EQ(d.textRange(d.charCount(), 5), u"");
    EXPECT_EQ(d.textRange(-1, 2), u"");
    EXPECT_EQ(d.textRange(1, 0), u"");
}

// Each row runs twice from a fresh load: once to check the resulting text and its counts, once to
// check that a single undo restores the loaded text and the unmodified state.
TYPED_TEST_P(EditDocumentContract, InsertAndRemove)
{
    struct Case
    {
        const char *name;
        std::vector<std::u16string> lines;
        // Chooses the call: true uses offset and text, false uses offset and length, and the
        // remaining field is ignored.
        bool insert;
        int32_t offset;
        std::u16string text; // inserted
        int32_t length;      // removed
        std::u16string expected;
    };
    const Case cases[] = {
        {"insert at start", {u"bc"}, true, 0, u"a", 0, u"abc"},
        {"insert in the middle", {u"ac"}, true, 1, u"b", 0, u"abc"},
        {"insert at the end", {u"ab", u"c"}, true, 4, u"d", 0, u"ab\ncd"},
        {"insert on a line break", {u"ab", u"c"}, true, 2, u"x", 0, u"abx\nc"},
        {"insert into an empty text", {}, true, 0, u"hi", 0, u"hi"},
        {"insert a line break", {u"abcd"}, true, 2, u"\n", 0, u"ab\ncd"},
        {"insert lines", {u"ad"}, true, 1, u"b\nc\n", 0, u"ab\nc\nd"},
        {"insert CR LF", {u"ad"}, true, 1, u"b\r\nc", 0, u"ab\ncd"},
        {"insert lone CR", {u"ad"}, true, 1, u"\rb\r", 0, u"a\nb\nd"},
        {"insert non-BMP", {u"ab"}, true, 1, u"\U0001F600", 0, u"a\U0001F600b"},
        {"insert nothing", {u"ab"}, true, 1, u"", 0, u"ab"},
        {"remove in a line", {u"abcd"}, false, 1, u"", 2, u"ad"},
        {"remove a line break", {u"ab", u"cd"}, false, 2, u"", 1, u"abcd"},
        {"remove across lines", {u"ab", u"cd", u"ef"}, false, 1, u"", 6, u"af"},
        {"remove a whole line", {u"ab", u"cd", u"ef"}, false, 3, u"", 3, u"ab\nef"},
        {"remove everything", {u"ab", u"cd"}, false, 0, u"", 5, u""},
        {"remove the last line", {u"ab", u"cd"}, false, 2, u"", 3, u"ab"},
        {"remove nothing", {u"ab"}, false, 1, u"", 0, u"ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditDocument &d = this->load(c.lines);
        ASSERT_TRUE(c.insert ? d.insertText(c.offset, c.text) : d.removeText(c.offset, c.length));
        EXPECT_EQ(d.text(), c.expected);
        EXPECT_EQ(d.charCount(), static_cast<int32_t>(c.expected.size()));
        int32_t breaks = 0;
        for (char16_t ch : c.expected)
            breaks += ch == u'\n';
        // Breaks plus one, except for an empty text, which has no lines: "remove everything" must
        // end at 0, not 1.
        EXPECT_EQ(d.lineCount(), c.expected.empty() ? 0 : breaks + 1);
        // Reads the start text back from the document, already joined by LF. The reload also
        // discards the first run's undo step, so canUndo() below speaks of the second run alone.
        const std::u16string original = this->load(c.lines).text();
        this->load(c.lines);
        ASSERT_TRUE(c.insert ? d.insertText(c.offset, c.text) : d.removeText(c.offset, c.length));
        // The two "nothing" rows succeed as calls but must leave neither an undo step nor a
        // modified document. An implementation that records an empty step fails here.
        if (c.expected == original) {
            EXPECT_FALSE(d.canUndo());
            EXPECT_FALSE(d.isModified());
            continue;
        }
        EXPECT_TRUE(d.isModified());
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(d.text(), original);
        EXPECT_FALSE(d.isModified());
    }
}

// The text "ab\nc" has 4 units, so 4 is the last offset that takes an insertion and 5 is refused.
// A removal reaching past the end, such as (3, 2), is refused as a whole and not shortened, unlike
// textRange().
TYPED_TEST_P(EditDocumentContract, RefusesEditsOutsideTheText)
{
    EditDocument &d = this->load({u"ab", u"c"});
    EXPECT_FALSE(d.insertText(-1, u"x"));
    EXPECT_FALSE(d.insertText(5, u"x"));
    EXPECT_FALSE(d.removeText(-1, 1));
    EXPECT_FALSE(d.removeText(3, 2));
    EXPECT_FALSE(d.removeText(0, -1));
    // 1 + INT32_MAX does not fit in int32_t, so a bounds check that adds offset and length in that
    // type would overflow. Comparing length with charCount() - offset stays in range.
    EXPECT_FALSE(d.removeText(1, INT32_MAX));
    EXPECT_EQ(d.text(), u"ab\nc");
    EXPECT_FALSE(d.isModified());
    EXPECT_FALSE(d.canUndo());
}

// Steps come back newest first. appendLine() puts in a break as well as its text, and one undo
// must take out both; the multi-line insertion is likewise a single step.
TYPED_TEST_P(EditDocumentContract, UndoRevertsOneEditAtATime)
{
    EditDocument &d = this->load({u"abc", u"def"});
    ASSERT_TRUE(d.insertText(3, u"X\nY"));
    ASSERT_TRUE(d.removeText(0, 2));
    ASSERT_TRUE(d.appendLine(u"last"));
    EXPECT_EQ(d.text(), u"cX\nY\ndef\nlast");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"cX\nY\ndef");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"abcX\nY\ndef");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"abc\ndef");
    EXPECT_EQ(d.lineCount(), 2);
    EXPECT_FALSE(d.canUndo());
    // With the history used up, undo() reports false rather than succeeding without effect.
    EXPECT_FALSE(d.undo());
    EXPECT_FALSE(d.isModified());
}

// A CompoundEdit groups the edits made during its lifetime, so the braces in this test decide
// where a step ends.
TYPED_TEST_P(EditDocumentContract, CompoundEditIsOneUndoStep)
{
    EditDocument &d = this->load({u"one"});
    ASSERT_TRUE(d.insertText(3, u" two"));
    {
        CompoundEdit outer(d);
        ASSERT_TRUE(d.insertText(0, u"<"));
        {
            // Closing the inner group must not close the outer one. The insertion of ">" comes
            // after it, yet the single undo below takes back all four edits, to "one two".
            CompoundEdit inner(d);
            ASSERT_TRUE(d.appendLine(u"three"));
            ASSERT_TRUE(d.removeText(1, 1));
        }
        // charCount() is asked after the inner edits, so ">" lands behind "three".
        ASSERT_TRUE(d.insertText(d.charCount(), u">"));
    }
    EXPECT_EQ(d.text(), u"<ne two\nthree>");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"one two");
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"one");
    EXPECT_FALSE(d.canUndo());

    // An empty compound edit leaves no step behind.
    {
        CompoundEdit nothing(d);
    }
    EXPECT_FALSE(d.canUndo());
    // Edits after a closed compound edit are steps of their own.
    {
        CompoundEdit first(d);
        ASSERT_TRUE(d.insertText(0, u"a"));
    }
    // Must not join the closed group: one undo leaves "aone", where a merged step would have given
    // "one".
    ASSERT_TRUE(d.insertText(0, u"b"));
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"aone");
}

TYPED_TEST_P(EditDocumentContract, ClearingUndoKeepsTheModifiedState)
{
    EditDocument &d = this->load({u"text"});
    ASSERT_TRUE(d.insertText(0, u"a"));
    // Dropping the steps removes the way back to the loaded text but not the difference from it,
    // so the document has to stay modified.
    d.clearUndoHistory();
    EXPECT_FALSE(d.canUndo());
    EXPECT_TRUE(d.isModified());
    EXPECT_FALSE(d.undo());
    EXPECT_EQ(d.text(), u"atext");

    // Marks the current text as saved while the history is empty. The next edit and its undo must
    // return to exactly this point and report unmodified.
    d.setModified(false);
    ASSERT_TRUE(d.insertText(0, u"b"));
    ASSERT_TRUE(d.undo());
    EXPECT_FALSE(d.isModified());
    d.clearUndoHistory();
    EXPECT_FALSE(d.isModified());
}

TYPED_TEST_P(EditDocumentContract, ModifiedFollowsTheSavedText)
{
    EditDocument &d = this->load({u"text"});
    editdocumentcontract::CountingClient client;
    d.addClient(&client);
    EXPECT_FALSE(d.isModified());
    ASSERT_TRUE(d.insertText(4, u"1"));
    EXPECT_TRUE(d.isModified());
    // A notice comes when the flag changes, not at each edit: the first insertion sends one, the
    // second finds the document already modified and sends none.
    EXPECT_EQ(client.modifiedFlips, 1);
    ASSERT_TRUE(d.insertText(5, u"2"));
    EXPECT_EQ(client.modifiedFlips, 1);

    d.setModified(false); // saved here: "text12"
    EXPECT_FALSE(d.isModified());
    EXPECT_EQ(client.modifiedFlips, 2);
    // Undo can also lead away from the saved text: "text1" is not the saved "text12", so the
    // document becomes modified.
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.isModified());
    // The text is now "text13", two steps from the load, just as the saved "text12" was. An
    // implementation that compares only the number of undo steps would take the two for the same
    // and report unmodified.
    ASSERT_TRUE(d.insertText(5, u"3"));
    EXPECT_TRUE(d.isModified()); // the saved text can no longer be reached by undo
    ASSERT_TRUE(d.undo());
    // Back at the loaded "text" with no steps left, and still modified, because the saved point is
    // the later "text12" and not the load.
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.isModified());

    d.setModified(true); // modified without an edit
    EXPECT_TRUE(d.isModified());
    d.setModified(false);
    EXPECT_FALSE(d.isModified());
    // Turns an unmodified document modified with no edit behind it, so the flag can't be derived
    // from the undo history alone.
    d.setModified(true);
    EXPECT_TRUE(d.isModified());

    // A load is a new, unmodified start.
    d.setLines({u"new"});
    EXPECT_FALSE(d.isModified());
    EXPECT_FALSE(d.canUndo());
    d.removeClient(&client);
}

TYPED_TEST_P(EditDocumentContract, ReadOnlyRefusesEditsButNotLoads)
{
    EditDocument &d = this->load({u"abc"});
    ASSERT_TRUE(d.insertText(0, u"x"));
    d.setReadOnly(true);
    EXPECT_TRUE(d.isReadOnly());
    EXPECT_FALSE(d.insertText(0, u"y"));
    EXPECT_FALSE(d.removeText(0, 1));
    EXPECT_FALSE(d.appendLine(u"z"));
    EXPECT_FALSE(d.clear());
    // A step is there to undo, from the insertion before the switch, but undo changes the text and
    // is refused like the other edits.
    EXPECT_FALSE(d.undo());
    EXPECT_EQ(d.text(), u"xabc");
    // A load passes the read-only state and leaves it set; the caller has to lift it before
    // editing.
    d.setLines({u"loaded"});
    EXPECT_EQ(d.text(), u"loaded");
    EXPECT_TRUE(d.isReadOnly());
    d.setReadOnly(false);
    // clear() ends with the same empty text as an empty load, but it is an edit: it marks the
    // document modified and can be undone.
    EXPECT_TRUE(d.clear());
    EXPECT_EQ(d.lineCount(), 0);
    EXPECT_TRUE(d.isModified());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.text(), u"loaded");
}

TYPED_TEST_P(EditDocumentContract, PropertiesAreNotEdits)
{
    EditDocument &d = this->load({u"a"});
    editdocumentcontract::CountingClient client;
    d.addClient(&client);
    d.setCodePage(1252);
    d.setByteOrderMark(true);
    d.setLineBreakStyle(LineBreakStyle::CrLf);
    d.setColourSchemeName(u"default");
    d.setSyntaxSchemeName(u"HTML");
    d.setWordCharacters(u"abc_");
    d.setMaxLineLengthToParse(2000);
    d.setSyntaxSchemeName(u"HTML"); // unchanged: no notice
    EXPECT_EQ(d.codePage(), 1252);
    EXPECT_TRUE(d.hasByteOrderMark());
    EXPECT_EQ(d.lineBreakStyle(), LineBreakStyle::CrLf);
    EXPECT_EQ(d.colourSchemeName(), u"default");
    EXPECT_EQ(d.syntaxSchemeName(), u"HTML");
    EXPECT_EQ(d.wordCharacters(), u"abc_");
    EXPECT_EQ(d.maxLineLengthToParse(), 2000);
    // Eight setter calls give three notices in all, the repeated syntax scheme name adding none.
    // The check fixes the total, not which setters sent them.
    EXPECT_EQ(client.schemeChanges, 3);
    EXPECT_FALSE(d.isModified());
    EXPECT_FALSE(d.canUndo());
    EXPECT_TRUE(client.changes.empty());
    // A load keeps them: they describe the file, which the loader sets.
    d.setLines({u"b"});
    EXPECT_EQ(d.codePage(), 1252);
    EXPECT_EQ(d.syntaxSchemeName(), u"HTML");
    d.removeClient(&client);
}

// The rows follow two rules. Inserting n units at p moves marks at p or later by n. Removing [p, p
// + n) kills the marks inside and moves those from p + n on back by n. For the removal of 2 units
// at 1, the mark at 1 dies, the mark at 3 lands on 1 and the mark at 0 stays.
TYPED_TEST_P(EditDocumentContract, MarksFollowEditsAndDieWithTheirText)
{
    // "ab\ncd\nef" with marks on every line start and inside lines.
    struct Case
    {
        const char *name;
        bool insert;
        int32_t offset;
        std::u16string text;
        int32_t length;
        // Expected offsets of the marks at 0, 1, 3, 4, 6, 8; -1 invalid.
        std::vector<int32_t> expected;
    };
    // The text has 8 units, so the last mark sits at its very end. No removal can cover that
    // place, which is why it survives "remove everything" and lands on 0.
    const std::vector<int32_t> start = {0, 1, 3, 4, 6, 8};
    const Case cases[] = {
        {"insert before", true, 0, u"xy", 0, {2, 3, 5, 6, 8, 10}},
        {"insert at a mark moves it along", true, 3, u"x", 0, {0, 1, 4, 5, 7, 9}},
        {"insert a line break", true, 1, u"\n", 0, {0, 2, 4, 5, 7, 9}},
        {"insert CR LF counts once", true, 1, u"\r\n", 0, {0, 2, 4, 5, 7, 9}},
        {"insert non-BMP counts two", true, 2, u"\U0001F600", 0, {0, 1, 5, 6, 8, 10}},
        {"insert at the end", true, 8, u"z", 0, {0, 1, 3, 4, 6, 9}},
        {"remove before", false, 0, u"", 1, {-1, 0, 2, 3, 5, 7}},
        {"remove ending at a mark", false, 1, u"", 2, {0, -1, 1, 2, 4, 6}},
        {"remove a whole line", false, 3, u"", 3, {0, 1, -1, -1, 3, 5}},
        {"remove a line break", false, 2, u"", 1, {0, 1, 2, 3, 5, 7}},
        {"remove everything", false, 0, u"", 8, {-1, -1, -1, -1, -1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The load drops the marks of the row before, including dead ones, so the names can be
        // used again.
        EditDocument &d = this->load({u"ab", u"cd", u"ef"});
        // Name and data both carry the index i, which lets the checks tell that a mark kept its
        // identity while its offset moved.
        for (size_t i = 0; i < start.size(); ++i)
            ASSERT_TRUE(d.addMark(EditDocument::kBookmarks, u"mark" + std::u16string(1, u'0' + i),
                                  start[i], static_cast<intptr_t>(i)));
        ASSERT_TRUE(c.insert ? d.insertText(c.offset, c.text) : d.removeText(c.offset, c.length));
        for (size_t i = 0; i < start.size(); ++i) {
            const EditMark *mark =
                d.findMark(EditDocument::kBookmarks, u"mark" + std::u16string(1, u'0' + i));
            // A mark whose text was removed is still listed and found by name; only its valid flag
            // says that it died.
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->data, static_cast<intptr_t>(i));
            if (c.expected[i] < 0) {
                EXPECT_FALSE(mark->valid) << "mark " << i;
            } else {
                EXPECT_TRUE(mark->valid) << "mark " << i;
                EXPECT_EQ(mark->offset, c.expected[i]) << "mark " << i;
            }
        }
        // Undo brings the text back but not a mark that died.
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(d.text(), u"ab\ncd\nef");
        for (size_t i = 0; i < start.size(); ++i) {
            const EditMark *mark =
                d.findMark(EditDocument::kBookmarks, u"mark" + std::u16string(1, u'0' + i));
            EXPECT_EQ(mark->valid, c.expected[i] >= 0) << "mark " << i;
            // Offsets after the undo are compared for the insert rows alone; for removals just the
            // valid flag is checked.
            if (mark->valid && c.insert) {
                EXPECT_EQ(mark->offset, start[i]) << "mark " << i;
            }
        }
    }
}

TYPED_TEST_P(EditDocumentContract, MarkListsByName)
{
    EditDocument &d = this->load({u"abc", u"def"});
    editdocumentcontract::CountingClient client;
    d.addClient(&client);
    // A name is unique within its list, not across lists. Adding "line1" to the same list again
    // replaces the entry, so offset 4 and data 2 become 5 and 1 and the list keeps its size.
    EXPECT_TRUE(d.addMark(EditDocument::kLineMarks, u"line1", 4, 2));
    EXPECT_TRUE(d.addMark(EditDocument::kBookmarks, u"line1", 0, 7)); // another list
    EXPECT_TRUE(d.addMark(EditDocument::kLineMarks, u"line1", 5, 1)); // replaces
    EXPECT_TRUE(d.addMark(EditDocument::kLineMarks, u"line0", 7, 3)); // at the very end
    // The text "abc\ndef" has 7 units: a mark may stand at 7, behind the last character, but not
    // at 8.
    EXPECT_FALSE(d.addMark(EditDocument::kLineMarks, u"x", 8, 0));
    EXPECT_FALSE(d.addMark(EditDocument::kLineMarks, u"x", -1, 0));
    EXPECT_FALSE(d.addMark(EditDocument::kMarkListCount, u"x", 0, 0));
    EXPECT_FALSE(d.addMark(-1, u"x", 0, 0));

    ASSERT_EQ(d.marks(EditDocument::kLineMarks).size(), 2u);
    const EditMark *mark = d.findMark(EditDocument::kLineMarks, u"line1");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->offset, 5);
    EXPECT_EQ(mark->data, 1);
    EXPECT_EQ(d.findMark(EditDocument::kBookmarks, u"line1")->data, 7);
    EXPECT_EQ(d.findMark(EditDocument::kLineMarks, u"line9"), nullptr);
    EXPECT_EQ(d.findMark(5, u"line1"), nullptr);

    EXPECT_TRUE(d.removeMark(EditDocument::kLineMarks, u"line1"));
    EXPECT_FALSE(d.removeMark(EditDocument::kLineMarks, u"line1"));
    EXPECT_EQ(d.marks(EditDocument::kLineMarks).size(), 1u);
    d.clearMarks(EditDocument::kLineMarks);
    EXPECT_TRUE(d.marks(EditDocument::kLineMarks).empty());
    EXPECT_EQ(d.marks(EditDocument::kBookmarks).size(), 1u);
    // One entry for each call that changed a list: four additions, one removal, one clearing. The
    // refused additions and the second removal of "line1" send nothing.
    EXPECT_EQ(client.markLists, (std::vector<int>{1, 0, 1, 1, 1, 1}));
    EXPECT_FALSE(d.isModified());

    // A load drops every mark.
    d.setLines({u"new"});
    EXPECT_TRUE(d.marks(EditDocument::kBookmarks).empty());
    d.removeClient(&client);

    // Many marks, most removed again: the rest stay found, in the order they were added.
    auto markName = [](int i) {
        return u"m" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
               std::u16string(static_cast<size_t>(i / 10 + 1), u'x');
    };
    // The loaded "new" has 3 units, so i % 4 covers its valid offsets 0 to 3 and many marks share
    // one offset. They must still be told apart by name.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(d.addMark(EditDocument::kBookmarks, markName(i), i % 4, i));
    for (int i = 0; i < 1000; ++i) {
        if (i % 7 != 0) {
            ASSERT_TRUE(d.removeMark(EditDocument::kBookmarks, markName(i)));
        }
    }
    // The multiples of 7 below 1000 stay: 0 to 994, which is 994 / 7 + 1 = 143.
    EXPECT_EQ(d.markCount(EditDocument::kBookmarks), 143);
    const std::vector<EditMark> left = d.marks(EditDocument::kBookmarks);
    ASSERT_EQ(left.size(), 143u);
    // The entry at position i must carry i * 7, which holds only if the removals kept the order of
    // addition.
    for (size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i].data, static_cast<intptr_t>(i * 7));
    EXPECT_EQ(d.findMark(EditDocument::kBookmarks, markName(693))->data, 693);
}

TYPED_TEST_P(EditDocumentContract, ClientsSeeEveryTextChange)
{
    using Change = editdocumentcontract::CountingClient::Change;
    EditDocument &d = this->load({u"abc"});
    editdocumentcontract::CountingClient client;
    d.addClient(&client);
    ASSERT_TRUE(d.insertText(1, u"x\r\ny"));
    ASSERT_TRUE(d.removeText(0, 2));
    ASSERT_TRUE(d.undo());
    d.setLines({u"12", u"3"});
    // In order: "x\ny" goes in at 1, making 6 units; 2 go from the start; the undo puts these 2
    // back, reported as an insertion; the load replaces all 6 units by the 4 of "12\n3".
    const std::vector<Change> expected = {{1, 0, 3}, {0, 2, 0}, {0, 0, 2}, {0, 6, 4}};
    EXPECT_EQ(client.changes, expected);
    d.removeClient(&client);
    ASSERT_TRUE(d.insertText(0, u"z"));
    EXPECT_EQ(client.changes.size(), expected.size());
}

// A whole text loads in one call, and a loaded file's line ends follow the edits: the breaks
// an edit makes are 0 (the document's style), the others keep their ends.
TYPED_TEST_P(EditDocumentContract, WholeTextLoadsAndLineEndsFollowEdits)
{
    EditDocument &d = this->document();
    d.setText(u"a\nb\r\nc\rd");
    ASSERT_EQ(d.lineCount(), 4);
    EXPECT_EQ(d.lineText(2), u"c");
    EXPECT_FALSE(d.isModified());
    // One value for each of the three breaks, all different, so the checks below can see which
    // break a value stayed with.
    ASSERT_TRUE(d.setLineEnds({3, 2, 1}));
    // Inserted behind "b" but before its break. The new break now ends "b" and gets 0, while the
    // old one, with its 2, moves on to end "x".
    ASSERT_TRUE(d.insertText(d.lineStart(1) + 1, u"\nx"));
    EXPECT_EQ(d.lineEnds(), (std::vector<uint8_t>{3, 0, 2, 1}));
    ASSERT_TRUE(d.removeText(d.lineStart(1) + 1, 2)); // the new break and "x"
    EXPECT_EQ(d.lineEnds(), (std::vector<uint8_t>{3, 2, 1}));
    ASSERT_TRUE(d.removeText(d.lineStart(2), 2)); // "c" and its break
    EXPECT_EQ(d.lineEnds(), (std::vector<uint8_t>{3, 2}));
    EXPECT_EQ(d.text(), u"a\nb\nd");
    // Two breaks are left, so a single value doesn't fit. The call is refused and the ends held
    // before are dropped too, as the next check shows.
    EXPECT_FALSE(d.setLineEnds({1}));
    EXPECT_TRUE(d.lineEnds().empty());
    d.setText(u"");
    EXPECT_EQ(d.lineCount(), 0);
}

// A text handed over whole (a file's) loads as the same text set from a view: line breaks of
// every kind, a line alone, characters outside the basic plane, an empty text; on a read-only
// document too, with the history of earlier edits gone.
TYPED_TEST_P(EditDocumentContract, TakenTextLoadsAsASetTextDoes)
{
    // The last text is one line of 70001 units, more than a 16-bit length can count.
    const std::u16string texts[] = {
        u"",
        u"one line without a break",
        u"a\nb\r\nc\rd\n\re",
        u"\U0001F600 and \u00e9\n\n",
        u"\r\n",
        std::u16string(70000, u'x') + u"\u20ac",
    };
    for (const std::u16string &text : texts) {
        SCOPED_TRACE(editdocumentcontract::utf8(text.substr(0, 40)));
        EditDocument &d = this->document();
        // The round before left the document read-only, which would refuse the edits below.
        d.setReadOnly(false);
        d.setText(u"before");
        ASSERT_TRUE(d.insertText(0, u"edited "));
        // The expected values come from setText() on the same document, so the test compares the
        // two ways of loading and needs no table of normalised texts.
        const int32_t expectedLines = [&] {
            d.setText(text);
            return d.lineCount();
        }();
        const std::u16string expected = d.text();
        // Makes the document differ from the expected text and gives it an undo step. Without this
        // a takeText() that did nothing would pass.
        ASSERT_TRUE(d.insertText(0, u"x"));
        d.setReadOnly(true);
        std::u16string handed = text;
        d.takeText(std::move(handed));
        EXPECT_EQ(d.lineCount(), expectedLines);
        EXPECT_EQ(d.text(), expected);
        EXPECT_EQ(d.charCount(), static_cast<int32_t>(expected.size()));
        EXPECT_FALSE(d.isModified());
        EXPECT_FALSE(d.canUndo());
    }
    this->document().setReadOnly(false);
}

// Edits scattered over a loaded text, back and forth, growing it well past its loaded size,
// with undos between them: after each the document reads as a plain text edited the same way
// (lines, their starts, the line of an offset, the text).
TYPED_TEST_P(EditDocumentContract, ScatteredEditsReadAsAPlainText)
{
    EditDocument &d = this->document();
    std::u16string plain;
    for (int i = 0; i < 200; ++i)
        plain += u"line " + std::u16string(static_cast<size_t>(i % 7), u'\u00e9') + u"\n";
    d.setText(plain);
    // Mirrors the document's undo steps one for one. This works because the pieces and the removed
    // ranges are never empty: an edit of nothing would push an entry here without a step there.
    std::vector<std::u16string> history; // the text before each edit, for undo
    const std::u16string pieces[] = {u"x", u"\n", u"ab\ncd\n", std::u16string(1500, u'y'),
                                     u"\U0001F600\n\n"};
    // A fixed seed makes a failing step come back in the next run. The arithmetic wraps in
    // uint32_t, and the shift drops the low bits, which repeat soonest in such a generator.
    uint32_t seed = 12345;
    const auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        const auto size = static_cast<uint32_t>(plain.size());
        // 0 to 2 insert, 3 removes, 4 undoes. A removal from an empty text or an undo without
        // history falls through to an insertion.
        const uint32_t kind = next(5);
        if (kind == 4 && !history.empty()) {
            ASSERT_TRUE(d.undo());
            plain = history.back();
            history.pop_back();
        } else if (kind == 3 && size > 0) {
            const uint32_t offset = next(size);
            // At least 1 and at most 40 units, cut at the end of the text.
            const uint32_t length = std::min(size - offset, next(40) + 1);
            // Never half a surrogate pair: the editor's document counts whole characters.
            if (std::u16string_view(plain).substr(offset, length).find_first_of(
                    u"\xD83D\xDE00") != std::u16string_view::npos)
                continue;
            history.push_back(plain);
            ASSERT_TRUE(d.removeText(static_cast<int32_t>(offset), static_cast<int32_t>(length)));
            plain.erase(offset, length);
        } else {
            uint32_t offset = next(size + 1);
            // An offset between the two halves of U+1F600 moves back to before the pair, so the
            // insertion can't split it.
            if (offset < size && plain[offset] == u'\xDE00')
                --offset;
            const std::u16string &piece = pieces[next(5)];
            history.push_back(plain);
            ASSERT_TRUE(d.insertText(static_cast<int32_t>(offset), piece));
            plain.insert(offset, piece);
        }
        ASSERT_EQ(d.charCount(), static_cast<int32_t>(plain.size()));
        int32_t start = 0;
        int32_t line = 0;
        // Walks the plain text line by line. find() gives npos after the last break, and min()
        // turns that into the text's size, so the last line ends there and the loop stops with
        // line at its index.
        for (size_t from = 0;; ++line) {
            const size_t end = std::min(plain.find(u'\n', from), plain.size());
            ASSERT_EQ(d.lineStart(line), start);
            ASSERT_EQ(d.lineText(line), plain.substr(from, end - from));
            ASSERT_EQ(d.lineOfOffset(static_cast<int32_t>(end)), line);
            if (end == plain.size())
                break;
            from = end + 1;
            start = static_cast<int32_t>(from);
        }
        ASSERT_EQ(d.lineCount(), plain.empty() ? 0 : line + 1);
    }
    EXPECT_EQ(d.text(), plain);
}

// A new TYPED_TEST_P has to be named here as well; GoogleTest treats one left out as an error.
REGISTER_TYPED_TEST_SUITE_P(EditDocumentContract, EmptyTextHasNoLines, LinesAndUtf16Offsets,
                            TextRangeCrossesLines, InsertAndRemove, RefusesEditsOutsideTheText,
                            UndoRevertsOneEditAtATime, CompoundEditIsOneUndoStep,
                            ClearingUndoKeepsTheModifiedState, ModifiedFollowsTheSavedText,
                            ReadOnlyRefusesEditsButNotLoads, PropertiesAreNotEdits,
                            MarksFollowEditsAndDieWithTheirText, MarkListsByName,
                            ClientsSeeEveryTextChange, WholeTextLoadsAndLineEndsFollowEdits,
                            TakenTextLoadsAsASetTextDoes, ScatteredEditsReadAsAPlainText);
