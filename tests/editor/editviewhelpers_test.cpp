/*
 * Checks the free functions that drive the editor view: moving the cursor and flashing a line,
 * line bookmarks, sorting lines, saving scratch pads, and preparing views and documents. Tests
 * that need text build a ViewOf, call a helper with its view or document, then read the result
 * back from that view or document. Tests that depend on settings first create a prgclass and
 * change its fields, as the helpers take no settings argument. Effects outside the view are seen
 * through a RecordingMainWindow, temporary files, or callbacks and clients placed in an
 * EditViewContext.
 */
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "appfakes/recordingservices.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/editviewsetup.h"
#include "editor/editviewtext.h"
#include "editor/scieditdocument.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QMenu>

#include <Qsci/qscilexer.h>

#include <gtest/gtest.h>

namespace {

using Sci = QsciScintillaBase;

// A view over a document of the text.
struct ViewOf
{
    explicit ViewOf(std::string_view utf8) : document(std::make_shared<SciEditDocument>())
    {
        document->setUtf8Text(utf8);
        view.setEditDocument(document);
    }

    // SCI_SETSEL takes the anchor first and the caret second, so the cursor ends at the second
    // offset. Scintilla counts positions in bytes, which match character offsets here because the
    // callers select in ASCII text; after an emoji the two would differ.
    void select(int32_t from, int32_t to)
    {
        view.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(from),
                           static_cast<long>(to));
    }

    // Declared before the view, so it is built first and destroyed last. Tests also use it to
    // reach the document directly.
    std::shared_ptr<SciEditDocument> document;
    EditorView view;
};

// Turns line and column back into one document offset, so a test can compare a single number:
// column 2 on a line that starts at 6 gives 8.
int32_t cursor(const EditorView &view)
{
    const CursorPosition position = GetCursorColumnLine(&view);
    return view.editDocument()->lineStart(position.line) + position.column;
}

} // namespace

TEST(EditViewNavigation, GoToLineColumnKeepsToTheLine)
{
    ViewOf shown("first\n\U0001F600x\nlast line");
    struct Case
    {
        int32_t line;
        int32_t column;
        int32_t offset; // where the cursor ends; -1: where it was
    };
    const Case cases[] = {
        {0, 2, 2},   {1, 0, 6},  {1, 2, 8},  {1, 3, 9}, {1, 99, 9}, // past the end: the end
        {2, -5, 10}, {3, 0, -1}, {9, 1, -1},                        // outside: nothing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line * 100 + c.column);
        // Puts the cursor at 4 before each row. No accepted row ends at 4, so finding it there
        // afterwards shows that the call moved nothing.
        GoToOffset(&shown.view, 4, kGoCancelSelection);
        GoToLineColumn(&shown.view, c.line, c.column, kGoNoFocus);
        EXPECT_EQ(cursor(shown.view), c.offset < 0 ? 4 : c.offset);
    }
    GoToOffset(&shown.view, 8, kGoCancelSelection);
    EXPECT_EQ(GetCursorColumnLine(&shown.view).column, 2); // the emoji counts two
    GoToLineColumn(&shown.view, -1, 0, kGoNoFocus);        // the cursor's own line
    EXPECT_EQ(cursor(shown.view), 6);
    EXPECT_EQ(GetCursorLine(nullptr), -1);
    EXPECT_TRUE(TryGoToLineColumn(&shown.view, 1, 2, kGoNoFocus));
    EXPECT_EQ(cursor(shown.view), 11);
}

TEST(EditViewNavigation, GoToOffsetUpToTheCharacterCount)
{
    ViewOf shown("abc\ndef");
    // The text has 7 characters, so 7 is the place after the last one and still valid; 8 is the
    // first offset refused.
    EXPECT_TRUE(GoToOffset(&shown.view, 7, 0));
    EXPECT_FALSE(GoToOffset(&shown.view, 8, 0));
    EXPECT_FALSE(GoToOffset(&shown.view, -1, 0));
    EXPECT_FALSE(GoToOffset(nullptr, 0, 0));
    // Without flag 2 the selection reaches to the new cursor; with it the selection goes.
    shown.select(1, 1);
    // The anchor stays at 1 from the empty selection, so the move to 5 selects 1 to 5.
    GoToOffset(&shown.view, 5, 0);
    EXPECT_TRUE(shown.view.hasSelectedText());
    GoToOffset(&shown.view, 2, kGoCancelSelection);
    EXPECT_FALSE(shown.view.hasSelectedText());
}

