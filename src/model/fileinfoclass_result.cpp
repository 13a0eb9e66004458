/*
 * Binds a validator result to a document record and reads counts, positions and texts from it.
 * setValidationHandle empties the old result, stores the new handle with the current library
 * generation and recounts the links; clearResults undoes this and resets the views. resultInteger,
 * linksInResult and messageCounter go through validationHandle(), so a handle from an earlier
 * library load reads as no result. Other code here feeds the document's lines and headers to a
 * job, and keeps the code page and modified state in step with the editor document.
 */
#include "model/fileinfoclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"
#include "foundation/filestorew.h"
#include "model/fileinfoextraclass.h"
#include "model/jobresult.h"
#include "model/modelsettings.h"
#include "model/msginfoclass.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::u16string numberedName(const char16_t *prefix, int32_t number)
{
    std::u16string name(prefix);
    // The digits are plain ASCII, so widening them one by one is enough: mark and 12 give mark12.
    for (char c : std::to_string(number))
        name += static_cast<char16_t>(c);
    return name;
}

} // namespace

// The handle counts only while the library load that issued it is current. Callers need to test
// only for a negative value, not for the generation.
int32_t fileinfoclass::validationHandle() const
{
    if (m_validationHandle < 0 || m_handleGeneration != validatorLibraryGeneration())
        return -1;
    return m_validationHandle;
}

// Takes over the handle. With bit 2 a live result already bound wins and the incoming handle is
// freed, so the caller must not go on using it.
int fileinfoclass::setValidationHandle(int32_t handle, uint32_t bindFlags)
{
    if (handle < 0)
        return 0;
    if ((bindFlags & 2) && validationHandle() >= 0) {
        CheckedFreeHandle(handle, 0);
        return 0;
    }
    // Must come before clearResults, which would free the very handle being bound.
    if (handle == validationHandle())
        return 0;
    // Has to run before the assignments below: it sets the handle to -1, the link count to 0 and
    // linkCheckDone to true.
    clearResults(1);
    m_validationHandle = handle;
    m_handleGeneration = validatorLibraryGeneration();
    linkCheckDone = false;
    // A negative answer is raised to 0 before the cast; -1 would otherwise become 4294967295
    // links.
    linkCount = static_cast<uint32_t>(std::max(0, linksInResult()));
    assignScheme();
    // Stays set until selectResultsTab has dealt with the new result.
    flags |= kResultsChanged;
    return 0;
}

// Bit 1 drops the result, bit 2 updates the result tabs, bit 4 is handed on to that update, bit 8
// forgets the handle without freeing it, and 0x10 leaves the tabs alone while the list showed
// another document.
int fileinfoclass::clearResults(uint32_t clearFlags)
{
    ResultsServices *results = resultsServices();
    // Which document the messages list showed before it was emptied.
    fileinfoclass *listShowed = results ? results->resultsListDocument() : nullptr;
    // Dropping and updating together imply bit 4, so 3 is treated as 7.
    if ((clearFlags & 3) == 3)
        clearFlags |= 4;
    if (clearFlags & 1) {
        // True only if results is set, which is why the pane call further down needs no null test.
        const bool messageViewEmptied = results != nullptr && results->clearResultViews(this);
        linkCheckDone = true;
        linkCount = 0;
        if (links) {
            IntStoreW &counters = links.get()->makeCounters();
            counters.resize(1, 0);
            counters[0] = 0;
        }
        if (messages)
            messages->setUnchanged(false);
        if (messageViewEmptied)
            results->setMessagePaneText(nullptr, 0);
        clearLineMarks(1);
        // With bit 8 the record merely lets go of the handle; a caller that still needs it must
        // have kept a copy.
        if (!(clearFlags & 8))
            freeValidationHandle();
        m_validationHandle = -1;
        // Without this, loadOutputDocument would take the released output document for a filled
        // one and return early.
        stateFlags &= ~kStateOutputFilled;
        releaseEditDocument(outputDocument);
        if (results)
            results->updateTabCaption(this, 0);
    }
    if ((clearFlags & 2) && results != nullptr) {
        // An empty list does not count as showing another document, so the tabs are then updated.
        const bool showsAnother = (clearFlags & 0x10) && listShowed && listShowed != this;
        if (!showsAnother)
            return results->updateResultTabs(this, (clearFlags & 4) ? 4 : 0);
    }
    return 0;
}

int fileinfoclass::setLinkCheckDone(int value, uint32_t doneFlags)
{
    if (doneFlags & 1)
        linkCheckDone = value != 0;
    return 0;
}

