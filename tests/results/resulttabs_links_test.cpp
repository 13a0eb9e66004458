/*
 * Fills the Links and Structure sheets from a scripted fake library and checks their rows, sorting
 * and status texts, then checks the bookmarks that tie messages to places in the text. Scripted
 * values go into the fake's maps, the document is bound to a result handle, and an update on the
 * tabs moves them into the models that rowsOf reads. A fill answers 0, and 2 when the same content
 * is already there. The fake library and the main window record their calls as strings, which add
 * up until a test clears them.
 */
#include "resultstabsfixture.h"

#include "model/editorlinkstore.h"
#include "model/linktestsupport.h"
#include "results/linklistmodel.h"
#include "results/messagebookmarks.h"
#include "results/tagcountmodel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeView>

#include <algorithm>

namespace {

// Counts by the start of the recorded call: rfind with position 0 can match only at the first
// character, so a prefix may stop before arguments that do not matter.
int count(const std::vector<std::string> &calls, const std::string &prefix)
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string &call) { return call.rfind(prefix, 0) == 0; }));
}

} // namespace

class ResultLinksTest : public ResultTabsTest
{
protected:
    ResultLinksTest() { pane.active = ResultsSheet::Links; }

    // A result with the links bound to the document.
    void bindLinks(const std::vector<FakeLink> &links)
    {
        // Takes a new handle at each call, so a second call in one test gives the document another
        // result and the next links update fills again without kForce.
        const int32_t handle = fake().newHandle();
        scriptLinks(fake(), handle, links);
        document.setValidationHandle(handle, 0);
    }
    // Scripts the library's answers for one checked link. They are keyed by URL and not by handle,
    // so they can be set before the links are bound and hold for later handles too. A link without
    // an entry counts as not checked.
    void checked(const std::u16string &url, int32_t status, const std::u16string &text,
                 int32_t bytes = 0, const std::u16string &mediaType = u"")
    {
        fake().keyedIntegers[{vyx::kLinkStatus, url}] = status;
        fake().keyedIntegers[{vyx::kLinkSize, url}] = bytes;
        fake().keyedStrings[{vyx::kLinkStatusText, url}] = text;
        if (!mediaType.empty())
            fake().keyedStrings[{vyx::kLinkMediaType, url}] = mediaType;
    }
    // n links "l0.html" ... to http://s/; the first one bad.
    void bindManyLinks(int n)
    {
        std::vector<FakeLink> links;
        for (int i = 0; i < n; ++i) {
            const std::u16string text = u"l" + QString::number(i).toStdU16String() + u".html";
            links.emplace_back(text, 0, u"http://s/" + text);
        }
        checked(u"http://s/l0.html", 3, u"404 Not Found");
        bindLinks(links);
    }
};

TEST_F(ResultLinksTest, TheLinksListShowsEveryLinkWithItsStatus)
{
    checked(u"http://s/b.html", 2, u"200 OK", 1234, u"text/html");
    checked(u"http://s/a.html", 3, u"404 Not Found");
    bindLinks({{u"b.html", 0, u"http://s/b.html"},
               {u"", 0, u"http://s/"},
               {u"a.html", 0, u"http://s/a.html"},
               {u"c.html", 0, u"http://s/c.html"}});
    EXPECT_EQ(tabs.updateResultTabs(&document, ResultTabs::kShowSummary), 0);
    const LinkListModel &links = *tabs.linkList();
    // Sorted by status: bad, not checked, good; a link without text is not listed.
    EXPECT_EQ(rowsOf(links, 0), "3|4|1");
    EXPECT_EQ(rowsOf(links, 1), "a.html|c.html|b.html");
    EXPECT_EQ(rowsOf(links, 2), "http://s/a.html|http://s/c.html|http://s/b.html");
    EXPECT_EQ(rowsOf(links, 3), "404 Not Found|[not checked]|200 OK");
    // A size of 0 shows as a dash, so the checked a.html looks like the unchecked c.html in this
    // column.
    EXPECT_EQ(rowsOf(links, 5), "-|-|1234");
    EXPECT_EQ(rowsOf(links, 6), "||text/html");
    EXPECT_TRUE(tabs.listView(ResultsSheet::Links)->isColumnHidden(7)); // no comments
    EXPECT_EQ(pane.images[ResultsSheet::Links], 0);
    EXPECT_EQ(tabs.linkLabel()->text().toStdString(), "NA");
    // The totals include the link without text: 1 + 0 + 1 + 2 makes 4, while the list has three
    // rows.
    EXPECT_EQ(mainWindow.calls.back(),
              "ShowStatusText(1 bad link, 0 warning links, 1 good link, 2 links not checked, "
              "4 total links.,4)");
    EXPECT_EQ(tabs.updateLinksResults(&document, 0), 2);

    // A header click sorts by the document's own links word.
    tabs.sortLinkList(&document, 1, ResultTabs::kHeaderClicked);
    EXPECT_EQ(document.linksSort, 0x9u);
    EXPECT_EQ(rowsOf(links, 1), "a.html|b.html|c.html");
}

