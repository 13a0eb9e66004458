#pragma once

#include "platform/filestamp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Registry data types, numbered as the registry's own REG_* codes.
enum class RegistryType : uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD, little-endian
    MultiString = 7,  // REG_MULTI_SZ
    Qword = 11,       // REG_QWORD, little-endian
};

// One value's type and raw data; texts are UTF-16LE with a terminating 0.
struct RegistryValue
{
    RegistryType type = RegistryType::None;
    std::vector<uint8_t> data;

    static RegistryValue fromText(RegistryType type, std::u16string_view text);
    static RegistryValue fromDword(uint32_t value);
    static RegistryValue fromQword(uint64_t value);
    static RegistryValue fromBytes(RegistryType type, const void *bytes, size_t count);
    // The data as UTF-16 text, up to its first 0 or the end of the data.
    std::u16string text() const;
    bool operator==(const RegistryValue &other) const = default;
};

enum class KeyDeletion {
    Tree,     // the key with everything below it
    LeafOnly, // refused when the key has subkeys
};

// One registry hive kept in memory and persisted as a UTF-8 text file in the
// registry export format. Key and value names compare without case and keep
// their spelling; key paths are names separated by '\', relative to the hive's
// root, and the empty path is the root itself.
//
// Changes go to memory and to a journal; flush() takes a file lock, re-reads
// the file when another process changed it, replays the journal on what it
// read (so concurrent writers merge value by value, last writer wins) and
// replaces the file atomically. A file that cannot be read cleanly loads as
// far as possible and, in a writable hive, is copied aside before it is
// ever replaced.
//
// Thread-safe: one mutex guards the tree, the journal and the file state.
class RegistryHive
{
public:
    enum class Access { ReadOnly, ReadWrite };
    struct Node;
    struct Change;

    // A key path kept by its reader with the key found there: reads and writes through it look
    // the path up again only after the hive's keys may have gone (a reload, a key deleted).
    class Key
    {
    public:
        Key() = default;
        explicit Key(std::u16string path) : m_path(std::move(path)) {}
        const std::u16string &path() const { return m_path; }

    private:
        friend class RegistryHive;
        std::u16string m_path;
        Node *m_node = nullptr;    // not owned; stands while m_generation is the hive's
        uint64_t m_generation = 0; // 0: never found
    };

    // rootName heads the key sections in the file ("HKEY_CURRENT_USER").
    RegistryHive(std::string filePath, std::u16string rootName, Access access);
    ~RegistryHive();
    RegistryHive(const RegistryHive &) = delete;
    RegistryHive &operator=(const RegistryHive &) = delete;

    // The process-wide hive for a file, created on first use. Hives with
    // unsaved changes are flushed when the process exits.
    static std::shared_ptr<RegistryHive> shared(const std::string &filePath,
                                                std::u16string_view rootName, Access access);
    // Flushes every shared hive; false when any flush failed (error names them).
    [[nodiscard]] static bool flushAllShared(std::u16string &error);
    // From now on no hive of the process writes its file, nor tidies up after a write that was
    // killed: changes stay in memory and end with the process. For a run that reads the
    // settings and must leave the files as they are (the batch command without a window).
    static void keepChangesInMemory();

    // While a batch is open, flushes of the shared hives keep their changes pending and
    // report success; the last batch to close writes each shared hive with changes once.
    // For runs of many small saves, such as the settings written at exit: one write of each
    // file instead of one per key closed.
    class SaveBatch
    {
    public:
        SaveBatch();
        ~SaveBatch(); // closes the batch unless finish() did
        SaveBatch(const SaveBatch &) = delete;
        SaveBatch &operator=(const SaveBatch &) = delete;
        // Closes the batch now; false when a write failed (error names the files).
        [[nodiscard]] bool finish(std::u16string &error);

    private:
        bool m_open = true;
    };

    const std::string &filePath() const { return m_filePath; }
    const std::u16string &rootName() const { return m_rootName; }
    // Writable access and a file (or folder) this process may write.
    bool isWritable() const;

    // Re-reads the file when it changed since it was last read or written here.
    void refresh();

