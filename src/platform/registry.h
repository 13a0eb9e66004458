#pragma once

#include "platform/exception.h"
#include "platform/registryhive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Root keys, numbered as the registry's predefined keys.
enum class RegistryRoot : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
    CurrentConfig = 0x80000005u,
};

// Access rights of an open key, as the registry's KEY_* masks.
constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kKeyCreateSubKey = 0x0004;
constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;

// Raised by the registry object for a read of a missing value or of the wrong
// type, and for a write that cannot be done.
class ERegistryException : public Exception
{
public:
    explicit ERegistryException(std::u16string_view message) : Exception(message) {}
    std::u16string_view className() const override { return u"ERegistryException"; }
};

// Folder of the hive files: $TESSALINE_REGISTRY_DIR when set, else
// $XDG_CONFIG_HOME/tessaline (~/.config/tessaline).
std::string registryFolder();
// The file of a system-wide hive ("machine.reg", "default-user.reg") as the registry finds it.
std::string systemRegistryFile(const char *name);

// The hive behind a root key and the path below it, or null for a root or path
// that has no hive: HKEY_CURRENT_USER is the user's writable "registry.reg";
// HKEY_USERS holds only ".DEFAULT", the read-only defaults "default-user.reg";
// HKEY_LOCAL_MACHINE is "machine.reg" (writable only where the file is). The
// defaults and machine files come from $XDG_CONFIG_DIRS/tessaline unless
// $TESSALINE_REGISTRY_DIR is set. hivePath receives the path inside the hive.
std::shared_ptr<RegistryHive> hiveForKey(RegistryRoot root, std::u16string_view path,
                                         std::u16string &hivePath);

// A registry access object on the hives: one open key at a time under a root
// key. A key path beginning with '\' is absolute; any other is relative to the
// open key. Reads of a missing value or of the wrong type raise
// ERegistryException, as do writes that cannot be done. Closing the key writes
// the hive's pending changes to its file.
//
// One object belongs to one thread; the hives behind it are shared and locked.
class Registry
{
public:
    explicit Registry(uint32_t access = kKeyAllAccess);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    RegistryRoot rootKey() const { return m_root; }
    // Closes the open key first.
    void setRootKey(RegistryRoot root);
    uint32_t access() const { return m_access; }
    void setAccess(uint32_t access) { m_access = access; }

    // Opens (with canCreate, creates) the key with the object's access; the
    // previous key is closed only when this succeeds.
    bool openKey(std::u16string_view path, bool canCreate);
    // Opens with read access only; the object's access becomes kKeyRead.
    bool openKeyReadOnly(std::u16string_view path);
    // Creates without opening. Key changes in a hive without an open key here
    // (create, delete, move) are saved at once.
    bool createKey(std::u16string_view path);
    // Closes the key and saves pending changes; false when they could not be
    // saved (lastError() says why; they stay pending for a later attempt).
    bool closeKey();
    bool hasOpenKey() const { return m_hive != nullptr; }
    // The open key's path from the root, without a leading '\'.
    const std::u16string &currentPath() const { return m_path; }
    const std::u16string &lastError() const { return m_lastError; }
    // Damage found in the open key's hive file; empty when it read cleanly.
    std::u16string damageReport() const;

    bool keyExists(std::u16string_view path);
    bool valueExists(std::u16string_view name) const;
    std::optional<RegistryType> getDataType(std::u16string_view name) const;
    // The raw value; empty when there is none or the key cannot be read.
    std::optional<RegistryValue> readValue(std::u16string_view name) const;
    std::vector<std::u16string> getValueNames() const;
    std::vector<std::u16string> getKeyNames() const;
    bool hasSubKeys() const;

    // REG_SZ or REG_EXPAND_SZ (not expanded), up to the first 0.
    std::u16string readString(std::u16string_view name) const;
    // REG_DWORD.
    int32_t readInteger(std::u16string_view name) const;
    bool readBool(std::u16string_view name) const { return readInteger(name) != 0; }
    // REG_BINARY of exactly 8 bytes holding a double.
    double readFloat(std::u16string_view name) const;
    // REG_QWORD.
    int64_t readInt64(std::u16string_view name) const;
    // REG_BINARY.
    std::vector<uint8_t> readBinaryData(std::u16string_view name) const;

    // The typed reads of a value already read; they raise as the reads by name do, and name
    // only names the value in the message.
    static std::u16string stringOf(const RegistryValue &value, std::u16string_view name);
    static int32_t integerOf(const RegistryValue &value, std::u16string_view name);
    static double floatOf(const RegistryValue &value, std::u16string_view name);

    void writeString(std::u16string_view name, std::u16string_view text);
    void writeExpandString(std::u16string_view name, std::u16string_view text);
    void writeInteger(std::u16string_view name, int32_t value);
    void writeBool(std::u16string_view name, bool value) { writeInteger(name, value ? 1 : 0); }
    void writeFloat(std::u16string_view name, double value);
    void writeInt64(std::u16string_view name, int64_t value);
    void writeBinaryData(std::u16string_view name, const void *bytes, size_t count);
    void writeValue(std::u16string_view name, const RegistryValue &value);

    // True when the value is gone afterwards (also when there was none); false
    // when no key is open or it may not be changed.
    bool deleteValue(std::u16string_view name);
    // The same for a key (relative or absolute path).
    bool deleteKey(std::u16string_view path, KeyDeletion mode = KeyDeletion::Tree);
    // Renames when the old value exists and the new name is free.
    bool renameValue(std::u16string_view oldName, std::u16string_view newName);
    // Copies a key (relative or absolute) to a new one that must not exist yet,
    // deleting the old one when asked.
    bool moveKey(std::u16string_view oldPath, std::u16string_view newPath, bool deleteOld);

private:
    // The full path from the root for a path relative to the open key or absolute.
    std::u16string resolve(std::u16string_view path) const;
    // The value; raises when there is none.
    RegistryValue storedValue(std::u16string_view name) const;
    // Saves a change made in a hive without an open key there; false when that failed.
    bool saveUnlessOpen(RegistryHive &hive);
    bool canRead() const;
    bool canWrite() const;

    RegistryRoot m_root = RegistryRoot::CurrentUser;
    uint32_t m_access;
    uint32_t m_keyAccess = 0;             // access the open key was opened with
    std::shared_ptr<RegistryHive> m_hive; // the open key's hive; null when no key is open
    std::u16string m_path;                // open key from the root
    // The open key inside its hive; finding it there again is the hive's business (a cache,
    // hence mutable).
    mutable RegistryHive::Key m_key;
    std::u16string m_lastError;
};
