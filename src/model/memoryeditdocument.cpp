#include "model/memoryeditdocument.h"

#include <algorithm>

namespace {

// CR LF and lone CR become LF.
std::u16string normalizeLineBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            out += text[i];
            continue;
        }
        out += u'\n';
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return out;
}

std::vector<std::u16string> splitAtLineFeeds(std::u16string_view text)
{
    std::vector<std::u16string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(u'\n', from);
        if (at == std::u16string_view::npos) {
            pieces.emplace_back(text.substr(from));
            return pieces;
        }
        pieces.emplace_back(text.substr(from, at - from));
        from = at + 1;
    }
}

} // namespace

MemoryEditDocument::MemoryEditDocument() : m_lines(1)
{
}

int32_t MemoryEditDocument::lineCount() const
{
    return m_lines.size() == 1 && m_lines[0].empty() ? 0 : static_cast<int32_t>(m_lines.size());
}

std::u16string MemoryEditDocument::lineText(int32_t line) const
{
    return line >= 0 && line < lineCount() ? m_lines[line] : std::u16string();
}

int32_t MemoryEditDocument::lineLength(int32_t line) const
{
    return line >= 0 && line < lineCount() ? static_cast<int32_t>(m_lines[line].size()) : 0;
}

int32_t MemoryEditDocument::charCount() const
{
    return m_charCount;
}

int32_t MemoryEditDocument::lineStart(int32_t line) const
{
    if (line < 0 || static_cast<size_t>(line) >= m_lines.size())
        return -1;
    ensureStarts(line);
    return m_starts[line];
}

int32_t MemoryEditDocument::lineOfOffset(int32_t offset) const
{
    if (offset < 0 || offset > m_charCount)
        return -1;
    ensureStarts(m_lines.size() - 1);
    auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return static_cast<int32_t>(after - m_starts.begin()) - 1;
}

bool MemoryEditDocument::insertText(int32_t offset, std::u16string_view text)
{
    if (m_readOnly || offset < 0 || offset > m_charCount)
        return false;
    std::u16string normalized = text.find(u'\r') == std::u16string_view::npos
                                    ? std::u16string(text)
                                    : normalizeLineBreaks(text);
    if (normalized.empty())
        return true;
    if (normalized.size() > static_cast<size_t>(INT32_MAX - m_charCount))
        return false;
    changing([&] {
        applyInsert(offset, normalized);
        record(Edit{true, offset, std::move(normalized)});
    });
    return true;
}

bool MemoryEditDocument::removeText(int32_t offset, int32_t length)
{
    if (m_readOnly || offset < 0 || offset > m_charCount || length < 0 ||
        length > m_charCount - offset)
        return false;
    if (length == 0)
        return true;
    changing([&] {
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
    replaceText(normalizeLineBreaks(joined));
}

void MemoryEditDocument::setText(std::u16string_view text)
{
    replaceText(text.find(u'\r') == std::u16string_view::npos ? std::u16string(text)
                                                              : normalizeLineBreaks(text));
}

void MemoryEditDocument::takeText(std::u16string &&text)
{
    if (text.find(u'\r') == std::u16string::npos) {
        replaceText(std::move(text));
        return;
    }
    std::u16string normalized = normalizeLineBreaks(text);
    std::u16string().swap(text);
    replaceText(std::move(normalized));
}

void MemoryEditDocument::replaceText(std::u16string joined)
{
    changing([&] {
        const int32_t oldCount = m_charCount;
        const size_t size = joined.size();
        if (joined.find(u'\n') == std::u16string::npos) {
            // One line: the text itself becomes it.
            std::vector<std::u16string> lines(1);
            lines.front() = std::move(joined);
            m_lines = std::move(lines);
        } else {
            m_lines = splitAtLineFeeds(joined);
            std::u16string().swap(joined);
        }
        m_charCount = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
        m_knownStarts = 0;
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
    m_groupOpen = false;
    changing([&] {
        UndoStep step = std::move(m_undo.back());
        m_undo.pop_back();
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
    const size_t column = static_cast<size_t>(offset - lineStart(line));
    std::u16string &target = m_lines[line];
    if (normalized.find(u'\n') == std::u16string_view::npos) {
        target.insert(column, normalized);
    } else {
        // The new lines are made in place: a long insertion (an export of many thousand
        // lines) is not split into a list of its own first and then moved over.
        const auto breaks = static_cast<size_t>(
            std::count(normalized.begin(), normalized.end(), u'\n'));
        std::u16string tail = target.substr(column);
        size_t at = normalized.find(u'\n');
        target.erase(column);
        target += normalized.substr(0, at);
        m_lines.insert(m_lines.begin() + line + 1, breaks, std::u16string());
        auto next = m_lines.begin() + line + 1;
        for (size_t from = at + 1;; from = at + 1) {
            at = normalized.find(u'\n', from);
            if (at == std::u16string_view::npos) {
                next->assign(normalized.substr(from));
                *next += tail;
                break;
            }
            (next++)->assign(normalized.substr(from, at - from));
        }
    }
    m_charCount += static_cast<int32_t>(normalized.size());
    invalidateStartsAfter(line);
    notifyInserted(offset, static_cast<int32_t>(normalized.size()));
}

void MemoryEditDocument::applyRemove(int32_t offset, int32_t length)
{
    const int32_t first = lineOfOffset(offset);
    const int32_t last = lineOfOffset(offset + length);
    const size_t firstColumn = static_cast<size_t>(offset - lineStart(first));
    const size_t lastColumn = static_cast<size_t>(offset + length - lineStart(last));
    if (first == last) {
        m_lines[first].erase(firstColumn, lastColumn - firstColumn);
    } else {
        m_lines[first].erase(firstColumn);
        m_lines[first] += std::u16string_view(m_lines[last]).substr(lastColumn);
        m_lines.erase(m_lines.begin() + first + 1, m_lines.begin() + last + 1);
    }
    m_charCount -= length;
    invalidateStartsAfter(first);
    notifyRemoved(offset, length);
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

void MemoryEditDocument::ensureStarts(size_t upToLine) const
{
    if (m_starts.size() != m_lines.size())
        m_starts.resize(m_lines.size());
    for (size_t i = m_knownStarts; i <= upToLine && i < m_lines.size(); ++i)
        m_starts[i] =
            i == 0 ? 0 : m_starts[i - 1] + static_cast<int32_t>(m_lines[i - 1].size()) + 1;
    m_knownStarts = std::max(m_knownStarts, std::min(upToLine + 1, m_lines.size()));
}

void MemoryEditDocument::invalidateStartsAfter(size_t line)
{
    m_knownStarts = std::min(m_knownStarts, line + 1);
}
