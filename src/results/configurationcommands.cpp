/*
 * Carries out the menu commands that act on the validator's configuration. bind() hands the router
 * a table from action to handler, and a handler first checks how far the program has started. From
 * there, whole-configuration operations go to the library through runConfigurationOperation, while
 * the file commands ask the library for a file name and pass it to the main window as a new tab.
 * Load and reset also recompute the message levels cached in prg->runtime, which would otherwise
 * still describe the earlier configuration.
 */
#include "results/configurationcommands.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "mainwindow/tvyxqeform.h"
#include "platform/exception.h"
#include "results/configurationaccess.h"
#include "validator/vyx_api.h"

namespace {

// Each notice has its own bit in the settings' TipFlags word; the bit goes to ShowNotice together
// with the word's address.
constexpr uint32_t kTipMessageIdFile = 0x20000;
constexpr uint32_t kTipViewLog = 0x80;

constexpr const char16_t *kMessageIdNotice =
    u"If changes are made to the message ID configuration file then be sure to save the file "
    u"and then reload it by choosing 'Options->Validator Engine Options->Edit Configuration "
    u"Files->Reload Message ID Config'.";
constexpr const char16_t *kViewLogNotice =
    u"To enable or disable logging, go to the 'Logging' page in the Validator Engine Options. If "
    u"logging has never been enabled, then the log file will not contain any logging "
    u"information.\n\nLogging can be used to keep a record of validation activity in a "
    u"text-based log file. The log file can include the number of errors and warnings generated "
    u"for each document validated as well as the time and date of each validation (and more).";

} // namespace

ConfigurationCommands::ConfigurationCommands(TVYXQEForm &form) : m_form(form) {}

void ConfigurationCommands::bind()
{
    using A = ActionId;
    using C = ConfigurationCommands;
    // Two actions, OptionsLoggingView and ViewValidationLog, share one handler. Static storage
    // keeps the table valid after bind() returns.
    static constexpr CommandRouter::Route<C> kRoutes[] = {
        {A::OptionsConfigurationEdit, &C::OptionsHTMLConfigurationEditorClick},
        {A::OptionsConfigurationLoad, &C::SettingsHTMLConfigLoad1Click},
        {A::OptionsConfigurationSave, &C::SettingsHTMLConfigSave1Click},
        {A::OptionsConfigurationSaveAs, &C::SettingsHTMLConfigSaveAs1Click},
        {A::OptionsClean, &C::SettingsHTMLConfigClean1Click},
        {A::OptionsReset, &C::SettingsHTMLConfigReset1Click},
        {A::OptionsEditTidyProfiles, &C::OptionsValidatorEngineOptionsEditHTMLTidyProfilesClick},
        {A::OptionsEditLinkChecker, &C::OptionsValidatorEngineOptionsEditLinkCheckerConfigClick},
        {A::OptionsMessageID, &C::OptionsValidatorEngineOptionsEditMessageIDConfigClick},
        {A::OptionsReloadMessageIDConfig,
         &C::OptionsValidatorEngineOptionsReloadMessageIDConfigClick},
        {A::OptionsLoggingView, &C::OptionsLoggingViewClick},
        {A::ViewValidationLog, &C::OptionsLoggingViewClick}};
    m_form.router().route(*this, kRoutes);
}

// A stricter gate than isProgramRunning() alone: it also waits for startup to complete. The
// Configuration Editor, the reset and the log view use it; the other handlers need only a running
// program.
bool ConfigurationCommands::hasStarted() const
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void ConfigurationCommands::OptionsHTMLConfigurationEditorClick()
{
    if (!hasStarted())
        return;
    // An Exception ends here as an error in the status bar, its own message appended to the fixed
    // text. Exceptions of other types pass through to the caller.
    try {
        OpenConfigurationEditor(0, 0);
    } catch (const Exception &caught) {
        StrStoreW text(u"The Configuration Editor could not be opened: ");
        text.append(caught.message());
        m_form.ShowStatusText(text.getString(), MainWindowServices::kStatusError);
    }
}

