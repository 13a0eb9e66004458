/*
 * Creates the editor's printer and print task on first demand and keeps both for later calls. The
 * task is built on the printer, so asking for it can create the printer too. Settings are kept as
 * text in one registry value of the current user, read when the printer is created and written by
 * savePrinterOptions.
 */
#include "app/volatileclass.h"

#include "app/qstringadapter.h"
#include "app/windows/editorprinter.h"
#include "foundation/qvregistryexw.h"
#include "platform/exception.h"

#include <new>

namespace {

constexpr std::u16string_view kOptionsKey = u"Software\\Brindlecote\\Tessaline v4\\Editor\\Options";
constexpr const char16_t *kPrinterOptionsValue = u"PrinterOptionsV1101";

void writePrinterOptions(const QString &text)
{
    writeRegistryString(kPrinterOptionsValue, toStrStoreW(text).getString(),
                        RegistryRoot::CurrentUser, kOptionsKey);
}

} // namespace

EditorPrinter &volatileclass::GetPrinter()
{
    if (printer)
        return *printer.get();
    auto made = std::make_unique<EditorPrinter>();
    StrStoreW stored;
    readRegistryString(kPrinterOptionsValue, stored, false, RegistryRoot::CurrentUser, kOptionsKey);
    // Clearing or dropping the settings writes empty text, which is skipped here the next time.
    if (!stored.isEmpty()) {
        if (const std::optional<PrinterSettings> settings =
                PrinterSettings::fromText(toQString(stored)))
            made->applySettings(*settings);
        else
            writePrinterOptions(QString()); // unreadable settings are dropped, once
    }
    // Until this check passes only made owns the printer; a throw destroys it and the next call
    // starts afresh.
    if (!made->isValid())
        throw Exception(u"volatileclass::GetPrinter(): printer error - can't get/create printer "
                        u"object - is a default printer available?");
    printer.adopt(made.release());
    return *printer.get();
}

EditorPrintTask &volatileclass::GetPrintTask()
{
    if (printTask)
        return *printTask.get();
    // Outside the try, so a printer error keeps its own text; only bad_alloc becomes the print
    // task message.
    EditorPrinter &boundPrinter = GetPrinter();
    try {
        printTask.adopt(new EditorPrintTask(boundPrinter));
    } catch (const std::bad_alloc &) {
        throw Exception(
            u"volatileclass::GetPrintTask(): print error - can't get/create print task object");
    }
    return *printTask.get();
}

void volatileclass::savePrinterOptions(bool clear)
{
    // Without a printer the stored text stays, even with clear set.
    if (!printer)
        return;
    writePrinterOptions(clear ? QString() : printer.get()->settings().toText());
}
