// The built-ins of the clock, random numbers, the program's version and what the
// host (the batch job) answers about the current target and takes as output.
#include "script/builtins_system.h"

#include "script/builtinframe.h"
#include "script/builtintable.h"
#include "script/scripthost.h"

#include "foundation/datetime.h"
#include "foundation/intstorew.h"

#include <string>

namespace {

constexpr int32_t kCheckVersion = 64;
constexpr int32_t kClearCookies = 65;
constexpr int32_t kDate = 68;
constexpr int32_t kGetSourceLine = 85;
constexpr int32_t kGetValueFloat = 86;
constexpr int32_t kGetValueInt = 87;
constexpr int32_t kGetValueString = 88;
constexpr int32_t kIsDestructiveFunctionsEnabled = 95;
constexpr int32_t kRandom = 114;
constexpr int32_t kTime = 139;
constexpr int32_t kCurrentTarget = 20001;
constexpr int32_t kCurrentTargetWithRedirect = 20002;
constexpr int32_t kProgressMessage = 20003;
constexpr int32_t kAddTarget = 20004;
constexpr int32_t kAddTargetASync = 20005;

constexpr int32_t kArrayReferenceRequired = 2012053100;
constexpr int32_t kValidArrayReferenceRequired = 2012053101;

// The program's file version 15.4.0.1 as one number: major version, then two
// digits of minor version and two of release.
constexpr double kProgramVersionNumber = 15.0401;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

// The code of getValueInt() and getValueString(): read ahead by the tokenizer,
// or the one argument; false after an error.
bool readCode(BuiltinFrame &frame, int32_t &code)
{
    if (const IntStoreW *preRead = frame.preReadIntegers()) {
        code = preRead->getCount() > 0 ? (*preRead)[0] : 0;
        return true;
    }
    if (!frame.open())
        return false;
    code = frame.readInt();
    if (frame.failed())
        return false;
    frame.close(); // a missing ")" is only recorded
    return true;
}

int32_t getValueInt(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kGetValueInt);
    int32_t code = 0;
    return readCode(frame, code) ? interpreter.getValueIntByCode(code) : -1;
}

void getValueString(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    out.setStringAndStringLength(u"", 0);
    BuiltinFrame frame(interpreter, program, kGetValueString);
    int32_t code = 0;
    if (readCode(frame, code))
        interpreter.getValueStringByCode(out, code);
}

// getValueFloat(code): no code has a value.
double getValueFloat(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kGetValueFloat);
    if (frame.open()) {
        (void)frame.readInt();
        if (!frame.failed())
            frame.close();
    }
    return -1.0;
}

// getSourceLine(n): always undefined.
void getSourceLine(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    result.setType(VariableStore::kUndefined);
    BuiltinFrame frame(interpreter, program, kGetSourceLine);
    if (!frame.open())
        return;
    (void)frame.readInt();
    if (!frame.failed())
        frame.close();
}

int32_t randomHandler(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kRandom);
    if (!frame.open())
        return 0;
    const int32_t bound = frame.readInt();
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    return interpreter.randomNumber(program.getErrors(), bound);
}

// date([picture]) and time([picture]): now, by a picture of the Windows date or
// time language; a picture that cannot be formatted gives the failure text.
void dateOrTime(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result,
                int32_t type, PictureKind kind, const char16_t *defaultPicture)
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return;
    InterpreterW::PooledValue format(interpreter);
    const bool empty = program.acceptRightParenthesis();
    if (!empty) {
        frame.readValue(format.get());
        if (frame.failed())
            return;
        frame.close(); // a missing ")" is only recorded
    }
    const StrStoreW picture(empty ? std::u16string_view(defaultPicture)
                                  : format->getText().view());
    std::u16string text;
    (void)formatDateTimePicture(text, kind, picture.getString(), nullptr);
    result.setString(text);
}

void dateHandler(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    dateOrTime(interpreter, program, result, kDate, PictureKind::Date, u"ddd',' MMM dd yyyy");
}

void timeHandler(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    dateOrTime(interpreter, program, result, kTime, PictureKind::Time, u"hh':'mm':'ss tt");
}

