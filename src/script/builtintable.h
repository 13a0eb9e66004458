#pragma once

#include "script/builtincatalogue.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class InterpreterW;
class QvProgramStore;
class StrStoreW;
class VariableStore;

// The call or bare form of a built-in, where an expression starts: its result
// kind and its handler, which reads its own arguments from the program's cursor
// (standing after the name; a bare handler reads none). Method forms are served
// by the variable methods of the evaluator.
struct BuiltinHandler
{
    BuiltinResult result = BuiltinResult::None;
    int32_t (*intHandler)(InterpreterW &, QvProgramStore &) = nullptr;
    double (*doubleHandler)(InterpreterW &, QvProgramStore &) = nullptr;
    void (*stringHandler)(InterpreterW &, QvProgramStore &, StrStoreW &out) = nullptr;
    void (*valueHandler)(InterpreterW &, QvProgramStore &, VariableStore &result) = nullptr;
    void (*noneHandler)(InterpreterW &, QvProgramStore &) = nullptr;
};

// The handler rows of each result kind.
inline BuiltinHandler intHandler(int32_t (*handler)(InterpreterW &, QvProgramStore &))
{
    return {BuiltinResult::Int, handler, nullptr, nullptr, nullptr, nullptr};
}
inline BuiltinHandler doubleHandler(double (*handler)(InterpreterW &, QvProgramStore &))
{
    return {BuiltinResult::Double, nullptr, handler, nullptr, nullptr, nullptr};
}
inline BuiltinHandler stringHandler(void (*handler)(InterpreterW &, QvProgramStore &, StrStoreW &))
{
    return {BuiltinResult::String, nullptr, nullptr, handler, nullptr, nullptr};
}
inline BuiltinHandler valueHandler(void (*handler)(InterpreterW &, QvProgramStore &,
                                                   VariableStore &))
{
    return {BuiltinResult::Value, nullptr, nullptr, nullptr, handler, nullptr};
}
inline BuiltinHandler noneHandler(void (*handler)(InterpreterW &, QvProgramStore &))
{
    return {BuiltinResult::None, nullptr, nullptr, nullptr, nullptr, handler};
}

// The built-in handlers by token type. A type without a handler behaves as the
// reserved names do: a call of a user function of that name, or a bad token.
class BuiltinTable
{
public:
    // Null when the type has no handler. Inline: statements ask on every run.
    const BuiltinHandler *find(int32_t type) const
    {
        if (type >= 0 && type < kDirectTypes)
            return m_hasDirect[size_t(type)] ? &m_direct[size_t(type)] : nullptr;
        return findOther(type);
    }
    void add(int32_t type, const BuiltinHandler &handler);

    // The table every interpreter starts with: the families of built-ins add
    // their handlers here as they are built.
    static const BuiltinTable &standard();

private:
    const BuiltinHandler *findOther(int32_t type) const;

    // Types below this are found by position: every call asks.
    static constexpr int32_t kDirectTypes = 256;
    std::unordered_map<int32_t, BuiltinHandler> m_handlers;
    std::vector<BuiltinHandler> m_direct = std::vector<BuiltinHandler>(kDirectTypes);
    std::vector<uint8_t> m_hasDirect = std::vector<uint8_t>(kDirectTypes, 0);
};
