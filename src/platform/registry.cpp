/*
 * Gives an object with one open key at a time access to keys and values that live in hive files.
 * hiveForKey turns a root and a path into a shared hive and a path inside it, and the key
 * operations go through it. Opening a key stores the hive, the path and the rights granted; the
 * value reads and writes then check those rights and go to the stored hive. Changes stay pending
 * in the hive until closeKey flushes them, while key changes in a hive that is not the open one
 * are flushed at once by saveUnlessOpen.
 */
#include "platform/registry.h"

#include "platform/homefolder.h"
#include "platform/registryhive_p.h"
#include "platform/utf.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using registryfile::appendNormalPath;
using registryfile::compareNames;

namespace {

constexpr char kUserFile[] = "registry.reg";
constexpr char kDefaultUserFile[] = "default-user.reg";
constexpr char kMachineFile[] = "machine.reg";

// An unset variable and one set to nothing both give an empty string, so callers test for empty
// alone.
std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The first $XDG_CONFIG_DIRS/tessaline/<name> that exists, else the one in the first folder.
std::string systemConfigFile(const char *name)
{
    std::string override = environment("TESSALINE_REGISTRY_DIR");
    // The override wins without a look at the disk: the path is returned even when no such file
    // exists yet.
    if (!override.empty())
        return override + "/" + name;
    std::string folders = environment("XDG_CONFIG_DIRS");
    if (folders.empty())
        folders = "/etc/xdg";
    std::string first;
    size_t start = 0;
    // With "/a::/b" the parts are "/a", "" and "/b"; the empty one is skipped below. After the
    // last part start becomes size() + 1, which ends the loop, since size() itself would still
    // pass the test.
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        std::string folder = folders.substr(start, colon - start);
        start = colon == std::string::npos ? folders.size() + 1 : colon + 1;
        // An empty or relative folder is skipped, as it would make the file depend on the current
        // folder.
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder + "/tessaline/" + name;
        // Remembered before the existence test, so that a file found nowhere still gets a definite
        // place where it can be created.
        if (first.empty())
            first = candidate;
        struct stat info;
        if (::stat(candidate.c_str(), &info) == 0)
            return candidate;
    }
    return first.empty() ? std::string("/etc/xdg/tessaline/") + name : first;
}

// Callers rely on this not returning: storedValue uses its optional right after the check, and
// numberOf its bytes.
[[noreturn]] void raise(const char16_t *what, std::u16string_view name)
{
    throw ERegistryException(std::u16string(what) + u" '" + std::u16string(name) + u"'");
}

} // namespace

std::string systemRegistryFile(const char *name)
{
    return systemConfigFile(name);
}

std::string registryFolder()
{
    std::string override = environment("TESSALINE_REGISTRY_DIR");
    if (!override.empty())
        return override;
    std::string config = environment("XDG_CONFIG_HOME");
    // A relative folder counts as unset, so the hive does not move with the current folder.
    if (config.empty() || config[0] != '/')
        config = homeFolder() + "/.config"; // "/.config" for a user without a home folder
    return config + "/tessaline";
}

// Both the open key and the operations by path come through here. The same file gives the same
// hive object, so callers may compare the pointers to learn whether two paths share a hive.
// hivePath is filled only when a hive is returned.
std::shared_ptr<RegistryHive> hiveForKey(RegistryRoot root, std::u16string_view path,
                                         std::u16string &hivePath)
{
    switch (root) {
    case RegistryRoot::CurrentUser:
        hivePath.clear();
        appendNormalPath(hivePath, path);
        return RegistryHive::shared(registryFolder() + "/" + kUserFile, u"HKEY_CURRENT_USER",
                                    RegistryHive::Access::ReadWrite);
    case RegistryRoot::Users: {
        std::u16string_view below = path;
        // takePathPart cuts the first name off below. For ".DEFAULT\Colors" user is ".DEFAULT" and
        // "Colors" remains as the path inside the hive; any other user name has no hive.
        const std::u16string_view user = registryfile::takePathPart(below);
        if (user.empty() || compareNames(user, u".DEFAULT") != 0)
            return nullptr;
        hivePath.clear();
        appendNormalPath(hivePath, below);
        return RegistryHive::shared(systemConfigFile(kDefaultUserFile), u"HKEY_USERS\\.DEFAULT",
                                    RegistryHive::Access::ReadOnly);
    }
    case RegistryRoot::LocalMachine:
        hivePath.clear();
        appendNormalPath(hivePath, path);
        return RegistryHive::shared(systemConfigFile(kMachineFile), u"HKEY_LOCAL_MACHINE",
                                    RegistryHive::Access::ReadWrite);
    default:
        return nullptr;
    }
}

