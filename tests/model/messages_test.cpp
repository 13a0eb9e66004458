/*
 * Checks what a document makes of a validation result: message records, counters, categories, line
 * marks and cursor moves. A test puts messages into the fake library under a handle, gives that
 * handle to the document and calls updateResults, which reads the records. After that it inspects
 * the records or the calls that the recording window, result panel and queue have logged. Line
 * marks need both the text and the records, so those tests set the lines and call updateResults
 * before updateLineMarks. The GoToMessage tests go without the library and work on a message and
 * bookmark made by hand.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "appfakes/recordingservices.h"
#include "appfakes/scriptedpresenter.h"
#include "fakevalidator/fakevalidatorlibrary.h"
#include "model/msginfoclass.h"
#include "platform/utf.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;
using Message = FakeValidatorState::Message;

// Converts to UTF-8 so that the texts compare with plain literals and print readably when a test
// fails.
std::string text(const StrStoreW &s)
{
    return utf16ToUtf8(s.view());
}

// Copies the counters so that a whole set compares at once. A document without counters gives an
// empty vector, which a comparison reports as a difference instead of crashing.
std::vector<int32_t> countersOf(const fileinfoclass &document)
{
    const IntStoreW *counters = document.messages->getCounters();
    std::vector<int32_t> out;
    if (counters)
        for (uint32_t i = 0; i < counters->getCount(); ++i)
            out.push_back((*counters)[i]);
    return out;
}

} // namespace

// The messages of a result, read with the program's settings (the flag words decide which
// messages the main list shows and which lines are marked).
class ValidatorMessages : public testing::Test
{
protected:
    FakeValidatorState &fake() { return library.state(); }
    // A result of the given messages bound to the document.
    void bind(const std::vector<Message> &messages)
    {
        // A second bind in the same test therefore gives the document a different handle, which
        // ReadOncePerHandle relies on to get a fresh read.
        const int32_t handle = fake().newHandle();
        for (const Message &m : messages)
            fake().addMessage(handle, m);
        // Comes after the messages are stored, so the handle is complete when updateResults asks
        // for it. Binding itself leaves the records unread.
        document.setValidationHandle(handle, 0);
    }

    // The fakes stand before program and document, so they are built first and destroyed last.
    // Calls made while those two are set up or torn down still find them.
    ScriptedPresenter presenter;
    RecordingMainWindow mainWindow;
    RecordingResults results;
    RecordingCommandQueue queue;
    FakeValidatorLibrary library;
    prgclass program;
    fileinfoclass document{nullptr};
};

// A handle without messages is still a successful read: the result is 0, and the 23 counters exist
// with the value zero.
TEST_F(ValidatorMessages, NoMessages)
{
    bind({});
    // Drops what binding logged, so that the comparison below sees the calls of updateResults
    // alone.
    results.calls.clear();
    EXPECT_EQ(document.updateResults(8), 0);
    EXPECT_TRUE(document.messages->isUnchanged());
    EXPECT_EQ(countersOf(document), std::vector<int32_t>(23, 0));
    EXPECT_EQ(document.categories->getCount(), 0u);
    EXPECT_EQ(results.calls, Calls{"setMessageBookmarks(ptr)"});
}

// Two ways of having nothing to read: 3 when the records already count as current, 4 once
// clearResults(1) has reset them and there is still no handle. Both leave the list marked
// unchanged.
TEST_F(ValidatorMessages, WithoutAHandle)
{
    EXPECT_EQ(document.updateResults(8), 3); // nothing to read: "loaded" from the start
    document.clearResults(1);
    EXPECT_EQ(document.updateResults(8), 4);
    EXPECT_TRUE(document.messages->isUnchanged());
}

// The unchanged mark decides whether updateResults goes to the library: while it is set the answer
// is 3, and a new handle or setUnchanged(false) brings the next full read.
TEST_F(ValidatorMessages, ReadOncePerHandle)
{
    bind({Message::make(1, u"first"), Message::make(2, u"second")});
    EXPECT_EQ(document.updateResults(8), 0);
    // With an empty log, the check below proves that the repeated call asks the library nothing at
    // all, not even the message count.
    fake().calls.clear();
    EXPECT_EQ(document.updateResults(8), 3);
    EXPECT_TRUE(fake().calls.empty());
    ASSERT_EQ(document.messages->getInArray(), 2u);
    // A new handle is read again, and the message shown last is forgotten with the old ones.
    document.currentMessage = document.messages->getAt(1);
    bind({Message::make(4, u"only")});
    EXPECT_EQ(document.updateResults(8), 0);
    EXPECT_EQ(document.currentMessage, nullptr);
    // Forces a second read of the same handle. The count stays at 1, which shows that a read
    // replaces the old records and does not append to them.
    document.messages->setUnchanged(false);
    EXPECT_EQ(document.updateResults(8), 0);
    ASSERT_EQ(document.messages->getInArray(), 1u);
    EXPECT_EQ(text(document.messages->getAt(0)->text), "only");
}

// Gives the fields different values where possible, so that two swapped fields would show, and
// then checks the exact order of the library calls.
TEST_F(ValidatorMessages, RecordFieldsInReadingOrder)
{
    Message m = Message::make(2, u"Attribute \"x\" unknown", u"Attributes", 0, 7, 12, 5);
    m.extraText = u"exact";
    m.programFlag = 3;
    m.programFlag2 = 4;
    m.id = 651;
    m.canDisable = 0;
    bind({m});
    // The type name is not part of the message. It is looked up in table 27000 by type, here 2,
    // which is the last call in the expected log.
    fake().nameTables[{27000, 2}] = u"Warning";
    fake().calls.clear();
    ASSERT_EQ(document.updateResults(8), 0);
    const msginfoclass *read = document.messages->getAt(0);
    ASSERT_NE(read, nullptr);
    // The record's own index counts from 1, as the library does, while getAt counts from 0.
    EXPECT_EQ(read->index, 1);
    EXPECT_EQ(read->owner, &document);
    EXPECT_EQ(read->type, 2);
    EXPECT_EQ(read->line, 7);
    EXPECT_EQ(read->charPosition, 12);
    EXPECT_EQ(read->length, 5);
    EXPECT_EQ(text(read->text), "Attribute \"x\" unknown");
    ASSERT_NE(read->extraText, nullptr);
    EXPECT_EQ(text(*read->extraText), "exact");
    EXPECT_FALSE(read->canDisable);
    EXPECT_EQ(text(read->category), "Attributes");
    EXPECT_EQ(read->value15005, 3);
    EXPECT_EQ(read->value15014, 4);
    EXPECT_EQ(read->messageId, 651);
    EXPECT_EQ(text(read->typeName), "Warning");
    EXPECT_EQ(read->displayClass, 1);
    EXPECT_EQ(text(read->lineText), "7");
    // The flag word and the message count are read once for the result, then the fields of message
    // 1. In the 15xxx and 12xxx calls the first argument is the handle and the last the message
    // number. Reading a further field or changing the order means changing this list.
    const Calls expected = {
        "VyxGetFlag(1,3002,0)",        "VyxGetIntegerEZ(1,6003)",     "VyxGetInteger2EZ(1,15000,1)",
        "VyxGetInteger2EZ(1,15001,1)", "VyxGetInteger2EZ(1,15002,1)", "VyxGetInteger2EZ(1,15003,1)",
        "VyxGetInteger2EZ(1,15013,1)", "VyxGetString2W(1,12001,1)",   "VyxGetString2W(1,12006,1)",
        "VyxGetInteger2EZ(1,15017,1)", "VyxGetString2W(1,12004,1)",   "VyxGetInteger2EZ(1,15005,1)",
        "VyxGetInteger2EZ(1,15014,1)", "VyxGetInteger2EZ(1,15015,1)", "VyxGetString6W(27000,2)"};
    EXPECT_EQ(fake().calls, expected);
}

// Pins down the layout of the 23 counters: a total, the types within a group, the totals of the
// groups, and the errors and warnings over all groups.
TEST_F(ValidatorMessages, CountersByGroupAndType)
{
    // Five messages have neither category nor group, one belongs to styles (1), one to
    // accessibility (2), and the last is grouped merely by having a category.
    bind({Message::make(1, u"error"), Message::make(2, u"warning"), Message::make(3, u"message"),
          Message::make(4, u"comment"), Message::make(5, u"other type"),
          Message::make(2, u"styles", u"Fonts", 1), Message::make(1, u"access", {}, 2),
          Message::make(2, u"grouped", u"Tables")});
    // With no flag set, the grouped, styles and accessibility messages stay out of the main list
    // and its counters.
    program.interfaceSettings->Flags2V45 = 0;
    ASSERT_EQ(document.updateResults(8), 0);
    std::vector<int32_t> expected(23, 0);
    // All eight messages count here, though the group totals below add up to 4 + 1 + 1 + 1 = 7:
    // the message of type 5 is in none of them.
    expected[0] = 8;
    expected[1] = 1;  // main list: error
    expected[2] = 1;  //            warning
    expected[3] = 1;  //            comment (class 2)
    expected[4] = 1;  //            message (class 3)
    expected[6] = 1;  // grouped warning
    expected[10] = 1; // styles warning
    expected[13] = 1; // accessibility error
    expected[17] = 4;
    expected[18] = 1;
    expected[19] = 1;
    expected[20] = 1;
    // The error of the main list and the accessibility one. The three warnings below come from the
    // main list, styles and the category group.
    expected[21] = 2; // errors
    expected[22] = 3; // warnings
    EXPECT_EQ(countersOf(document), expected);
    const msginfoclass *other = document.messages->getAt(4);
    EXPECT_EQ(other->displayClass, -1);
    EXPECT_EQ(other->inMainList, 1); // listed, counted nowhere

    // The flag word puts each group in the main list too.
    for (uint32_t flag : {0x10u, 0x40u, 0x1000u}) {
        SCOPED_TRACE(flag);
        program.interfaceSettings->Flags2V45 = flag;
        // Makes the next updateResults read the same handle again, so that the counters are worked
        // out under the new flag.
        document.messages->setUnchanged(false);
        ASSERT_EQ(document.updateResults(8), 0);
        // One flag brings in one group with a single message: 4 + 1 = 5.
        EXPECT_EQ(countersOf(document)[17], 5);
    }
}

// Categories are merged without regard to case and come out sorted, while the label of a message
// keeps that message's own spelling.
TEST_F(ValidatorMessages, CategoriesAndLabels)
{
    bind({Message::make(2, u"t1", u"tables"), Message::make(2, u"t2", u"Tables", 1),
          Message::make(1, u"a", {}, 2), Message::make(2, u"s", u"Fonts", 1),
          Message::make(1, u"x", u"A&B <c>"), Message::make(1, u"plain")});
    ASSERT_EQ(document.updateResults(8), 0);
    // Six messages give four categories: "tables" and "Tables" share an entry, and the
    // accessibility message without a category goes under "No Category". The plain message, with
    // neither group nor category, adds none.
    ASSERT_EQ(document.categories->getCount(), 4u);
    std::vector<std::string> names, labels;
    std::vector<int32_t> kinds;
    for (uint32_t i = 0; i < document.categories->getCount(); ++i) {
        StrStoreExW *entry = document.categories->getAt(i);
        names.push_back(text(*entry));
        labels.push_back(text(*entry->getChildString(0)));
        kinds.push_back((*entry->getIntegers())[3]);
    }
    // The merged entry keeps the spelling that was read first, "tables".
    EXPECT_EQ(names, (std::vector<std::string>{"A&B <c>", "Fonts", "No Category", "tables"}));
    // The label is markup, so the characters &, < and > of the name have to be escaped; the name
    // itself stays as read.
    EXPECT_EQ(labels[0], "<b>A&amp;B &lt;c&gt;</b>");
    EXPECT_EQ(labels[3], "<b>tables</b>");
    // The kind is a set of bits: 1 for grouped messages, 2 for accessibility, 4 for styles.
    // "tables" occurs as grouped and in styles, hence 1 | 4.
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 4, 2, 1 | 4}));

    struct Case
    {
        uint32_t index;
        std::string label;
    };
    for (const Case &c : {Case{0, "(Grouped->tables) t1"}, Case{1, "(Styles->Tables) t2"},
                          Case{2, "(Accessibility->No Category) a"}, Case{3, "(Styles->Fonts) s"},
                          Case{5, "plain"}}) {
        // The old text shows that false replaces the content; the call with true further down must
        // keep "1. " and append.
        StrStoreW out(u"before ");
        document.messages->getAt(c.index)->getGroupLabel(out, false);
        EXPECT_EQ(text(out), c.label);
    }
    StrStoreW appended(u"1. ");
    document.messages->getAt(5)->getGroupLabel(appended, true);
    EXPECT_EQ(text(appended), "1. plain");
}

// Whatever the library answers, the records stay sane.
TEST_F(ValidatorMessages, BadDataFromTheLibrary)
{
    const int32_t handle = fake().newHandle();
    // 6003 is the message count. A negative one has to be taken as no messages, not turned into a
    // huge unsigned number.
    fake().integers[{handle, 6003}] = -5;
    document.setValidationHandle(handle, 0);
    ASSERT_EQ(document.updateResults(8), 0);
    EXPECT_EQ(document.messages->getInArray(), 0u);
    EXPECT_EQ(countersOf(document)[0], 0);

    bind({Message::make(99, u""), Message::make(1, u"past the end", {}, 0, 100000, -3, 40),
          Message::make(2, u"no line", {}, 0, 0)});
    // A message the library says exists but cannot give: everything absent.
    fake().integers[{document.validationHandle(), 6003}] = 4;
    ASSERT_EQ(document.updateResults(8), 0);
    ASSERT_EQ(document.messages->getInArray(), 4u);
    const msginfoclass *unknown = document.messages->getAt(0);
    EXPECT_EQ(unknown->displayClass, -1);
    EXPECT_TRUE(unknown->text.isEmpty());
    EXPECT_EQ(text(unknown->typeName), "");
    EXPECT_EQ(text(document.messages->getAt(1)->lineText), "100000");
    EXPECT_EQ(text(document.messages->getAt(2)->lineText), "");
    // Three messages were added but four are announced. Numbers the library cannot give are read
    // as -1 and texts as empty, and the optional extra text stays null.
    const msginfoclass *missing = document.messages->getAt(3);
    EXPECT_EQ(missing->type, -1);
    EXPECT_EQ(missing->line, -1);
    EXPECT_TRUE(missing->text.isEmpty());
    EXPECT_EQ(missing->extraText, nullptr);
    EXPECT_EQ(text(missing->lineText), "");
    document.editDocument->setLines({u"one line"});
    EXPECT_EQ(document.updateLineMarks(), 0);
    EXPECT_EQ(document.editDocument->markCount(EditDocument::kLineMarks), 0);
}

TEST_F(ValidatorMessages, PhpTipIsPostedOncePerRun)
{
    const int32_t handle = fake().newHandle();
    // The same key, 3002, that updateResults queries first of all; its value ends up unchanged in
    // resultFlags.
    fake().flags[{handle, 3002}] = 0x20;
    document.setValidationHandle(handle, 0);
    ASSERT_EQ(document.updateResults(8), 0);
    EXPECT_EQ(document.resultFlags, 0x20u);
    EXPECT_EQ(queue.calls, Calls{"postCommand(-IFACETIPFLAGPHPSYNTAXCHECK,2)"});
    // The second read meets the flag again, yet the queue keeps its single command.
    document.messages->setUnchanged(false);
    ASSERT_EQ(document.updateResults(8), 0);
    EXPECT_EQ(queue.calls.size(), 1u);
}

// Messages count lines from 1, getLineMarkKind from 0. Kind 1 marks an error, 2 a warning, 3 a
// comment, and 0 means no mark; the lowest kind on a line wins.
TEST_F(ValidatorMessages, LineMarksKeepTheWorstKind)
{
    document.editDocument->setLines({u"a", u"b", u"c", u"d", u"e"});
    bind({Message::make(2, u"w", {}, 0, 1), Message::make(1, u"e", {}, 0, 1),
          Message::make(1, u"e", {}, 0, 2), Message::make(2, u"w", {}, 0, 2),
          Message::make(4, u"c", {}, 0, 3), Message::make(3, u"m", {}, 0, 4),
          Message::make(4, u"c", {}, 0, 5), Message::make(2, u"w", {}, 0, 5),
          Message::make(1, u"e", {}, 0, 6)});
    // Marks are made from the records, so before the first read there is nothing to work with and
    // 3 comes back.
    EXPECT_EQ(document.updateLineMarks(), 3); // not read yet
    ASSERT_EQ(document.updateResults(8), 0);
    mainWindow.calls.clear();
    EXPECT_EQ(document.updateLineMarks(), 0);
    EXPECT_EQ(mainWindow.calls, Calls{"InvalidateDocumentViews(ptr)"});
    std::vector<int32_t> kinds;
    for (int32_t line = 0; line < 6; ++line)
        kinds.push_back(document.getLineMarkKind(line));
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 1, 3, 0, 2, 0}));

    // Marks follow the text: a line inserted above moves them down.
    ASSERT_TRUE(document.editDocument->insertText(0, u"new\n"));
    EXPECT_EQ(document.getLineMarkKind(0), 0);
    EXPECT_EQ(document.getLineMarkKind(1), 1);
    EXPECT_EQ(document.getLineMarkKind(3), 3);

    // Marking switched off in the preferences: no marks.
    program.preferences->Flags40 &= ~0x20000000u;
    EXPECT_EQ(document.updateLineMarks(), 0);
    EXPECT_EQ(document.editDocument->markCount(EditDocument::kLineMarks), 0);
    program.preferences->Flags40 |= 0x20000000u;
    program.preferences->Flags40 &= ~0x1000000u; // errors not marked
    // Sets the text back to five lines, since the line inserted above would otherwise shift the
    // expected positions.
    document.editDocument->setLines({u"a", u"b", u"c", u"d", u"e"});
    document.updateLineMarks();
    // With errors left out, the warning on the same line shows through: kind 2 where it was 1.
    EXPECT_EQ(document.getLineMarkKind(0), 2);
    EXPECT_EQ(document.getLineMarkKind(1), 2);

    EXPECT_EQ(document.setLineMark(2, 1), 1);
    EXPECT_EQ(document.getLineMarkKind(2), 1);
    EXPECT_EQ(text(document.markName), "line2");
    EXPECT_EQ(document.setLineMark(40, 1), 0);
    mainWindow.calls.clear();
    document.clearLineMarks(1);
    EXPECT_EQ(document.getLineMarkKind(2), 0);
    EXPECT_EQ(mainWindow.calls, Calls{"ClearEditorHighlights(ptr)"});
}

// A message and its bookmark are tied by number: markNumber 0 belongs to the bookmark named
// "mark0".
TEST_F(ValidatorMessages, MessagesTakeTheirBookmarksWithThem)
{
    document.editDocument->setLines({u"abc", u"def"});
    bind({Message::make(1, u"e", {}, 0, 2, 2, 1)});
    ASSERT_EQ(document.updateResults(8), 0);
    msginfoclass *message = document.messages->getAt(0);
    message->markNumber = 0;
    ASSERT_TRUE(document.editDocument->addMark(EditDocument::kBookmarks, u"mark0", 5, 0));
    EXPECT_EQ(fileinfoclass::findMessageMark(document.editDocument.get(), 0, 0), 2);
    ASSERT_TRUE(document.editDocument->removeText(4, 2)); // the marked character goes
    EXPECT_EQ(fileinfoclass::findMessageMark(document.editDocument.get(), 0, 0), -1);
    // The bookmark goes together with the message that owned its number, so none is left after the
    // update.
    document.clearResults(1);
    ASSERT_EQ(document.updateResults(8), 4);
    EXPECT_EQ(document.editDocument->markCount(EditDocument::kBookmarks), 0);
}

// A message made by hand, with its bookmark in a document that the active view shows. The first
// line takes offsets 0 to 10 with its line break, so offset 13 is the "c" of the second line,
// position 3 counted from 1.
class GoToMessage : public ValidatorMessages
{
protected:
    void SetUp() override
    {
        document.editDocument->setLines({u"0123456789", u"abcdef"});
        mainWindow.activeView = &view;
        mainWindow.shown[&view] = document.editDocument.get();
        message.markNumber = 3;
        message.owner = &document;
        message.charPosition = 3;
        message.length = 4;
        ASSERT_TRUE(document.editDocument->addMark(EditDocument::kBookmarks, u"mark3", 13, 0));
        program.interfaceSettings->Flags2V45 = 0;
    }
    // Runs before the members are destroyed, so the message no longer refers to a bookmark when it
    // goes.
    void TearDown() override { message.markNumber = -1; }

    QObject view;
    msginfoclass message;
};

// The bookmark gives the start, 13, and the length the end, 13 + 4 = 17. The cursor visits the end
// first and then returns to the start, the selection is left empty, and a highlight shows the
// range.
TEST_F(GoToMessage, HighlightsTheRangeOnItsLine)
{
    mainWindow.calls.clear();
    results.calls.clear();
    document.goToMessage(&message, 0);
    EXPECT_EQ(document.currentMessage, &message);
    EXPECT_EQ(results.calls, Calls{"showMessageDetails(ptr,ptr)"});
    const Calls expected = {"cancelSelectionAndHighlights(ptr)",
                            "GoToOffset(ptr,13,3)",
                            "moveCursorTo(ptr,17)",
                            "moveCursorTo(ptr,13)",
                            "selectRange(ptr,13,13)",
                            "addHighlight(ptr,13,4)"};
    EXPECT_EQ(mainWindow.calls, expected);
}

// Option 0x2000 selects the range where the other test highlights it.
TEST_F(GoToMessage, SelectsWithTheOptionAndStopsAtTheLineEnd)
{
    program.interfaceSettings->Flags2V45 = 0x2000;
    // Far more than the text holds: the end is cut back to 17, where the second line ends, giving
    // the selection 13 to 17.
    message.length = 1000000;
    mainWindow.wraps = true;
    // A hidden editor sheet has to be brought up before the cursor is moved.
    mainWindow.editorSheetShown = false;
    mainWindow.calls.clear();
    document.goToMessage(&message, 0);
    const Calls expected = {"cancelSelectionAndHighlights(ptr)", "showEditorSheet()",
                            "GoToOffset(ptr,13,3)", "selectRange(ptr,13,17)"};
    EXPECT_EQ(mainWindow.calls, expected);
}

// Old highlights are removed before the bookmark is looked up, so even a message that leads
// nowhere clears them. Without a message, nothing is touched at all.
TEST_F(GoToMessage, StopsWhereThereIsNothingToShow)
{
    struct Case
    {
        const char *name;
        uint32_t flags;
        int32_t markNumber;
        bool viewShowsDocument;
        Calls expected;
    };
    // Each case spoils one condition and leaves the others intact, so a failure points to the
    // check concerned. Number 8 is valid as a number, but no bookmark has that name.
    const Case cases[] = {
        {"flag 1", 1, 3, true, {"cancelSelectionAndHighlights(ptr)"}},
        {"no bookmark number", 0, -1, true, {"cancelSelectionAndHighlights(ptr)"}},
        {"view without document", 0, 3, false, {"cancelSelectionAndHighlights(ptr)"}},
        {"bookmark missing", 0, 8, true, {"cancelSelectionAndHighlights(ptr)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Number and view are set anew in each round, so that no case inherits the fault of the
        // one before.
        message.markNumber = c.markNumber;
        mainWindow.shown[&view] = c.viewShowsDocument ? document.editDocument.get() : nullptr;
        mainWindow.calls.clear();
        document.goToMessage(&message, c.flags);
        EXPECT_EQ(mainWindow.calls, c.expected);
    }
    // A bookmark whose text was removed is no longer valid.
    message.markNumber = 3;
    mainWindow.shown[&view] = document.editDocument.get();
    // Removes offsets 12 to 14, and with them the marked character at 13.
    ASSERT_TRUE(document.editDocument->removeText(12, 3));
    mainWindow.calls.clear();
    document.goToMessage(&message, 0);
    EXPECT_EQ(mainWindow.calls, Calls{"cancelSelectionAndHighlights(ptr)"});
    mainWindow.calls.clear();
    document.goToMessage(nullptr, 0);
    EXPECT_TRUE(mainWindow.calls.empty());
}

TEST_F(GoToMessage, WithoutALengthOnlyTheCursorMoves)
{
    message.length = 0;
    mainWindow.calls.clear();
    document.goToMessage(&message, 0);
    // The move to the bookmark is the last call: with length 0 neither a selection nor a highlight
    // follows.
    EXPECT_EQ(mainWindow.calls.back(), "GoToOffset(ptr,13,3)");
    // A range that would end before its start: an empty selection at the start.
    message.length = 1;
    // The same name at a new place: the bookmark is now found at 17, the very end of the text. A
    // length of 1 would reach 18, so the range shrinks to nothing.
    ASSERT_TRUE(document.editDocument->addMark(EditDocument::kBookmarks, u"mark3", 17, 0));
    mainWindow.calls.clear();
    document.goToMessage(&message, 0);
    EXPECT_EQ(mainWindow.calls.back(), "selectRange(ptr,17,17)");
}
