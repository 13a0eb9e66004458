/*
 * Runs the command texts queued for the running program, such as opening files, starting a batch,
 * showing a notice or quitting. ProcessQueuedCommands takes one text at a time, splits it into
 * arguments and passes the first, the command word, to runCommand, which picks the action through
 * the table of command words. A word the table does not know is taken as the first name of a file
 * list. Some commands end the pass and leave the rest queued, and tips are put back while another
 * box is open. The path helpers make names absolute before they reach the windows.
 */
#include "app/startup/commandqueue.h"

#include "app/addnewfiletabparmclass.h"
#include "app/services/batchwizardservices.h"
#include "app/settings/interfaceclass.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/services/resultsservices.h"
#include "app/startup/startarguments.h"
#include "app/startup/startupservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "app/desktop/fileassociations.h"
#include "app/desktop/sourceviewer.h"
#include "foundation/addresstext.h"
#include "foundation/commandarguments.h"
#include "foundation/pathprocessorw.h"
#include "platform/charclass.h"
#include "validator/vyx_api.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

// Gives 0 or 1 at random; showBrowserNotice shows the text about the two modes for 0. Being a
// variable, it can be replaced to make the choice fixed.
std::function<int()> chooseBrowserNotice = [] {
    return static_cast<int>(QRandomGenerator::global()->bounded(2));
};

namespace {

// The percentage at which the tab image was last updated. It has to outlive one call, since each
// progress message arrives as a command of its own.
int lastLinkCheckPercentage = 0;
// True while a pass runs. The queue lock cannot tell a nested call on the same thread, so this
// flag does.
std::atomic<bool> passRunning = false;

bool isWord(const StrStoreW &word, const char16_t *name)
{
    return compareNoCase(word.getString(), name) == 0;
}

bool startsWith(const StrStoreW &word, const char16_t *prefix)
{
    // The word may go on after the prefix, so "-Batch" matches "-b".
    const size_t length = textLength(prefix);
    return word.getLength() >= length && compareNoCaseN(word.getString(), prefix, length) == 0;
}

// The arguments of one command, its word first, taken from the front.
class CommandArguments
{
public:
    explicit CommandArguments(std::vector<std::u16string> arguments)
        : m_arguments(std::move(arguments))
    {
    }

