#include "mainwindow/printcommands.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/modaldialog.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "app/windows/editorprinter.h"
#include "app/windows/windowplacement.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "platform/exception.h"

#include <QAction>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include <memory>
#include <optional>
#include <vector>

namespace {

bool started()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

// Raised for the time a print or preview command runs, also when it fails.
class PrintBusy
{
public:
    explicit PrintBusy(int &count) : m_count(count) { ++m_count; }
    PrintBusy(const PrintBusy &) = delete;
    PrintBusy &operator=(const PrintBusy &) = delete;
    ~PrintBusy() { --m_count; }

private:
    int &m_count;
};

// The view's look as printing needs it, given back at the end of the scope: line numbers
// print with the number margin, special symbols as the view shows white space and line ends.
class PrintLook
{
public:
    PrintLook(EditorView &view, bool lineNumbers, bool specialChars)
        : m_view(view), m_lineNumbers(view.lineNumbersVisible()),
          m_whitespace(view.whitespaceVisibility()), m_eol(view.eolVisibility())
    {
        if (lineNumbers != m_lineNumbers)
            m_view.setLineNumbersVisible(lineNumbers);
        if (!specialChars) {
            m_view.setWhitespaceVisibility(QsciScintilla::WsInvisible);
            m_view.setEolVisibility(false);
        }
    }
    PrintLook(const PrintLook &) = delete;
    PrintLook &operator=(const PrintLook &) = delete;
    ~PrintLook()
    {
        if (m_view.lineNumbersVisible() != m_lineNumbers)
            m_view.setLineNumbersVisible(m_lineNumbers);
        m_view.setWhitespaceVisibility(m_whitespace);
        m_view.setEolVisibility(m_eol);
    }

private:
    EditorView &m_view;
    bool m_lineNumbers;
    QsciScintilla::WhitespaceVisibility m_whitespace;
    bool m_eol;
};

bool hasHiddenLines(EditorView &view)
{
    return view.SendScintilla(QsciScintillaBase::SCI_GETALLLINESVISIBLE) == 0;
}

// The lines the view shows, without those folded away. With numbers each line starts with its
// own number: printing numbers the lines it prints, which would count the folded ones out.
std::vector<std::u16string> shownLines(EditorView &view, const EditDocument &document,
                                       bool numbers)
{
    const int32_t count = document.lineCount();
    const int width = int(std::to_string(count).size());
    std::vector<std::u16string> lines;
    for (int32_t line = 0; line < count; ++line) {
        if (!view.SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, line))
            continue;
        std::u16string text;
        if (numbers) {
            const std::string number = std::to_string(line + 1);
            text.assign(size_t(width) - number.size(), u' ');
            text.append(number.begin(), number.end());
            text += u"  ";
        }
        text += document.lineText(line);
        lines.push_back(std::move(text));
    }
    return lines;
}

} // namespace

std::u16string PrintCommands::printTitle(PrintedText kind, std::u16string_view name)
{
    std::u16string title;
    switch (kind) {
    case PrintedText::Document:
        title = name;
        break;
    case PrintedText::ScratchPad1:
        title = u"Scratch Pad 1";
        break;
    case PrintedText::ScratchPad2:
        title = u"Scratch Pad 2";
        break;
    case PrintedText::MessagePane:
        if (!name.empty())
            title = std::u16string(u"Message from ") + std::u16string(name);
        break;
    case PrintedText::Structure:
        if (!name.empty())
            title = std::u16string(u"Structure of ") + std::u16string(name);
        break;
    case PrintedText::Other:
        break;
    }
    if (!title.empty())
        title += u" - ";
    return title + u"Tessaline Pro";
}

