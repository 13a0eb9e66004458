/*
 * Runs validation and text tools as library jobs, on an open document or on the file named in the
 * runtime's dropFile, and brings the outcome back to the program. Both kinds of run take the same
 * path: create a job handle, set its code, options and input, run it, then use the separate result
 * handle that the run returns. Validation hands that result to the document, while a tool run may
 * build a new document record from it and swap that in for the old one. A successful validation
 * also remembers its file's path, which is how the last check can be repeated later without a
 * document.
 */
#include "model/documentjobs.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/toolsclass.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/tabinfoclass.h"

#include <string_view>

namespace {

// getFileName flags: the name shown, the name given to the library, the path of a real file.
constexpr uint32_t kShownName =
    fileinfoclass::kNamePath | fileinfoclass::kNameUrl | fileinfoclass::kNameShown;
constexpr uint32_t kLibraryName = fileinfoclass::kNameNoModifiedMark |
                                  fileinfoclass::kNameFinalUrl | fileinfoclass::kNameUrl |
                                  fileinfoclass::kNamePath;
constexpr uint32_t kFilePath = fileinfoclass::kNameNoUntitled | fileinfoclass::kNamePath;
// getInfo / setInfo type of the filter level.
constexpr int kInfoFilterLevel = 4;
// File kinds that choose the job code.
constexpr int32_t kKindCss = 11;
constexpr int32_t kKindJavaScript = 13;
// interfaceclass Flags3: beginner's messages.
constexpr uint32_t kFlags3BeginnerMode = 0x800;
// Option bits of flag word 2000 set for every check, for a named file and for a document.
constexpr uint32_t kOptionsFile[] = {vyx::kOptFileBit10, vyx::kOptFileBit800, vyx::kOptFileBit2};
// copyFrom flags of a tool's new record: keeping the view's place, or not.
constexpr uint32_t kCopyKeepingPlace = 7;
// Differs from kCopyKeepingPlace in one bit: 15 is 7 with 8 added.
constexpr uint32_t kCopy = 15;
// UpdateForFileInfoChange: into the list, caption refreshed, selection left to the caller.
constexpr uint32_t kReplaceFlags =
    tabinfoclass::kReplaceInList | tabinfoclass::kRefreshCaption | tabinfoclass::kKeepSelection;
// clearResults of a changed new record: views emptied, results tabs rebuilt.
constexpr uint32_t kClearChanged = 3;
// updateOpenedListDocument: remove.
constexpr uint32_t kOpenedListRemove = 2;
// Read from the result handle of a quoting job, not from the job handle, so it has a value only
// after the run.
constexpr int32_t kQuoteCount = vyx::kQuotedCount;

// Frees a library handle when the scope ends, whatever way it ends.
class HandleGuard
{
public:
    explicit HandleGuard(int32_t handle) : m_handle(handle) {}
    // Two guards holding the same number would free the handle twice, so copying is ruled out.
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    ~HandleGuard()
    {
        // Handle 0 counts as a real handle and is freed; a negative number means there is nothing
        // to free.
        if (m_handle >= 0)
            CheckedFreeHandle(m_handle, 0);
    }
    // The handle is someone else's to free now.
    void release() { m_handle = -1; }

private:
    int32_t m_handle;
};

// An empty piece adds nothing: with the name index.html the validation status reads "Validating
// index.html...", with an empty name "Validating ...".
StrStoreW joined(std::initializer_list<std::u16string_view> pieces)
{
    StrStoreW text;
    for (std::u16string_view piece : pieces)
        text.append(piece);
    return text;
}

void showStatus(bool quiet, const StrStoreW &text, uint32_t flags)
{
    if (quiet)
        return;
    if (MainWindowServices *mainWindow = mainWindowServices())
        mainWindow->ShowStatusText(text.getString(), flags);
}

// Null when there is no main window, so whatever uses it as an owner gets a null owner then.
QWidget *mainWindowWidget()
{
    MainWindowServices *mainWindow = mainWindowServices();
    return mainWindow != nullptr ? mainWindow->window() : nullptr;
}

// A result that is not null also proves that prg is not null, which RevalidateLastDocument relies
// on.
volatileclass *runtime()
{
    return prg != nullptr ? prg->runtime : nullptr;
}

// Returned by value, and empty when there is no runtime state. Drop-file runs take their path from
// here and not from a parameter, so the runtime's dropFile has to be set before they start.
StrStoreW dropFile()
{
    volatileclass *state = runtime();
    return state != nullptr ? state->dropFile : StrStoreW();
}

// The link check is tested first, so it gives ExtractLinks for a style sheet too; ValidateDocument
// then marks the source as a style sheet separately. Without a document the kind is 0, which ends
// in ValidateHtml.
int32_t validationJobCode(fileinfoclass *document, int32_t level)
{
    if (level == kLevelLinkCheck)
        return static_cast<int32_t>(vyx::JobCode::ExtractLinks);
    const int32_t kind = document != nullptr ? document->getFileKind(3) : 0;
    if (kind == kKindCss)
        return static_cast<int32_t>(vyx::JobCode::ValidateCss);
    if (kind == kKindJavaScript)
        return static_cast<int32_t>(vyx::JobCode::ValidateJavaScript);
    return static_cast<int32_t>(vyx::JobCode::ValidateHtml);
}

// A style sheet: a document of that kind, or in drop-file mode a file named as one.
bool isStyleSheet(fileinfoclass *document, const StrStoreW &dropName)
{
    const int32_t kind =
        document != nullptr ? document->getFileKind(3) : getFileKindFromPath(dropName, nullptr, 0);
    return kind == kKindCss;
}

// Options and input of a validation job; false at the first call the library refuses.
bool setValidationInput(int32_t job, fileinfoclass *document, uint32_t flags)
{
    // Once a call is refused, ok stays false and the && skips the library calls after it, so a
    // later success cannot hide an earlier refusal.
    bool ok = true;
    auto setFlag = [&](int32_t id, uint32_t bit, bool on) {
        ok = ok && CheckedSetFlag(job, id, bit, on) >= 0;
    };
    if (flags & kValidateSet2002Bit32)
        setFlag(vyx::kJobOptions2, vyx::kOpt2Editor, true);
    if (flags & kValidateClear40000)
        setFlag(vyx::kJobOptions, vyx::kOpt40000, false);
    setFlag(vyx::kJobOptions, vyx::kOptAlways4000, true);
    setFlag(vyx::kJobOptions, vyx::kOptEditor8000, true);
    if (prg != nullptr && prg->interfaceSettings != nullptr &&
        (prg->interfaceSettings->Flags3 & kFlags3BeginnerMode))
        setFlag(vyx::kJobOptions, vyx::kOptBeginnerMode, true);
    // A dropped file is given to the job by path alone. An open document is sent as lines, with
    // the in-memory option set, so the check sees its current text; its name is then only a label.
    if (flags & kValidateDropFile) {
        ok = ok && CheckedSetStringW(job, vyx::kJobName, dropFile().getString()) >= 0;
        for (uint32_t bit : kOptionsFile)
            setFlag(vyx::kJobOptions, bit, true);
    } else if (document != nullptr) {
        ok = ok && sendDocumentLines(document->editDocument.get(), job, document);
        setFlag(vyx::kJobOptions, vyx::kOptDocumentInMemory, true);
        StrStoreW name;
        document->getFileName(name, kLibraryName);
        // Keeps the job from getting an empty name when the document has none to give.
        if (name.isEmpty())
            name.setString(u"Not Available");
        ok = ok && CheckedSetStringW(job, vyx::kJobName, name.getString()) >= 0;
    } else {
        // ValidateDocument turns this case away with -7 before any job exists; here it makes the
        // function fail for any other caller.
        ok = false;
    }
    if (flags & kValidateSetReloadAll)
        setFlag(vyx::kJobOptions, vyx::kOptReloadAll, true);
    return ok;
}

// Called only after a run that gave a result. A document that is not a real file leaves the stored
// path as it was: check a.html, then an untitled text, and RevalidateLastDocument still goes back
// to a.html.
void rememberValidatedFile(fileinfoclass *document, bool dropMode)
{
    if (prg == nullptr || prg->tools == nullptr)
        return;
    if (dropMode)
        prg->tools->LastValidateToolFile = dropFile();
    else if (document != nullptr && document->isRealFile())
        document->getFileName(prg->tools->LastValidateToolFile, kFilePath);
}

} // namespace

