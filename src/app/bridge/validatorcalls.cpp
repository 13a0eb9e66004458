/*
 * Wraps calls into the validator library so that a negative result shows a message box and still
 * reaches the caller. A typical wrapper hands its vyxFn slot to callSlot and the result to
 * reported, which passes a failure bit to ReportValidatorCallFailure; that bit selects the text in
 * kFailureTexts. The library's configuration handle is kept in prg->runtime, and some functions
 * here only read it while others have it made when it is negative. The remaining functions put
 * together error texts or open the library's dialogs with a suitable owner window.
 */
#include "app/bridge/validatorcalls.h"

#include "app/services/batchwizardservices.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/services/resultsservices.h"
#include "app/ui/windowsystemservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "foundation/strstorew.h"
#include "platform/charclass.h"
#include "platform/exception.h"


#include <sys/stat.h>

namespace {

struct FailureText
{
    uint32_t bit;
    const char16_t *message;
    const char16_t *caption;
};

// Bit 0x1 is built from the configuration file's name; bit 0x10 may get the job's text.
constexpr FailureText kFailureTexts[] = {
    {kFailureConfigurationEditor, u"The Configuration Editor could not be opened.",
     u"Tessaline: Error Opening Configuration Editor"},
    {kFailureGetNewHandle, u"VyxGetNewHandle() or GetNewHandle() failed.",
     u"Tessaline: VyxGetNewHandle() Failed"},
    {kFailureSetInteger, u"VyxSetInteger() failed.", u"Tessaline: VyxSetInteger() Failed"},
    {kFailureRunJob, u"VyxRunJob() failed.", u"Tessaline: VyxRunJob() Failed"},
    {kFailureFreeHandle, u"VyxFreeHandle() failed.", u"Tessaline: VyxFreeHandle() Failed"},
    {kFailureSetString, u"VyxSetStringW() failed.", u"Tessaline: VyxSetStringW() Failed"},
    {kFailureGetFlag, u"VyxGetFlag() failed.", u"Tessaline: VyxGetFlag() Failed"},
    {kFailureSetFlag, u"VyxSetFlag() failed.", u"Tessaline: VyxSetFlag() Failed"},
    {kFailureSetString3, u"VyxSetString3() failed.", u"Tessaline: VyxSetString3() Failed"},
};

// Gives -1 without a program or runtime too, so callers need only one test for a negative handle.
int32_t storedConfigHandle()
{
    return (prg && prg->runtime) ? prg->runtime->configHandle : -1;
}

void configurationFileMessage(StrStoreW &message)
{
    message.setString(u"There was an error opening the configuration file \"");
    // Only the stored handle: making a new one here could fail and report again.
    const int32_t handle = storedConfigHandle();
    // Without a handle, a bound slot or a name, nothing is appended and the message shows an empty
    // pair of quotes.
    if (handle >= 0 && vyxFn.VyxGetStringW)
        if (const char16_t *file = vyxFn.VyxGetStringW(handle, vyx::kCfgFileName))
            message.append(file);
    message.append(
        u"\". The configuration could not be loaded.\n\nIf Tessaline was trying to load the "
        u"default configuration file (for example, at startup) then it may have tried to load an "
        u"incorrect or missing configuration file.\n\nMake sure that the configuration file "
        u"(with a full path) is specified in the 'Config File' page of the Validator Engine "
        u"Options.");
}

void supportFooter(QvTDInfo &extras)
{
    StrStoreW footer(u"Please <a href=\"");
    footer.append(kMakerWebServer);
    footer.append(u"/kelvarn/webemailform.php?s=Bug/Need+Assistance\">contact ");
    footer.append(kMakerName);
    footer.append(u"</a> if you believe that you've found a bug or need assistance.");
    extras.SetInfoFooter(footer.getString(), 0x2);
}

// A call through a slot that is bound; a missing slot counts as a failing call.
template <class Fn, class... Args> int32_t callSlot(Fn slot, Args... args)
{
    return slot ? slot(args...) : -1;
}

// Zero and positive results pass without a box. The job handle matters only with kFailureRunJob,
// the one bit whose message reads text from a job.
int32_t reported(int32_t result, uint32_t bit, int32_t jobHandle = -1)
{
    if (result < 0)
        ReportValidatorCallFailure(bit, jobHandle);
    return result;
}

intptr_t windowHandle(QWidget *window)
{
    return reinterpret_cast<intptr_t>(window);
}

} // namespace

int32_t CheckedGetNewHandle(int32_t kind)
{
    const int32_t handle = callSlot(vyxFn.VyxGetNewHandle, kind);
    if (handle >= 0)
        return handle;
    // This does not go through reported, which would hand on the library's own number: here a
    // result of -7 comes back as -1.
    ReportValidatorCallFailure(kFailureGetNewHandle, -1);
    return -1;
}