void ConfigurationCommands::SettingsHTMLConfigLoad1Click()
{
    if (!isProgramRunning())
        return;
    // The answer is not examined, so the levels are recomputed after a load that failed or was
    // given up too; they are then worked out from whatever configuration is in force.
    runConfigurationOperation(&m_form, vyx::kCfgOpLoad);
    // The cached message levels follow the configuration loaded.
    prg->runtime->findErrorsAndWarningsLevel();
}

void ConfigurationCommands::SettingsHTMLConfigSave1Click()
{
    if (isProgramRunning())
        runConfigurationOperation(&m_form, vyx::kCfgOpSave);
}

void ConfigurationCommands::SettingsHTMLConfigSaveAs1Click()
{
    if (isProgramRunning())
        runConfigurationOperation(&m_form, vyx::kCfgOpSaveAs);
}

void ConfigurationCommands::SettingsHTMLConfigClean1Click()
{
    if (isProgramRunning())
        runConfigurationOperation(&m_form, vyx::kCfgOpClean);
}

// Only a positive answer counts as a reset. An answer of 1 recomputes the levels and reports the
// reset; 0, or the -1 that runConfigurationOperation gives without a library or handle, leaves the
// levels alone and reports a cancellation.
void ConfigurationCommands::SettingsHTMLConfigReset1Click()
{
    if (!hasStarted())
        return;
    // A failing library (a negative answer) has reset nothing either.
    if (runConfigurationOperation(&m_form, vyx::kCfgOpReset) > 0) {
        prg->runtime->findErrorsAndWarningsLevel();
        m_form.ShowStatusText(u"The configuration has been reset.",
                              MainWindowServices::kStatusProgress);
    } else {
        m_form.ShowStatusText(u"The configuration reset has been cancelled.",
                              MainWindowServices::kStatusProgress);
    }
}

void ConfigurationCommands::openConfigurationFile(int32_t id)
{
    const char16_t *name = configurationString(id);
    // Null means no library, handle or string; an empty string means no file is named. Both end
    // the command without a message, before a tab is requested.
    if (name == nullptr || *name == 0)
        return;
    // Only the file name is filled in; the other fields of the request keep their defaults.
    AddNewFileTabParmClass request;
    request.fileName = StrStoreW(name);
    m_form.AddNewFileTab(request);
}

void ConfigurationCommands::OptionsValidatorEngineOptionsEditHTMLTidyProfilesClick()
{
    if (isProgramRunning())
        openConfigurationFile(vyx::kCfgTidyProfilesFile);
}

void ConfigurationCommands::OptionsValidatorEngineOptionsEditLinkCheckerConfigClick()
{
    if (isProgramRunning())
        openConfigurationFile(vyx::kCfgLinkCheckerFile);
}

void ConfigurationCommands::OptionsValidatorEngineOptionsEditMessageIDConfigClick()
{
    if (!isProgramRunning())
        return;
    // The notice comes before the file is opened, so the advice to save and reload is given ahead
    // of editing. It appears even when the configuration names no file and no tab follows.
    m_form.ShowNotice(&m_form, kMessageIdNotice, &prg->interfaceSettings->TipFlags,
                      kTipMessageIdFile, 0);
    openConfigurationFile(vyx::kCfgMessageIdFile);
}

// The second half of the edit command: the reload its notice asks for once the edited file has
// been saved.
void ConfigurationCommands::OptionsValidatorEngineOptionsReloadMessageIDConfigClick()
{
    if (isProgramRunning())
        runConfigurationOperation(&m_form, vyx::kCfgOpReloadMessageIds);
}

// Opens its tab itself instead of calling openConfigurationFile, because the existence check has
// to come between reading the name and requesting the tab.
void ConfigurationCommands::OptionsLoggingViewClick()
{
    if (!hasStarted())
        return;
    m_form.ShowNotice(&m_form, kViewLogNotice, &prg->interfaceSettings->TipFlags, kTipViewLog, 0);
    const char16_t *logFile = configurationString(vyx::kCfgLogFile);
    // A null name becomes an empty string, so the check below receives a string in either case.
    const StrStoreW path(logFile != nullptr ? logFile : u"");
    // Without a log file the command stops here, and no tab is requested for a file that is not
    // there.
    if (!CheckLogFileExists(path.getString()))
        return;
    AddNewFileTabParmClass request;
    request.fileName = path;
    m_form.AddNewFileTab(request);
}
