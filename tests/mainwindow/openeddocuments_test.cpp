#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/openeddocuments.h"
#include "mainwindow/openedlistsort.h"
#include "mainwindow/paneldock.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QCollator>
#include <QDockWidget>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

namespace {

using namespace OpenedSort;

TEST(OpenedListSort, ColumnClicksChooseKeyAndDirection)
{
    struct Case
    {
        uint32_t state;
        int column;
        uint32_t after;
    };
    const Case cases[] = {
        {kName | kAscending, 0, kName},                // Name again: flips
        {kName, 0, kName | kAscending},                // and back
        {kParser | kAscending, 0, kName | kAscending}, // Name from another key: ascending
        {kName | kAscending, 1, kParser | kAscending},
        {kParser | kAscending, 1, kParser | kAscending}, // Parser again starts over
        {kName | kAscending, 2, kResults},               // Results: descending first
        {kResults, 2, kResults},
        {kName, 3, kFullName | kAscending},
        {kParser, 7, kParser}, // no such column
    };
    for (const Case &each : cases)
        EXPECT_EQ(openedSortAfterClick(each.state, each.column), each.after)
            << each.state << " column " << each.column;
}

TEST(OpenedListSort, DocumentsWithoutResultsComeLastInBothDirections)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    const OpenedRowTexts few{"a", "HTML", "00e,02w", "/a"};
    const OpenedRowTexts many{"b", "CSS", "12e,00w", "/b"};
    const OpenedRowTexts none{"c", "HTML", "", "/c"};
    for (uint32_t state : {kResults, kResults | kAscending}) {
        SCOPED_TRACE(state);
        EXPECT_LT(compareOpenedRows(few, none, state, collator), 0);
        EXPECT_LT(compareOpenedRows(many, none, state, collator), 0);
        EXPECT_GT(compareOpenedRows(none, many, state, collator), 0);
    }
    EXPECT_LT(compareOpenedRows(many, few, kResults, collator), 0) << "most errors first";
    EXPECT_LT(compareOpenedRows(few, many, kResults | kAscending, collator), 0);
    EXPECT_LT(compareOpenedRows(many, few, kParser | kAscending, collator), 0);
    EXPECT_GT(compareOpenedRows(many, few, kParser, collator), 0);
    EXPECT_LT(compareOpenedRows(few, many, kFullName | kAscending, collator), 0);
    EXPECT_EQ(compareOpenedRows(few, many, 0, collator), 0);
    // Case counts: the locale puts lower case first, yet the two never compare equal.
    const OpenedRowTexts lower{"page", "", "", ""};
    const OpenedRowTexts upper{"Page", "", "", ""};
    EXPECT_NE(compareOpenedRows(lower, upper, kName | kAscending, collator), 0);
}

class OpenedDocumentsTest : public MainWindowTest
{
protected:
    OpenedDocumentsPanel &panel() { return *form->documentTabsController()->openedList(); }
    QStringList column(int index)
    {
        QStringList texts;
        for (int i = 0; i < panel().list()->topLevelItemCount(); ++i)
            texts.append(panel().list()->topLevelItem(i)->text(index));
        return texts;
    }
    fileinfoclass *open(const std::string &name, const std::string &text)
    {
        return openFile(folder.write(name, text));
    }
    TempFolder folder;
};