int32_t CheckedSetInteger(int32_t handle, int32_t id, int32_t value)
{
    return reported(callSlot(vyxFn.VyxSetInteger, handle, id, value), kFailureSetInteger);
}

int32_t CheckedRunJob(QWidget *owner, int32_t configHandle, int32_t jobHandle, int32_t flags)
{
    const int32_t result =
        callSlot(vyxFn.VyxRunJob, windowHandle(owner), configHandle, jobHandle, flags);
    // reported would show a box for any negative result, so the test is written out here to let
    // the two outcomes through. The job handle goes along so that the message can end with the
    // job's own error text.
    if (result < 0 && result != vyx::kRunJobOutcomeA && result != vyx::kRunJobOutcomeB)
        ReportValidatorCallFailure(kFailureRunJob, jobHandle);
    return result;
}

int32_t CheckedFreeHandle(int32_t handle, int32_t flags)
{
    if (handle < 0)
        return 0;
    return reported(callSlot(vyxFn.VyxFreeHandle, handle, flags), kFailureFreeHandle);
}

int32_t CheckedFreeHandleReset(int32_t *handle, int32_t flags)
{
    if (handle == nullptr || *handle < 0)
        return 0;
    // The stored handle is cleared even when freeing it failed and was reported, so a second call
    // returns 0 at the test above and never frees the same handle twice.
    const int32_t result = CheckedFreeHandle(*handle, flags);
    *handle = -1;
    return result;
}

int32_t CheckedSetStringW(int32_t handle, int32_t id, const char16_t *text)
{
    return reported(callSlot(vyxFn.VyxSetStringW, handle, id, text), kFailureSetString);
}

int32_t CheckedGetFlag(int32_t handle, int32_t id, uint32_t bit)
{
    return reported(callSlot(vyxFn.VyxGetFlag, handle, id, bit), kFailureGetFlag);
}

int32_t CheckedSetFlag(int32_t handle, int32_t id, uint32_t bit, bool on)
{
    return reported(callSlot(vyxFn.VyxSetFlag, handle, id, bit, on ? 1 : 0), kFailureSetFlag);
}

int32_t CheckedSetString3W(int32_t id, const char16_t *text)
{
    return reported(callSlot(vyxFn.VyxSetString3W, id, text), kFailureSetString3);
}

int32_t editorConfigHandle()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return -1;
    if (prg->runtime->configHandle >= 0)
        return prg->runtime->configHandle;
    if (prg->runtime->libraryModule == nullptr)
        return -1;
    try {
        // loadDLLConfig can throw. Callers of this function get -1 instead, whereas
        // OpenConfigurationEditor lets the same exception travel on to its caller.
        return prg->runtime->loadDLLConfig();
    } catch (const Exception &) {
        return -1;
    }
}

int32_t SetJobCodePage(int32_t jobHandle, int32_t codePage)
{
    if (jobHandle < 0)
        return jobHandle;
    // The result skips reported, so a refused code page shows no box and the caller has to look at
    // the return value.
    return callSlot(vyxFn.VyxSetInteger, jobHandle, vyx::kJobCodePage,
                    codePage < 0 ? -1 : codePage);
}

int ReportValidatorCallFailure(uint32_t bits, int32_t jobHandle)
{
    StrStoreW message, caption;
    QvTDInfo extras;
    supportFooter(extras);
    // This text comes first so that any bit found in the table below replaces it.
    if (bits & kFailureConfigurationFile) {
        configurationFileMessage(message);
        caption.setString(u"Tessaline: Error Opening Configuration File");
    }
    // Each matching row overwrites message and caption, so the last match wins: bits 0x14 set the
    // text for 0x4 and then replace it with the one for 0x10. That is the highest bit only because
    // the rows stand in rising order, which a new row must keep.
    for (const FailureText &f : kFailureTexts) {
        if (!(bits & f.bit))
            continue;
        message.setString(f.message);
        caption.setString(f.caption);
        // The job's text is added to this row's message only; with bits 0x30 the next row replaces
        // both.
        if (f.bit == kFailureRunJob && jobHandle >= 0 && vyxFn.VyxGetStringW) {
            const char16_t *why = vyxFn.VyxGetStringW(jobHandle, vyx::kJobErrorText);
            if (why && *why) {
                message.append(u"\n\n");
                message.append(why);
            }
        }
    }
    // Bits that match nothing, such as 0 or 0x400, leave the message empty and show no box.
    if (message.isEmpty())
        return 0;
    WindowSystemServices *windows = windowSystemServices();
    QWidget *active = windows != nullptr ? windows->activeWindow() : nullptr;
    MainWindowServices *mainWindow = mainWindowServices();
    // The main window shows the box only while it is itself the active window. When another window
    // is active, that one becomes the owner through TaskMessageBox, and with none active the owner
    // is null.
    if (mainWindow && active && mainWindow->window() == active)
        mainWindow->ShowMessageBox(message.getString(), caption.getString(), &extras, nullptr,
                                   MainWindowServices::kBoxError);
    else
        TaskMessageBox(active, message.getString(), caption.getString(),
                       MB_SETFOREGROUND | MB_ICONERROR, u"Function failure.", &extras);
    return 0;
}

