#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class EditorView;
class Exception;
class TVYXQEForm;

// Printing and print preview of the text of the focused editor view (a document, a scratch
// pad, the message pane or the structure view), the print options, page set-up and printer
// set-up, on the program's one printer.
class PrintCommands
{
public:
    // PrintFlags of the preferences.
    static constexpr uint32_t kPrintLineNumbers = 0x1;
    static constexpr uint32_t kPrintHiddenText = 0x2;
    static constexpr uint32_t kPrintSpecialChars = 0x10000;

    // What a view shows, for the job's title.
    enum class PrintedText { Document, ScratchPad1, ScratchPad2, MessagePane, Structure, Other };
    // The title of a print job: the name ("" when none applies) and " - Tessaline Pro".
    static std::u16string printTitle(PrintedText kind, std::u16string_view name);

    explicit PrintCommands(TVYXQEForm &form) : m_form(form) {}
    PrintCommands(const PrintCommands &) = delete;
    PrintCommands &operator=(const PrintCommands &) = delete;

    void bind();

    void FilePrintClick();
    void FilePrintPreviewClick();
    void FilePrintOptionsSubmenuPopup();
    void FilePageSetupClick();
    void FilePrinterSetupClick();
    // Flips one PrintFlags bit.
    void togglePrintFlag(uint32_t bit);
    // The job's title for the view, given to the printer; the options follow PrintFlags.
    QString PreparePrintTask(EditorView &view);

private:
    struct Options
    {
        bool lineNumbers = true;
        bool hiddenText = true;
        bool specialChars = false;
    };
    enum class Failure { Print, Preview, PageSetup, PrinterSetup };

    // The focused control when it is an editor view, else null.
    EditorView *focusedView() const;
    // Prints the view's text on the printer as the options say; throws with the reason.
    void printView(EditorView &view, const QString &title);
    void report(Failure failure, const Exception &caught);

    TVYXQEForm &m_form;
    Options m_options;
};