    bool isEmpty() const { return m_next >= m_arguments.size(); }
    // The next argument; empty when none is left.
    StrStoreW take()
    {
        // Taking from an empty list does not move m_next, so callers may take optional arguments
        // without a check.
        return isEmpty() ? StrStoreW() : StrStoreW(std::u16string_view(m_arguments[m_next++]));
    }
    // Every argument, those taken too.
    const std::vector<std::u16string> &all() const { return m_arguments; }

private:
    std::vector<std::u16string> m_arguments;
    // Index of the next argument to take; the taken ones stay in the vector so that all() can
    // still return them.
    size_t m_next = 0;
};

void showStatus(const char16_t *text, uint32_t flags)
{
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(text, flags);
}

QWidget *mainWindow()
{
    MainWindowServices *window = mainWindowServices();
    return window ? window->window() : nullptr;
}

uint32_t *tipFlags()
{
    // Null until the interface settings exist; callers then show no notice.
    return (prg && prg->interfaceSettings) ? &prg->interfaceSettings->TipFlags : nullptr;
}

void showNotice(const char16_t *text, uint32_t bit)
{
    MainWindowServices *window = mainWindowServices();
    uint32_t *flags = tipFlags();
    // The window gets the address of the flags, not a copy, together with the bit that belongs to
    // this notice.
    if (window != nullptr && flags != nullptr)
        window->ShowNotice(nullptr, text, flags, bit, 0);
}

// A "-LinkCheckMessage" argument: 0 to 100 a percentage, 101 done; -1 for anything else
// (text, a sign, more digits than a percentage has).
int linkCheckProgressValue(std::u16string_view argument)
{
    // At most three digits keep the sum below 1000, so it cannot overflow. "25" gives 25, "101"
    // gives 101, and "102" or "+5" gives -1.
    if (argument.empty() || argument.size() > 3)
        return -1;
    int value = 0;
    for (char16_t c : argument) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value <= 101 ? value : -1;
}

constexpr int kLinkCheckDone = 101;

void linkCheckProgress(CommandArguments &arguments)
{
    const StrStoreW percentage = arguments.take();
    // The library is the only sender; whatever else arrives is dropped, not shown.
    const int value = linkCheckProgressValue(percentage.view());
    if (value < 0)
        return;
    StrStoreW status(u"Checking links... ");
    ResultsServices *results = resultsServices();
    fileinfoclass *document =
        mainWindowServices() ? mainWindowServices()->GetCurrentFileInfo() : nullptr;
    if (value != kLinkCheckDone) {
        // Updates the image only after a move of 25 points or more. Starting from 0, a value of 10
        // does nothing, 30 updates and is remembered, 50 does nothing and 55 updates again. The
        // absolute difference also catches a new check that starts low before the old one reported
        // its end.
        if (std::abs(value - lastLinkCheckPercentage) >= 25) {
            if (results != nullptr && document != nullptr)
                results->updateLinksTabImage(document, 3);
            lastLinkCheckPercentage = value;
        }
        status.appendInt(value);
        status.append(u"%");
    } else {
        // The next check counts from 0 again.
        lastLinkCheckPercentage = 0;
        if (results != nullptr) {
            if (document != nullptr) {
                results->updateLinksTabImage(document, 3);
                results->updateLinksResults(document, 42);
            }
            // The buttons do not depend on a document, so they are updated even when none is
            // current.
            results->UpdateLinkCheckButtons();
        }
        status.append(u"completed.");
    }
    showStatus(status.getString(), MainWindowServices::kStatusProgress);
    BatchWizardServices *wizard = batchWizardServices();
    // The wizard shows the same text only while it is busy, so an idle wizard keeps its own
    // status.
    if (wizard != nullptr && wizard->isBusy())
        wizard->updateStatusBar(status.getString(), 2);
}

bool isFolderOrAddress(const StrStoreW &path)
{
    return isHttpAddress(path.view()) || QFileInfo(toQString(path)).isDir();
}

// Returns true when the pass must stop.
bool batchWizardRun(const StrStoreW &word, const CommandArguments &arguments)
{
    prg->runtime->runState |= volatileclass::kQuietRun;
    // Parsing starts at 1 because argument 0 is the command word itself.
    const BatchCommand command = parseBatchCommand(arguments.all(), 1);
    const StrStoreW listFile(std::u16string_view(command.path));
    const bool hasList = !listFile.isEmpty();
    // Has to be read before ShowBatchWizard, after which a wizard found here could be either an
    // old or a new one.
    const bool existed = batchWizardServices() != nullptr;
    ShowBatchWizard(nullptr, hasList ? 1 : 0);
    BatchWizardServices *wizard = batchWizardServices();
    if (wizard == nullptr)
        return false;
    // A wizard that was already there is brought forward in any case, a new one only if the
    // program was not asked to start minimized.
    if (existed || !(prg->runtime->runState & volatileclass::kStartMinimized))
        BringFormToFront(wizard->window(), 0x81);

    // The characters after "-b" choose the tool and whether to start. "-b3" selects tool 3 and
    // starts, "-b3x" selects tool 3 and waits for the user, "-b0" keeps the tool already set, and
    // plain "-b" selects tool 1 and starts. The length is tested first because the word may end
    // right after "-b".
    const char16_t third = word.getLength() > 2 ? toUpperChar(word[2]) : 0;
    const bool start = !(third != 0 && !isSpaceChar(third) && word.getLength() > 3 &&
                         toUpperChar(word[3]) == u'X');
    // These settings are shared with the wizard, so the tool is set before the list is opened and
    // processing starts.
    if (prg->batchWizard != nullptr) {
        if (third >= u'1' && third <= u'9')
            prg->batchWizard->tool = third - u'0';
        else if (third != u'0')
            prg->batchWizard->tool = 1;
    }
    wizard->updateStatusBar(nullptr, 1);
    // Without a list the wizard is just left open, and the pass goes on with the next command.
    if (!hasList)
        return false;
    // A folder or a web address is a target, as the command without a window takes it.
    const int opened = isFolderOrAddress(listFile) ? wizard->addCommandTarget(listFile.getString())
                                                   : wizard->openListFile(listFile.getString(), 4);
    // A result other than 0 ends the command here: neither the options are set nor processing
    // started.
    if (opened != 0)
        return false;
    // The command's options are the list's own, as a run without a window takes them.
    for (const BatchCommand::Option &given : command.options)
        if (const WindowBatchOption *option = windowBatchOption(given.name);
            option != nullptr && option->listOption)
            wizard->setListOption(*option->listOption, absoluteFileList(given.value).c_str());
    if (start) {
        wizard->FileStartProcessingClick();
        // Ends the pass, so the commands behind this one stay queued while the batch runs.
        return true;
    }
    return false;
}

void askToCheckForUpdates()
{
    QvTDInfo extras;
    extras.SetInfoFooter(
        u"If you don't want to be asked this again, then you can disable the option to "
        u"periodically ask to check for a new version. This option is in the 'Startup' page "
        u"at 'Options->Editor Options'.",
        0);
    const int answer = TaskMessageBox(
        mainWindow(),
        u"We recommend that you check for an update to Tessaline Professional v15.04. An "
        u"Internet connection is required.\n\nDo you want to check for an update (or new "
        u"version) now? (Recommended)",
        u"Tessaline: Check For Updates?", 0x10024, u"Check for updates?", &extras);
    // Only a yes starts the check. Any other answer, including closing the box, goes to the branch
    // below.
    if (answer == IDYES) {
        if (ResultsServices *results = resultsServices())
            results->CheckForUpdates(96);
    } else if (vyxFn.VyxSetInteger3 != nullptr) {
        vyxFn.VyxSetInteger3(vyx::kGlobal16017, 16);
    }
    // Cleared whatever the answer was, so the question no longer counts as due.
    prg->runtime->runState &= ~volatileclass::kUpdateQuestionDue;
}

void importValidatorOptions(CommandArguments &arguments)
{
    prg->runtime->runState |= volatileclass::kQuietRun;
    const StrStoreW path = arguments.take();
    if (path.isEmpty())
        return;
    StrStoreW status(u"Importing VEO file \"");
    status.append(path);
    status.append(u"\".");
    showStatus(status.getString(), MainWindowServices::kStatusNotice);
    // A negative handle means that no configuration is loaded yet. It is loaded first, and the
    // handle is read again below, because the import needs a valid one.
    if (prg->runtime->configHandle < 0)
        prg->runtime->loadDLLConfig();
    CheckedSetStringW(prg->runtime->configHandle, vyx::kCfgImportOptionsFile, path.getString());
}

// The window's open flags: the document opens without being selected, and the browser does
// not preview it.
constexpr uint32_t kOpenNoPreview = 0x100;
constexpr uint32_t kOpenNotSelected = 0x200;

// Whether the window validates each document it opens and shows (an interface option).
bool validatesOnOpen()
{
    constexpr uint32_t kValidateWhenOpened = 0x2; // interfaceclass Flags2V45
    return prg != nullptr && prg->interfaceSettings != nullptr &&
           (prg->interfaceSettings->Flags2V45 & kValidateWhenOpened);
}

// Opens every name of the arguments; with validate each opened document is validated, as the
// desktop's Validate action asks.
void openFileList(CommandArguments &arguments, bool validate)
{
    std::vector<StrStoreW> names;
    while (!arguments.isEmpty())
        if (StrStoreW name = arguments.take(); !name.isEmpty())
            names.push_back(std::move(name));
    // The trimmed copy only decides whether to raise the window: a blank first name leaves it
    // where it is. The names themselves are opened untrimmed.
    StrStoreW trimmed(names.empty() ? StrStoreW() : names.front());
    trimmed.trim(StrStoreW::kTrimBoth);
    if (!trimmed.isEmpty())
        BringFormToFront(mainWindow(), kFrontDefaults);
    // As with several files chosen in the open dialog, only the last one is shown: showing
    // each in turn would only be replaced by the next, and costs more the more are open. Each
    // is shown when each is validated (validation works on the document shown).
    const bool showEach = validate || validatesOnOpen();
    fileinfoclass *lastOpened = nullptr; // opened or found, and not shown
    for (size_t i = 0; i < names.size(); ++i) {
        StrStoreW &name = names[i];
        // The URL form has to go first, or expandLocalPath would take "file:" as the start of a
        // relative path.
        PathProcessorW::fileUrlToPath(name);
        expandLocalPath(name);
        const bool last = i + 1 == names.size();
        MainWindowServices *window = mainWindowServices();
        if (window == nullptr)
            continue;
        fileinfoclass *opened = nullptr;
        AddNewFileTabParmClass request;
        request.fileName = name;
        request.codePage = -1;
        request.result = &opened;
        request.openFlags = AddNewFileTabParmClass::kOpenFromCommand;
        // Of three files opened without validation, the first two get both flags and only the
        // third is selected and previewed.
        if (!last && !showEach)
            request.openFlags |= kOpenNotSelected | kOpenNoPreview;
        const int result = window->AddNewFileTab(request);
        // Validation works on the document shown, so it has to follow each opening before the next
        // file replaces that document.
        if (result >= 0 && validate)
            window->ToolsValidateClick();
        // Remembers a file that opened but was not shown, and forgets it once a later one is
        // shown. If a and b open and c fails, b is still held here and is selected below; if c
        // opens, nothing is left to select.
        if (result == 0 && opened != nullptr)
            lastOpened = (last || showEach) ? nullptr : opened;
        // The last name did not open: the last file that did is the one shown.
        if (last && lastOpened != nullptr)
            window->selectTab(nullptr, lastOpened, 0);
    }
}

// What a command word stands for, apart from its spelling. runCommand, showsTip and
// commandFileArguments all switch on it, so a new value has to be considered in each of them; the
// last two have a default that hides a forgotten one.
enum class Command {
    LinkCheckMessage,
    ValidatorOptions,
    ConfigurationEditor,
    BatchWizardOptions,
    EditorOptions,
    AddAssociations,
    BringToFront,
    RemoveAssociations,
    BatchWizardRun,
    Quit,
    NoticeResultsTab,
    NoticeFullScreen,
    NoticeBrowser,
    NoticePhpCheck,
    Pause,
    StartupTips,
    AskForUpdateCheck,
    UpdateCheck,
    UpdateCheckSilent,
    FileTimeCheck,
    FileTypesPage,
    MaximizeBrowser,
    ImportValidatorOptions,
    OpenFiles,
    ValidateFiles,
    FileList, // not a command word: the word is the first file
};

// Word compares the whole word and Prefix only its beginning, both ignoring case;
// WordCaseSensitive needs the exact spelling.
enum class Match { Word, WordCaseSensitive, Prefix };

// One row of the table that commandFor searches.
struct CommandWord
{
    const char16_t *name;
    Match match;
    Command command;
};

// In the order they are tried.
constexpr CommandWord kCommandWords[] = {
    {u"-LinkCheckMessage", Match::Word, Command::LinkCheckMessage},
    {u"-1", Match::Word, Command::ValidatorOptions},
    {u"-2", Match::Word, Command::ConfigurationEditor},
    {u"-3", Match::Word, Command::BatchWizardOptions},
    {u"-4", Match::Word, Command::EditorOptions},
    {u"-6", Match::Word, Command::AddAssociations},
    {u"-BringToFront", Match::Word, Command::BringToFront},
    {u"-x", Match::Word, Command::RemoveAssociations},
    {u"-b", Match::Prefix, Command::BatchWizardRun},
    {u"-Quit", Match::Prefix, Command::Quit},
    {u"-IFACETIPFLAGRESULTSMESSAGETAB", Match::WordCaseSensitive, Command::NoticeResultsTab},
    {u"-IFACETIPFLAGFULLSCREEN", Match::Word, Command::NoticeFullScreen},
    {u"-IFACETIPFLAGINTEGRATEDBROWSER", Match::Word, Command::NoticeBrowser},
    {u"-IFACETIPFLAGPHPSYNTAXCHECK", Match::Word, Command::NoticePhpCheck},
    {u"-PAUSE", Match::Word, Command::Pause},
    {u"-ShowStartupTips", Match::Word, Command::StartupTips},
    {u"-CheckForUpdates", Match::Word, Command::AskForUpdateCheck},
    {u"-CheckForUpdates2", Match::Word, Command::UpdateCheck},
    {u"-CheckForUpdates3", Match::Word, Command::UpdateCheckSilent},
    {u"-CheckForFileTimeChange", Match::Word, Command::FileTimeCheck},
    {u"-EditorOptionsOpenFileTypesPage", Match::Word, Command::FileTypesPage},
    {u"-MaximizeWebBrowserPanelSPX", Match::Word, Command::MaximizeBrowser},
    {u"-veofile", Match::Prefix, Command::ImportValidatorOptions},
    // The desktop's Edit and Validate actions put these before the files.
    {u"-o", Match::Word, Command::OpenFiles},
    {u"-v", Match::Word, Command::ValidateFiles},
};

// The first matching row wins, so the order of the table matters: "-BringToFront" has to stand
// before the prefix "-b", which would otherwise turn it into a batch run. For the same reason a
// new word that begins with "-b", "-Quit" or "-veofile" must be placed above that prefix.
Command commandFor(const StrStoreW &word)
{
    for (const CommandWord &entry : kCommandWords) {
        const bool matches = entry.match == Match::Word     ? isWord(word, entry.name)
                             : entry.match == Match::Prefix ? startsWith(word, entry.name)
                                                            : word.view() == entry.name;
        if (matches)
            return entry.command;
    }
    // An unknown word is not an error, even with a leading dash; it is treated as a file name.
    return Command::FileList;
}

void showBrowserNotice()
{
    const uint32_t *flags = tipFlags();
    // The text about the modes needs its bit set and a draw of 0. With the bit clear, the docking
    // text is used without a draw.
    if (flags != nullptr && (*flags & 0x40) && chooseBrowserNotice() == 0) {
        showNotice(u"It is important to know that the integrated web browser operates in one of "
                   u"two modes, browse or preview.\n\nIn browse mode, you can browse the web and "
                   u"validate the HTML source of the pages (useful for checking ASP and PHP "
                   u"pages).\n\nIn preview mode, you can preview how the currently selected "
                   u"document (the one being edited) will look. You can toggle the mode from the "
                   u"options button on the browser toolbar. See help for more information.",
                   0x40);
    } else {
        showNotice(u"The integrated web browser can be docked and undocked. Consider undocking "
                   u"it and making it larger for a bigger browser window.\n\nOn a multi-monitor "
                   u"system, it can be undocked and moved to another monitor.",
                   0x100);
    }
}

// The commands that show a tip or a notice.
bool showsTip(Command command)
{
    // ProcessQueuedCommands holds these commands back while a box is open. A new command that
    // shows a tip has to be listed here, or it would appear over the open box.
    switch (command) {
    case Command::NoticeResultsTab:
    case Command::NoticeFullScreen:
    case Command::NoticeBrowser:
    case Command::NoticePhpCheck:
    case Command::StartupTips:
        return true;
    default:
        return false;
    }
}

// Whether a box the user has to answer or close first is shown: a modal one, or a tip or
// notice. Its Return must not go to a tip shown over it.
bool boxShown()
{
    // Qt reports modal boxes directly. Tips may be open without being modal, so they are looked
    // for among the top-level windows, where hidden ones do not count.
    if (QApplication::activeModalWidget() != nullptr)
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *window) {
        return window->isVisible() && dynamic_cast<TipWindow *>(window) != nullptr;
    });
}

