/*
 * Builds the shared behaviour of a document on the virtual line and edit functions of its
 * implementation. Reads are assembled line by line, and the text-changing helpers here end in
 * insertText, removeText or setLines. The implementation changes its text first and then calls a
 * notify function, which raises the change count, brings marks and line ends into step, and tells
 * the clients of the text change last. Marks live in slots found through a name index. New
 * documents come from an installable factory, with the in-memory kind as fallback.
 */
#include "model/editdocument.h"

#include "model/memoryeditdocument.h"

#include <algorithm>
#include <optional>

EditDocument::~EditDocument() = default;

std::u16string EditDocument::text() const
{
    std::u16string out;
    const int32_t lines = lineCount();
    for (int32_t line = 0; line < lines; ++line) {
        // The break goes before each line but the first, so an empty last line still shows as a
        // trailing LF.
        if (line > 0)
            out += u'\n';
        out += lineText(line);
    }
    return out;
}

std::u16string EditDocument::textRange(int32_t offset, int32_t length) const
{
    const int32_t count = charCount();
    if (offset < 0 || offset > count || length <= 0)
        return {};
    // Comparing with what is left, rather than adding first, keeps offset + length from
    // overflowing for a huge length.
    const int32_t end = length > count - offset ? count : offset + length;
    std::u16string out;
    for (int32_t line = lineOfOffset(offset); line >= 0 && line < lineCount(); ++line) {
        const int32_t start = lineStart(line);
        if (start >= end)
            break;
        const std::u16string lineUnits = lineText(line);
        const int32_t from = std::max(offset, start) - start;
        const int32_t to = std::min(end, start + static_cast<int32_t>(lineUnits.size())) - start;
        if (to > from)
            out.append(lineUnits, from, to - from);
        if (start + static_cast<int32_t>(lineUnits.size()) < end)
            out += u'\n';
    }
    return out;
}

void EditDocument::setText(std::u16string_view text)
{
    std::vector<std::u16string> lines;
    // An empty text must give no lines at all, while "a" followed by LF gives two, the second
    // empty.
    if (!text.empty())
        lines.emplace_back();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            lines.back() += text[i];
            continue;
        }
        // Steps over the CR so that the pair adds one line, not two.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lines.emplace_back();
    }
    setLines(lines);
}

void EditDocument::takeText(std::u16string &&text)
{
    // The move ends the caller's hold on the text, and the storage goes when this call returns;
    // setText still splits it into lines.
    const std::u16string owned = std::move(text);
    setText(owned);
}

bool EditDocument::appendLine(std::u16string_view line)
{
    // A text without lines takes the new line with no break before it; an empty line then leaves
    // nothing to insert.
    if (lineCount() == 0)
        return line.empty() || insertText(0, line);
    // Break and line go in as one insertion, so that a single undo takes both back.
    std::u16string piece(u"\n");
    piece += line;
    return insertText(charCount(), piece);
}

bool EditDocument::clear()
{
    return charCount() == 0 ? !isReadOnly() : removeText(0, charCount());
}

void EditDocument::setColourSchemeName(std::u16string_view name)
{
    // An unchanged name returns early to spare the clients a needless notification; the two
    // setters below do the same.
    if (m_colourSchemeName == name)
        return;
    m_colourSchemeName = name;
    notifySchemeChanged();
}

void EditDocument::setSyntaxSchemeName(std::u16string_view name)
{
    if (m_syntaxSchemeName == name)
        return;
    m_syntaxSchemeName = name;
    notifySchemeChanged();
}

void EditDocument::setWordCharacters(std::u16string_view characters)
{
    if (m_wordCharacters == characters)
        return;
    m_wordCharacters = characters;
    notifySchemeChanged();
}

