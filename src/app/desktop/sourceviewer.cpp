/*
 * Registers a program as Internet Explorer's source viewer in the machine registry, and undoes it.
 * MakeIESourceViewer asks which program to use; makeRegistration finds its path and has
 * registerOnView move the old default value to a backup value before writing the new one, first
 * under kEditorNameKey and then under its Wow6432Node twin when that branch exists.
 * RestoreIESourceViewer visits the same two views, moves the backup back and deletes keys left
 * empty. Registration borrows the program's shared registry object through MachineRegistry, while
 * the restore works on an object of its own.
 */
#include "app/desktop/sourceviewer.h"

#include "app/desktop/fileassociations.h"
#include "app/globalconfigclass.h"
#include "app/settings/interfaceclass.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "foundation/qvregistryexw.h"
#include "platform/exception.h"

#include <QWidget>

#include <memory>
#include <string>

namespace {

// The presence of this value, even when it is empty, marks a view as registered. Registration then
// leaves it alone, and the restore acts on a view only when it finds it.
constexpr std::u16string_view kBackupValue = u"VyxOldDefaultValue";
// These two results follow the order of the AddButton calls in askForChoice; changing the order
// there without changing it here would swap the choices.
constexpr int kEditorChoice = kFirstCustomButtonResult;
constexpr int kNotepadChoice = kFirstCustomButtonResult + 1;
constexpr uint32_t kSourceViewerNoticeBit = 0x800;
constexpr const char16_t *kProblemText =
    u"A problem occurred making the needed changes. Administrator privileges may be required.";
constexpr const char16_t *kRunAsAdministratorFooter =
    u"You may be able to run this program with administrator privileges by right-clicking on "
    u"the program shortcut or EXE and choosing 'Run as administrator'.";
constexpr const char16_t *kRestartText =
    u"This change usually takes effect immediately. However, if it does not, then please try "
    u"restarting Internet Explorer.";

// The first 8 characters, "SOFTWARE", are dropped and the backslash after them is kept, so the
// path must start with that word. A path shorter than 8 characters makes substr throw.
std::u16string wow64Path(std::u16string_view path)
{
    // "SOFTWARE\..." becomes "SOFTWARE\Wow6432Node\...".
    return std::u16string(kWow64Key) + std::u16string(path.substr(8));
}

QWidget *windowOf(QWidget *form)
{
    return form ? form->window() : nullptr;
}

// The registry object the registration uses, set to the machine root with full access and no
// fallback; the shared object gets its old settings back at scope end.
class MachineRegistry
{
public:
    // The old root, access and fallback are saved before anything is changed, because the
    // destructor needs them. The open key is closed first, since it was opened under the old root
    // and access; it is not reopened afterwards.
    MachineRegistry()
    {
        QvRegistryExW *shared = prg ? prg->globalConfig.registry : nullptr;
        if (!shared) {
            m_own = std::make_unique<QvRegistryExW>(false);
            shared = m_own.get();
        }
        m_registry = shared;
        m_previousRoot = shared->registry().rootKey();
        m_previousAccess = shared->registry().access();
        m_previousFallback = (shared->flags() & QvRegistryExW::kFallbackOn) != 0;
        shared->closeKey();
        shared->setDefaultFallback(false);
        shared->registry().setAccess(kKeyAllAccess);
        shared->registry().setRootKey(RegistryRoot::LocalMachine);
    }
    // A copy would put the old settings back a second time, possibly while the other object is
    // still in use.
    MachineRegistry(const MachineRegistry &) = delete;
    MachineRegistry &operator=(const MachineRegistry &) = delete;
    // Runs on every way out of makeRegistration, including an exception, so the shared object has
    // its old settings again before MakeIESourceViewer shows its result.
    ~MachineRegistry()
    {
        m_registry->closeKey();
        m_registry->registry().setRootKey(m_previousRoot);
        m_registry->registry().setAccess(m_previousAccess);
        m_registry->setDefaultFallback(m_previousFallback);
    }
    QvRegistryExW &operator*() const { return *m_registry; }
    QvRegistryExW *operator->() const { return m_registry; }

private:
    std::unique_ptr<QvRegistryExW> m_own; // when the program has no shared object
    QvRegistryExW *m_registry;            // not owned unless m_own holds it
    RegistryRoot m_previousRoot;
    uint32_t m_previousAccess;
    bool m_previousFallback;
};

// Reads the default value; false when there is none.
bool readDefault(QvRegistryExW &registry, StrStoreW &value)
{
    if (!registry.valueExists(u""))
        return false;
    // A default value that exists but cannot be read as a string is reported as none.
    try {
        value.setString(registry.registry().readString(u"").c_str());
    } catch (const Exception &) {
        return false;
    }
    return true;
}

// Registers the program on one view. remembered: in, the first view's old value for a second
// view that has none; out, this view's old value.
bool registerOnView(QvRegistryExW &registry, std::u16string_view key, const StrStoreW &program,
                    StrStoreW &remembered, bool secondView)
{
    if (!registry.openKey(key, true))
        return false;
    StrStoreW current;
    const bool hadDefault = readDefault(registry, current);
    bool ok = true;
    // Gives the second view the first view's old program, so that both restore to the same one. If
    // the first view had "notepad.exe" and this one nothing, "notepad.exe" is written here, moved
    // to the backup below and then replaced by the new program.
    if (secondView && !hadDefault)
        ok = registry.writeStrStore(u"", remembered);
    if (!secondView)
        remembered = current;
    // An existing backup is kept. On a second registration the default value is already the
    // program written by the first, and backing that up would lose the user's original viewer.
    if (ok && !registry.valueExists(kBackupValue)) {
        // With nothing registered before, an empty backup lets the restore remove ours.
        ok = registry.valueExists(u"") ? registry.renameValue(u"", kBackupValue)
                                       : registry.writeString(kBackupValue, u"");
    }
    ok = ok && registry.writeStrStore(u"", program);
    // close comes first in the expression so that the key is closed even when an earlier step
    // failed.
    return registry.close() && ok;
}

int askForChoice(QWidget *ownerForm)
{
    QvTDInfo extras;
    extras.SetInfoFooter(u"Registry changes which may require administrator privileges will be "
                         u"made unless cancelled.",
                         0);
    extras.AddButton(u"Open in &Editor");
    extras.AddButton(u"Use &Notepad");
    // With OK removed, the two buttons added above and Cancel remain; the caller treats a result
    // other than those two buttons as a cancel.
    extras.flags = QvTDInfo::kAddCancel | QvTDInfo::kRemoveOk;
    return TaskMessageBox(
        ownerForm,
        u"Select 'Open in Editor' to open the source in Tessaline's editor. Select 'Use Notepad' "
        u"to validate the source and display the results in Notepad (unless configured to use a "
        u"different viewer).\n\nSelecting 'Use Notepad' will result in using the older method "
        u"that was used in Tessaline v8.0 and earlier.",
        u"Tessaline: What Would You Like Tessaline to Do?", MB_SETFOREGROUND | MB_ICONQUESTION,
        u"What would you like Tessaline to do when choosing 'View Source' in Internet Explorer?",
        &extras);
}

// The library's option to open the source in the editor defeats the Notepad choice.
void offerToClearEditorOption(QWidget *ownerForm)
{
    // The -1 stands for no configuration and skips the question, as does a library function that
    // is not set.
    const int32_t config = prg && prg->runtime ? prg->runtime->configHandle : -1;
    if (config >= 0 && vyxFn.VyxGetFlag &&
        vyxFn.VyxGetFlag(config, vyx::kCfgFlagsViewSource, vyx::kViewSourceInEditorBit) != 0) {
        const int answer = TaskMessageBox(
            ownerForm,
            u"To open in Notepad (or the configured viewer) the 'Open in editor instead' option "
            u"in the Classic page of the Validator Engine Options should be disabled.",
            u"Tessaline: Disable Option and Save?", MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
            u"Disable this option now and save the validator options?", nullptr);
        // Both functions are required before the option is touched, so it is not cleared in memory
        // without a way to write the change out.
        if (answer == IDYES && vyxFn.VyxSetFlag && vyxFn.VyxWriteToRegistry) {
            (void)vyxFn.VyxSetFlag(config, vyx::kCfgFlagsViewSource, vyx::kViewSourceInEditorBit,
                                   0);
            (void)vyxFn.VyxWriteToRegistry(reinterpret_cast<intptr_t>(windowOf(ownerForm)), config,
                                           0);
        }
    }
    MainWindowServices *services = mainWindowServices();
    if (services && prg && prg->interfaceSettings)
        services->ShowNotice(
            ownerForm,
            u"If you hold down the shift key while selecting 'View Source' in Internet Explorer, "
            u"then the source document will be displayed without validating it. This feature "
            u"can be enabled or disabled in the Validator Engine Options (it is enabled by "
            u"default).\n\nAlso, the output viewer can be changed in the 'Classic' page of the "
            u"Validator Engine Options. The default is Notepad.",
            &prg->interfaceSettings->TipFlags, kSourceViewerNoticeBit, 0);
}

bool makeRegistration(QWidget *ownerForm, bool editor)
{
    StrStoreW name;
    StrStoreW program;
    // The path is looked up before MachineRegistry points the shared registry object at the
    // machine root. Mode 0 means that the value names a file in the install folder.
    if (!GetPathFromRegistry(windowOf(ownerForm), name, program,
                             editor ? u"EditorEXE" : u"ValidatorEXE", 0))
        return false;
    MachineRegistry registry;
    const bool wow64 = registry->keyExists(kWow64Key);
    StrStoreW remembered;
    bool ok = registerOnView(*registry, kEditorNameKey, program, remembered, false);
    // The second view is written after the first because it needs the old value that the first
    // call leaves in remembered.
    if (ok && wow64)
        ok = registerOnView(*registry, wow64Path(kEditorNameKey), program, remembered, true);
    return ok;
}

// A key is deleted only while it holds neither values nor keys.
void deleteKeyWhenEmpty(QvRegistryExW &registry, std::u16string_view path)
{
    registry.closeKey();
    if (!registry.openKey(path, false))
        return;
    // Another program's values or subkeys under the same path therefore keep the key alive. The
    // key is closed again before it is deleted.
    const bool empty =
        registry.registry().getValueNames().empty() && !registry.registry().hasSubKeys();
    registry.closeKey();
    if (empty)
        (void)registry.deleteKey(path);
}

} // namespace

