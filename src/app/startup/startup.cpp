/*
 * Takes the process from its arguments to its exit status. runProgram joins the arguments into one
 * command text, PreparseCommandLine moves the switches from it into the run state, and
 * RunStartupSequence decides whether this process goes on, hands its command to a running instance
 * or ends. The main window is made and the event loop entered only when that sequence sets stop to
 * false. The steps share prg->runtime, so the prgclass object has to exist before them. A channel
 * opened during the instance check waits in s_messageWindow until takeMessageWindow moves it out.
 */
#include "app/startup/startup.h"

#include "app/services/batchwizardservices.h"
#include "app/startup/commandqueue.h"
#include "app/startup/instancechannel.h"
#include "app/startup/shutdown.h"
#include "app/startup/startarguments.h"
#include "app/settings/interfaceclass.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/settings/settingsregistry.h"
#include "app/spelling/spellchecker.h"
#include "app/startup/splashform.h"
#include "app/desktop/fileassociations.h"
#include "app/desktop/sourceviewer.h"
#include "app/startup/startupservices.h"
#include "app/services/startupstatusservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/update/autoupdateclass.h"
#include "app/volatileclass.h"
#include "foundation/addresstext.h"
#include "foundation/chartables.h"
#include "foundation/commandarguments.h"
#include "foundation/qvregistryexw.h"
#include "platform/charclass.h"
#include "platform/filelock.h"
#include "platform/pathnames.h"
#include "platform/registry.h"
#include "platform/utf.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Compared with whole arguments in any case: "-B3" makes the run quiet, "-b10" does not.
constexpr const char16_t *kBatchWords[] = {u"-b",  u"-b0", u"-b1", u"-b2", u"-b3", u"-b4",
                                           u"-b5", u"-b6", u"-b7", u"-b8", u"-b9"};

// The start lock and the instance search both use this caption, so they must get it from the same
// place to concern the same instance.
QString messageWindowCaption()
{
    const StrStoreW *caption = prg->runtime->messageWindowCaption;
    return caption ? toQString(*caption) : QString::fromUtf16(InstanceChannel::kDefaultCaption);
}

// Only Yes counts as consent; a box ended in another way leads the caller to hand over to the
// running instance.
bool askRunAnotherInstance()
{
    QvTDInfo extras;
    extras.SetInfoFooter(
        u"This question can be disabled in the 'Startup' page at 'Options->Editor Options'.", 0);
    return TaskMessageBox(
               nullptr,
               u"Another instance of Tessaline is already running.\n\nNote that running another "
               u"instance is not recommended due to potential conflicts among running instances "
               u"when changing program options and/or disabling/enabling flags.\n\nDo you still "
               u"want to run another instance?",
               u"Tessaline: Run Another Instance?", 0x10024, u"Run another instance?",
               &extras) == IDYES;
}

// The channel this start listens on once it knows it is the running editor; the main
// window takes it over.
std::unique_ptr<TVYXEditorMessageWindow> s_messageWindow;

// A channel that cannot be opened does not stop the start: the reason goes to stderr,
// s_messageWindow stays null and the program runs without a channel.
void openMessageWindow()
{
    const StrStoreW *caption = prg->runtime->messageWindowCaption;
    auto window =
        std::make_unique<TVYXEditorMessageWindow>(caption ? toQString(*caption) : QString());
    // Commands that come before the main window wait in the queue for its first idle pass.
    window->setDelivery([](const QString &command) {
        // A command can arrive while the program is ending; it is dropped then instead of being
        // queued in a run state that is going away.
        if (prg && prg->runtime && !prg->runtime->shuttingDown)
            prg->runtime->postCommand(toStrStoreW(command).getString(),
                                      volatileclass::kCommandAppend);
    });
    if (!window->listen()) {
        std::fprintf(stderr, "tessaline: no single-instance channel: %s\n",
                     qPrintable(window->errorString()));
        return;
    }
    // Stored only after listen() succeeded, so a window held here is one that listens.
    s_messageWindow = std::move(window);
}

