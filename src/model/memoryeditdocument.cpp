/*
 * Keeps the text in a gap buffer with a sorted list of line starts beside it, and answers line and
 * offset queries from the two. insertText and removeText check their range, change buffer and
 * starts through applyInsert or applyRemove, then pass the edit to record. undo runs the same two
 * apply methods with the edits reversed and records nothing, so there is no redo. The three ways
 * to load a text end in replaceText. All these changes run inside changing, and offsets count
 * units of the text, never those of the gap.
 */
#include "model/memoryeditdocument.h"

#include <algorithm>

namespace {

// CR LF and lone CR become LF, in place.
void toLineFeedBreaks(std::u16string &text)
{
    size_t to = text.find(u'\r');
    if (to == std::u16string::npos)
        return;
    for (size_t from = to; from < text.size(); ++from) {
        // A CR before an LF is dropped because the LF is copied in its own turn; any other CR,
        // also one at the very end, becomes LF. "a\r\nb\rc" shrinks from 6 units to the 5 of
        // "a\nb\nc". Writing never overtakes reading, since to is at most from.
        if (text[from] != u'\r')
            text[to++] = text[from];
        else if (from + 1 == text.size() || text[from + 1] != u'\n')
            text[to++] = u'\n';
    }
    text.resize(to);
}

// Room made at a time beyond what an insertion needs: a quarter of the text, so that text added
// piece by piece costs time in proportion to its length (the whole text is copied about four
// times over in all; a sixteenth made it sixteen, which long exports felt).
size_t spareRoom(size_t textLength)
{
    constexpr size_t kLeast = 1024;
    constexpr size_t kMost = size_t{16} << 20;
    // 1,000 units of text get the least room, 1024; 1,000,000 get 250,000; from 64 Mi units on the
    // cap of 16 Mi holds.
    return std::clamp(textLength / 4, kLeast, kMost);
}

} // namespace

MemoryEditDocument::MemoryEditDocument() : m_starts(1, 0)
{
}

int32_t MemoryEditDocument::lineCount() const
{
    // An empty text reports no lines although m_starts still has its one entry, so lineStart(0)
    // answers 0 even then.
    return m_charCount == 0 ? 0 : static_cast<int32_t>(m_starts.size());
}

std::u16string MemoryEditDocument::lineText(int32_t line) const
{
    if (line < 0 || line >= lineCount())
        return std::u16string();
    return range(static_cast<size_t>(m_starts[line]), static_cast<size_t>(lineLength(line)));
}

int32_t MemoryEditDocument::lineLength(int32_t line) const
{
    if (line < 0 || line >= lineCount())
        return 0;
    const size_t next = static_cast<size_t>(line) + 1;
    // One less than the next start leaves the LF out; the last line runs to the end of the text.
    // "ab\ncd" has starts 0 and 3, hence lengths 3 - 1 - 0 = 2 and 5 - 3 = 2.
    const int32_t end = next < m_starts.size() ? m_starts[next] - 1 : m_charCount;
    return end - m_starts[line];
}

int32_t MemoryEditDocument::charCount() const
{
    return m_charCount;
}

int32_t MemoryEditDocument::lineStart(int32_t line) const
{
    if (line < 0 || static_cast<size_t>(line) >= m_starts.size())
        return -1;
    return m_starts[line];
}

int32_t MemoryEditDocument::lineOfOffset(int32_t offset) const
{
    if (offset < 0 || offset > m_charCount)
        return -1;
    auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return static_cast<int32_t>(after - m_starts.begin()) - 1;
}

bool MemoryEditDocument::insertText(int32_t offset, std::u16string_view text)
{
    if (m_readOnly || offset < 0 || offset > m_charCount)
        return false;
    std::u16string normalized(text);
    toLineFeedBreaks(normalized);
    if (normalized.empty())
        return true;
    // Checked after the breaks are converted, as only the final length counts; it keeps
    // m_charCount within int32_t.
    if (normalized.size() > static_cast<size_t>(INT32_MAX - m_charCount))
        return false;
    changing([&] {
        applyInsert(offset, normalized);
        // Recorded last, because this moves the text away that applyInsert still had to read.
        record(Edit{true, offset, std::move(normalized)});
    });
    return true;
}

