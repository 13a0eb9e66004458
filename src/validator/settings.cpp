#include "validator/settings.h"

#include "validator/vyx_api.h"

#include <mutex>

namespace validator {

namespace {

// Program flags: each can switch off one family of messages (15005/15014 name them).
const char16_t *const kProgramFlagTexts[] = {
    nullptr,
    u"Report problems found by the CSS checker.",
    u"Report possible misspellings in the text of documents.",
    u"Report syntax errors in scripts.",
    u"Report vendor-specific CSS properties.",
    u"Report information messages of the HTML checker.",
};

const char16_t *const kProfileNames[] = {u"Default", u"Indented", u"Clean XHTML"};
const char16_t *const kProfileHints[] = {
    u"Repairs the markup and keeps the layout of the source.",
    u"Repairs the markup and indents the content of block elements.",
    u"Repairs the markup and writes it as XHTML.",
};

// Settings saved by VyxWriteToRegistry, per calling program, for the life of the process.
struct SavedSettings
{
    std::map<int32_t, uint32_t> flags;
    std::map<int32_t, int32_t> integers;
    std::map<int32_t, std::u16string> texts;
    std::map<std::pair<int32_t, int32_t>, int32_t> integers2;
    std::map<std::pair<int32_t, std::u16string>, int32_t> named;
};

std::mutex g_savedMutex;
std::map<std::u16string, SavedSettings> g_saved;

std::u16string callerName(const ConfigurationObject &config)
{
    const std::u16string *name = config.values.text(vyx::kCfgCallerName);
    return name && !name->empty() ? foldKey(*name) : std::u16string(u"vyxeditor");
}

// Values that describe the library rather than the user's choices are not saved.
bool isSavedText(int32_t id)
{
    return id != vyx::kCfgFileName && id != vyx::kCfgVersionText && id != vyx::kCfgCallerName &&
           id != vyx::kCfgImportOptionsFile;
}

} // namespace

std::u16string settingsKeyPath(const std::u16string &callerName)
{
    return u"Software\\Brindlecote\\Tessaline v4\\Validator\\" + callerName;
}

void applyDefaultSettings(ValueStore &values)
{
    values.setFlag(vyx::kCfgFlagsTidyMessages, 0x1, true);
    values.setFlag(vyx::kCfgFlagsCssSyntax, 0x1, true);
    values.setInteger(vyx::kCfgProxyMode, 0x4);
    values.setInteger(vyx::kCfgModeCount, kModeCount);
    values.setInteger(vyx::kCfgLinkCheckModeOffered, 0);
    values.setInteger(vyx::kCfgMessageIdsUsable, 1);
    values.setText(vyx::kCfgFileName, settingsKeyPath(u"VyxEditor"));
    values.setText(vyx::kCfgVersionText, u"15.0401");
    values.setText(vyx::kCfgTimeFormat, u"hh:nn:ss");
    values.setText(vyx::kCfgDateFormat, u"yyyy-mm-dd");
    values.setText(vyx::kCfgTidyProfile, kProfileNames[0]);
    values.setText(vyx::kCfgLogFile, u"");
    values.setText2(vyx::kCfgModeName, kModeErrorsOnly, u"Errors only");
    values.setText2(vyx::kCfgModeName, kModeErrorsAndWarnings, u"Errors and warnings only");
    values.setText2(vyx::kCfgModeName, kModeNoComments, u"Errors, warnings and messages");
    for (int32_t flag = 1; flag < static_cast<int32_t>(std::size(kProgramFlagTexts)); ++flag)
        values.setInteger2(vyx::kCfgProgramFlags, flag, 1);
}

const char16_t *tidyProfileName(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(std::size(kProfileNames))
               ? kProfileNames[index]
               : nullptr;
}

const char16_t *tidyProfileHint(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(std::size(kProfileHints))
               ? kProfileHints[index]
               : nullptr;
}

const char16_t *programFlagDescription(int32_t flag)
{
    return flag > 0 && flag < static_cast<int32_t>(std::size(kProgramFlagTexts))
               ? kProgramFlagTexts[flag]
               : nullptr;
}

CheckSettings snapshotSettings(const ConfigurationObject *config)
{
    CheckSettings settings;
    if (!config) {
        ConfigurationObject defaults;
        return snapshotSettings(&defaults);
    }
    const ValueStore &values = config->values;
    settings.tidyMessages = (values.flag(vyx::kCfgFlagsTidyMessages) & 0x1) != 0;
    settings.cssChecks = (values.flag(vyx::kCfgFlagsCssSyntax) & 0x1) != 0;
    settings.accessibility = (values.flag(vyx::kCfgFlagsAccessibility) & 0x100000) != 0;
    settings.scriptChecks = (values.flag(vyx::kCfgFlagsJavaScriptLint) & 0x10000) != 0 ||
                            (values.flag(vyx::kCfgFlagsJsLint) & 0x1) != 0;
    settings.spellInValidation = (values.flag(vyx::kCfgFlagsRepeatedWords) & 0x1) != 0;
    settings.repeatedWords = (values.flag(vyx::kCfgFlagsRepeatedWords) & 0x20) != 0;
    for (const auto &[key, value] : values.integers2()) {
        if (key.first == vyx::kCfgMessageTypeOverride && value >= 1 && value <= 4)
            settings.typeOverrides[key.second] = value;
        else if (key.first == vyx::kCfgMessageEnabled && value == 0)
            settings.disabledIds.insert(key.second);
        else if (key.first == vyx::kCfgProgramFlags && value == 0)
            settings.disabledIds.insert(-key.second); // program flags as negative ids
    }
    for (const auto &[key, value] : values.namedValues()) {
        if (key.first == vyx::kCfgTextEnabled && value == 0)
            settings.disabledTexts.insert(key.second);
    }
    if (const std::u16string *text = values.text(vyx::kCfgTimeFormat))
        settings.timeFormat = *text;
    if (const std::u16string *text = values.text(vyx::kCfgDateFormat))
        settings.dateFormat = *text;
    if (const std::u16string *text = values.text(vyx::kCfgTidyProfile))
        settings.tidyProfile = *text;
    return settings;
}

int32_t readSettings(ConfigurationObject &config)
{
    std::u16string caller = callerName(config);
    std::u16string callerText;
    if (const std::u16string *name = config.values.text(vyx::kCfgCallerName))
        callerText = *name;
    std::lock_guard<std::mutex> lock(g_savedMutex);
    config.resetToDefaults();
    if (!callerText.empty()) {
        config.values.setText(vyx::kCfgCallerName, callerText);
        config.values.setText(vyx::kCfgFileName, settingsKeyPath(callerText));
    }
    auto found = g_saved.find(caller);
    if (found == g_saved.end())
        return 0;
    const SavedSettings &saved = found->second;
    for (const auto &[id, word] : saved.flags) {
        config.values.setFlag(id, 0xFFFFFFFFu, false);
        config.values.setFlag(id, word, true);
    }
    for (const auto &[id, value] : saved.integers)
        config.values.setInteger(id, value);
    for (const auto &[id, value] : saved.texts)
        config.values.setText(id, value);
    for (const auto &[key, value] : saved.integers2)
        config.values.setInteger2(key.first, key.second, value);
    for (const auto &[key, value] : saved.named)
        config.values.setNamed(key.first, key.second, value);
    return 0;
}

int32_t writeSettings(ConfigurationObject &config)
{
    SavedSettings saved;
    saved.flags = config.values.flags();
    saved.integers = config.values.integers();
    for (const auto &[id, text] : config.values.texts()) {
        if (isSavedText(id) && text)
            saved.texts[id] = *text;
    }
    saved.integers2 = config.values.integers2();
    saved.named = config.values.namedValues();
    std::lock_guard<std::mutex> lock(g_savedMutex);
    g_saved[callerName(config)] = std::move(saved);
    return 0;
}

} // namespace validator
