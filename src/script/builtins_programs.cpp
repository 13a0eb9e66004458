// The built-ins that start programs, play sounds and set the process priority.
// Programs start from an argument list, never through a shell.
#include "script/builtins_system.h"

#include "script/builtinframe.h"
#include "script/builtintable.h"
#include "script/scripthost.h"

#include "foundation/commandarguments.h"
#include "platform/processlauncher.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int32_t kShellExecute = 53;
constexpr int32_t kPlaySound = 112;
constexpr int32_t kSetPriority = 129;

constexpr int32_t kArrayReferenceRequired = 2012061501;
constexpr int32_t kValidArrayReferenceRequired = 2012061502;
constexpr int32_t kInvalidPriority = 98122401;

// The answers of a failed start, as the Windows shell gives them.
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kAccessDenied = 5;
constexpr int32_t kOutOfMemory = 8;
constexpr int32_t kBadFormat = 11;
constexpr int32_t kNoAssociation = 31;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

int32_t shellCode(int error)
{
    switch (error) {
    case ENOENT:
    case ENAMETOOLONG:
    case ELOOP:
        return kFileNotFound;
    case ENOTDIR:
        return kPathNotFound;
    case ENOEXEC:
        return kBadFormat;
    case ENOMEM:
    case EAGAIN:
        return kOutOfMemory;
    default:
        return kAccessDenied; // any other refusal
    }
}

// The arguments of a parameter text: blanks separate them, double quotes group
// blanks into one, and "" inside quotes is a quote. Nothing else is special.
std::vector<std::string> splitParameters(std::u16string_view text)
{
    std::vector<std::string> arguments;
    for (const std::u16string &argument : splitCommandArguments(text))
        arguments.push_back(utf16ToUtf8(argument));
    return arguments;
}

// The text of an element: a string, or a number's text form; false for a
// missing element or another type.
bool elementText(const VariableStore &array, std::u16string_view key, std::u16string &out)
{
    int32_t position = 0;
    if (!array.array().findKey(key.data(), static_cast<uint32_t>(key.size()), position))
        return false;
    const VariableStore *element = array.array().elementAt(position);
    if (element == nullptr)
        return false;
    if (element->isString()) {
        out = element->getTextObject() != nullptr ? element->getTextObject()->view() : u"";
        return true;
    }
    if (element->isInteger()) {
        out = StrStoreW(element->getInt()).view();
        return true;
    }
    if (element->isDouble()) {
        out = StrStoreW(element->getDouble()).view();
        return true;
    }
    return false;
}

bool isAddress(const std::string &file)
{
    return file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
}

// Opens file as the desktop would: a program runs with the parameters in the
// folder, anything else opens with its handler. 0 when started, else the
// shell's code.
int32_t shellOpen(ProcessLauncher &launcher, const std::string &file,
                  const std::vector<std::string> &arguments, const std::string &folder)
{
    struct stat info{};
    if (!folder.empty() && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
        return kPathNotFound;
    int error = 0;
    const std::string executable = launcher.findExecutable(file, error);
    if (!executable.empty()) {
        error = launcher.startDetached(executable, arguments, folder);
        return error == 0 ? 0 : shellCode(error);
    }
    if (!isAddress(file) && stat(file.c_str(), &info) != 0)
        return shellCode(errno);
    const std::string opener = launcher.findExecutable("xdg-open", error);
    if (opener.empty())
        return kNoAssociation;
    error = launcher.startDetached(opener, {file}, folder);
    return error == 0 ? 0 : shellCode(error);
}

int32_t startFromArray(InterpreterW &interpreter, VariableStore &array)
{
    std::u16string file;
    if (!elementText(array, u"File", file))
        return -3;
    if ((interpreter.getFlags() & InterpreterW::kDestructiveFunctionsAllowed) == 0)
        return 3;
    std::u16string parameters;
    std::u16string folder;
    elementText(array, u"Parameters", parameters);
    elementText(array, u"Directory", folder);
    ScriptHost *host = interpreter.getHost();
    ProcessLauncher &launcher = host != nullptr ? host->processLauncher() : systemProcessLauncher();
    int32_t code = 0;
    try {
        code = shellOpen(launcher, utf16ToUtf8(file), splitParameters(parameters),
                         utf16ToUtf8(folder));
    } catch (const std::exception &) {
        return -2;
    }
    if (code == 0)
        return 1;
    VariableStore::ArrayData &data = array.array();
    data.makeElementAt(data.getKeyIndex(StrStoreW(u"returncode")))->setInt(code);
    return 0;
}

// ShellExecute($array): "File", "Parameters" and "Directory" of the array.
int32_t shellExecute(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kShellExecute);
    if (!frame.open())
        return -1;
    if (!frame.acceptMarker()) {
        program.recordError(kArrayReferenceRequired,
                            u"variable array reference required for ShellExecute()");
        return -1;
    }
    const std::shared_ptr<VariableStore> array = frame.readReference(false);
    if (frame.failed())
        return -1;
    if (array == nullptr || !array->isArray()) {
        program.recordError(kValidArrayReferenceRequired,
                            u"valid variable array reference required for ShellExecute()");
        return -1;
    }
    const int32_t result = startFromArray(interpreter, *array);
    frame.close();
    return result;
}

// playSound(file [, flags])
int32_t playSound(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kPlaySound);
    if (!frame.open())
        return 0;
    PooledString file(interpreter.getStringPool());
    frame.readString(file.get());
    const int32_t flags = frame.more() ? frame.readInt() : 0;
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    return interpreter.playSoundFile(file.get(), flags);
}

// Linux keeps a nice value per thread: every thread of the process gets it.
void setProcessNice(int nice)
{
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        setpriority(PRIO_PROCESS, 0, nice);
        return;
    }
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const id_t thread = static_cast<id_t>(std::strtoul(entry->d_name, nullptr, 10));
        // Without the privilege a raised priority is refused; that is left as it is.
        setpriority(PRIO_PROCESS, thread, nice);
    }
    closedir(tasks);
}

// setPriority(n): 1 idle, 2 normal, 3 high.
void setPriority(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kSetPriority);
    if (!frame.open())
        return;
    const int32_t level = frame.readInt();
    if (frame.failed())
        return;
    if (level < 1 || level > 3) {
        if (ErrorStoreW *errors = program.getErrors())
            errors->setError(kInvalidPriority, u"invalid priority for setPriority()");
        return;
    }
    constexpr int kNice[] = {19, 0, -5};
    setProcessNice(kNice[level - 1]);
    frame.close();
}

} // namespace

void registerProgramBuiltins(BuiltinTable &table)
{
    table.add(kShellExecute, intHandler(shellExecute));
    table.add(kPlaySound, intHandler(playSound));
    table.add(kSetPriority, noneHandler(setPriority));
}
