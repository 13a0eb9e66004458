/*
 * Reads and writes named values under an open registry key, with a second object of the same class
 * as a source of defaults. openKey and openKeyReadOnly open the key and, while the root is
 * HKEY_CURRENT_USER, its counterpart under .DEFAULT. The typed reads go through readEither, which
 * asks the user's key first and then the fallback; on a miss they may store the value with the
 * matching write method. The write methods turn exceptions into false. The free functions at the
 * end open a Registry of their own for each call and know no fallback.
 */
#include "foundation/qvregistryexw.h"

#include "foundation/strstorew.h"
#include "platform/charclass.h"
#include "platform/strtoint.h"

#include <algorithm>

namespace {

// Failure codes of this file.
constexpr int32_t kSaveFailed = 2026121201;
constexpr int32_t kFileDamaged = 2026121202;

// Both spellings lead to the same key: "Software\X" and "\Software\X" become
// "\.DEFAULT\Software\X".
std::u16string fallbackPath(std::u16string_view path)
{
    if (!path.empty() && path[0] == u'\\')
        return u"\\.DEFAULT" + std::u16string(path);
    return u"\\.DEFAULT\\" + std::u16string(path);
}

// The class library's conversion of a REG_SZ read as a number; raises on a bad text.
int32_t integerOfText(const RegistryValue &value, std::u16string_view name)
{
    std::u16string text = Registry::stringOf(value, name);
    std::optional<int32_t> number = strToInt(text);
    // readEither catches this, so a stored "abc" leaves a default of 5 at 5.
    if (!number)
        throw Exception(u"'" + text + u"' is not a valid integer value");
    return *number;
}

// A number stored as REG_SZ or as REG_DWORD.
int32_t integerOfAny(const RegistryValue &value, std::u16string_view name)
{
    // Types other than REG_SZ are left to integerOf.
    return value.type == RegistryType::String ? integerOfText(value, name)
                                              : Registry::integerOf(value, name);
}

} // namespace

QvRegistryExW::QvRegistryExW(bool fallback)
{
    setDefaultFallback(fallback);
}

QvRegistryExW::~QvRegistryExW()
{
    closeKey();
}

void QvRegistryExW::setDefaultFallback(bool on)
{
    // Asking for the present state changes nothing, so an open fallback key stays open.
    if (on == ((m_flags & kFallbackOn) != 0))
        return;
    m_fallback.reset();
    if (on) {
        // Made without a fallback of its own, which keeps the chain one step long and ends the
        // recursion in the open and close methods.
        m_fallback = std::make_unique<QvRegistryExW>(false);
        m_fallback->m_registry.setRootKey(RegistryRoot::Users);
        m_flags |= kFallbackOn;
    } else {
        m_flags &= ~kFallbackOn;
    }
}

// The key is closed under the old setting first, so pending changes are saved before the fallback
// is replaced.
void QvRegistryExW::reset(bool on)
{
    closeKey();
    setDefaultFallback(on);
}

// For callers that need no result; a failed save is still recorded in m_error.
void QvRegistryExW::closeKey()
{
    (void)close();
}

// A failed save replaces an error noted earlier, while a successful close leaves it in place. The
// fallback's own result does not count.
bool QvRegistryExW::close()
{
    bool saved = m_registry.closeKey();
    if (!saved)
        m_error.setError(kSaveFailed, u"The settings could not be saved: %s",
                         m_registry.lastError().c_str());
    if (m_fallback)
        m_fallback->closeKey();
    return saved;
}

// Asked anew at each open, because callers can change the root through registry().
bool QvRegistryExW::fallbackApplies() const
{
    return (m_flags & kFallbackOn) && m_fallback &&
           m_registry.rootKey() == RegistryRoot::CurrentUser;
}

