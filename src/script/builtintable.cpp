/*
 * Builds the one table that maps a built-in's token type to its handler. The first call of
 * standard() runs makeStandard(), where each family adds its own; later calls share that constant
 * table.
 */
#include "script/builtintable.h"

#include "script/builtins_rules.h"
#include "script/builtins_strings.h"
#include "script/builtins_system.h"
#include "script/builtins_variables.h"
#include "script/interpreterw.h"
#include "script/tokentypes.h"

namespace {

void evalHandler(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    interpreter.process_eval(result, program);
}

BuiltinTable makeStandard()
{
    BuiltinTable table;
    table.add(TokenType::kEval,
              {BuiltinResult::Value, nullptr, nullptr, nullptr, evalHandler, nullptr});
    registerVariableBuiltins(table);
    registerStringBuiltins(table);
    registerRuleBuiltins(table);
    registerFileBuiltins(table);
    registerProgramBuiltins(table);
    registerHostBuiltins(table);
    return table;
}

} // namespace

// Searches the map alone, so a type from 0 to kDirectTypes - 1 gives null here even when add()
// stored its handler.
const BuiltinHandler *BuiltinTable::findOther(int32_t type) const
{
    const auto found = m_handlers.find(type);
    return found == m_handlers.end() ? nullptr : &found->second;
}

void BuiltinTable::add(int32_t type, const BuiltinHandler &handler)
{
    // A negative type such as -1 must go to the map, as the cast would turn it into a huge index.
    if (type >= 0 && type < kDirectTypes) {
        m_direct[size_t(type)] = handler;
        m_hasDirect[size_t(type)] = 1;
        return;
    }
    m_handlers[type] = handler;
}

const BuiltinTable &BuiltinTable::standard()
{
    // The families of built-ins register their handlers here as they are built.
    static const BuiltinTable table = makeStandard();
    return table;
}