bool MemoryEditDocument::removeText(int32_t offset, int32_t length)
{
    // The length is compared with what follows the offset; adding the two could overflow.
    if (m_readOnly || offset < 0 || offset > m_charCount || length < 0 ||
        length > m_charCount - offset)
        return false;
    if (length == 0)
        return true;
    changing([&] {
        // Copied before the removal, after which the units are part of the gap and out of reach.
        std::u16string removed = textRange(offset, length);
        applyRemove(offset, length);
        record(Edit{false, offset, std::move(removed)});
    });
    return true;
}

void MemoryEditDocument::setLines(const std::vector<std::u16string> &lines)
{
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += u'\n';
        joined += lines[i];
    }
    toLineFeedBreaks(joined);
    replaceText(std::move(joined));
}

void MemoryEditDocument::setText(std::u16string_view text)
{
    std::u16string copy(text);
    toLineFeedBreaks(copy);
    replaceText(std::move(copy));
}

void MemoryEditDocument::takeText(std::u16string &&text)
{
    std::u16string taken = std::move(text);
    toLineFeedBreaks(taken);
    replaceText(std::move(taken));
}

void MemoryEditDocument::replaceText(std::u16string joined)
{
    changing([&] {
        const int32_t oldCount = m_charCount;
        // Read before joined is moved into the buffer, which leaves its size unspecified.
        const size_t size = joined.size();
        // Counted first, so that the starts take just their room.
        const size_t breaks = static_cast<size_t>(std::count(joined.begin(), joined.end(), u'\n'));
        std::vector<int32_t> starts;
        starts.reserve(breaks + 1);
        starts.push_back(0);
        for (size_t at = joined.find(u'\n'); at != std::u16string::npos;
             at = joined.find(u'\n', at + 1))
            starts.push_back(static_cast<int32_t>(at + 1));
        m_starts = std::move(starts);
        m_buffer = std::move(joined);
        m_gapStart = size;
        m_gapLength = 0;
        m_charCount = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
        // The recorded offsets belong to the old text. An empty history with save point 0 makes
        // the loaded text count as unmodified, and with the depth at 0 a late endCompoundEdit does
        // nothing.
        m_undo.clear();
        m_compoundDepth = 0;
        m_groupOpen = false;
        m_savePoint = 0;
        m_forcedModified = false;
        notifyTextReplaced(oldCount, m_charCount);
    });
}

void MemoryEditDocument::beginCompoundEdit()
{
    ++m_compoundDepth;
}

void MemoryEditDocument::endCompoundEdit()
{
    if (m_compoundDepth > 0 && --m_compoundDepth == 0)
        m_groupOpen = false;
}

bool MemoryEditDocument::canUndo() const
{
    return !m_undo.empty();
}

bool MemoryEditDocument::undo()
{
    if (m_readOnly || m_undo.empty())
        return false;
    // An edit that follows within a compound edit still open must start its own step, not join the
    // older one now at the back.
    m_groupOpen = false;
    changing([&] {
        UndoStep step = std::move(m_undo.back());
        m_undo.pop_back();
        // Last edit first, since each offset holds for the text as that edit found it. After "ab"
        // at 0 and "c" at 1, undo takes 1 unit at 1, then 2 at 0.
        for (auto edit = step.rbegin(); edit != step.rend(); ++edit) {
            if (edit->insertion)
                applyRemove(edit->offset, static_cast<int32_t>(edit->text.size()));
            else
                applyInsert(edit->offset, edit->text);
        }
    });
    return true;
}

void MemoryEditDocument::clearUndoHistory()
{
    // Asked before the history goes, because the answer depends on its depth. A save point of -1
    // matches no depth, so a modified text stays modified.
    const bool modified = isModified();
    m_undo.clear();
    m_groupOpen = false;
    m_savePoint = modified ? -1 : 0;
}

bool MemoryEditDocument::isModified() const
{
    return m_forcedModified || m_savePoint != static_cast<ptrdiff_t>(m_undo.size());
}

void MemoryEditDocument::setModified(bool modified)
{
    changing([&] {
        m_forcedModified = modified;
        if (!modified)
            m_savePoint = static_cast<ptrdiff_t>(m_undo.size());
    });
}