void QvRegistryExW::noteDamage()
{
    std::u16string damage = m_registry.damageReport();
    // The first error is kept. The report goes in as an argument and not as the format, so a
    // percent sign in it does no harm.
    if (!damage.empty() && !m_error.hasError())
        m_error.setError(kFileDamaged, u"%s", damage.c_str());
}

// Tells whether the user's key was opened. The fallback is opened even when that fails, so reads
// can still deliver preset values.
bool QvRegistryExW::openKey(std::u16string_view path, bool canCreate)
{
    // Cleared first, so that reads after this call do not go to the fallback of the key opened
    // before.
    m_flags &= ~kFallbackKeyOpen;
    bool opened = false;
    try {
        m_registry.setAccess(kKeyAllAccess);
        opened = m_registry.openKey(path, canCreate);
    } catch (const Exception &) {
        opened = false;
    }
    if (opened)
        noteDamage();
    if (fallbackApplies()) {
        // Says that the fallback may be asked, not that its key exists: the flag stays set when
        // the open below fails.
        m_flags |= kFallbackKeyOpen;
        try {
            m_fallback->closeKey();
            m_fallback->openKeyReadOnly(fallbackPath(path));
        } catch (const Exception &) {
            // The defaults are optional.
        }
    }
    return opened;
}

// Unlike openKey this is also true when just the fallback key exists, so true does not prove that
// the user has the key.
bool QvRegistryExW::openKeyReadOnly(std::u16string_view path)
{
    m_flags &= ~kFallbackKeyOpen;
    bool fallbackOpened = false;
    if (fallbackApplies()) {
        m_flags |= kFallbackKeyOpen;
        try {
            fallbackOpened = m_fallback->openKeyReadOnly(fallbackPath(path));
        } catch (const Exception &) {
            fallbackOpened = false;
        }
    }
    bool opened = false;
    try {
        opened = m_registry.openKeyReadOnly(path);
    } catch (const Exception &) {
        opened = false;
    }
    if (opened)
        noteDamage();
    return fallbackOpened || opened;
}

template <class ReadOne> bool QvRegistryExW::readEither(std::u16string_view name, ReadOne readOne)
{
    // A value in the user's key ends the search even when its type does not fit. The result is
    // then true, which keeps the callers from overwriting it with their default.
    if (std::optional<RegistryValue> value = m_registry.readValue(name)) {
        try {
            readOne(*value);
        } catch (const Exception &) {
            // A value of the wrong type leaves the caller's default.
        }
        return true;
    }
    // m_fallback is tested as well because setDefaultFallback can remove it while the flag is
    // still set.
    if ((m_flags & kFallbackKeyOpen) && m_fallback) {
        if (std::optional<RegistryValue> value = m_fallback->m_registry.readValue(name)) {
            try {
                readOne(*value);
            } catch (const Exception &) {
            }
        }
    }
    // False also after a hit in the fallback: the variable then holds the preset value, and the
    // caller's write-back copies it to the user's key.
    return false;
}

// A missing value is written back without being asked for. With 1 preset in the fallback, value
// becomes true and true is stored for the user.
bool QvRegistryExW::readBool(std::u16string_view name, bool &value)
{
    if (readEither(name,
                   [&](const RegistryValue &stored) { value = integerOfAny(stored, name) != 0; }))
        return true;
    return writeBool(name, value);
}

bool QvRegistryExW::readFloat(std::u16string_view name, float &value)
{
    if (readEither(name, [&](const RegistryValue &stored) {
            value = static_cast<float>(Registry::floatOf(stored, name));
        }))
        return true;
    return writeFloat(name, value);
}

bool QvRegistryExW::readInt(std::u16string_view name, int &value, int flags)
{
    if (readEither(name, [&](const RegistryValue &stored) { value = integerOfAny(stored, name); }))
        return true;
    // False just when a write-back was requested and failed.
    return !(flags & kWriteBack) || writeInt(name, value);
}

