#include "script/interpreterw.h"

#include "script/interpretersupport.h"
#include "script/scriptguards.h"

#include <algorithm>
#include "script/tokentypes.h"

using QvToken::QvTokenClass;
using namespace TokenType;

// The loop steps, conditions and sums scripts are full of ("$i < 10", "$i <= $n",
// "$i % 7", "$i++") run here without the general evaluator's layers. The shape of the
// tokens is recognised once per expression start and kept on its first token;
// at run time anything the shortcut does not cover (a variable that does not
// hold an integer, a pending error) goes the general way, which gives the same
// value and the same errors.

namespace {

// A plain name after a marker, one that needs no evaluation.
bool isPlainName(const QvTokenClass *token)
{
    return token != nullptr && token->type != kOpenParenthesis && !token->isStringLiteral();
}

using IntegerStep = QvTokenClass::AuxDataClass::IntegerStep;

// Kinds of integer steps.
constexpr uint8_t kPushLiteral = 1;
constexpr uint8_t kPushVariable = 2;
constexpr uint8_t kApplyOperator = 3;
// "==" and anything else ("!=") with the operand the tokenizer read ahead.
constexpr uint8_t kCompareEqual = 4;
constexpr uint8_t kCompareNotEqual = 5;
// An operator whose right operand is a literal ("$i % 7"), in one step.
constexpr uint8_t kApplyToLiteral = 6;

// Longer expressions, and deeper ones, stay with the general evaluator.
constexpr size_t kMaxIntegerSteps = 48;
constexpr int kMaxIntegerStack = 16;
// Groups nested deeper than this are not looked into: the reading stays shallow
// whatever the text (the general evaluator guards deep nesting itself).
constexpr int kMaxIntegerDepth = 16;

// Reads the tokens of an expression the way the general evaluator would (an operand,
// then an operator and the rest of the expression as its right operand) and writes
// the steps that give its value when every operand is an integer. Any token it does
// not know makes the whole expression stay with the general evaluator.
class IntegerPlanner
{
public:
    // known: whether an operator type is one of the integer operators.
    IntegerPlanner(const QvProgramStore &program, uint32_t at, bool (*known)(int32_t))
        : m_program(program), m_at(at), m_known(known)
    {
    }

    bool plan()
    {
        return expression() && m_steps.size() <= kMaxIntegerSteps && m_maxStack <= kMaxIntegerStack;
    }
    std::vector<IntegerStep> &steps() { return m_steps; }
    uint32_t end() const { return m_at; }
    int depth() const { return m_maxDepth; }

private:
    const QvTokenClass *token(uint32_t index) const
    {
        return index < m_program.getCount() ? m_program.tokenAt(index) : nullptr;
    }
    // What the general evaluator stops at without reading it, after an operand that
    // is not an operator. A variable may go on with index steps, assignments and
    // more: only a plain separator ends it.
    static bool endsExpression(const QvTokenClass &token, bool afterVariable)
    {
        if (token.type == kOpenParenthesis || token.type == kMethodDot)
            return false; // a call or method on the value
        return !afterVariable || token.type == kSemicolon || token.type == kCloseParenthesis ||
               token.type == kComma;
    }
    void push(uint8_t kind, int32_t value, QvTokenClass *name)
    {
        m_steps.push_back(IntegerStep{kind, value, name});
        m_maxStack = std::max(m_maxStack, ++m_stack);
    }
    // One evaluation, one level deeper.
    bool expression()
    {
        if (m_depth >= kMaxIntegerDepth)
            return false;
        m_maxDepth = std::max(m_maxDepth, ++m_depth);
        bool afterVariable = false;
        const bool known =
            m_steps.size() <= kMaxIntegerSteps && operand(afterVariable) && rest(afterVariable);
        --m_depth;
        return known;
    }
    bool operand(bool &afterVariable)
    {
        const QvTokenClass *first = token(m_at);
        if (first == nullptr)
            return false;
        switch (first->type) {
        case kIntegerLiteral:
            push(kPushLiteral, first->value, nullptr);
            ++m_at;
            return true;
        case kMarkerRead:
        case kMarker: {
            QvTokenClass *name = const_cast<QvTokenClass *>(token(m_at + 1));
            if (!isPlainName(name))
                return false;
            push(kPushVariable, 0, name);
            m_steps.back().lookup = &name->makeAux().variable;
            m_at += 2;
            afterVariable = true;
            return true;
        }
        case kOpenParenthesis: {
            ++m_at;
            if (!expression())
                return false;
            const QvTokenClass *close = token(m_at);
            if (close == nullptr || close->type != kCloseParenthesis)
                return false;
            ++m_at;
            return true;
        }
        default:
            return false;
        }
    }
    // After an operand: the end, an operator with the rest as its right operand,
    // or a comparison with the number read ahead.
    bool rest(bool afterVariable)
    {
        const QvTokenClass *op = token(m_at);
        if (op == nullptr)
            return false;
        if ((op->flags & QvTokenClass::kBinaryOperator) == 0)
            return endsExpression(*op, afterVariable);
        if (op->flags & QvTokenClass::kOperandInSubToken) {
            if (op->subToken == nullptr)
                return false;
            // An integer on the left is compared with the text read as an integer.
            m_steps.push_back(IntegerStep{op->type == kEqual ? kCompareEqual : kCompareNotEqual,
                                          StrStoreW::parseInt(op->subToken->getString(), nullptr),
                                          nullptr});
            ++m_at;
            return true; // the comparison ends the expression whatever follows
        }
        if (!m_known(op->type))
            return false;
        ++m_at;
        if (!expression())
            return false;
        --m_stack;
        // A literal right operand is applied from the step itself.
        if (m_steps.back().kind == kPushLiteral) {
            IntegerStep &literal = m_steps.back();
            literal.literal = literal.value;
            literal.value = op->type;
            literal.kind = kApplyToLiteral;
            return true;
        }
        m_steps.push_back(IntegerStep{kApplyOperator, op->type, nullptr});
        return true;
    }
    const QvProgramStore &m_program;
    uint32_t m_at;
    bool (*m_known)(int32_t);
    std::vector<IntegerStep> m_steps;
    int m_stack = 0;
    int m_maxStack = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
};

} // namespace