void PrintCommands::bind()
{
    CommandRouter &router = m_form.router();
    router.route(ActionId::FilePrint, [this] { FilePrintClick(); });
    router.route(ActionId::GenericEditViewPrint, [this] { FilePrintClick(); });
    router.route(ActionId::FilePrintPreview, [this] { FilePrintPreviewClick(); });
    router.route(ActionId::FilePageSetup, [this] { FilePageSetupClick(); });
    router.route(ActionId::FilePrinterSetup, [this] { FilePrinterSetupClick(); });
    router.route(ActionId::FilePrintLineNumbers, [this] { togglePrintFlag(kPrintLineNumbers); });
    router.route(ActionId::FilePrintHiddenText, [this] { togglePrintFlag(kPrintHiddenText); });
    router.route(ActionId::FilePrintSpecialChars,
                 [this] { togglePrintFlag(kPrintSpecialChars); });
    m_form.commands().onAboutToShow(MenuId::FilePrintOptions, &m_form,
                                    [this] { FilePrintOptionsSubmenuPopup(); });
}

EditorView *PrintCommands::focusedView() const
{
    return qobject_cast<EditorView *>(m_form.focusWidget());
}

QString PrintCommands::PreparePrintTask(EditorView &view)
{
    PrintedText kind = PrintedText::Other;
    StrStoreW name;
    const EditViewContext &context = m_form.editorInstallation().context;
    const fileinfoclass *shown =
        findDocumentByEditDocument(prg->runtime->documents.get(), view.editDocument(), 1);
    if (shown != nullptr) {
        kind = PrintedText::Document;
        shown->getFileName(name, 0x10A);
    } else if (view.editDocument() != nullptr &&
               view.editDocument() == context.scratchPad1.get()) {
        kind = PrintedText::ScratchPad1;
    } else if (view.editDocument() != nullptr &&
               view.editDocument() == context.scratchPad2.get()) {
        kind = PrintedText::ScratchPad2;
    } else if (fileinfoclass *current = m_form.GetCurrentFileInfo()) {
        const QString object = view.objectName();
        if (object == QLatin1String("LMDResultsMessageEdit"))
            kind = PrintedText::MessagePane;
        else if (object.startsWith(QLatin1String("LMDStructureEdit")))
            kind = PrintedText::Structure;
        current->getFileName(name, 0x10A);
    }
    const uint32_t flags = prg->preferences->PrintFlags;
    m_options.lineNumbers = flags & kPrintLineNumbers;
    m_options.hiddenText = flags & kPrintHiddenText;
    m_options.specialChars = flags & kPrintSpecialChars;
    return QString::fromStdU16String(printTitle(kind, name.view()));
}

void PrintCommands::printView(EditorView &view, const QString &title)
{
    EditorPrintTask &task = prg->runtime->GetPrintTask();
    ErrorStoreW error;
    int pages = 0;
    const SciEditDocument *document = view.editDocument();
    if (!m_options.hiddenText && document != nullptr && !document->showsLongLinesInPieces() &&
        hasHiddenLines(view)) {
        auto copy = std::make_shared<SciEditDocument>();
        copy->setLines(shownLines(view, *document, m_options.lineNumbers));
        copy->setColourSchemeName(document->colourSchemeName());
        copy->setSyntaxSchemeName(document->syntaxSchemeName());
        EditorView printed;
        printed.setEditorFont(view.editorFont());
        printed.setEditDocument(copy);
        printed.setWhitespaceVisibility(view.whitespaceVisibility());
        printed.setEolVisibility(view.eolVisibility());
        PrintLook look(printed, false, m_options.specialChars);
        pages = task.print(printed, title, error);
    } else {
        PrintLook look(view, m_options.lineNumbers, m_options.specialChars);
        pages = task.print(view, title, error);
    }
    if (pages < 0) {
        const StrStoreW *message = error.getMessage();
        throw Exception(message != nullptr ? message->view() : std::u16string_view());
    }
}

void PrintCommands::FilePrintClick()
{
    EditorView *view = focusedView();
    if (!started() || view == nullptr)
        return;
    PrintBusy busy(m_form.printBusyCount);
    try {
        const QString title = PreparePrintTask(*view);
        prg->runtime->GetPrintTask();
        QPrintDialog dialog(&prg->runtime->GetPrinter(), &m_form);
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        if (RunModalDialog(dialog) == QDialog::Accepted)
            printView(*view, title);
    } catch (const Exception &caught) {
        report(Failure::Print, caught);
    }
}