bool QvRegistryExW::readInt64(std::u16string_view name, int64_t &value, int flags)
{
    if (readEither(name, [&](const RegistryValue &stored) {
            // A REG_DWORD counts as unsigned here: the bits 0xFFFFFFFF give 4294967295, while the
            // text "-1" gives -1.
            value = stored.type == RegistryType::String
                        ? int64_t(integerOfText(stored, name))
                        : int64_t(static_cast<uint32_t>(Registry::integerOf(stored, name)));
        }))
        return true;
    // Stores the low 32 bits: 4294967295 goes out as -1, whose bits are read back as 4294967295.
    return !(flags & kWriteBack) || writeInt(name, static_cast<int32_t>(value));
}

bool QvRegistryExW::readDword(std::u16string_view name, uint32_t &value, int flags)
{
    // The detour through 64 bits keeps values above 2147483647 intact. On a miss the default
    // passes through unchanged.
    int64_t wide = value;
    bool result = readInt64(name, wide, flags);
    value = static_cast<uint32_t>(wide);
    return result;
}

bool QvRegistryExW::readString(std::u16string_view name, StrStoreW &value, int flags)
{
    return readString(name, value, flags, nullptr);
}

bool QvRegistryExW::readString(std::u16string_view name, StrStoreW &value, int flags,
                               const std::function<void(StrStoreW &)> &makeDefault)
{
    bool read = false;
    const bool stored = readEither(name, [&](const RegistryValue &storedValue) {
        std::u16string text = Registry::stringOf(storedValue, name);
        value.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
        read = true;
    });
    // Runs for a missing value and also for a stored one that is not text. In the second case the
    // default is used but not written, because stored is true.
    if (!read && makeDefault)
        makeDefault(value);
    if (stored)
        return true;
    // With both flags set and an empty value nothing is written, and the read still counts as
    // successful.
    if (!(flags & kWriteBack) || ((flags & kNoEmptyWriteBack) && value.isEmpty()))
        return true;
    return writeStrStore(name, value);
}

bool QvRegistryExW::readStringBuffer(std::u16string_view name, char16_t *buffer, int size,
                                     int flags)
{
    if (!buffer || size <= 0)
        return false;
    if (readEither(name, [&](const RegistryValue &stored) {
            std::u16string text = Registry::stringOf(stored, name);
            // One place is kept for the terminating 0: with size 4 the text "abcdef" arrives as
            // "abc".
            size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
            text.copy(buffer, count);
            buffer[count] = 0;
        }))
        return true;
    // The scan stops at size, so a default without a terminating 0 is not read past the buffer.
    size_t length = 0;
    while (length < static_cast<size_t>(size) && buffer[length])
        ++length;
    if (!(flags & kWriteBack) || ((flags & kNoEmptyWriteBack) && length == 0))
        return true;
    return writeString(name, std::u16string_view(buffer, length));
}