// Runs one command; true when the pass must stop.
bool runCommand(const StrStoreW &word, CommandArguments &arguments)
{
    // May be null; the commands that need it then do nothing, yet they are still used up.
    ResultsServices *results = resultsServices();
    switch (commandFor(word)) {
    case Command::LinkCheckMessage:
        linkCheckProgress(arguments);
        break;
    case Command::ValidatorOptions:
        BringFormToFront(mainWindow(), kFrontDefaults);
        OpenValidatorOptions(nullptr, 1);
        break;
    case Command::ConfigurationEditor:
        BringFormToFront(mainWindow(), kFrontDefaults);
        if (results)
            results->OptionsHTMLConfigurationEditorClick();
        break;
    case Command::BatchWizardOptions:
        ShowBatchWizard(nullptr, 1);
        // Fetched after ShowBatchWizard, since there may have been no wizard before it.
        if (BatchWizardServices *wizard = batchWizardServices()) {
            BringFormToFront(wizard->window(), 0x81);
            wizard->OptionsWizardClick();
        }
        break;
    case Command::EditorOptions:
        BringFormToFront(mainWindow(), kFrontDefaults);
        if (results)
            results->OptionsEditorOptionsClick();
        break;
    case Command::AddAssociations:
        AddFileAssociations(nullptr, true, false);
        break;
    case Command::BringToFront:
        BringFormToFront(mainWindow(), kFrontDefaults);
        break;
    case Command::RemoveAssociations:
        RemoveFileAssociations(nullptr, false);
        RestoreIESourceViewer(nullptr, 1);
        break;
    case Command::BatchWizardRun:
        return batchWizardRun(word, arguments);
    case Command::Quit:
        // The flags are set before the pass stops, and commands behind this one are not taken any
        // more.
        prg->runtime->runState |= volatileclass::kQuitAtIdle | volatileclass::kQuietRun;
        return true;
    case Command::NoticeResultsTab:
        showNotice(u"The 'Main' tab (in the Results Window) may not contain all validator "
                   u"messages. Some messages may be in other tabs, like the 'Grouped', "
                   u"'Accessibility', or 'Styles' tab.",
                   4);
        break;
    case Command::NoticeFullScreen:
        showNotice(u"The editor is starting in full screen mode. Because of this, the window "
                   u"title bar, status bar, and other components may not be visible. To toggle "
                   u"full screen mode, select 'View->Full Screen' or press F10.",
                   0x20);
        break;
    case Command::NoticeBrowser:
        showBrowserNotice();
        break;
    case Command::NoticePhpCheck:
        // Tested here as well, so nothing is passed to the window while the bit is clear.
        if (const uint32_t *flags = tipFlags(); flags != nullptr && (*flags & 0x4000))
            showNotice(u"PHP syntax checking messages can be included in the validator messages "
                       u"with an optional free download.\n\nSee the 'PHP Checker' page in the "
                       u"'Validator Engine Options' or the documentation for more information.",
                       0x4000);
        break;
    case Command::Pause:
        // Ends this pass only. The commands behind the pause stay queued until
        // ProcessQueuedCommands is called again.
        return true;
    case Command::StartupTips:
        // The keys go to the tips, the window the user sees in front: Enter closes them rather
        // than typing into the document under them.
        ShowStartupTips(kTipsActivate);
        break;
    case Command::AskForUpdateCheck:
        askToCheckForUpdates();
        break;
    case Command::UpdateCheck:
        if (results)
            results->CheckForUpdates(64);
        break;
    case Command::UpdateCheckSilent:
        if (results)
            results->CheckForUpdates(67);
        break;
    case Command::FileTimeCheck:
        if (MainWindowServices *window = mainWindowServices())
            window->CheckForFileTimeChange(100);
        break;
    case Command::FileTypesPage:
        if (results)
            results->ShowEditorOptions(1);
        break;
    case Command::MaximizeBrowser:
        if (results)
            results->MaximizeWebBrowserPanel();
        break;
    case Command::ImportValidatorOptions:
        importValidatorOptions(arguments);
        break;
    case Command::OpenFiles:
    case Command::ValidateFiles:
        // Both words share this branch, so the word is looked up again to tell whether to
        // validate.
        openFileList(arguments, commandFor(word) == Command::ValidateFiles);
        break;
    case Command::FileList: {
        // A fresh list starts at the first argument again; the one passed in has already moved
        // past the word.
        CommandArguments files(arguments.all()); // the word is the first name
        openFileList(files, false);
        break;
    }
    }
    return false;
}

} // namespace