    bool keyExists(std::u16string_view path);
    bool keyExists(Key &key);
    // Creates the key and its missing parents; false in a read-only hive or for
    // a name that cannot be stored (empty after the root, or with a line break).
    [[nodiscard]] bool createKey(std::u16string_view path);
    // True when the key no longer exists afterwards (also when it never did);
    // false for the root, a read-only hive, or a leaf-only delete of a key with subkeys.
    [[nodiscard]] bool deleteKey(std::u16string_view path, KeyDeletion mode);
    // Copies the key's values and subkeys into `to` (created when missing).
    [[nodiscard]] bool copyKey(std::u16string_view from, std::u16string_view to);

    std::optional<RegistryValue> value(std::u16string_view path, std::u16string_view name);
    std::optional<RegistryValue> value(Key &key, std::u16string_view name);
    // What value() would give, without copying the data.
    bool hasValue(Key &key, std::u16string_view name);
    std::optional<RegistryType> valueType(Key &key, std::u16string_view name);
    // The key must exist; false otherwise or in a read-only hive.
    [[nodiscard]] bool setValue(std::u16string_view path, std::u16string_view name,
                                const RegistryValue &value);
    [[nodiscard]] bool setValue(Key &key, std::u16string_view name, const RegistryValue &value);
    // True when the value no longer exists afterwards; false when the key is
    // missing or the hive is read-only.
    [[nodiscard]] bool deleteValue(std::u16string_view path, std::u16string_view name);
    // Names in their stored spelling, ordered without case; empty when the key is missing.
    std::optional<std::vector<std::u16string>> valueNames(std::u16string_view path);
    std::optional<std::vector<std::u16string>> keyNames(std::u16string_view path);

    bool hasPendingChanges();
    // Forgets the changes not yet written; the file's contents show again.
    void discardPendingChanges();
    // Writes pending changes; on failure they stay pending and error says why. Changes that
    // leave the file's contents as they are (a value set to what it was, a key deleted and
    // made again the same) are dropped without writing it.
    [[nodiscard]] bool flush(std::u16string &error);
    // Empty when the file read cleanly; otherwise what was wrong and where the
    // damaged file was copied.
    std::u16string damageReport();
    // Why the file could not be read at all (a folder, no permission, not a regular
    // file); empty when it was read or does not exist yet.
    std::u16string readFailure();

private:
    void loadLocked();
    // Temporary files of writes that were killed; cleaned on the first load.
    void removeStaleTemporariesLocked();
    void applyLocked(const Change &change);
    void recordLocked(Change change);
    // The key at path, or null; loads the file first when it was not read yet.
    Node *nodeLocked(std::u16string_view path);
    Node *nodeLocked(Key &key);
    // Keys found before may be gone: every Key looks its path up again.
    void forgetNodesLocked();
    bool setValueLocked(Node *node, std::u16string_view path, std::u16string_view name,
                        const RegistryValue &value);
    bool backUpDamagedLocked(const std::string &bytes, std::u16string &error);
    // True, with the journal cleared, when bytes are what the file holds as last read or written.
    bool unchangedContentsLocked(const std::string &bytes);
    std::string lockFilePath() const;

    const std::string m_filePath;
    const std::u16string m_rootName;
    const Access m_access;
    std::mutex m_mutex;
    std::unique_ptr<Node> m_root;  // guarded by m_mutex
    std::vector<Change> m_journal; // changes not yet in the file; guarded by m_mutex
    // Whether the journal changed anything in memory since the file was read or written: a
    // value written again as it was leaves the file holding all of it.
    bool m_journalChangedTree = false;
    FileStamp m_stamp;             // the file as last read or written; guarded by m_mutex
    std::string m_fileBytes;       // its contents then (empty when missing); guarded by m_mutex
    std::u16string m_damage;       // guarded by m_mutex
    std::u16string m_readFailure;  // guarded by m_mutex
    std::string m_damagedBytes;    // a damaged file not yet copied aside; guarded by m_mutex
    bool m_loaded = false;         // guarded by m_mutex
    // Changes whenever a key may go (a reload, a key deleted); unique in the process, so no
    // Key of another hive matches it. Guarded by m_mutex.
    uint64_t m_generation = 0;
    bool m_shared = false;         // one of the process-wide hives; set before it is handed out
};
