/*
 * Ties the list of open documents to the tab bar and keeps the state a tab depends on: its colour,
 * browser-source mode, address, filter level and snapshots. The functions that go through the
 * document list accept a null list and null records. Undo and redo states are whole records linked
 * through undoSnapshot and redoSnapshot. Attaching one deletes the record it replaces, moves
 * filearray to the record it is attached to and clears the link pointing back, so the two do not
 * hold each other.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/services/documenttabbar.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "foundation/pathprocessorw.h"
#include "model/fileinfoextraclass.h"
#include "model/modelsettings.h"
#include "platform/charclass.h"

namespace {

// TColor values (blue, green, red from high to low byte).
constexpr uint32_t kBrowserSourceColour = 0xFFE5CC;
constexpr uint32_t kErrorsColour = 0xA6A6FF;
constexpr uint32_t kWarningsColour = 0xA6FFFF;
constexpr uint32_t kCleanColour = 0xA6FFA6;
// interfaceclass Flags5: colour tabs by the last result.
constexpr uint32_t kColourTabsByResult = 0x20000;
// interfaceclass Flags3: one filter level for all documents.
constexpr uint32_t kOneFilterLevel = 0x800;
// Result integers.
constexpr int32_t kErrorCount = 6000;
constexpr int32_t kWarningCount = 6001;
// Snapshots kept below the document that holds the current text.
constexpr int kSnapshotLevels = 3;
// updateTabCaption: the caption only.
constexpr uint32_t kTabCaption = 1;
// UpdateInterface: repaint the editors after the line marks changed.
constexpr uint32_t kRepaintAfterLineMarks = 0x4000000;

} // namespace

int findTabOfDocument(const DocumentTabBar *tabBar, const fileinfoclass *document)
{
    if (tabBar == nullptr)
        return -1;
    // A null document stands for the current tab, so -1 here can also mean that no tab is current.
    if (document == nullptr)
        return tabBar->currentIndex();
    for (int index = 0; index < tabBar->count(); ++index)
        if (tabBar->tabDocument(index) == document)
            return index;
    return -1;
}

fileinfoclass *getDocumentOfTab(const DocumentTabBar *tabBar, int index)
{
    if (tabBar == nullptr || tabBar->count() <= 0)
        return nullptr;
    if (index == -1)
        index = tabBar->currentIndex();
    // Checked after -1 was replaced, because currentIndex() can itself give a value outside the
    // tabs.
    if (index < 0 || index >= tabBar->count())
        return nullptr;
    return tabBar->tabDocument(index);
}

// Bit 1 of findFlags must be set, or the search finds nothing. Each record is compared by its own
// edit document; those of its snapshots are not looked at.
fileinfoclass *findDocumentByEditDocument(const PointerArrayManagerT<fileinfoclass> *documents,
                                          const EditDocument *document, uint32_t findFlags)
{
    if (!(findFlags & 1) || documents == nullptr || document == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < documents->getCount(); ++i) {
        fileinfoclass *record = documents->getAt(i);
        if (record != nullptr && record->editDocument.get() == document)
            return record;
    }
    return nullptr;
}

// An absent list and records without an edit document count as unmodified. Snapshots are not
// asked.
bool areAllDocumentsUnmodified(const PointerArrayManagerT<fileinfoclass> *documents)
{
    if (documents == nullptr)
        return true;
    for (uint32_t i = 0; i < documents->getCount(); ++i) {
        const fileinfoclass *record = documents->getAt(i);
        if (record != nullptr && record->editDocument && record->editDocument->isModified())
            return false;
    }
    return true;
}

bool isDocumentBlank(const EditDocument *document)
{
    if (document == nullptr)
        return true;
    for (int32_t line = 0; line < document->lineCount(); ++line)
        for (char16_t c : document->lineText(line))
            if (!isSpaceChar(c))
                return false;
    return true;
}

// Flags of 0 reassign the schemes and do nothing else. Otherwise 1 or 4 applies the maximum line
// length and 2 renews the line marks: 3 does both, 4 only the line length.
void updateAllDocuments(PointerArrayManagerT<fileinfoclass> *documents, uint32_t updateFlags)
{
    if (documents == nullptr)
        return;
    ResultsServices *results = resultsServices();
    for (uint32_t i = 0; i < documents->getCount(); ++i) {
        fileinfoclass *record = documents->getAt(i);
        if (record == nullptr)
            continue;
        if (updateFlags == 0)
            record->assignScheme();
        if ((updateFlags & 5) && results != nullptr && record->editDocument)
            results->applyMaxLineLengthToParse(record->editDocument.get(), 4);
        if (updateFlags & 2)
            record->updateLineMarks();
    }
    // One repaint after the loop serves all documents.
    if (updateFlags & 2)
        if (MainWindowServices *main = mainWindowServices())
            main->UpdateInterface(kRepaintAfterLineMarks);
}

uint32_t fileinfoclass::getTabColor() const
{
    // The tab's own colour stands while the option is off or there is no validation. Below, errors
    // win over warnings: 2 errors and 5 warnings give kErrorsColour.
    if (!(modelInterfaceSettings().Flags5 & kColourTabsByResult) || validationHandle() < 0)
        return tabColour;
    if (resultInteger(kErrorCount) > 0)
        return kErrorsColour;
    if (resultInteger(kWarningCount) > 0)
        return kWarningsColour;
    return kCleanColour;
}

void fileinfoclass::setBrowserSourceMode(bool on)
{
    if (on == isBrowserSource())
        return;
    if (on) {
        flags |= kBrowserSource;
        // Only the default colour is replaced, so a tab coloured otherwise keeps its colour when
        // the mode goes on and, by the matching test below, when it goes off.
        if (tabColour == kButtonFaceColour)
            tabColour = kBrowserSourceColour;
        if (editDocument)
            editDocument->setReadOnly(false);
        return;
    }
    flags &= ~kBrowserSource;
    if (tabColour == kBrowserSourceColour)
        tabColour = kButtonFaceColour;
    assignScheme();
    if (ResultsServices *results = resultsServices())
        results->updateTabCaption(this, kTabCaption);
}

// Bit 1 of urlFlags sets the base address and bit 2 the request's address; 3 sets both. A null url
// counts as an empty one.
int fileinfoclass::setBrowserUrl(const char16_t *url, uint32_t urlFlags)
{
    const StrStoreW address(url != nullptr ? url : u"");
    if (urlFlags & 1) {
        if (startsWithNoCase(address.view(), u"res:")) {
            baseUrl.setString(u"");
        } else if (startsWithNoCase(address.view(), u"file:///")) {
            // A local page: its path, with the URL's escapes decoded ("%20" is a blank).
            StrStoreW local(address);
            if (PathProcessorW::fileUrlToPath(local))
                local.urlDecode(1);
            baseUrl = local;
        } else {
            baseUrl = address;
        }
    }
    if (urlFlags & 2) {
        // An existing request is kept with its settings, such as credentials and user agent; just
        // the response to the former address is emptied.
        if (request != nullptr)
            request->ClearResponse();
        else
            request = new fileinfoextraclass();
        request->URL = address;
    }
    return 0;
}

int32_t fileinfoclass::getInfo(int type)
{
    switch (type) {
    case 1:
        // Brought up to date first, because stateFlags is read right after.
        updateResults(kTestXhtml);
        return static_cast<int32_t>(stateFlags);
    case 2:
        return editDocument ? editDocument->lineCount() : 0;
    case 3:
        return validationHandle() >= 0 ? 1 : 0;
    case 4:
        return getFilterLevel();
    default:
        return -1;
    }
}

int fileinfoclass::setInfo(int32_t value, int type)
{
    // Compared with the level in effect, not with the stored one. With filterLevel -1 and a shared
    // level of 2, setting 2 stores nothing, so the document goes on following the shared level;
    // setting 3 gives it a level of its own.
    if (type == 4 && value != getFilterLevel())
        filterLevel = value;
    return 0;
}

// The document's own level wins, then the shared one if that option is on; -1 means neither is
// set.
int32_t fileinfoclass::getFilterLevel() const
{
    if (filterLevel >= 0)
        return filterLevel;
    if ((modelInterfaceSettings().Flags3 & kOneFilterLevel) && prg != nullptr &&
        prg->runtime != nullptr && prg->runtime->filterLevel >= 0)
        return prg->runtime->filterLevel;
    return -1;
}

// Takes over previous and deletes the snapshot it replaces; null just removes the present one.
// Passing the record itself changes nothing.
void fileinfoclass::setUndoSnapshot(fileinfoclass *previous, const char16_t *description)
{
    if (previous == this)
        return;
    if (undoSnapshot != previous)
        delete undoSnapshot;
    undoSnapshot = previous;
    if (previous == nullptr)
        return;
    filearray = previous->filearray;
    previous->filearray = nullptr;
    if (previous->redoSnapshot == this)
        previous->redoSnapshot = nullptr;
    // The description of a change is kept on the older record, the one an undo leads back to. A
    // text given here wins over the one carried by this record, which ends up empty either way.
    if (description != nullptr) {
        previous->majorChangeDescription.setString(description);
        majorChangeDescription.setString(u"");
    } else if (!majorChangeDescription.isEmpty()) {
        previous->majorChangeDescription = majorChangeDescription;
        majorChangeDescription.setString(u"");
    }
    // Cut the chain below the last kept level; the cut part owns nothing above it.
    fileinfoclass *level = undoSnapshot;
    // Moves two links on from the first snapshot. With the current text A and snapshots B, C, D,
    // E, level goes from B to C to D, and E is what gets cut off.
    for (int depth = 1; depth < kSnapshotLevels && level != nullptr; ++depth)
        level = level->undoSnapshot;
    if (level == nullptr)
        return;
    fileinfoclass *dropped = level->undoSnapshot;
    level->undoSnapshot = nullptr;
    if (dropped != nullptr && dropped->redoSnapshot == level)
        dropped->redoSnapshot = nullptr;
    delete dropped;
    // The last kept level's redo text could only come back through the levels now gone.
    if (!holdsInChain(level->redoSnapshot))
        delete level->redoSnapshot;
    // Cleared in both cases: the record was either just deleted or is still held by the chain
    // above.
    level->redoSnapshot = nullptr;
}

void fileinfoclass::markSwappedIn()
{
    m_changesWhenSwappedIn = editDocument ? static_cast<int64_t>(editDocument->changeCount()) : -1;
}

// Marks the documents of both chains, but not this record's own, so that a state brought back by
// undo or redo counts as modified. markEveryStateChanged covers this record too.
void fileinfoclass::markSnapshotsChanged()
{
    for (fileinfoclass *link = undoSnapshot; link != nullptr; link = link->undoSnapshot)
        if (link->editDocument)
            link->editDocument->setModified(true);
    for (fileinfoclass *link = redoSnapshot; link != nullptr; link = link->redoSnapshot)
        if (link->editDocument)
            link->editDocument->setModified(true);
}

void fileinfoclass::markEveryStateChanged()
{
    setSaved(false);
    markSnapshotsChanged();
}

bool fileinfoclass::unchangedSinceSwappedIn() const
{
    // The sign is tested before the cast, since -1, the mark for no document, would turn into a
    // huge unsigned count.
    return editDocument && m_changesWhenSwappedIn >= 0 &&
           editDocument->changeCount() == static_cast<uint64_t>(m_changesWhenSwappedIn);
}

// Follows the undo links only, starting with this record itself; null is not found.
bool fileinfoclass::holdsInChain(const fileinfoclass *record) const
{
    for (const fileinfoclass *link = this; link != nullptr; link = link->undoSnapshot)
        if (link == record)
            return true;
    return false;
}

// The mirror of setUndoSnapshot, without a description to pass in and without a limit on the
// depth. It takes over undone and hands it this record's description.
int fileinfoclass::setRedoSnapshot(fileinfoclass *undone)
{
    if (undone == this)
        return 0;
    if (redoSnapshot != undone)
        delete redoSnapshot;
    redoSnapshot = undone;
    if (undone == nullptr)
        return 0;
    filearray = undone->filearray;
    undone->filearray = nullptr;
    if (undone->undoSnapshot == this)
        undone->undoSnapshot = nullptr;
    if (!majorChangeDescription.isEmpty()) {
        undone->majorChangeDescription = majorChangeDescription;
        majorChangeDescription.setString(u"");
    }
    return 0;
}