// Returns 0 when the job gave a result, whatever that result holds. Negative codes tell where it
// stopped: -7 no document outside drop-file mode, -1 no job handle, -2 job code, link source or
// level refused, -6 options or input refused, -3 the run failed.
int ValidateDocument(fileinfoclass *document, int32_t level, uint32_t flags)
{
    const bool dropMode = (flags & kValidateDropFile) != 0;
    const bool quiet = (flags & kValidateQuiet) != 0;
    if (!dropMode && document == nullptr)
        return -7;
    // In drop-file mode the document plays no part.
    fileinfoclass *source = dropMode ? nullptr : document;
    StrStoreW name = dropMode ? dropFile() : StrStoreW();
    if (source != nullptr)
        source->getFileName(name, kShownName);
    showStatus(quiet, joined({u"Validating ", name.view(), u"..."}),
               MainWindowServices::kStatusProgress);
    WindowControl busy(WindowControl::kScreenCursor, mainWindowWidget());
    busy.setBusyCursor();

    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    if (job < 0)
        return -1;
    // From here on each return frees the job, so the guard must come straight after the test of
    // the handle.
    HandleGuard jobGuard(job);
    if (source != nullptr)
        source->sendHttpHeaders(job);
    // The setup steps below record a refusal here instead of returning at once; the single test
    // before the run then stops the job.
    int code = 0;
    if (CheckedSetInteger(job, vyx::kJobCode, validationJobCode(source, level)) < 0)
        code = -2;
    if (code == 0 && level == kLevelLinkCheck && isStyleSheet(source, name) &&
        CheckedSetInteger(job, vyx::kJobLinkSource, vyx::kLinkSourceStyleSheet) < 0)
        code = -2;
    // The document's own level takes the place of the request only when it is 0 or more; otherwise
    // the requested value stays and goes through the same test below.
    if (source != nullptr && level == kLevelOfDocument) {
        const int32_t own = source->getInfo(kInfoFilterLevel);
        if (own >= 0)
            level = own;
    }
    // A negative level is not sent, which leaves the job's level untouched. An accepted level is
    // stored in the document before the run, so it stays there even if the run then fails.
    if (level >= 0) {
        if (CheckedSetInteger(job, vyx::kJobFilterLevel, level) < 0)
            code = -2;
        else if (source != nullptr)
            source->setInfo(level, kInfoFilterLevel);
    }
    if (code == 0 && !setValidationInput(job, source, flags))
        code = -6;
    if (code != 0)
        return code;

    const int32_t result = CheckedRunJob(mainWindowWidget(), editorConfigHandle(), job, 0);
    // Returning here leaves the validation handle the document already holds in place, and the
    // remembered path unchanged.
    if (result < 0) {
        showStatus(quiet, StrStoreW(u"Validation failed."), MainWindowServices::kStatusError);
        return -3;
    }
    rememberValidatedFile(source, dropMode);
    // No guard holds the result, so one of these two branches has to take it. A return added
    // between the run and this point would leak the handle.
    if (source != nullptr)
        source->setValidationHandle(result, 0); // the document owns it from now on
    else
        CheckedFreeHandle(result, 0);
    if (!quiet && !(flags & kValidateNoSummary))
        if (ResultsServices *results = resultsServices())
            results->ShowValidationSummary();
    if (source != nullptr)
        source->assignScheme();
    return 0;
}

