/*
 * Puts the Validate and Edit commands on the right-click menu of the associated document types,
 * and takes them off again, in the registry and on the desktop. An extension's key names a type,
 * and the verbs are stored under that type's key, so each add or removal first resolves the type.
 * AddFileAssociations asks the user, finds the program through GetPathFromRegistry and runs
 * addAllGroups over kAssociations; RemoveFileAssociations walks kRemovals. A failure at one
 * extension doesn't stop the rest: it is gathered into the final result, with a box per failed
 * group while adding.
 */
#include "app/desktop/fileassociations.h"

#include "app/desktop/desktopintegration.h"
#include "app/qstringadapter.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "foundation/qvregistryexw.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <string>

namespace {

constexpr const char16_t *kProductKey = u"Software\\Brindlecote\\Tessaline v4";
constexpr const char16_t *kClasses = u"Software\\Classes\\";
constexpr const char16_t *kValidateVerb = u"ValidateVyx";
constexpr const char16_t *kEditVerb = u"EditVyx";
constexpr const char16_t *kValidateCaption = u"&Validate with Tessaline Pro";
constexpr const char16_t *kEditCaption = u"&Edit with Tessaline Pro";
// The quotes around %1 keep a document path with spaces together as one argument.
constexpr const char16_t *kValidateArguments = u" -v \"%1\"";
constexpr const char16_t *kEditArguments = u" -o \"%1\"";
constexpr const char16_t *kPrivilegesFooter =
    u"This program may need to have higher privileges or be run with administrator privileges "
    u"so that the registry changes can be made.";
constexpr uint32_t kErrorBox = MB_SETFOREGROUND | MB_ICONHAND;

struct Association
{
    const char16_t *group; // names the group in its error box
    const char16_t *extension;
    bool validate; // Validate before Edit; every extension gets Edit
    // Used only when the extension has no type of its own yet.
    const char16_t *typeName;
    const char16_t *description;
};

// In the order they are added; consecutive rows of one group form the group.
constexpr Association kAssociations[] = {
    {u"htm/html", u".htm", true, u"htmlfile", u"Hypertext Document"},
    {u"htm/html", u".html", true, u"htmlfile", u"Hypertext Document"},
    {u"xht/xhtml", u".xht", true, u"htmlfile", u"Hypertext Document"},
    {u"xht/xhtml", u".xhtml", true, u"htmlfile", u"Hypertext Document"},
    {u"css", u".css", true, u"cssfile", u"Cascading Style Sheet"},
    {u"smi", u".smi", true, u"smilfile", u"SMIL Document"},
    {u"wml", u".wml", true, u"wmlfile", u"WML Document"},
    {u"smil", u".smil", true, u"smilfile", u"SMIL Document"},
    {u"rt", u".rt", true, u"rtfile", u"RealText Clip"},
    {u"txt", u".txt", false, u"txtfile", u"Text Document"},
    {u"txt", u".htaccess", false, u"htaccessfile", u"Web Server Config File"},
    {u"asp", u".asp", true, u"aspfile", u"Active Server Document"},
    {u"php", u".php4", true, u"phpfile", u"PHP Hypertext Processor Document"},
    {u"php", u".php3", true, u"phpfile", u"PHP Hypertext Processor Document"},
    {u"php", u".php", true, u"phpfile", u"PHP Hypertext Processor Document"},
    {u"cfm", u".cfm", false, u"cfmlfile", u"Cold Fusion Document"},
    {u"cfml", u".cfml", false, u"cfmlfile", u"Cold Fusion Document"},
    {u"shtml", u".shtml", true, u"shtmlfile", u"Server Parsed Hypertext Document"},
    {u"shtm", u".shtm", true, u"shtmlfile", u"Server Parsed Hypertext Document"},
};
// Has to equal the number of runs of one group in kAssociations. AddFileAssociations measures the
// errors against it to tell a total failure from a partial one, so a new group needs a new count.
constexpr int kGroupCount = 14;

// The pairs removed, in order; counted = false for the extensions whose result is ignored.
struct Removal
{
    const char16_t *verb;
    const char16_t *extension;
    bool counted;
};

// Each verb has a row of its own, which is why RemoveFileAssociations passes no second verb. The
// uncounted .scp and .lst have no row in kAssociations, so a failure to find them says nothing
// about the associations added here.
constexpr Removal kRemovals[] = {
    {kValidateVerb, u".htm", true},   {kValidateVerb, u".html", true},
    {kValidateVerb, u".xht", true},   {kValidateVerb, u".xhtml", true},
    {kValidateVerb, u".asp", true},   {kValidateVerb, u".php3", true},
    {kValidateVerb, u".php4", true},  {kValidateVerb, u".php", true},
    {kValidateVerb, u".shtml", true}, {kValidateVerb, u".shtm", true},
    {kValidateVerb, u".scp", false},  {kValidateVerb, u".lst", false},
    {kValidateVerb, u".css", true},   {kValidateVerb, u".cfm", true},
    {kValidateVerb, u".cfml", true},  {kEditVerb, u".htm", true},
    {kEditVerb, u".css", true},       {kEditVerb, u".html", true},
    {kEditVerb, u".xht", true},       {kEditVerb, u".xhtml", true},
    {kEditVerb, u".asp", true},       {kEditVerb, u".php3", true},
    {kEditVerb, u".php4", true},      {kEditVerb, u".php", true},
    {kEditVerb, u".cfm", true},       {kEditVerb, u".cfml", true},
    {kEditVerb, u".shtm", true},      {kEditVerb, u".shtml", true},
    {kValidateVerb, u".smi", true},   {kValidateVerb, u".smil", true},
    {kValidateVerb, u".rt", true},    {kValidateVerb, u".wml", true},
    {kEditVerb, u".smi", true},       {kEditVerb, u".smil", true},
    {kEditVerb, u".rt", true},        {kEditVerb, u".wml", true},
    {kEditVerb, u".txt", true},       {kEditVerb, u".htaccess", true},
};

std::u16string classesKey(std::u16string_view name)
{
    return std::u16string(kClasses) + std::u16string(name);
}

// The key's default value; false when it is missing or empty (an empty type name would put
// the verbs under "Software\Classes" itself).
bool readDefaultValue(RegistryRoot root, std::u16string_view key, StrStoreW &value)
{
    value.setString(u"");
    return readRegistryString(u"", value, false, root, key) && !value.isEmpty();
}

bool writeDefaultValue(std::u16string_view key, const char16_t *value)
{
    // An empty value name addresses the key's default value. Writes go to the current user's part
    // of the registry, not to the machine-wide one.
    return writeRegistryString(u"", value, RegistryRoot::CurrentUser, key);
}

void deleteVerb(RegistryRoot root, const std::u16string &typeKey, const char16_t *verb)
{
    const std::u16string verbKey = typeKey + u"\\shell\\" + verb;
    (void)deleteRegistryKey(root, verbKey + u"\\command");
    (void)deleteRegistryKey(root, verbKey);
}

bool deleteVerbCounted(const std::u16string &typeKey, const char16_t *verb)
{
    const std::u16string verbKey = typeKey + u"\\shell\\" + verb;
    // Both deletions are tried before their results are joined, so a failed command key doesn't
    // keep the verb's key from being deleted.
    const bool command = deleteRegistryKey(RegistryRoot::CurrentUser, verbKey + u"\\command");
    const bool key = deleteRegistryKey(RegistryRoot::CurrentUser, verbKey);
    return command && key;
}

// The running program, for an installation record that names no program.
void runningProgram(StrStoreW &name, StrStoreW &path)
{
    const QString program = QCoreApplication::applicationFilePath();
    assignQString(path, program);
    assignQString(name, QFileInfo(program).fileName());
}

bool askToAdd(QWidget *ownerWindow, bool mentionLater)
{
    QvTDInfo extras(ownerWindow);
    extras.SetInfoFooter(u"This will also let you edit or validate the document from the edit "
                         u"button of Internet Explorer v5.0 and above.",
                         0);
    StrStoreW text(u"Would you like to add associations and actions to the registry so that you "
                   u"can right-click on an HTML document and edit it or validate it with "
                   u"Tessaline Professional?\n\n");
    if (mentionLater)
        text.append(u"If you decide not to do this now, you can do it later by selecting 'Add "
                    u"File Associations to the Registry' in the 'Options->File Associations' "
                    u"menu.\n\n");
    text.append(u"Answering 'Yes' is recommended.");
    return TaskMessageBoxStr(nullptr, std::move(text),
                             u"Tessaline: Add Associations To The Registry?",
                             MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNO,
                             u"Add file associations?", &extras) != IDNO;
}

void showGroupError(QWidget *ownerWindow, const char16_t *group)
{
    QvTDInfo extras(ownerWindow);
    extras.SetInfoFooter(kPrivilegesFooter, 0);
    StrStoreW text(u"An error occurred attempting to add the associations for ");
    text.append(group);
    text.append(u" files.");
    TaskMessageBoxStr(nullptr, std::move(text), u"Tessaline: Error", kErrorBox,
                      u"Error adding file associations.", &extras);
}

void reportAdded(QWidget *ownerWindow, bool ok, int errors)
{
    QvTDInfo extras(ownerWindow);
    if (!ok) {
        extras.SetInfoFooter(kPrivilegesFooter, 0);
        TaskMessageBox(nullptr,
                       u"The Tessaline file associations could not be added successfully to the "
                       u"registry.\n\nIn some cases, reinstalling Tessaline with the setup "
                       u"program may correct the problem.",
                       u"Tessaline: Error", kErrorBox, u"Error adding file associations.", &extras);
        return;
    }
    extras.SetInfoFooter(u"You may need to restart Internet Explorer to see the new edit command "
                         u"in Internet Explorer.",
                         0);
    StrStoreW text(u"The Tessaline file associations were successfully added to the registry.");
    if (errors > 0) {
        text.append(u"\n\nNOTE: ");
        text.appendInt(errors);
        text.append(errors == 1 ? u" error" : u" errors");
        text.append(u" occurred so not all associations may have been added successfully.");
    }
    TaskMessageBoxStr(nullptr, std::move(text), u"Tessaline: Success",
                      MB_SETFOREGROUND | MB_ICONASTERISK, u"Success!", &extras);
}

// Adds every group; the number of groups that failed.
int addAllGroups(QWidget *ownerWindow, const StrStoreW &program)
{
    int errors = 0;
    // Gathers the results of the current group's rows only; it is set back to true after a failed
    // group so that the next one starts afresh.
    bool ok = true;
    const size_t count = std::size(kAssociations);
    for (size_t i = 0; i < count; ++i) {
        const Association &row = kAssociations[i];
        // The call stands before '&& ok', so short-circuiting doesn't skip a row after an earlier
        // one failed. With .htm failing and .html succeeding, both are tried and the group
        // htm/html counts as one error.
        if (row.validate)
            ok = AddFileAssociation(row.extension, kValidateCaption, program.getString(),
                                    kValidateArguments, row.typeName, kValidateVerb,
                                    row.description) &&
                 ok;
        ok = AddFileAssociation(row.extension, kEditCaption, program.getString(), kEditArguments,
                                row.typeName, kEditVerb, row.description) &&
             ok;
        // The last row is tested first, which keeps i + 1 inside the table. The names are compared
        // as text, because equal literals need not share an address.
        const bool groupEnds =
            i + 1 == count || std::u16string_view(kAssociations[i + 1].group) != row.group;
        if (groupEnds && !ok) {
            showGroupError(ownerWindow, row.group);
            ++errors;
            ok = true;
        }
    }
    return errors;
}

} // namespace

