#include "model/lineendlist.h"

#include "model/editdocument.h"

#include <algorithm>
#include <string>

int32_t LineEndList::breakCount(const EditDocument &document)
{
    const int32_t lines = document.lineCount();
    return lines > 0 ? lines - 1 : 0;
}

bool LineEndList::assign(const EditDocument &document, std::vector<uint8_t> ends)
{
    if (static_cast<int64_t>(ends.size()) != breakCount(document)) {
        clear();
        return false;
    }
    m_ends = std::move(ends);
    m_charCount = document.charCount();
    return true;
}

void LineEndList::clear()
{
    m_ends.clear();
    m_ends.shrink_to_fit();
    m_charCount = 0;
}

void LineEndList::inserted(const EditDocument &document, int32_t offset, int32_t length)
{
    if (m_ends.empty() || length <= 0)
        return;
    const int32_t line = document.lineOfOffset(offset);
    const int32_t added = breakCount(document) - static_cast<int32_t>(m_ends.size());
    // Out of step (a notice was missed): every break falls back to the document's style.
    if (line < 0 || added < 0 || line > static_cast<int32_t>(m_ends.size())) {
        clear();
        return;
    }
    // The new breaks split the line at the offset; its own break now ends the last piece.
    m_ends.insert(m_ends.begin() + line, static_cast<size_t>(added), uint8_t{0});
    m_charCount = document.charCount();
}

void LineEndList::removed(const EditDocument &document, int32_t offset, int32_t length)
{
    if (m_ends.empty() || length <= 0)
        return;
    const int32_t line = document.lineOfOffset(offset);
    int32_t gone = 0;
    if (document.charCount() == m_charCount) {
        // Told before the text goes: its breaks are still there to count.
        const std::u16string text = document.textRange(offset, length);
        gone = static_cast<int32_t>(std::count(text.begin(), text.end(), u'\n'));
        m_charCount -= length;
    } else {
        gone = static_cast<int32_t>(m_ends.size()) - breakCount(document);
        m_charCount = document.charCount();
    }
    if (line < 0 || gone < 0 || line + gone > static_cast<int32_t>(m_ends.size())) {
        clear();
        return;
    }
    m_ends.erase(m_ends.begin() + line, m_ends.begin() + line + gone);
}

void LineEndList::replaced(const EditDocument &document, int32_t offset, int32_t removedBreaks,
                           int32_t insertedBreaks)
{
    if (m_ends.empty())
        return;
    const int32_t line = document.lineOfOffset(offset);
    const int32_t count = static_cast<int32_t>(m_ends.size());
    if (line < 0 || removedBreaks < 0 || insertedBreaks < 0 || line + removedBreaks > count ||
        count - removedBreaks + insertedBreaks != breakCount(document)) {
        clear();
        return;
    }
    // As many breaks as before (a replacement that leaves the lines alone): each keeps its
    // end. Otherwise the stretch's breaks are the edit's, in the document's style.
    if (removedBreaks != insertedBreaks) {
        m_ends.erase(m_ends.begin() + line, m_ends.begin() + line + removedBreaks);
        m_ends.insert(m_ends.begin() + line, static_cast<size_t>(insertedBreaks), uint8_t{0});
    }
    m_charCount = document.charCount();
}
