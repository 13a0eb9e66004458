#pragma once

#include "script/variablestore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class StrStoreW;

// The interpreter's one table of variables: 26 first-letter buckets of
// variables sorted by name (code-unit order, case-sensitive), and a
// direct-mapped cache of recent hits. A name length of 0 means the text is
// measured up to its terminator.
//
// Variables are shared with whoever holds one (holdSymbol): a variable removed
// while held stays alive, detached from the table, until it is let go.
class SymbolValueStoreW
{
public:
    static constexpr int kBucketCount = 26;
    static constexpr uint32_t kCacheSlots = 2048;

    SymbolValueStoreW();
    SymbolValueStoreW(const SymbolValueStoreW &) = delete;
    SymbolValueStoreW &operator=(const SymbolValueStoreW &) = delete;

    // The variable, or null when there is none (or the name is null).
    VariableStoreWithName *findSymbol(const char16_t *name, uint32_t length);
    VariableStoreWithName *findSymbol(const StrStoreW &name);
    // The variable, created undefined when missing. A null name throws.
    VariableStoreWithName *findOrCreateSymbol(const char16_t *name, uint32_t length);
    VariableStoreWithName *findOrCreateSymbol(const StrStoreW &name);
    // Removes and releases the variable; true also when there was none.
    bool removeSymbol(const char16_t *name, uint32_t length = 0);
    // The bucket and the sorted position of the name (its insertion point when
    // absent), without the cache; true when the name is present.
    bool locateSymbol(const char16_t *name, uint32_t length, int &bucket, int &position) const;

    // Whether the name has a variable; reads the cache but never fills it.
    bool contains(std::u16string_view name) const;

    // A lookup remembered by its caller (a name token of a running program): it
    // stays valid while it names this very table and no variable was removed since,
    // that is while its generation is the table's.
    struct RememberedLookup
    {
        uint64_t generation = 0;                   // 0: none remembered
        VariableStoreWithName *variable = nullptr; // not owned; set with the generation
    };
    // findOrCreateSymbol, answered from the remembered lookup when it is valid.
    VariableStoreWithName *findOrCreateRemembered(const StrStoreW &name, RememberedLookup &lookup)
    {
        if (lookup.generation == m_generation)
            return lookup.variable;
        return findOrCreateAndRemember(name, lookup);
    }
    // contains, answered from the remembered lookup when it is valid; fills it
    // when the name is found.
    bool contains(const StrStoreW &name, RememberedLookup &lookup)
    {
        if (lookup.generation == m_generation)
            return true;
        return containsAndRemember(name, lookup);
    }
    // findSymbol, answered from the remembered lookup when it is valid.
    VariableStoreWithName *findRemembered(const StrStoreW &name, RememberedLookup &lookup)
    {
        if (lookup.generation == m_generation)
            return lookup.variable;
        return findAndRemember(name, lookup);
    }

    // Keeps a variable of this table alive for as long as the result lives.
    static std::shared_ptr<VariableStoreWithName> holdSymbol(VariableStoreWithName &variable)
    {
        return variable.shared_from_this();
    }

    // Keeps a variable of this table alive for a scope, as holdSymbol does, without
    // shared ownership: a pinned variable that is removed lives on, detached, until
    // its last pin goes. For the interpreter's statements, which hold their target
    // while the rest of the statement runs.
    class Pin
    {
    public:
        Pin(SymbolValueStoreW &table, VariableStoreWithName &variable)
            : m_table(table), m_variable(variable)
        {
            ++variable.pins;
        }
        Pin(const Pin &) = delete;
        Pin &operator=(const Pin &) = delete;
        ~Pin()
        {
            if (--m_variable.pins == 0 && m_variable.detached)
                m_table.releaseDetached(m_variable);
        }

    private:
        SymbolValueStoreW &m_table;
        VariableStoreWithName &m_variable;
    };

    size_t count() const;
    // Visits every variable of the table (not the detached ones).
    template <class Visit> void forEach(Visit visit)
    {
        for (Bucket &bucket : m_buckets)
            for (const std::shared_ptr<VariableStoreWithName> &variable : bucket)
                visit(*variable);
    }

private:
    using Bucket = std::vector<std::shared_ptr<VariableStoreWithName>>;

    VariableStoreWithName *findOrCreateAndRemember(const StrStoreW &name, RememberedLookup &lookup);
    VariableStoreWithName *findAndRemember(const StrStoreW &name, RememberedLookup &lookup);
    bool containsAndRemember(const StrStoreW &name, RememberedLookup &lookup);
    static int bucketOf(std::u16string_view name);
    static uint32_t cacheSlotOf(std::u16string_view name);
    // The position of an equal name, or where the name would be inserted.
    static size_t search(const Bucket &bucket, std::u16string_view name, bool &found);
    VariableStoreWithName *find(std::u16string_view name);
    VariableStoreWithName *findOrCreate(std::u16string_view name);
    // Lets go of a removed variable once nothing pins it.
    void releaseDetached(VariableStoreWithName &variable) noexcept;

    std::array<Bucket, kBucketCount> m_buckets;
    // Variables removed while pinned, alive until their last pin goes.
    std::vector<std::shared_ptr<VariableStoreWithName>> m_detached;
    // Unique among all tables of the process and all their states: a new one for each
    // variable removed, so that one comparison tells a remembered lookup still holds.
    uint64_t m_generation;
    // Hints, not owners: null or a variable of the table whose name hashes here.
    std::array<VariableStoreWithName *, kCacheSlots> m_cache{};
};
