/*
 * Implements fakes for the main window, results, script, batch wizard, batch job and command queue
 * services. Each constructor registers its object, and the methods then append a line such as
 * GoToOffset(ptr,12,0) to calls and return a fixed or preset answer. documentOfView and
 * rowOfOffset only compute an answer and leave no line. Tests run real code against these objects
 * and compare the lines, so names, argument order and text form here are part of what tests
 * expect.
 */
#include "appfakes/recordingservices.h"

#include "app/addnewfiletabparmclass.h"

#include "foundation/strstorew.h"
#include "platform/utf.h"

#include <string_view>

namespace {

// Null prints as null and an empty text as nothing, so the two stay distinct in a line. Text is
// not quoted, and a comma inside it looks like a separator.
std::string arg(const char16_t *text)
{
    return text ? utf16ToUtf8(text) : std::string("null");
}

// Addresses differ between runs, so the line tells whether a pointer was given, not which one.
std::string arg(const void *pointer)
{
    return pointer ? "ptr" : "null";
}

std::string arg(bool value)
{
    return value ? "true" : "false";
}

// Flag words keep their unsigned value: 0x80000000 prints as 2147483648, not as a negative number.
std::string arg(uint32_t value)
{
    return std::to_string(value);
}

// Offsets of type int32_t arrive here too, so -1 prints as -1.
std::string arg(int value)
{
    return std::to_string(value);
}

// The arg overloads must stand above this template. Their parameters are built-in types and
// pointers to them, for which argument-dependent lookup finds nothing later.
template <class... Args>
void record(std::vector<std::string> &calls, std::string_view name, Args... args)
{
    std::string line(name);
    line += '(';
    // The fold below runs from left to right: each argument adds a comma unless it is the first,
    // then its text, then clears the flag. With no arguments the line is just the name and an
    // empty pair of brackets.
    bool first = true;
    ((line += (first ? "" : ","), line += arg(args), first = false), ...);
    line += ')';
    calls.push_back(std::move(line));
}

} // namespace

// The registration member does the work and keeps this object registered for its lifetime.
RecordingMainWindow::RecordingMainWindow() : m_registration(this)
{
}

void RecordingMainWindow::ToolsValidateClick()
{
    record(calls, "ToolsValidateClick");
}

// Leaves no line in calls, so code may look views up as often as it likes without changing the
// expected list. A view not entered in shown gives null.
EditDocument *RecordingMainWindow::documentOfView(QObject *view)
{
    auto found = shown.find(view);
    return found == shown.end() ? nullptr : found->second;
}

void RecordingMainWindow::showEditorSheet()
{
    record(calls, "showEditorSheet");
}

void RecordingMainWindow::cancelSelectionAndHighlights(QObject *view)
{
    record(calls, "cancelSelectionAndHighlights", static_cast<const void *>(view));
}

// Success depends on the view alone; the offset is not checked against any document.
bool RecordingMainWindow::GoToOffset(QObject *view, int32_t offset, uint32_t flags)
{
    record(calls, "GoToOffset", static_cast<const void *>(view), offset, flags);
    return view != nullptr;
}

void RecordingMainWindow::moveCursorTo(QObject *view, int32_t offset)
{
    record(calls, "moveCursorTo", static_cast<const void *>(view), offset);
}

void RecordingMainWindow::selectRange(QObject *view, int32_t start, int32_t end)
{
    record(calls, "selectRange", static_cast<const void *>(view), start, end);
}

void RecordingMainWindow::addHighlight(QObject *view, int32_t offset, int32_t length)
{
    record(calls, "addHighlight", static_cast<const void *>(view), offset, length);
}

int32_t RecordingMainWindow::rowOfOffset(QObject *view, int32_t offset)
{
    // Offsets before the first visible one have no row, and neither does a missing view.
    if (view == nullptr || offset < firstVisibleOffset)
        return -1;
    // Both offsets are rounded down to rows before the subtraction. With rowUnits 16 and
    // firstVisibleOffset 40, offset 48 gives 3 - 2 = row 1, where dividing the difference of 8
    // would give 0. rowUnits must not be zero.
    const int32_t row = offset / rowUnits - firstVisibleOffset / rowUnits;
    // Rows count from 0, so with four visible rows the last valid answer is 3.
    return row < visibleRows ? row : -1;
}

