#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "model/fileinfoextraclass.h"
#include "model/modelsettings.h"
#include "model/msginfoclass.h"
#include "platform/utf.h"

#include <atomic>
#include <cstdio>

namespace {

uint32_t nextSerial()
{
    static std::atomic<uint32_t> serial = 0;
    return ++serial;
}

bool isUnicodeCodePageNumber(int32_t codePage)
{
    switch (codePage) {
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65000:
    case 65001:
        return true;
    default:
        return false;
    }
}

void removeFile(const StrStoreW &path)
{
    std::remove(utf16ToUtf8(path.view()).c_str());
}

} // namespace

fileinfoclass::fileinfoclass(PointerArrayManagerT<fileinfoclass> *filearray_)
    : filearray(filearray_), m_serial(nextSerial())
{
    if (modelInterfaceSettings().Flags2V45 & 0x20)
        messagesSort = 7;
    editDocument = createEditDocument(kPrepareMainDocument);
    editDocument->setOwner(this);
    messages = new PointerArrayManagerExT<msginfoclass>();
    messages->setUnchanged(true); // "loaded": there is nothing to read yet
    messages->makeCounters().resize(1, 0);
    categories = new PointerArrayManagerT<StrStoreExW>();
}

fileinfoclass::~fileinfoclass()
{
    MainWindowServices *mainWindow = mainWindowServices();
    if (mainWindow) {
        mainWindow->updateOpenedListDocument(this, 2);
        mainWindow->documentDestroyed(this);
    }
    delete undoSnapshot;
    undoSnapshot = nullptr;
    delete redoSnapshot;
    redoSnapshot = nullptr;
    clearResults(mainWindow && mainWindow->GetCurrentFileInfo() == this ? 3 : 1);
    releaseEditDocument(outputDocument);
    links.reset();
    linkSupport.reset();
    delete request;
    request = nullptr;
    currentMessage = nullptr;
    // The messages take their bookmarks out of the edit document, so it goes after them.
    delete messages;
    messages = nullptr;
    delete categories;
    categories = nullptr;
    releaseEditDocument(editDocument);
    deleteTemporaryCopies();
    detachFromProgramLists();
}

int fileinfoclass::copyFrom(fileinfoclass *other, uint32_t copyFlags)
{
    if (other == nullptr)
        return -2;
    links.reset();
    linkSupport.reset();

    subKind = other->subKind;
    baseUrl = other->baseUrl;
    actualCodePage = other->actualCodePage;
    actualBom = other->actualBom;
    copyPath = other->copyPath;
    path = other->path;
    isFile = other->isFile;
    fileTime = other->fileTime;
    fileTimeValid = other->fileTimeValid;
    fileSize = other->fileSize;
    fileDevice = other->fileDevice;
    fileInode = other->fileInode;
    kind = other->kind;
    stateFlags = other->stateFlags;
    flags = other->flags;
    longLines = other->longLines;
    filterLevel = other->filterLevel;
    lineMessagesLine = other->lineMessagesLine;
    requestedCodePage = other->requestedCodePage;
    requestedBom = other->requestedBom;
    resultFlags = other->resultFlags;
    tabColour = other->tabColour;
    resultsListView = other->resultsListView;
    tagCountListView = other->tagCountListView;
    linksListView = other->linksListView;
    resultLinesListView = other->resultLinesListView;
    messagesSort = other->messagesSort;
    tagCountSort = other->tagCountSort;
    linksSort = other->linksSort;
    undecoded = other->undecoded;
    lineEndsFromFile = other->lineEndsFromFile;
    if (editDocument && other->editDocument) {
        editDocument->setColourSchemeName(other->editDocument->colourSchemeName());
        editDocument->setSyntaxSchemeName(other->editDocument->syntaxSchemeName());
        // The new text is saved as the file it replaces was: code page, mark, line breaks.
        editDocument->setCodePage(other->editDocument->codePage());
        editDocument->setByteOrderMark(other->editDocument->hasByteOrderMark());
        editDocument->setLineBreakStyle(other->editDocument->lineBreakStyle());
    }

    // The new record gets its own copy of the request and the old one (the undo snapshot)
    // keeps its own, so neither loses its address, credentials or form data.
    delete request;
    request = nullptr;
    if (other->request) {
        request = new fileinfoextraclass();
        *request = *other->request;
    }
    currentMessage = nullptr;
    undoSnapshot = nullptr;
    redoSnapshot = nullptr;

    deleteTemporaryCopies();
    filearray = (copyFlags & 4) ? nullptr : other->filearray;

    if (copyFlags & 2) {
        clearResults(1);
    } else {
        // This record's own handle goes first; then the other's changes hands.
        clearResults(1);
        m_validationHandle = other->m_validationHandle;
        m_handleGeneration = other->m_handleGeneration;
        filterLevel = other->filterLevel;
        linkCheckDone = other->linkCheckDone;
        other->clearResults(9);
    }
    messages->deleteAll();
    messages->deleteCounters();
    // The messages of the taken-over handle are read again when they are needed.
    messages->setUnchanged(false);
    categories->deleteAll();
    return 0;
}