// Tells which arguments of a command are file names. It uses the same lookup as runCommand, so
// both agree on what a word means: for a plain file list even the word is a name, for "-o" and
// "-v" the names come after it, and for "-veofile" only the first argument counts.
CommandFiles commandFileArguments(const StrStoreW &word)
{
    switch (commandFor(word)) {
    case Command::FileList:
        return CommandFiles::AllTokens;
    case Command::OpenFiles:
    case Command::ValidateFiles:
        return CommandFiles::AfterWord;
    case Command::BatchWizardRun:
        return CommandFiles::BatchCommand;
    case Command::ImportValidatorOptions:
        return CommandFiles::FirstArgument;
    default:
        return CommandFiles::None;
    }
}

// Makes a local name absolute in place, against the current folder of the process, and removes "."
// and ".." parts. With C:/site as the current folder, "a/../b.htm" becomes "C:/site/b.htm". Empty
// names and web addresses stay as they are, since joining them to a folder would change their
// meaning.
void expandLocalPath(StrStoreW &name)
{
    if (name.isEmpty() || isHttpAddress(name.view()))
        return;
    const QString full = QDir::cleanPath(QFileInfo(toQString(name)).absoluteFilePath());
    if (!full.isEmpty() && full != toQString(name))
        assignQString(name, full);
}

