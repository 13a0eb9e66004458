#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QvRegistryExW;
class QWidget;
class prgclass;

enum class SettingKind : uint8_t { Int, Dword, Float, Text };

// SettingRow flags.
constexpr uint8_t kSettingNotCreated = 0x1; // a missing value is not written back
constexpr uint8_t kSettingNotSaved = 0x2;   // read only, never saved

// One stored setting: its value name, its type and where it lives in the
// program's records. A read value below the minimum is raised to it.
struct SettingRow
{
    std::u16string_view name;
    SettingKind kind;
    void *(*field)(prgclass &);
    uint8_t flags = 0;
    int32_t minimum = INT32_MIN;
};

// The rows kept under one key (absolute, under HKEY_CURRENT_USER).
struct SettingGroup
{
    std::u16string_view key;
    const SettingRow *rows;
    size_t count;
};

// Every table-driven setting, for code and tests that walk them all. The editor
// font, the wizard-wide texts, the working folder and the run counter are read
// and written beside the table.
std::vector<SettingGroup> settingsTable();

// Where subsystems that come later keep their part of the settings: the inserter
// placements and configuration files, and the file-type table. Unset hooks are
// skipped.
struct SettingsHooks
{
    // Reads (or writes) every inserter's "Top", "Left" and "Width" in the open
    // Editor\Interface key; false when a value failed.
    static inline std::function<bool(QvRegistryExW &, bool write)> inserterPlacements;
    // Reads every inserter's configuration file in the open Editor\Options key.
    static inline std::function<bool(QvRegistryExW &)> inserterConfigFiles;
    // Gives inserters without a configuration file their default one.
    static inline std::function<void()> updateInserters;
    // Writes the file-type table; negative on failure.
    static inline std::function<int(QvRegistryExW &)> writeParserSchemes;
};

// Reads every setting into the program-wide records; false when a key could not
// be opened or a value not read (the values read are kept either way), and at once,
// reading nothing, when the settings file itself cannot be read.
[[nodiscard]] bool LoadSettingsFromRegistry();
// Why the user's settings file cannot be read; empty when it can (or is new).
std::u16string settingsReadFailure();
// Drops the settings changes not yet written, for a run that ends because the
// settings could not be read.
void DiscardUnsavedSettings();
// Writes every setting back; false when a write failed.
[[nodiscard]] bool SaveSettingsToRegistry();
// Removes the stored open-from-the-web user names (which 1) and passwords (which 1
// or 2); flag 1 with which 1 reports the outcome in a box.
bool DeleteStoredWebCredentials(QWidget *owner, int which, uint32_t flags);
// Reads Flags2V45 and Flags5 before the full settings, for the start-up checks.
void ReadEarlyInterfaceFlags();
// The program's shared registry object, made on first use.
QvRegistryExW &sharedRegistry();