void RecordingMainWindow::repaintOffsetRow(QObject *view, int32_t offset)
{
    record(calls, "repaintOffsetRow", static_cast<const void *>(view), offset);
}

// The line omits the text; tests read it from clipboard, where null is stored as empty.
void RecordingMainWindow::setClipboardText(const char16_t *text)
{
    record(calls, "setClipboardText");
    clipboard = text != nullptr ? text : u"";
}

void RecordingMainWindow::beginDocumentLoad(EditDocument *document)
{
    record(calls, "beginDocumentLoad", static_cast<const void *>(document));
}

void RecordingMainWindow::endDocumentLoad(EditDocument *document)
{
    record(calls, "endDocumentLoad", static_cast<const void *>(document));
}

int RecordingMainWindow::AddNewFileTab(AddNewFileTabParmClass &request)
{
    // The request belongs to the caller and may change after the call, so three of its fields are
    // turned into text now.
    record(calls, "AddNewFileTab", request.fileName.getString(), request.codePage,
           request.openFlags);
    return addNewFileTabResult;
}

// The underscore keeps the parameter from hiding the record helper called in the body.
void RecordingMainWindow::OpenDownloadedDocument(fileinfoextraclass *record_)
{
    record(calls, "OpenDownloadedDocument", static_cast<const void *>(record_));
}

// The last two arguments are ignored and do not show in the line. The answer is fixed at -2, with
// no field to change it.
int RecordingMainWindow::OpenWebDocument(fileinfoextraclass *request, const char16_t *, uint32_t)
{
    record(calls, "OpenWebDocument", static_cast<const void *>(request));
    return -2;
}

// This query is recorded, unlike documentOfView, so expected lists must include it.
fileinfoclass *RecordingMainWindow::GetCurrentFileInfo()
{
    record(calls, "GetCurrentFileInfo");
    return currentDocument;
}

int RecordingMainWindow::ShowStatusText(const char16_t *text, uint32_t flags)
{
    record(calls, "ShowStatusText", text, flags);
    return 1;
}

// Returns at once with messageBoxResult, which plays the user's choice. Both texts are in the
// line, so a test can check the wording.
int RecordingMainWindow::ShowMessageBox(const char16_t *text, const char16_t *caption,
                                        QvTDInfo *extras, const char16_t *instruction,
                                        uint32_t flags)
{
    record(calls, "ShowMessageBox", text, caption, static_cast<const void *>(extras), instruction,
           flags);
    return messageBoxResult;
}

void RecordingMainWindow::UpdateInterface(uint32_t mask)
{
    record(calls, "UpdateInterface", mask);
}

void RecordingMainWindow::InvalidateDocumentViews(EditDocument *document)
{
    record(calls, "InvalidateDocumentViews", static_cast<const void *>(document));
}

void RecordingMainWindow::ClearEditorHighlights(EditDocument *document)
{
    record(calls, "ClearEditorHighlights", static_cast<const void *>(document));
}

void RecordingMainWindow::RefreshTitleAndView(uint32_t flags)
{
    record(calls, "RefreshTitleAndView", flags);
}

void RecordingMainWindow::UpdateViewButtons()
{
    record(calls, "UpdateViewButtons");
}

void RecordingMainWindow::selectTab(tabinfoclass *tabBar, fileinfoclass *document, uint32_t mode)
{
    record(calls, "selectTab", static_cast<const void *>(tabBar),
           static_cast<const void *>(document), mode);
}

void RecordingMainWindow::selectTabWithIndex(tabinfoclass *tabBar, int index, uint32_t mode)
{
    record(calls, "selectTabWithIndex", static_cast<const void *>(tabBar), index, mode);
}

void RecordingMainWindow::CheckForFileTimeChange(int delayOrMode)
{
    record(calls, "CheckForFileTimeChange", delayOrMode);
}

// No document is closed; the preset result alone tells the caller how it went.
int RecordingMainWindow::CloseALLFiles(uint32_t flags)
{
    record(calls, "CloseALLFiles", flags);
    return closeAllFilesResult;
}

void RecordingMainWindow::SaveLastOpenFiles(int flags)
{
    record(calls, "SaveLastOpenFiles", flags);
}

void RecordingMainWindow::SaveSearchHistories()
{
    record(calls, "SaveSearchHistories");
}

void RecordingMainWindow::SaveToolbarLayout(int flag)
{
    record(calls, "SaveToolbarLayout", flag);
}