Registry::Registry(uint32_t access) : m_access(access)
{
}

Registry::~Registry()
{
    closeKey();
}

void Registry::setRootKey(RegistryRoot root)
{
    closeKey();
    m_root = root;
}

// With "Software\App" open, "Window" gives "Software\App\Window" and "\Window" gives "Window".
// Without an open key both give "Window". An empty path stands for the open key itself, or for the
// root when none is open.
std::u16string Registry::resolve(std::u16string_view path) const
{
    const bool absolute = !path.empty() && path[0] == u'\\';
    std::u16string full = absolute || !m_hive ? std::u16string() : m_path;
    appendNormalPath(full, path);
    return full;
}

// Everything that can fail comes before closeKey, so a failed call leaves the previous key open.
// The path must also be resolved first, because closeKey clears the m_path that a relative path
// builds on.
bool Registry::openKey(std::u16string_view path, bool canCreate)
{
    std::u16string full = resolve(path);
    std::u16string hivePath;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, full, hivePath);
    if (!hive)
        return false;
    // Takes in what another process wrote since the last read, so that the existence test below
    // sees the current file.
    hive->refresh();
    // Either write right demands a writable hive. kKeyRead (0x20019) shares no bit with the two
    // (0x0006), so it passes on a read-only one.
    if ((m_access & (kKeySetValue | kKeyCreateSubKey)) && !hive->isWritable())
        return false;
    RegistryHive::Key key(std::move(hivePath));
    if (!hive->keyExists(key) && (!canCreate || !hive->createKey(key.path())))
        return false;
    // Saves what the previous key left pending. A failure does not stop the new key from opening;
    // its reason is left in m_lastError.
    closeKey();
    m_hive = std::move(hive);
    m_path = std::move(full);
    m_key = std::move(key);
    // The rights are fixed at opening: a later setAccess changes m_access but not what this open
    // key allows.
    m_keyAccess = m_access;
    return true;
}

bool Registry::openKeyReadOnly(std::u16string_view path)
{
    std::u16string full = resolve(path);
    std::u16string hivePath;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, full, hivePath);
    if (!hive)
        return false;
    hive->refresh();
    RegistryHive::Key key(std::move(hivePath));
    if (!hive->keyExists(key))
        return false;
    closeKey();
    m_hive = std::move(hive);
    m_path = std::move(full);
    m_key = std::move(key);
    // Later openKey calls on this object also ask for read access, until setAccess is called.
    m_access = kKeyRead;
    m_keyAccess = kKeyRead;
    return true;
}

// hiveForKey has to run in its own statement, as it fills the hivePath used in the next one. The
// chain then stops at the first failure, so nothing is saved unless the key exists or was created.
bool Registry::createKey(std::u16string_view path)
{
    std::u16string hivePath;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, resolve(path), hivePath);
    return hive && hive->isWritable() && hive->createKey(hivePath) && saveUnlessOpen(*hive);
}

bool Registry::saveUnlessOpen(RegistryHive &hive)
{
    // No close would save a change outside the open key's hive.
    if (m_hive.get() == &hive || !hive.hasPendingChanges())
        return true;
    std::u16string error;
    bool saved = hive.flush(error);
    m_lastError = saved ? std::u16string() : error;
    return saved;
}

// The key is closed even when the save fails; the changes then stay in the shared hive's journal.
// m_lastError is touched only when there was something to save, so an older message survives a
// close without changes.
bool Registry::closeKey()
{
    bool saved = true;
    if (m_hive && m_hive->hasPendingChanges()) {
        std::u16string error;
        saved = m_hive->flush(error);
        m_lastError = saved ? std::u16string() : error;
    }
    m_hive.reset();
    m_path.clear();
    m_key = RegistryHive::Key();
    m_keyAccess = 0;
    return saved;
}

