/*
 * Copies the library's validation results into a document's message and category lists, counts
 * them by list and severity, and ties them back to the text. readMessages rebuilds the lists only
 * while they are flagged as changed, then sets the flag and has the bookmarks placed.
 * updateLineMarks works only from lists with that flag set, so it belongs after a read.
 * goToMessage finds its target through the message's bookmark rather than the line number the
 * library gave.
 */
#include "model/fileinfoclass.h"

#include "app/bridge/validatorfunctions.h"
#include "app/services/commandqueueservices.h"
#include "app/services/mainwindowservices.h"
#include "app/services/resultsservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "model/modelsettings.h"
#include "model/msginfoclass.h"
#include "platform/charclass.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <unordered_map>

namespace {

// Slot 0 is the total. Four groups of four display classes follow: main list 1 to 4, other
// categories 5 to 8, styles 9 to 12, accessibility 13 to 16. Slots 17 to 20 hold the groups' sums;
// 21 and 22 count errors and warnings whatever list they are in.
constexpr uint32_t kCounterCount = 23;
// Flags2V45 bits that list grouped messages in the main list too.
constexpr uint32_t kMainListsGrouped = 0x10;
constexpr uint32_t kMainListsStyles = 0x40;
constexpr uint32_t kMainListsAccessibility = 0x1000;
// When set, goToMessage selects the message's range; otherwise it only highlights it.
constexpr uint32_t kSelectMessageRange = 0x2000;
// TipFlags bit of the PHP syntax tip.
constexpr uint32_t kPhpSyntaxTip = 0x4000;
// prgconfigclass Flags40 bits of the message line marks.
constexpr uint32_t kMarkLines = 0x20000000;
// These three choose the kinds to mark and have no effect unless kMarkLines is set too.
constexpr uint32_t kMarkErrors = 0x1000000;
constexpr uint32_t kMarkWarnings = 0x2000000;
constexpr uint32_t kMarkComments = 0x100000;

// Shared by all documents in the process. The exchange in readMessages uses up the single turn
// before the tip option is looked at.
std::atomic<bool> g_phpTipRaised = false;

// Builds the key of a mark: "line" and 12 give "line12". Setting and finding a mark must use the
// same prefix and number. The digits are ASCII, so widening each char is enough.
std::u16string numberedName(const char16_t *prefix, int32_t number)
{
    std::u16string name(prefix);
    for (char c : std::to_string(number))
        name += static_cast<char16_t>(c);
    return name;
}

// Gives the column within a counter group, not the type minus one: comments (4) come before
// messages (3). An unknown type gives -1 and is counted only in the total.
int32_t displayClassOf(int32_t type)
{
    switch (type) {
    case 1: // Error
        return 0;
    case 2: // Warning
        return 1;
    case 3: // Message
        return 3;
    case 4: // Comment
        return 2;
    default:
        return -1;
    }
}

// Ignores case, so categories that differ only in case share one entry with the spelling seen
// first. find and addPointer must use the same comparison, or a stored entry would not be found
// again.
int compareCategories(const StrStoreExW *element, const StrStoreExW *stored)
{
    return compareNoCase(element->getString(), stored->getString());
}

int32_t indexedInteger(int32_t handle, int32_t id, int32_t index)
{
    return vyxFn.VyxGetInteger2EZ(handle, id, index);
}

void readText(StrStoreW &out, int32_t handle, int32_t id, int32_t index)
{
    out.setString(vyxFn.VyxGetString2W(handle, id, index));
}

// Lists the function pointers readMessages calls without further tests; one that it starts to use
// has to be added here.
bool libraryCanReadMessages()
{
    return vyxFn.VyxGetIntegerEZ && vyxFn.VyxGetInteger2EZ && vyxFn.VyxGetString2W &&
           vyxFn.VyxGetString6W && vyxFn.VyxGetFlag;
}

} // namespace

// Runs the steps asked for in what: links, then messages, then the XHTML test. A result of 1 from
// queued links, or 3 or 4 from readMessages, returns at once and skips the steps after it.
int fileinfoclass::updateResults(uint32_t what)
{
    int result = 0;
    if (what & (kReadLinks | kQueueLinks)) {
        result = readLinks(what);
        if (result == 1 && (what & kQueueLinks))
            return result;
    }
    if (what & kReadMessages) {
        const int read = readMessages();
        if (read == 3 || read == 4)
            return read;
        // A failed read replaces the links' result; a successful one leaves it standing.
        if (read != 0)
            result = read;
    }
    if (what & kTestXhtml) {
        if (isXhtmlDocument(editDocument.get()))
            stateFlags |= kStateXhtml;
        else
            stateFlags &= ~kStateXhtml;
    }
    return result;
}

