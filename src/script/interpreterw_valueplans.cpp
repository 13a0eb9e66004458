#include "script/interpreterw.h"

#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

#include <algorithm>
#include <exception>

using QvToken::QvTokenClass;
using namespace TokenType;

// Expressions of literals, plain variables, calls of user functions, groups and the
// operators between any values ("fib() + dec()", "\"item \" + $i + \";\"") are read
// once into a list of steps kept on their first token. The steps read and change
// the same values in the same order as the general evaluator and put the cursor
// where it would stand whenever something may record an error, so values, errors
// and their source contexts are the same; a failure passes the same catch sites.

namespace {

using ValueStep = QvTokenClass::AuxDataClass::ValueStep;

// Longer or deeper expressions stay with the general evaluator.
constexpr size_t kMaxValueSteps = 48;
constexpr int kMaxValueSlots = 16;
constexpr int kMaxValueLevels = 24;
constexpr int kMaxValuePath = 63;

// The operators the general evaluator applies to any pair of values; the others
// carrying the operator flag ("!", "<<=", ">>=") report a bad token there.
bool isValueOperator(int32_t type)
{
    switch (type) {
    case kPlus:
    case kMinus:
    case kTimes:
    case kDivide:
    case kModulo:
    case kBitAnd:
    case kBitOr:
    case kBitXor:
    case kShiftLeft:
    case kShiftRight:
    case kLogicalAnd:
    case kLogicalOr:
    case kEqual:
    case kNotEqual:
    case kIdentical:
    case kNotIdentical:
    case kLess:
    case kLessEqual:
    case kGreater:
    case kGreaterEqual:
        return true;
    default:
        return false;
    }
}

// Reads the tokens the way the general evaluator does: an operand, then an
// operator with the rest of the expression, one evaluation level deeper, as its
// right operand. Any token it does not know keeps the expression general.
class ValuePlanner
{
public:
    ValuePlanner(const QvProgramStore &program, uint32_t at) : m_program(program), m_at(at) {}

