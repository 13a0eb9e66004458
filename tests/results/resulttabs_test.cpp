/*
 * Checks how the result tabs turn a document's messages into lists, category trees, captions,
 * images and the message window. A test binds scripted messages to a document, calls an update or
 * fill, and reads the models, the fake pane's captions and images, or the window's text. The
 * models exist and can be filled before their views do; a view is made when its sheet is shown or
 * the view is asked for. The sort order is kept in the document, so one set of lists can serve
 * several documents in turn. Fills answer 0 when they did their work, 2 when nothing had changed,
 * and a negative number when refused.
 */
#include "resultstabsfixture.h"

#include "results/messagelistmodel.h"
#include "results/messagetree.h"
#include "results/resultimages.h"
#include "results/resultsheetstack.h"
#include "results/resultsort.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QPointer>
#include <QTreeView>

#include <array>
#include <utility>
#include <memory>

namespace {

// The loops below check just the sheets named here, so a sheet added to the enum goes untested
// until it is listed too.
constexpr ResultsSheet kEverySheet[] = {
    ResultsSheet::Main,   ResultsSheet::Errors,  ResultsSheet::Warnings,
    ResultsSheet::Line,   ResultsSheet::Grouped, ResultsSheet::Accessibility,
    ResultsSheet::Styles, ResultsSheet::Links,   ResultsSheet::Structure};

bool placeholderShown(const ResultTabs &tabs, ResultsSheet sheet)
{
    return static_cast<ResultSheetStack *>(tabs.sheetWidget(sheet))->isPlaceholderShown();
}

// Decides which form of marker the trees use: an image tag at 96 dots per inch, a coloured square
// at other densities. Rounding comes first, so 95.9 still counts as 96.
bool non96Dpi()
{
    return qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()) != 96;
}

// Builds the expected markup for the screen the tests run on, so the tree tests pass at different
// densities. TypeMarkers compares both forms with literal text, since this helper calls the code
// under test.
std::string marker(int displayClass)
{
    return QString::fromStdU16String(messageTypeMarker(displayClass, non96Dpi())).toStdString();
}

} // namespace