uint8_t InterpreterW::shortcutShape(const QvProgramStore &program, uint32_t at)
{
    const uint32_t count = program.getCount();
    // What ends the expression: the tokens after it must not continue it.
    const auto endsAt = [&](uint32_t index) {
        if (index >= count)
            return false;
        const int32_t type = program.tokenAt(index)->type;
        return type == kSemicolon || type == kCloseParenthesis;
    };
    if (at + 3 >= count || program.tokenAt(at)->type != kMarker ||
        !isPlainName(program.tokenAt(at + 1)))
        return kShortcutNone;
    const QvTokenClass *op = program.tokenAt(at + 2);
    if ((op->type == kIncrement || op->type == kDecrement) && endsAt(at + 3))
        return kShortcutStep;
    // An operator integerOperation knows (any operands will do to ask it).
    int32_t unused = 0;
    if (!integerOperation(op->type, 1, 1, unused) ||
        (op->flags & QvTokenClass::kBinaryOperator) == 0 ||
        (op->flags & QvTokenClass::kOperandInSubToken) != 0)
        return kShortcutNone;
    const QvTokenClass *right = program.tokenAt(at + 3);
    if (right->type == kIntegerLiteral && endsAt(at + 4))
        return kShortcutCompareLiteral;
    if (right->type == kMarkerRead && at + 4 < count && isPlainName(program.tokenAt(at + 4)) &&
        endsAt(at + 5))
        return kShortcutCompareVariable;
    return kShortcutNone;
}

void InterpreterW::planShortcut(QvProgramStore &program, uint32_t at)
{
    QvTokenClass &first = *program.tokenAt(at);
    const uint8_t shape = shortcutShape(program, at);
    if (shape != kShortcutNone) {
        QvTokenClass::AuxDataClass &plan = first.makeAux();
        plan.shortcutName = program.tokenAt(at + 1);
        plan.shortcutName->makeAux();
        plan.shortcutOperator = program.tokenAt(at + 2)->type;
        plan.shortcutLength = shape == kShortcutStep ? 3 : shape == kShortcutCompareLiteral ? 4 : 5;
        plan.shortcutRight = shape == kShortcutStep            ? nullptr
                             : shape == kShortcutCompareLiteral ? program.tokenAt(at + 3)
                                                                : program.tokenAt(at + 4);
        if (shape == kShortcutCompareVariable)
            plan.shortcutRight->makeAux();
        first.shortcut = shape;
        return;
    }
    // "$name op= ...": the right side is evaluated as it comes.
    if (first.type == kMarker && at + 3 < program.getCount() &&
        isPlainName(program.tokenAt(at + 1)) &&
        operatorOfAssignment(program.tokenAt(at + 2)->type) != 0) {
        QvTokenClass::AuxDataClass &plan = first.makeAux();
        plan.shortcutName = program.tokenAt(at + 1);
        plan.shortcutName->makeAux();
        plan.shortcutOperator = operatorOfAssignment(program.tokenAt(at + 2)->type);
        plan.shortcutLength = 3;
        first.shortcut = kShortcutCompound;
        return;
    }
    if (!planIntegerExpression(program, at) && !planValueExpression(program, at))
        first.shortcut = kShortcutNone;
}