// A new name takes the next slot; a known name reuses its slot and so keeps its place in the order
// marks() returns.
bool EditDocument::addMark(int list, std::u16string_view name, int32_t offset, intptr_t data)
{
    if (list < 0 || list >= kMarkListCount || offset < 0 || offset > charCount())
        return false;
    MarkList &marks = m_marks[list];
    std::u16string key(name);
    auto found = marks.byName.find(key);
    std::optional<EditMark> replaced;
    size_t index = marks.entries.size();
    if (found != marks.byName.end()) {
        index = found->second;
        replaced = std::move(marks.entries[index]);
        marks.entries[index] = EditMark{std::move(key), offset, data, true};
    } else {
        marks.byName.emplace(key, index);
        marks.entries.push_back(EditMark{std::move(key), offset, data, true});
        marks.live.push_back(true);
    }
    // Clients get copies, since one that adds or removes marks while being told could move or
    // overwrite the slots.
    const EditMark added = marks.entries[index];
    forEachClient([&](EditDocumentClient &c) {
        c.markAdded(*this, list, added, replaced ? &*replaced : nullptr);
    });
    return true;
}

const EditMark *EditDocument::findMark(int list, std::u16string_view name) const
{
    if (list < 0 || list >= kMarkListCount)
        return nullptr;
    const MarkList &marks = m_marks[list];
    auto found = marks.byName.find(std::u16string(name));
    return found == marks.byName.end() ? nullptr : &marks.entries[found->second];
}

bool EditDocument::removeMark(int list, std::u16string_view name)
{
    if (list < 0 || list >= kMarkListCount)
        return false;
    MarkList &marks = m_marks[list];
    auto found = marks.byName.find(std::u16string(name));
    if (found == marks.byName.end())
        return false;
    const EditMark removed = std::move(marks.entries[found->second]);
    // The slot stays, so the indexes held in byName for later marks remain right. It is blanked as
    // invalid, which makes the offset updates pass over it.
    marks.live[found->second] = false;
    marks.entries[found->second] = EditMark{{}, 0, 0, false};
    marks.byName.erase(found);
    // Compacts once fewer than half the slots are in use: with 10 slots, when the fourth name is
    // left (4 < 5). The cost is thus spread over many removals.
    if (marks.byName.size() < marks.entries.size() / 2)
        compact(marks);
    forEachClient([&](EditDocumentClient &c) { c.markRemoved(*this, list, removed); });
    return true;
}

void EditDocument::clearMarks(int list)
{
    if (list < 0 || list >= kMarkListCount || m_marks[list].entries.empty())
        return;
    m_marks[list] = MarkList();
    notifyMarksChanged(list);
}

int EditDocument::markCount(int list) const
{
    return list >= 0 && list < kMarkListCount ? static_cast<int>(m_marks[list].byName.size()) : 0;
}

std::vector<EditMark> EditDocument::marks(int list) const
{
    std::vector<EditMark> out;
    if (list < 0 || list >= kMarkListCount)
        return out;
    const MarkList &marks = m_marks[list];
    out.reserve(marks.byName.size());
    for (size_t i = 0; i < marks.entries.size(); ++i)
        if (marks.live[i])
            out.push_back(marks.entries[i]);
    return out;
}

// Rebuilds the list from its live slots in their old order and gives each name its new index. The
// name is copied into the index before the entry is moved away.
void EditDocument::compact(MarkList &marks)
{
    MarkList kept;
    for (size_t i = 0; i < marks.entries.size(); ++i) {
        if (!marks.live[i])
            continue;
        kept.byName.emplace(marks.entries[i].name, kept.entries.size());
        kept.entries.push_back(std::move(marks.entries[i]));
        kept.live.push_back(true);
    }
    marks = std::move(kept);
}

