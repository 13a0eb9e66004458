/*
 * Looks up, creates and removes script variables by name. A lookup tries the cache slot of the
 * name's hash first and then a binary search in the bucket of its first letter; a search that
 * succeeds refills the slot. Removal has to keep three things in step: the cache hint, the list of
 * pinned variables that live on, and the generation that remembered lookups are compared with.
 */
#include "script/symbolvaluestorew.h"

#include "foundation/numberedrethrow.h"
#include "foundation/strstorew.h"
#include "foundation/strstorew_search.h"
#include "platform/charclass.h"

#include <atomic>

namespace {

std::u16string_view nameView(const char16_t *name, uint32_t length)
{
    return std::u16string_view(name, length == 0 ? textLength(name) : length);
}

// Shared by all tables. It is incremented before use, so the first table gets 1 and the 0 of an
// empty remembered lookup never equals a table's generation.
std::atomic<uint64_t> g_generations{0};

} // namespace

SymbolValueStoreW::SymbolValueStoreW() : m_generation(++g_generations)
{
}

int SymbolValueStoreW::bucketOf(std::u16string_view name)
{
    if (name.empty())
        return kBucketCount - 1;
    const char16_t first = name[0];
    if (first >= u'a' && first <= u'z')
        return first - u'a';
    if (first >= u'A' && first <= u'Z')
        return first - u'A';
    // Names such as "_x" or "9a" share the last bucket with "z" and "Z". The search compares whole
    // names, so sharing only makes it longer.
    return kBucketCount - 1;
}

uint32_t SymbolValueStoreW::cacheSlotOf(std::u16string_view name)
{
    // The UTF-16 units hashed as bytes: little-endian, as the table always did.
    return hashLookup3(name.data(), static_cast<uint32_t>(name.size() * 2), 0) & (kCacheSlots - 1);
}

size_t SymbolValueStoreW::search(const Bucket &bucket, std::u16string_view name, bool &found)
{
    // Keeps the insertion point within low..high. Looking for "ac" among "Aa", "ab", "ad": probe 1
    // is smaller, so low becomes 2; probe 2 is greater, so high becomes 2; the answer is 2, not
    // found, which is where "ac" belongs.
    size_t low = 0;
    size_t high = bucket.size();
    while (low < high) {
        const size_t probe = low + (high - low) / 2;
        const int order = name.compare(bucket[probe]->name.view());
        if (order == 0) {
            found = true;
            return probe;
        }
        if (order < 0)
            high = probe;
        else
            low = probe + 1;
    }
    found = false;
    return low;
}

VariableStoreWithName *SymbolValueStoreW::find(std::u16string_view name)
{
    const uint32_t slot = cacheSlotOf(name);
    VariableStoreWithName *cached = m_cache[slot];
    // Different names can hash to one slot, so a hint counts only when its name is equal.
    if (cached != nullptr && cached->name.view() == name)
        return cached;
    const Bucket &bucket = m_buckets[size_t(bucketOf(name))];
    bool found = false;
    const size_t position = search(bucket, name, found);
    if (!found)
        return nullptr;
    // Replaces whatever hint the slot had; a name that is not found leaves the slot alone.
    m_cache[slot] = bucket[position].get();
    return m_cache[slot];
}

bool SymbolValueStoreW::contains(std::u16string_view name) const
{
    const VariableStoreWithName *cached = m_cache[cacheSlotOf(name)];
    if (cached != nullptr && cached->name.view() == name)
        return true;
    bool found = false;
    search(m_buckets[size_t(bucketOf(name))], name, found);
    return found;
}

bool SymbolValueStoreW::containsAndRemember(const StrStoreW &name, RememberedLookup &lookup)
{
    const std::u16string_view view = name.view();
    const Bucket &bucket = m_buckets[size_t(bucketOf(view))];
    bool found = false;
    const size_t position = search(bucket, view, found);
    // A miss is not remembered: creating a variable does not change the generation, so a stored
    // miss would still look valid after the name came into being.
    if (found)
        lookup = RememberedLookup{m_generation, bucket[position].get()};
    return found;
}

VariableStoreWithName *SymbolValueStoreW::findOrCreate(std::u16string_view name)
{
    const uint32_t slot = cacheSlotOf(name);
    VariableStoreWithName *cached = m_cache[slot];
    if (cached != nullptr && cached->name.view() == name)
        return cached;
    Bucket &bucket = m_buckets[size_t(bucketOf(name))];
    bool found = false;
    const size_t position = search(bucket, name, found);
    // Inserting at the search position keeps the bucket sorted. It moves the shared pointers but
    // not the variables, so cached and remembered addresses stay good and the generation need not
    // change.
    if (!found)
        bucket.insert(bucket.begin() + std::ptrdiff_t(position),
                      std::make_shared<VariableStoreWithName>(name));
    m_cache[slot] = bucket[position].get();
    return m_cache[slot];
}

