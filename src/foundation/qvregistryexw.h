#pragma once

#include "foundation/errorstorew.h"
#include "platform/registry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class StrStoreW;

// The system's registry access object. While a key under HKEY_CURRENT_USER is
// open, a value the user's key does not hold is read from the same key under
// HKEY_USERS\.DEFAULT, and the value found there (or the caller's default) is
// written into the user's key, so an administrator can preset defaults.
//
// Reads never fail for a missing value: the caller's default stays in the
// variable and the result says whether the write-back succeeded.
class QvRegistryExW
{
public:
    // m_flags bits.
    static constexpr uint32_t kFallbackOn = 1;
    static constexpr uint32_t kFallbackKeyOpen = 2;
    // Read flags: write a missing value back; but not an empty text.
    static constexpr int kWriteBack = 1;
    static constexpr int kNoEmptyWriteBack = 2;

    explicit QvRegistryExW(bool fallback);
    ~QvRegistryExW();
    QvRegistryExW(const QvRegistryExW &) = delete;
    QvRegistryExW &operator=(const QvRegistryExW &) = delete;

    // The registry object itself; callers set its root key directly.
    Registry &registry() { return m_registry; }
    const Registry &registry() const { return m_registry; }
    const QvRegistryExW *fallback() const { return m_fallback.get(); }
    uint32_t flags() const { return m_flags; }
    // Why the last close failed, or damage found in the settings file.
    const ErrorStoreW &getError() const { return m_error; }

    void setDefaultFallback(bool on);
    void reset(bool on);
    void closeKey();
    // False when pending changes could not be saved; getError() says why.
    bool close();
    bool openKey(std::u16string_view path, bool canCreate);
    bool openKeyReadOnly(std::u16string_view path);

    bool readBool(std::u16string_view name, bool &value);
    bool readFloat(std::u16string_view name, float &value);
    bool readInt(std::u16string_view name, int &value, int flags);
    bool readInt64(std::u16string_view name, int64_t &value, int flags);
    bool readDword(std::u16string_view name, uint32_t &value, int flags);
    bool readString(std::u16string_view name, StrStoreW &value, int flags);
    // As readString, with the default made only when no stored text replaces it: for a
    // default that is dear to find (one that asks the font database).
    bool readString(std::u16string_view name, StrStoreW &value, int flags,
                    const std::function<void(StrStoreW &)> &makeDefault);
    // At most size - 1 characters and a terminating 0; the buffer's text is the default.
    bool readStringBuffer(std::u16string_view name, char16_t *buffer, int size, int flags);

    bool writeBool(std::u16string_view name, bool value);
    bool writeInt(std::u16string_view name, int value);
    bool writeFloat(std::u16string_view name, double value);
    bool writeString(std::u16string_view name, std::u16string_view text);
    bool writeStrStore(std::u16string_view name, const StrStoreW &text);
    bool writeWideString(std::u16string_view name, const char16_t *text);

    bool keyExists(std::u16string_view name);
    bool valueExists(std::u16string_view name);
    bool renameValue(std::u16string_view oldName, std::u16string_view newName);
    // True when the value or key is gone afterwards, also when there was none.
    bool deleteValue(std::u16string_view name);
    bool deleteKey(std::u16string_view name);
    // Deletes the key when it holds no values (subkeys are not looked at);
    // true when it was deleted.
    bool deleteKeyIfEmpty(std::u16string_view path);

private:
    bool fallbackApplies() const;
    // Reads the value from the user's key or else the fallback's through
    // readOne; a raise leaves the variable unchanged. True when the user's key held it.
    template <class ReadOne> bool readEither(std::u16string_view name, ReadOne readOne);
    void noteDamage();

    Registry m_registry; // root HKEY_CURRENT_USER unless a caller sets another
    std::unique_ptr<QvRegistryExW> m_fallback; // root HKEY_USERS, without a fallback of its own
    uint32_t m_flags = 0;
    ErrorStoreW m_error;
};

// Plain registry functions: no fallback; a value name of null is the unnamed value.

// True when the key is gone afterwards; a key with subkeys is not deleted.
bool deleteRegistryKey(RegistryRoot root, std::u16string_view subkey);
// The value's raw data; when it is missing and create is set, the default text
// is stored first and read back.
std::optional<std::vector<uint8_t>> readRegistryValue(const char16_t *valueName,
                                                      const char16_t *defaultText,
                                                      RegistryRoot root, std::u16string_view subkey,
                                                      bool create);
// The text keeps its contents (also the default for create) when nothing could be read.
bool readRegistryString(const char16_t *valueName, StrStoreW &text, bool create, RegistryRoot root,
                        std::u16string_view subkey);
// Creates the key; stores the text as REG_SZ when both the name and the text are given.
bool writeRegistryString(const char16_t *valueName, const char16_t *text, RegistryRoot root,
                         std::u16string_view subkey);
