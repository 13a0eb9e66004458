/*
 * Keeps the library's configuration settings apart. One test walks a table of names and ids and
 * fails when an id turns up twice; the other writes neighbouring settings to a real configuration
 * and reads them back. The first finds a clash in the numbers, the second a clash in what is
 * stored. The table is kept by hand, so a new id is covered only once it has a row here.
 */
#include "vyxlibrary.h"

#include <map>

namespace {

// Every configuration id the library knows, flags, integers, texts and indexed values alike:
// the settings are stored and saved by id, so two names on one id would be one setting.
struct ConfigurationId
{
    // Kept as text because a constant's name is gone at run time, and the failure message has to
    // say which two settings clash.
    const char *name;
    int32_t id;
};

// Each id comes from its constant, so renumbering needs no change here; adding a constant does.
constexpr ConfigurationId kConfigurationIds[] = {
    {"kCfgFlagsViewSource", vyx::kCfgFlagsViewSource},
    {"kCfgFlagsDropPause", vyx::kCfgFlagsDropPause},
    {"kCfgFlagsOffline", vyx::kCfgFlagsOffline},
    {"kCfgFlagsLogging", vyx::kCfgFlagsLogging},
    {"kCfgProgramFlags", vyx::kCfgProgramFlags},
    {"kCfgFlagsAccessibility", vyx::kCfgFlagsAccessibility},
    {"kCfgFlagsCssSyntax", vyx::kCfgFlagsCssSyntax},
    {"kCfgFlagsTidyMessages", vyx::kCfgFlagsTidyMessages},
    {"kCfgFlagsNsgmls", vyx::kCfgFlagsNsgmls},
    {"kCfgFlagsPhpSyntax", vyx::kCfgFlagsPhpSyntax},
    {"kCfgFlagsJavaScriptLint", vyx::kCfgFlagsJavaScriptLint},
    {"kCfgFlagsRecheckBadLinks", vyx::kCfgFlagsRecheckBadLinks},
    {"kCfgFlagsRepeatedWords", vyx::kCfgFlagsRepeatedWords},
    {"kCfgFlagsJsLint", vyx::kCfgFlagsJsLint},
    {"kCfgFlagsScriptDestructive", vyx::kCfgFlagsScriptDestructive},
    {"kCfgFlagsBatchLinkCheck", vyx::kCfgFlagsBatchLinkCheck},
    {"kCfgProxyMode", vyx::kCfgProxyMode},
    {"kCfgProgressStyle", vyx::kCfgProgressStyle},
    {"kCfgModeCount", vyx::kCfgModeCount},
    {"kCfgLinkCheckModeOffered", vyx::kCfgLinkCheckModeOffered},
    {"kCfgMessageIdsUsable", vyx::kCfgMessageIdsUsable},
    {"kCfgEditorLinkQueue", vyx::kCfgEditorLinkQueue},
    {"kCfgLinkTimeout", vyx::kCfgLinkTimeout},
    {"kCfgLinkConnections", vyx::kCfgLinkConnections},
    {"kCfgLinkHostConnections", vyx::kCfgLinkHostConnections},
    {"kCfgCheckTimeLimit", vyx::kCfgCheckTimeLimit},
    {"kCfgFileName", vyx::kCfgFileName},
    {"kCfgVersionText", vyx::kCfgVersionText},
    {"kCfgProxyHost", vyx::kCfgProxyHost},
    {"kCfgProxyPort", vyx::kCfgProxyPort},
    {"kCfgProxyUser", vyx::kCfgProxyUser},
    {"kCfgProxyPassword", vyx::kCfgProxyPassword},
    {"kCfgLogFile", vyx::kCfgLogFile},
    {"kCfgTimeFormat", vyx::kCfgTimeFormat},
    {"kCfgDateFormat", vyx::kCfgDateFormat},
    {"kCfgLinkCheckerFile", vyx::kCfgLinkCheckerFile},
    {"kCfgTidyProfilesFile", vyx::kCfgTidyProfilesFile},
    {"kCfgMessageIdFile", vyx::kCfgMessageIdFile},
    {"kCfgCallerName", vyx::kCfgCallerName},
    {"kCfgTidyProfile", vyx::kCfgTidyProfile},
    {"kCfgImportOptionsFile", vyx::kCfgImportOptionsFile},
    {"kCfgModeName", vyx::kCfgModeName},
    {"kCfgTidyProfileName", vyx::kCfgTidyProfileName},
    {"kCfgTidyProfileHint", vyx::kCfgTidyProfileHint},
    {"kCfgProgramFlagText", vyx::kCfgProgramFlagText},
    {"kCfgMessageTypeOverride", vyx::kCfgMessageTypeOverride},
    {"kCfgMessageEnabled", vyx::kCfgMessageEnabled},
    {"kCfgTakesEndTag", vyx::kCfgTakesEndTag},
    {"kCfgTextEnabled", vyx::kCfgTextEnabled},
    {"kCfgKnownProperty", vyx::kCfgKnownProperty},
    {"kCfgKnownTag", vyx::kCfgKnownTag},
    {"kCfgKnownWord2", vyx::kCfgKnownWord2},
    {"kCfgKnownFunction", vyx::kCfgKnownFunction},
};

// Regression: the link time-out and the check time limit once shared id 4020.
TEST(ConfigurationIds, EveryIdNamesOneSetting)
{
    // Maps each id to the first name found with it.
    std::map<int32_t, const char *> seen;
    for (const ConfigurationId &entry : kConfigurationIds) {
        // emplace leaves an existing entry alone: for a repeated id, added is false and at points
        // to the earlier row. Had two rows the id 4020, the second would fail and name both. The
        // check does not stop the loop, so one run lists every clash.
        auto [at, added] = seen.emplace(entry.id, entry.name);
        EXPECT_TRUE(added) << entry.name << " and " << at->second << " share id " << entry.id;
    }
}

TEST(ConfigurationIds, TheLinkTimeOutLeavesTheCheckTimeLimitAlone)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    ASSERT_GE(config, 0);
    // The three link settings are written first, while the check time limit has not been touched,
    // so the default read below shows that none of them spilled into it.
    lib.VyxSetInteger(config, vyx::kCfgLinkTimeout, 5);
    lib.VyxSetInteger(config, vyx::kCfgLinkConnections, 8);
    lib.VyxSetInteger(config, vyx::kCfgLinkHostConnections, 2);
    EXPECT_EQ(lib.VyxGetIntegerEZ(config, vyx::kCfgCheckTimeLimit), vyx::kDefaultCheckTimeLimit);
    // Now the other way round. 7 differs from 5, so if both settings shared one place, the link
    // time-out would read 7.
    lib.VyxSetInteger(config, vyx::kCfgCheckTimeLimit, 7);
    EXPECT_EQ(lib.VyxGetIntegerEZ(config, vyx::kCfgLinkTimeout), 5);
    // Freeing must report 0, which also shows that the handle was still valid after all the
    // writes.
    EXPECT_EQ(lib.VyxFreeHandle(config, 0), 0);
}

} // namespace