TEST(EditViewNavigation, FlashOfTheFocusLineEndsAfterItsTime)
{
    prgclass program;
    program.interfaceSettings->Flags4 |= 0x400000;
    // With a time of zero the flash is due to end as soon as the first paint has started it, so
    // the test need not wait.
    program.preferences->EditorFocusTime = 0;
    ViewOf shown("one\ntwo");
    shown.view.resize(300, 200);
    shown.view.show();
    ASSERT_TRUE(GoToOffset(&shown.view, 5, kGoFlash));
    EXPECT_TRUE(shown.view.hasFlash());
    shown.view.viewport()->grab(); // the first paint starts the flash's time
    // The bound of 100 rounds makes a flash that never ends fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 100 && shown.view.hasFlash(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(shown.view.hasFlash());

    // With the bit cleared, kGoFlash no longer starts a flash, whereas a direct FlashOffset call
    // still does.
    program.interfaceSettings->Flags4 &= ~0x400000u;
    GoToOffset(&shown.view, 5, kGoFlash);
    EXPECT_FALSE(shown.view.hasFlash());
    EXPECT_TRUE(FlashOffset(&shown.view, 0, 0x00FF00));
    EXPECT_TRUE(shown.view.hasFlash());
    EXPECT_FALSE(FlashOffset(nullptr, 0, 0));
}

