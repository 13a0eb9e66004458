/*
 * Saves and reads page set-up as text, and prints an editor's text with headers and footers filled
 * in from templates. The total page count goes into those templates but is known only after
 * layout, so a print goes over the text twice with the same painter: first a counting pass that
 * draws no page, in which formatPage notes the highest page number, then the real one. The print
 * task, a friend of the printer, sets the printer's title, page count and counting flag around
 * these passes.
 */
#include "app/windows/editorprinter.h"

#include "foundation/errorstorew.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <climits>

namespace {

constexpr struct
{
    QPageLayout::Unit unit;
    const char *name;
} kUnits[] = {
    {QPageLayout::Millimeter, "Millimeter"},
    {QPageLayout::Point, "Point"},
    {QPageLayout::Inch, "Inch"},
};

// Codes of the print task's failures, for the error record.
constexpr int kPrintCannotStart = 2024061501;
constexpr int kPrintFailed = 2024061502;

QString unitName(QPageLayout::Unit unit)
{
    for (const auto &known : kUnits) {
        if (known.unit == unit)
            return QString::fromLatin1(known.name);
    }
    return QStringLiteral("Inch");
}

std::optional<QPageLayout::Unit> unitNamed(const QString &name)
{
    for (const auto &known : kUnits) {
        if (name == QLatin1String(known.name))
            return known.unit;
    }
    return std::nullopt;
}

// A list of count numbers separated by commas, each within the limits.
std::optional<QList<double>> readNumbers(const QString &text, int count, double lowest,
                                         double highest)
{
    // Empty parts count too: "1,,2" has three parts, and its empty one then fails to parse.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return std::nullopt;
    QList<double> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const double number = part.toDouble(&ok); // QString reads numbers without the locale
        if (!ok || number < lowest || number > highest)
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

std::optional<int> readInteger(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

// The font of headers and footers; point sizes keep it the same on every device.
QFont templateFont()
{
    QFont font = QApplication::font();
    font.setPointSize(9);
    return font;
}

int templateLineHeight(QPainter &painter)
{
    // Measured for the device painted on, because pixels differ: 9 points are 75 pixels at 600
    // dots per inch but 12 at 96.
    return QFontMetrics(templateFont(), painter.device()).lineSpacing();
}

// Draws the lines one under the other, centred, from the top.
void drawTemplateLines(QPainter &painter, int top, const QRect &area, const QStringList &texts)
{
    const int lineHeight = templateLineHeight(painter);
    // The same painter also draws the editor's text, so its font and pen are put back afterwards.
    painter.save();
    painter.setFont(templateFont());
    painter.setPen(Qt::black);
    for (int i = 0; i < texts.size(); ++i)
        painter.drawText(QRect(area.left(), top + i * lineHeight, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, texts[i]);
    painter.restore();
}

} // namespace

QString PrinterSettings::toText() const
{
    QStringList lines;
    lines << QStringLiteral("Unit=") + unitName(unit);
    lines << QStringLiteral("Margins=%1,%2,%3,%4")
                 .arg(margins.left())
                 .arg(margins.top())
                 .arg(margins.right())
                 .arg(margins.bottom());
    lines << QStringLiteral("Orientation=") + (orientation == QPageLayout::Landscape
                                                   ? QStringLiteral("Landscape")
                                                   : QStringLiteral("Portrait"));
    // An unset size writes no line, and reading then leaves it unset, which keeps the printer's
    // default paper.
    if (!pageSizePoints.isEmpty())
        lines << QStringLiteral("PageSize=%1,%2")
                     .arg(pageSizePoints.width())
                     .arg(pageSizePoints.height());
    lines << QStringLiteral("Magnification=%1").arg(magnification);
    lines << QStringLiteral("WrapMode=%1").arg(wrapMode);
    for (const QString &line : header)
        lines << QStringLiteral("Header=") + line;
    for (const QString &line : footer)
        lines << QStringLiteral("Footer=") + line;
    return lines.join(QLatin1Char('\n'));
}

std::optional<PrinterSettings> PrinterSettings::fromText(const QString &text)
{
    PrinterSettings settings;
    // The struct starts with the default footer. Without clearing it, saved footer lines would be
    // added behind it, and a footer saved as empty would come back as the default.
    settings.footer.clear();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An empty line has no equals sign and is refused, so an empty text or a trailing line
        // break fails as a whole. The split is at the first sign: "Header=a=b" gives the value
        // "a=b".
        if (equals <= 0)
            return std::nullopt;
        const QString name = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (name == QLatin1String("Header")) {
            settings.header << value;
        } else if (name == QLatin1String("Footer")) {
            settings.footer << value;
        } else if (name == QLatin1String("Unit")) {
            const std::optional<QPageLayout::Unit> unit = unitNamed(value);
            if (!unit)
                return std::nullopt;
            settings.unit = *unit;
        } else if (name == QLatin1String("Margins")) {
            const auto numbers = readNumbers(value, 4, 0.0, 10000.0);
            if (!numbers)
                return std::nullopt;
            settings.margins =
                QMarginsF((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
        } else if (name == QLatin1String("Orientation")) {
            if (value != QLatin1String("Portrait") && value != QLatin1String("Landscape"))
                return std::nullopt;
            settings.orientation = value == QLatin1String("Landscape") ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait;
        } else if (name == QLatin1String("PageSize")) {
            // The lower limit of 1 refuses a zero size, which would otherwise read as no size at
            // all. Fractions are cut off below: 595.9 becomes 595.
            const auto numbers = readNumbers(value, 2, 1.0, 100000.0);
            if (!numbers)
                return std::nullopt;
            settings.pageSizePoints = QSize(int((*numbers)[0]), int((*numbers)[1]));
        } else if (name == QLatin1String("Magnification")) {
            const std::optional<int> number = readInteger(value, -20, 20);
            if (!number)
                return std::nullopt;
            settings.magnification = *number;
        } else if (name == QLatin1String("WrapMode")) {
            // applySettings casts this number to the enum unchecked, so the range is enforced
            // here.
            const std::optional<int> number =
                readInteger(value, QsciScintilla::WrapNone, QsciScintilla::WrapWhitespace);
            if (!number)
                return std::nullopt;
            settings.wrapMode = *number;
        } else {
            return std::nullopt;
        }
    }
    return settings;
}

QString expandPrintTemplate(const QString &line, int page, int pageCount, const QString &title)
{
    struct Field
    {
        QLatin1String name;
        QString value;
    };
    const Field fields[] = {
        {QLatin1String("[Page]"), QString::number(page)},
        {QLatin1String("[PagesCount]"), QString::number(pageCount)},
        {QLatin1String("[Title]"), title},
    };
    // One pass, so a title that holds a field name is printed as it is.
    QString out;
    for (qsizetype i = 0; i < line.size();) {
        const Field *found = nullptr;
        for (const Field &field : fields) {
            // The closing bracket keeps [Page] from matching the start of [PagesCount], so at most
            // one field fits at a position.
            if (QStringView(line).mid(i).startsWith(field.name))
                found = &field;
        }
        if (found) {
            // With the title "[Page]", the line "[Title]" puts out "[Page]" and moves on 7
            // characters, past the field; the inserted text is not scanned.
            out += found->value;
            i += found->name.size();
        } else {
            out += line[i++];
        }
    }
    return out;
}

EditorPrinter::EditorPrinter() : QsciPrinter(QPrinter::HighResolution)
{
    applySettings(PrinterSettings());
}

PrinterSettings EditorPrinter::settings() const
{
    PrinterSettings settings;
    const QPageLayout layout = pageLayout();
    settings.unit = m_unit;
    // The layout converts the margins into the unit last applied, so they come back in the unit
    // they were given in.
    settings.margins = layout.margins(m_unit);
    settings.orientation = layout.orientation();
    settings.pageSizePoints = layout.pageSize().sizePoints();
    settings.magnification = magnification();
    settings.wrapMode = wrapMode();
    settings.header = m_header;
    settings.footer = m_footer;
    return settings;
}

void EditorPrinter::applySettings(const PrinterSettings &settings)
{
    m_unit = settings.unit;
    // An empty size leaves the paper as it is. The fuzzy match lets a rounded size find its
    // standard paper, such as 594 by 842 points for A4, which is 595 by 842.
    if (!settings.pageSizePoints.isEmpty())
        setPageSize(QPageSize(settings.pageSizePoints, QString(), QPageSize::FuzzyMatch));
    setPageOrientation(settings.orientation);
    // Margins come after paper and orientation because Qt checks them against the page then in
    // force.
    setPageMargins(settings.margins, settings.unit);
    setMagnification(settings.magnification);
    setWrapMode(static_cast<QsciScintilla::WrapMode>(settings.wrapMode));
    m_header = settings.header;
    m_footer = settings.footer;
}

// QsciPrinter calls this for each page, with drawing false while it works out how much text fits.
// The area must shrink by the same amount either way, or the text would be laid out for a
// different space than it is drawn in.
void EditorPrinter::formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber)
{
    // Pages are counted here since printRange itself reports only success or failure.
    if (m_counting)
        m_pageCount = std::max(m_pageCount, pageNumber);
    // Filled-in values cannot change the layout: the heights depend on the number of template
    // lines alone, and a long title is not wrapped. So the counting pass can run before the total
    // is known.
    const auto expanded = [&](const QStringList &lines) {
        QStringList texts;
        for (const QString &line : lines)
            texts << expandPrintTemplate(line, pageNumber, m_pageCount, m_title);
        return texts;
    };
    // Half a line separates the header and the footer from the text.
    const int lineHeight = templateLineHeight(painter);
    if (!m_header.isEmpty()) {
        if (drawing)
            drawTemplateLines(painter, area.top(), area, expanded(m_header));
        // With a line height of 40, two header lines move the top down by 2 * 40 + 20 = 100.
        area.setTop(area.top() + lineHeight * int(m_header.size()) + lineHeight / 2);
    }
    if (!m_footer.isEmpty()) {
        // QRect's bottom is the last row inside, hence the + 1 below: in rows 0 to 999, one line
        // of 40 starts at 960 and ends at 999. The text's bottom then becomes 999 - 40 - 20 = 939.
        const int height = lineHeight * int(m_footer.size());
        if (drawing)
            drawTemplateLines(painter, area.bottom() + 1 - height, area, expanded(m_footer));
        area.setBottom(area.bottom() - height - lineHeight / 2);
    }
}

int EditorPrintTask::countPagesWith(QPainter &painter, QsciScintillaBase &view, int firstLine,
                                    int lastLine)
{
    // A page range past any text renders nothing: the pass only lays the pages out.
    const int fromPage = m_printer.fromPage();
    const int toPage = m_printer.toPage();
    m_printer.setFromTo(INT_MAX, INT_MAX);
    m_printer.m_counting = true;
    m_printer.m_pageCount = 0;
    m_printer.printRange(&view, painter, firstLine, lastLine);
    m_printer.m_counting = false;
    // The caller's page range must be back before the real pass, or that pass would print nothing
    // either.
    m_printer.setFromTo(fromPage, toPage);
    // An empty text still prints one page with its header and footer.
    return std::max(m_printer.m_pageCount, 1);
}

int EditorPrintTask::countPages(QsciScintillaBase &view, int firstLine, int lastLine)
{
    // Laid out on a PDF page of the printer's resolution and layout, so nothing is printed.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(m_printer.resolution());
    writer.setPageLayout(m_printer.pageLayout());
    // Declared last, the painter is destroyed first and so ends while the writer and its buffer
    // still exist.
    QPainter painter(&writer);
    return countPagesWith(painter, view, firstLine, lastLine);
}

int EditorPrintTask::print(QsciScintillaBase &view, const QString &title, ErrorStoreW &error,
                           int firstLine, int lastLine)
{
    QPainter painter;
    if (!painter.begin(&m_printer)) {
        error.setError(kPrintCannotStart, u"The printer could not start printing.");
        return -1;
    }
    m_printer.m_title = title;
    // Counting with the painter already open on the printer measures the text with the metrics it
    // is printed with.
    const int pages = countPagesWith(painter, view, firstLine, lastLine);
    // Counting leaves 0 in the printer for an empty text but returns at least 1; storing the
    // result makes the default footer read "Page 1 of 1".
    m_printer.m_pageCount = pages;
    bool printed = m_printer.printRange(&view, painter, firstLine, lastLine);
    // An empty text gives printRange nothing to print, which it reports as a failure; its single
    // page is drawn directly instead, on the whole page area. With text present, a failure stays a
    // failure.
    if (!printed && view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0) {
        QRect area(0, 0, m_printer.width(), m_printer.height());
        m_printer.formatPage(painter, true, area, 1);
        printed = true;
    }
    // Ending can fail too, so its result counts. It comes before the check so that a failed run is
    // also closed and its title cleared.
    const bool finished = painter.end();
    m_printer.m_title.clear();
    if (!printed || !finished) {
        error.setError(kPrintFailed, u"Printing failed.");
        return -1;
    }
    return pages;
}