// Returns 0 when a remembered path was found and the check was started, 1 when there was none and
// the user was told so.
int RevalidateLastDocument()
{
    volatileclass *state = runtime();
    if (state != nullptr && prg->tools != nullptr && !prg->tools->LastValidateToolFile.isEmpty()) {
        // Must come before the call, because ValidateDocument gets no document here and reads the
        // path from the runtime state.
        state->dropFile = prg->tools->LastValidateToolFile;
        ValidateDocument(nullptr, 0, kValidateDropFile);
        return 0;
    }
    if (MainWindowServices *mainWindow = mainWindowServices())
        mainWindow->ShowMessageBox(
            u"There is no previous document to validate. Please validate a document first.",
            u"Tessaline: No Previous Document", nullptr, u"Validate a document first.",
            MainWindowServices::kBoxInformation);
    return 1;
}

namespace {

// Decides two things in replaceByToolOutput: which copy flags the new record gets, and whether the
// editor's place is held and restored.
bool keepsViewPlace(int32_t jobCode)
{
    using vyx::JobCode;
    for (JobCode code :
         {JobCode::Lowercase, JobCode::Uppercase, JobCode::Template, JobCode::QuoteAttributes})
        if (jobCode == static_cast<int32_t>(code))
            return true;
    return false;
}

// Both job codes count, so the question about non-HTML documents and the code page detection apply
// with or without the dialog.
bool isTidy(int32_t jobCode)
{
    return jobCode == static_cast<int32_t>(vyx::JobCode::TidyWithDialog) ||
           jobCode == static_cast<int32_t>(vyx::JobCode::Tidy);
}

// Puts a new record holding the tool's output in the current record's place; the old one
// becomes its undo snapshot. The new record.
fileinfoclass *replaceByToolOutput(fileinfoclass *current, int32_t jobCode, int32_t result,
                                   const StrStoreW &toolName)
{
    // The order matters: the view's place is taken while the view still shows the old document,
    // the old record's data is copied before the tool's output is loaded over it, and the place is
    // restored only after the new record's tab is selected.
    MainWindowServices *mainWindow = mainWindowServices();
    auto *replacement = new fileinfoclass(current->filearray);
    const bool keepPlace = keepsViewPlace(jobCode);
    MainWindowServices::ViewPlace place;
    QObject *view = nullptr;
    // Becomes true only if the active view shows the document being replaced and the hold
    // succeeded; a view on another document is left where it is.
    bool placeHeld = false;
    if (keepPlace && mainWindow != nullptr) {
        view = mainWindow->ActiveEditorView();
        if (view != nullptr && mainWindow->documentOfView(view) == current->editDocument.get())
            placeHeld = mainWindow->holdViewPlace(view, place);
    }
    replacement->copyFrom(current, keepPlace ? kCopyKeepingPlace : kCopy);
    replacement->loadOutputDocument(result, 1);
    replacement->setUndoSnapshot(current, toolName.getString());
    replacement->setSaved(false);
    if (isTidy(jobCode))
        replacement->flags |= fileinfoclass::kDetectCodePageOnce;

    // Without tab bars the document list still takes the new record in the old one's place.
    PointerArrayManagerT<tabinfoclass> noBars;
    // Without runtime state or tab bars, bars points to the empty local set, so the update below
    // can still replace the record in the list.
    volatileclass *state = runtime();
    PointerArrayManagerT<tabinfoclass> *bars =
        state != nullptr && state->tabBars ? state->tabBars.get() : &noBars;
    // The list replacement throws for a record missing from the list; such a record is only
    // replaced in the tabs.
    PointerArrayManagerT<fileinfoclass> *list = replacement->filearray;
    const bool listed = list != nullptr && list->findPointer(current) >= 0;
    tabinfoclass::UpdateForFileInfoChange(bars, replacement, current, list,
                                          listed ? kReplaceFlags
                                                 : kReplaceFlags & ~tabinfoclass::kReplaceInList);
    replacement->assignScheme();
    if (mainWindow != nullptr) {
        // The update above was told to leave the selection alone, so the new record is selected
        // here, once the old one is off the opened list.
        mainWindow->updateOpenedListDocument(current, kOpenedListRemove);
        mainWindow->selectTab(nullptr, replacement, 0);
        if (placeHeld)
            mainWindow->restoreViewPlace(view, place);
    }
    return replacement;
}

// The cases are ordered: an error hides everything else, and "did not change anything" comes
// before the quoting count. The result handle must still be live, since the count is read from it.
StrStoreW toolStatusText(int code, bool changed, int32_t jobCode, int32_t result,
                         const StrStoreW &toolName)
{
    if (code < 0)
        return joined({toolName.view(), u" processing encountered an error."});
    if (!changed)
        return joined({toolName.view(), u" did not change anything."});
    if (jobCode == static_cast<int32_t>(vyx::JobCode::QuoteAttributes)) {
        // Falls back to 0 when the library does not offer the function.
        const int32_t count =
            vyxFn.VyxGetInteger2EZ != nullptr ? vyxFn.VyxGetInteger2EZ(result, kQuoteCount, 0) : 0;
        StrStoreW text;
        text.appendInt(count);
        text.append(u" attribute ");
        text.append(StrStoreW::plural(u"value", count));
        text.append(u" quoted or changed.");
        return text;
    }
    return joined({toolName.view(), u" processing completed successfully."});
}

} // namespace

