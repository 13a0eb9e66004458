/*
 * Brings the validator library into the process and readies it for the editor. loadDLL runs
 * openAndBind, which releases any earlier library before it opens and binds a new one, and then
 * checkAndRegister, which needs the bound slots. loadDLLConfig loads the library on demand and
 * builds the configuration handle from it. The module, its version and the handle live in
 * volatileclass while the function slots are global, so unloadLibrary has to reset both together.
 * A negative result from loadDLL also asks the program to quit.
 */
#include "app/volatileclass.h"

#include "app/services/commandqueueservices.h"
#include "app/services/mainwindowservices.h"
#include "app/productinfo.h"
#include "app/settings/programfolders.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/spelling/spellservice.h"
#include "app/services/startupstatusservices.h"
#include "app/ui/taskmessagebox.h"
#include "app/bridge/validatorcallbacks.h"
#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/ui/windowcontrol.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/libraryreadahead.h"

#include <QWidget>

#include <dlfcn.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kStopBox = MB_SETFOREGROUND | MB_ICONERROR;

// Absolute folders only, so the working folder and the linker's search path never
// supply the library.
std::vector<StrStoreW> librarySearchFolders(const StrStoreW &overrideFolder)
{
    // An override replaces the program's own folders instead of being tried before them.
    if (!overrideFolder.isEmpty())
        return {overrideFolder};
    return programLibraryFolders();
}

void *openLibrary(const StrStoreW &folderOverride, const StrStoreW &primary,
                  const StrStoreW &fallback, std::string &errors)
{
    const std::vector<StrStoreW> folders = librarySearchFolders(folderOverride);
    // The primary name is tried in every folder before the fallback in any, so a primary file in
    // the last folder wins over a fallback in the first.
    for (const StrStoreW *name : {&primary, &fallback}) {
        for (const StrStoreW &folder : folders) {
            if (folder.isEmpty() || folder[0] != u'/')
                continue;
            const QString path = toQString(folder) + QLatin1Char('/') + toQString(*name);
            // RTLD_NOW makes a library with unresolved functions fail here, where the next
            // candidate can still be tried, and not at a later call.
            if (void *module = dlopen(path.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL))
                return module;
            // dlerror describes the latest failure and clears it, so it is read after each failed
            // attempt.
            if (const char *why = dlerror()) {
                errors += why;
                errors += '\n';
            }
        }
    }
    return nullptr;
}

// " "primary" or "fallback"" as the boxes name the two files.
StrStoreW quotedFileNames(const StrStoreW &primary, const StrStoreW &fallback)
{
    StrStoreW names(u"\"");
    names.append(primary);
    names.append(u"\" or \"");
    names.append(fallback);
    names.append(u"\"");
    return names;
}

// 150350 -> "15.0350".
StrStoreW versionText(int32_t version)
{
    // Widened first, because the lowest 32-bit value has no positive counterpart in 32 bits. The
    // digits are filled in from the right to keep leading zeros: -5 gives "-0.0005".
    const int64_t v = version;
    const int64_t magnitude = v < 0 ? -v : v;
    std::u16string minor = u"0000";
    int64_t rest = magnitude % 10000;
    for (int i = 3; i >= 0; --i, rest /= 10)
        minor[static_cast<size_t>(i)] = static_cast<char16_t>(u'0' + rest % 10);
    StrStoreW text(v < 0 ? u"-" : u"");
    const std::string major = std::to_string(magnitude / 10000);
    text.appendA(major.c_str());
    text.appendChar(u'.');
    text.append(minor);
    return text;
}

void showStatus(const char16_t *text)
{
    if (StartupStatusServices *splash = startupStatusServices())
        splash->ShowStartupStatus(text, 1);
}

void requestQuit(volatileclass &runtime)
{
    // Without a queue to post to, the quit is left as a bit in runState, set beside the bits
    // already there.
    if (CommandQueueServices *queue = commandQueueServices())
        queue->postQuit();
    else
        runtime.runState.fetch_or(volatileclass::kQuitRequested);
}