// Removes the marks kept in the document; bit 1 also clears the highlights the main window draws.
int fileinfoclass::clearLineMarks(uint32_t markFlags)
{
    if (editDocument)
        editDocument->clearMarks(EditDocument::kLineMarks);
    if ((markFlags & 1) && mainWindowServices())
        mainWindowServices()->ClearEditorHighlights(editDocument.get());
    return 0;
}

// Returns a line number counted from 1, or -1 if the mark is missing or no longer valid. Bit 1
// removes the mark in either of the last two cases where it exists, valid or not.
int32_t fileinfoclass::findMessageMark(EditDocument *document, int32_t markNumber,
                                       uint32_t markFlags)
{
    if (document == nullptr || markNumber < 0)
        return -1;
    const std::u16string name = numberedName(u"mark", markNumber);
    const EditMark *mark = document->findMark(EditDocument::kBookmarks, name);
    if (mark == nullptr)
        return -1;
    // Worked out before the removal below, after which the mark pointer must not be used.
    const int32_t line = mark->valid ? document->lineOfOffset(mark->offset) + 1 : -1;
    if (markFlags & 1)
        document->removeMark(EditDocument::kBookmarks, name);
    return line > 0 ? line : -1;
}

void fileinfoclass::freeValidationHandle()
{
    // A handle of a library load that has since been released means nothing to the loaded
    // one (it may even name another result there): it is dropped, never freed.
    if (validationHandle() >= 0)
        CheckedFreeHandle(m_validationHandle, 0);
    m_validationHandle = -1;
}

// -1 stands for no live result or a library without this function, so callers must keep it apart
// from a count of 0.
int32_t fileinfoclass::resultInteger(int32_t id) const
{
    const int32_t handle = validationHandle();
    if (handle < 0 || vyxFn.VyxGetIntegerEZ == nullptr)
        return -1;
    return vyxFn.VyxGetIntegerEZ(handle, id);
}

// Two steps: the array named links is looked up for its index, then its length is asked by that
// index. No result counts as 0 here, not -1.
int32_t fileinfoclass::linksInResult() const
{
    const int32_t handle = validationHandle();
    if (handle < 0 || vyxFn.VyxGetInteger4EZW == nullptr || vyxFn.VyxGetInteger2EZ == nullptr)
        return 0;
    const int32_t index = vyxFn.VyxGetInteger4EZW(handle, vyx::kNamedIndex, u"links");
    if (index < 0)
        return 0;
    return vyxFn.VyxGetInteger2EZ(handle, vyx::kArrayLength, index);
}

// Input is started first, then the line break style is set, then the lines follow in order. The
// first refusal returns false and leaves the job with what it has taken so far. A null record
// skips the line break style.
bool sendDocumentLines(EditDocument *document, int32_t job, fileinfoclass *record)
{
    if (document == nullptr || vyxFn.VyxSetInteger == nullptr || vyxFn.VyxSetStringW == nullptr)
        return false;
    const int32_t lines = document->lineCount();
    if (vyxFn.VyxSetInteger(job, vyx::kJobStartInput, 0) < 0)
        return false;
    // The style a save writes: a loaded file keeps its own line ends, a new text takes the
    // preference's.
    if (record != nullptr &&
        vyxFn.VyxSetInteger(job, vyx::kJobLineBreaks,
                            static_cast<int32_t>(record->lineBreakStyleToWrite())) < 0)
        return false;
    for (int32_t line = 0; line < lines; ++line)
        if (vyxFn.VyxSetStringW(job, vyx::kJobLine, document->lineText(line).c_str()) < 0)
            return false;
    return true;
}