int handOver(const QString &path, const StrStoreW &command)
{
    // An empty command would give the running editor nothing to do, so it becomes "-BringToFront".
    // File names are resolved here because only this process knows the folder they were typed in.
    const StrStoreW absolute =
        command.isEmpty() ? StrStoreW(u"-BringToFront") : absolutizeCommandFiles(command);
    if (InstanceChannel::sendCommand(path, toQString(absolute))) {
        // A line break in a name shows as "\n" and does not break the line.
        std::printf("tessaline: passed to the running editor: %s\n",
                    utf16ToUtf8(printableName(absolute.view())).c_str());
        return kExitHandedOver;
    }
    std::fprintf(stderr, "tessaline: the running instance did not take the command line\n");
    return kExitHandOverFailed;
}

} // namespace

// Works on the shared registry object, so each way out closes the key that was opened here.
bool OfferWaitingUpdateAtStart()
{
    QvRegistryExW &registry = sharedRegistry();
    registry.reset(false);
    registry.closeKey();
    if (!registry.openKey(interfaceclass::kProductKey, true) ||
        !registry.valueExists(kAutoUpdateFilenameValue)) {
        registry.closeKey();
        return false;
    }
    ShowStartupStatus(u"Checking automatic update...", 0);
    StrStoreW file;
    int32_t version = 0;
    registry.readString(kAutoUpdateFilenameValue, file, 0);
    registry.readInt(kAutoUpdateVersionValue, version, 0);
    // An equal version counts as installed already: once the update has run, the recorded number
    // is no longer above the program's own, and the leftover download is deleted instead of
    // offered again.
    if (version <= kProgramUpdateVersion || !QFileInfo::exists(toQString(file))) {
        deleteDownloadedUpdate(file.getString(), 1);
        registry.closeKey();
        return false;
    }
    // The offer reads and changes the key itself.
    registry.closeKey();
    // The update object is created before the offer, which returns false when prg->pendingUpdate
    // is not set. Flag 2 selects the wording for a start and a box without an owner window.
    createAutoUpdate(file.getString(), version);
    return OfferUpdateInstall(2);
}

namespace {

// The start ends when the settings cannot be read: the session's changes could not
// be kept. Says why, on stderr and, unless the run is quiet, in a box.
void reportUnreadableSettings()
{
    // The reason is looked for from the most exact source to the least: the settings reader's own
    // text, then the registry's last error, then a general sentence naming the folder.
    std::u16string reason = settingsReadFailure();
    if (reason.empty()) {
        const StrStoreW *saveError = sharedRegistry().getError().getMessage();
        reason = saveError ? std::u16string(saveError->view())
                           : u"The settings in " + utf8ToUtf16(registryFolder()) +
                                 u" could not be read or stored.";
    }
    std::fprintf(stderr, "tessaline: %s\n", utf16ToUtf8(reason).c_str());
    // The line on stderr has been written by now, so a quiet run still tells why it ended without
    // waiting for anyone to close a box.
    if (prg->runtime->runState & volatileclass::kQuietRun)
        return;
    StrStoreW text(reason.c_str());
    text.append(u"\n\nTessaline stops here, so that no settings are lost or written over. "
                u"Repair or move the file, then start again.");
    TaskMessageBox(nullptr, text.getString(), u"Tessaline: Error Occurred", 0x10010,
                   u"The settings cannot be read.");
}

} // namespace

// The quoting lets splitCommandArguments find the same arguments again later: the two arguments my
// file.html and -quietstart become "my file.html" -quietstart.
StrStoreW buildCommandText(const QStringList &arguments)
{
    std::u16string text;
    for (const QString &argument : arguments)
        appendCommandArgument(text, argument.toStdU16String());
    return StrStoreW(std::u16string_view(text));
}

