#pragma once

#include "script/qvprogramstore.h"
#include "script/tokentypes.h"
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

// Whether a name of the type may be a built-in's (keywords included).
inline bool isBuiltinTokenType(int32_t type)
{
    return (type >= TokenType::kFirstKeyword && type <= TokenType::kLastKeyword) ||
           (type >= TokenType::kCurrentTarget && type <= TokenType::kAddTargetASync);
}

// The operator a compound assignment applies; 0 for any other token type.
inline int32_t operatorOfAssignment(int32_t type)
{
    switch (type) {
    case TokenType::kPlusAssign:
        return TokenType::kPlus;
    case TokenType::kMinusAssign:
        return TokenType::kMinus;
    case TokenType::kTimesAssign:
        return TokenType::kTimes;
    case TokenType::kDivideAssign:
        return TokenType::kDivide;
    case TokenType::kModuloAssign:
        return TokenType::kModulo;
    case TokenType::kAndAssign:
        return TokenType::kBitAnd;
    case TokenType::kOrAssign:
        return TokenType::kBitOr;
    case TokenType::kXorAssign:
        return TokenType::kBitXor;
    case TokenType::kShiftLeftAssign:
        return TokenType::kShiftLeft;
    case TokenType::kShiftRightAssign:
        return TokenType::kShiftRight;
    default:
        return 0;
    }
}

// Kinds of the steps of a prepared value expression (interpreterw_valueplans.cpp).
constexpr uint8_t kValueInteger = 1;
constexpr uint8_t kValueString = 2;
constexpr uint8_t kValueDouble = 3;
constexpr uint8_t kValueRead = 4;     // a variable the tokenizer marked as read only
constexpr uint8_t kValueVariable = 5; // a plain variable before an operator
constexpr uint8_t kValueCall = 6;     // name(), a user function
constexpr uint8_t kValueApply = 7;    // an operator on the slot and the one after it
constexpr uint8_t kValueCompare = 8;  // "==" or "!=" with the text read ahead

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