void MakeIESourceViewer(QWidget *ownerForm)
{
    const int choice = askForChoice(ownerForm);
    // Cancelling leaves here, before anything in the registry has been changed.
    if (choice != kEditorChoice && choice != kNotepadChoice)
        return;
    bool ok = false;
    // An exception from the registry work is treated like a plain false, so both lead to the same
    // problem box.
    try {
        ok = makeRegistration(ownerForm, choice == kEditorChoice);
    } catch (const Exception &) {
        ok = false;
    }
    if (!ok) {
        QvTDInfo extras;
        extras.SetInfoFooter(kRunAsAdministratorFooter, 0);
        TaskMessageBox(ownerForm, kProblemText, u"Tessaline: Problem",
                       MB_SETFOREGROUND | MB_ICONHAND, u"A problem occurred.", &extras);
        return;
    }
    QvTDInfo extras(windowOf(ownerForm));
    TaskMessageBox(ownerForm, u"", u"Tessaline", MB_SETFOREGROUND | MB_ICONASTERISK, kRestartText,
                   &extras);
    // Asked only after a successful registration, and only for Notepad, since the library option
    // would send the source to the editor instead.
    if (choice == kNotepadChoice)
        offerToClearEditorOption(ownerForm);
}

void RestoreIESourceViewerKey(QWidget *ownerWindow, QvRegistryExW &registry,
                              std::u16string_view editorNameKey, std::u16string_view viewSourceKey,
                              int mode, bool &noFailureBoxYet, bool &success, bool secondView)
{
    registry.closeKey();
    if (registry.openKey(editorNameKey, false) && registry.valueExists(kBackupValue)) {
        StrStoreW backup;
        try {
            // A backup that cannot be read counts as empty, which means the registration is
            // removed and no earlier program is put back.
            backup.setString(registry.registry().readString(kBackupValue).c_str());
        } catch (const Exception &) {
            backup.setString(u"");
        }
        // The default value goes first to free its name for the rename. With the backup
        // "notepad.exe" the default becomes "notepad.exe" and the backup disappears; with an empty
        // backup both values are gone, as before the registration. If this deletion fails, the
        // backup is left in place for another attempt.
        const bool deleted = registry.deleteValue(u"");
        success = success && deleted;
        if (deleted) {
            const bool restored = backup.isEmpty() ? registry.deleteValue(kBackupValue)
                                                   : registry.renameValue(kBackupValue, u"");
            success = success && restored;
        }
    } else if (mode != kRestoreSilently && !secondView) {
        // A missing backup is reported for the first view only, and not in silent mode. It does
        // not clear success; clearing noFailureBoxYet is what stops RestoreIESourceViewer from
        // adding a second report.
        QvTDInfo extras(ownerWindow);
        TaskMessageBox(nullptr,
                       u"If there was a previously specified source viewer, then it could not be "
                       u"restored because it has already been restored or because it is "
                       u"unknown.",
                       u"Tessaline: Restore Source Viewer Failed", MB_SETFOREGROUND | MB_ICONHAND,
                       u"The restore may have failed.", &extras);
        noFailureBoxYet = false;
    }
    success = registry.close() && success;
    // The inner key has to go first: while "Editor Name" exists, its parent has a subkey and would
    // not count as empty.
    deleteKeyWhenEmpty(registry, editorNameKey);
    deleteKeyWhenEmpty(registry, viewSourceKey);
}