VariableStoreWithName *SymbolValueStoreW::findSymbol(const char16_t *name, uint32_t length)
{
    if (name == nullptr)
        return nullptr;
    return withCatchSite(u"2012051604", [&] { return find(nameView(name, length)); });
}

VariableStoreWithName *SymbolValueStoreW::findSymbol(const StrStoreW &name)
{
    return withWrappingCatchSite(u"2011041209", [&] { return find(name.view()); });
}

VariableStoreWithName *SymbolValueStoreW::findOrCreateSymbol(const char16_t *name, uint32_t length)
{
    return withWrappingCatchSite(u"2011041209", [&] {
        // Thrown inside the wrapper, so a null name passes through the same catch site as other
        // failures.
        if (name == nullptr)
            throw Exception(u"2012051808");
        return findOrCreate(nameView(name, length));
    });
}

VariableStoreWithName *SymbolValueStoreW::findOrCreateSymbol(const StrStoreW &name)
{
    return withWrappingCatchSite(u"2011041209", [&] { return findOrCreate(name.view()); });
}

VariableStoreWithName *SymbolValueStoreW::findOrCreateAndRemember(const StrStoreW &name,
                                                                  RememberedLookup &lookup)
{
    VariableStoreWithName *variable = findOrCreateSymbol(name);
    lookup = RememberedLookup{m_generation, variable};
    return variable;
}

VariableStoreWithName *SymbolValueStoreW::findAndRemember(const StrStoreW &name,
                                                          RememberedLookup &lookup)
{
    VariableStoreWithName *variable = findSymbol(name);
    // Only a hit is stored, since a valid lookup is answered without asking whether its variable
    // is null.
    if (variable != nullptr)
        lookup = RememberedLookup{m_generation, variable};
    return variable;
}

bool SymbolValueStoreW::removeSymbol(const char16_t *name, uint32_t length)
{
    return withWrappingCatchSite(u"2011041218", [&] {
        if (name == nullptr)
            return true;
        const std::u16string_view view = nameView(name, length);
        Bucket &bucket = m_buckets[size_t(bucketOf(view))];
        bool found = false;
        const size_t position = search(bucket, view, found);
        if (!found)
            return true;
        // The hint has to go before the erase: the slot does not own the variable, and a later
        // lookup would read the name of a destroyed one.
        VariableStoreWithName *&cached = m_cache[cacheSlotOf(view)];
        if (cached != nullptr && cached->name.view() == view)
            cached = nullptr;
        // A statement that pins the variable keeps it until it is done.
        if (bucket[position]->pins > 0) {
            // Reserving first means that a failed allocation leaves the variable in its bucket and
            // not marked; the push_back below then has no need to allocate.
            m_detached.reserve(m_detached.size() + 1);
            bucket[position]->detached = true;
            m_detached.push_back(bucket[position]);
        }
        bucket.erase(bucket.begin() + std::ptrdiff_t(position));
        // Ends every lookup remembered for this table, also those of other names; each is searched
        // anew on its next use.
        m_generation = ++g_generations;
        return true;
    });
}

void SymbolValueStoreW::releaseDetached(VariableStoreWithName &variable) noexcept
{
    for (size_t i = 0; i < m_detached.size(); ++i) {
        if (m_detached[i].get() == &variable) {
            // The order of the list does not matter, so the entry is swapped to the end and
            // dropped. That can destroy the variable, so the reference must not be used
            // afterwards.
            std::swap(m_detached[i], m_detached.back());
            m_detached.pop_back();
            return;
        }
    }
}

bool SymbolValueStoreW::locateSymbol(const char16_t *name, uint32_t length, int &bucket,
                                     int &position) const
{
    return withWrappingCatchSite(u"2011041205", [&] {
        if (name == nullptr)
            return false;
        const std::u16string_view view = nameView(name, length);
        bucket = bucketOf(view);
        bool found = false;
        // Set for an absent name too, as its insertion point. A null name leaves both bucket and
        // position untouched.
        position = static_cast<int>(search(m_buckets[size_t(bucket)], view, found));
        return found;
    });
}

size_t SymbolValueStoreW::count() const
{
    size_t total = 0;
    for (const Bucket &bucket : m_buckets)
        total += bucket.size();
    return total;
}