// Returns 0 when read, 3 when the lists are still current, 4 without a usable handle or library
// and -1 when memory ran out.
int fileinfoclass::readMessages()
{
    if (messages->isUnchanged())
        return 3;
    // The message shown last goes with the others.
    currentMessage = nullptr;
    messages->deleteAll();
    messages->deleteCounters();
    categories->deleteAll();
    const int32_t handle = validationHandle();
    if (handle < 0 || !libraryCanReadMessages()) {
        // The emptied lists count as current, so further calls return 3 until the flag is cleared
        // again.
        messages->setUnchanged(true);
        return 4;
    }

    resultFlags = static_cast<uint32_t>(vyxFn.VyxGetFlag(handle, vyx::kResultHintFlags, 0));
    if ((resultFlags & vyx::kNeedsPhpCheckBit) && !g_phpTipRaised.exchange(true) &&
        (modelInterfaceSettings().TipFlags & kPhpSyntaxTip) && commandQueueServices())
        commandQueueServices()->postCommand(u"-IFACETIPFLAGPHPSYNTAXCHECK", 2);

    // A negative count from the library reads as none.
    const int32_t count = std::max(0, vyxFn.VyxGetIntegerEZ(handle, vyx::kResultMessageCount));
    int32_t counters[kCounterCount] = {};
    // The library's total stays here even if the loop below stops early, so a reader of the list
    // has to check its real length as well.
    counters[0] = count;
    const uint32_t listing = modelInterfaceSettings().Flags2V45;
    int result = 0;
    // The library numbers its messages from 1, while the list is read from 0.
    for (int32_t i = 1; i <= count; ++i) {
        // Running out of memory ends the loop but not the function: the messages read so far keep
        // their counters and bookmarks.
        msginfoclass *message = new (std::nothrow) msginfoclass();
        if (message == nullptr) {
            result = -1;
            break;
        }
        // While messages are being added the list must not pass for complete.
        messages->setUnchanged(false);
        messages->add(message);
        message->index = i;
        message->owner = this;
        message->type = indexedInteger(handle, vyx::kMsgType, i);
        message->line = indexedInteger(handle, vyx::kMsgLine, i);
        message->charPosition = indexedInteger(handle, vyx::kMsgColumn, i);
        message->length = indexedInteger(handle, vyx::kMsgLength, i);
        message->flags = static_cast<uint32_t>(indexedInteger(handle, vyx::kMsgFlags, i));
        readText(message->text, handle, vyx::kResultMessageText, i);
        if (const char16_t *extra = vyxFn.VyxGetString2W(handle, vyx::kResultExactText, i))
            message->extraText = new StrStoreW(extra);
        message->canDisable = indexedInteger(handle, vyx::kMsgCanDisable, i) != 0;
        readText(message->category, handle, vyx::kResultCategory, i);
        message->value15005 = indexedInteger(handle, vyx::kMsgProgramFlag, i);
        message->value15014 = indexedInteger(handle, vyx::kMsgProgramFlag2, i);
        message->messageId = indexedInteger(handle, vyx::kMsgId, i);
        message->typeName.setString(
            vyxFn.VyxGetString6W(vyx::kTableMessageTypeNames, message->type));

        const bool styles = (message->flags & msginfoclass::kStyles) != 0;
        const bool accessibility = (message->flags & msginfoclass::kAccessibility) != 0;
        // Gives such a message a group to appear in; with an empty category it would be taken for
        // an ordinary main list message.
        if (message->category.isEmpty() && (styles || accessibility))
            message->category.setString(u"No Category");
        const bool categorised = !message->category.isEmpty();
        // A message without a category is in the main list; one with a category is there only if
        // the option for its kind is on.
        message->inMainList = !categorised || (styles && (listing & kMainListsStyles)) ||
                              (accessibility && (listing & kMainListsAccessibility)) ||
                              (!styles && !accessibility && (listing & kMainListsGrouped));
        if (categorised)
            noteCategory(message->category, message->getGroupKind());

        message->displayClass = displayClassOf(message->type);
        const int32_t d = message->displayClass;
        if (d >= 0) {
            // A message can count in the main list and in its group. A style warning with its
            // option on has d = 1 and raises slots 2, 10 and 22.
            if (message->inMainList)
                ++counters[1 + d];
            // One that is both style and accessibility is counted as style only, so the group sums
            // do not hold it twice.
            if (styles)
                ++counters[9 + d];
            else if (accessibility)
                ++counters[13 + d];
            else if (categorised)
                ++counters[5 + d];
            if (message->type == 1)
                ++counters[21];
            else if (message->type == 2)
                ++counters[22];
        }
        setMessageLineText(message, 1);
    }
    for (int group = 0; group < 4; ++group)
        for (int d = 0; d < 4; ++d)
            counters[17 + group] += counters[1 + 4 * group + d];
    IntStoreW &stored = messages->makeCounters();
    stored.resize(kCounterCount, 0);
    for (uint32_t i = 0; i < kCounterCount; ++i)
        stored[i] = counters[i];
    messages->setUnchanged(true);
    // Comes after the list is complete and flagged as current.
    if (ResultsServices *results = resultsServices())
        results->setMessageBookmarks(this);
    return result;
}

