// Copying a result's messages as XML to the clipboard (the results popup's "Copy as XML"):
// the document's export, with the text handed to the desktop's clipboard as the main window
// does, against the model's export of the same result alone (the library's XML lines read
// and joined). The page gives the library's cap of 20,000 messages. Turns alternate; medians
// are printed, then the ratio.
//
// Usage: messagescopy_bench [lines]   (default 7000 broken lines, three problems each)

#include "benchtiming.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/qstringadapter.h"
#include "appfakes/recordingservices.h"
#include "foundation/filestorew.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"

#include <QApplication>
#include <QClipboard>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 10;
constexpr uint32_t kExportAsXml = 0x1 | 0x2;

// The main window's clipboard, without the window.
class ClipboardWindow : public RecordingMainWindow
{
public:
    void setClipboardText(const char16_t *text) override
    {
        QGuiApplication::clipboard()->setText(toQString(text));
    }
    void takeClipboardText(QString text) override
    {
        QGuiApplication::clipboard()->setText(std::move(text));
    }
};

int32_t validatePage(int lines)
{
    fileinfoclass page(nullptr);
    std::vector<std::u16string> text = {u"<!DOCTYPE html>",
                                        u"<html><head><title>t</title></head><body>"};
    for (int i = 0; i < lines; ++i)
        text.push_back(u"<div><p bogus=\"" + std::u16string(1, u'a' + i % 26) +
                       u"\">caf\u00e9 &nosuch; text</p>");
    text.push_back(u"</body></html>");
    page.editDocument->setLines(text);
    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    CheckedSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
    if (!sendDocumentLines(page.editDocument.get(), job, &page))
        return -1;
    CheckedSetStringW(job, vyx::kJobName, u"bench.html");
    CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, true);
    const int32_t result = CheckedRunJob(nullptr, -1, job, 0);
    CheckedFreeHandle(job, 0);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    void *module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr || BindValidatorFunctions(module) != 0) {
        std::fprintf(stderr, "cannot load %s\n", VYX_LIBRARY_PATH);
        return 1;
    }
    const int32_t result = validatePage(lines);
    if (result < 0) {
        std::fprintf(stderr, "the validation failed (%d)\n", result);
        return 1;
    }
    ClipboardWindow window;
    fileinfoclass document(nullptr);
    document.setValidationHandle(result, 0);
    document.updateResults(fileinfoclass::kReadMessages);
    const uint32_t messages = document.messages->getInArray();

    std::vector<bench::Sample> copy, exportAlone;
    size_t copied = 0, exported = 0;
    auto copyTurn = [&] {
        copy.push_back(bench::measure([&] { document.exportMessagesText(kExportAsXml); }));
        copied = static_cast<size_t>(QGuiApplication::clipboard()->text().size());
    };
    auto exportTurn = [&] {
        exportAlone.push_back(bench::measure([&] {
            FileStoreW xml;
            StrStoreW text;
            document.getResultTextLines(&xml, result, 1);
            xml.joinLines(text, 7);
            exported = text.getLength();
        }));
    };
    // Which side goes first weighs on the times (the allocator's state after the other), so
    // the order alternates too.
    for (int turn = 0; turn < kTurns; ++turn) {
        if (turn % 2 == 0) {
            copyTurn();
            exportTurn();
        } else {
            exportTurn();
            copyTurn();
        }
    }
    std::printf("%u messages; %zu characters on the clipboard, %zu in the export\n", messages,
                copied, exported);
    bench::printMedians("copy as XML to the clipboard", copy);
    bench::printMedians("the model's XML export alone", exportAlone);
    std::printf("ratio (copy to clipboard / export alone): %.2f\n",
                bench::medianWall(copy) / bench::medianWall(exportAlone));
    return copied == exported && copied > 0 ? 0 : 1;
}
