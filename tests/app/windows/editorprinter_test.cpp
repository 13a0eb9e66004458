/*
 * Tests printing from the editor at four levels: the text form of PrinterSettings, the filling in
 * of header and footer templates, the program's printer with settings kept in the registry, and
 * whole print runs into a PDF file. The tests that create a prgclass share one registry value, so
 * each first writes a known text there and only then starts the program. The PDF tests read their
 * output back through the external tools pdftotext and pdfinfo.
 */
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/volatileclass.h"
#include "app/windows/editorprinter.h"
#include "foundation/errorstorew.h"
#include "foundation/qvregistryexw.h"

#include <QProcess>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

constexpr std::u16string_view kOptionsKey = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Options";

// Called after the program has worked on the value, to see what it left in the registry.
QString storedPrinterOptions()
{
    StrStoreW text;
    readRegistryString(u"PrinterOptionsV1101", text, false, RegistryRoot::CurrentUser, kOptionsKey);
    return toQString(text);
}

// A failed ASSERT_TRUE leaves only this helper: the calling test is marked as failed but runs on.
void storePrinterOptions(const char16_t *text)
{
    ASSERT_TRUE(
        writeRegistryString(u"PrinterOptionsV1101", text, RegistryRoot::CurrentUser, kOptionsKey));
}

// The text of one page of a PDF file; empty when pdftotext cannot read it.
QString pdfPageText(const QString &file, int page)
{
    QProcess reader;
    // First and last page get the same number, so one page is converted; the closing "-" sends the
    // text to standard output.
    reader.start(QStringLiteral("pdftotext"),
                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                  QString::number(page), file, QStringLiteral("-")});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without the tool fails the text checks.
    if (!reader.waitForFinished() || reader.exitCode() != 0)
        return QString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Gives -1, which no real page count equals, when pdfinfo cannot run, fails or prints no "Pages:"
// line.
int pdfPageCount(const QString &file)
{
    QProcess reader;
    reader.start(QStringLiteral("pdfinfo"), {file});
    if (!reader.waitForFinished() || reader.exitCode() != 0)
        return -1;
    for (const QString &line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n')) {
        // The label is six characters long: "Pages:   3" leaves "   3", which is trimmed and read
        // as 3.
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

} // namespace

TEST(PrinterSettings, DefaultsAndTheirText)
{
    const PrinterSettings defaults;
    EXPECT_EQ(defaults.footer,
              QStringList{QStringLiteral("Page [Page] of [PagesCount] - [Title]")});
    EXPECT_TRUE(defaults.header.isEmpty());
    EXPECT_EQ(defaults.margins, QMarginsF(0.5, 0.5, 0.5, 0.5));
    EXPECT_EQ(defaults.unit, QPageLayout::Inch);

    PrinterSettings changed;
    changed.margins = QMarginsF(10, 12.5, 10, 20);
    changed.unit = QPageLayout::Millimeter;
    changed.orientation = QPageLayout::Landscape;
    changed.pageSizePoints = QSize(595, 842);
    changed.magnification = -2;
    changed.wrapMode = 0;
    // The empty second line and the empty footer are the hard cases: the header must come back
    // with two entries, and the footer with none instead of the default one.
    changed.header = {QStringLiteral("[Title]"), QString()};
    changed.footer = {};
    const std::optional<PrinterSettings> read = PrinterSettings::fromText(changed.toText());
    ASSERT_TRUE(read.has_value());
    // Comparing the texts covers whatever toText writes, without naming each field.
    EXPECT_EQ(read->toText(), changed.toText());
    EXPECT_EQ(read->header.size(), 2);
    EXPECT_TRUE(read->footer.isEmpty());
}

TEST(PrinterSettings, UnreadableTextsAreRefused)
{
    // Besides unknown words and keys there are well-formed numbers that are refused (a negative
    // margin, magnification 99, wrap mode 7, a page width of 0). In the last text the first line
    // is good, so one bad line refuses the whole.
    const char *texts[] = {
        "garbage",          "Unit=Furlong",       "Margins=1,2,3",      "Margins=a,b,c,d",
        "Margins=-1,0,0,0", "Orientation=Upside", "Magnification=99",   "WrapMode=7",
        "PageSize=0,10",    "Colour=Blue",        "Unit=Inch\n=Footer",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PrinterSettings::fromText(QString::fromUtf8(text)).has_value());
    }
}