void RecordingMainWindow::LoadToolbarLayout(int flag)
{
    record(calls, "LoadToolbarLayout", flag);
}

void RecordingMainWindow::DeleteRetiredDocuments()
{
    record(calls, "DeleteRetiredDocuments");
}

void RecordingMainWindow::RememberWindowPosition()
{
    record(calls, "RememberWindowPosition");
}

void RecordingMainWindow::updateOpenedListDocument(fileinfoclass *document, uint32_t flags)
{
    record(calls, "updateOpenedListDocument", static_cast<const void *>(document), flags);
}

void RecordingMainWindow::replaceOpenedListDocument(fileinfoclass *oldDocument,
                                                    fileinfoclass *newDocument)
{
    record(calls, "replaceOpenedListDocument", static_cast<const void *>(oldDocument),
           static_cast<const void *>(newDocument));
}

// The line shows whether flagWord was given. The word behind it is neither read nor changed, and
// bit is not set in it.
void RecordingMainWindow::ShowNotice(QWidget *owner, const char16_t *text, uint32_t *flagWord,
                                     uint32_t bit, uint32_t force)
{
    record(calls, "ShowNotice", static_cast<const void *>(owner), text,
           static_cast<const void *>(flagWord), bit, force);
}

// Keeps a running sum beside the lines, so a test can check that every increase was matched by a
// decrease.
void RecordingMainWindow::changeModalDialogCount(int delta)
{
    modalDialogCount += delta;
    record(calls, "changeModalDialogCount", delta);
}

void RecordingMainWindow::setTabChangeGuard(int guard, bool on)
{
    // The bool overload of arg applies to the second value, giving a line such as
    // setTabChangeGuard(2,true).
    record(calls, "setTabChangeGuard", guard, on);
}

RecordingResults::RecordingResults() : m_registration(this)
{
}

void RecordingResults::ShowValidationSummary()
{
    record(calls, "ShowValidationSummary");
}

// Shows nothing and answers 0 whatever was asked for.
int RecordingResults::ShowResultsPane(int show, uint32_t options)
{
    record(calls, "ShowResultsPane", show, options);
    return 0;
}

void RecordingResults::UpdateResultsTabsVisibility()
{
    record(calls, "UpdateResultsTabsVisibility");
}

// The parameter named arg hides the helpers of that name in this body only; record does its own
// lookup and still finds them.
void RecordingResults::RefreshResults(fileinfoclass *document, uint32_t flags, uint32_t arg)
{
    record(calls, "RefreshResults", static_cast<const void *>(document), flags, arg);
}

void RecordingResults::ValidateWithBatchWizard(uint32_t flags)
{
    record(calls, "ValidateWithBatchWizard", flags);
}

// No check is started, so later results have to be supplied by the test itself.
int RecordingResults::StartLinkCheck(uint32_t flags)
{
    record(calls, "StartLinkCheck", flags);
    return startLinkCheckResult;
}

void RecordingResults::UpdateLinkCheckButtons()
{
    record(calls, "UpdateLinkCheckButtons");
}

void RecordingResults::GoToNextMessage(uint32_t flags)
{
    record(calls, "GoToNextMessage", flags);
}

void RecordingResults::ShowNotAvailableMessage(uint32_t flags)
{
    record(calls, "ShowNotAvailableMessage", flags);
}

void RecordingResults::StoreLinksColumnFlags()
{
    record(calls, "StoreLinksColumnFlags");
}

void RecordingResults::ShowEditorOptions(uint32_t flags)
{
    record(calls, "ShowEditorOptions", flags);
}

void RecordingResults::OptionsEditorOptionsClick()
{
    record(calls, "OptionsEditorOptionsClick");
}

void RecordingResults::MaximizeWebBrowserPanel()
{
    record(calls, "MaximizeWebBrowserPanel");
}

void RecordingResults::OptionsHTMLConfigurationEditorClick()
{
    record(calls, "OptionsHTMLConfigurationEditorClick");
}

void RecordingResults::CheckForUpdates(uint32_t flags)
{
    record(calls, "CheckForUpdates", flags);
}

// Answers with messageViewShowed and leaves it set, so repeated calls get the same answer until
// the test changes it.
bool RecordingResults::clearResultViews(fileinfoclass *document)
{
    record(calls, "clearResultViews", static_cast<const void *>(document));
    return messageViewShowed;
}

