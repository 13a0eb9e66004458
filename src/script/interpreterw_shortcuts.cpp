#include "script/interpreterw.h"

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
    }
    first.shortcut = shape;
}

bool InterpreterW::runShortcutAt(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    int32_t value = 0;
    if (!runShortcutAt(value, program, wanted))
        return false;
    if (wanted == Wanted::Yes)
        result.setInt(value);
    return true;
}

bool InterpreterW::runShortcutAt(int32_t &value, QvProgramStore &program, Wanted wanted)
{
    const uint32_t at = program.getCursor();
    QvTokenClass &first = *program.peekToken(); // there is one: mayHaveShortcut said so
    if (first.shortcut == kShortcutUnknown)
        planShortcut(program, at);
    if (first.shortcut == kShortcutNone || program.hasError())
        return false;
    const QvTokenClass::AuxDataClass &plan = *first.aux;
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