TEST_F(ResultTabsTest, AnUnvalidatedDocumentShowsThePlaceholderOnEveryTab)
{
    for (ResultsSheet sheet : kEverySheet) {
        SCOPED_TRACE(sheetIndex(sheet));
        pane.active = sheet;
        EXPECT_EQ(tabs.updateResultTabs(&document, ResultTabs::kForce), 0);
        EXPECT_TRUE(placeholderShown(tabs, sheet));
    }
    QLabel *label =
        static_cast<ResultSheetStack *>(tabs.sheetWidget(ResultsSheet::Links))->placeholder();
    EXPECT_EQ(label->text().toStdString(),
              "You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_EQ(pane.captions[ResultsSheet::Errors], "Errors");
    EXPECT_EQ(pane.captions[ResultsSheet::Warnings], "Warnings");
    for (ResultsSheet sheet :
         {ResultsSheet::Main, ResultsSheet::Errors, ResultsSheet::Warnings, ResultsSheet::Grouped,
          ResultsSheet::Styles, ResultsSheet::Accessibility, ResultsSheet::Links})
        EXPECT_EQ(pane.images[sheet], 4) << sheetIndex(sheet);
    // The Line sheet follows the caret and not the validation state, so it carries no image at
    // all, where the sheets above get the neutral image 4.
    EXPECT_EQ(pane.images[ResultsSheet::Line], -1);

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(pane.calls.back(), "validateRequested");
}

TEST_F(ResultTabsTest, WithoutADocumentEveryTabAsksForAValidation)
{
    bind({Message::make(1, u"e")});
    EXPECT_EQ(tabs.updateResultTabs(&document, 0), 0);
    ASSERT_EQ(tabs.messageList(ResultsSheet::Main)->rowCount(), 1);
    // One call without a document empties the list filled above and puts the placeholder on every
    // sheet, not just on the active one.
    EXPECT_EQ(tabs.updateResultTabs(nullptr, 0), 0);
    EXPECT_EQ(tabs.messageList(ResultsSheet::Main)->rowCount(), 0);
    EXPECT_EQ(tabs.resultsListDocument(), nullptr);
    for (ResultsSheet sheet : kEverySheet)
        EXPECT_TRUE(placeholderShown(tabs, sheet)) << sheetIndex(sheet);
    EXPECT_EQ(pane.captions[ResultsSheet::Errors], "Errors");
}

TEST_F(ResultTabsTest, CaptionsAndImagesFollowTheCounts)
{
    // The class given to make is not the image number: class 1 shows image 0, class 2 image 1,
    // class 4 image 2 and class 3 image 3. Image 4 is the neutral one for a sheet with nothing to
    // report.
    bind({Message::make(1, u"e1"), Message::make(1, u"e2"), Message::make(2, u"w1"),
          Message::make(4, u"styled", u"Fonts", msginfoclass::kStyles)});
    EXPECT_EQ(tabs.updateResultTabs(&document, 0), 0);
    EXPECT_EQ(pane.captions[ResultsSheet::Errors], "Errors (2)");
    EXPECT_EQ(pane.captions[ResultsSheet::Warnings], "Warnings (1)");
    EXPECT_EQ(pane.images[ResultsSheet::Main], 0);
    EXPECT_EQ(pane.images[ResultsSheet::Errors], 0);
    EXPECT_EQ(pane.images[ResultsSheet::Warnings], 1);
    // None of the four messages has a category without a kind; the styled one belongs to the
    // Styles sheet, so Grouped stays neutral.
    EXPECT_EQ(pane.images[ResultsSheet::Grouped], 4);
    EXPECT_EQ(pane.images[ResultsSheet::Styles], 2); // the comment's class
    EXPECT_FALSE(placeholderShown(tabs, ResultsSheet::Main));

    // Without errors: a count of 0 and the neutral image.
    fileinfoclass clean{nullptr};
    clean.editDocument->setLines({u"x"});
    bind(clean, {Message::make(3, u"note")});
    tabs.updateResultTabs(&clean, 0);
    EXPECT_EQ(pane.captions[ResultsSheet::Errors], "Errors (0)");
    EXPECT_EQ(pane.images[ResultsSheet::Errors], 4);
    EXPECT_EQ(pane.captions[ResultsSheet::Warnings], "Warnings (0)");
    EXPECT_EQ(pane.images[ResultsSheet::Main], 3);
}

TEST_F(ResultTabsTest, MessageListsFillOnceUntilTheTextChanges)
{
    bind({Message::make(2, u"w", {}, 0, 2), Message::make(1, u"e", {}, 0, 3),
          Message::make(2, u"grouped", u"Tables", 0, 4), Message::make(4, u"c", {}, 0, 0)});
    MessageListModel &main = *tabs.messageList(ResultsSheet::Main);
    EXPECT_EQ(tabs.fillMessageList(&document, main, 0), 0);
    EXPECT_EQ(rowsOf(main, 0), "Warning|Error|Comment");
    EXPECT_EQ(rowsOf(main, 1), "2|3|");
    EXPECT_EQ(rowsOf(main, 2), "w|e|c");
    // Each row shows the image of its class: warning 1, error 0.
    for (const auto &[row, image] : {std::pair{0, 1}, std::pair{1, 0}})
        EXPECT_EQ(main.index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
                  resultImage(image).toImage())
            << "row " << row;
    EXPECT_EQ(tabs.resultsListDocument(), &document);

    MessageListModel &errors = *tabs.messageList(ResultsSheet::Errors);
    EXPECT_EQ(tabs.fillMessageList(&document, errors, ResultTabs::kErrorsOnly), 0);
    EXPECT_EQ(rowsOf(errors, 2), "e");
    MessageListModel &warnings = *tabs.messageList(ResultsSheet::Warnings);
    EXPECT_EQ(tabs.fillMessageList(&document, warnings, ResultTabs::kWarningsOnly), 0);
    EXPECT_EQ(rowsOf(warnings, 2), "w|grouped");

    // The same document and text give 2 and leave the rows alone. kForce fills in any case, and so
    // does a plain call once a line was appended to the text.
    EXPECT_EQ(tabs.fillMessageList(&document, main, 0), 2);
    EXPECT_EQ(tabs.fillMessageList(&document, main, ResultTabs::kForce), 0);
    ASSERT_TRUE(document.editDocument->appendLine(u"six"));
    EXPECT_EQ(tabs.fillMessageList(&document, main, 0), 0);

    EXPECT_TRUE(tabs.clearResultViews(&document));
    EXPECT_EQ(main.rowCount(), 0);
    EXPECT_EQ(tabs.resultsListDocument(), nullptr);
}

TEST_F(ResultTabsTest, TheLineListShowsTheCaretLine)
{
    bind({Message::make(2, u"w", {}, 0, 2), Message::make(1, u"e", u"Tables", 0, 2),
          Message::make(1, u"s", u"Fonts", msginfoclass::kStyles, 2),
          Message::make(1, u"far", {}, 0, 4)});
    pane.active = ResultsSheet::Line;
    pane.caret = 2;
    EXPECT_EQ(tabs.updateResultTabs(&document, ResultTabs::kLineTabOnly), 0);
    MessageListModel &line = *tabs.messageList(ResultsSheet::Line);
    EXPECT_EQ(rowsOf(line, 2), "w|(Grouped->Tables) e|(Styles->Fonts) s");
    EXPECT_TRUE(line.index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "w\n---");
    EXPECT_EQ(tabs.showLineMessages(&document, 0), 2);

    // A line without messages still gets one row with a notice. No message stands behind it, so
    // messageAt gives null and code that handles a chosen row must expect that.
    pane.caret = 3;
    EXPECT_EQ(tabs.showLineMessages(&document, 0), 0);
    EXPECT_EQ(rowsOf(line, 0), "Message");
    EXPECT_EQ(rowsOf(line, 1), "3");
    EXPECT_EQ(rowsOf(line, 2), "No messages for this line.");
    EXPECT_EQ(line.messageAt(0), nullptr);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "No messages for this line.\n---");

    // Another tab is active: the caret move refreshes nothing.
    pane.active = ResultsSheet::Main;
    pane.caret = 4;
    EXPECT_EQ(tabs.updateResultTabs(&document, ResultTabs::kLineTabOnly), 0);
    EXPECT_EQ(line.shownLine(), 3);
}

