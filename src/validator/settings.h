#pragma once

#include "validator/handletable.h"
#include "validator/vyx_api.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace validator {

// Registry key, under HKEY_CURRENT_USER, that holds the settings of one calling program.
std::u16string settingsKeyPath(const std::u16string &callerName);

void applyDefaultSettings(ValueStore &values);

// Validation modes (configuration integer 4005 and indexed string 11000); mode 0 is "Full".
inline constexpr int32_t kModeFull = 0;
inline constexpr int32_t kModeErrorsOnly = 1;
inline constexpr int32_t kModeErrorsAndWarnings = 2;
inline constexpr int32_t kModeNoComments = 3;
inline constexpr int32_t kModeCount = 4;

// Tidy profiles (indexed strings 11002 and 11003).
const char16_t *tidyProfileName(int32_t index);
const char16_t *tidyProfileHint(int32_t index);
// Description of a program flag (indexed string 11004), null beyond the table.
const char16_t *programFlagDescription(int32_t flag);

// What a job needs from the configuration, copied under its lock when the job starts.
struct CheckSettings
{
    bool tidyMessages = true;
    bool cssChecks = true;
    bool accessibility = false;
    bool scriptChecks = false;
    bool spellInValidation = false;
    bool repeatedWords = false;
    int32_t timeLimitSeconds = vyx::kDefaultCheckTimeLimit; // 0: none
    std::map<int32_t, int32_t> typeOverrides;
    std::set<int32_t> disabledIds;
    std::set<std::u16string> disabledTexts; // folded
    std::u16string timeFormat;
    std::u16string dateFormat;
    std::u16string tidyProfile;
};

CheckSettings snapshotSettings(const ConfigurationObject *config);

// The settings kept for each calling program (7091); 0 or a negative failure.
int32_t readSettings(ConfigurationObject &config);
int32_t writeSettings(ConfigurationObject &config);

} // namespace validator