TEST_F(ResultLinksTest, ManyLinksListOnlyTheBadOnesWhenAsked)
{
    program.interfaceSettings->Flags4 |= 0x40000;
    program.interfaceSettings->TipFlags |= 0x10000;
    // The 0x40000 bit asks for the bad links only, yet all 500 rows are listed and no notice
    // appears: the limit takes effect from 501 links.
    bindManyLinks(500);
    EXPECT_EQ(tabs.updateLinksResults(&document, 0), 0);
    EXPECT_EQ(tabs.linkList()->rowCount(), 500);
    EXPECT_EQ(count(mainWindow.calls, "ShowNotice"), 0);

    bindManyLinks(501);
    program.interfaceSettings->Flags4 &= ~0x40000u;
    EXPECT_EQ(tabs.updateLinksResults(&document, 0), 0);
    EXPECT_EQ(tabs.linkList()->rowCount(), 501);
    EXPECT_EQ(count(mainWindow.calls, "ShowNotice"), 1);
    EXPECT_EQ(count(mainWindow.calls, "ShowStatusText(Populating 501 links"), 1);

    // The notice comes once per run.
    program.interfaceSettings->Flags4 |= 0x40000;
    // The links are those of the last fill and just the setting differs, so kForce asks for the
    // refill. Of the 501 links only l0.html has a bad status, which leaves one row.
    EXPECT_EQ(tabs.updateLinksResults(&document, ResultTabs::kForce), 0);
    EXPECT_EQ(rowsOf(*tabs.linkList(), 1), "l0.html");
    EXPECT_EQ(count(mainWindow.calls, "ShowStatusText(Clearing 501 links"), 1);
    EXPECT_EQ(count(mainWindow.calls, "ShowNotice"), 1);
    // The prefix holds no number, so it covers all three fills: neither the 500 links nor the
    // single bad row were announced.
    EXPECT_EQ(count(mainWindow.calls, "ShowStatusText(Populating"), 1);
}

