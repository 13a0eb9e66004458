#pragma once

#include "foundation/stringarraystorew.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// A program-wide pool of shared texts: records keep a pointer to the pooled copy instead of
// a text of their own. Entries are never removed, so a pointer stays valid for the pool's
// life. The interface thread and the batch threads intern at once: m_lock guards m_entries
// and m_index.
class InternPool
{
public:
    InternPool() = default;
    InternPool(const InternPool &) = delete;
    InternPool &operator=(const InternPool &) = delete;

    // The pooled text equal to text (with case), added when absent. A null text counts as
    // empty.
    const StrStoreW *intern(const char16_t *text);
    const StrStoreW *intern(std::u16string_view text);
    // True when the pointer is one of this pool's texts.
    bool holds(const StrStoreW *text) const;
    int count() const;

private:
    mutable std::mutex m_lock;
    StringArrayStoreW m_entries; // owning; the pooled texts
    // Keys view the pooled texts themselves, which never change while the pool lives.
    std::unordered_map<std::u16string_view, const StrStoreW *> m_index;
};

// The pools of the document model, made before the first document and freed at exit in the
// reverse order: user agents, then media types.
InternPool &userAgentPool();
InternPool &mediaTypePool();