TEST_F(ResultTabsTest, TreesGroupByCategoryWithTheWorstClass)
{
    // Tables and tables become one category under the spelling that came first. The message
    // without a category and the styled one do not belong in the Grouped tree, which leaves two
    // categories.
    bind({Message::make(4, u"c1", u"Tables"), Message::make(2, u"w <b>\"&", u"tables"),
          Message::make(1, u"e", u"A<b>"), Message::make(3, u"plain"),
          Message::make(1, u"styled", u"Fonts", msginfoclass::kStyles)});
    // The second argument picks the tree: 0 is Grouped and 1 is Accessibility, while 3 is refused
    // with -7 at the end.
    EXPECT_EQ(tabs.buildMessageHtml(&document, 0, 0), 0);
    const MessageTreeModel &grouped = *tabs.messageTree(ResultsSheet::Grouped);
    ASSERT_EQ(grouped.rowCount(), 2);
    // Categories sorted without case; the names escaped like the texts.
    EXPECT_EQ(grouped.index(0, 0).data().toString().toStdString(), marker(0) + "<b>A&lt;b&gt;</b>");
    // A comment and then a warning: the warning's marker.
    const QModelIndex tables = grouped.index(1, 0);
    EXPECT_EQ(tables.data().toString().toStdString(), marker(1) + "<b>Tables</b>");
    ASSERT_EQ(grouped.rowCount(tables), 2);
    EXPECT_EQ(grouped.index(1, 0, tables).data().toString().toStdString(),
              marker(1) + "w &lt;b&gt;&quot;&amp;");
    // Only the rows below a category stand for a message; the category row itself gives null.
    EXPECT_NE(grouped.messageAt(grouped.index(0, 0, tables)), nullptr);
    EXPECT_EQ(grouped.messageAt(tables), nullptr);
    EXPECT_EQ(tabs.buildMessageHtml(&document, 0, 0), 2);

    EXPECT_EQ(tabs.buildMessageHtml(&document, 1, 0), 0);
    const MessageTreeModel &accessibility = *tabs.messageTree(ResultsSheet::Accessibility);
    ASSERT_EQ(accessibility.rowCount(), 1);
    EXPECT_EQ(accessibility.index(0, 0).data().toString().toStdString(),
              marker(4) + "<b>No messages here</b>");
    EXPECT_EQ(tabs.buildMessageHtml(&document, 3, 0), -7);
}

