#include "script/builtintable.h"

const BuiltinHandler *BuiltinTable::find(int32_t type) const
{
    const auto found = m_handlers.find(type);
    return found == m_handlers.end() ? nullptr : &found->second;
}

void BuiltinTable::add(int32_t type, const BuiltinHandler &handler)
{
    m_handlers[type] = handler;
}

const BuiltinTable &BuiltinTable::standard()
{
    // The families of built-ins register their handlers here as they are built.
    static const BuiltinTable table;
    return table;
}
