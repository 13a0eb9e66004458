#include "script/interpreterw.h"

#include "script/builtintable.h"
#include "script/interpretersupport.h"
#include "script/tokentypes.h"

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

bool isBuiltinType(int32_t type)
{
    return (type >= kFirstKeyword && type <= kLastKeyword) ||
           (type >= kCurrentTarget && type <= kAddTargetASync);
}

// The operator a compound assignment applies; 0 for any other token type.
int32_t operatorOfAssignment(int32_t type)
{
    switch (type) {
    case kPlusAssign:
        return kPlus;
    case kMinusAssign:
        return kMinus;
    case kTimesAssign:
        return kTimes;
    case kDivideAssign:
        return kDivide;
    case kModuloAssign:
        return kModulo;
    case kAndAssign:
        return kBitAnd;
    case kOrAssign:
        return kBitOr;
    case kXorAssign:
        return kBitXor;
    case kShiftLeftAssign:
        return kShiftLeft;
    case kShiftRightAssign:
        return kShiftRight;
    default:
        return 0;
    }
}

int32_t negated(int32_t value)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

} // namespace

void InterpreterW::evaluatePrimary(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    QvTokenClass *token = program.nextToken();
    if (token == nullptr) {
        program.reportNoMoreTokens(nullptr);
        return;
    }
    if (!evaluateToken(result, program, wanted, *token) || program.hasError())
        return;
    while (const QvTokenClass *call = program.nextCallSuffix()) {
        if (callVariableMethod(result, program, result, *call) || program.hasError())
            return;
    }
    const QvTokenClass *op = program.peekToken();
    if (op != nullptr && (op->flags & QvTokenClass::kBinaryOperator) != 0)
        scriptCatchSite(u"2012051805", [&] { evaluateOperator(result, program, wanted); });
}

bool InterpreterW::evaluateToken(VariableStore &result, QvProgramStore &program, Wanted wanted,
                                 QvTokenClass &token)
{
    switch (token.type) {
    case kIntegerLiteral:
        result.setInt(token.value);
        return true;
    case kDoubleLiteral:
        result.setDouble(token.aux ? token.aux->doubleValue : 0.0);
        return true;
    case kStringLiteral:
        result.setString(token.view());
        return true;
    case kOpenParenthesis:
        evaluateExpression(result, program, wanted);
        program.expectRightParenthesis(u" for expression");
        return true;
    case kNot:
        evaluateExpression(result, program, wanted);
        result.setInt(result.integerForm() == 0 ? 1 : 0);
        return true;
    case kMinus:
        evaluateExpression(result, program, wanted);
        if (result.isDouble())
            result.setDouble(result.getDouble() * -1.0);
        else
            result.setInt(negated(result.integerForm()));
        return true;
    case kOpenBrace:
        runBlock(result, program, wanted, token);
        return true;
    case kSemicolon:
    case kCloseBrace:
        return true;
    case kCloseBracket:
        // An empty index "[]" reads as undefined: the "]" ends the expression.
        program.setCursor(program.getCursor() - 1);
        return false;
    case kMarkerRead:
        readSimpleVariable(result, program);
        return true;
    case kMarkerAssign:
        assignSimpleVariable(result, program);
        return true;
    case kMarker:
        processVariable(result, program, wanted);
        return true;
    case kIf:
        runIf(program);
        return true;
    case kWhile:
        runWhile(program);
        return true;
    case kDo:
        runDoWhile(program);
        return true;
    case kFor:
        runFor(program);
        return true;
    case kReturn:
        runReturn(result, program);
        return true;
    case kFunction:
        makeFunctionValue(result, program);
        return true;
    default:
        break;
    }
    if (isBuiltinType(token.type)) {
        if (const BuiltinHandler *handler = m_builtins->find(token.type)) {
            callBuiltin(result, program, *handler);
            return true;
        }
    }
    if (token.callFollows) {
        callUserFunction(result, program, token);
        return true;
    }
    reportBadToken(program, token);
    return false;
}

