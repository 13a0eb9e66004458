#include "resultsfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "editor/editormarkers.h"
#include "editor/editorview.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "model/fileinfoclass.h"
#include "results/messagelistmodel.h"
#include "results/resultspane.h"
#include "results/resulttabs.h"
#include "results/validatecommands.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A page with one error (an unknown element) and one warning (an image without alt text).
const char kPage[] = "<!DOCTYPE html>\n"
                     "<html><head><title>t</title></head><body>\n"
                     "<p>fine</p>\n"
                     "<foo>x</foo>\n"
                     "<img src=\"a.png\">\n"
                     "</body></html>\n";

} // namespace

// The window as a newcomer first sees it: fresh settings, shown, one page open.
class FirstValidationTest : public ResultsWindowTest
{
protected:
    void SetUp() override
    {
        ResultsWindowTest::SetUp();
        form->resize(1200, 800);
        form->ApplyViewOptions(0);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    fileinfoclass *open(const QString &name, const QByteArray &text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        fileinfoclass *document = nullptr;
        AddNewFileTabParmClass request;
        assignQString(request.fileName, path);
        request.result = &document;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        return document;
    }
    QDockWidget *messageWindow() const
    {
        return form->findChild<QDockWidget *>(QStringLiteral("MessagePanelSPX"));
    }
    // Scintilla's markers on a line of the first editor (0-based).
    long markersOn(long line) const
    {
        return form->editView(0)->SendScintilla(QsciScintillaBase::SCI_MARKERGET, line);
    }

    QTemporaryDir folder;
};

// Regression: the first F6 showed the pane squeezed beside a wide Message Window, Grouped
// active with Main scrolled away and empty, no line coloured, and View > Windows > Results
// with its check mark inverted.
TEST_F(FirstValidationTest, PaneTabsAndLineColoursAreRightTheFirstTime)
{
    ASSERT_FALSE(prg->interfaceSettings->Flags40 & 0x400) << "fresh settings hide the results";
    ASSERT_FALSE(messageWindow()->isHidden()) << "fresh settings show the Message Window";
    open(QStringLiteral("page.html"), kPage);
    results->validateCommands().ToolsValidateClick();
    QApplication::processEvents();

    ResultsPane &pane = results->pane();
    QDockWidget *dock = form->resultsPanel();
    ASSERT_TRUE(pane.isPaneShown());
    EXPECT_GE(dock->height(), 150);
    EXPECT_GE(dock->width(), form->width() * 6 / 10) << "message " << messageWindow()->width();
    EXPECT_LE(messageWindow()->width(), form->width() * 3 / 10);
    EXPECT_TRUE(form->commands().action(ActionId::ViewResults)->isChecked());

    EXPECT_EQ(pane.activeSheet(), ResultsSheet::Main);
    const QTabBar *tabs = form->resultsPageControl()->tabBar();
    EXPECT_TRUE(tabs->tabRect(tabs->currentIndex()).intersects(tabs->rect()));
    EXPECT_GE(results->resultTabs().messageList(ResultsSheet::Main)->rowCount(), 2);

    EXPECT_TRUE(form->editView(0)->lineHighlighting());
    EXPECT_NE(markersOn(3) & (1L << 1), 0) << "the error line";
    EXPECT_NE(markersOn(4) & (1L << 2), 0) << "the warning line";
    EXPECT_EQ(markersOn(2) & 0xE, 0) << "a line without messages";

    // The item reads the pane's state whichever way it goes.
    form->commands().action(ActionId::ViewResults)->trigger();
    EXPECT_FALSE(pane.isPaneShown());
    EXPECT_FALSE(form->commands().action(ActionId::ViewResults)->isChecked());
}

// Regression: texts stayed after what they reported had ended.
TEST_F(FirstValidationTest, StatusAndResultTextsGoWhenTheirWorkEnds)
{
    prg->interfaceSettings->Flags40 |= 0x400; // the results shown
    form->ApplyViewOptions(0);
    fileinfoclass *page = open(QStringLiteral("page.html"), kPage);
    fileinfoclass *other = open(QStringLiteral("other.html"), "<!DOCTYPE html>\n<p>x\n");
    QLabel *placeholder = results->pane().sheet(ResultsSheet::Main)->findChild<QLabel *>(
        QStringLiteral("MessagesPanel"));
    ASSERT_NE(placeholder, nullptr);

    // Validate All ends with its "Validating ..." text gone, though the current document is
    // one that cannot be checked.
    fileinfoclass *notes = open(QStringLiteral("notes.txt"), "plain words\n");
    ASSERT_EQ(form->GetCurrentFileInfo(), notes);
    results->validateCommands().ToolsValidateAllClick();
    const QString status = form->statusBarItems().StatusTextStatusBarLabel->text();
    EXPECT_FALSE(status.startsWith(QStringLiteral("Validating"))) << status.toStdString();

    // The Message Window is cleared when another document is shown.
    form->selectTab(nullptr, page, 0);
    auto *messageText = messageWindow()->findChild<QPlainTextEdit *>();
    ASSERT_NE(messageText, nullptr);
    messageText->setPlainText(QStringLiteral("<img> lacks \"alt\" attribute\n---"));
    form->selectTab(nullptr, other, 0);
    EXPECT_FALSE(messageText->toPlainText().contains(QStringLiteral("alt")))
        << messageText->toPlainText().toStdString();

    // A document never validated asks for a validation, not "Validating...".
    placeholder->setText(QStringLiteral("Validating..."));
    form->selectTab(nullptr, notes, 0);
    EXPECT_EQ(placeholder->text(),
              QStringLiteral("You must first validate the document (F6 or click here) to see "
                             "the messages."));
}