void PrintCommands::FilePrintPreviewClick()
{
    EditorView *view = focusedView();
    if (!started() || view == nullptr)
        return;
    PrintBusy busy(m_form.printBusyCount);
    try {
        EditorPrinter &printer = prg->runtime->GetPrinter();
        const QString title = PreparePrintTask(*view);
        prg->runtime->GetPrintTask();
        QPrintPreviewDialog dialog(&printer, &m_form);
        dialog.setObjectName(QStringLiteral("PrintPreviewDialog"));
        // A failure inside the preview's paint call is kept and reported once it closed.
        std::optional<Exception> failed;
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter *) {
                             try {
                                 printView(*view, title);
                             } catch (const Exception &caught) {
                                 failed = caught;
                             }
                         });
        StrStoreExW &placement = prg->interfaceSettings->PrintPreviewFormPosition;
        RestoreFormPlacement(placement, &dialog);
        RunModalDialog(dialog);
        SaveFormPlacement(placement, &dialog, 0);
        if (failed)
            throw *failed;
    } catch (const Exception &caught) {
        report(Failure::Preview, caught);
    }
}

void PrintCommands::FilePrintOptionsSubmenuPopup()
{
    if (!isProgramRunning())
        return;
    const uint32_t flags = prg->preferences->PrintFlags;
    const std::pair<ActionId, uint32_t> items[] = {
        {ActionId::FilePrintLineNumbers, kPrintLineNumbers},
        {ActionId::FilePrintHiddenText, kPrintHiddenText},
        {ActionId::FilePrintSpecialChars, kPrintSpecialChars},
    };
    for (const auto &[id, bit] : items)
        m_form.commands().action(id)->setChecked(flags & bit);
}

void PrintCommands::togglePrintFlag(uint32_t bit)
{
    if (!isProgramRunning())
        return;
    prg->preferences->PrintFlags ^= bit;
    FilePrintOptionsSubmenuPopup();
}

void PrintCommands::FilePageSetupClick()
{
    if (!isProgramRunning())
        return;
    try {
        QPageSetupDialog dialog(&prg->runtime->GetPrinter(), &m_form);
        dialog.setObjectName(QStringLiteral("PageSetupDialog"));
        RunModalDialog(dialog);
    } catch (const Exception &caught) {
        report(Failure::PageSetup, caught);
    }
}

void PrintCommands::FilePrinterSetupClick()
{
    if (!isProgramRunning())
        return;
    try {
        QPrintDialog dialog(&prg->runtime->GetPrinter(), &m_form);
        dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
        dialog.setWindowTitle(QStringLiteral("Printer Setup"));
        RunModalDialog(dialog);
    } catch (const Exception &caught) {
        report(Failure::PrinterSetup, caught);
    }
}

void PrintCommands::report(Failure failure, const Exception &caught)
{
    struct Texts
    {
        const char16_t *text;
        const char16_t *caption;
        const char16_t *instruction;
    };
    static constexpr Texts kTexts[] = {
        {u"An error occurred while trying to print the document.", u"Tessaline: Printing Error",
         u"A printing error occurred."},
        {u"An error occurred while trying to preview the document.",
         u"Tessaline: Previewing Error", u"A previewing error occurred."},
        {u"An error occurred during page setup.", u"Tessaline: Page Setup Error",
         u"A page setup error occurred."},
        {u"An error occurred during printer setup.", u"Tessaline: Printer Setup Error",
         u"A printer setup error occurred."},
    };
    const Texts &texts = kTexts[static_cast<int>(failure)];
    QvTDInfo extras(&m_form);
    StrStoreW text(texts.text);
    // The printer object cannot be made here when no printer is set up: the same advice.
    if (AppendExceptionText(caught, text, &extras) &&
        caught.message().starts_with(u"volatileclass::GetPrinter(): printer error"))
        extras.SetInfoFooter(kNoPrinterAdvice, 0);
    TaskMessageBox(&m_form, text.getString(), texts.caption, MB_OK | MB_ICONERROR,
                   texts.instruction, &extras);
}
