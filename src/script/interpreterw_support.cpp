// The work behind getValueInt(), getValueString(), random(), playSound(),
// writeFile(), existsFile() and existsFolder(): the host's current target, the
// clock, the random generator, the sound player and the file system.
#include "script/interpreterw.h"

#include "script/builtinframe.h"
#include "script/scripthost.h"

#include "foundation/datetime.h"
#include "platform/atomicfile.h"
#include "platform/processlauncher.h"
#include "platform/utf.h"

#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include <sys/stat.h>

namespace {

constexpr int32_t kNegativeRandomBound = 2005081901;
constexpr int32_t kExistsFile = 78;
constexpr int32_t kExistsFolder = 79;

// One generator for the process, seeded once: calls in the same second differ,
// and interpreters on several threads share it under its lock.
int32_t nextRandom(int32_t n)
{
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    const std::scoped_lock lock(mutex);
    return static_cast<int32_t>(std::uniform_int_distribution<int32_t>(0, n - 1)(generator));
}

std::string pathOf(const StrStoreW &path)
{
    return utf16ToUtf8(path.view());
}

// The text form of a value written by writeFile: a string itself, an integer
// "%d", a double "%lf", anything else the empty text.
std::string itemText(const VariableStore *value)
{
    if (value == nullptr)
        return {};
    switch (value->getType()) {
    case VariableStore::kString:
        return value->getTextObject() != nullptr ? pathOf(*value->getTextObject()) : std::string();
    case VariableStore::kInteger:
        return pathOf(StrStoreW(value->getInt()));
    case VariableStore::kDouble:
        return pathOf(StrStoreW(value->getDouble()));
    default:
        return {};
    }
}

// The sound player: pw-play, paplay or aplay, the first found on PATH.
std::string findSoundPlayer(ProcessLauncher &launcher)
{
    for (const char *player : {"pw-play", "paplay", "aplay"}) {
        int error = 0;
        std::string found = launcher.findExecutable(player, error);
        if (!found.empty())
            return found;
    }
    return {};
}

} // namespace

int32_t InterpreterW::getValueIntByCode(int32_t code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: {
        constexpr int32_t kResultIds[] = {6000, 6001, 6007, 6008};
        if (m_host == nullptr || !m_host->hasCurrentTarget())
            return -1;
        return m_host->getCurrentTargetResultInteger(kResultIds[code - 1]);
    }
    case 5:
        return 1;
    case 13:
        return 0;
    default:
        break;
    }
    if (code < 100 || code > 107)
        return -1;
    const SystemTime now = currentLocalTime();
    const uint16_t fields[] = {now.year,   now.month,  now.day,          now.hour,
                               now.minute, now.second, now.milliseconds, now.dayOfWeek};
    return fields[code - 100];
}

StrStoreW &InterpreterW::getValueStringByCode(StrStoreW &out, int32_t code)
{
    out.setStringAndStringLength(u"", 0);
    if (code == 5 && m_host != nullptr && m_host->hasCurrentTarget() &&
        !m_host->getCurrentTargetJobString(8000, out))
        out.setStringAndStringLength(u"", 0);
    return out;
}

int32_t InterpreterW::randomNumber(ErrorStoreW *errors, int32_t n)
{
    if (n < 0) {
        if (errors != nullptr)
            errors->setError(kNegativeRandomBound, u"argument must be non-negative for random()");
        return 0;
    }
    return n == 0 ? 0 : nextRandom(n);
}

int32_t InterpreterW::playSoundFile(const StrStoreW &path, int32_t flags)
{
    if (path.isEmpty())
        return 0;
    ProcessLauncher &launcher =
        m_host != nullptr ? m_host->processLauncher() : systemProcessLauncher();
    const std::vector<std::string> arguments = {pathOf(path)};
    if (flags & 2) {
        // The program's own sound player when the installation has one, else the system's.
        std::string player;
        if (m_host != nullptr) {
            StrStoreW folder;
            m_host->getProgramFolder(folder);
            int error = 0;
            player = launcher.findExecutable(pathOf(folder) + "/soundplayer", error);
        }
        if (player.empty())
            player = findSoundPlayer(launcher);
        return !player.empty() && launcher.startDetached(player, arguments, {}) == 0 ? 1 : 0;
    }
    const std::string player = findSoundPlayer(launcher);
    if (player.empty())
        return 0;
    if (flags & 1)
        return launcher.startDetached(player, arguments, {}) == 0 ? 1 : 0;
    return launcher.run(player, arguments) == 0 ? 1 : 0;
}

int32_t InterpreterW::writeValueToFile(const StrStoreW &path, const VariableStore *value,
                                       uint32_t flags)
{
    if (value == nullptr || value->isUndefined())
        return -2;
    if ((m_flags & kDestructiveFunctionsAllowed) == 0)
        return 3;
    const std::string file = pathOf(path);
    struct stat info{};
    const bool exists = !file.empty() && stat(file.c_str(), &info) == 0;
    // A pipe or a device would block the script or write where no file is.
    if (file.empty() || (exists && !S_ISREG(info.st_mode)))
        return -1;
    const bool append = (flags & 1) != 0;
    AtomicFile out;
    if (!out.open(file, append ? AtomicFile::Mode::Append : AtomicFile::Mode::Replace))
        return -1;
    std::string bytes;
    if ((flags & 4) && !(append && exists))
        bytes = "\xEF\xBB\xBF";
    const auto addItem = [&](const VariableStore *item) {
        bytes += itemText(item);
        if ((flags & 2) == 0)
            bytes += '\n';
    };
    if (value->isArray()) {
        const VariableStore::ArrayData &data = value->array();
        for (int32_t position = 0; position < data.nextIndex; ++position)
            addItem(data.elementAt(position));
    } else {
        addItem(value);
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size())
        return -1; // the writer discards what it wrote
    return out.commit() ? 0 : -1;
}

namespace {

// existsFile and existsFolder: the path names an existing file (anything but a
// folder) or folder.
void existence(InterpreterW &interpreter, VariableStore &result, QvProgramStore &program,
               int32_t type, bool folder)
{
    result.setType(VariableStore::kUndefined);
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return;
    InterpreterW::ObjectFromPoolClass<StrStoreW> path(interpreter.getStringPool());
    frame.readString(path.get());
    if (frame.failed() || !frame.close())
        return;
    struct stat info{};
    const std::string name = pathOf(path.get());
    const bool exists = !name.empty() && stat(name.c_str(), &info) == 0 &&
                        S_ISDIR(info.st_mode) == folder;
    result.setInt(exists ? 1 : 0);
}

} // namespace

void InterpreterW::process_existsFile(VariableStore &result, QvProgramStore &program)
{
    existence(*this, result, program, kExistsFile, false);
}

void InterpreterW::process_existsFolder(VariableStore &result, QvProgramStore &program)
{
    existence(*this, result, program, kExistsFolder, true);
}