int RecordingResults::updateResultTabs(fileinfoclass *document, uint32_t flags)
{
    record(calls, "updateResultTabs", static_cast<const void *>(document), flags);
    return updateResultTabsResult;
}

// Hands back the document it was given, so a caller that goes on with the result keeps working on
// the same one.
fileinfoclass *RecordingResults::updateTabCaption(fileinfoclass *document, uint32_t flags)
{
    record(calls, "updateTabCaption", static_cast<const void *>(document), flags);
    return document;
}

void RecordingResults::updateLinksTabImage(fileinfoclass *document, uint32_t flags)
{
    record(calls, "updateLinksTabImage", static_cast<const void *>(document), flags);
}

void RecordingResults::updateLinksResults(fileinfoclass *document, uint32_t flags)
{
    record(calls, "updateLinksResults", static_cast<const void *>(document), flags);
}

void RecordingResults::showMessageDetails(fileinfoclass *document, msginfoclass *message)
{
    record(calls, "showMessageDetails", static_cast<const void *>(document),
           static_cast<const void *>(message));
}

void RecordingResults::setMessageBookmarks(fileinfoclass *document)
{
    record(calls, "setMessageBookmarks", static_cast<const void *>(document));
}

// A null text is written as null and an empty one as nothing, so a test can tell which of the two
// was passed.
void RecordingResults::setMessagePaneText(const char16_t *text, uint32_t flags)
{
    record(calls, "setMessagePaneText", text, flags);
}

void RecordingResults::applyMaxLineLengthToParse(EditDocument *document, uint32_t options)
{
    record(calls, "applyMaxLineLengthToParse", static_cast<const void *>(document), options);
}

// Creates nothing: repeated calls return the same progressWindow pointer, which the test sets
// beforehand.
FetchProgressWindow *RecordingResults::createFetchProgressWindow()
{
    record(calls, "createFetchProgressWindow");
    return progressWindow;
}

RecordingScript::RecordingScript() : m_registration(this)
{
}

// The value is not examined; one preset code answers for whichever value is asked about.
uint8_t RecordingScript::typeCode(const VariableStore &value)
{
    record(calls, "typeCode", static_cast<const void *>(&value));
    return typeCodeResult;
}

// Shares textResult with getNumberText, so a test that needs different answers has to change it
// between the calls.
const StrStoreW *RecordingScript::text(const VariableStore &value)
{
    record(calls, "text", static_cast<const void *>(&value));
    return textResult;
}

// Arrays look empty, which agrees with arrayElement returning null for any index.
int RecordingScript::arrayCount(const VariableStore &value)
{
    record(calls, "arrayCount", static_cast<const void *>(&value));
    return 0;
}

VariableStore *RecordingScript::arrayElement(VariableStore &value, int index)
{
    record(calls, "arrayElement", static_cast<const void *>(&value), index);
    return nullptr;
}

// A negative foundIndex plays a missing key and leaves the caller's index untouched; otherwise
// index receives it. The index passed in is not part of the line.
bool RecordingScript::findKey(const VariableStore &value, int &index, const char16_t *key,
                              int keyLength)
{
    record(calls, "findKey", static_cast<const void *>(&value), key, keyLength);
    if (foundIndex < 0)
        return false;
    index = foundIndex;
    return true;
}

// The slot is not filled, so it holds after the call what it held before.
void RecordingScript::makeValue(OpaqueOwner<VariableStore> &slot)
{
    record(calls, "makeValue", static_cast<const void *>(&slot));
}

// Neither value changes. Both are references, so the line reads moveFrom(ptr,ptr) and cannot tell
// a move onto itself from any other.
void RecordingScript::moveFrom(VariableStore &destination, VariableStore &source)
{
    record(calls, "moveFrom", static_cast<const void *>(&destination),
           static_cast<const void *>(&source));
}

// Only the request is noted; the payload is not released here.
void RecordingScript::destructPayload(VariableStore &value)
{
    record(calls, "destructPayload", static_cast<const void *>(&value));
}

const StrStoreW *RecordingScript::getNumberText(VariableStore &value)
{
    record(calls, "getNumberText", static_cast<const void *>(&value));
    return textResult;
}

RecordingBatchWizard::RecordingBatchWizard() : m_registration(this)
{
}

// The new word replaces the old one as a whole; bits from earlier calls are not merged in.
void RecordingBatchWizard::setFlagWord(uint32_t value)
{
    record(calls, "setFlagWord", value);
    flags = value;
}