void InterpreterW::callBuiltin(VariableStore &result, QvProgramStore &program,
                               const BuiltinHandler &handler)
{
    switch (handler.result) {
    case BuiltinResult::Int:
        result.setInt(handler.intHandler(*this, program));
        break;
    case BuiltinResult::Double:
        result.setDouble(handler.doubleHandler(*this, program));
        break;
    case BuiltinResult::String:
        handler.stringHandler(*this, program,
                              result.isString() ? result.textObject() : result.resetString());
        break;
    case BuiltinResult::Value:
        handler.valueHandler(*this, program, result);
        break;
    case BuiltinResult::None:
        handler.noneHandler(*this, program);
        break;
    }
}

void InterpreterW::evaluateOperator(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    const QvTokenClass &op = *program.nextToken();
    if (op.flags & QvTokenClass::kOperandInSubToken) {
        comparePreRead(result, op);
        return;
    }
    PooledValue right(*this);
    if (!readLoneLiteral(right.get(), program))
        evaluateExpression(right.get(), program, wanted);
    if (!program.hasError())
        applyOperator(op.type, result, right.get(), program, op);
}

bool InterpreterW::readLoneLiteral(VariableStore &value, QvProgramStore &program)
{
    // A literal that nothing follows but the end of the expression ("$n < 2)")
    // is read here; evaluating it would give the same value one level deeper.
    const uint32_t cursor = program.getCursor();
    const QvTokenClass *literal = program.tokenAt(cursor);
    const QvTokenClass *after = program.tokenAt(cursor + 1);
    if (literal == nullptr || after == nullptr || program.returnExecuted())
        return false;
    const int32_t next = after->type;
    if ((after->flags & QvTokenClass::kBinaryOperator) != 0 || next == kOpenParenthesis ||
        next == kMethodDot)
        return false;
    switch (literal->type) {
    case kIntegerLiteral:
        value.setInt(literal->value);
        break;
    case kStringLiteral:
        value.setString(literal->view());
        break;
    default:
        return false;
    }
    program.setCursor(cursor + 1);
    return true;
}

void InterpreterW::readSimpleVariable(VariableStore &result, QvProgramStore &program)
{
    QvTokenClass *name = program.nextToken();
    if (name == nullptr) {
        program.reportNoMoreTokens(nullptr);
        return;
    }
    if (const VariableStoreWithName *variable =
            m_globals.findRemembered(*name, name->makeAux().variable))
        result = *variable;
    else
        result.setType(VariableStore::kUndefined);
    if (!result.isUndefined())
        return;
    StrStoreW message(u"undefined variable '$");
    message.append(*name);
    message.appendChar(u'\'');
    program.recordError(2013101801, message.view());
}

void InterpreterW::assignSimpleVariable(VariableStore &result, QvProgramStore &program)
{
    QvTokenClass *name = program.nextToken();
    if (name == nullptr || program.nextToken() == nullptr) { // the name, and the "=" after it
        program.reportNoMoreTokens(nullptr);
        return;
    }
    // Held while the value is computed, which may remove the variable.
    const std::shared_ptr<VariableStoreWithName> variable = SymbolValueStoreW::holdSymbol(
        *m_globals.findOrCreateRemembered(*name, name->makeAux().variable));
    evaluateExpression(result, program, Wanted::Yes);
    // A value that failed half-way is not assigned (as in the general assignment).
    if (!program.hasError())
        *variable = result;
}

std::shared_ptr<VariableStore>
InterpreterW::getVariableReference(StrStoreW &name, QvProgramStore &program, bool create)
{
    return scriptCatchSite(u"2012053002", [&]() -> std::shared_ptr<VariableStore> {
        const bool named = scriptCatchSite(u"2012052400", [&] {
            const QvTokenClass *token = program.nextToken();
            if (token == nullptr) {
                program.reportNoMoreTokens(&name);
                return false;
            }
            name = *token;
            if (program.hasError())
                return false;
            if (token->type != kOpenParenthesis)
                return true;
            // A computed name: $("item" + $i).
            evaluateToString(name, program);
            if (program.hasError())
                return false;
            if (name.isEmpty()) {
                program.reportMisplaced(2012051702, u"empty or missing variable name found", u"",
                                        2);
                return false;
            }
            return program.expectRightParenthesis(u" for variable");
        });
        if (!named)
            return nullptr;
        VariableStoreWithName *variable =
            create ? m_globals.findOrCreateSymbol(name) : m_globals.findSymbol(name);
        if (variable == nullptr)
            return nullptr;
        return SymbolValueStoreW::holdSymbol(*variable);
    });
}

