#pragma once

#include "script/qvprogramstore.h"
#include "script/variablestore.h"

#include "foundation/numberedrethrow.h"

// The catch sites of the interpreter: a failure passing a routine comes back
// with the routine's identifier in front, except the two the evaluator handles
// itself (a value nested too deeply, and running out of tokens), which pass
// unchanged to the evaluation that records them.
// Makes the value undefined as setType(kUndefined) does, without a call when it
// owns nothing.
inline void setUndefinedValue(VariableStore &value)
{
    if (value.getType() > VariableStore::DATATYPE_100)
        value.setType(VariableStore::kUndefined);
    else
        value.setUndefinedPlain();
}

template <class Work> decltype(auto) scriptCatchSite(const char16_t *identifier, Work &&work)
{
    try {
        return work();
    } catch (const ScriptNestingError &) {
        throw;
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        throw;
    } catch (const Exception &caught) {
        throwNumbered(identifier, caught);
    }
}

// One nested evaluation counted as the interpreter's evaluation scope counts it, where
// the room for it was made sure of before.
class CountedLevel
{
public:
    explicit CountedLevel(int &depth) : m_depth(depth) { ++m_depth; }
    CountedLevel(const CountedLevel &) = delete;
    CountedLevel &operator=(const CountedLevel &) = delete;
    ~CountedLevel() { --m_depth; }

private:
    int &m_depth;
};