// Steps of loadDLL: load a library file and bind its functions (-1, -2), then check
// its version and register the editor with it (-3).
int openAndBind(volatileclass &runtime, QvTDInfo &extras)
{
    showStatus(u"Loading DLL...");
    // The old library goes first, while its slots can still be asked about running threads;
    // binding would overwrite them.
    runtime.unloadLibrary();
    std::string errors;
    // Opened ahead, the library is found loaded; this handle then keeps it.
    const std::unique_ptr<LibraryReadAhead> readAhead = std::move(runtime.libraryReadAhead);
    runtime.libraryModule = openLibrary(runtime.libraryFolder, runtime.primaryLibraryFile,
                                        runtime.fallbackLibraryFile, errors);
    const StrStoreW names =
        quotedFileNames(runtime.primaryLibraryFile, runtime.fallbackLibraryFile);
    if (runtime.libraryModule == nullptr) {
        StrStoreW text(u"Is ");
        text.append(names);
        text.append(u" on your system?\n\nReinstalling this software using the setup program "
                    u"may correct the problem.");
        if (!errors.empty())
            extras.expanded().appendA(errors.c_str());
        TaskMessageBox(nullptr, text.getString(), u"Tessaline: Can't Load Required DLL", kStopBox,
                       u"Can't load a required DLL.", &extras);
        return -1;
    }
    showStatus(u"Initializing DLL pointers...");
    // After a failed binding the module stays open and some slots may be set, so an open module
    // alone doesn't prove the library usable; validatorFunctionsBound has to be asked too.
    if (BindValidatorFunctions(runtime.libraryModule) != 0) {
        StrStoreW text(u"Cannot initialize DLL pointers. This is usually caused by an older "
                       u"version of ");
        text.append(names);
        text.append(u" on your system.\n\nPlease try reinstalling and/or upgrading to the latest "
                    u"version so that the DLL is updated.");
        TaskMessageBox(nullptr, text.getString(), u"Tessaline: DLL Pointer Initialization Error",
                       kStopBox, u"Can't initialize DLL pointers.", &extras);
        return -2;
    }
    return 0;
}

int checkAndRegister(volatileclass &runtime, QvTDInfo &extras)
{
    runtime.libraryVersion = vyxFn.VyxGetInteger3EZ(vyx::kGlobalVersion);
    runtime.libraryEdition = vyxFn.VyxGetInteger3EZ(vyx::kGlobalEdition);
    vyxFn.VyxSetString3W(vyx::kGlobalEditorVersion, kEditorVersionText);
    vyxFn.VyxSetString3W(vyx::kGlobalEditorEdition, kEditorEdition);
    // A library may lag by up to 50: at 150350 it passes for an editor version of 150400 and is
    // refused for 150401. The sum is taken in 64 bits so that a huge version cannot wrap.
    if (int64_t(runtime.libraryVersion) + 50 < kEditorVersion) {
        StrStoreW text(u"The validator DLL version (");
        text.append(versionText(runtime.libraryVersion));
        text.append(u") is too old for this version of the integrated editor (");
        text.append(kEditorVersionText);
        text.append(u"). Reinstalling this software using the setup program may correct the "
                    u"problem.");
        TaskMessageBox(nullptr, text.getString(), u"Tessaline: DLL Version Is Too Old", kStopBox,
                       u"Validator DLL is too old.", &extras);
        return -3;
    }
    // Reached only by a library that passed the version test, so a refused one isn't given the
    // addresses of the editor's callbacks.
    vyxFn.VyxSetFlag2(vyx::kGlobalFlags, vyx::kLoadedByEditorBit, 1);
    vyxFn.VyxSetPointer(vyx::kPointerSpellService,
                        reinterpret_cast<intptr_t>(&SpellServiceCallback));
    vyxFn.VyxSetPointer(vyx::kPointerDictionaryName,
                        reinterpret_cast<intptr_t>(&MainDictionaryNameCallback));
    vyxFn.VyxSetPointer(vyx::kPointerPostCommand,
                        reinterpret_cast<intptr_t>(&ValidatorPostCommand));
    vyxFn.VyxSetPointer(vyx::kPointerMessageBox, reinterpret_cast<intptr_t>(&ValidatorMessageBox));
    return 0;
}

} // namespace

