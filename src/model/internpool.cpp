/*
 * Keeps one shared copy of each distinct text, so equal texts get the same pointer. The list owns
 * the copies and the index finds them by content; both change under one lock, held from search to
 * insertion so that two threads cannot add the same text twice.
 */
#include "model/internpool.h"

#include <memory>

const StrStoreW *InternPool::intern(const char16_t *text)
{
    return intern(std::u16string_view(text ? text : u""));
}

const StrStoreW *InternPool::intern(std::u16string_view text)
{
    std::scoped_lock lock(m_lock);
    auto found = m_index.find(text);
    if (found != m_index.end())
        return found->second;
    auto entry = std::make_unique<StringArrayStoreObject>(StrStoreW(text));
    const StrStoreW *pooled = &entry->text();
    m_entries.add(entry.get());
    entry.release(); // the pool owns it now
    // The key views the pooled copy, since the caller's text may be gone after the call.
    m_index.emplace(pooled->view(), pooled);
    return pooled;
}

bool InternPool::holds(const StrStoreW *text) const
{
    if (text == nullptr)
        return false;
    std::scoped_lock lock(m_lock);
    auto found = m_index.find(text->view());
    // An equal text stored elsewhere has another address and gives false.
    return found != m_index.end() && found->second == text;
}

int InternPool::count() const
{
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_entries.getInArray());
}

namespace {

struct ModelPools
{
    InternPool userAgents;
    InternPool mediaTypes;
};

ModelPools &pools()
{
    static ModelPools made;
    return made;
}

} // namespace

InternPool &userAgentPool()
{
    return pools().userAgents;
}

InternPool &mediaTypePool()
{
    return pools().mediaTypes;
}