TEST(EditViewNavigation, OffsetsLinesAndClamping)
{
    ViewOf shown("ab\n\ncd");
    const EditDocument *document = shown.document.get();
    struct Case
    {
        int32_t line;
        int32_t start;
    };
    for (const Case &c : {Case{0, 0}, Case{1, 3}, Case{2, 4}, Case{3, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(GetLineStartOffset(document, c.line), c.start);
    }
    int32_t clamped = 0;
    EXPECT_TRUE(ClampOffsetToLine(document, 2, clamped)); // on the line break
    EXPECT_EQ(clamped, 2);
    EXPECT_TRUE(ClampOffsetToLine(document, 6, clamped));
    EXPECT_FALSE(ClampOffsetToLine(nullptr, 1, clamped));
    EXPECT_TRUE(SetTopLine(&shown.view, 2));
    EXPECT_FALSE(SetTopLine(&shown.view, -1));
}

TEST(EditViewNavigation, NamedLineBookmarks)
{
    ViewOf shown("0\n1\n2\n3\n4\n5\n6\n7\n8");
    EditDocument &document = *shown.document;
    SetLineBookmark(document, EditDocument::kLineMarks, 7, 2);
    // A second bookmark on the same line replaces the data of the first, so one mark remains,
    // holding 3. Its name is built from the zero-based line number.
    SetLineBookmark(document, EditDocument::kLineMarks, 7, 3);
    ASSERT_EQ(document.marks(EditDocument::kLineMarks).size(), 1u);
    EXPECT_EQ(document.marks(EditDocument::kLineMarks)[0].name, u"line7");
    EXPECT_EQ(GetLineMarkData(document, EditDocument::kLineMarks, 7), 3);
    // A line without a mark reads as 0, so stored data of 0 could not be told from no mark.
    EXPECT_EQ(GetLineMarkData(document, EditDocument::kLineMarks, 6), 0);
    SetLineBookmark(document, EditDocument::kLineMarks, 40, 1); // no such line
    EXPECT_EQ(document.marks(EditDocument::kLineMarks).size(), 1u);
}

TEST(EditViewText, SortSelectedLines)
{
    struct Case
    {
        const char *name;
        const char *text;
        uint32_t flags;
        const char *sorted;
        const char *status;
    };
    // Ignoring case, b and B are equal and keep the order they had. A final line break does not
    // count as a fourth, empty line, which would otherwise sort to the front. With case, B comes
    // before a because capitals have lower character codes.
    const Case cases[] = {
        {"no case, ascending", "b\nB\na", 0, "a\nb\nB", "3 lines sorted."},
        {"final break kept", "c\na\nb\n", 0, "a\nb\nc\n", "3 lines sorted."},
        {"descending", "a\nc\nb", kSortDescending, "c\nb\na", "3 lines sorted."},
        {"case-sensitive", "b\nB\na", kSortCaseSensitive, "B\na\nb", "3 lines sorted."},
        {"one line", "only", 0, "only", "1 line sorted."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMainWindow window;
        ViewOf shown(c.text);
        shown.select(0, shown.document->charCount());
        SortSelectedLines(&shown.view, c.flags);
        EXPECT_EQ(shown.view.text().toStdString(), c.sorted);
        ASSERT_FALSE(window.calls.empty());
        // Searches within the last recorded call, since the record may hold more than the status
        // text.
        EXPECT_NE(window.calls.back().find(c.status), std::string::npos) << window.calls.back();
        shown.view.undo();
        EXPECT_EQ(shown.view.text().toStdString(), c.text); // one undo step
    }
}

TEST(EditViewText, ScratchPadsAreSavedWhenChanged)
{
    TempFolder folder;
    prgclass program;
    program.preferences->Flags40 |= 0x800000;
    program.preferences->ScratchPad1FileV150.setString(
        QString::fromStdString(folder.file("pad1.txt")).toStdU16String().c_str());
    program.preferences->ScratchPad2FileV150.setString(
        QString::fromStdString(folder.file("pad2.txt")).toStdU16String().c_str());
    EditViewContext context;
    context.scratchPad1 = std::make_shared<SciEditDocument>();
    context.scratchPad2 = std::make_shared<SciEditDocument>();
    // Gives the first pad a change to save; the second stays untouched, so the same save call
    // covers both outcomes.
    ASSERT_TRUE(context.scratchPad1->insertText(0, u"notes"));

    SaveScratchPads(context); // not loaded yet: nothing
    EXPECT_EQ(TempFolder::read(folder.file("pad1.txt")), "");
    program.runtime->runState |= volatileclass::kScratchPadsLoaded;
    SaveScratchPads(context);
    EXPECT_EQ(TempFolder::read(folder.file("pad1.txt")), "notes");
    // Saving clears the modified state, so the pad counts as unchanged until its next edit.
    EXPECT_FALSE(context.scratchPad1->isModified());
    EXPECT_FALSE(std::filesystem::exists(folder.file("pad2.txt"))); // unchanged: not written
}

TEST(EditViewSetup, RolesAndCommonSettings)
{
    prgclass program;
    program.preferences->TabWidth = 0; // refused by the control
    RecordingMainWindow window;
    QMenu editorMenu;
    QMenu genericMenu;
    EditViewContext context;
    context.editorPopupMenu = &editorMenu;
    context.genericPopupMenu = &genericMenu;
    context.scratchPad1 = std::make_shared<SciEditDocument>();

    ViewOf viewer("<p>x</p>");
    SetupEditView(&viewer.view, kRoleViewer | kRolePlainText, context);
    EXPECT_TRUE(viewer.view.isReadOnly());
    // Setup replaces the refused width in the preferences themselves, not just in the view: 0
    // becomes 4.
    EXPECT_EQ(program.preferences->TabWidth, 4);
    EXPECT_EQ(program.preferences->IndentWidth, 1);
    EXPECT_EQ(viewer.view.tabWidth(), 4);
    EXPECT_EQ(window.calls.back(), "UpdateInterface(4)");
    // The scheme is set after setup on purpose: a view with the plain text role must stay
    // uncoloured even when its document later gets a syntax.
    viewer.document->setSyntaxSchemeName(u"HTML");
    EXPECT_FALSE(viewer.view.isColoured());

    EditorView pad;
    // This view was given no document; the role makes setup take the pad's document from the
    // context.
    SetupEditView(&pad, kRoleScratchPad1, context);
    EXPECT_EQ(pad.editDocument(), context.scratchPad1.get());
    EXPECT_EQ(pad.wrapMode(), QsciScintilla::WrapWord);
    EXPECT_FALSE(pad.isReadOnly());

    ViewOf main("<p>x</p>");
    int entered = 0;
    context.entered = [&](EditorView &) { ++entered; };
    SetupEditView(&main.view, kRoleMainEditor, context);
    SetupEditView(&main.view, kRoleMainEditor, context); // once connected, not twice
    // Raises the signal by hand, so no real focus change is needed. A doubled connection would
    // count 2.
    emit main.view.SCN_FOCUSIN();
    EXPECT_EQ(entered, 1);
}

TEST(EditViewSetup, OptionsFromTheInterfaceFlags)
{
    prgclass program;
    interfaceclass &settings = *program.interfaceSettings;
    ViewOf shown("text");
    settings.Flags40 &= ~0x80u;       // no line numbers
    settings.Flags4 |= 0x400 | 0x800; // fold bar and bookmark bar
    settings.Flags2V45 |= 0x8;        // white space shown
    ApplyEditViewOptions(&shown.view, kOptionsAll);
    EXPECT_EQ(shown.view.marginWidth(0), 0);
    EXPECT_GT(shown.view.marginWidth(1), 0);
    EXPECT_EQ(shown.view.folding(), QsciScintilla::BoxedTreeFoldStyle);
    EXPECT_EQ(shown.view.whitespaceVisibility(), QsciScintilla::WsVisible);
    // All three settings are now reversed, but the next call asks for the gutter part alone, so
    // the margins change while white space stays visible until that part is applied too.
    settings.Flags40 |= 0x80;
    settings.Flags4 &= ~(0x400u | 0x800u);
    settings.Flags2V45 &= ~0x8u;
    ApplyEditViewOptions(&shown.view, kOptionsGutter);
    EXPECT_GT(shown.view.marginWidth(0), 0);
    EXPECT_EQ(shown.view.marginWidth(1), 0);
    EXPECT_EQ(shown.view.whitespaceVisibility(), QsciScintilla::WsVisible); // part 1 only
}

TEST(EditViewSetup, WhitespaceGlyphsByFont)
{
    struct Case
    {
        const char *font;
        WhitespaceGlyphs glyphs;
    };
    // The lower-case name shows that capitals are not required for a match. Courier and Courier
    // New differ in all three glyphs, so matching on the start of the name alone would mix them
    // up.
    const Case cases[] = {
        {"Courier New", {u'\u2500', u'\u25BA', u'\u2219'}},
        {"lucida console", {u'\u2500', u'\u25BA', u'\u2219'}},
        {"Consolas", {u'\u2015', u'\u00BB', u'\u2219'}},
        {"Courier", {u'\u00BB', u'\u00BB', u'\u00B7'}},
        {"DejaVu Sans Mono", {u'\u00BB', u'\u00BB', u'\u2219'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        const WhitespaceGlyphs glyphs = whitespaceGlyphsFor(QString::fromLatin1(c.font));
        EXPECT_EQ(glyphs.tabTail, c.glyphs.tabTail);
        EXPECT_EQ(glyphs.tabHead, c.glyphs.tabHead);
        EXPECT_EQ(glyphs.space, c.glyphs.space);
    }
}

TEST(EditViewSetup, PreparedDocumentsAndAttachedViews)
{
    prgclass program;
    program.interfaceSettings->EditorMaxLineLengthToParse = 3000;
    // Stands in for the program's listener and counts text changes, which shows that preparing the
    // main document registers the client from the context.
    struct Counting : EditDocumentClient
    {
        void textChanged(EditDocument &, int32_t, int32_t, int32_t) override { ++changes; }
        int changes = 0;
    } changed;
    EditViewContext context;
    context.documentChanged = &changed;
    int resets = 0;
    context.dynamicHelpReset = [&] { ++resets; };

    auto output = std::make_shared<SciEditDocument>();
    PrepareEditDocument(*output, fileinfoclass::kPrepareOutputDocument, context);
    EXPECT_EQ(output->maxLineLengthToParse(), 3000);
    EXPECT_EQ(output->colourSchemeName(), u"default");
    EXPECT_EQ(output->syntaxSchemeName(), u"HTML");
    auto main = std::make_shared<SciEditDocument>();
    PrepareEditDocument(*main, fileinfoclass::kPrepareMainDocument, context);
    EXPECT_TRUE(main->syntaxSchemeName().empty());
    ASSERT_TRUE(main->insertText(0, u"x"));
    EXPECT_EQ(changed.changes, 1);
    // Unregisters the same pointer that the preparation took from the context.
    main->removeClient(&changed);

    EditorView view;
    AttachDocumentToView(&view, output, context);
    EXPECT_EQ(view.editDocument(), output.get());
    // The view gets its lexer from the syntax scheme already set on the document, so the document
    // is prepared before it is attached.
    EXPECT_STREQ(view.lexer()->language(), "HTML");
    EXPECT_EQ(resets, 1);
    // A null document is ignored and the view keeps the one it has.
    AttachDocumentToView(&view, nullptr, context);
    EXPECT_EQ(view.editDocument(), output.get());
}