bool QvRegistryExW::writeBool(std::u16string_view name, bool value)
{
    try {
        m_registry.writeBool(name, value);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool QvRegistryExW::writeInt(std::u16string_view name, int value)
{
    try {
        m_registry.writeInteger(name, value);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool QvRegistryExW::writeFloat(std::u16string_view name, double value)
{
    try {
        m_registry.writeFloat(name, value);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool QvRegistryExW::writeString(std::u16string_view name, std::u16string_view text)
{
    try {
        m_registry.writeString(name, text);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

bool QvRegistryExW::writeStrStore(std::u16string_view name, const StrStoreW &text)
{
    return writeString(name, text.view());
}

// A null text is stored as an empty one.
bool QvRegistryExW::writeWideString(std::u16string_view name, const char16_t *text)
{
    return writeString(name, text ? std::u16string_view(text) : std::u16string_view());
}

bool QvRegistryExW::keyExists(std::u16string_view name)
{
    return m_registry.keyExists(name);
}

bool QvRegistryExW::valueExists(std::u16string_view name)
{
    return m_registry.valueExists(name);
}

bool QvRegistryExW::renameValue(std::u16string_view oldName, std::u16string_view newName)
{
    try {
        return m_registry.renameValue(oldName, newName);
    } catch (const Exception &) {
        return false;
    }
}

bool QvRegistryExW::deleteValue(std::u16string_view name)
{
    try {
        return m_registry.deleteValue(name);
    } catch (const Exception &) {
        return false;
    }
}

bool QvRegistryExW::deleteKey(std::u16string_view name)
{
    try {
        // Subkeys go with the key, unlike in deleteRegistryKey.
        return m_registry.deleteKey(name, KeyDeletion::Tree);
    } catch (const Exception &) {
        return false;
    }
}

// Closes whatever key was open and leaves none open, so callers must open theirs again. A key that
// cannot be opened gives false.
bool QvRegistryExW::deleteKeyIfEmpty(std::u16string_view path)
{
    closeKey();
    bool empty = false;
    if (openKey(path, false)) {
        std::vector<std::u16string> names = m_registry.getValueNames();
        // A single empty name is the unnamed value; it counts as nothing when valueExists does not
        // find it.
        empty = names.empty() || (names.size() == 1 && names[0].empty() && !valueExists(u""));
    }
    closeKey();
    return empty && deleteKey(path);
}

bool deleteRegistryKey(RegistryRoot root, std::u16string_view subkey)
{
    Registry probe(kKeyRead);
    probe.setRootKey(root);
    // A key that cannot be opened for reading is taken as absent, which is the wanted end state.
    if (!probe.openKeyReadOnly(subkey))
        return true;
    Registry registry(kKeyAllAccess);
    registry.setRootKey(root);
    if (!registry.openKey(subkey, false))
        return false;
    // The empty name addresses the key just opened.
    bool deleted = registry.deleteKey(u"", KeyDeletion::LeafOnly);
    // Closed before the two results are combined, so the save is attempted after a failed delete
    // too.
    bool saved = registry.closeKey();
    return deleted && saved;
}

std::optional<std::vector<uint8_t>> readRegistryValue(const char16_t *valueName,
                                                      const char16_t *defaultText,
                                                      RegistryRoot root, std::u16string_view subkey,
                                                      bool create)
{
    std::u16string_view name = valueName ? std::u16string_view(valueName) : std::u16string_view();
    {
        Registry registry(kKeyRead);
        registry.setRootKey(root);
        if (registry.openKeyReadOnly(subkey)) {
            if (std::optional<RegistryValue> value = registry.readValue(name))
                return std::move(value->data);
        }
    }
    // The reader above is closed by the end of its block before the writer opens the key. Passing
    // false for create limits this to one retry. A null name makes the write create just the key,
    // so the second read may still find nothing.
    if (create && writeRegistryString(valueName, defaultText, root, subkey))
        return readRegistryValue(valueName, defaultText, root, subkey, false);
    return std::nullopt;
}

bool readRegistryString(const char16_t *valueName, StrStoreW &text, bool create, RegistryRoot root,
                        std::u16string_view subkey)
{
    std::optional<std::vector<uint8_t>> data =
        readRegistryValue(valueName, text.getString(), root, subkey, create);
    if (!data)
        return false;
    RegistryValue value;
    value.data = std::move(*data);
    std::u16string read = value.text();
    text.setStringAndStringLength(read.c_str(), static_cast<int>(read.size()));
    return true;
}

bool writeRegistryString(const char16_t *valueName, const char16_t *text, RegistryRoot root,
                         std::u16string_view subkey)
{
    Registry registry(kKeyWrite);
    registry.setRootKey(root);
    if (!registry.openKey(subkey, true))
        return false;
    bool stored = true;
    // Without a name or a text the call just creates the key, and that counts as success.
    if (valueName && text) {
        try {
            registry.writeString(valueName, text);
        } catch (const Exception &) {
            stored = false;
        }
    }
    // closeKey stands first so that it runs even when storing failed.
    return registry.closeKey() && stored;
}
