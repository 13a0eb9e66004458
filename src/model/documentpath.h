#pragma once

#include "foundation/strstorew.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// A document's path on disk, readable as the text it holds and changed only through its own
// assignments, each of which is counted. Finding the open document of a path keeps an index of
// every open document's path; the count tells it that some path changed since it last looked,
// whoever changed it, so the index is never trusted after a change it did not hear of.
class DocumentPath
{
public:
    DocumentPath() = default;
    DocumentPath(const DocumentPath &other) : m_text(other.m_text) {}
    DocumentPath &operator=(const DocumentPath &other) { return *this = other.m_text; }
    DocumentPath &operator=(const StrStoreW &text)
    {
        m_text = text;
        counted();
        return *this;
    }
    void setString(const char16_t *text)
    {
        m_text.setString(text);
        counted();
    }

    const StrStoreW &text() const { return m_text; }
    operator const StrStoreW &() const { return m_text; }
    std::u16string_view view() const { return m_text.view(); }
    const char16_t *getString() const { return m_text.getString(); }
    uint32_t getLength() const { return m_text.getLength(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Changes made to any document's path so far (in any thread).
    static uint64_t changeCount() { return s_changes.load(std::memory_order_relaxed); }

private:
    static void counted() { s_changes.fetch_add(1, std::memory_order_relaxed); }

    StrStoreW m_text;
    static inline std::atomic<uint64_t> s_changes{0};
};