bool InterpreterW::planIntegerExpression(QvProgramStore &program, uint32_t at)
{
    // "$name = <integer expression>" assigns the value of the expression after the "=",
    // one evaluation level deeper.
    QvTokenClass &first = *program.tokenAt(at);
    const bool assignment = first.type == kMarkerAssign && at + 3 < program.getCount() &&
                            isPlainName(program.tokenAt(at + 1)) &&
                            program.tokenAt(at + 2)->type == kAssign;
    IntegerPlanner planner(program, assignment ? at + 3 : at, [](int32_t type) {
        int32_t unused = 0;
        return integerOperation(type, 1, 1, unused);
    });
    if (!planner.plan())
        return false;
    QvTokenClass::AuxDataClass &plan = program.tokenAt(at)->makeAux();
    plan.integerSteps = std::move(planner.steps());
    plan.integerSteps.shrink_to_fit();
    plan.integerDepth = uint32_t(planner.depth());
    plan.shortcutLength = planner.end() - at;
    first.shortcut = kShortcutInteger;
    if (assignment) {
        plan.shortcutName = program.tokenAt(at + 1);
        plan.shortcutName->makeAux();
        ++plan.integerDepth;
        first.shortcut = kShortcutAssignInteger;
    }
    return true;
}

bool InterpreterW::quickIntegerOf(const QvTokenClass::AuxDataClass &plan, QuickInteger &quick)
{
    const std::vector<IntegerStep> &steps = plan.integerSteps;
    const auto is = [&](size_t index, uint8_t kind) {
        return index < steps.size() && steps[index].kind == kind;
    };
    if (steps.size() == 1 && is(0, kPushVariable)) {
        quick.kind = 1;
    } else if (steps.size() == 2 && is(0, kPushVariable) && is(1, kApplyToLiteral)) {
        quick.kind = 2;
    } else if (steps.size() == 3 && is(0, kPushVariable) && is(1, kApplyToLiteral) &&
               is(2, kApplyToLiteral)) {
        quick.kind = 3;
        quick.op2 = steps[2].value;
        quick.literal2 = steps[2].literal;
    } else if (steps.size() == 4 && is(0, kPushVariable) && is(1, kPushVariable) &&
               is(2, kApplyToLiteral) && is(3, kApplyOperator)) {
        quick.kind = 4;
        quick.name2 = steps[0].name;
        quick.name2->makeAux();
        quick.op2 = steps[3].value;
    } else {
        return false;
    }
    const size_t variable = quick.kind == 4 ? 1 : 0;
    quick.name = steps[variable].name;
    quick.name->makeAux();
    quick.depth = plan.integerDepth;
    if (quick.kind >= 2) {
        quick.op = steps[variable + 1].value;
        quick.literal = steps[variable + 1].literal;
    }
    return true;
}