// In mode 0 valueName is the registry value that holds the program's file name, and name receives
// that file name. In other modes valueName is the file name itself and name is left alone. Only a
// product key that can't be opened gives false; a record without folder or program falls back to
// the running program and still gives true.
bool GetPathFromRegistry(QWidget *ownerWindow, StrStoreW &name, StrStoreW &path,
                         const char16_t *valueName, int mode)
{
    QvRegistryExW registry(true);
    if (!registry.openKey(kProductKey, true)) {
        QvTDInfo extras(ownerWindow);
        TaskMessageBox(nullptr,
                       u"GetPathFromRegistry() failed. The registry is missing expected entries. "
                       u"Please try reinstalling Tessaline using the setup program.",
                       u"Tessaline: GetPathFromRegistry() Failed", kErrorBox, u"Failed!", &extras);
        return false;
    }
    StrStoreW folder;
    (void)registry.readString(u"InstallDirV150", folder, 0);
    StrStoreW file;
    if (mode == 0)
        (void)registry.readString(valueName ? valueName : u"", file, 0);
    else
        file.setString(valueName);
    (void)registry.close();
    // A record without a folder or a program would name the folder itself as the program.
    if (folder.isEmpty() || file.isEmpty()) {
        StrStoreW runningName;
        runningProgram(runningName, path);
        if (mode == 0)
            name = runningName;
        return true;
    }
    if (mode == 0)
        name = file;
    // Takes off one trailing slash so the join below doesn't double it: "/opt/tess/" and "vyx"
    // give "/opt/tess/vyx".
    if (folder.getLength() > 1 && folder[folder.getLength() - 1] == u'/')
        folder.removeLast(1);
    path = folder;
    path.append(u"/");
    path.append(file);
    return true;
}