void EditDocument::addClient(EditDocumentClient *client)
{
    // A client registered twice is kept once, so it hears of each change once.
    if (client != nullptr &&
        std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
}

void EditDocument::removeClient(EditDocumentClient *client)
{
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

void EditDocument::notifyInserted(int32_t offset, int32_t length)
{
    if (length <= 0)
        return;
    ++m_changeCount;
    // Marks move before the clients are told, so a client reading them in textChanged finds
    // offsets of the new text. A mark at 5 goes to 8 when 3 units are inserted at 5.
    for (MarkList &marks : m_marks)
        for (EditMark &mark : marks.entries)
            if (mark.valid && mark.offset >= offset)
                mark.offset += length;
    m_lineEnds.inserted(*this, offset, length);
    forEachClient([&](EditDocumentClient &c) { c.textChanged(*this, offset, 0, length); });
}

void EditDocument::notifyRemoved(int32_t offset, int32_t length)
{
    if (length <= 0)
        return;
    ++m_changeCount;
    m_lineEnds.removed(*this, offset, length);
    removeFromMarks(offset, length);
    forEachClient([&](EditDocumentClient &c) { c.textChanged(*this, offset, length, 0); });
}

// Counts as one change although clients may get two calls. Replacing 3 units at 10 by 5 takes a
// mark at 13 to 10 and then to 15, while one at 11 becomes invalid. During the first call the text
// already holds the inserted units.
void EditDocument::notifyStretchReplaced(int32_t offset, int32_t removed, int32_t inserted,
                                         int32_t removedBreaks, int32_t insertedBreaks)
{
    ++m_changeCount;
    m_lineEnds.replaced(*this, offset, removedBreaks, insertedBreaks);
    if (removed > 0) {
        removeFromMarks(offset, removed);
        forEachClient([&](EditDocumentClient &c) { c.textChanged(*this, offset, removed, 0); });
    }
    if (inserted > 0) {
        for (MarkList &marks : m_marks)
            for (EditMark &mark : marks.entries)
                if (mark.valid && mark.offset >= offset)
                    mark.offset += inserted;
        forEachClient([&](EditDocumentClient &c) { c.textChanged(*this, offset, 0, inserted); });
    }
}

void EditDocument::removeFromMarks(int32_t offset, int32_t length)
{
    for (int list = 0; list < kMarkListCount; ++list) {
        bool invalidated = false;
        for (EditMark &mark : m_marks[list].entries) {
            if (!mark.valid || mark.offset < offset)
                continue;
            // Removing 3 units at 4 invalidates marks at 4 to 6 and moves one at 7 to 4. An
            // invalid mark keeps its slot and name until it is removed, replaced or cleared.
            if (mark.offset - offset < length) {
                mark.valid = false;
                invalidated = true;
            } else {
                mark.offset -= length;
            }
        }
        // Sent after the loop over the slots, so a client may change this list in reply. Marks
        // that only moved raise no such call.
        if (invalidated)
            notifyMarksChanged(list);
    }
}

void EditDocument::notifyModifiedChanged()
{
    forEachClient([&](EditDocumentClient &c) { c.modifiedChanged(*this); });
}

void EditDocument::notifyTextReplaced(int32_t oldLength, int32_t newLength)
{
    ++m_changeCount;
    // Old offsets mean nothing in the new text. Clients hear that a list was emptied before they
    // hear of the new text.
    for (int list = 0; list < kMarkListCount; ++list)
        clearMarks(list);
    m_lineEnds.clear();
    forEachClient([&](EditDocumentClient &c) { c.textChanged(*this, 0, oldLength, newLength); });
}

void EditDocument::notifySchemeChanged()
{
    forEachClient([&](EditDocumentClient &c) { c.schemeChanged(*this); });
}

void EditDocument::notifyMarksChanged(int list)
{
    forEachClient([&](EditDocumentClient &c) { c.marksChanged(*this, list); });
}

template <class Call> void EditDocument::forEachClient(Call call)
{
    // A client may unregister (and go) while another is told: walk a copy and skip those.
    const std::vector<EditDocumentClient *> clients = m_clients;
    // A client added during the walk is not in the copy and first hears of the next change.
    for (EditDocumentClient *client : clients)
        if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end())
            call(*client);
}

namespace {

EditDocumentFactory &factorySlot()
{
    // Built on first use, so a factory can be set even during static initialisation.
    static EditDocumentFactory factory;
    return factory;
}

} // namespace

void setEditDocumentFactory(EditDocumentFactory factory)
{
    factorySlot() = std::move(factory);
}

std::shared_ptr<EditDocument> createEditDocument(uint32_t prepareFlags)
{
    // An empty std::function tests false, which is how clearing the factory brings back in-memory
    // documents; those take no account of prepareFlags.
    if (factorySlot())
        return factorySlot()(prepareFlags);
    return std::make_shared<MemoryEditDocument>();
}