// Returns 0 when the tool ran, also when it changed nothing, and 1 when the user declined.
// Negative codes: -5 no open document, -1 no job handle, -2 job code refused, -6 input refused, -3
// no result, -7 a result that carries the error flag.
int RunToolOnDocument(QWidget *owner, int32_t jobCode, uint32_t flags)
{
    const bool quiet = (flags & kToolQuiet) != 0;
    const bool dropMode = (flags & kToolDropFile) != 0;
    StrStoreW toolName;
    if (vyxFn.VyxGetString6W != nullptr)
        if (const char16_t *name = vyxFn.VyxGetString6W(vyx::kTableToolNames, jobCode))
            toolName.setString(name);
    showStatus(quiet, StrStoreW(u"Processing..."), MainWindowServices::kStatusProgress);
    MainWindowServices *mainWindow = mainWindowServices();
    fileinfoclass *current = mainWindow != nullptr ? mainWindow->GetCurrentFileInfo() : nullptr;
    // A dropped file needs no open document.
    if (current == nullptr && !dropMode)
        return -5;
    // Testing dropMode before current matters: current can be null here, but only in drop-file
    // mode.
    if (isTidy(jobCode) && !dropMode && !current->isHtmlKind()) {
        const int32_t answer = vyxFn.VyxDisplayMessage != nullptr
                                   ? vyxFn.VyxDisplayMessage(0, vyx::kMessageTidyNonHtml, 0)
                                   : 0;
        // Only the answer 1 goes on. If the message function is missing, the answer is 0 and the
        // document is left alone.
        if (answer != 1) {
            showStatus(quiet, StrStoreW(u"Processing not done."), MainWindowServices::kStatusError);
            return 1;
        }
    }
    WindowControl busy(WindowControl::kScreenCursor, mainWindowWidget());
    busy.setBusyCursor();
    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    if (job < 0)
        return -1;
    HandleGuard jobGuard(job);
    if (CheckedSetInteger(job, vyx::kJobCode, jobCode) < 0)
        return -2;
    if (current != nullptr)
        current->sendHttpHeaders(job);
    bool ok = true;
    if (!dropMode) {
        ok = sendDocumentLines(current->editDocument.get(), job, current);
        StrStoreW name;
        // A document without a real file has no path to give, so its URL is sent instead, or an
        // empty string when it has none.
        if (current->isRealFile()) {
            CheckedSetStringW(job, vyx::kJobName,
                              current->getFileName(name, kFilePath).getString());
        } else {
            const StrStoreW *url = current->getString(fileinfoclass::kStringUrl);
            CheckedSetStringW(job, vyx::kJobUrl, url != nullptr ? url->getString() : u"");
        }
    } else {
        ok = CheckedSetStringW(job, vyx::kJobName, dropFile().getString()) >= 0;
        for (uint32_t bit : kOptionsFile)
            ok = ok && CheckedSetFlag(job, vyx::kJobOptions, bit, true) >= 0;
    }
    if (!ok)
        return -6;
    const int32_t result =
        CheckedRunJob(owner != nullptr ? owner : mainWindowWidget(), editorConfigHandle(), job, 0);
    if (result < 0) {
        showStatus(quiet, StrStoreW(u"Processing not done."), MainWindowServices::kStatusError);
        return -3;
    }
    // Unlike in ValidateDocument, the result stays with this function. It is freed on return,
    // after the new record has loaded its output and the status text has read its count.
    HandleGuard resultGuard(result);
    if (jobCode == static_cast<int32_t>(vyx::JobCode::Convert) && dropMode && prg != nullptr &&
        prg->tools != nullptr)
        prg->tools->LastToolFile = dropFile();

    // Stays null unless the caller asked for replacement, a document is open, and the result has
    // output that differs from the input.
    fileinfoclass *replacement = nullptr;
    if ((flags & kToolReplaceDocument) && current != nullptr &&
        !CheckedGetFlag(result, vyx::kResultToolFlags, vyx::kToolNoOutputBit) &&
        !CheckedGetFlag(result, vyx::kResultToolFlags, vyx::kToolUnchangedBit))
        replacement = replaceByToolOutput(current, jobCode, result, toolName);

    int code = 0;
    // Stays false after an error, so a replacement made from a result with the error flag does not
    // get its results cleared below.
    bool changed = false;
    if (CheckedGetFlag(result, vyx::kResultErrorFlags, vyx::kJobErrorBit))
        code = -7;
    if (code >= 0)
        changed = !CheckedGetFlag(result, vyx::kResultToolFlags, vyx::kToolUnchangedBit);
    // Needs both: a record that was really swapped in, and a run that changed something without an
    // error.
    if (replacement != nullptr && changed)
        replacement->clearResults(kClearChanged);
    showStatus(quiet, toolStatusText(code, changed, jobCode, result, toolName),
               code < 0 ? MainWindowServices::kStatusError : MainWindowServices::kStatusProgress);
    return code;
}
