/*
 * Runs the Options menu's commands and keeps its check marks true to the stored flags. bind() ties
 * clicks to the command router and the opening of four menus to the popup handlers. The interface
 * toggles flip bits in prg's own settings, while offline mode, the checkers and logging live in
 * the validator library's configuration and may fail to be read or written. A popup handler
 * derives its marks from the flags, and a click whose write fails puts the mark back from the
 * library. The handlers do nothing while the program is not running.
 */
#include "results/optionscommands.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags3.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/documenttabscontroller.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "results/configurationaccess.h"
#include "results/linkcheck.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QMenu>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSyntaxHighlighting = 0x200000; // prgconfigclass::Flags40
constexpr uint32_t kFlags2AdvancedConfiguration = 0x4000;
constexpr uint32_t kFlags2AutomaticLinkCheck = 0x800000;
constexpr uint32_t kLoggingBit = 0x8;
constexpr uint32_t kLinkCheckLeavingOffline = 22;
constexpr int32_t kMainOptionsPage = 0;

// Ties a menu item to one bit of one of the library's flag words. bind(), the submenu's popup and
// checkerToggled() work from the same rows, so a new row is routed, shown and written without
// further code here. OptionsEnableJavaScript, for example, stands for bit 0x10000 of
// kCfgFlagsJavaScriptLint; the rows that share bit 0x1 each use it in a different word.
struct CheckerItem
{
    ActionId id;
    int32_t word;
    uint32_t bit;
};

// The checkers of the library that the Validator Engine Options submenu switches.
constexpr CheckerItem kCheckers[] = {
    {ActionId::OptionsEnableAccessibility, vyx::kCfgFlagsAccessibility, 0x100000},
    {ActionId::OptionsEnableCSS, vyx::kCfgFlagsCssSyntax, 0x1},
    {ActionId::OptionsEnableHTMLTidy, vyx::kCfgFlagsTidyMessages, 0x1},
    {ActionId::OptionsEnableJavaScript, vyx::kCfgFlagsJavaScriptLint, 0x10000},
    {ActionId::OptionsEnableJSLint, vyx::kCfgFlagsJsLint, 0x1},
    {ActionId::OptionsEnableNsgmls, vyx::kCfgFlagsNsgmls, 0x1},
    {ActionId::OptionsEnablePHP, vyx::kCfgFlagsPhpSyntax, 0x1},
};

