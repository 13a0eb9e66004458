#pragma once

#include <cstdint>

class TVYXQEForm;

// The validator configuration itself: the Configuration Editor submenu (edit, load, save,
// save as, clean, reset), the library's configuration files opened in the editor, the reload
// of the message ID configuration, and the validation log viewed in a tab.
class ConfigurationCommands
{
public:
    explicit ConfigurationCommands(TVYXQEForm &form);
    ConfigurationCommands(const ConfigurationCommands &) = delete;
    ConfigurationCommands &operator=(const ConfigurationCommands &) = delete;

    void bind();

    void OptionsHTMLConfigurationEditorClick();
    void SettingsHTMLConfigLoad1Click();
    void SettingsHTMLConfigSave1Click();
    void SettingsHTMLConfigSaveAs1Click();
    void SettingsHTMLConfigClean1Click();
    void SettingsHTMLConfigReset1Click();
    void OptionsValidatorEngineOptionsEditHTMLTidyProfilesClick();
    void OptionsValidatorEngineOptionsEditLinkCheckerConfigClick();
    void OptionsValidatorEngineOptionsEditMessageIDConfigClick();
    void OptionsValidatorEngineOptionsReloadMessageIDConfigClick();
    // Options > Logging > View Log and View > View Validation Log.
    void OptionsLoggingViewClick();

private:
    bool hasStarted() const;
    // Opens the file the configuration string names in a tab; nothing when it names none.
    void openConfigurationFile(int32_t id);

    TVYXQEForm &m_form;
};
