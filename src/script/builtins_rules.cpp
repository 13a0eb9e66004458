// The built-ins that check attribute values and convert texts by rule.
#include "script/builtins_rules.h"

#include "script/builtinframe.h"
#include "script/builtins_variables.h"
#include "script/builtintable.h"
#include "script/rulechecks.h"
#include "script/textconversions.h"

namespace {

// Reads the script's arguments for the rule checks and text conversions and hands them on to the
// functions whose names end in RP, which do the actual work. The handlers for texts read their
// arguments in the order of the script's call and give up at the first failure, before any check
// or conversion has run. convertString() and convertStringEx() share convert() and differ in their
// number and in the conversion they pass. registerRuleBuiltins() enters the handlers in the table.
constexpr int32_t kCheckArray = 61;
constexpr int32_t kCheckString = 62;
constexpr int32_t kCheckStringEx = 63;
constexpr int32_t kConvertString = 66;
constexpr int32_t kConvertStringEx = 67;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

int32_t checkArray(InterpreterW &interpreter, QvProgramStore &program)
{
    // The array argument is read by checkArrayFrame(); this handler supplies just the rule to
    // apply to it.
    return checkArrayFrame(interpreter, program, checkArrayRP);
}

int32_t checkString(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kCheckString);
    if (!frame.open())
        return 0;
    const int32_t mask = frame.readInt();
    // A failed read of the mask is not tested by itself: failed() below is asked before the mask
    // is used.
    if (!frame.comma())
        return 0;
    PooledString text(interpreter.getStringPool());
    frame.readString(text.get());
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    return checkStringRP(interpreter, mask, text->view());
}

int32_t checkStringEx(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kCheckStringEx);
    if (!frame.open())
        return 0;
    const int32_t flags = frame.readInt();
    if (!frame.comma())
        return 0;
    const int32_t check = frame.readInt();
    if (!frame.comma())
        return 0;
    PooledString text(interpreter.getStringPool());
    frame.readString(text.get());
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    return checkStringExRP(interpreter, flags, check, text->view());
}

// convertString and convertStringEx: (selector, text) through the conversion.
void convert(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out, int32_t type,
             void (*conversion)(StrStoreW &, int32_t, std::u16string_view))
{
    BuiltinFrame frame(interpreter, program, type);
    if (!frame.open())
        return;
    const int32_t selector = frame.readInt();
    if (!frame.comma())
        return;
    PooledString text(interpreter.getStringPool());
    frame.readString(text.get());
    if (frame.failed())
        return;
    frame.close(); // a missing ")" is only recorded
    // out is written here at the earliest, so an earlier return leaves it as the caller passed it.
    // The text lies in its own pooled string, so its view does not point into out.
    conversion(out, selector, text->view());
}

void convertString(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    convert(interpreter, program, out, kConvertString, convertStringRP);
}

void convertStringEx(InterpreterW &interpreter, QvProgramStore &program, StrStoreW &out)
{
    convert(interpreter, program, out, kConvertStringEx, convertStringExRP);
}

} // namespace

void registerRuleBuiltins(BuiltinTable &table)
{
    table.add(kCheckArray, intHandler(checkArray));
    table.add(kCheckString, intHandler(checkString));
    table.add(kCheckStringEx, intHandler(checkStringEx));
    table.add(kConvertString, stringHandler(convertString));
    table.add(kConvertStringEx, stringHandler(convertStringEx));
}