// Works on the type the extension already has for this user and falls back to defaultTypeName when
// it has none, so an existing association isn't redirected. If .htm already names "myhtml", the
// Edit verb goes to Software\Classes\myhtml\shell\EditVyx and "htmlfile" isn't used. Returns false
// without writing a verb if the type can't be settled.
bool AddFileAssociation(const char16_t *extension, const char16_t *caption, const char16_t *program,
                        const char16_t *arguments, const char16_t *defaultTypeName,
                        const char16_t *verb, const char16_t *description)
{
    const std::u16string extensionKey = classesKey(extension);
    StrStoreW typeName;
    bool ok;
    if (readDefaultValue(RegistryRoot::CurrentUser, extensionKey, typeName)) {
        StrStoreW existing;
        ok = readDefaultValue(RegistryRoot::CurrentUser, classesKey(typeName.view()), existing) ||
             writeDefaultValue(classesKey(typeName.view()), description);
    } else {
        // Reading the type back fills typeName for the verb key below and shows that the write
        // took effect.
        ok = writeDefaultValue(extensionKey, defaultTypeName) &&
             writeDefaultValue(classesKey(defaultTypeName), description) &&
             readDefaultValue(RegistryRoot::CurrentUser, extensionKey, typeName);
    }
    if (!ok)
        return false;
    const std::u16string verbKey = classesKey(typeName.view()) + u"\\shell\\" + verb;
    StrStoreW command;
    // A program that arrives in quotes, as addAllGroups passes it, isn't quoted twice; a bare path
    // gets its quotes here, so that spaces in it don't split the command.
    if (program && program[0] == u'"') {
        command.setString(program);
        command.append(u" ");
    } else {
        command.setString(u"\"");
        command.append(program);
        command.append(u"\" ");
    }
    command.append(arguments);
    // Kept for later so that the command is written even if the caption fails. Both are needed for
    // true.
    const bool captionWritten = writeDefaultValue(verbKey, caption);
    return writeDefaultValue(verbKey + u"\\command", command.getString()) && captionWritten;
}

