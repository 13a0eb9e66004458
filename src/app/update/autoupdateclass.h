#pragma once

#include "foundation/strstorew.h"

#include <cstdint>

// The pending update: announced by an update check, then downloading, then downloaded and
// waiting for its install. At most one exists (prg->pendingUpdate). The download itself is
// the results window's; this record holds what survives it.
class AutoUpdateClass
{
public:
    static constexpr uint32_t kDownloading = 0x1;
    static constexpr uint32_t kDownloaded = 0x2;

    void setActive(bool on);
    // Downloaded and carrying a valid signature. A downloaded installer that fails the test
    // is deleted with its signature and registry values, and the record is emptied.
    bool checkDownload();
    void reset();
    // The installer's path in the update folder from the address's last segment; false, and
    // nothing changed, when the segment is not a plain file name or there is no folder. On
    // success the record is marked downloading.
    [[nodiscard]] bool buildFilePath();

    StrStoreW downloadUrl; // an https address, or empty
    StrStoreW installerPath;
    StrStoreW description;
    int32_t version = 0; // 150401 is this program's
    uint32_t flags = 0;  // kDownloading, kDownloaded
};

// This program's version on the update scale.
constexpr int32_t kProgramUpdateVersion = 150401;
// Announced versions below this one are left alone.
constexpr int32_t kOldestUpdateVersion = 149901;

// Registry values (under the product key) of a downloaded installer not yet installed.
constexpr const char16_t *kAutoUpdateFilenameValue = u"AutoUpdateFilename";
constexpr const char16_t *kAutoUpdateVersionValue = u"AutoUpdateVersion";

// Makes the pending update (replacing any) for a waiting installer, marked downloaded.
void createAutoUpdate(const char16_t *file, int32_t version);
// Deletes the installer and its signature (when file is not empty) and both registry values;
// flag 1: the caller has the product key open.
void deleteDownloadedUpdate(const char16_t *file, uint32_t flags);
// Writes both registry values for a finished download.
[[nodiscard]] bool registerDownloadedUpdate(const StrStoreW &file, int32_t version);

// A name an installer may be saved under: letters, digits, ".", "_", "+" and "-", not "." or
// "..", not starting with "-".
bool isPlainInstallerName(std::u16string_view name);
// The private folder of downloaded updates (mode 0700, this user's own, never a link),
// made when missing; false when it cannot be had.
[[nodiscard]] bool updateDownloadFolder(StrStoreW &folder);
// The last segment of an address's path, as it stands in the address (still encoded).
StrStoreW lastUrlSegment(const StrStoreW &url);

// Starts the installer of a downloaded update after testing its signature again, from the
// same opened file; false when it fails the test or does not start.
bool startUpdateInstaller(AutoUpdateClass &update);
