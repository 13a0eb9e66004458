/*
 * Prints from the main window through its real commands and checks what comes out. A fixture opens
 * a document of rows with predictable words, sends the printer's output to a PDF file and reads
 * the text back with pdftotext, while scripted dialogs answer the print and preview boxes. Task
 * dialogs, where a printing error would show, are recorded by the presenter. The tests cover
 * titles, footers, line numbers, hidden lines, a failing printer, the focus that printing needs,
 * the preview and the options menu.
 */
#include "mainwindowfixture.h"

#include "app/addnewfiletabparmclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/windows/editorprinter.h"
#include "appfakes/scripteddialogs.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/printcommands.h"
#include "model/fileinfoclass.h"
#include "support/tempfolder.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>

namespace {

using Printed = PrintCommands::PrintedText;

// Words without digits, so that digits in the printed text come from line numbers and footers.
std::string rowWords(int row)
{
    // Two letters count the rows in base 26: row 0 is "row aa", row 25 "row az" and row 26 "row
    // ba". The names start over after 676 rows.
    std::string words = "row ";
    words += char('a' + row / 26 % 26);
    words += char('a' + row % 26);
    return words;
}

class PrintTest : public MainWindowTest
{
protected:
    fileinfoclass *openRows(int rows)
    {
        // Line n of the document holds rowWords(n - 1), because rows count from 0 and printed line
        // numbers from 1.
        std::string text;
        for (int row = 0; row < rows; ++row)
            text += rowWords(row) + "\n";
        AddNewFileTabParmClass request;
        fileinfoclass *opened = nullptr;
        assignQString(request.fileName, QString::fromStdString(folder.write("rows.txt", text)));
        request.result = &opened;
        EXPECT_EQ(form->AddNewFileTab(request), 0);
        // The print commands act on the focused editor view and do nothing without one, so a test
        // that prints needs this focus.
        form->activeEditView->setFocus();
        return opened;
    }
    // The printer writes a PDF file; the print dialog is answered OK.
    void printTo(const std::string &pdf)
    {
        EditorPrinter &printer = prg->runtime->GetPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        // The answer is queued before the trigger, because the dialog opens while the action is
        // still running.
        dialogs.then([](QDialog &dialog) { dialog.done(QDialog::Accepted); });
        form->commands().action(ActionId::FilePrint)->trigger();
    }
    QString pdfText(const std::string &pdf)
    {
        QProcess reader;
        // The -layout option keeps a line number on the same text line as its row, which the
        // patterns in the tests rely on, and the final "-" sends the text to standard output. The
        // program must be installed, or the wait below fails.
        reader.start(QStringLiteral("pdftotext"),
                     {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")});
        EXPECT_TRUE(reader.waitForFinished(20000));
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    ScriptedDialogs dialogs;
    TempFolder folder;
};

} // namespace

TEST(PrintTitle, NamesWhatIsPrinted)
{
    struct Case
    {
        Printed kind;
        const char16_t *name;
        const char16_t *title;
    };
    // Scratch pads ignore the name they are given. A message pane without a name, and the kind
    // Other even with one, fall back to the program's name alone.
    const Case cases[] = {
        {Printed::Document, u"/home/u/index.html", u"/home/u/index.html - Tessaline Pro"},
        {Printed::ScratchPad1, u"", u"Scratch Pad 1 - Tessaline Pro"},
        {Printed::ScratchPad2, u"index.html", u"Scratch Pad 2 - Tessaline Pro"},
        {Printed::MessagePane, u"index.html", u"Message from index.html - Tessaline Pro"},
        {Printed::Structure, u"index.html", u"Structure of index.html - Tessaline Pro"},
        {Printed::MessagePane, u"", u"Tessaline Pro"},
        {Printed::Other, u"index.html", u"Tessaline Pro"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintCommands::printTitle(c.kind, c.name), c.title);
}

TEST_F(PrintTest, ThreePagesCarryTheirFooterAndLineNumbersWhenAsked)
{
    fileinfoclass *page = openRows(60);
    EditorPrintTask &task = prg->runtime->GetPrintTask();
    // As many rows as fill three pages on this printer and font.
    int rows = 60;
    // Rows are added ten at a time, the first pass adding rows 60 to 69, until the text reaches
    // three pages. The limit of 2000 ends the loop if the page count never gets there, and the
    // assertion after it catches that as well as a jump past three.
    while (task.countPages(*form->activeEditView) < 3 && rows < 2000) {
        rows += 10;
        std::string more;
        for (int row = rows - 10; row < rows; ++row)
            more += rowWords(row) + "\n";
        ASSERT_TRUE(page->editDocument->insertText(page->editDocument->charCount(),
                                                   QString::fromStdString(more).toStdU16String()));
    }
    ASSERT_EQ(task.countPages(*form->activeEditView), 3);

    prg->preferences->PrintFlags |= PrintCommands::kPrintLineNumbers;
    const std::string numbered = folder.file("numbered.pdf");
    printTo(numbered);
    EXPECT_EQ(dialogs.shown, std::vector<QString>{QStringLiteral("PrintDialog")});
    EXPECT_TRUE(presenter.dialogs.empty());
    // The count is back at zero once the print has ended, as it must be after a failure too.
    EXPECT_EQ(form->printBusyCount, 0);
    const QString title = QString::fromStdString(folder.file("rows.txt")) +
                          QStringLiteral(" - Tessaline Pro");
    const QString text = pdfText(numbered);
    for (int pageNumber = 1; pageNumber <= 3; ++pageNumber)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 3 - ").arg(pageNumber) + title))
            << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b42\\s+row bp"))));

    prg->preferences->PrintFlags &= ~PrintCommands::kPrintLineNumbers;
    const std::string plain = folder.file("plain.pdf");
    printTo(plain);
    const QString unnumbered = pdfText(plain);
    EXPECT_TRUE(unnumbered.contains(QStringLiteral("row bp")));
    // Only the rows' own lines count: the footer's file name may hold any digits.
    const QRegularExpression numberedRow(QStringLiteral("(?m)^\\s*\\d+\\s+row [a-z]{2}\\b"));
    EXPECT_FALSE(unnumbered.contains(numberedRow)) << unnumbered.toStdString();
    EXPECT_TRUE(form->activeEditView->lineNumbersVisible()) << "the view keeps its numbers";
}

TEST_F(PrintTest, FoldedLinesStayOutUnlessHiddenTextIsPrinted)
{
    openRows(30);
    EditorView &view = *form->activeEditView;
    view.SendScintilla(QsciScintillaBase::SCI_HIDELINES, 10, 19);
    prg->preferences->PrintFlags |= PrintCommands::kPrintLineNumbers;
    prg->preferences->PrintFlags &= ~PrintCommands::kPrintHiddenText;
    const std::string folded = folder.file("folded.pdf");
    printTo(folded);
    const QString text = pdfText(folded);
    EXPECT_TRUE(text.contains(QStringLiteral("row aj"))); // line 10, shown
    EXPECT_FALSE(text.contains(QStringLiteral("row ak")));
    EXPECT_FALSE(text.contains(QStringLiteral("row at")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b21\\s+row au"))))
        << "the lines keep their own numbers: " << text.toStdString();

    // The lines are still hidden in the view; the flag alone brings them back on paper.
    prg->preferences->PrintFlags |= PrintCommands::kPrintHiddenText;
    const std::string whole = folder.file("whole.pdf");
    printTo(whole);
    EXPECT_TRUE(pdfText(whole).contains(QStringLiteral("row ak")));
}

TEST_F(PrintTest, APrinterThatFailsSaysSoOnceAndFreesThePreview)
{
    openRows(5);
    // The folders in this path were never made, so the PDF file cannot be created and printing
    // fails after the print dialog was accepted.
    printTo(folder.file("missing/folder/out.pdf"));
    ASSERT_EQ(presenter.dialogs.size(), 1u);
    const TaskDialogRequest &box = presenter.dialogs[0];
    EXPECT_EQ(box.title, QStringLiteral("Tessaline: Printing Error"));
    EXPECT_EQ(box.instruction, QStringLiteral("A printing error occurred."));
    EXPECT_TRUE(box.content.startsWith(
        QStringLiteral("An error occurred while trying to print the document.\n\nError: ")))
        << box.content.toStdString();
    EXPECT_TRUE(box.footer.isEmpty());
    EXPECT_EQ(form->printBusyCount, 0);
}

TEST_F(PrintTest, NothingIsPrintedWithoutAnEditorViewFocused)
{
    openRows(5);
    // The document stays open and current; just the focus moves to the tab bar. Both commands must
    // then end quietly, with neither a dialog nor an error box.
    form->tabControl(0)->setFocus();
    form->commands().action(ActionId::FilePrint)->trigger();
    form->commands().action(ActionId::FilePrintPreview)->trigger();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(presenter.dialogs.empty());
}

TEST_F(PrintTest, PreviewShowsThePagesAndKeepsItsPlace)
{
    openRows(5);
    // The value -1 would remain if the callback never ran, so it cannot pass for a real count.
    int busyWhilePainting = -1;
    // This runs while the preview is open, the one moment when the busy count can be seen at 1.
    // Rejecting the dialog ends it, and its position must be stored all the same.
    dialogs.then([&](QDialog &dialog) {
        busyWhilePainting = form->printBusyCount;
        dialog.move(40, 50);
        dialog.reject();
    });
    form->commands().action(ActionId::FilePrintPreview)->trigger();
    EXPECT_EQ(dialogs.shown, std::vector<QString>{QStringLiteral("PrintPreviewDialog")});
    EXPECT_EQ(busyWhilePainting, 1);
    EXPECT_EQ(form->printBusyCount, 0);
    EXPECT_TRUE(presenter.dialogs.empty());
    EXPECT_FALSE(prg->interfaceSettings->PrintPreviewFormPosition.isEmpty());
}

TEST_F(PrintTest, OptionsMenuShowsAndFlipsThePrintFlags)
{
    prg->preferences->PrintFlags = PrintCommands::kPrintHiddenText;
    QMenu *options = form->commands().menu(MenuId::FilePrintOptions);
    // Emitting the signal stands in for opening the menu, which is when the check marks are taken
    // from the flags.
    emit options->aboutToShow();
    EXPECT_FALSE(form->commands().action(ActionId::FilePrintLineNumbers)->isChecked());
    EXPECT_TRUE(form->commands().action(ActionId::FilePrintHiddenText)->isChecked());
    form->commands().action(ActionId::FilePrintSpecialChars)->trigger();
    form->commands().action(ActionId::FilePrintHiddenText)->trigger();
    // From hidden text alone, one trigger sets special characters and the other clears hidden
    // text. Comparing the whole value also shows that no other flag was touched.
    EXPECT_EQ(prg->preferences->PrintFlags, PrintCommands::kPrintSpecialChars);
}