// True also means that the user declined, in which case nothing has been changed. mentionLater
// only adds a paragraph to the question.
bool AddFileAssociations(QWidget *ownerWindow, bool mentionLater, bool report)
{
    if (!askToAdd(ownerWindow, mentionLater))
        return true;
    StrStoreW validatorName;
    StrStoreW validatorPath;
    StrStoreW editorName;
    StrStoreW editorPath;
    bool ok = GetPathFromRegistry(ownerWindow, validatorName, validatorPath, u"ValidatorEXE", 0);
    if (ok)
        ok = GetPathFromRegistry(ownerWindow, editorName, editorPath, u"EditorEXE", 0);
    int errors = 0;
    int groups = 0;
    if (ok) {
        groups = kGroupCount;
        // Both verbs run this one program; their command lines differ only in -v and -o.
        StrStoreW program(u"\"");
        program.append(validatorPath);
        program.append(u"\"");
        errors = addAllGroups(ownerWindow, program);
        // The desktop's own view of the same associations.
        QString executable = toQString(validatorPath);
        // A desktop entry takes absolute paths only, so a recorded path of any other form is
        // replaced by the running program.
        if (!QFileInfo(executable).isAbsolute())
            executable = QCoreApplication::applicationFilePath();
        if (!installDesktopIntegration(executable))
            ++errors;
    }
    // With a window to show it in, a failed lookup is reported even if no report was asked for.
    if (!ok && ownerWindow)
        report = true;
    if (report) {
        // groups is 0 after a failed lookup and 14 otherwise, so 3 errors still lead to the
        // success box with its note and 14 lead to the error box.
        if (errors >= groups)
            ok = false;
        reportAdded(ownerWindow, ok, errors);
    }
    return ok;
}