    bool plan() { return expression(0) && m_steps.size() <= kMaxValueSteps; }
    std::vector<ValueStep> &steps() { return m_steps; }
    uint32_t end() const { return m_at; }
    int slots() const { return m_slots; }
    int levels() const { return m_maxLevels; }

private:
    QvTokenClass *token(uint32_t index) const
    {
        return index < m_program.getCount() ? m_program.tokenAt(index) : nullptr;
    }
    // Enters a catch site: an operator's (2012051805) or an evaluation's (2012051807).
    bool enter(bool operatorSite)
    {
        if (m_pathLength >= kMaxValuePath)
            return false;
        const uint64_t bit = uint64_t(1) << m_pathLength;
        m_path = operatorSite ? (m_path | bit) : (m_path & ~bit);
        ++m_pathLength;
        return true;
    }
    void add(uint8_t kind, int slot, uint32_t at, QvTokenClass *token)
    {
        const uint64_t mask = (uint64_t(1) << m_pathLength) - 1;
        m_steps.push_back(ValueStep{kind, uint8_t(slot), uint8_t(m_levels), uint8_t(m_pathLength),
                                    at, m_path & mask, token});
        m_slots = std::max(m_slots, slot + 1);
    }
    // One evaluation, one level deeper, into the slot.
    bool expression(int slot)
    {
        if (m_levels >= kMaxValueLevels || m_steps.size() > kMaxValueSteps || !enter(false))
            return false;
        m_maxLevels = std::max(m_maxLevels, ++m_levels);
        bool variable = false;
        const bool known = operand(slot, variable) && rest(slot, variable);
        --m_levels;
        --m_pathLength;
        return known;
    }
    bool operand(int slot, bool &variable)
    {
        QvTokenClass *first = token(m_at);
        if (first == nullptr)
            return false;
        switch (first->type) {
        case kIntegerLiteral:
        case kStringLiteral:
        case kDoubleLiteral:
            add(first->type == kIntegerLiteral  ? kValueInteger
                : first->type == kStringLiteral ? kValueString
                                                : kValueDouble,
                slot, m_at + 1, first);
            ++m_at;
            break;
        case kMarkerRead:
        case kMarker: {
            QvTokenClass *name = token(m_at + 1);
            if (name == nullptr || name->type == kOpenParenthesis || name->isStringLiteral())
                return false;
            // The general way reads the variable with the cursor on its name.
            add(first->type == kMarkerRead ? kValueRead : kValueVariable, slot, m_at + 1, name);
            variable = first->type == kMarker;
            m_at += 2;
            break;
        }
        case kOther: {
            const QvTokenClass *open = token(m_at + 1);
            const QvTokenClass *close = token(m_at + 2);
            if (!first->callFollows || open == nullptr || open->type != kOpenParenthesis ||
                close == nullptr || close->type != kCloseParenthesis)
                return false;
            add(kValueCall, slot, m_at + 1, first); // the cursor after the name
            m_at += 3;
            break;
        }
        case kOpenParenthesis: {
            ++m_at;
            if (!expression(slot))
                return false;
            const QvTokenClass *close = token(m_at);
            if (close == nullptr || close->type != kCloseParenthesis)
                return false;
            ++m_at;
            break;
        }
        default:
            return false;
        }
        // No call or method on the value.
        const QvTokenClass *after = token(m_at);
        return after != nullptr && after->type != kOpenParenthesis && after->type != kMethodDot;
    }
    // After an operand: the end of this evaluation, or an operator and its right operand.
    bool rest(int slot, bool variable)
    {
        QvTokenClass *op = token(m_at);
        if (op == nullptr)
            return false;
        if ((op->flags & QvTokenClass::kBinaryOperator) == 0) {
            // A variable may go on with index steps, assignments and more.
            return !variable || op->type == kSemicolon || op->type == kCloseParenthesis ||
                   op->type == kComma;
        }
        if (!enter(true))
            return false;
        const bool known = operatorAndRight(slot, *op);
        --m_pathLength;
        return known;
    }
    bool operatorAndRight(int slot, QvTokenClass &op)
    {
        if (op.flags & QvTokenClass::kOperandInSubToken) {
            if (op.subToken == nullptr)
                return false;
            ++m_at;
            add(kValueCompare, slot, m_at, &op);
            return true; // the comparison ends the evaluation whatever follows
        }
        if (!isValueOperator(op.type) || slot + 1 >= kMaxValueSlots)
            return false;
        ++m_at;
        // A literal that ends the expression is read without a deeper evaluation.
        QvTokenClass *literal = token(m_at);
        const QvTokenClass *after = token(m_at + 1);
        if (literal != nullptr && after != nullptr &&
            (literal->type == kIntegerLiteral || literal->type == kStringLiteral) &&
            (after->flags & QvTokenClass::kBinaryOperator) == 0 &&
            after->type != kOpenParenthesis && after->type != kMethodDot) {
            add(literal->type == kIntegerLiteral ? kValueInteger : kValueString, slot + 1,
                m_at + 1, literal);
            ++m_at;
        } else if (!expression(slot + 1)) {
            return false;
        }
        add(kValueApply, slot, m_at, &op); // applied once the right operand is read
        return true;
    }

    const QvProgramStore &m_program;
    uint32_t m_at;
    std::vector<ValueStep> m_steps;
    uint64_t m_path = 0;
    int m_pathLength = 0;
    int m_levels = 0;
    int m_maxLevels = 0;
    int m_slots = 0;
};

// Passes a failure through the catch sites of the path (outermost first), as it
// would have passed them in the general evaluator.
[[noreturn]] void rethrowThroughSites(uint64_t path, int length, int index,
                                      const std::exception_ptr &failure)
{
    if (index < length) {
        scriptCatchSite((path >> index) & 1 ? u"2012051805" : u"2012051807",
                        [&] { rethrowThroughSites(path, length, index + 1, failure); });
    }
    std::rethrow_exception(failure);
}

// Temporaries from the value pool for the steps, undefined when taken, given back
// at scope end.
class ValueSlots
{
public:
    ValueSlots(QvStackClassT<VariableStore> &pool, VariableStore **slots, int count)
        : m_pool(pool)
    {
        for (; m_taken < count; ++m_taken) {
            VariableStore &value = pool.acquire();
            setUndefinedValue(value);
            slots[m_taken] = &value;
        }
    }
    ValueSlots(const ValueSlots &) = delete;
    ValueSlots &operator=(const ValueSlots &) = delete;
    ~ValueSlots()
    {
        for (; m_taken > 0; --m_taken)
            m_pool.release();
    }

private:
    QvStackClassT<VariableStore> &m_pool;
    int m_taken = 0;
};

} // namespace