// Splits the command, lets its first word decide which positions hold files, replaces those in
// place and joins everything again. Arguments in other positions, such as option names, pass
// unchanged.
StrStoreW absolutizeCommandFiles(const StrStoreW &command)
{
    // An empty argument has to be kept as it is, since resolving it would turn it into the working
    // folder itself. The "file:/" test covers six characters in any case, so FILE:/tmp/a.html is
    // kept too.
    const auto absolute = [](const std::u16string &argument) {
        const QString name = QString::fromStdU16String(argument);
        // The addresses the editor opens as such (a file: address becomes its path there) and
        // absolute paths travel as they are; a name with a colon in it is a name like any other.
        if (name.isEmpty() || isHttpAddress(argument) ||
            compareNoCaseN(argument.c_str(), u"file:/", 6) == 0 || !QDir::isRelativePath(name))
            return argument;
        // In the folder /home/work, the name ../a.html becomes /home/a.html.
        return QDir::cleanPath(QDir::current().absoluteFilePath(name)).toStdU16String();
    };
    std::vector<std::u16string> arguments = splitCommandArguments(command.view());
    if (arguments.empty())
        return StrStoreW();
    const StrStoreW word(std::u16string_view(arguments.front()));
    const CommandFiles files = commandFileArguments(word);
    switch (files) {
    case CommandFiles::AllTokens:
    // With AllTokens there is no command word and the argument at 0 is a file as well; AfterWord
    // leaves the word at 0 alone.
    case CommandFiles::AfterWord:
        // A name that begins with "-" is a file here all the same.
        for (size_t i = files == CommandFiles::AllTokens ? 0 : 1; i < arguments.size(); ++i)
            arguments[i] = absolute(arguments[i]);
        break;
    case CommandFiles::FirstArgument:
        // The word may stand alone, without the file it can take.
        if (arguments.size() > 1)
            arguments[1] = absolute(arguments[1]);
        break;
    case CommandFiles::BatchCommand: {
        // Parsing starts behind the word, yet the indexes count from the start of the whole
        // vector, so results can be written straight back. Position 0 is the word itself, which is
        // why 0 can mean "none". For -b my.lst --report out.html, pathIndex is 1 and the option's
        // valueIndex is 3.
        const BatchCommand batch = parseBatchCommand(arguments, 1);
        if (batch.pathIndex != 0)
            arguments[batch.pathIndex] = absolute(batch.path);
        // A value can name several files separated by ";", so it goes through absoluteFileList and
        // not through the lambda for single names.
        for (const BatchCommand::Option &option : batch.options)
            if (option.valueIndex != 0)
                arguments[option.valueIndex] = absoluteFileList(option.value);
        break;
    }
    case CommandFiles::None:
        break;
    }
    return StrStoreW(std::u16string_view(joinCommandArguments(arguments)));
}

// Needs state.commandLine filled in. The switches come off first and the rest is the command:
// -minimize -b1 my.lst sets kStartMinimized and kQuietRun and leaves -b1 my.lst.
void PreparseCommandLine()
{
    volatileclass &state = *prg->runtime;
    // Switches are whole arguments: a name that holds one among other words keeps it.
    std::vector<std::u16string> arguments = splitCommandArguments(state.commandLine.view());
    const StartSwitches switches = takeStartSwitches(arguments);
    if (switches.quietStart)
        state.runState |= volatileclass::kQuietRun;
    if (switches.minimize)
        state.runState |= volatileclass::kStartMinimized;
    if (switches.optionsFile)
        state.optionsFileName = StrStoreW(std::u16string_view(*switches.optionsFile));
    if (switches.messageWindowCaption) {
        // The run state owns this pointer, so an earlier caption is freed before it is replaced.
        // Null means that no caption was given, which RunStartupSequence tests.
        delete state.messageWindowCaption;
        state.messageWindowCaption =
            new StrStoreW(std::u16string_view(*switches.messageWindowCaption));
    }
    // Each remaining argument is checked, not just the first. The batch word is not removed, as it
    // is still needed to carry out the command.
    for (const std::u16string &argument : arguments)
        for (const char16_t *word : kBatchWords)
            if (compareNoCase(argument.c_str(), word) == 0)
                state.runState |= volatileclass::kQuietRun;
    state.commandLine = StrStoreW(std::u16string_view(joinCommandArguments(arguments)));
    // Judged after the switches are gone: a start with nothing but -quietstart has no command.
    state.hasCommand = !state.commandLine.isEmpty();
}

// Detects an open window by failing to get its lock. tryLock(0) does not wait, and a lock that is
// obtained is released again when the QLockFile leaves scope.
bool isLibraryWindowOpen()
{
    const QString folder = InstanceChannel::socketFolder();
    if (folder.isEmpty())
        return false;
    for (const char *name : {kValidatorOptionsLock, kConfigurationEditorLock}) {
        QLockFile lock(folder + u'/' + QString::fromLatin1(name));
        // The file must exist before a lock is tried, because QLockFile would create it otherwise.
        if (QFileInfo::exists(folder + u'/' + QString::fromLatin1(name)) && !lock.tryLock(0))
            return true;
    }
    return false;
}