void MemoryEditDocument::applyInsert(int32_t offset, std::u16string_view normalized)
{
    const int32_t line = lineOfOffset(offset);
    const size_t length = normalized.size();
    moveGap(static_cast<size_t>(offset));
    makeRoom(length);
    std::copy(normalized.begin(), normalized.end(), m_buffer.begin() + m_gapStart);
    m_gapStart += length;
    m_gapLength -= length;
    std::vector<int32_t> added;
    for (size_t at = normalized.find(u'\n'); at != std::u16string_view::npos;
         at = normalized.find(u'\n', at + 1))
        added.push_back(offset + static_cast<int32_t>(at) + 1);
    // The new starts go right behind the edited line's, and only those after them shift. "x\ny"
    // put at 1 in "ab\ncd" adds start 1 + 1 + 1 = 3 and moves the old 3 to 6.
    const auto after = m_starts.insert(m_starts.begin() + line + 1, added.begin(), added.end()) +
                       static_cast<ptrdiff_t>(added.size());
    for (auto start = after; start != m_starts.end(); ++start)
        *start += static_cast<int32_t>(length);
    m_charCount += static_cast<int32_t>(length);
    notifyInserted(offset, static_cast<int32_t>(length));
}

void MemoryEditDocument::applyRemove(int32_t offset, int32_t length)
{
    const int32_t first = lineOfOffset(offset);
    const int32_t last = lineOfOffset(offset + length);
    moveGap(static_cast<size_t>(offset));
    m_gapLength += static_cast<size_t>(length);
    // Starts beyond the offset up to offset + length belong to removed breaks. Taking the LF at 2
    // out of "ab\ncd" gives first 0 and last 1, and erases start 3.
    const auto after = m_starts.erase(m_starts.begin() + first + 1, m_starts.begin() + last + 1);
    for (auto start = after; start != m_starts.end(); ++start)
        *start -= length;
    m_charCount -= length;
    notifyRemoved(offset, length);
}

std::u16string MemoryEditDocument::range(size_t offset, size_t length) const
{
    std::u16string out(length, u'\0');
    const size_t before = offset < m_gapStart ? std::min(length, m_gapStart - offset) : 0;
    std::copy_n(m_buffer.begin() + static_cast<ptrdiff_t>(offset), before, out.begin());
    // The rest lies beyond the gap. With the gap at 2 and 10 long, range(1, 3) takes 1 unit from 1
    // and 2 units from 1 + 1 + 10 = 12.
    std::copy_n(m_buffer.begin() + static_cast<ptrdiff_t>(offset + before + m_gapLength),
                length - before, out.begin() + static_cast<ptrdiff_t>(before));
    return out;
}

void MemoryEditDocument::moveGap(size_t offset)
{
    char16_t *units = m_buffer.data();
    // The stretch moved may be longer than the gap and overlap its target, so each direction
    // copies from the end that is not overwritten too early.
    if (offset < m_gapStart)
        std::copy_backward(units + offset, units + m_gapStart, units + m_gapStart + m_gapLength);
    else if (offset > m_gapStart)
        std::copy(units + m_gapStart + m_gapLength, units + offset + m_gapLength,
                  units + m_gapStart);
    m_gapStart = offset;
}

void MemoryEditDocument::makeRoom(size_t length)
{
    if (m_gapLength >= length)
        return;
    // Relies on m_charCount still being the old length: applyInsert must count the new text only
    // after this.
    const size_t text = static_cast<size_t>(m_charCount);
    const size_t gap = length + spareRoom(text + length);
    std::u16string grown(text + gap, u'\0');
    const size_t after = text - m_gapStart;
    std::copy_n(m_buffer.begin(), m_gapStart, grown.begin());
    std::copy_n(m_buffer.end() - static_cast<ptrdiff_t>(after), after,
                grown.end() - static_cast<ptrdiff_t>(after));
    m_buffer = std::move(grown);
    m_gapLength = gap;
}

void MemoryEditDocument::record(Edit edit)
{
    if (m_compoundDepth > 0 && m_groupOpen) {
        m_undo.back().push_back(std::move(edit));
        return;
    }
    // Undone past the saved text: no undo can reach it again.
    if (m_savePoint > static_cast<ptrdiff_t>(m_undo.size()))
        m_savePoint = -1;
    // A braced list would copy the edit's text: moved in instead.
    m_undo.emplace_back();
    m_undo.back().push_back(std::move(edit));
    m_groupOpen = m_compoundDepth > 0;
}

template <class Change> void MemoryEditDocument::changing(Change change)
{
    const bool wasModified = isModified();
    change();
    if (wasModified != isModified())
        notifyModifiedChanged();
}