TEST(PrintTemplate, FieldsAreFilledInOnce)
{
    struct Case
    {
        const char *line;
        const char *printed;
    };
    // The title itself contains "[Page]", which must stay as it is: inserted text is not searched
    // for fields again. Field names are case-sensitive, and unknown ones are printed unchanged.
    const Case cases[] = {
        {"Page [Page] of [PagesCount] - [Title]", "Page 2 of 7 - a [Page].htm"},
        {"[Page][Page]", "22"},
        {"[page] [Unknown]", "[page] [Unknown]"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(
            expandPrintTemplate(QString::fromUtf8(c.line), 2, 7, QStringLiteral("a [Page].htm")),
            QString::fromUtf8(c.printed));
    }
}

TEST(ProgramPrinter, CorruptStoredSettingsAreDroppedOnce)
{
    storePrinterOptions(u"Unit=Inch\nMargins=0.25,0.25,0.25,0.25\nFooter=[Title]");
    {
        prgclass program;
        EditorPrinter &printer = program.runtime->GetPrinter();
        EXPECT_EQ(printer.settings().margins, QMarginsF(0.25, 0.25, 0.25, 0.25));
        EXPECT_EQ(printer.settings().footer, QStringList{QStringLiteral("[Title]")});
        // The same object is handed out again, so settings applied through one call are seen by
        // the next.
        EXPECT_EQ(&program.runtime->GetPrinter(), &printer);
    }
    // The escape ends before the "n", which is no hex digit, so the text starts with character 1.
    storePrinterOptions(u"\x01not printer settings");
    {
        prgclass program;
        const PrinterSettings settings = program.runtime->GetPrinter().settings();
        EXPECT_EQ(settings.footer, PrinterSettings().footer);
        EXPECT_EQ(settings.margins, QMarginsF(0.5, 0.5, 0.5, 0.5));
        // The refused text is also gone from the registry, so a later start does not meet it
        // again.
        EXPECT_TRUE(storedPrinterOptions().isEmpty());
    }
}

TEST(ProgramPrinter, SavedSettingsComeBackUntilCleared)
{
    storePrinterOptions(u"");
    {
        prgclass program;
        program.runtime->savePrinterOptions(); // no printer yet: nothing is written
        EXPECT_TRUE(storedPrinterOptions().isEmpty());
        PrinterSettings settings = program.runtime->GetPrinter().settings();
        settings.header = {QStringLiteral("Header [Page]")};
        program.runtime->GetPrinter().applySettings(settings);
        program.runtime->savePrinterOptions();
    }
    {
        // A new program has only the registry to take the header from, which proves that the save
        // above went there.
        prgclass program;
        EXPECT_EQ(program.runtime->GetPrinter().settings().header,
                  QStringList{QStringLiteral("Header [Page]")});
        // With true the stored settings are dropped, although this program's printer still has the
        // header; the next program starts without one.
        program.runtime->savePrinterOptions(true);
    }
    prgclass program;
    EXPECT_TRUE(program.runtime->GetPrinter().settings().header.isEmpty());
    EXPECT_EQ(&program.runtime->GetPrintTask(), &program.runtime->GetPrintTask());
}

// The program's printer with its default settings, printing into a PDF file of its own.
class PdfPrinting : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(m_folder.isValid());
        // Must come before the program is created: the empty text gives the default settings,
        // whose footer the tests look for.
        storePrinterOptions(u"");
        m_program = std::make_unique<prgclass>();
        EditorPrinter &printer = m_program->runtime->GetPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }

    EditorPrintTask &task() { return m_program->runtime->GetPrintTask(); }

    QTemporaryDir m_folder;
    // Built from m_folder, so it has to be declared after it. m_program stands last and is
    // destroyed first, while the folder still exists.
    const QString pdf = m_folder.filePath(QStringLiteral("printed.pdf"));
    std::unique_ptr<prgclass> m_program;
};

TEST_F(PdfPrinting, ThreePageDocumentWithItsFooters)
{
    QsciScintilla view;
    QString text;
    int lines = 0;
    int pages = 0;
    // Lines are added in steps shorter than a page until the text takes three pages.
    while (pages < 3 && lines < 2000) {
        // Adding 20 lines at a time keeps the count from jumping from 2 pages to 4; the limit of
        // 2000 lines ends the loop if it never grows.
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("Line %1 of the report\n").arg(++lines);
        view.setText(text);
        pages = task().countPages(view);
    }
    ASSERT_EQ(pages, 3);

    ErrorStoreW error;
    EXPECT_EQ(task().print(view, QStringLiteral("report.htm"), error), 3);
    EXPECT_EQ(pdfPageCount(pdf), 3);
    const QString first = pdfPageText(pdf, 1);
    const QString last = pdfPageText(pdf, 3);
    EXPECT_TRUE(first.contains(QStringLiteral("Line 1 of the report"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1 of 3 - report.htm"))) << first.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Page 3 of 3 - report.htm"))) << last.toStdString();
    // After the loop, lines holds the number of the last line added, so this shows that the end of
    // the text was printed.
    EXPECT_TRUE(last.contains(QStringLiteral("Line %1 of the report").arg(lines)));
}

// A document without text still gives one page, not zero, and the total in its footer agrees.
TEST_F(PdfPrinting, EmptyDocumentPrintsOnePageWithItsFooter)
{
    QsciScintilla view;
    ErrorStoreW error;
    EXPECT_EQ(task().print(view, QStringLiteral("empty.htm"), error), 1);
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("Page 1 of 1 - empty.htm")));
}