bool fileinfoclass::hasSource() const
{
    if (isBrowserSource())
        return true;
    if (flags & kFromTemporaryFile)
        return false;
    return isFile == 1 || hasRequestUrl();
}

bool fileinfoclass::isEditable() const
{
    return editDocument && !editDocument->isReadOnly();
}

bool fileinfoclass::isHtmlKind() const
{
    return kind == kKindHtml || kind == kKindUndetermined || kind == kKindPhp;
}

bool fileinfoclass::isCheckable() const
{
    return kind == kKindHtml || kind == kKindCss || kind == kKindPhp || validationHandle() >= 0 ||
           kind == kKindJavaScript;
}

bool fileinfoclass::hasText() const
{
    return !isBrowserSource() && editDocument && editDocument->lineCount() > 0;
}

bool fileinfoclass::isWebDocument() const
{
    return isFile == 0 && hasRequestUrl();
}

bool fileinfoclass::isUnicodeCodePage() const
{
    return editDocument && isUnicodeCodePageNumber(editDocument->codePage());
}

bool fileinfoclass::hasRequestUrl() const
{
    return request != nullptr && !request->URL.isEmpty();
}

void fileinfoclass::deleteTemporaryCopies()
{
    // The copy carries a name the record made itself; the document's own file is never one.
    if (!tempCopyPath.isEmpty() && tempCopyPath.view() != path.view() &&
        tempCopyPath.view() != copyPath.view())
        removeFile(tempCopyPath);
    tempCopyPath.setString(u"");
}

void fileinfoclass::detachFromProgramLists()
{
    // Lists that hold the record without owning it, or whose owner deletes it by other
    // means, must not keep a pointer to it.
    if (filearray)
        filearray->detach(this);
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    for (PointerArrayManagerT<fileinfoclass> *list :
         {prg->runtime->documents.get(), prg->runtime->wizardDocuments.get()})
        if (list && list != filearray)
            list->detach(this);
}

void releaseEditDocument(std::shared_ptr<EditDocument> &document)
{
    if (!document)
        return;
    // A view may keep showing the text after the record is gone: it must not reach the record.
    document->setOwner(nullptr);
    document.reset();
}

void freeMajorChangeSnapshots(PointerArrayManagerT<fileinfoclass> *documents)
{
    if (documents == nullptr)
        return;
    const uint32_t count = documents->getCount();
    for (uint32_t i = 0; i < count; ++i) {
        fileinfoclass *document = documents->getAt(i);
        if (document == nullptr)
            continue;
        delete document->undoSnapshot;
        document->undoSnapshot = nullptr;
        delete document->redoSnapshot;
        document->redoSnapshot = nullptr;
    }
}
