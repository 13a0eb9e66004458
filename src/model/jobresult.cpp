/*
 * Runs a library job on an edit document and replaces its lines with the job's output.
 * RunJobOnDocument fills a job handle, runs it and passes the result handle to
 * LoadJobResultIntoDocument, which copies encoding and lines. Both handles are freed before the
 * return, and an early failure frees the job handle if there is one.
 */
#include "model/jobresult.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/services/mainwindowservices.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"

#include <string>
#include <vector>

int LoadJobResultIntoDocument(EditDocument *document, fileinfoclass *record, int32_t result)
{
    if (document == nullptr)
        return 0;
    // Clearing comes first, so the early returns below leave an empty document.
    document->setLines({});
    if (vyxFn.VyxGetIntegerEZ == nullptr || vyxFn.VyxGetString2W == nullptr)
        return 0;
    const int32_t count = vyxFn.VyxGetIntegerEZ(result, vyx::kResultOutputLines);
    if (count < 0)
        return 0;
    const int32_t codePage = vyxFn.VyxGetIntegerEZ(result, vyx::kResultOutputCodePage);
    // A negative code page counts as not given, and then the byte-order mark is left alone too.
    if (codePage >= 0) {
        if (record)
            record->setCodePage(codePage, true);
        else
            document->setCodePage(codePage);
        const bool bom = vyxFn.VyxGetIntegerEZ(result, vyx::kResultOutputBom) != 0;
        if (record) {
            record->requestedBom = bom;
            record->actualBom = bom;
        }
        document->setByteOrderMark(bom);
    }
    std::vector<std::u16string> lines;
    int loaded = 1;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t *line = vyxFn.VyxGetString2W(result, vyx::kResultOutputLine, i);
        // A null line ends the copy: with a count of 5 and null at index 3, three lines are kept
        // and 0 is returned.
        if (line == nullptr) {
            loaded = 0;
            break;
        }
        lines.emplace_back(line);
    }
    // The new text is a replacement made by the tool, so the document counts as changed.
    document->setLines(lines);
    document->setModified(true);
    return loaded;
}

int RunJobOnDocument(QWidget *owner, EditDocument *document, const char16_t *fileName,
                     int32_t jobCode)
{
    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    if (job < 0)
        return -1;
    if (CheckedSetInteger(job, vyx::kJobCode, jobCode) < 0) {
        CheckedFreeHandle(job, 0);
        return -2;
    }
    // A line the library refuses shows in the job's own result.
    (void)sendDocumentLines(document, job, nullptr);
    if (fileName != nullptr)
        CheckedSetStringW(job, vyx::kJobName, fileName);
    if (owner == nullptr)
        if (MainWindowServices *mainWindow = mainWindowServices())
            owner = mainWindow->window();
    const int32_t result = CheckedRunJob(owner, editorConfigHandle(), job, 0);
    // A negative result is a failed run and not a handle, so only the job is freed.
    if (result < 0) {
        CheckedFreeHandle(job, 0);
        return -3;
    }
    LoadJobResultIntoDocument(document, nullptr, result);
    // Read while the result handle is still open; the output has been loaded even when this gives
    // -7.
    const int code = CheckedGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit) ? -7 : 0;
    CheckedFreeHandle(job, 0);
    CheckedFreeHandle(result, 0);
    return code;
}