// The hidden sheets' views are made when first shown or asked for; a view made after a fill
// shows it as the fill left its view, and is announced for its handlers.
TEST_F(ResultTabsTest, AHiddenSheetsViewIsMadeWhenFirstShownAndShowsWhatItsModelHolds)
{
    std::vector<ResultsSheet> made;
    QObject::connect(&tabs, &ResultTabs::sheetViewMade,
                     [&made](ResultsSheet sheet, QTreeView *) { made.push_back(sheet); });
    for (ResultsSheet sheet : {ResultsSheet::Main, ResultsSheet::Errors, ResultsSheet::Warnings,
                               ResultsSheet::Line, ResultsSheet::Grouped,
                               ResultsSheet::Accessibility, ResultsSheet::Styles})
        EXPECT_EQ(tabs.madeView(sheet), nullptr) << sheetIndex(sheet);

    bind({Message::make(2, u"w", u"Tables"), Message::make(1, u"e", u"Tables")});
    // Fills the model while the sheet has no view, so that the view made by show has to pick up
    // both the rows and their expanded state.
    EXPECT_EQ(tabs.buildMessageHtml(&document, 0, 0), 0);
    QWidget *sheet = tabs.sheetWidget(ResultsSheet::Grouped);
    sheet->show();
    QTreeView *grouped = tabs.madeView(ResultsSheet::Grouped);
    ASSERT_NE(grouped, nullptr);
    EXPECT_TRUE(grouped->isVisible());
    EXPECT_TRUE(sheet->isAncestorOf(grouped));
    EXPECT_EQ(grouped->model(), tabs.messageTree(ResultsSheet::Grouped));
    EXPECT_TRUE(grouped->isExpanded(grouped->model()->index(0, 0))) << "as a fill leaves it";
    EXPECT_EQ(tabs.treeView(ResultsSheet::Grouped), grouped);
    sheet->hide();

    // listView makes the view on demand, even though its sheet stays hidden. madeView just reports
    // what exists, which is why Warnings is still null at the end.
    QTreeView *errors = tabs.listView(ResultsSheet::Errors);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->model(), tabs.messageList(ResultsSheet::Errors));
    EXPECT_TRUE(tabs.sheetWidget(ResultsSheet::Errors)->isAncestorOf(errors));
    EXPECT_EQ(made, (std::vector<ResultsSheet>{ResultsSheet::Grouped, ResultsSheet::Errors}));
    EXPECT_EQ(tabs.treeView(ResultsSheet::Errors), nullptr);
    EXPECT_EQ(tabs.madeView(ResultsSheet::Warnings), nullptr);
}