// The x must stand alone: "-x" and "-X now" remove the associations, while "-xml" is queued like
// any other command. The length is tested before each character is read.
int RunCommandLineOperation(QWidget *owner, const StrStoreW &command)
{
    prg->runtime->hasCommand = true;
    if (command.getLength() > 1 && command[0] == u'-' &&
        (command[1] == u'x' || command[1] == u'X') &&
        (command.getLength() == 2 || isSpaceChar(command[2]))) {
        RemoveFileAssociations(owner, false);
        return 0;
    }
    prg->runtime->postCommand(command.getString(), volatileclass::kCommandFirst);
    return 1;
}

// Checks run in a fixed order: running instance, open library windows, command, settings, waiting
// update. stop is set to true first, so each early return ends the program with its status, and
// only the last step clears it.
int RunStartupSequence(bool &stop)
{
    stop = true;
    volatileclass &state = *prg->runtime;
    QString instancePath;
    // Noted separately because messageWindowCaption() puts the default in place of a missing
    // caption, after which the two cases look alike.
    const bool captionGiven = state.messageWindowCaption != nullptr;
    // Looking for the running editor and becoming it happen under one lock: of two
    // starts at once, the later one finds the earlier.
    std::unique_ptr<FileLock> startLock = InstanceChannel::lockStart(messageWindowCaption());
    const bool found =
        InstanceChannel::findInstance(messageWindowCaption(), captionGiven, instancePath) ==
        InstanceChannel::FindResult::Found;
    if (!found)
        openMessageWindow();
    // Released before handing over or asking: the question can stay open as long as the user
    // likes, and other starts must not wait for it.
    startLock.reset();
    if (found) {
        // A start with a command hands it over without asking. The question appears only for a
        // start without one, and only when the settings flag is set.
        if (!state.commandLine.isEmpty())
            return handOver(instancePath, state.commandLine);
        if (!(prg->interfaceSettings->Flags2V45 & 0x10000000))
            return handOver(instancePath, StrStoreW(u"-BringToFront"));
        // The command line is empty at this point, so handOver sends "-BringToFront" after a No.
        if (!askRunAnotherInstance())
            return handOver(instancePath, state.commandLine);
        ShowSplashWindow();
    }
    if (isLibraryWindowOpen()) {
        TaskMessageBox(nullptr,
                       u"Before running Tessaline Professional, both the options dialog box and "
                       u"Configuration Editor must be closed.",
                       u"Tessaline: Close Window First", 0x10040, u"Please close window.");
        return kExitLibraryWindowOpen;
    }
    // A queued command returns 1 and the start continues; 0 means the command was carried out at
    // once and the program ends before the settings are loaded.
    if (state.hasCommand && RunCommandLineOperation(nullptr, state.commandLine) != 1)
        return kExitCommandEndedProgram;
    ShowStartupStatus(u"Reading registry...", 0);
    if (!LoadSettingsFromRegistry()) {
        reportUnreadableSettings();
        // runProgram still finishes the settings write after this return, so unsaved changes are
        // dropped before it gets there.
        DiscardUnsavedSettings();
        return kExitSettingsUnreadable;
    }
    if (OfferWaitingUpdateAtStart())
        return kExitUpdateInstallerStarted;
    // Reached only by starts that go on to the main window; those handed over or stopped above are
    // not counted.
    ++state.programRuns;
    prg->interfaceSettings->Flags40 &= ~0x800u;
    if (TSplashForm *splash = splashWindow())
        splash->repaint();
    stop = false;
    return kExitNormal;
}

// The move leaves the static empty, so a second call returns null. runProgram uses this at the end
// to close a channel that was not taken over.
std::unique_ptr<TVYXEditorMessageWindow> takeMessageWindow()
{
    return std::move(s_messageWindow);
}