void InterpreterW::processVariable(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
        // A plain name is looked up through the token's remembered lookup; the
        // variable is held only where the statement runs more code before it is done.
        std::shared_ptr<VariableStore> held;
        VariableStore *variable = nullptr;
        QvTokenClass *nameToken = program.peekToken();
        if (nameToken != nullptr && nameToken->type != kOpenParenthesis && !program.hasError()) {
            program.nextToken();
            variable = m_globals.findOrCreateRemembered(*nameToken, nameToken->makeAux().variable);
        } else {
            ObjectFromPoolClass<StrStoreW> name(m_stringPool);
            held = getVariableReference(name.get(), program, true);
            variable = held.get();
        }
        if (variable == nullptr) {
            result.setType(VariableStore::kUndefined);
            return;
        }
        const auto hold = [&] {
            if (held == nullptr)
                held =
                    SymbolValueStoreW::holdSymbol(*static_cast<VariableStoreWithName *>(variable));
        };
        while (const QvTokenClass *call = program.nextCallSuffix()) {
            hold();
            if (callVariableMethod(result, program, *variable, *call) || program.hasError())
                return;
        }
        const QvTokenClass *token = program.nextToken();
        const int32_t type = token != nullptr ? token->type : 0;
        if (type == kAssign) {
            hold();
            if (wanted == Wanted::Yes) {
                result.setType(VariableStore::kUndefined);
                evaluateExpression(result, program, Wanted::Yes);
                if (!program.hasError())
                    *variable = result;
            } else {
                PooledValue value(*this);
                evaluateExpression(value.get(), program, Wanted::Yes);
                if (!program.hasError())
                    variable->moveFrom(value.get());
            }
        } else if (const int32_t op = operatorOfAssignment(type)) {
            hold();
            assignCompound(result, program, wanted, *variable, op);
        } else if (type == kIncrement || type == kDecrement) {
            const int32_t value = variable->addToInt(type == kIncrement ? 1 : -1);
            if (wanted == Wanted::Yes)
                result.setInt(value);
        } else {
            if (token != nullptr)
                program.setCursor(program.getCursor() - 1);
            if (variable->isUndefined())
                reportUndefinedVariable(program, 2012051705);
            if (wanted == Wanted::Yes)
                result = *variable;
        }
    });
}

void InterpreterW::assignCompound(VariableStore &result, QvProgramStore &program, Wanted wanted,
                                  VariableStore &target, int32_t op)
{
    const QvTokenClass &assignment = *program.tokenAt(program.getCursor() - 1);
    if (target.isUndefined()) {
        // The message names the reference, which ends before the operator.
        program.setCursor(program.getCursor() - 1);
        reportUndefinedVariable(program, 2012070400);
        program.setCursor(program.getCursor() + 1);
        return;
    }
    PooledValue value(*this);
    evaluateExpression(value.get(), program, Wanted::Yes);
    if (program.hasError())
        return;
    applyOperator(op, target, value.get(), program, assignment);
    if (wanted == Wanted::Yes)
        result = target;
}

void InterpreterW::reportUndefinedVariable(QvProgramStore &program, int32_t code)
{
    StrStoreW reference;
    program.getVariableText(reference);
    StrStoreW message(u"undefined variable '$");
    message.append(reference);
    message.appendChar(u'\'');
    program.recordError(code, message.view());
}

bool InterpreterW::callVariableMethod(VariableStore &result, QvProgramStore &program,
                                      VariableStore &target, const QvTokenClass &call)
{
    return scriptCatchSite(u"2013090906", [&] {
        if (call.type == kOpenParenthesis) {
            callFunctionValue(result, program, target);
            return true;
        }
        StrStoreW message(u"found unknown function '");
        message.append(call);
        message.append(u"()'");
        program.recordError(2012101000, message.view());
        program.skipMethodArguments();
        return false;
    });
}

void InterpreterW::runReturn(VariableStore &result, QvProgramStore &program)
{
    result.setType(VariableStore::kUndefined);
    evaluateExpression(result, program, Wanted::Yes);
    program.setReturnExecuted(true);
    // The value reaches the function also from inside an if or a loop, whose
    // handlers would otherwise drop it with their scratch values.
    if (m_returnTarget != nullptr && m_returnTarget != &result && !program.hasError())
        *m_returnTarget = result;
}
