#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QSize>
#include <QStringList>

#include <Qsci/qsciprinter.h>

#include <optional>

class ErrorStoreW;
class QsciScintillaBase;

// The printer's settings as they are kept between runs: one "Name=Value" line each, a
// header or footer line per "Header=" or "Footer=" line, in order. Numbers never depend
// on the locale.
struct PrinterSettings
{
    static constexpr const char16_t *kDefaultFooter = u"Page [Page] of [PagesCount] - [Title]";

    QPageLayout::Unit unit = QPageLayout::Inch;
    QMarginsF margins{0.5, 0.5, 0.5, 0.5}; // in unit
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSize pageSizePoints;  // empty: the printer's own default paper
    int magnification = 0; // points added to every font size
    int wrapMode = 1;      // QsciScintilla::WrapMode; words by default
    QStringList header;    // template lines; empty: no header
    QStringList footer = {QString::fromUtf16(kDefaultFooter)};

    QString toText() const;
    // Nothing when the text is not such a list (an unknown name or a value out of range).
    static std::optional<PrinterSettings> fromText(const QString &text);
};

// A template line with its fields filled in: [Page], [PagesCount] and [Title].
QString expandPrintTemplate(const QString &line, int page, int pageCount, const QString &title);

// The editor's printer: page set-up, margins, and the header and footer drawn from their
// templates on every page. Prints to a PDF file where no printer is installed.
class EditorPrinter : public QsciPrinter
{
public:
    EditorPrinter();
    EditorPrinter(const EditorPrinter &) = delete;
    EditorPrinter &operator=(const EditorPrinter &) = delete;

    PrinterSettings settings() const;
    void applySettings(const PrinterSettings &settings);

    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override;

private:
    friend class EditorPrintTask;

    QPageLayout::Unit m_unit = QPageLayout::Inch; // the unit the margins are kept in
    QStringList m_header;
    QStringList m_footer;
    QString m_title;         // of the document being printed
    int m_pageCount = 0;     // of the document being printed
    bool m_counting = false; // pages are being counted, not printed
};

// One print run of a view's text on the editor printer, header and footer included.
class EditorPrintTask
{
public:
    explicit EditorPrintTask(EditorPrinter &printer) : m_printer(printer) {}

    // The pages the view's text takes on the printer as it is set up; lines are 0-based,
    // lastLine -1 for the end.
    int countPages(QsciScintillaBase &view, int firstLine = 0, int lastLine = -1);
    // Prints the lines (within the printer's page range); the number of pages the text
    // takes, or -1 with the reason in error when printing could not start or failed.
    int print(QsciScintillaBase &view, const QString &title, ErrorStoreW &error, int firstLine = 0,
              int lastLine = -1);

private:
    int countPagesWith(QPainter &painter, QsciScintillaBase &view, int firstLine, int lastLine);

    EditorPrinter &m_printer; // not owned; outlives the task
};