int volatileclass::loadDLL(QWidget *owner, uint32_t flags)
{
    int result = 0;
    try {
        MainWindowServices *mainWindow = mainWindowServices();
        QvTDInfo extras(owner ? owner : (mainWindow ? mainWindow->window() : nullptr));
        extras.useOwnerWindow = extras.ownerWindow != nullptr;
        // A kept library skips the opening and binding but still goes through the version check
        // and registration below.
        const bool keep =
            (flags & kKeepLoadedLibrary) && libraryModule != nullptr && validatorFunctionsBound();
        // Held in an optional so that it exists only when needed and lasts until the try block
        // ends. With a splash showing or a kept library there is none.
        std::optional<WindowControl> busy;
        if (!keep && mainWindow && startupStatusServices() == nullptr) {
            busy.emplace(WindowControl::kScreenCursor, nullptr);
            busy->setBusyCursor();
        }
        if (!keep)
            result = openAndBind(*this, extras);
        if (result == 0)
            result = checkAndRegister(*this, extras);
    } catch (...) {
        result = -6;
    }
    // A run without its library cannot go on, whatever stopped the load.
    if (result < 0)
        requestQuit(*this);
    return result;
}

void volatileclass::readLibraryAhead()
{
    // One read-ahead at a time, and none once the library is loaded. The names are copied into the
    // lambda, so it doesn't depend on the members staying unchanged.
    if (libraryModule != nullptr || libraryReadAhead)
        return;
    libraryReadAhead = std::make_unique<LibraryReadAhead>(
        [folder = libraryFolder, primary = primaryLibraryFile, fallback = fallbackLibraryFile] {
            std::string errors; // loadDLL reports them when it meets them itself
            return openLibrary(folder, primary, fallback, errors);
        });
}

int32_t volatileclass::loadDLLConfig()
{
    if ((libraryModule == nullptr && loadDLL(nullptr, 0) < 0) || !validatorFunctionsBound())
        throw Exception(u"volatileclass::loadDLLConfig(): DLL missing or bad");
    if (configHandle >= 0) {
        vyxFn.VyxFreeHandle(configHandle, 0);
        // Cleared at once, so that a failure to get a new handle doesn't leave the freed one in
        // the member.
        configHandle = -1;
    }
    const int32_t handle = vyxFn.VyxGetNewHandle(vyx::kHandleConfiguration);
    if (handle < 0)
        return -1;
    configHandle = handle;
    vyxFn.VyxSetStringW(handle, vyx::kCfgCallerName, u"VyxEditor");
    vyxFn.VyxReadFromRegistry(handle, 0);
    // A failure here is reported, yet the new handle is kept and returned.
    if (vyxFn.VyxHTMLConfiguration(0, handle, 1) < 0)
        ReportValidatorCallFailure(kFailureConfigurationFile, -1);
    else
        findErrorsAndWarningsLevel();
    return handle;
}

void volatileclass::findErrorsAndWarningsLevel()
{
    errorsAndWarningsLevel = -1;
    if (configHandle < 0 || vyxFn.VyxGetIntegerEZ == nullptr || vyxFn.VyxGetString2W == nullptr)
        return;
    const int32_t levels = vyxFn.VyxGetIntegerEZ(configHandle, vyx::kCfgModeCount);
    // Entry 0 is not looked at, so a match is at least 1 and -1 means none. If the name occurs
    // twice the later one is kept.
    for (int32_t i = 1; i < levels; ++i) {
        const char16_t *name = vyxFn.VyxGetString2W(configHandle, vyx::kCfgModeName, i);
        if (name && *name && compareNoCase(name, u"errors and warnings only") == 0)
            errorsAndWarningsLevel = i;
    }
}

void volatileclass::unloadLibrary()
{
    if (libraryModule == nullptr)
        return;
    // Link checks may still run on the library's own threads; releasing its code under
    // them would crash, so the library then stays mapped until the process ends.
    const bool threadsRunning =
        vyxFn.VyxGetInteger3EZ && vyxFn.VyxGetInteger3EZ(vyx::kGlobalLinkThreads) > 0;
    if (!threadsRunning)
        dlclose(libraryModule);
    libraryModule = nullptr;
    UnbindValidatorFunctions();
    // The handle is dropped, not freed: the slots that could free it are null by now, and it meant
    // nothing outside that library load.
    configHandle = -1;
    libraryVersion = 0;
    libraryEdition = -1;
}