// getwhat codes: 1 errors (6000), 2 warnings (6001), 4 links in the result, 8 messages of
// all types (6003), 9 main list (counter 17), 10 grouped (18), 11 accessibility (20), 12
// styles (19), 24 as 8 with the "no messages" notice below 1, 32/64/128/1024 link counters
// 1/2/3/5, 256 comments (6008), 512 link check done, 2048 messages (6007), 4096 errors plus
// warnings, 8192 main-list errors plus warnings without reading, 0x4000 grouped, 0x10000
// styles and 0x20000 accessibility errors plus warnings, 0x8000 the initial sort state.
int32_t fileinfoclass::getInteger(uint32_t what)
{
    const int32_t handle = validationHandle();
    switch (what) {
    case 1:
        return resultInteger(vyx::kResultErrors);
    case 2:
        return resultInteger(vyx::kResultWarnings);
    case 4:
        return linksInResult();
    case 8:
        return resultInteger(vyx::kResultMessageCount);
    case 9:
        return messageCounter(17);
    case 10:
        return messageCounter(18);
    case 11:
        return messageCounter(20);
    case 12:
        return messageCounter(19);
    case 24: {
        const int32_t count = getInteger(8);
        // Below 1 covers both an empty result (0) and no result (-1).
        if (count < 1 && resultsServices())
            resultsServices()->ShowNotAvailableMessage(1);
        return count;
    }
    case 32:
        return linkCounter(1);
    case 64:
        return linkCounter(2);
    case 128:
        return linkCounter(3);
    case 1024:
        return linkCounter(5);
    case 256:
        return resultInteger(vyx::kResultComments);
    case 512:
        return linkCheckDone ? 1 : 0;
    case 2048:
        return resultInteger(vyx::kResultMessages);
    case 4096:
        // The handle is tested first because two answers of -1 would add up to -2.
        return handle < 0 ? -1 : getInteger(1) + getInteger(2);
    case 8192: {
        if (handle < 0)
            return 0;
        const IntStoreW *counters = messages ? messages->getCounters() : nullptr;
        // Entries 1 and 2 are added below, so at least three are needed. -1 means the messages
        // have not been read, while 0 above means there is no result.
        if (counters == nullptr || counters->getCount() < 3)
            return -1;
        return (*counters)[1] + (*counters)[2];
    }
    case 0x4000:
        return handle < 0 ? -1 : messageCounter(5) + messageCounter(6);
    case 0x8000:
        return (modelInterfaceSettings().Flags2V45 & 0x20) ? 7 : 0;
    case 0x10000:
        return handle < 0 ? -1 : messageCounter(9) + messageCounter(10);
    case 0x20000:
        return handle < 0 ? -1 : messageCounter(13) + messageCounter(14);
    default: {
        StrStoreW text(u"Error in call to fileinfoclass::getInteger(); bad getwhat value ");
        text.appendUnsigned(what);
        text.appendChar(u'.');
        TaskMessageBox(nullptr, text.getString(), u"Tessaline: Error", 0x10010, u"Error!");
        return -1;
    }
    }
}

// The counters are fetched after updateResults, since the reading may create or change them. An
// index beyond the counters gives -1.
int32_t fileinfoclass::messageCounter(uint32_t i)
{
    if (validationHandle() < 0)
        return -1;
    updateResults(kReadMessages);
    const IntStoreW *counters = messages ? messages->getCounters() : nullptr;
    if (counters == nullptr || i >= counters->getCount())
        return -1;
    return (*counters)[i];
}

// Bit 1 asks for the source line and wins over bit 2, which asks for the column.
int32_t fileinfoclass::getStructureItemPosition(int32_t index, uint32_t positionFlags) const
{
    const int32_t handle = validationHandle();
    if (handle < 0 || vyxFn.VyxGetInteger2EZ == nullptr)
        return -1;
    if (positionFlags & 1)
        return vyxFn.VyxGetInteger2EZ(handle, vyx::kOutlineSourceLine, index);
    if (positionFlags & 2)
        return vyxFn.VyxGetInteger2EZ(handle, vyx::kOutlineSourceColumn, index);
    return -1;
}

// Bit 4 leaves the edited text alone, bit 1 marks it as modified, and bit 2 fills the separate
// output document, once for each result.
int fileinfoclass::loadOutputDocument(int32_t handle, uint32_t loadFlags)
{
    if (!(loadFlags & 4) && editDocument) {
        // The encoding is set before the text is loaded; a negative code page means none was
        // requested and keeps the document's own.
        if (requestedCodePage >= 0) {
            editDocument->setCodePage(requestedCodePage);
            editDocument->setByteOrderMark(requestedBom);
        }
        LoadJobResultIntoDocument(editDocument.get(), this, handle);
    }
    if (loadFlags & 1)
        setSaved(false);
    if (!(loadFlags & 2) || (stateFlags & kStateOutputFilled))
        return 0;
    releaseEditDocument(outputDocument);
    outputDocument = createEditDocument(kPrepareOutputDocument);
    // Returns with a new, empty output document and the filled flag still clear, so a later call
    // tries again.
    if (handle < 0 || vyxFn.VyxGetIntegerEZ == nullptr || vyxFn.VyxGetString2W == nullptr)
        return 0;
    const int32_t count = vyxFn.VyxGetIntegerEZ(handle, vyx::kResultOutlineLines);
    if (count < 0)
        return 0;
    std::vector<std::u16string> lines;
    bool complete = true;
    for (int32_t i = 0; i < count; ++i) {
        const char16_t *line = vyxFn.VyxGetString2W(handle, vyx::kResultOutlineLine, i);
        if (line == nullptr) {
            complete = false;
            break;
        }
        lines.emplace_back(line);
    }
    outputDocument->setLines(lines);
    if (complete)
        stateFlags |= kStateOutputFilled;
    return 0;
}