int RestoreIESourceViewer(QWidget *ownerWindow, int mode)
{
    if (mode != kRestoreSilently) {
        QvTDInfo extras(ownerWindow);
        extras.SetInfoFooter(u"Making this registry change may require administrator privileges.",
                             0);
        if (TaskMessageBox(nullptr,
                           u"Would you like to restore the source viewer in Internet "
                           u"Explorer?",
                           u"Tessaline: Restore Source Viewer in Internet Explorer?",
                           MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO, u"Restore source viewer?",
                           &extras) != IDYES)
            return 1;
    }
    // Both values are shared by the two calls below, so a failure in either view makes the final
    // report a failure.
    bool noFailureBoxYet = true;
    bool success = true;
    try {
        // This object is local, so unlike in MachineRegistry there are no earlier settings to put
        // back.
        QvRegistryExW registry(false);
        registry.registry().setRootKey(RegistryRoot::LocalMachine);
        RestoreIESourceViewerKey(ownerWindow, registry, kEditorNameKey, kViewSourceKey, mode,
                                 noFailureBoxYet, success, false);
        registry.closeKey();
        if (registry.keyExists(kWow64Key))
            RestoreIESourceViewerKey(ownerWindow, registry, wow64Path(kEditorNameKey),
                                     wow64Path(kViewSourceKey), mode, noFailureBoxYet, success,
                                     true);
        success = registry.close() && success;
    } catch (const Exception &) {
        success = false;
    }
    // Silent mode ends here even after a failure, and the return value does not show it.
    if (mode == kRestoreSilently || !noFailureBoxYet)
        return 1;
    QvTDInfo extras(ownerWindow);
    if (success) {
        TaskMessageBox(nullptr, kRestartText, u"Tessaline: Source Viewer Restored",
                       MB_SETFOREGROUND | MB_ICONASTERISK, u"A browser restart may be needed.",
                       &extras);
    } else {
        extras.SetInfoFooter(kRunAsAdministratorFooter, 0);
        TaskMessageBox(nullptr, kProblemText, u"Tessaline: Restore Source Viewer Failed",
                       MB_SETFOREGROUND | MB_ICONHAND, u"The restore failed.", &extras);
    }
    return 1;
}