// Finds or creates the entry of a category. Child string 0 holds its name as bold HTML, escaped
// because the name comes from the library and may contain < or &.
void fileinfoclass::noteCategory(const StrStoreW &category, int32_t groupKind)
{
    StrStoreExW probe;
    probe.setString(category.getString());
    const int found = categories->find(&probe, compareCategories);
    StrStoreExW *entry = found >= 0 ? categories->getAt(static_cast<uint32_t>(found)) : nullptr;
    if (entry == nullptr) {
        entry = new StrStoreExW();
        entry->setString(category.getString());
        StrStoreW label(u"<b>");
        StrStoreW escaped;
        StrStoreW::escapeHtmlChars(escaped, category.getString(), nullptr, 4);
        label.append(escaped);
        label.append(u"</b>");
        entry->setChildString(0, label);
        entry->integers().resize(4, 0);
        categories->addPointer(entry, compareCategories);
    }
    IntStoreW &integers = entry->integers();
    integers.resize(4, 0);
    // Or-ed, so a category used by messages of several kinds keeps them all.
    integers[3] |= groupKind;
}

// Rewrites the displayed line number when bit 1 is set. A line of 0 or less leaves the text empty
// instead of showing 0.
int fileinfoclass::setMessageLineText(msginfoclass *message, uint32_t lineFlags)
{
    if (message == nullptr)
        return -1;
    if (lineFlags & 1) {
        message->lineText.setString(u"");
        if (message->line > 0)
            message->lineText.appendInt(message->line);
    }
    return 0;
}

// Returns 3 when the messages are not current, otherwise 0. The old marks are removed in both
// cases, so outdated ones do not stay in the text.
int fileinfoclass::updateLineMarks()
{
    if (editDocument)
        editDocument->clearMarks(EditDocument::kLineMarks);
    int result = 0;
    const uint32_t marking = modelPreferences().Flags40;
    const IntStoreW *counters = messages->getCounters();
    if (!messages->isUnchanged()) {
        result = 3;
    } else if ((marking & kMarkLines) && counters != nullptr && counters->getCount() > 0 &&
               editDocument) {
        // The marks were all removed above, so the kinds set so far are the lines' kinds.
        std::unordered_map<int32_t, int32_t> kinds;
        // The stored total can exceed the list after a read that ran out of memory, so the smaller
        // of the two bounds the loop.
        const uint32_t count = std::min<uint32_t>(
            static_cast<uint32_t>(std::max(0, (*counters)[0])), messages->getInArray());
        const int32_t lines = editDocument->lineCount();
        for (uint32_t i = 0; i < count; ++i) {
            const msginfoclass *message = messages->getAt(i);
            // Skips messages without a line and those beyond the end of the text, which may have
            // become shorter since the validation.
            if (message == nullptr || message->line < 1 || message->line > lines)
                continue;
            const int32_t line = message->line - 1;
            const int32_t current = kinds.count(line) ? kinds[line] : 0;
            int32_t kind = current;
            // Errors outrank warnings and warnings outrank comments, whatever the order of the
            // messages. A line with a comment, an error and a warning goes through kinds 3, 1 and
            // 1. Messages of type 3 set no mark.
            if (message->type == 1 && (marking & kMarkErrors))
                kind = 1;
            else if (message->type == 2 && (marking & kMarkWarnings) && current != 1)
                kind = 2;
            else if (message->type == 4 && (marking & kMarkComments) && current != 1 &&
                     current != 2)
                kind = 3;
            // Recorded only if the mark was really set, so a later message on the line can try
            // again.
            if (kind != current && setLineMark(line, kind))
                kinds[line] = kind;
        }
    }
    // Needed even when no mark was set, because the old ones were removed.
    if (MainWindowServices *mainWindow = mainWindowServices())
        mainWindow->InvalidateDocumentViews(editDocument.get());
    return result;
}