bool InterpreterW::planValueExpression(QvProgramStore &program, uint32_t at)
{
    ValuePlanner planner(program, at);
    if (!planner.plan())
        return false;
    QvTokenClass &first = *program.tokenAt(at);
    QvTokenClass::AuxDataClass &plan = first.makeAux();
    plan.valueSteps = std::move(planner.steps());
    plan.valueSteps.shrink_to_fit();
    plan.valueSlots = uint32_t(planner.slots());
    plan.valueLevels = uint32_t(planner.levels());
    plan.valueEnd = planner.end();
    first.shortcut = kShortcutValue;
    return true;
}

bool InterpreterW::runValueSteps(VariableStore &result, QvProgramStore &program,
                                 const QvTokenClass::AuxDataClass &plan)
{
    // Only inside an evaluation (whose scope knows this thread's stack), and only
    // where the general evaluator could not reach its nesting limits: there it has
    // to run, to stop the same way.
    if (m_depth < 1 || m_depth + int(plan.valueLevels) >= ScriptGuards::kMaxEvaluationDepth)
        return false;
    constexpr size_t kStackReserve = 64 * 1024;
    if (m_stackLimit != nullptr &&
        static_cast<const char *>(__builtin_frame_address(0)) < m_stackLimit + kStackReserve)
        return false;
    VariableStore *slots[kMaxValueSlots];
    slots[0] = &result;
    const ValueSlots taken(m_valuePool, slots + 1, int(plan.valueSlots) - 1);
    // A called function runs as deeply nested as the general evaluator would call it.
    const int base = m_depth;
    struct DepthRestore
    {
        int &depth;
        const int saved;
        ~DepthRestore() { depth = saved; }
    } restore{m_depth, base};
    const ValueStep *step = plan.valueSteps.data();
    const ValueStep *const end = step + plan.valueSteps.size();
    try {
        for (; step != end; ++step) {
            VariableStore &value = *slots[step->slot];
            switch (step->kind) {
            case kValueInteger:
                value.setInt(step->token->value);
                break;
            case kValueString:
                value.setString(step->token->view());
                break;
            case kValueDouble:
                value.setDouble(step->token->aux ? step->token->aux->doubleValue : 0.0);
                break;
            case kValueRead:
                program.setCursor(step->at);
                readSimpleVariable(value, program);
                break;
            case kValueVariable: {
                // A defined variable is copied as processVariable copies it, inside its
                // catch site and with the cursor after the name; an undefined one goes
                // through it for the error.
                program.setCursor(step->at + 1);
                const bool copied =
                    scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
                        QvTokenClass &name = *step->token;
                        const VariableStoreWithName *variable =
                            m_globals.findOrCreateRemembered(name, name.makeAux().variable);
                        if (variable->isUndefined())
                            return false;
                        value = *variable;
                        return true;
                    });
                if (!copied) {
                    program.setCursor(step->at);
                    processVariable(value, program, Wanted::Yes);
                }
                break;
            }
            case kValueCall:
                program.setCursor(step->at);
                m_depth = base + step->levels;
                if (!runPlannedCall(value, program, *step->token, step->at + 2))
                    callUserFunction(value, program, *step->token);
                m_depth = base;
                break;
            case kValueApply: {
                // Two integers as applyOperator takes them first, without the call.
                const VariableStore &right = *slots[step->slot + 1];
                int32_t sum = 0;
                if (value.isInteger() && right.isInteger() &&
                    integerOperation(step->token->type, value.getInt(), right.getInt(), sum)) {
                    value.setInt(sum);
                    break;
                }
                program.setCursor(step->at);
                applyOperator(step->token->type, value, *slots[step->slot + 1], program,
                              *step->token);
                break;
            }
            case kValueCompare:
                program.setCursor(step->at);
                comparePreRead(value, *step->token);
                break;
            default:
                break;
            }
            // An error stops the evaluation: nothing further is read or applied.
            if (program.hasError())
                return true;
        }
    } catch (const ScriptNestingError &) {
        // Recorded as the evaluation around the step records it.
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
        return true;
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        return true; // recorded where it was raised
    } catch (...) {
        m_depth = base;
        rethrowThroughSites(step->path, step->pathLength, 0, std::current_exception());
    }
    program.setCursor(plan.valueEnd);
    return true;
}
