#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace validator {

class ResultLinks;
enum class LinkSource;
enum class DocumentOrigin;

// Numbered values of one handle, as the setters left them. Texts that are replaced are kept
// until the handle goes, because a caller may still hold the pointer it was given.
class ValueStore
{
public:
    uint32_t flag(int32_t id, uint32_t fallback = 0) const;
    void setFlag(int32_t id, uint32_t bits, bool on);
    bool hasInt(int32_t id) const { return m_ints.count(id) != 0; }
    int32_t integer(int32_t id, int32_t fallback = 0) const;
    void setInteger(int32_t id, int32_t value) { m_ints[id] = value; }
    int32_t integer2(int32_t id, int32_t index, int32_t fallback) const;
    void setInteger2(int32_t id, int32_t index, int32_t value) { m_ints2[{id, index}] = value; }
    // Keys compare without case.
    int32_t named(int32_t id, const std::u16string &key, int32_t fallback) const;
    void setNamed(int32_t id, const std::u16string &key, int32_t value);
    const std::u16string *text(int32_t id) const;
    void setText(int32_t id, std::u16string value);
    const std::u16string *text2(int32_t id, int32_t index) const;
    void setText2(int32_t id, int32_t index, std::u16string value);

    const std::map<int32_t, uint32_t> &flags() const { return m_flags; }
    const std::map<int32_t, int32_t> &integers() const { return m_ints; }
    const std::map<int32_t, std::unique_ptr<std::u16string>> &texts() const { return m_texts; }
    const std::map<std::pair<int32_t, int32_t>, int32_t> &integers2() const { return m_ints2; }
    const std::map<std::pair<int32_t, std::u16string>, int32_t> &namedValues() const
    {
        return m_named;
    }
    void clear();

    // Keeps a text alive until the handle is freed and returns its characters.
    const char16_t *keep(std::u16string value);

private:
    std::map<int32_t, uint32_t> m_flags;
    std::map<int32_t, int32_t> m_ints;
    std::map<std::pair<int32_t, int32_t>, int32_t> m_ints2;
    std::map<std::pair<int32_t, std::u16string>, int32_t> m_named;
    // Held by pointer: a short text lives inside its string object, which must not move.
    std::map<int32_t, std::unique_ptr<std::u16string>> m_texts;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<std::u16string>> m_texts2;
    std::vector<std::unique_ptr<std::u16string>> m_kept;
};

std::u16string foldKey(const std::u16string &key);

enum class HandleKind : int32_t { Configuration = 1, Job = 2, Result = 3 };

// One message of a check, in the editor's model.
struct Message
{
    int32_t type = 1;
    int32_t line = 0;
    int32_t column = 0;
    int32_t length = 0;
    uint32_t flags = 0;
    int32_t id = 0;
    int32_t canDisable = 1;
    int32_t programFlag = 0;
    int32_t programFlag2 = 0;
    int32_t repeats = 0;
    std::u16string text;
    std::u16string category;
    std::u16string exactText;
    bool hasExactText = false;
};

struct TagCountRow
{
    std::u16string name;
    int32_t start = 0;
    int32_t end = 0;
    int32_t used = 0;
};

class HandleObject
{
public:
    explicit HandleObject(HandleKind kind) : m_kind(kind) {}
    virtual ~HandleObject() = default;
    HandleKind kind() const { return m_kind; }

    // Re-entrant: a callback the library calls during a job may read the same handle.
    std::recursive_mutex mutex;
    ValueStore values;

private:
    HandleKind m_kind;
};

class ConfigurationObject : public HandleObject
{
public:
    ConfigurationObject();
    // Puts every setting back to its default.
    void resetToDefaults();
};

class JobObject : public HandleObject
{
public:
    JobObject() : HandleObject(HandleKind::Job) {}

    // The input lines the caller gave, or those of the file the last run read.
    std::vector<std::u16string> &lines();
    bool hasLines() const { return !m_lines.empty() || m_text; }
    // Lines handed out before stay alive until the handle goes.
    void replaceLines(std::vector<std::u16string> newLines);
    // The same for the text of a file, split into lines ('\n') only when they are asked for.
    void replaceText(std::shared_ptr<const std::u16string> text);

    std::vector<std::u16string> headerLines;

private:
    std::vector<std::u16string> m_lines;
    std::shared_ptr<const std::u16string> m_text; // not split yet when set
    std::vector<std::vector<std::u16string>> m_keptLines;
};

class ResultObject : public HandleObject
{
public:
    ResultObject();
    ~ResultObject() override;
    std::vector<Message> messages;
    std::vector<std::u16string> outputLines;
    std::vector<std::u16string> outlineLines;
    std::vector<std::pair<int32_t, int32_t>> outlinePositions;
    std::vector<TagCountRow> tagCounts;
    std::vector<std::u16string> xmlLines;
    std::unique_ptr<ResultLinks> links; // null when the job looked for no links

    // What is built only when a caller first reads it, from the checked text kept until then:
    // a batch that wants only the messages never pays for the structure or the links.
    struct Deferred
    {
        std::shared_ptr<const std::u16string> text;
        // The text links are read from when it is not `text`: see linkTextKeepingBytes.
        std::shared_ptr<const std::u16string> linkText;
        bool structure = false;
        bool links = false;
        LinkSource linkSource{};
        std::u16string linkLocation; // the document's address or file, for its links
        DocumentOrigin linkOrigin{};
        int32_t pathRun = 0;         // the job's kJobPathRun
        std::optional<std::u16string> readFolders; // the job's kJobReadFolders, when set
        uint32_t queryCodePage = 65001;            // see ResultLinks
    };
    Deferred deferred;
};

// The library's table of live handles; every call looks its handle up here.
class HandleTable
{
public:
    static HandleTable &instance();
    // The new handle, or -1 when the table is full.
    int32_t add(std::shared_ptr<HandleObject> object);
    std::shared_ptr<HandleObject> find(int32_t handle) const;
    template <class T> std::shared_ptr<T> findAs(int32_t handle, HandleKind kind) const
    {
        std::shared_ptr<HandleObject> object = find(handle);
        if (!object || object->kind() != kind)
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }
    bool remove(int32_t handle);
    int32_t count() const;

private:
    // Every call looks its handle up, from every thread at once: the handles are spread over
    // shards with a lock each, so calls on different handles seldom wait for one another.
    struct Shard
    {
        std::mutex mutex;
        std::unordered_map<int32_t, std::shared_ptr<HandleObject>> objects;
    };
    static constexpr size_t kShards = 16;
    Shard &shardOf(int32_t handle) const
    {
        return m_shards[static_cast<uint32_t>(handle) % kShards];
    }

    mutable std::array<Shard, kShards> m_shards;
    std::atomic<int64_t> m_count{0};
    std::mutex m_nextMutex; // guards m_next
    int32_t m_next = 1;
};

} // namespace validator