void ProcessQueuedCommands()
{
    // The command functions use prg->runtime without a check of their own, so this test has to
    // come first.
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    volatileclass &state = *prg->runtime;
    if (!state.hasQueuedCommands())
        return;
    BatchWizardServices *wizard = batchWizardServices();
    // Nothing is taken from the queue while a batch runs, so its order is kept for a later call.
    if (wizard != nullptr && wizard->isBusy())
        return;
    // The queue lock is re-entrant; a nested event loop of a command must not run
    // the queue again on the same thread.
    std::unique_lock pass(prg->queueLock, std::try_to_lock);
    // The flag is set only once the lock is held, and PassEnd is created only after this test. A
    // refused nested call therefore returns without clearing the flag of the outer pass.
    if (!pass.owns_lock() || passRunning.exchange(true))
        return;
    // Clears the flag on every way out, exceptions included. It is declared after the lock and so
    // destroyed before it, which means the flag is clear by the time another thread can get the
    // lock.
    struct PassEnd
    {
        ~PassEnd() { passRunning = false; }
    } passEnd;
    StrStoreW command;
    // Tips and notices wait, in their order, for the box shown to go: one box at a time.
    std::vector<StrStoreW> waiting;
    bool stop = false;
    // stop is tested first; the other way round, a command would be taken from the queue after the
    // stop and lost.
    while (!stop && state.takeQueuedCommand(command)) {
        // A batch may have started during this pass, so the check is made again for each command;
        // a parked one is not run here.
        if (command.isEmpty() || state.parkIfBatchWizardBusy(command))
            continue;
        CommandArguments arguments(splitCommandArguments(command.view()));
        if (arguments.isEmpty())
            continue;
        const StrStoreW word = arguments.take();
        if (showsTip(commandFor(word)) && boxShown()) {
            // Keeps the whole text, not the split arguments, because a later pass has to split it
            // again.
            waiting.push_back(command);
            continue;
        }
        stop = runCommand(word, arguments);
    }
    // Put back only after the loop, which would otherwise take the same tips again without end.
    // The last goes first: with A and B waiting, B is put back and then A, so A is taken first
    // next time.
    for (auto held = waiting.rbegin(); held != waiting.rend(); ++held)
        state.putBackQueuedCommand(*held);
}

// Makes each name of a semicolon-separated list absolute and joins them again. With C:/site as the
// current folder, "a.css; b.css" becomes "C:/site/a.css;C:/site/b.css". Empty parts, as in
// "a.css;;b.css", are left out.
std::u16string absoluteFileList(std::u16string_view files)
{
    std::u16string out;
    for (const QString &file : QString::fromStdU16String(std::u16string(files))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Trimmed before expanding, since a space after the semicolon would otherwise become part
        // of the path.
        StrStoreW name = toStrStoreW(file.trimmed());
        expandLocalPath(name);
        if (!out.empty())
            out.push_back(u';');
        out.append(name.view());
    }
    return out;
}