bool RemoveFileAssociation(const char16_t *extension, const char16_t *verb,
                           const char16_t *secondVerb)
{
    StrStoreW typeName;
    const bool ok = readDefaultValue(RegistryRoot::CurrentUser, classesKey(extension), typeName);
    bool removed = ok;
    if (ok) {
        const std::u16string typeKey = classesKey(typeName.view());
        removed = deleteVerbCounted(typeKey, verb) && removed;
        if (secondVerb)
            removed = deleteVerbCounted(typeKey, secondVerb) && removed;
    }
    // The machine-wide view of the classes; the hive keeps none, so this finds nothing.
    StrStoreW machineType;
    // ClassesRoot already stands at the classes, so the names go without the Software\Classes
    // prefix. What happens here doesn't change the result.
    if (readDefaultValue(RegistryRoot::ClassesRoot, extension, machineType)) {
        const std::u16string typeKey(machineType.view());
        deleteVerb(RegistryRoot::ClassesRoot, typeKey, verb);
        if (secondVerb)
            deleteVerb(RegistryRoot::ClassesRoot, typeKey, secondVerb);
    }
    return ok && removed;
}

bool RemoveFileAssociations(QWidget *ownerWindow, bool report)
{
    StrStoreW name;
    StrStoreW path;
    // name and path aren't needed here; the lookups only tell whether the product key opens. A
    // failure makes the final result false, but the verbs are removed all the same.
    bool ok = GetPathFromRegistry(ownerWindow, name, path, u"ValidatorEXE", 0);
    if (ok)
        ok = GetPathFromRegistry(ownerWindow, name, path, u"EditorEXE", 0);
    for (const Removal &removal : kRemovals) {
        const bool removed = RemoveFileAssociation(removal.extension, removal.verb, nullptr);
        if (removal.counted)
            ok = removed && ok;
    }
    // Called before '&& ok', so the desktop files are removed even after a failure in the
    // registry.
    ok = removeDesktopIntegration() && ok;
    if (report) {
        QvTDInfo extras(ownerWindow);
        if (ok)
            TaskMessageBox(nullptr,
                           u"The Tessaline Professional file associations were successfully "
                           u"removed from the registry.",
                           u"Tessaline: Success", MB_SETFOREGROUND | MB_ICONASTERISK, u"Success!",
                           &extras);
        else
            TaskMessageBox(nullptr,
                           u"Not all Tessaline Professional file associations were successfully "
                           u"removed from the registry.\n\nSome or all file associations may "
                           u"have already been removed or this program may need to have higher "
                           u"privileges or be run with administrator privileges so that the "
                           u"registry changes can be made.",
                           u"Tessaline: Status", MB_SETFOREGROUND | MB_ICONASTERISK,
                           u"Not all associations removed.", &extras);
    }
    return ok;
}
