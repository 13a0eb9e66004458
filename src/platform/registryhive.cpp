/*
 * Keeps a tree of keys and values in memory for one file, with a journal of the changes not yet
 * saved. The first access loads the file; changes are applied to the tree and journaled, and flush
 * writes the whole tree back. When the file's stamp shows that another process wrote it, the file
 * is read again and the journal replayed on top, so both sides' changes meet. Each hive has a
 * mutex, and methods ending in Locked expect it to be held. Hives from shared() live in one map,
 * are flushed at exit and can be held back by a save batch.
 */
#include "platform/registryhive.h"

#include "platform/atomicfile.h"
#include "platform/fileservices.h"
#include "platform/filelock.h"
#include "platform/pathnames.h"
#include "platform/registryhive_p.h"
#include "platform/utf.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using registryfile::findNode;
using registryfile::makeNode;

RegistryValue RegistryValue::fromText(RegistryType type, std::u16string_view text)
{
    RegistryValue value;
    value.type = type;
    // "Hi" takes 6 bytes: 48 00 69 00 and two zeros. resize fills with zeros, so the terminator
    // needs no write of its own.
    value.data.resize((text.size() + 1) * 2); // the terminating 0 included
    uint8_t *out = value.data.data();
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, text.data(), text.size() * 2);
        return value;
    }
    for (char16_t c : text) {
        *out++ = static_cast<uint8_t>(c & 0xFF);
        *out++ = static_cast<uint8_t>(c >> 8);
    }
    return value;
}

RegistryValue RegistryValue::fromDword(uint32_t number)
{
    RegistryValue value;
    value.type = RegistryType::Dword;
    value.data.resize(4);
    // Lowest byte first whatever the machine's order: 300 is stored as 2C 01 00 00.
    for (size_t i = 0; i < 4; ++i)
        value.data[i] = static_cast<uint8_t>(number >> (8 * i));
    return value;
}

RegistryValue RegistryValue::fromQword(uint64_t number)
{
    RegistryValue value;
    value.type = RegistryType::Qword;
    value.data.resize(8);
    for (size_t i = 0; i < 8; ++i)
        value.data[i] = static_cast<uint8_t>(number >> (8 * i));
    return value;
}

RegistryValue RegistryValue::fromBytes(RegistryType type, const void *bytes, size_t count)
{
    RegistryValue value;
    value.type = type;
    const auto *begin = static_cast<const uint8_t *>(bytes);
    value.data.assign(begin, begin + count);
    return value;
}

std::u16string RegistryValue::text() const
{
    std::u16string out;
    out.reserve(data.size() / 2);
    // Two bytes make a unit, and a lone last byte is ignored: 5 bytes give at most 2 units.
    // Without a terminating 0 the text ends with the data.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        out += c;
    }
    return out;
}

