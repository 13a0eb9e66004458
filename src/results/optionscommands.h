#pragma once

#include <cstdint>

class LinkCheck;
class TVYXQEForm;
enum class ActionId : uint16_t;

// The Options menu's toggles and their check marks: beginner and offline mode, syntax
// highlighting, the validator library's checkers, the configuration editor's advanced items
// and logging, with Delete Log.
class OptionsCommands
{
public:
    OptionsCommands(TVYXQEForm &form, LinkCheck &linkCheck);
    OptionsCommands(const OptionsCommands &) = delete;
    OptionsCommands &operator=(const OptionsCommands &) = delete;

    void bind();

    // Check marks as the menus open.
    void OptionsPopup();
    void OptionsValidatorEngineOptionsPopup();
    void OptionsHTMLConfigurationEditorPopup();
    void OptionsLoggingPopup();

    void OptionsBeginnerModeClick();
    void OptionsOfflineModeClick();
    void OptionsSyntaxHighlightingClick();
    void OptionsValidatorEngineOptionsClick();
    // A checker's item: its flag follows the item's new check mark.
    void checkerToggled(ActionId id);
    void OptionsConfigurationShowAdvancedClick();
    void OptionsHTMLConfigExportProgramsClick();
    void OptionsHTMLConfigImportProgramsClick();
    void OptionsLoggingEnableClick();
    // Asks, closes the log's tab when it is open, and deletes the log file.
    void OptionsLoggingDeleteClick();

private:
    bool hasStarted() const;

    TVYXQEForm &m_form;
    LinkCheck &m_linkCheck;
};