std::u16string Registry::damageReport() const
{
    return m_hive ? m_hive->damageReport() : std::u16string();
}

bool Registry::canRead() const
{
    return m_hive && (m_keyAccess & kKeyQueryValue);
}

bool Registry::canWrite() const
{
    return m_hive && (m_keyAccess & kKeySetValue);
}

// Answers from the hive's copy in memory. Unlike openKey it does not refresh, so a key another
// process just added may not show yet.
bool Registry::keyExists(std::u16string_view path)
{
    std::u16string hivePath;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, resolve(path), hivePath);
    return hive && hive->keyExists(hivePath);
}

bool Registry::valueExists(std::u16string_view name) const
{
    return canRead() && m_hive->hasValue(m_key, name);
}

std::optional<RegistryType> Registry::getDataType(std::u16string_view name) const
{
    if (!canRead())
        return std::nullopt;
    return m_hive->valueType(m_key, name);
}

std::optional<RegistryValue> Registry::readValue(std::u16string_view name) const
{
    if (!canRead())
        return std::nullopt;
    return m_hive->value(m_key, name);
}

std::vector<std::u16string> Registry::getValueNames() const
{
    if (!canRead())
        return {};
    // The open key can have been deleted since, through this object or another one. The hive then
    // returns nothing, which is given as an empty list.
    return m_hive->valueNames(m_key.path()).value_or(std::vector<std::u16string>());
}

std::vector<std::u16string> Registry::getKeyNames() const
{
    // Listing subkeys has its own right, apart from the one canRead tests for values.
    if (!m_hive || !(m_keyAccess & kKeyEnumerateSubKeys))
        return {};
    return m_hive->keyNames(m_key.path()).value_or(std::vector<std::u16string>());
}

bool Registry::hasSubKeys() const
{
    return !getKeyNames().empty();
}

RegistryValue Registry::storedValue(std::u16string_view name) const
{
    std::optional<RegistryValue> value = readValue(name);
    if (!value)
        raise(u"Failed to get data for", name);
    return std::move(*value);
}

namespace {

// Returns at the first type that matches and raises when the list runs out.
void requireType(const RegistryValue &value, std::u16string_view name,
                 std::initializer_list<RegistryType> types)
{
    for (RegistryType type : types) {
        if (value.type == type)
            return;
    }
    raise(u"Invalid data type for", name);
}

// The little-endian number of exactly size bytes.
uint64_t numberOf(const RegistryValue &value, std::u16string_view name, size_t size)
{
    if (value.data.size() != size)
        raise(u"Invalid data type for", name);
    uint64_t number = 0;
    // Goes from the last byte down, as the highest comes last. The bytes 2C 01 00 00 give 0, 0, 1
    // and then 1 * 256 + 44 = 300. The test comes before the decrement, so the unsigned index ends
    // after 0 without wrapping into the loop.
    for (size_t i = size; i-- > 0;)
        number = number << 8 | value.data[i];
    return number;
}

} // namespace

std::u16string Registry::stringOf(const RegistryValue &value, std::u16string_view name)
{
    requireType(value, name, {RegistryType::String, RegistryType::ExpandString});
    return value.text();
}

int32_t Registry::integerOf(const RegistryValue &value, std::u16string_view name)
{
    requireType(value, name, {RegistryType::Dword});
    // The cast keeps the bit pattern: FF FF FF FF reads as -1, which is what writeInteger stores
    // for -1.
    return static_cast<int32_t>(static_cast<uint32_t>(numberOf(value, name, 4)));
}

double Registry::floatOf(const RegistryValue &value, std::u16string_view name)
{
    requireType(value, name, {RegistryType::Binary});
    double number = 0;
    if (value.data.size() != sizeof number)
        raise(u"Invalid data type for", name);
    // Copied rather than read through a cast pointer, since a byte array need not be aligned for a
    // double. writeFloat stores the same native bytes.
    std::memcpy(&number, value.data.data(), sizeof number);
    return number;
}

std::u16string Registry::readString(std::u16string_view name) const
{
    return stringOf(storedValue(name), name);
}

int32_t Registry::readInteger(std::u16string_view name) const
{
    return integerOf(storedValue(name), name);
}

double Registry::readFloat(std::u16string_view name) const
{
    return floatOf(storedValue(name), name);
}