// With true the marker is a coloured square, with false an image tag holding the class number.
// Classes outside the range, here 5 and -1, give an empty string in either form, so callers can
// put it before a text unchecked.
TEST_F(ResultTabsTest, TypeMarkers)
{
    EXPECT_EQ(messageTypeMarker(0, true), u"<font color=\"#e60000\">\u25A0</font> ");
    EXPECT_EQ(messageTypeMarker(3, true), u"<font color=\"#00e600\">\u25A0</font> ");
    EXPECT_EQ(messageTypeMarker(4, true), u"<font color=\"#c0c0c0\">\u25A0</font> ");
    EXPECT_EQ(messageTypeMarker(1, false), u"<img src=\"idx:1\"> ");
    EXPECT_EQ(messageTypeMarker(5, false), u"");
    EXPECT_EQ(messageTypeMarker(-1, true), u"");
}

TEST_F(ResultTabsTest, EachDocumentKeepsItsOwnOrder)
{
    bind({Message::make(2, u"b", {}, 0, 1), Message::make(1, u"a", {}, 0, 3),
          Message::make(1, u"c", {}, 0, 2)});
    // Holds the same three messages as the first document, so a different row order can come only
    // from its own sort word.
    fileinfoclass other{nullptr};
    other.editDocument->setLines({u"x", u"y", u"z"});
    bind(other, {Message::make(2, u"b", {}, 0, 1), Message::make(1, u"a", {}, 0, 3),
                 Message::make(1, u"c", {}, 0, 2)});
    document.messagesSort = 0;
    other.messagesSort = 0;
    MessageListModel &main = *tabs.messageList(ResultsSheet::Main);
    MessageListModel &errors = *tabs.messageList(ResultsSheet::Errors);
    tabs.fillMessageList(&document, main, 0);
    tabs.fillMessageList(&document, errors, ResultTabs::kErrorsOnly);
    EXPECT_EQ(rowsOf(main, 2), "b|a|c"); // unsorted until a header is clicked

    // Column 1 is the line number: b on 1, c on 2, a on 3. The next click on the same column, sent
    // through the header, turns this round to a, c, b.
    tabs.ResultsListViewColumnClick(ResultsSheet::Main, 1);
    EXPECT_EQ(document.messagesSort, 0xDu);
    EXPECT_EQ(rowsOf(main, 2), "b|c|a");
    EXPECT_EQ(rowsOf(errors, 2), "c|a"); // the lists share the word
    tabs.listView(ResultsSheet::Main)->header()->sectionClicked(1);
    EXPECT_EQ(rowsOf(main, 2), "a|c|b");

    tabs.fillMessageList(&other, main, 0);
    EXPECT_EQ(rowsOf(main, 2), "b|a|c");
    tabs.ResultsListViewColumnClick(ResultsSheet::Main, 2);
    EXPECT_EQ(rowsOf(main, 2), "a|b|c");
    // The fill applies the order stored in the first document, so its descending lines come back
    // although the other document was sorted by text meanwhile.
    tabs.fillMessageList(&document, main, 0);
    EXPECT_EQ(rowsOf(main, 2), "a|c|b");
}

TEST_F(ResultTabsTest, SortingKeepsTheSelectedMessage)
{
    bind({Message::make(2, u"b", {}, 0, 1), Message::make(1, u"a", {}, 0, 3)});
    MessageListModel &main = *tabs.messageList(ResultsSheet::Main);
    tabs.fillMessageList(&document, main, 0);
    QTreeView *view = tabs.listView(ResultsSheet::Main);
    // Keeps the message pointer because the row number will not hold: sorting by type puts the
    // error before the warning, so the selected message moves from row 1 to row 0 and the current
    // index has to follow it.
    const msginfoclass *selected = main.messageAt(1);
    view->setCurrentIndex(main.index(1, 0));
    tabs.ResultsListViewColumnClick(ResultsSheet::Main, 0);
    EXPECT_EQ(main.messageAt(view->currentIndex().row()), selected);
    EXPECT_EQ(view->currentIndex().row(), 0);
}