// Bit 1 means just downloaded, bit 2 a start, bit 4 a waiting update offered over the main window.
// They are tested in that order, so 3 is worded as a finished download, and a value with none of
// them returns false without a box.
bool OfferUpdateInstall(uint32_t flags)
{
    if (!prg->pendingUpdate || !prg->pendingUpdate.get()->checkDownload())
        return false;
    const char16_t *important =
        u"IMPORTANT: Updating will require you to manually exit Tessaline so the update can "
        u"install.";
    const char16_t *waiting =
        u"A previously downloaded update is waiting to be installed. Install it now?";
    QWidget *owner = mainWindowServices() ? mainWindowServices()->window() : nullptr;
    const char16_t *caption = u"Update Now?";
    const char16_t *instruction = waiting;
    const char16_t *footer = important;
    if (flags & 1) {
        caption = u"Download Complete";
        instruction = u"The update has been downloaded. Update now?";
    } else if (flags & 2) {
        owner = nullptr;
        footer = u"Updating will require the program to exit so the update can be installed.";
    } else if (!(flags & 4)) {
        return false;
    }
    QvTDInfo extras;
    extras.footer().setString(footer);
    if (!(flags & 1))
        extras.AddButton(u"Delete Update");
    const int answer = TaskMessageBox(owner, nullptr, caption, 0x10024, instruction, &extras);
    AutoUpdateClass &update = *prg->pendingUpdate.get();
    if (answer == IDYES)
        return startUpdateInstaller(update);
    // Answer 100 is handled as the Delete Update button. The file is deleted first, as its path is
    // read from the object that is then reset. Other answers besides Yes leave the update in
    // place.
    if (answer == 100) {
        deleteDownloadedUpdate(update.installerPath.getString(), 0);
        update.reset();
    }
    return false;
}

// Order matters throughout: the root object, then the services, the command line, the start
// sequence, the window and the loop. Tear-down closes the splash and the channel before the window
// and the root object go.
int runProgram(const QStringList &arguments, const MainWindowFactory &createMainWindow)
{
    // Reading the settings makes the keys and defaults a first start lacks, one key at a time:
    // the file is written once when the window has been built, not once for each key.
    std::optional<RegistryHive::SaveBatch> settingsWrite(std::in_place);
    // Called on the normal path and again in the catch block. The optional is emptied the first
    // time, so an exception out of the event loop does not write a second time.
    const auto finishSettingsWrite = [&settingsWrite] {
        std::u16string writeError;
        if (settingsWrite && !settingsWrite->finish(writeError))
            std::fprintf(stderr, "tessaline: the settings could not be saved: %s\n",
                         utf16ToUtf8(writeError).c_str());
        settingsWrite.reset();
    };
    auto root = std::make_unique<prgclass>();
    // Before anything can tell another process that the program runs.
    installQuitSignals();
    ScopedServiceRegistration<CommandQueueServices> queue(prg->runtime);
    ScopedServiceRegistration<StartupStatusServices> statusSeam(&startupStatusForwarder());
    // The validator library asks it about the words of the pages it checks.
    SpellChecker spelling;
    // The checker is declared before its registration, so the registration is withdrawn before the
    // object it refers to is destroyed.
    spelling.addMainDictionary(SpellChecker::kDefaultDictionary);
    ScopedServiceRegistration<SpellChecker> spellingSeam(&spelling);
    prg->runtime->commandLine = buildCommandText(arguments);
    // Has to follow the line that stores the command text, which it splits and rewrites.
    PreparseCommandLine();
    initCharacterTables();
    ReadEarlyInterfaceFlags();
    bool stop = true;
    int status = kExitNormal;
    std::unique_ptr<ProgramMainWindow> window;
    bool loopRan = false;
    try {
        status = RunStartupSequence(stop);
        if (!stop) {
            // The main window loads the validator library late in its construction.
            prg->runtime->readLibraryAhead();
            window = createMainWindow();
            window->InitMainWindow();
        }
        // Finished before the event loop, so that changes made while the program runs are not held
        // back in this batch until it ends.
        finishSettingsWrite();
        if (!stop) {
            ShowStartupStatus(u"Running...", 0);
            if (!stop) {
                loopRan = true;
                window->showAtStart();
                QApplication::exec();
            }
        }
    } catch (const Exception &caught) {
        finishSettingsWrite();
        TaskMessageBox(nullptr, caught.message().c_str(), u"Tessaline: Error Occurred", 0x10010);
    }
    CloseSplashWindow();
    takeMessageWindow().reset();
    // Everything is saved: when what is left reaches nothing beyond the process, the process
    // ends without taking its objects apart one by one.
    if (loopRan && MayEndWithoutTeardown())
        EndWithoutTeardown(status);
    // Without an event loop, objects given to deleteLater() are still waiting; they are deleted
    // here, while the root object exists.
    if (!loopRan) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Reset by hand so that both go while the service registrations and the spell checker still
    // stand. Left to the end of the scope, root would outlive them, being declared first.
    window.reset();
    root.reset();
    return status;
}