// Takes a line counted from 0, which must not be negative, and returns 1 if the mark was set. An
// existing mark of that name is removed first, also when the line turns out to lie past the end.
int fileinfoclass::setLineMark(int32_t line, int32_t kind)
{
    if (!editDocument)
        return 0;
    const std::u16string name = numberedName(u"line", line);
    markName = StrStoreW(name);
    editDocument->removeMark(EditDocument::kLineMarks, name);
    const int32_t offset = line < editDocument->lineCount() ? editDocument->lineStart(line) : -1;
    if (offset < 0)
        return 0;
    return editDocument->addMark(EditDocument::kLineMarks, name, offset, kind) ? 1 : 0;
}

int32_t fileinfoclass::getLineMarkKind(int32_t line) const
{
    if (!editDocument || line < 0)
        return 0;
    const EditDocument &document = *editDocument;
    const EditMark *named =
        document.findMark(EditDocument::kLineMarks, numberedName(u"line", line));
    if (named != nullptr && named->valid && document.lineOfOffset(named->offset) == line)
        return static_cast<int32_t>(named->data);
    if (document.markCount(EditDocument::kLineMarks) == 0)
        return 0;
    // The text changed since the marks were set: a mark may have moved to this line.
    for (const EditMark &mark : document.marks(EditDocument::kLineMarks))
        if (mark.valid && document.lineOfOffset(mark.offset) == line)
            return static_cast<int32_t>(mark.data);
    return 0;
}

void fileinfoclass::goToMessage(msginfoclass *message, uint32_t goFlags)
{
    if (message == nullptr)
        return;
    MainWindowServices *mainWindow = mainWindowServices();
    QObject *view = mainWindow ? mainWindow->ActiveEditorView() : nullptr;
    // Done before the new highlight is added, so that of an earlier message does not remain.
    if (view != nullptr)
        mainWindow->cancelSelectionAndHighlights(view);
    // Set before the window is needed, so the message becomes current even when there is nothing
    // to scroll.
    currentMessage = message;
    if (ResultsServices *results = resultsServices())
        results->showMessageDetails(this, message);
    if (mainWindow == nullptr)
        return;
    if (!mainWindow->isEditorSheetShown())
        mainWindow->showEditorSheet();
    // Bit 1 asks for the details without moving in the text. A negative markNumber means the
    // message has no bookmark to go to.
    if ((goFlags & 1) || message->markNumber < 0 || view == nullptr ||
        mainWindow->documentOfView(view) == nullptr || !editDocument)
        return;
    const EditMark *mark = editDocument->findMark(EditDocument::kBookmarks,
                                                  numberedName(u"mark", message->markNumber));
    if (mark == nullptr || !mark->valid)
        return;
    const int32_t offset = mark->offset;
    mainWindow->GoToOffset(view, offset, 3);
    // Without a column or length there is no range to show, so the jump alone has to do.
    if (message->charPosition <= 0 || message->length <= 0)
        return;
    const int32_t line = editDocument->lineOfOffset(offset);
    const int64_t lineStart = editDocument->lineStart(line);
    // The range ends inside the bookmark's line, whatever length the library gave.
    int64_t endColumn = int64_t(offset) + message->length - lineStart + 1;
    endColumn = std::min<int64_t>(endColumn, int64_t(editDocument->lineLength(line)) + 1);
    const int32_t end = static_cast<int32_t>(lineStart + endColumn - 1);
    // Happens when the bookmark sits at the end of its line: only the cursor is placed.
    if (end <= offset) {
        mainWindow->selectRange(view, offset, offset);
        return;
    }
    // In a view that does not wrap, the cursor visits the end first and then the start, so both
    // ends are brought up and it comes to rest at the start.
    if (!mainWindow->wrapsToWindow(view)) {
        mainWindow->moveCursorTo(view, end);
        mainWindow->moveCursorTo(view, offset);
    }
    if (modelInterfaceSettings().Flags2V45 & kSelectMessageRange) {
        mainWindow->selectRange(view, offset, end);
    } else {
        mainWindow->selectRange(view, offset, offset);
        // Takes a length, not an end: 110 - 105 = 5 in the example above.
        mainWindow->addHighlight(view, offset, end - offset);
    }
}