int ReportFunctionError(int code, const char16_t *functionName, const char16_t *message)
{
    StrStoreW text(u"Tessaline error in function or function call for ");
    text.append(functionName ? functionName : u"");
    text.append(u"(): ");
    text.append(message ? message : u"");
    TaskMessageBox(nullptr, text.getString(), u"Tessaline Error", MB_SETFOREGROUND | MB_ICONERROR,
                   u"Error in function or function call.");
    // The code is handed back unchanged, so a caller can report and return in one statement, as
    // VyxError does.
    return code;
}

int VyxError(int code, const char16_t *functionName, int kind)
{
    if (kind == 1)
        return ReportFunctionError(code, functionName, u"NULL passed for needed parameter");
    // Any kind other than 1 is reported as an error of VyxError itself: the caller's function name
    // is dropped, but its code is still returned.
    return ReportFunctionError(code, u"VyxError",
                               u"internal error in VyxError(); an error generated another error");
}

bool AppendExceptionText(const Exception &caught, StrStoreW &text, QvTDInfo *extras)
{
    const std::u16string &message = caught.message();
    if (message.empty())
        return true;
    text.append(u"\n\nError: ");
    text.append(message);
    // The printer case is recognised by the message text alone, ignoring case, so rewording it
    // where it is thrown would lose the advice footer. The text has already been appended, and the
    // result is false even when extras is null.
    if (compareNoCase(message.c_str(), u"Invalid (or not set) default system printer") != 0)
        return true;
    if (extras)
        extras->SetInfoFooter(kNoPrinterAdvice, 0);
    return false;
}

int32_t OpenConfigurationEditor(int32_t mode, uint32_t ownerSelector)
{
    QWidget *owner = nullptr;
    // The Batch Wizard bit wins when both are set. A selected service that is absent leaves the
    // owner null; the main window is tried only when neither bit is set.
    if (ownerSelector & kOwnerBatchWizard) {
        if (BatchWizardServices *wizard = batchWizardServices())
            owner = wizard->window();
    } else if (ownerSelector & kOwnerDragDrop) {
        if (ResultsServices *results = resultsServices())
            owner = results->dragDropWindow();
    } else if (MainWindowServices *mainWindow = mainWindowServices()) {
        owner = mainWindow->window();
    }
    int32_t handle = storedConfigHandle();
    if (handle < 0) {
        // Without a runtime there is nothing to load the configuration with, and this is thrown
        // rather than shown in a box, so callers must be ready to catch.
        if (!prg || !prg->runtime)
            throw Exception(u"volatileclass::loadDLLConfig(): DLL missing or bad");
        handle = prg->runtime->loadDLLConfig();
    }
    const int32_t result =
        callSlot(vyxFn.VyxOpenConfigurationEditor, windowHandle(owner), handle, mode);
    return reported(result, kFailureConfigurationEditor);
}

bool OpenValidatorOptions(QWidget *owner, int32_t pageBits)
{
    // Raised for the call, and lowered again whatever way the call ends.
    struct ModalCount
    {
        // Fetched once, before the constructor body runs, so the destructor lowers the count on
        // the same object that was raised.
        MainWindowServices *window = mainWindowServices();
        ModalCount()
        {
            if (window)
                window->changeModalDialogCount(1);
        }
        ~ModalCount()
        {
            if (window)
                window->changeModalDialogCount(-1);
        }
    } modal;
    // The stored handle is passed as it is, -1 included, and none is made for this call. An
    // unbound slot gives -1, which is not 1, so the answer is false without a box.
    return callSlot(vyxFn.VyxOpenValidatorOptions, windowHandle(owner), storedConfigHandle(),
                    pageBits) == 1;
}

bool CheckLogFileExists(const char16_t *fileName)
{
    // Only a regular file is a log: a folder, a pipe or a device named as one would fail to
    // load or, read, never end.
    struct stat status = {};
    // The name is tested for null and empty before it is converted. stat follows symbolic links,
    // so a link to a regular file counts as a log.
    if (fileName && *fileName && ::stat(toQString(fileName).toUtf8().constData(), &status) == 0 &&
        S_ISREG(status.st_mode))
        return true;
    // Without a main window no notice appears, but the answer is still false.
    if (MainWindowServices *mainWindow = mainWindowServices())
        mainWindow->ShowMessageBox(
            u"There is currently no log file on disk.", u"Tessaline: No Log File On Disk", nullptr,
            u"No log file.", MainWindowServices::kBoxInformation | MainWindowServices::kBoxError);
    return false;
}