TEST_F(ResultLinksTest, TheStructureTabListsTheTagCounts)
{
    const int32_t handle = bind({});
    fake().integers[{handle, vyx::kResultTagCountRows}] = 4;
    const char16_t *const names[] = {u"p", u"div", nullptr, u"br"};
    const int32_t starts[] = {12, 4, 1, 0}, ends[] = {12, 3, 1, 0}, used[] = {12, 3, 1, 9};
    for (int i = 0; i < 4; ++i) {
        // The third row gets counts but no name entry, which is how a nameless row reaches the
        // model.
        if (names[i])
            fake().indexedStrings[{handle, vyx::kResultTagName, i}] = names[i];
        fake().indexedIntegers[{handle, vyx::kTagCountStart, i}] = starts[i];
        fake().indexedIntegers[{handle, vyx::kTagCountEnd, i}] = ends[i];
        fake().indexedIntegers[{handle, vyx::kTagCountUsed, i}] = used[i];
    }
    pane.active = ResultsSheet::Structure;
    EXPECT_EQ(tabs.updateResultTabs(&document, 0), 0);
    const TagCountModel &tags = *tabs.tagCounts();
    EXPECT_EQ(rowsOf(tags, 0), "br|div|p"); // a row without a name is left out
    EXPECT_EQ(rowsOf(tags, 1), "9|3|12");
    // The percentage is taken of the start count: 3 of 4 is 75.00 for div and 12 of 12 is 100.00
    // for p. With 0 starts br has no ratio, so it shows a dash.
    EXPECT_EQ(rowsOf(tags, 4), "-|75.00|100.00");
    EXPECT_EQ(tags.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(tabs.updateStructureTab(&document, 0), 2);

    tabs.TagCountListViewColumnClick(1); // Used: descending first
    EXPECT_EQ(document.tagCountSort, 0x20);
    EXPECT_EQ(rowsOf(tags, 0), "p|br|div");

    // The list is made when its sheet first shows, with the rows a fill left and the sorting
    // header; the fills above worked without it.
    QWidget *sheet = tabs.sheetWidget(ResultsSheet::Structure);
    EXPECT_EQ(sheet->findChild<QTreeView *>("TagCountListView"), nullptr);
    sheet->show();
    auto *list = sheet->findChild<QTreeView *>("TagCountListView");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(tabs.tagCountView(), list);
    EXPECT_EQ(list->model(), tabs.tagCounts());
    EXPECT_EQ(list->model()->rowCount(), 3);
    // Goes through the header's signal, so it also proves that the new view is connected to the
    // column handler. The order by use turns from 12, 9, 3 to 3, 9, 12.
    emit list->header()->sectionClicked(1); // Used again: ascending
    EXPECT_EQ(rowsOf(tags, 0), "div|br|p");
    sheet->hide();
}

TEST_F(ResultTabsTest, BookmarksSitWhereTheMessagesAre)
{
    // Lines: "<p>one" 0-5, "two" 7-9, "three" 11-15, "four" 17-20, "five" 22-25.
    bind({Message::make(1, u"col 3", {}, 0, 2, 3), Message::make(1, u"far column", {}, 0, 3, 100),
          Message::make(1, u"past the end", {}, 0, 9, 1),
          Message::make(1, u"no column", {}, 0, 1, 0), Message::make(1, u"no line", {}, 0, 0, 1)});
    document.updateResults(fileinfoclass::kReadMessages);
    EXPECT_EQ(tabs.setMessageBookmarks(&document), 0);
    struct Expected
    {
        int32_t mark;
        int32_t offset;
    };
    const Expected expected[] = {{0, 9}, {1, 16}, {-1, -1}, {2, 0}, {-1, -1}};
    EditDocument &text = *document.editDocument;
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const msginfoclass &message = *document.messages->getAt(i);
        EXPECT_EQ(message.markNumber, expected[i].mark);
        if (expected[i].mark >= 0) {
            const EditMark *mark =
                text.findMark(EditDocument::kBookmarks,
                              u"mark" + QString::number(expected[i].mark).toStdU16String());
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->offset, expected[i].offset);
        }
    }
    EXPECT_EQ(text.markCount(EditDocument::kBookmarks), 3);

    // Lines inserted above: the messages follow their bookmarks, and the result hears it.
    ASSERT_TRUE(text.insertText(0, u"new\nnew\n"));
    fake().calls.clear();
    tabs.updateMessageLineNumbers(&document);
    EXPECT_EQ(document.messages->getAt(0)->line, 4);
    EXPECT_EQ(document.messages->getAt(0)->lineText.view(), u"4");
    EXPECT_EQ(document.messages->getAt(3)->line, 3);
    EXPECT_EQ(document.messages->getAt(2)->line, 9); // no bookmark: unchanged
    EXPECT_EQ(count(fake().calls, "VyxSetInteger2("), 3);
}

TEST_F(ResultTabsTest, BookmarksStopAtTheirLimitWithOneWarning)
{
    document.editDocument->setLines({u"line"});
    // kMaxMessageBookmark is the highest number, not the count. Numbers start at 0, so
    // kMaxMessageBookmark + 1 messages get a bookmark and the last two of this total get none.
    const int32_t total = kMaxMessageBookmark + 3;
    for (int32_t i = 0; i < total; ++i) {
        auto *message = new msginfoclass();
        message->owner = &document;
        message->line = 1;
        message->charPosition = 1;
        document.messages->add(message);
    }
    document.messages->setUnchanged(true);
    EXPECT_EQ(tabs.setMessageBookmarks(&document), 0);
    EXPECT_EQ(document.messages->getAt(kMaxMessageBookmark)->markNumber, kMaxMessageBookmark);
    EXPECT_EQ(document.messages->getAt(kMaxMessageBookmark + 1)->markNumber, -1);
    EXPECT_EQ(document.editDocument->markCount(EditDocument::kBookmarks), kMaxMessageBookmark + 1);
    EXPECT_EQ(count(mainWindow.calls, "ShowMessageBox("), 1);
    EXPECT_EQ(count(mainWindow.calls,
                    "ShowMessageBox(The maximum number of bookmarks has been exceeded."),
              1);
    const auto box =
        std::find_if(mainWindow.calls.begin(), mainWindow.calls.end(),
                     [](const std::string &call) { return call.rfind("ShowMessageBox(", 0) == 0; });
    ASSERT_NE(box, mainWindow.calls.end());
    EXPECT_NE(box->find(",Tessaline: Maximum Number of Bookmarks Exceeded,null,Too many "
                        "bookmarks.,258)"),
              std::string::npos);

    // Once per run.
    EXPECT_EQ(tabs.setMessageBookmarks(&document), 0);
    EXPECT_EQ(count(mainWindow.calls, "ShowMessageBox("), 1);
    fileinfoclass bare{nullptr};
    // A new record comes with an edit document, so it is taken away here to reach the -8 answer
    // for a document without text.
    bare.editDocument.reset();
    EXPECT_EQ(tabs.setMessageBookmarks(&bare), -8);
}