bool InterpreterW::runIntegerSteps(int32_t &value, const QvTokenClass::AuxDataClass &plan)
{
    // The general evaluator would nest this deeply: near the limits it has to run,
    // to stop the same way.
    if (m_depth + int(plan.integerDepth) >= ScriptGuards::kMaxEvaluationDepth)
        return false;
    constexpr size_t kStackReserve = 64 * 1024;
    if (m_stackLimit != nullptr &&
        static_cast<const char *>(__builtin_frame_address(0)) < m_stackLimit + kStackReserve)
        return false;
    int32_t stack[kMaxIntegerStack];
    int top = 0;
    for (const IntegerStep &step : plan.integerSteps) {
        switch (step.kind) {
        case kPushLiteral:
            stack[top++] = step.value;
            break;
        case kPushVariable: {
            const VariableStoreWithName *variable = m_globals.findRemembered(*step.name, *step.lookup);
            if (variable == nullptr || !variable->isInteger())
                return false;
            stack[top++] = variable->getInt();
            break;
        }
        case kApplyOperator: {
            const int32_t right = stack[--top];
            if (!integerOperation(step.value, stack[top - 1], right, stack[top - 1]))
                return false;
            break;
        }
        case kApplyToLiteral:
            if (!integerOperation(step.value, stack[top - 1], step.literal, stack[top - 1]))
                return false;
            break;
        case kCompareEqual:
            stack[top - 1] = stack[top - 1] == step.value ? 1 : 0;
            break;
        case kCompareNotEqual:
            stack[top - 1] = stack[top - 1] != step.value ? 1 : 0;
            break;
        default:
            return false;
        }
    }
    value = stack[0];
    return true;
}

bool InterpreterW::runShortcutAt(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    const QvTokenClass &first = *program.peekToken(); // there is one: mayHaveShortcut said so
    int32_t value = 0;
    if (!runShortcutAt(value, program, wanted)) {
        if (first.shortcut == kShortcutCompound)
            return !program.hasError() && runCompoundAssignment(result, program, wanted, *first.aux);
        // The value form (looked for by the call above) uses its operands' values only
        // when the expression's value is wanted: without, a variable operand leaves
        // the result as it was.
        return first.shortcut == kShortcutValue && wanted == Wanted::Yes &&
               !program.hasError() && runValueSteps(result, program, *first.aux);
    }
    // An assignment gives the result its value also when it is not wanted, as the
    // general way does; only a dropped one leaves the result as it was.
    if (wanted == Wanted::Yes ||
        (wanted == Wanted::No && first.shortcut == kShortcutAssignInteger))
        result.setInt(value);
    return true;
}

bool InterpreterW::runShortcutAt(int32_t &value, QvProgramStore &program, Wanted wanted)
{
    const uint32_t at = program.getCursor();
    QvTokenClass &first = *program.peekToken(); // there is one: mayHaveShortcut said so
    if (first.shortcut == kShortcutUnknown)
        planShortcut(program, at);
    if (first.shortcut == kShortcutNone || first.shortcut == kShortcutValue ||
        first.shortcut == kShortcutCompound || program.hasError())
        return false;
    const QvTokenClass::AuxDataClass &plan = *first.aux;
    if (first.shortcut == kShortcutAssignInteger) {
        QvTokenClass &name = *plan.shortcutName;
        // The general way makes the variable before it computes the value.
        VariableStoreWithName *variable =
            m_globals.findOrCreateRemembered(name, name.aux->variable);
        if (!runIntegerSteps(value, plan))
            return false;
        variable->setInt(value);
        program.setCursor(at + plan.shortcutLength);
        return true;
    }
    if (first.shortcut == kShortcutInteger) {
        // Like the comparisons: without a wanted value the general way works on
        // whatever the result held.
        if (wanted != Wanted::Yes || !runIntegerSteps(value, plan))
            return false;
        program.setCursor(at + plan.shortcutLength);
        return true;
    }
    QvTokenClass &name = *plan.shortcutName;
    // The general way creates a plain variable it names, so this does too.
    VariableStoreWithName *variable = m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (!variable->isInteger())
        return false;
    const int32_t left = variable->getInt();
    switch (first.shortcut) {
    case kShortcutStep:
        value = int32_t(uint32_t(left) + (plan.shortcutOperator == kIncrement ? 1u : ~0u));
        variable->setInt(value);
        break;
    case kShortcutCompareLiteral:
        // Without a wanted value the general way works on whatever the result held.
        if (wanted != Wanted::Yes ||
            !integerOperation(plan.shortcutOperator, left, plan.shortcutRight->value, value))
            return false;
        break;
    case kShortcutCompareVariable: {
        if (wanted != Wanted::Yes)
            return false;
        QvTokenClass &rightName = *plan.shortcutRight;
        const VariableStoreWithName *right =
            m_globals.findRemembered(rightName, rightName.aux->variable);
        if (right == nullptr || !right->isInteger() ||
            !integerOperation(plan.shortcutOperator, left, right->getInt(), value))
            return false;
        break;
    }
    default:
        return false;
    }
    program.setCursor(at + plan.shortcutLength);
    return true;
}