TEST_F(OpenedDocumentsTest, RowsFollowTheDocumentsAndSortByTheClickedColumn)
{
    prg->interfaceSettings->OpenedFilesSortBy = static_cast<int32_t>(kName | kAscending);
    fileinfoclass *style = open("b.css", "p { color: red }\n");
    fileinfoclass *page = open("c.html", "<p>c</p>\n");
    open("a.html", "<p>a</p>\n");
    EXPECT_EQ(column(0), (QStringList{"a.html", "b.css", "c.html"}));
    EXPECT_EQ(column(3).first(), QString::fromStdString(folder.file("a.html")));
    EXPECT_FALSE(panel().list()->topLevelItem(0)->icon(0).isNull());

    const QString styleParser = toQString(style->getFileTypeName());
    ASSERT_LT(styleParser, toQString(page->getFileTypeName()));
    panel().OpenedListViewColumnClick(1);
    EXPECT_EQ(column(1).first(), styleParser);
    panel().OpenedListViewColumnClick(1);
    EXPECT_EQ(column(1).first(), styleParser) << "Parser starts over";
    panel().OpenedListViewColumnClick(0);
    panel().OpenedListViewColumnClick(0);
    EXPECT_EQ(column(0), (QStringList{"c.html", "b.css", "a.html"}));
    EXPECT_EQ(prg->interfaceSettings->OpenedFilesSortBy, static_cast<int32_t>(kName));

    // A click on a row selects its document's tab; the row follows the current tab.
    panel().list()->setCurrentItem(panel().list()->topLevelItem(1));
    panel().OpenedListViewClick();
    EXPECT_EQ(form->GetCurrentFileInfo(), style);
    form->documentTabsController()->selectTabInBar(0, page, nullptr, 0);
    EXPECT_EQ(panel().selectedDocument(), page);

    // A changed document shows its mark, shown in a view or not; a closed one leaves the list.
    ASSERT_TRUE(page->editDocument->insertText(0, u"x"));
    EXPECT_EQ(column(0).first(), QStringLiteral("c.html**"));
    form->documentTabsController()->CloseFileTab(0, style, DocumentTabsController::kCloseDiscard);
    EXPECT_EQ(column(0), (QStringList{"c.html**", "a.html"}));
    EXPECT_EQ(panel().rowDocuments().size(), 2);

    // Refresh rebuilds even while the panel is hidden; other rebuilds wait for it.
    panel().list()->clear();
    panel().rebuildOpenedListView(0);
    EXPECT_EQ(panel().list()->topLevelItemCount(), 0);
    panel().OpenedRefreshClick();
    EXPECT_EQ(column(0), (QStringList{"c.html**", "a.html"}));
}

TEST_F(OpenedDocumentsTest, AnUntitledDocumentGetsATextIconAndThePopupFollowsTheRow)
{
    AddNewFileTabParmClass request;
    ASSERT_EQ(form->AddNewFileTab(request), 0);
    ASSERT_EQ(panel().list()->topLevelItemCount(), 1);
    EXPECT_FALSE(panel().list()->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(column(2).first().isEmpty()) << "no results yet";

    panel().list()->clearSelection();
    panel().OpenDocsPopupPopup();
    QAction *close = panel().popup()->findChild<QAction *>(QStringLiteral("OpenedClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->isEnabled());
    panel().list()->setCurrentItem(panel().list()->topLevelItem(0));
    panel().OpenDocsPopupPopup();
    EXPECT_TRUE(close->isEnabled());
}

} // namespace

// Regression: View > Windows > Open Documents was greyed and the panel never appeared.
TEST_F(OpenedDocumentsTest, TheViewItemShowsAndHidesThePanel)
{
    open("a.html", "<p>a</p>\n");
    open("b.html", "<p>b</p>\n");
    form->show();
    QAction *item = form->commands().action(ActionId::ViewOpenDocuments);
    auto *dock = form->findChild<QDockWidget *>(QStringLiteral("OpenDockablePanelSPX"));
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(dock->isHidden());
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(dock->isHidden());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(prg->interfaceSettings->Flags3 & 0x08000000);
    EXPECT_EQ(panel().list()->topLevelItemCount(), 2);
    item->trigger();
    EXPECT_TRUE(dock->isHidden());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & 0x08000000);
    // The panel's own close button hides it for good too.
    item->trigger();
    dock->close();
    form->commands().menu(MenuId::ViewWindows)->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & 0x08000000);
}

namespace {

// The documents of the panel's rows, top to bottom, with the selected one marked "*".
QStringList rowNames(const OpenedDocumentsPanel &panel)
{
    QStringList names;
    for (fileinfoclass *document : panel.rowDocuments()) {
        StrStoreW name;
        document->getFileName(name, fileinfoclass::kNameTabCaption);
        names.append(toQString(name) + (document == panel.selectedDocument() ? "*" : ""));
    }
    return names;
}

} // namespace

