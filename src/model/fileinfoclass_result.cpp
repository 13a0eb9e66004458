#include "model/fileinfoclass.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "model/msginfoclass.h"

#include <algorithm>
#include <string>

namespace {

std::u16string numberedName(const char16_t *prefix, int32_t number)
{
    std::u16string name(prefix);
    for (char c : std::to_string(number))
        name += static_cast<char16_t>(c);
    return name;
}

} // namespace

int32_t fileinfoclass::validationHandle() const
{
    if (m_validationHandle < 0 || m_handleGeneration != validatorLibraryGeneration())
        return -1;
    return m_validationHandle;
}

int fileinfoclass::setValidationHandle(int32_t handle, uint32_t bindFlags)
{
    if (handle < 0)
        return 0;
    if ((bindFlags & 2) && validationHandle() >= 0) {
        CheckedFreeHandle(handle, 0);
        return 0;
    }
    if (handle == validationHandle())
        return 0;
    clearResults(1);
    m_validationHandle = handle;
    m_handleGeneration = validatorLibraryGeneration();
    linkCheckDone = false;
    linkCount = static_cast<uint32_t>(std::max(0, linksInResult()));
    // TODO(#24): choose the file kind and scheme again (assignScheme).
    flags |= kResultsChanged;
    return 0;
}

int fileinfoclass::clearResults(uint32_t clearFlags)
{
    ResultsServices *results = resultsServices();
    // Which document the messages list showed before it was emptied.
    fileinfoclass *listShowed = results ? results->resultsListDocument() : nullptr;
    if ((clearFlags & 3) == 3)
        clearFlags |= 4;
    if (clearFlags & 1) {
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
        if (!(clearFlags & 8))
            freeValidationHandle();
        m_validationHandle = -1;
        stateFlags &= ~kStateOutputFilled;
        releaseEditDocument(outputDocument);
        if (results)
            results->updateTabCaption(this, 0);
    }
    if ((clearFlags & 2) && results != nullptr) {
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

int fileinfoclass::clearLineMarks(uint32_t markFlags)
{
    if (editDocument)
        editDocument->clearMarks(EditDocument::kLineMarks);
    if ((markFlags & 1) && mainWindowServices())
        mainWindowServices()->ClearEditorHighlights(editDocument.get());
    return 0;
}

int32_t fileinfoclass::findMessageMark(EditDocument *document, int32_t markNumber,
                                       uint32_t markFlags)
{
    if (document == nullptr || markNumber < 0)
        return -1;
    const std::u16string name = numberedName(u"mark", markNumber);
    const EditMark *mark = document->findMark(EditDocument::kBookmarks, name);
    if (mark == nullptr)
        return -1;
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

int32_t fileinfoclass::resultInteger(int32_t id) const
{
    const int32_t handle = validationHandle();
    if (handle < 0 || vyxFn.VyxGetIntegerEZ == nullptr)
        return -1;
    return vyxFn.VyxGetIntegerEZ(handle, id);
}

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