namespace {

using Node = RegistryHive::Node;
using Change = RegistryHive::Change;

constexpr size_t kProblemsReported = 5;
constexpr int kBackupLimit = 100;

// Reads the whole file; a missing file reads as empty with a stamp that says so.
bool readHiveFile(const std::string &path, std::string &bytes, FileStamp &stamp, int &error,
                  ReadStep *failedStep = nullptr)
{
    stamp = {};
    struct stat info;
    if (!readWholeFile(path, bytes, error, failedStep, &info))
        return error == ENOENT;
    // Made from the info that came with the read, not from a second look at the path, which could
    // already find a newer file than the bytes.
    stamp = fileStampOf(info);
    return true;
}

bool writeNewFile(const std::string &path, const std::string &bytes, int &error)
{
    // O_EXCL makes an existing file an error (EEXIST) instead of overwriting it;
    // backUpDamagedLocked then tries the next name. Mode 0600 keeps the copy private to the user.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        // errno is saved before close and unlink can change it. The half-written file is removed
        // so that it does not take up a backup name.
        if (written < 0) {
            error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        // write may take fewer bytes than asked; the loop goes on with the rest.
        rest.remove_prefix(static_cast<size_t>(written));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = errno;
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool canWritePath(const std::string &path)
{
    if (::access(path.c_str(), W_OK) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // Missing: writable when the nearest existing folder above it is.
    std::string folder = path;
    // With "/home/u/.config/tessaline/registry.reg" and no "tessaline" folder yet, the answer
    // comes from "/home/u/.config". The walk ends at the top, where a folder is its own parent.
    for (;;) {
        std::string parent = folderOfPath(folder);
        if (parent == folder)
            return false;
        folder = parent;
        struct stat info;
        // Creating an entry takes both write and search permission on the folder.
        if (::stat(folder.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
        if (errno != ENOENT)
            return false;
    }
}

std::u16string pathText(const std::string &path)
{
    return utf8ToUtf16(path);
}

struct SharedHives
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<RegistryHive>> hives; // by file path; guarded by mutex
};

SharedHives &sharedHives()
{
    static SharedHives shared;
    return shared;
}

// Source of hive generations: unique in the process.
std::atomic<uint64_t> s_generations{0};

// The named value of the key, or null when the key or the value is missing.
const RegistryValue *namedValue(const Node *node, std::u16string_view name)
{
    if (node == nullptr)
        return nullptr;
    auto found = node->values.find(name);
    return found == node->values.end() ? nullptr : &found->second;
}

// Open save batches of the process.
std::atomic<int> s_saveBatches{0};
// No hive writes (keepChangesInMemory).
std::atomic<bool> s_changesInMemory{false};

// Runs while the process ends, when no caller is left to take the error, so it goes to stderr.
void flushSharedAtExit()
{
    // A batch still open when the process exits will never close: its changes go now.
    s_saveBatches = 0;
    std::u16string error;
    if (!RegistryHive::flushAllShared(error))
        std::fprintf(stderr, "Settings could not be saved: %s\n", utf16ToUtf8(error).c_str());
}

} // namespace

RegistryHive::RegistryHive(std::string filePath, std::u16string rootName, Access access)
    : m_filePath(std::move(filePath)), m_rootName(std::move(rootName)), m_access(access),
      m_root(std::make_unique<Node>())
{
}

RegistryHive::~RegistryHive() = default;

std::shared_ptr<RegistryHive> RegistryHive::shared(const std::string &filePath,
                                                   std::u16string_view rootName, Access access)
{
    // This first call builds the static map before atexit registers the handler. Exit work runs in
    // reverse order, so the handler still finds the map alive.
    SharedHives &shared = sharedHives();
    std::scoped_lock lock(shared.mutex);
    if (shared.hives.empty()) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(flushSharedAtExit);
            // Also when the program ends without its teardown (std::quick_exit).
            std::at_quick_exit(flushSharedAtExit);
        }
    }
    // A reference to the map's slot, so the assignment below stores the new hive there. A later
    // call for the same path gets the first hive, and its own rootName and access are ignored.
    std::shared_ptr<RegistryHive> &hive = shared.hives[filePath];
    if (!hive) {
        hive = std::make_shared<RegistryHive>(filePath, std::u16string(rootName), access);
        // Only such hives are held back by save batches, because flushAllShared reaches them when
        // the last batch ends.
        hive->m_shared = true;
    }
    return hive;
}

RegistryHive::SaveBatch::SaveBatch()
{
    ++s_saveBatches;
}

RegistryHive::SaveBatch::~SaveBatch()
{
    std::u16string error;
    if (m_open && !finish(error))
        std::fprintf(stderr, "Settings could not be saved: %s\n", utf16ToUtf8(error).c_str());
}

bool RegistryHive::SaveBatch::finish(std::u16string &error)
{
    if (!m_open)
        return true;
    // Cleared first, so that a batch counts down once even when finish is called and the
    // destructor follows.
    m_open = false;
    // With two batches open the first to finish takes the count from 2 to 1 and saves nothing; the
    // second takes it to 0 and saves for both. True from the first therefore does not mean that
    // anything is on disk.
    if (--s_saveBatches > 0)
        return true;
    return flushAllShared(error);
}

// From here on flush reports success without writing, and the journal keeps growing. Nothing in
// this code switches it back.
void RegistryHive::keepChangesInMemory()
{
    s_changesInMemory = true;
}

bool RegistryHive::flushAllShared(std::u16string &error)
{
    // The list is copied under the map's mutex and flushed after its release, so slow disk work
    // does not block shared() in other threads. The shared pointers keep the hives alive
    // meanwhile.
    std::vector<std::shared_ptr<RegistryHive>> hives;
    {
        SharedHives &shared = sharedHives();
        std::scoped_lock lock(shared.mutex);
        for (const auto &[path, hive] : shared.hives)
            hives.push_back(hive);
    }
    bool ok = true;
    for (const std::shared_ptr<RegistryHive> &hive : hives) {
        std::u16string failure;
        // A failure does not stop the others from being saved; the messages are joined with "; ".
        if (!hive->flush(failure)) {
            if (!error.empty())
                error += u"; ";
            error += failure;
            ok = false;
        }
    }
    return ok;
}

bool RegistryHive::isWritable() const
{
    return m_access == Access::ReadWrite && canWritePath(m_filePath);
}

std::string RegistryHive::lockFilePath() const
{
    return m_filePath + ".lock";
}

void RegistryHive::removeStaleTemporariesLocked()
{
    // The cheap tests come first, so the lock file is not touched when there is nothing to remove.
    if (m_access != Access::ReadWrite || s_changesInMemory ||
        AtomicFile::temporariesOf(m_filePath).empty())
        return;
    // Under the hive's lock no write of it is under way, and every writer
    // holds its own temporary locked besides.
    FileLock fileLock(lockFilePath());
    if (fileLock.isLocked())
        (void)AtomicFile::removeStaleTemporaries(m_filePath);
}

// Reads the file into a new tree, replaces the old one and replays the pending changes. It serves
// the first access, a changed file, and discardPendingChanges.
void RegistryHive::loadLocked()
{
    std::string bytes;
    FileStamp stamp;
    int error = 0;
    ReadStep step = ReadStep::Read;
    if (!m_loaded)
        removeStaleTemporariesLocked(); // a write killed in an earlier run left them
    // Set even if the read fails, so that each access does not try again; refresh still does.
    m_loaded = true;
    if (!readHiveFile(m_filePath, bytes, stamp, error, &step)) {
        // Keep what is in memory; flush refuses to replace a file it could not read.
        m_stamp = {};
        m_stamp.exists = true;
        // Size -1 marks a file that exists but could not be read. No real file's stamp matches it,
        // so the next refresh tries again, and flush refuses to write.
        m_stamp.size = -1;
        m_fileBytes.clear();
        const std::u16string reason = step != ReadStep::Inspect ? errnoText(error)
                                      : error == EISDIR         ? u"it is a folder"
                                                                : u"it is not a regular file";
        m_readFailure =
            u"The registry file " + pathText(m_filePath) + u" cannot be read: " + reason;
        // The same failure can come back at every refresh and is reported once.
        if (m_damage.find(m_readFailure) == std::u16string::npos)
            m_damage += (m_damage.empty() ? u"" : u"; ") + m_readFailure;
        return;
    }
    m_readFailure.clear();
    auto root = std::make_unique<Node>();
    std::vector<std::u16string> problems = registryfile::parse(bytes, m_rootName, *root);
    if (!problems.empty()) {
        if (!m_damage.empty())
            m_damage += u"; ";
        m_damage += u"The registry file " + pathText(m_filePath) +
                    u" is damaged and was read as far as possible (";
        for (size_t i = 0; i < problems.size() && i < kProblemsReported; ++i)
            m_damage += (i ? u", " : u"") + problems[i];
        if (problems.size() > kProblemsReported)
            m_damage += u", ...";
        m_damage += u")";
        if (m_access == Access::ReadWrite) {
            // Held until a copy of the damaged file exists. While it is not empty, flush will not
            // replace the file and unchangedContentsLocked will not skip the write.
            m_damagedBytes = bytes;
            std::u16string ignored;
            (void)backUpDamagedLocked(bytes, ignored); // retried before the file is replaced
        }
    }
    m_root = std::move(root);
    // The old nodes are gone with the old tree, so node pointers cached in Key objects must count
    // as stale.
    forgetNodesLocked();
    m_stamp = stamp;
    m_fileBytes = std::move(bytes);
    // Our pending changes go over what the file holds: if it now has Height = 200 and the journal
    // sets Width = 300, the tree ends up with both.
    for (const Change &change : m_journal)
        applyLocked(change);
    // With changes replayed the tree may differ from the file, so flush may not take its shortcut
    // and has to compare the contents.
    m_journalChangedTree = !m_journal.empty();
}

// Tries ".damaged", then ".damaged.2" up to ".damaged.100", and uses the first free name. An equal
// copy already there is enough, so reading the same damaged file at each start does not pile up
// copies.
bool RegistryHive::backUpDamagedLocked(const std::string &bytes, std::u16string &error)
{
    for (int n = 1; n <= kBackupLimit; ++n) {
        std::string backup = m_filePath + ".damaged";
        if (n > 1)
            backup += "." + std::to_string(n);
        std::string existing;
        FileStamp stamp;
        int failure = 0;
        if (readHiveFile(backup, existing, stamp, failure) && stamp.exists) {
            if (existing == bytes) {
                // bytes may be m_damagedBytes itself, as flush passes it, so it is cleared only
                // after its last use.
                m_damagedBytes.clear();
                return true;
            }
            continue;
        }
        if (failure != ENOENT)
            continue;
        if (!writeNewFile(backup, bytes, failure)) {
            // Another process took the name between the read and the write; the next number is
            // tried.
            if (failure == EEXIST)
                continue;
            error = u"cannot keep a copy of the damaged registry file " + pathText(m_filePath) +
                    u": " + errnoText(failure);
            return false;
        }
        m_damage += u"; a copy of it was kept as " + pathText(backup);
        m_damagedBytes.clear();
        return true;
    }
    error = u"cannot keep a copy of the damaged registry file " + pathText(m_filePath) +
            u": too many copies";
    return false;
}

// Also replays changes on a file that others have altered, so it must cope with keys and values
// that are no longer there. Deletions of missing things do nothing, and CreateKey and SetValue
// make the keys they need.
void RegistryHive::applyLocked(const Change &change)
{
    switch (change.kind) {
    case Change::Kind::CreateKey:
        makeNode(*m_root, change.path);
        break;
    case Change::Kind::DeleteKey: {
        std::u16string_view last;
        Node *parent = registryfile::parentNode(*m_root, change.path, last);
        if (!parent)
            break;
        auto found = parent->keys.find(last);
        if (found == parent->keys.end())
            break;
        // Checked again here because a replay may find a subkey that another process added after
        // the deletion was recorded. The key then stays.
        if (change.deletion == KeyDeletion::LeafOnly && !found->second->keys.empty())
            break;
        parent->keys.erase(found);
        forgetNodesLocked();
        break;
    }
    case Change::Kind::SetValue:
        registryfile::storeValue(makeNode(*m_root, change.path), change.name, change.value);
        break;
    case Change::Kind::DeleteValue:
        if (Node *node = findNode(*m_root, change.path)) {
            auto found = node->values.find(change.name);
            if (found != node->values.end())
                node->values.erase(found);
        }
        break;
    }
}

RegistryHive::Node *RegistryHive::nodeLocked(std::u16string_view path)
{
    if (!m_loaded)
        loadLocked();
    return findNode(*m_root, path);
}

// Finds the key once and keeps the pointer for as long as the generation stays the same. A null
// result is not trusted the next time: the key may have been created since, and creating one does
// not change the generation.
RegistryHive::Node *RegistryHive::nodeLocked(Key &key)
{
    if (!m_loaded)
        loadLocked();
    if (key.m_node == nullptr || key.m_generation != m_generation) {
        key.m_node = findNode(*m_root, key.m_path);
        key.m_generation = m_generation;
    }
    return key.m_node;
}

void RegistryHive::forgetNodesLocked()
{
    // The counter is shared by the hives of the process, so a generation drawn here does not recur
    // in another hive, and a pointer cached there is not mistaken for one of this tree.
    m_generation = ++s_generations;
}

void RegistryHive::recordLocked(Change change)
{
    // Applied before the move, which leaves change without its contents.
    applyLocked(change);
    m_journal.push_back(std::move(change));
    m_journalChangedTree = true;
}

void RegistryHive::refresh()
{
    std::scoped_lock lock(m_mutex);
    // Equal stamps mean the file is as last read or written, and the tree is kept.
    if (!m_loaded || fileStampOf(m_filePath) != m_stamp)
        loadLocked();
}

bool RegistryHive::keyExists(std::u16string_view path)
{
    std::scoped_lock lock(m_mutex);
    return nodeLocked(path) != nullptr;
}

bool RegistryHive::keyExists(Key &key)
{
    std::scoped_lock lock(m_mutex);
    return nodeLocked(key) != nullptr;
}

bool RegistryHive::createKey(std::u16string_view path)
{
    std::scoped_lock lock(m_mutex);
    if (!m_loaded)
        loadLocked();
    // An existing key is a success even in a read-only hive, and nothing is journaled for it.
    if (findNode(*m_root, path))
        return true;
    if (m_access != Access::ReadWrite || !registryfile::isStorableKeyPath(path))
        return false;
    Change change;
    change.kind = Change::Kind::CreateKey;
    change.path = path;
    recordLocked(std::move(change));
    return true;
}

bool RegistryHive::deleteKey(std::u16string_view path, KeyDeletion mode)
{
    std::scoped_lock lock(m_mutex);
    if (!m_loaded)
        loadLocked();
    std::u16string_view names = path;
    // A path without names is the root of the hive, which cannot be deleted.
    if (registryfile::takePathPart(names).empty() || m_access != Access::ReadWrite)
        return false;
    Node *node = findNode(*m_root, path);
    if (!node)
        return true;
    if (mode == KeyDeletion::LeafOnly && !node->keys.empty())
        return false;
    Change change;
    change.kind = Change::Kind::DeleteKey;
    change.path = path;
    change.deletion = mode;
    recordLocked(std::move(change));
    return true;
}

namespace {

// Lists the copy in the order it must be applied: the key, its values, then its subkeys. Copying A
// with a subkey B to C gives create C, the values of C, create C\B and the values of C\B.
void collectCopy(const Node &source, const std::u16string &to, std::vector<Change> &changes)
{
    Change create;
    create.kind = Change::Kind::CreateKey;
    create.path = to;
    changes.push_back(create);
    for (const auto &[name, value] : source.values) {
        Change set;
        set.kind = Change::Kind::SetValue;
        set.path = to;
        set.name = name;
        set.value = value;
        changes.push_back(std::move(set));
    }
    for (const auto &[name, child] : source.keys) {
        collectCopy(*child, to + u'\\' + child->name, changes);
    }
}

} // namespace

bool RegistryHive::copyKey(std::u16string_view from, std::u16string_view to)
{
    std::scoped_lock lock(m_mutex);
    if (!m_loaded)
        loadLocked();
    const Node *source = findNode(*m_root, from);
    if (!source || m_access != Access::ReadWrite || !registryfile::isStorableKeyPath(to))
        return false;
    // The list is complete before the first change is applied. Adding keys while walking the
    // source would alter the maps being walked if the target lies below it.
    std::vector<Change> changes;
    collectCopy(*source, std::u16string(to), changes);
    for (Change &change : changes)
        recordLocked(std::move(change));
    return true;
}

std::optional<RegistryValue> RegistryHive::value(std::u16string_view path, std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    if (const RegistryValue *stored = namedValue(nodeLocked(path), name))
        return *stored;
    return std::nullopt;
}

std::optional<RegistryValue> RegistryHive::value(Key &key, std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    if (const RegistryValue *stored = namedValue(nodeLocked(key), name))
        return *stored;
    return std::nullopt;
}

bool RegistryHive::hasValue(Key &key, std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    return namedValue(nodeLocked(key), name) != nullptr;
}

std::optional<RegistryType> RegistryHive::valueType(Key &key, std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    if (const RegistryValue *stored = namedValue(nodeLocked(key), name))
        return stored->type;
    return std::nullopt;
}

bool RegistryHive::setValue(std::u16string_view path, std::u16string_view name,
                            const RegistryValue &value)
{
    std::scoped_lock lock(m_mutex);
    return setValueLocked(nodeLocked(path), path, name, value);
}

bool RegistryHive::setValue(Key &key, std::u16string_view name, const RegistryValue &value)
{
    std::scoped_lock lock(m_mutex);
    // A save writes hundreds of values into a few keys: the key is found once for them all.
    return setValueLocked(nodeLocked(key), key.m_path, name, value);
}

bool RegistryHive::setValueLocked(Node *node, std::u16string_view path, std::u16string_view name,
                                  const RegistryValue &value)
{
    // A missing key is refused, not created; a replay of the same change, by contrast, makes the
    // key again if another process deleted it.
    if (m_access != Access::ReadWrite || node == nullptr)
        return false;
    // What applying the change does, on the node already found.
    if (registryfile::storeValue(*node, name, value))
        m_journalChangedTree = true;
    Change change;
    change.kind = Change::Kind::SetValue;
    change.path = path;
    change.name = name;
    change.value = value;
    // Kept even when it changed nothing: replayed on a file another process wrote meanwhile,
    // it writes this value over theirs, as any write does.
    m_journal.push_back(std::move(change));
    return true;
}

bool RegistryHive::deleteValue(std::u16string_view path, std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    Node *node = nodeLocked(path);
    if (m_access != Access::ReadWrite || !node)
        return false;
    // Already gone counts as success and leaves no change to save.
    if (namedValue(node, name) == nullptr)
        return true;
    Change change;
    change.kind = Change::Kind::DeleteValue;
    change.path = path;
    change.name = name;
    recordLocked(std::move(change));
    return true;
}

std::optional<std::vector<std::u16string>> RegistryHive::valueNames(std::u16string_view path)
{
    std::scoped_lock lock(m_mutex);
    const Node *node = nodeLocked(path);
    // No result means that the key is missing; an empty list means that it has no values.
    if (!node)
        return std::nullopt;
    std::vector<std::u16string> names;
    for (const auto &[name, value] : node->values)
        names.push_back(name);
    return names;
}

std::optional<std::vector<std::u16string>> RegistryHive::keyNames(std::u16string_view path)
{
    std::scoped_lock lock(m_mutex);
    const Node *node = nodeLocked(path);
    if (!node)
        return std::nullopt;
    std::vector<std::u16string> names;
    for (const auto &[name, child] : node->keys)
        names.push_back(child->name);
    return names;
}

bool RegistryHive::hasPendingChanges()
{
    std::scoped_lock lock(m_mutex);
    return !m_journal.empty();
}

void RegistryHive::discardPendingChanges()
{
    std::scoped_lock lock(m_mutex);
    // Cleared before the load, which would otherwise replay the changes onto the fresh tree.
    m_journal.clear();
    loadLocked();
}

std::u16string RegistryHive::damageReport()
{
    std::scoped_lock lock(m_mutex);
    if (!m_loaded)
        loadLocked();
    return m_damage;
}

std::u16string RegistryHive::readFailure()
{
    std::scoped_lock lock(m_mutex);
    if (!m_loaded)
        loadLocked();
    return m_readFailure;
}

bool RegistryHive::unchangedContentsLocked(const std::string &bytes)
{
    // Equal bytes alone are not enough: the file must exist, have been read, and have no damaged
    // original waiting for its copy. A missing file is thus written even if there is little to put
    // in it.
    if (!m_stamp.exists || m_stamp.size < 0 || !m_damagedBytes.empty() || bytes != m_fileBytes)
        return false;
    m_journal.clear();
    m_journalChangedTree = false;
    return true;
}

// Changes leave the journal only when the file holds them. On each error return it stays, so a
// later flush can try again.
bool RegistryHive::flush(std::u16string &error)
{
    std::scoped_lock lock(m_mutex);
    // While a batch is open or changes are kept in memory, true means only that nothing failed;
    // the changes are still pending.
    if (m_journal.empty() || (m_shared && s_saveBatches > 0) || s_changesInMemory)
        return true;
    // Settings saved as they were read: no lock, no write and no wait for the disk. Should
    // another process replace the file meanwhile, it starts from these very contents.
    std::string bytes;
    if (m_access == Access::ReadWrite && fileStampOf(m_filePath) == m_stamp) {
        // Only values written again as they were (every start saves some lists back): the
        // file, read whole and undamaged, holds them all.
        if (!m_journalChangedTree && m_stamp.exists && m_stamp.size >= 0 &&
            m_damagedBytes.empty()) {
            m_journal.clear();
            return true;
        }
        bytes = registryfile::serialize(*m_root, m_rootName);
        if (unchangedContentsLocked(bytes))
            return true;
    }
    if (m_access != Access::ReadWrite) {
        error = u"the registry file " + pathText(m_filePath) + u" is read-only";
        return false;
    }
    // Comes before the lock, because the lock file lies in the same folder.
    if (!makeFolders(folderOfPath(m_filePath), error))
        return false;
    // Held until the function returns, so reading again, merging and replacing are one step for
    // other processes that take this lock.
    FileLock fileLock(lockFilePath());
    if (!fileLock.isLocked()) {
        error = u"cannot lock the registry file " + pathText(m_filePath) + u": " +
                errnoText(fileLock.error());
        return false;
    }
    // Another instance may have written since we read: take its values, then ours on top.
    if (fileStampOf(m_filePath) != m_stamp) {
        loadLocked();
        // What was serialized before the reload lacks the other process's values and must not be
        // written.
        bytes.clear();
    }
    if (m_stamp.exists && m_stamp.size < 0) {
        error = u"the registry file " + pathText(m_filePath) +
                u" cannot be read, so it is not replaced";
        return false;
    }
    // The damaged original is about to be replaced. Without a copy, whatever the parser could not
    // read would be lost.
    if (!m_damagedBytes.empty() && !backUpDamagedLocked(m_damagedBytes, error))
        return false;
    // Serialized contents start with the header: empty means not serialized since the read.
    if (bytes.empty())
        bytes = registryfile::serialize(*m_root, m_rootName);
    // Compared again now that the lock is held: the other process may have saved the very same
    // settings.
    if (unchangedContentsLocked(bytes))
        return true;
    AtomicFile file;
    // The settings are written at every exit: after a crash the ones before may come back,
    // which costs the program's end no wait for the disk to record the rename.
    file.setSyncFolderOnCommit(false);
    // Settings are the user's own business: a new file is private from its first byte.
    if (!file.open(m_filePath, AtomicFile::Mode::Replace, 0600) ||
        std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size() ||
        !file.commit()) {
        error = u"cannot write the registry file " + pathText(m_filePath) + u": " +
                errnoText(file.errorNumber() ? file.errorNumber() : EIO);
        return false;
    }
    // Taken while the lock is held, so it describes our own write. With the old stamp the next
    // refresh would take this write for a foreign one and load the file again.
    m_stamp = fileStampOf(m_filePath);
    m_fileBytes = std::move(bytes);
    m_journal.clear();
    m_journalChangedTree = false;
    return true;
}