int64_t Registry::readInt64(std::u16string_view name) const
{
    const RegistryValue value = storedValue(name);
    requireType(value, name, {RegistryType::Qword});
    return static_cast<int64_t>(numberOf(value, name, 8));
}

std::vector<uint8_t> Registry::readBinaryData(std::u16string_view name) const
{
    RegistryValue value = storedValue(name);
    requireType(value, name, {RegistryType::Binary});
    return std::move(value.data);
}

void Registry::writeValue(std::u16string_view name, const RegistryValue &value)
{
    // canWrite comes first and covers a missing key, so m_hive is not used when null. setValue
    // fails too when the key was deleted after it was opened.
    if (!canWrite() || !m_hive->setValue(m_key, name, value))
        raise(u"Failed to set data for", name);
}

void Registry::writeString(std::u16string_view name, std::u16string_view text)
{
    writeValue(name, RegistryValue::fromText(RegistryType::String, text));
}

void Registry::writeExpandString(std::u16string_view name, std::u16string_view text)
{
    writeValue(name, RegistryValue::fromText(RegistryType::ExpandString, text));
}

void Registry::writeInteger(std::u16string_view name, int32_t value)
{
    writeValue(name, RegistryValue::fromDword(static_cast<uint32_t>(value)));
}

void Registry::writeFloat(std::u16string_view name, double value)
{
    writeValue(name, RegistryValue::fromBytes(RegistryType::Binary, &value, sizeof value));
}

void Registry::writeInt64(std::u16string_view name, int64_t value)
{
    writeValue(name, RegistryValue::fromQword(static_cast<uint64_t>(value)));
}

void Registry::writeBinaryData(std::u16string_view name, const void *bytes, size_t count)
{
    writeValue(name, RegistryValue::fromBytes(RegistryType::Binary, bytes, count));
}

bool Registry::deleteValue(std::u16string_view name)
{
    return canWrite() && m_hive->deleteValue(m_key.path(), name);
}

bool Registry::deleteKey(std::u16string_view path, KeyDeletion mode)
{
    // With a key open its own rights count, else those the object would open with. The same rule
    // holds in moveKey.
    uint32_t access = m_hive ? m_keyAccess : m_access;
    std::u16string hivePath;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, resolve(path), hivePath);
    return hive && (access & kKeySetValue) && hive->isWritable() &&
           hive->deleteKey(hivePath, mode) && saveUnlessOpen(*hive);
}

bool Registry::renameValue(std::u16string_view oldName, std::u16string_view newName)
{
    // Needs both rights: readValue yields nothing without the query right, and canWrite asks for
    // the set right.
    std::optional<RegistryValue> value = readValue(oldName);
    if (!canWrite() || !value)
        return false;
    // A change of case only rewrites the stored spelling.
    bool sameName = compareNames(oldName, newName) == 0;
    if (!sameName && valueExists(newName))
        return false;
    // The new name is written before the old one is deleted, so a failure between the two leaves
    // the value under both names rather than none.
    if (!m_hive->setValue(m_key, newName, *value))
        return false;
    // "Width" to "width" names one and the same value, so a delete here would remove what was just
    // written.
    return sameName || m_hive->deleteValue(m_key.path(), oldName);
}

bool Registry::moveKey(std::u16string_view oldPath, std::u16string_view newPath, bool deleteOld)
{
    uint32_t access = m_hive ? m_keyAccess : m_access;
    std::u16string from;
    std::u16string to;
    std::shared_ptr<RegistryHive> hive = hiveForKey(m_root, resolve(oldPath), from);
    std::shared_ptr<RegistryHive> target = hiveForKey(m_root, resolve(newPath), to);
    // Source and target must lie in one hive, as copyKey works inside a single tree.
    if (!hive || hive != target || !(access & kKeySetValue) || !hive->isWritable())
        return false;
    if (!hive->keyExists(from) || hive->keyExists(to) || !hive->copyKey(from, to))
        return false;
    // The save runs even when the old key could not be deleted, because the copy is already
    // pending and would otherwise stay unsaved.
    bool moved = !deleteOld || hive->deleteKey(from, KeyDeletion::Tree);
    return saveUnlessOpen(*hive) && moved;
}