// The list file is not read, so any path will do and openListFileResult decides the outcome.
int RecordingBatchWizard::openListFile(const char16_t *listFile, int mode)
{
    record(calls, "openListFile", listFile, mode);
    return openListFileResult;
}

int RecordingBatchWizard::addCommandTarget(const char16_t *target)
{
    record(calls, "addCommandTarget", target);
    return 0;
}

// The option appears as its number, so reordering ListOption changes the expected lines.
void RecordingBatchWizard::setListOption(ListOption option, const char16_t *value)
{
    record(calls, "setListOption", static_cast<int>(option), value);
}

void RecordingBatchWizard::FileStartProcessingClick()
{
    record(calls, "FileStartProcessingClick");
}

void RecordingBatchWizard::OptionsWizardClick()
{
    record(calls, "OptionsWizardClick");
}

void RecordingBatchWizard::updateStatusBar(const char16_t *text, uint32_t bits)
{
    record(calls, "updateStatusBar", text, bits);
}

// Asks no one: querySaveResult plays the answer to the save question.
int RecordingBatchWizard::querySaveTargetList(QWidget *window)
{
    record(calls, "querySaveTargetList", static_cast<const void *>(window));
    return querySaveResult;
}

void RecordingBatchWizard::FileExitClick()
{
    record(calls, "FileExitClick");
}

void RecordingBatchWizard::stopForQuit()
{
    record(calls, "stopForQuit");
}

void RecordingBatchWizard::restoreWindow(uint32_t bits)
{
    record(calls, "restoreWindow", bits);
}

void RecordingBatchWizard::refreshWindowState()
{
    record(calls, "refreshWindowState");
}

void RecordingBatchWizard::saveRecentTargetLists()
{
    record(calls, "saveRecentTargetLists");
}

bool RecordingBatchWizard::isHelpAboutItem(const QObject *sender)
{
    record(calls, "isHelpAboutItem", static_cast<const void *>(sender));
    // The null test comes first because helpAboutItem may itself be null, and a null sender would
    // then count as a match.
    return sender != nullptr && sender == helpAboutItem;
}

RecordingBatchJob::RecordingBatchJob() : m_registration(this)
{
}

void RecordingBatchJob::addMessage(BatchWizardJobClass *job, int level, const char16_t *text,
                                   uint32_t flags)
{
    record(calls, "addMessage", static_cast<const void *>(job), level, text, flags);
}

// Level 1 is shown in any case; the other levels need verbose.
bool RecordingBatchJob::isMessageLevelShown(BatchWizardJobClass *job, int level)
{
    record(calls, "isMessageLevelShown", static_cast<const void *>(job), level);
    return level == 1 || verbose;
}

bool RecordingBatchJob::canLinkCheck(BatchWizardJobClass *job, EditorLinkStore_Main *link)
{
    record(calls, "canLinkCheck", static_cast<const void *>(job), static_cast<const void *>(link));
    return canLinkCheckResult;
}

// The folder is an output and is written only when there is an auth to return; otherwise the
// caller's text stays as it was. It does not appear in the line.
QvAuthStore *RecordingBatchJob::findAuthForUrl(BatchWizardJobClass *job, EditorLinkStore_Main *link,
                                               StrStoreW *folder)
{
    record(calls, "findAuthForUrl", static_cast<const void *>(job),
           static_cast<const void *>(link));
    if (auth != nullptr && folder != nullptr)
        *folder = authFolder;
    return auth;
}

void RecordingBatchJob::openFilesInEditor(BatchWizardJobClass *job)
{
    record(calls, "openFilesInEditor", static_cast<const void *>(job));
}

// Keeps a total as well, so a test can check the number without searching the lines.
void RecordingBatchJob::countRefusedMediaType(BatchWizardJobClass *job)
{
    record(calls, "countRefusedMediaType", static_cast<const void *>(job));
    ++refusedMediaTypes;
}

RecordingCommandQueue::RecordingCommandQueue() : m_registration(this)
{
}

// The command is neither queued nor run; a test that needs its effect has to carry it out itself.
void RecordingCommandQueue::postCommand(const char16_t *command, int mode)
{
    record(calls, "postCommand", command, mode);
}

// No quit event is sent, so the test goes on running and can check what came before.
void RecordingCommandQueue::postQuit()
{
    record(calls, "postQuit");
}