TEST_F(ResultTabsTest, TheMessageWindow)
{
    tabs.setMessagePaneText(u"text", 0);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "text\n---");
    tabs.setMessagePaneText(nullptr, 0);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "---");
    // A second argument other than 0 leaves the window as it was, so the separator of the previous
    // call remains.
    tabs.setMessagePaneText(u"kept", 1);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "---");

    bind({Message::make(1, u"first", {}, 0, 2), Message::make(2, u"other", {}, 0, 3),
          Message::make(2, u"style", u"Fonts", msginfoclass::kStyles, 2),
          Message::make(1, u"access", {}, msginfoclass::kAccessibility, 2)});
    document.updateResults(fileinfoclass::kReadMessages);
    msginfoclass *first = document.messages->getAt(0);
    msginfoclass *other = document.messages->getAt(1);
    // With this bit off the window shows the chosen message alone. With it on, the other messages
    // of the same line follow, and a closing count includes the chosen one.
    const uint32_t all = 0x2000;
    program.interfaceSettings->Flags5 &= ~all;
    tabs.showMessageDetails(&document, first);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(), "first\n---");
    program.interfaceSettings->Flags5 |= all;
    tabs.showMessageDetails(&document, first);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(),
              "first\n---\n(Styles) style\n---\n(Accessibility) access\n---\n"
              "3 messages for line 2");
    tabs.showMessageDetails(&document, other);
    EXPECT_EQ(tabs.messageWindow()->toPlainText().toStdString(),
              "other\n---\n1 message for line 3");
}

// A pane that already has its sheets: the contents are made in them, so they carry the
// sheets' font from the start, and the pane owns them whichever of the two goes first.
TEST_F(ResultTabsTest, ContentsAreMadeInThePlacesThePaneGives)
{
    class PlacingPane : public FakeResultsPane
    {
    public:
        QWidget *sheetPlace(ResultsSheet sheet) override
        {
            return places.at(size_t(sheetIndex(sheet))).get();
        }
        std::array<std::unique_ptr<QWidget>, kResultsSheetCount> places;
    };
    // Three points above the default, so a widget that failed to inherit its sheet's font would be
    // noticed.
    QFont resultsFont;
    resultsFont.setPointSize(resultsFont.pointSize() + 3);
    for (const bool tabsGoFirst : {true, false}) {
        SCOPED_TRACE(tabsGoFirst ? "tabs deleted first" : "places deleted first");
        PlacingPane placing;
        for (auto &place : placing.places) {
            place = std::make_unique<QWidget>();
            place->setFont(resultsFont);
        }
        auto placed = std::make_unique<ResultTabs>(placing, nullptr);
        for (ResultsSheet sheet : kEverySheet) {
            QWidget *content = placed->sheetWidget(sheet);
            ASSERT_NE(content, nullptr) << sheetIndex(sheet);
            EXPECT_EQ(content->parentWidget(), placing.sheetPlace(sheet)) << sheetIndex(sheet);
            EXPECT_EQ(content->font(), resultsFont) << sheetIndex(sheet);
        }
        QTreeView *links = placed->listView(ResultsSheet::Links);
        ASSERT_NE(links, nullptr);
        EXPECT_EQ(links->font(), resultsFont);
        QTreeView *errors = placed->listView(ResultsSheet::Errors);
        ASSERT_NE(errors, nullptr) << "made when asked for, inside its sheet";
        EXPECT_TRUE(placed->sheetWidget(ResultsSheet::Errors)->isAncestorOf(errors));
        EXPECT_EQ(errors->font(), resultsFont);
        // A QPointer turns null when its widget is deleted, so the test can see which deletion
        // took the content without touching freed memory.
        QPointer<QWidget> main = placed->sheetWidget(ResultsSheet::Main);
        if (tabsGoFirst) {
            placed.reset();
            EXPECT_FALSE(main.isNull()) << "the pane's sheet owns it";
            for (auto &place : placing.places)
                place.reset();
            EXPECT_TRUE(main.isNull());
        } else {
            // Deleting the places deletes the contents as their children. The tabs go second and
            // must not delete or use them again, which is what reaching the end of this branch
            // shows.
            for (auto &place : placing.places)
                place.reset();
            EXPECT_TRUE(main.isNull());
            placed.reset();
        }
    }
}