// Returns -2 for a negative handle and -1 for a null list. A mode other than 1 returns 0 and
// leaves the list as it was.
int fileinfoclass::getResultTextLines(FileStoreW *lines, int32_t handle, int mode) const
{
    if (handle < 0)
        return -2;
    if (lines == nullptr)
        return -1;
    if (mode != 1 || vyxFn.VyxGetString2W == nullptr)
        return 0;
    lines->clear();
    // No count is asked for; the first null line ends the text.
    for (int32_t i = 0;; ++i) {
        const char16_t *line = vyxFn.VyxGetString2W(handle, vyx::kResultXmlLine, i);
        if (line == nullptr)
            break;
        auto *text = new StrStoreW(line);
        lines->addLine(&text, 0); // takes the text
    }
    return 0;
}

// The code page is sent even without a request, so documents that did not come from the web get it
// too.
int fileinfoclass::sendHttpHeaders(int32_t job)
{
    if (job < 0)
        return 0;
    SetJobCodePage(job, requestedCodePage);
    CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptUnicodeCodePage, isUnicodeCodePage());
    if (request != nullptr)
        request->SendHeadersToValidator(job);
    return 0;
}

// The first list with something in it wins: the active errors or warnings sheet, then the main
// list, then the visible grouped, styles and accessibility sheets. With the errors sheet active,
// no errors and 4 warnings in the main list, the move is moveFlags | 6.
int fileinfoclass::selectResultsTab(uint32_t moveFlags)
{
    MainWindowServices *mainWindow = mainWindowServices();
    ResultsServices *results = resultsServices();
    if (mainWindow != nullptr && results != nullptr && mainWindow->isEditorSheetShown()) {
        const uint32_t sheets = results->resultsSheetState();
        uint32_t move = 0;
        if ((sheets & ResultsServices::kErrorsSheetActive) && getInteger(1) > 0)
            move = moveFlags | 2;
        else if ((sheets & ResultsServices::kWarningsSheetActive) && getInteger(2) > 0)
            move = moveFlags | 2;
        else if (getInteger(8192) > 0)
            move = moveFlags | 6;
        else if (getInteger(0x4000) > 0 && (sheets & ResultsServices::kGroupedSheetVisible))
            move = moveFlags | 0xA;
        else if (getInteger(0x10000) > 0 && (sheets & ResultsServices::kStylesSheetVisible))
            move = moveFlags | 0x12;
        else if (getInteger(0x20000) > 0 && (sheets & ResultsServices::kAccessibilitySheetVisible))
            move = moveFlags | 0x22;
        if (move != 0)
            results->GoToNextMessage(move);
    }
    // Cleared even if no move was made, so one new result causes at most one jump.
    flags &= ~kResultsChanged;
    return 0;
}

// Unforced, a code page is accepted only while the actual one is unknown (-1) and the document has
// 0 or UTF-8 (65001). An earlier request survives: with 1251 requested, 1252 becomes the actual
// page and 1251 stays requested.
int fileinfoclass::setCodePage(int32_t codePage, bool force)
{
    if (force) {
        if (editDocument)
            editDocument->setCodePage(codePage);
        actualCodePage = codePage;
        requestedCodePage = codePage;
    } else if (actualCodePage == -1 && editDocument &&
               (editDocument->codePage() == 0 || editDocument->codePage() == 65001)) {
        editDocument->setCodePage(codePage);
        actualCodePage = codePage;
        if (requestedCodePage == -1)
            requestedCodePage = codePage;
    }
    return 0;
}

void fileinfoclass::setSaved(bool saved)
{
    if (editDocument)
        editDocument->setModified(!saved);
    if (saved)
        markSnapshotsChanged();
    // Comes last because it reads the modified flag set above.
    refreshModifiedState();
}

bool fileinfoclass::refreshModifiedState()
{
    const bool unmodified = !editDocument || !editDocument->isModified();
    // modifiedShown holds what the captions last showed: -1 nothing yet, 1 unmodified, 0 modified.
    // Captions are touched only when that differs from the present state.
    if (modifiedShown == -1 || (modifiedShown != 0) != unmodified) {
        if (ResultsServices *results = resultsServices())
            results->updateTabCaption(this, 3);
        if (MainWindowServices *mainWindow = mainWindowServices())
            mainWindow->updateOpenedListDocument(this, 4);
        modifiedShown = unmodified ? 1 : 0;
    }
    return unmodified;
}