const CheckerItem *checkerOf(ActionId id)
{
    for (const CheckerItem &item : kCheckers)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Only a regular file is deleted: a folder, a device or a pipe named as the log stays. A
// symbolic link to a log loses the link alone.
bool isRegularFile(const QByteArray &path)
{
    struct stat status = {};
    // stat() follows a link, so this tests the link's target, while unlink() in the caller removes
    // the link's own name. A path that stat() cannot resolve counts as no regular file.
    return ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// Keeps both references and wires nothing, so the form and the link checker must outlive this
// object, and bind() must run before a command reaches it.
OptionsCommands::OptionsCommands(TVYXQEForm &form, LinkCheck &linkCheck)
    : m_form(form), m_linkCheck(linkCheck)
{
}

void OptionsCommands::bind()
{
    using A = ActionId;
    using O = OptionsCommands;
    static constexpr CommandRouter::Route<O> kRoutes[] = {
        {A::OptionsBeginnerMode, &O::OptionsBeginnerModeClick},
        {A::OptionsOfflineMode, &O::OptionsOfflineModeClick},
        {A::OptionsSyntaxHighlighting, &O::OptionsSyntaxHighlightingClick},
        {A::OptionsValidatorEngineOptions2, &O::OptionsValidatorEngineOptionsClick},
        {A::OptionsConfigurationShowAdvanced, &O::OptionsConfigurationShowAdvancedClick},
        {A::OptionsHTMLConfigExportPrograms, &O::OptionsHTMLConfigExportProgramsClick},
        {A::OptionsHTMLConfigImportPrograms, &O::OptionsHTMLConfigImportProgramsClick},
        {A::OptionsLoggingEnable, &O::OptionsLoggingEnableClick},
        {A::OptionsLoggingDelete, &O::OptionsLoggingDeleteClick}};
    CommandRouter &router = m_form.router();
    router.route(*this, kRoutes);
    for (const CheckerItem &item : kCheckers)
        router.route(item.id, [this, id = item.id] { checkerToggled(id); });
    ActionRegistry &commands = m_form.commands();
    // This array is gone when bind() returns, so the lambdas below copy the member pointer out of
    // it.
    const std::pair<MenuId, void (O::*)()> popups[] = {
        {MenuId::Options, &O::OptionsPopup},
        {MenuId::OptionsValidatorEngine, &O::OptionsValidatorEngineOptionsPopup},
        {MenuId::OptionsConfigurationEditor, &O::OptionsHTMLConfigurationEditorPopup},
        {MenuId::OptionsLogging, &O::OptionsLoggingPopup}};
    // The menus make their items as they first open.
    for (const auto &[id, popup] : popups)
        commands.onAboutToShow(id, &m_form, [this, handler = popup] { (this->*handler)(); });
}

// Stricter than isProgramRunning(), for commands that need the start-up finished. The running test
// comes first because prg is dereferenced after it.
bool OptionsCommands::hasStarted() const
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void OptionsCommands::OptionsPopup()
{
    if (!isProgramRunning())
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    ActionRegistry &commands = m_form.commands();
    // The marks come from three words: settings.Flags3, settings.Flags40 and the preferences' own
    // Flags40. Live spelling and the two wrap items are only marked here; bind() gives them no
    // click handler.
    const std::pair<ActionId, bool> checks[] = {
        {ActionId::OptionsBeginnerMode, (settings.Flags3 & InterfaceFlags3::kMessageWindowForced) != 0},
        {ActionId::OptionsLiveSpell, (settings.Flags3 & InterfaceFlags3::kLiveSpelling) != 0},
        {ActionId::OptionsSyntaxHighlighting, (prg->preferences->Flags40 & kSyntaxHighlighting) != 0},
        {ActionId::ViewWordWrap, (settings.Flags40 & InterfaceFlags40::kWordWrap) != 0},
        {ActionId::ViewWrapAtMargin, (settings.Flags40 & InterfaceFlags40::kWrapAtRightMargin) != 0}};
    for (const auto &[id, checked] : checks)
        commands.action(id)->setChecked(checked);
    // The Batch Wizard's own item mirrors this one.
    showConfigurationFlag(commands.action(ActionId::OptionsOfflineMode), vyx::kCfgFlagsOffline,
                          vyx::kOfflineBit);
}

void OptionsCommands::OptionsValidatorEngineOptionsPopup()
{
    if (!isProgramRunning())
        return;
    for (const CheckerItem &checker : kCheckers)
        showConfigurationFlag(m_form.commands().action(checker.id), checker.word, checker.bit);
}

// Also called by OptionsConfigurationShowAdvancedClick() after it flips the bit, so the mark and
// the visibility of the two program items are settled in one place.
void OptionsCommands::OptionsHTMLConfigurationEditorPopup()
{
    if (!isProgramRunning())
        return;
    const bool advanced = (prg->interfaceSettings->Flags2V45 & kFlags2AdvancedConfiguration) != 0;
    ActionRegistry &commands = m_form.commands();
    commands.action(ActionId::OptionsConfigurationShowAdvanced)->setChecked(advanced);
    commands.action(ActionId::OptionsHTMLConfigExportPrograms)->setVisible(advanced);
    commands.action(ActionId::OptionsHTMLConfigImportPrograms)->setVisible(advanced);
}

void OptionsCommands::OptionsLoggingPopup()
{
    if (isProgramRunning())
        showConfigurationFlag(m_form.commands().action(ActionId::OptionsLoggingEnable),
                              vyx::kCfgFlagsLogging, kLoggingBit);
}

void OptionsCommands::OptionsBeginnerModeClick()
{
    if (!isProgramRunning())
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    settings.Flags3 ^= InterfaceFlags3::kMessageWindowForced;
    const bool on = (settings.Flags3 & InterfaceFlags3::kMessageWindowForced) != 0;
    m_form.commands().action(ActionId::OptionsBeginnerMode)->setChecked(on);
    // Turning the mode on runs the view command only while the kMessageWindow bit is clear, so a
    // window already showing is left alone. Turning it off runs no view command.
    if (on && !(settings.Flags3 & InterfaceFlags3::kMessageWindow)) {
        m_form.ShowStatusText(u"Showing the Message Window because beginner mode is being "
                              u"turned on.",
                              MainWindowServices::kStatusProgress);
        m_form.router().run(ActionId::ViewMessage);
    }
    m_form.UpdateViewButtons();
}

void OptionsCommands::OptionsOfflineModeClick()
{
    if (!isProgramRunning())
        return;
    QAction *item = m_form.commands().action(ActionId::OptionsOfflineMode);
    const int32_t handle = configurationHandle();
    // was is negative for no handle or a failed read, 0 for online and otherwise offline. With was
    // 0 the write sets the bit and the item is marked; with was 1 the write clears the bit and the
    // mark goes.
    const int32_t was = handle >= 0 ? CheckedGetFlag(handle, vyx::kCfgFlagsOffline, vyx::kOfflineBit)
                                    : -1;
    // A flag the library cannot read is not written either: the item keeps its old mark.
    if (was < 0 || !writeConfigurationFlag(vyx::kCfgFlagsOffline, vyx::kOfflineBit, was == 0)) {
        showConfigurationFlag(item, vyx::kCfgFlagsOffline, vyx::kOfflineBit);
        return;
    }
    item->setChecked(was == 0);
    // Reached only after a successful write, so was not being 0 means offline mode has just ended.
    // The automatic link check, if its bit is set, thus starts after the offline flag is cleared.
    if (was != 0 && (prg->interfaceSettings->Flags2V45 & kFlags2AutomaticLinkCheck))
        m_linkCheck.StartLinkCheck(kLinkCheckLeavingOffline);
}

void OptionsCommands::OptionsSyntaxHighlightingClick()
{
    if (!hasStarted())
        return;
    prg->preferences->Flags40 ^= kSyntaxHighlighting;
    m_form.commands()
        .action(ActionId::OptionsSyntaxHighlighting)
        ->setChecked((prg->preferences->Flags40 & kSyntaxHighlighting) != 0);
    m_form.UpdateViewButtons();
    updateAllDocuments(prg->runtime->documents.get(), 0);
}

void OptionsCommands::OptionsValidatorEngineOptionsClick()
{
    if (hasStarted())
        OpenValidatorOptions(&m_form, kMainOptionsPage);
}

// Unlike the other toggles, this one does not flip the stored bit but writes what the item shows.
// The item must have changed its mark before this runs, as a checkable QAction does before it
// emits triggered. Marking the JavaScript item writes true to bit 0x10000; if the write fails, the
// item is marked again from the library's flag.
void OptionsCommands::checkerToggled(ActionId id)
{
    const CheckerItem *checker = checkerOf(id);
    if (checker == nullptr || !isProgramRunning())
        return;
    QAction *item = m_form.commands().action(id);
    if (!writeConfigurationFlag(checker->word, checker->bit, item->isChecked()))
        showConfigurationFlag(item, checker->word, checker->bit);
}

void OptionsCommands::OptionsConfigurationShowAdvancedClick()
{
    if (!isProgramRunning())
        return;
    // With 0x4000 set, the XOR clears it, and the popup handler then unmarks this item and hides
    // Export and Import at once, without waiting for the menu to open again.
    prg->interfaceSettings->Flags2V45 ^= kFlags2AdvancedConfiguration;
    OptionsHTMLConfigurationEditorPopup();
}

void OptionsCommands::OptionsHTMLConfigExportProgramsClick()
{
    if (isProgramRunning())
        runConfigurationOperation(&m_form, vyx::kCfgOpExportPrograms);
}

void OptionsCommands::OptionsHTMLConfigImportProgramsClick()
{
    if (!isProgramRunning())
        return;
    runConfigurationOperation(&m_form, vyx::kCfgOpImportPrograms);
    prg->runtime->findErrorsAndWarningsLevel();
}

void OptionsCommands::OptionsLoggingEnableClick()
{
    if (!isProgramRunning())
        return;
    QAction *item = m_form.commands().action(ActionId::OptionsLoggingEnable);
    const int32_t was = readConfigurationFlag(vyx::kCfgFlagsLogging, kLoggingBit);
    // The tests run left to right, so nothing is written when the flag could not be read. A was of
    // 0 turns logging on, a positive one turns it off. A failure restores the mark and, unlike
    // offline mode, also reports in the status line.
    if (was < 0 || !writeConfigurationFlag(vyx::kCfgFlagsLogging, kLoggingBit, was == 0)) {
        showConfigurationFlag(item, vyx::kCfgFlagsLogging, kLoggingBit);
        m_form.ShowStatusText(u"Logging could not be changed: the validator library did not "
                              u"answer.",
                              MainWindowServices::kStatusError);
        return;
    }
    item->setChecked(was == 0);
    m_form.UpdateViewButtons();
}

void OptionsCommands::OptionsLoggingDeleteClick()
{
    if (!isProgramRunning())
        return;
    const char16_t *logFile = configurationString(vyx::kCfgLogFile);
    // A null string is replaced by an empty one, so StrStoreW is never built from a null pointer.
    const StrStoreW path(logFile != nullptr ? logFile : u"");
    if (!CheckLogFileExists(path.getString()))
        return;
    if (TaskMessageBox(&m_form, u"Are you sure you want to delete the log file?",
                       u"Tessaline: Delete Log File?", MB_YESNO | MB_ICONQUESTION,
                       u"Delete log file?") != IDYES)
        return;
    if (DocumentTabsController *tabs = m_form.documentTabsController()) {
        int bar = -1;
        if (fileinfoclass *open = tabs->FindOpenDocument(path, &bar)) {
            if (TaskMessageBox(&m_form,
                               u"The log file is currently open in the editor. Deleting the log "
                               u"file will close it.",
                               u"Tessaline: Log File Will Close", MB_OKCANCEL | MB_ICONWARNING,
                               u"The log file will close when deleted.") != IDOK)
                return;
            // The tab goes before the file does; a non-zero result ends the command with the log
            // still on disk.
            if (tabs->CloseFileTab(bar, open, DocumentTabsController::kCloseOfferCancel |
                                                  DocumentTabsController::kCloseDiscard) != 0)
                return;
        }
    }
    const QByteArray file = toQString(path).toUtf8();
    // unlink() is reached only for a regular file. A refused kind, a file gone since the existence
    // test and a failed unlink() all end in the same box.
    if (!isRegularFile(file) || ::unlink(file.constData()) != 0)
        m_form.ShowMessageBox(u"An error occurred while attempting to delete the log file. The "
                              u"log file could not be deleted.",
                              u"Tessaline: Error Deleting Log File", nullptr,
                              u"Can't delete log file.", MainWindowServices::kBoxError);
}