// A panel of the window makes its list as it first shows. Until then it keeps the rows as the
// list would have them: rows that sort alike in the order they came, a changed row after the
// rows it does not sort before, the selection through it all. Meanwhile the panel measures as
// it would with the list (the saved layout records a hidden panel's smallest size).
TEST_F(OpenedDocumentsTest, AHiddenPanelKeepsItsRowsAsTheListWould)
{
    prg->interfaceSettings->OpenedFilesSortBy = static_cast<int32_t>(kParser | kAscending);
    auto *lazyDock = new PanelDock(QStringLiteral("Lazy"), form.get());
    lazyDock->hide();
    auto *eagerDock = new QDockWidget(QStringLiteral("Eager"), form.get());
    OpenedDocumentsPanel lazy(lazyDock, {});
    OpenedDocumentsPanel eager(eagerDock, {});
    EXPECT_EQ(lazyDock->findChild<QTreeWidget *>(), nullptr);
    EXPECT_EQ(lazyDock->minimumSizeHint(), eagerDock->minimumSizeHint());
    EXPECT_EQ(lazyDock->sizeHint(), eagerDock->sizeHint());

    fileinfoclass *c = open("c.html", "<p>c</p>\n");
    fileinfoclass *style = open("s.css", "p { color: red }\n");
    fileinfoclass *a = open("a.html", "<p>a</p>\n");
    fileinfoclass *b = open("b.html", "<p>b</p>\n");
    const auto both = [&](auto step) {
        step(lazy);
        step(eager);
        EXPECT_EQ(rowNames(lazy), rowNames(eager));
    };
    for (fileinfoclass *document : {c, style, a, b})
        both([&](OpenedDocumentsPanel &panel) {
            panel.updateOpenedListDocument(document, OpenedDocumentsPanel::kUpdate |
                                                         OpenedDocumentsPanel::kSort);
        });
    both([&](OpenedDocumentsPanel &panel) { panel.selectRowOf(c); });
    both([&](OpenedDocumentsPanel &panel) {
        panel.updateOpenedListDocument(c, OpenedDocumentsPanel::kUpdate |
                                              OpenedDocumentsPanel::kSort);
    });
    both([&](OpenedDocumentsPanel &panel) {
        panel.updateOpenedListDocument(a, OpenedDocumentsPanel::kRemove);
    });
    EXPECT_EQ(lazy.rowDocuments(), (QList<fileinfoclass *>{style, b, c}));
    // Without a selection a sort leaves none, whichever row was current.
    both([&](OpenedDocumentsPanel &panel) { panel.selectRowOf(a); });
    both([&](OpenedDocumentsPanel &panel) { panel.sortOpenedListView(-1, 0); });
    both([&](OpenedDocumentsPanel &panel) { panel.selectRowOf(style); });
    // Refresh makes the rows again from the open documents, shown or not.
    both([&](OpenedDocumentsPanel &panel) { panel.rebuildOpenedListView(1); });
    both([&](OpenedDocumentsPanel &panel) { panel.selectRowOf(style); });
    EXPECT_EQ(lazyDock->findChild<QTreeWidget *>(), nullptr);

    lazyDock->setVisible(true);
    QWidget *list = lazyDock->widget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("OpenedListView"));
    EXPECT_EQ(lazyDock->findChildren<QTreeView *>().size(), 1) << "the stand-in went";
    EXPECT_EQ(rowNames(lazy), rowNames(eager));
    both([&](OpenedDocumentsPanel &panel) {
        panel.updateOpenedListDocument(style, OpenedDocumentsPanel::kRemove);
    });
    EXPECT_EQ(lazy.list()->currentItem()->text(0), eager.list()->currentItem()->text(0));
    both([&](OpenedDocumentsPanel &panel) { panel.selectRowOf(b); });
}