// checkVersion(v): 1 when the program is version v or later.
int32_t checkVersion(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kCheckVersion);
    if (!frame.open())
        return 0;
    InterpreterW::PooledValue version(interpreter);
    frame.readValue(version.get());
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    const VariableStore &v = version.get();
    if (v.isInteger())
        return v.getInt() <= kProgramVersionNumber ? 1 : 0;
    if (v.isDouble())
        return v.getDouble() <= kProgramVersionNumber ? 1 : 0;
    return 0;
}

int32_t isDestructiveFunctionsEnabled(InterpreterW &interpreter, QvProgramStore &)
{
    return (interpreter.getFlags() & InterpreterW::kDestructiveFunctionsAllowed) != 0 ? 1 : 0;
}

// CurrentTarget and CurrentTargetWithRedirect: a string, or undefined without a
// current target.
void targetText(InterpreterW &interpreter, VariableStore &result, bool effective)
{
    result.setType(VariableStore::kUndefined);
    ScriptHost *host = interpreter.getHost();
    if (host == nullptr || !host->hasCurrentTarget())
        return;
    StrStoreW text;
    const bool known = effective ? host->getCurrentTargetEffectiveAddress(text)
                                 : host->getCurrentTargetDisplayName(text);
    if (known)
        result.setString(text);
}

void currentTarget(InterpreterW &interpreter, QvProgramStore &, VariableStore &result)
{
    targetText(interpreter, result, false);
}

void currentTargetWithRedirect(InterpreterW &interpreter, QvProgramStore &,
                               VariableStore &result)
{
    targetText(interpreter, result, true);
}

// ProgressMessage(text [, flags [, level]]): a line of the job's output.
void progressMessage(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kProgressMessage);
    if (!frame.open())
        return;
    PooledString text(interpreter.getStringPool());
    frame.readString(text.get());
    uint32_t flags = 0;
    int32_t level = 1;
    if (frame.more()) {
        flags = uint32_t(frame.readInt());
        if (frame.more())
            level = frame.readInt();
    }
    if (frame.failed() || !frame.close())
        return;
    // Of the script's bits only these pass; the line is always marked as the user's.
    constexpr uint32_t kScriptBits = 0x1442;
    constexpr uint32_t kUserLine = 0x800;
    if (ScriptHost *host = interpreter.getHost())
        host->addMessage(level, text.get(), (flags & kScriptBits) | kUserLine);
}

// addTarget($array) and addTarget_ASync($array): the argument is tested, no
// target is added.
void addTarget(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kAddTarget);
    if (!frame.open())
        return;
    if (!frame.acceptMarker()) {
        program.recordError(kArrayReferenceRequired,
                            u"variable array reference required for addTarget()");
        return;
    }
    const std::shared_ptr<VariableStore> array = frame.readReference(false);
    if (frame.failed())
        return;
    if (array == nullptr || !array->isArray()) {
        program.recordError(kValidArrayReferenceRequired,
                            u"valid variable array reference required for addTarget()");
        return;
    }
    frame.close();
}

void clearCookies(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kClearCookies);
    if (!frame.open() || !frame.close())
        return;
    if (ScriptHost *host = interpreter.getHost())
        host->clearCookies();
}

} // namespace

void registerHostBuiltins(BuiltinTable &table)
{
    table.add(kGetValueInt, intHandler(getValueInt));
    table.add(kGetValueString, stringHandler(getValueString));
    table.add(kGetValueFloat, doubleHandler(getValueFloat));
    table.add(kGetSourceLine, valueHandler(getSourceLine));
    table.add(kRandom, intHandler(randomHandler));
    table.add(kDate, valueHandler(dateHandler));
    table.add(kTime, valueHandler(timeHandler));
    table.add(kCheckVersion, intHandler(checkVersion));
    table.add(kIsDestructiveFunctionsEnabled, intHandler(isDestructiveFunctionsEnabled));
    table.add(kCurrentTarget, valueHandler(currentTarget));
    table.add(kCurrentTargetWithRedirect, valueHandler(currentTargetWithRedirect));
    table.add(kProgressMessage, noneHandler(progressMessage));
    table.add(kAddTarget, noneHandler(addTarget));
    table.add(kAddTargetASync, noneHandler(addTarget));
    table.add(kClearCookies, noneHandler(clearCookies));
}
