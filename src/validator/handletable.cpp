/*
 * Keeps the library's live objects under integer handles and stores the numbered values, texts and
 * input lines they carry. A call turns its handle into a shared pointer through the table, then
 * works on that object's value store or lines. The table locks only its own shards and counter;
 * the stores and line lists take no lock here, though every object carries a mutex. Replaced texts
 * and lines are retired rather than destroyed, so pointers given out earlier hold until the object
 * dies.
 */
#include "validator/handletable.h"

#include "platform/charclass.h"
#include "validator/resultlinks.h"
#include "validator/settings.h"

#include <limits>

namespace validator {

std::vector<std::u16string> &JobObject::lines()
{
    // A pending text implies that m_lines is empty, because replaceText clears it and replaceLines
    // drops the text. "a\nb\n" splits into "a", "b" and an empty last line; an empty text gives
    // one empty line.
    if (m_text) {
        std::u16string_view text = *m_text;
        for (size_t start = 0;;) {
            size_t end = text.find(u'\n', start);
            m_lines.emplace_back(text.substr(
                start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
            if (end == std::u16string_view::npos)
                break;
            start = end + 1;
        }
        m_text.reset();
    }
    return m_lines;
}

void JobObject::replaceLines(std::vector<std::u16string> newLines)
{
    // The old strings keep their addresses, short ones included, since only the vector's buffer
    // changes owner.
    if (!m_lines.empty())
        m_keptLines.push_back(std::move(m_lines)); // moving a vector keeps its elements
    m_lines = std::move(newLines);
    m_text.reset();
}

void JobObject::replaceText(std::shared_ptr<const std::u16string> text)
{
    // Must come first: replaceLines also resets m_text, so the new text would be lost the other
    // way round.
    replaceLines({});
    m_text = std::move(text);
}

uint32_t ValueStore::flag(int32_t id, uint32_t fallback) const
{
    auto found = m_flags.find(id);
    return found == m_flags.end() ? fallback : found->second;
}

void ValueStore::setFlag(int32_t id, uint32_t bits, bool on)
{
    // Clearing a bit of an absent id still stores a word, 0, and from then on flag() returns 0
    // instead of the caller's fallback.
    uint32_t &word = m_flags[id];
    word = on ? (word | bits) : (word & ~bits);
}

int32_t ValueStore::integer(int32_t id, int32_t fallback) const
{
    auto found = m_ints.find(id);
    return found == m_ints.end() ? fallback : found->second;
}

int32_t ValueStore::integer2(int32_t id, int32_t index, int32_t fallback) const
{
    auto found = m_ints2.find({id, index});
    return found == m_ints2.end() ? fallback : found->second;
}

std::u16string foldKey(const std::u16string &key)
{
    std::u16string folded(key);
    // Folds one UTF-16 unit at a time, so the key keeps its length.
    for (char16_t &c : folded)
        c = foldCase(c);
    return folded;
}

int32_t ValueStore::named(int32_t id, const std::u16string &key, int32_t fallback) const
{
    auto found = m_named.find({id, foldKey(key)});
    return found == m_named.end() ? fallback : found->second;
}

void ValueStore::setNamed(int32_t id, const std::u16string &key, int32_t value)
{
    m_named[{id, foldKey(key)}] = value;
}

const std::u16string *ValueStore::text(int32_t id) const
{
    auto found = m_texts.find(id);
    return found == m_texts.end() ? nullptr : found->second.get();
}

void ValueStore::setText(int32_t id, std::u16string value)
{
    std::unique_ptr<std::u16string> &slot = m_texts[id];
    // Assigning into the existing string could overwrite or free characters a caller still reads,
    // so it is retired and a new object made.
    if (slot)
        m_kept.push_back(std::move(slot));
    slot = std::make_unique<std::u16string>(std::move(value));
}

const std::u16string *ValueStore::text2(int32_t id, int32_t index) const
{
    auto found = m_texts2.find({id, index});
    return found == m_texts2.end() ? nullptr : found->second.get();
}

void ValueStore::setText2(int32_t id, int32_t index, std::u16string value)
{
    std::unique_ptr<std::u16string> &slot = m_texts2[{id, index}];
    if (slot)
        m_kept.push_back(std::move(slot));
    slot = std::make_unique<std::u16string>(std::move(value));
}

void ValueStore::clear()
{
    // Texts handed out stay alive: they move to the kept list.
    for (auto &entry : m_texts)
        m_kept.push_back(std::move(entry.second));
    for (auto &entry : m_texts2)
        m_kept.push_back(std::move(entry.second));
    m_flags.clear();
    m_ints.clear();
    m_ints2.clear();
    m_named.clear();
    m_texts.clear();
    m_texts2.clear();
}

const char16_t *ValueStore::keep(std::u16string value)
{
    m_kept.push_back(std::make_unique<std::u16string>(std::move(value)));
    // Later growth of m_kept moves only the owning pointers, so these characters stay put.
    return m_kept.back()->c_str();
}

ResultObject::ResultObject() : HandleObject(HandleKind::Result) {}

// Defined here, where resultlinks.h is included, because destroying the links pointer needs the
// complete type.
ResultObject::~ResultObject() = default;

ConfigurationObject::ConfigurationObject() : HandleObject(HandleKind::Configuration)
{
    resetToDefaults();
}

void ConfigurationObject::resetToDefaults()
{
    // Clearing first also removes values that have no default.
    values.clear();
    applyDefaultSettings(values);
}

HandleTable &HandleTable::instance()
{
    static HandleTable table;
    return table;
}

int32_t HandleTable::add(std::shared_ptr<HandleObject> object)
{
    constexpr int32_t kLast = std::numeric_limits<int32_t>::max();
    // Leaves at least one number free, so the search below can end. Valid handles start at 1, so
    // -1 cannot be mistaken for one.
    if (m_count.load() >= kLast - 1)
        return -1;
    // Handles are never reused while alive; after a wrap the numbers start again at 1.
    for (;;) {
        int32_t handle;
        {
            std::lock_guard<std::mutex> lock(m_nextMutex);
            if (m_next <= 0)
                m_next = 1;
            handle = m_next;
            // After 2147483647 comes 1, which avoids signed overflow.
            m_next = m_next == kLast ? 1 : m_next + 1;
        }
        Shard &shard = shardOf(handle);
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (shard.objects.count(handle) != 0)
            continue; // still alive from before a wrap: the next number
        // The object is moved only once a free number is found, so a retry still has it.
        shard.objects.emplace(handle, std::move(object));
        ++m_count;
        return handle;
    }
}

std::shared_ptr<HandleObject> HandleTable::find(int32_t handle) const
{
    // The shard is chosen from the unsigned value: -1 maps to shard 15 and is simply not found.
    Shard &shard = shardOf(handle);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto found = shard.objects.find(handle);
    // The pointer is copied under the lock, so a concurrent remove cannot destroy the object while
    // the caller uses it.
    return found == shard.objects.end() ? nullptr : found->second;
}

bool HandleTable::remove(int32_t handle)
{
    // Outlives the lock guard below; a slow destructor would otherwise block every handle of the
    // shard.
    std::shared_ptr<HandleObject> doomed;
    {
        Shard &shard = shardOf(handle);
        std::lock_guard<std::mutex> lock(shard.mutex);
        auto found = shard.objects.find(handle);
        if (found == shard.objects.end())
            return false;
        doomed = std::move(found->second);
        shard.objects.erase(found);
        --m_count;
    }
    // The object dies outside the table lock; a call still using it keeps it alive until done.
    return true;
}

int32_t HandleTable::count() const
{
    return static_cast<int32_t>(m_count.load());
}

} // namespace validator
