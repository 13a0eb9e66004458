// The built-ins that read, write, delete and look at files. Reading, writing
// and deleting act only while the interpreter allows destructive built-ins.
#include "script/builtins_system.h"

#include "script/builtinframe.h"
#include "script/builtintable.h"

#include "foundation/filestorew.h"
#include "platform/utf.h"

#include <cstdio>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each value must equal the type of its row in the catalogue: the frame takes its error suffix
// from that row, and the handler is registered under the same number.
constexpr int32_t kDeleteFile = 70;
constexpr int32_t kExistsFile = 78;
constexpr int32_t kExistsFolder = 79;
constexpr int32_t kGetFileInfo = 83;
constexpr int32_t kReadFile = 115;
constexpr int32_t kWriteFile = 150;

// readFile() takes files up to this size; a larger one reads as undefined.
constexpr off_t kMaxReadBytes = off_t(64) << 20;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

bool destructiveAllowed(const InterpreterW &interpreter)
{
    return (interpreter.getFlags() & InterpreterW::kDestructiveFunctionsAllowed) != 0;
}

// A descriptor of the file for reading, or -1. Opening does not wait for a
// pipe's writer; only regular files are kept when regularOnly is set.
int openForReading(const std::string &path, bool regularOnly, struct stat &info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Asking the descriptor instead of the path describes the very file that was opened. The
    // folder test is needed because open() accepts a folder for reading.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (regularOnly && !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file's UTF-8 text with every line end (CR, LF or CR LF) as one LF.
bool readTextFile(const std::string &path, StrStoreW &out)
{
    struct stat info{};
    const int fd = openForReading(path, true, info);
    if (fd < 0)
        return false;
    if (info.st_size > kMaxReadBytes) {
        ::close(fd);
        return false;
    }
    // After success the stream owns the descriptor, so only the failure branch closes it directly.
    FILE *file = fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    FileStoreW lines;
    if (lines.loadOpenFile(file, true, 65001, 0) == FileStoreW::kLoadFailed)
        return false;
    lines.joinLines(out, 0);
    return true;
}

// readFile(path [, ignored])
void readFile(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    // Set first, so that every early return below leaves the script an undefined value, be it
    // after a syntax error, a refusal or a failed read.
    result.setType(VariableStore::kUndefined);
    BuiltinFrame frame(interpreter, program, kReadFile);
    if (!frame.open())
        return;
    PooledString path(interpreter.getStringPool());
    frame.readString(path.get());
    // The second argument is evaluated and dropped; reading it moves the cursor on to the ")" that
    // close() expects.
    if (frame.more())
        (void)frame.readInt();
    if (frame.failed() || !frame.close())
        return;
    // Tested only after the whole list is read, so a refused call still reports its syntax errors
    // and leaves the cursor after the ")".
    if (path->isEmpty() || !destructiveAllowed(interpreter))
        return;
    StrStoreW text;
    if (readTextFile(utf16ToUtf8(path->view()), text))
        result.setString(text);
}

// writeFile(path, reference or value [, flags])
int32_t writeFile(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kWriteFile);
    if (!frame.open())
        return 0;
    PooledString path(interpreter.getStringPool());
    frame.readString(path.get());
    if (!frame.comma())
        return 0;
    // Declared out here to hold the variable until the write: the flags argument is evaluated in
    // between and may run code that removes the variable.
    std::shared_ptr<VariableStore> referenced;
    InterpreterW::PooledValue evaluated(interpreter);
    const VariableStore *value = nullptr;
    if (frame.acceptMarker()) {
        // With false, an unknown variable is not created but gives null, which ends in the result
        // 2 below.
        referenced = frame.readReference(false);
        value = referenced.get();
    } else {
        frame.readValue(evaluated.get());
        value = &evaluated.get();
    }
    // Only the low eight bits count: 257 becomes 1 and -1 becomes 255.
    const uint32_t flags = frame.more() ? uint32_t(frame.readInt()) & 0xFF : 0;
    if (frame.failed() || !frame.close())
        return 0;
    if (value == nullptr || value->isUndefined())
        return 2;
    return interpreter.writeValueToFile(path.get(), value, flags);
}

// deleteFile(path): a file, never a folder.
void deleteFile(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    result.setInt(0);
    BuiltinFrame frame(interpreter, program, kDeleteFile);
    if (!frame.open())
        return;
    PooledString path(interpreter.getStringPool());
    frame.readString(path.get());
    if (frame.failed() || !frame.close())
        return;
    if (!destructiveAllowed(interpreter) || path->isEmpty())
        return;
    const std::string file = utf16ToUtf8(path->view());
    struct stat info{};
    // lstat looks at a symbolic link itself, so a link to a folder passes this test and unlink
    // removes the link, not its target.
    if (lstat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    result.setInt(::unlink(file.c_str()) == 0 ? 1 : 0);
}

// getFileInfo(path [, flags]): flag 1 gives the last-write time in UTC.
void getFileInfo(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    result.setType(VariableStore::kUndefined);
    BuiltinFrame frame(interpreter, program, kGetFileInfo);
    if (!frame.open())
        return;
    PooledString path(interpreter.getStringPool());
    frame.readString(path.get());
    const int32_t flags = frame.more() ? frame.readInt() : 0;
    if (frame.failed() || !frame.close())
        return;
    if (path->isEmpty() || flags == 0)
        return;
    struct stat info{};
    // Pipes and devices are accepted here, unlike in readFile. The process must be able to open
    // the file for reading, or the result stays undefined.
    const int fd = openForReading(utf16ToUtf8(path->view()), false, info);
    if (fd < 0)
        return;
    ::close(fd);
    tm fields{};
    // Only bit 0 is examined: 3 works like 1, while 2 opens the file and still ends undefined.
    if ((flags & 1) == 0 || gmtime_r(&info.st_mtim.tv_sec, &fields) == nullptr)
        return;
    result.setType(VariableStore::kArray);
    VariableStore::ArrayData &array = result.array();
    // The tm structure counts years from 1900 and months from 0, so March 2024 arrives as 124 and
    // 2 and is stored as 2024 and 3.
    const std::pair<const char16_t *, int32_t> values[] = {
        {u"lastwrite_year", fields.tm_year + 1900}, {u"lastwrite_month", fields.tm_mon + 1},
        {u"lastwrite_day", fields.tm_mday},         {u"lastwrite_hour", fields.tm_hour},
        {u"lastwrite_min", fields.tm_min},          {u"lastwrite_sec", fields.tm_sec},
    };
    for (const auto &[key, value] : values)
        array.makeElementAt(array.getKeyIndex(StrStoreW(key)))->setInt(value);
}

void existsFile(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    interpreter.process_existsFile(result, program);
}

void existsFolder(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    interpreter.process_existsFolder(result, program);
}

} // namespace

// The wrapper must fit both the handler's signature and the result kind in the catalogue:
// writeFile returns its integer and has an R::Int row, while the others fill the result themselves
// and have R::Value rows.
void registerFileBuiltins(BuiltinTable &table)
{
    table.add(kReadFile, valueHandler(readFile));
    table.add(kWriteFile, intHandler(writeFile));
    table.add(kDeleteFile, valueHandler(deleteFile));
    table.add(kGetFileInfo, valueHandler(getFileInfo));
    table.add(kExistsFile, valueHandler(existsFile));
    table.add(kExistsFolder, valueHandler(existsFolder));
}
