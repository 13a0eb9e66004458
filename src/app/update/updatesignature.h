#pragma once

#include "foundation/strstorew.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Detached Ed25519 signatures of downloaded update installers: the installer's bytes, whole,
// signed with one of the keys the user trusts; the signature is the 64 raw bytes in a file
// of its own beside the installer (the installer's name + ".sig").
using UpdateSigningKey = std::array<uint8_t, 32>;

constexpr int64_t kMaxInstallerBytes = int64_t(1) << 30;
constexpr int64_t kMaxSignatureBytes = 16 * 1024;
constexpr size_t kSignatureBytes = 64;

// The keys of a setting: base64 of 32 raw bytes each, separated by blanks, commas or
// semicolons. Entries that are not such a key are left out.
std::vector<UpdateSigningKey> parseUpdateSigningKeys(const StrStoreW &text);

// The keys of the settings; none without settings.
std::vector<UpdateSigningKey> updateSigningKeys();

// The signature file of an installer.
StrStoreW updateSignaturePath(const StrStoreW &installerPath);

// True when the open installer (read from its start, at most kMaxInstallerBytes) carries a
// valid signature, in the file at signaturePath, by one of the keys. The descriptor's offset
// is left where it was found.
[[nodiscard]] bool verifyUpdateSignature(int installerFd, const std::string &signaturePath,
                                         const std::vector<UpdateSigningKey> &keys);

// The installer at path, opened without following a symbolic link, against the keys of the
// settings; false for a missing, unreadable or unsigned file.
[[nodiscard]] bool verifyFileSignature(const StrStoreW &path);
