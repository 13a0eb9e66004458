#include "script/interpreterw.h"

#include "script/builtintable.h"
#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

#include <optional>

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

// Texts shorter than this are copied into the variable they are assigned to
// rather than handed over with the spare room of the temporary's buffer.
constexpr uint32_t kCopiedTextLength = 256;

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
    // An operand's value is always used, also in a statement whose value is not.
    evaluateSuffixes(result, program, wanted == Wanted::Dropped ? Wanted::No : wanted);
}

void InterpreterW::evaluateSuffixes(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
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
    // Only an assignment and a block standing alone leave a dropped result as it was;
    // anything else may go on with the value (a method call, an operator).
    if (wanted == Wanted::Dropped && token.type != kMarkerAssign &&
        !(token.type == kOpenBrace && blockStandsAlone(program, token)))
        wanted = Wanted::No;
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
        assignSimpleVariable(result, program, wanted);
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
    if (isBuiltinTokenType(token.type)) {
        // A method-only name here is a call of a user function of that name.
        const BuiltinCatalogue::Entry *entry = BuiltinCatalogue::find(token.type);
        const BuiltinHandler *handler = m_builtins->find(token.type);
        if (handler != nullptr &&
            (entry == nullptr || (entry->forms & (BuiltinCatalogue::kCall | BuiltinCatalogue::kBare)))) {
            // A failure inside comes back with the built-in's identifier in front;
            // its pooled temporaries are given back on the way out.
            if (entry != nullptr && !entry->id.empty())
                scriptCatchSite(entry->id.data(), [&] { callBuiltin(result, program, *handler); });
            else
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

bool InterpreterW::blockStandsAlone(const QvProgramStore &program, const QvTokenClass &open)
{
    const uint32_t close = uint32_t(open.value);
    if ((open.flags & QvTokenClass::kMatchedOpen) == 0 || open.value < 0 ||
        close >= program.getCount())
        return false;
    const QvTokenClass *after = close + 1 < program.getCount() ? program.tokenAt(close + 1) : nullptr;
    return after == nullptr ||
           (after->type != kOpenParenthesis && after->type != kMethodDot &&
            (after->flags & QvTokenClass::kBinaryOperator) == 0);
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

void InterpreterW::assignSimpleVariable(VariableStore &result, QvProgramStore &program,
                                        Wanted wanted)
{
    QvTokenClass *name = program.nextToken();
    if (name == nullptr || program.nextToken() == nullptr) { // the name, and the "=" after it
        program.reportNoMoreTokens(nullptr);
        return;
    }
    // Held while the value is computed, which may remove the variable.
    VariableStoreWithName *const variable =
        m_globals.findOrCreateRemembered(*name, name->makeAux().variable);
    const SymbolValueStoreW::Pin held(m_globals, *variable);
    if (wanted == Wanted::Dropped) {
        // "$r = $r + ..." grows the text where it is, instead of copying all of it
        // into a temporary and back for every piece.
        if (variable->isString() && appendsToItself(program, *variable) &&
            appendToItself(program, *variable))
            return;
        // Nobody reads the statement's value: the variable takes the value's storage.
        evaluateExpression(result, program, Wanted::Yes);
        if (program.hasError())
            return;
        if (result.isString() && result.textObject().getLength() < kCopiedTextLength)
            *variable = result;
        else
            variable->moveFrom(result);
        return;
    }
    evaluateExpression(result, program, Wanted::Yes);
    // A value that failed half-way is not assigned (as in the general assignment).
    if (!program.hasError())
        *variable = result;
}

bool InterpreterW::appendsToItself(QvProgramStore &program, const VariableStore &variable)
{
    const uint32_t at = program.getCursor();
    const uint32_t count = program.getCount();
    const auto plainName = [&](uint32_t index) {
        const QvTokenClass *token = index < count ? program.tokenAt(index) : nullptr;
        return token != nullptr && token->type != kOpenParenthesis && !token->isStringLiteral();
    };
    const auto isPlus = [&](uint32_t index) {
        const QvTokenClass *token = index < count ? program.tokenAt(index) : nullptr;
        return token != nullptr && token->type == kPlus &&
               (token->flags & QvTokenClass::kBinaryOperator) != 0 &&
               (token->flags & QvTokenClass::kOperandInSubToken) == 0;
    };
    if (program.returnExecuted() || at + 3 >= count || program.tokenAt(at)->type != kMarker ||
        !plainName(at + 1) || !isPlus(at + 2))
        return false;
    QvTokenClass &self = *program.tokenAt(at + 1);
    if (m_globals.findRemembered(self, self.makeAux().variable) != &variable)
        return false;
    // The rest: operands that change nothing (literals, plain variables) joined by "+".
    uint32_t index = at + 3;
    for (;;) {
        if (index >= count)
            return false;
        const int32_t type = program.tokenAt(index)->type;
        if (type == kIntegerLiteral || type == kStringLiteral || type == kDoubleLiteral)
            index += 1;
        else if ((type == kMarkerRead || type == kMarker) && plainName(index + 1))
            index += 2;
        else
            return false;
        if (index < count && program.tokenAt(index)->type == kSemicolon)
            return true;
        if (!isPlus(index))
            return false;
        ++index;
    }
}


std::shared_ptr<VariableStore>
InterpreterW::getVariableReference(StrStoreW &name, QvProgramStore &program, bool create)
{
    return scriptCatchSite(u"2012053002", [&]() -> std::shared_ptr<VariableStore> {
        QvTokenClass *nameToken = nullptr;
        const bool named = scriptCatchSite(u"2012052400", [&] {
            QvTokenClass *token = program.nextToken();
            if (token == nullptr) {
                program.reportNoMoreTokens(&name);
                return false;
            }
            name = *token;
            if (program.hasError())
                return false;
            if (token->type != kOpenParenthesis) {
                nameToken = token;
                return true;
            }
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
        VariableStoreWithName *variable = nullptr;
        if (nameToken != nullptr) // a name written out: the token remembers its variable
            variable = create ? m_globals.findOrCreateRemembered(name, nameToken->makeAux().variable)
                              : m_globals.findRemembered(name, nameToken->makeAux().variable);
        else
            variable = create ? m_globals.findOrCreateSymbol(name) : m_globals.findSymbol(name);
        std::shared_ptr<VariableStore> current;
        if (variable != nullptr)
            current = SymbolValueStoreW::holdSymbol(*variable);
        // Without create the steps are read also after a missing container, so
        // that the whole reference is passed over.
        int steps = 0;
        while (const int32_t kind = program.acceptIndexStep()) {
            // Each step nests the value one level deeper: a runaway chain stops
            // like runaway nesting does.
            if (m_depth + ++steps > ScriptGuards::kMaxEvaluationDepth) {
                program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
                return nullptr;
            }
            current = processVariable_ProcessIndex(std::move(current), kind, program, create);
        }
        if (program.hasError())
            return nullptr;
        return current;
    });
}

std::shared_ptr<VariableStore>
InterpreterW::processVariable_ProcessIndex(std::shared_ptr<VariableStore> container, int32_t kind,
                                           QvProgramStore &program, bool create)
{
    using Element = std::shared_ptr<VariableStore>;
    return scriptCatchSite(
        u"2012052505 in InterpreterW::processVariable_ProcessIndex()", [&]() -> Element {
            if (kind == kDot) {
                const QvTokenClass *key = program.nextToken();
                if (key == nullptr) {
                    program.reportNoMoreTokens(nullptr);
                    return nullptr;
                }
                if (container == nullptr) {
                    if (create) {
                        StrStoreW message(u"bad array index .");
                        message.append(*key);
                        program.recordError(2012053000, message.view());
                    }
                    return nullptr;
                }
                if (create) {
                    if (!container->isArray())
                        container->setType(VariableStore::kArray);
                    VariableStore::ArrayData &data = container->array();
                    const char16_t *text = key->getString() != nullptr ? key->getString() : u"";
                    return data.makeElementAt(data.getKeyIndex(text, key->getLength()));
                }
                int32_t position = 0;
                if (!container->isArray() || !container->array().findKey(*key, position))
                    return nullptr;
                return container->array().holdElementAt(position);
            }
            // The container is held while the index runs: should the index drop it,
            // the step works on the detached value and the write goes nowhere.
            PooledValue index(*this);
            // An index that is a variable reference alone ("$i]", "$a[$i]]") is used
            // where it is instead of being copied; the same lookups, created
            // variables and errors as its evaluation.
            const VariableStore *key = &index.get();
            std::shared_ptr<VariableStore> heldKey;
            const QvTokenClass *first = program.peekToken();
            if (first != nullptr && first->type == kCloseBracket && !nestsTooDeeply()) {
                // "[]": the evaluation would read nothing and give undefined.
            } else if (!program.returnExecuted() && indexIsReference(program)) {
                key = readIndexReference(program, heldKey);
                if (key == nullptr)
                    key = &index.get(); // nothing there: undefined, as evaluated
            } else {
                evaluateExpression(index.get(), program, Wanted::Yes);
            }
            if (program.hasError())
                return nullptr;
            if (!key->isInteger() && !key->isString() && !key->isUndefined()) {
                program.recordError(2012052800, u"bad array index; must be an integer or a string");
                return nullptr;
            }
            if (key->isUndefined()) {
                // "[]" appends. Only a reference that creates turns its container
                // into an array; a mere reading changes nothing.
                if (container != nullptr && create && !container->isArray())
                    container->setType(VariableStore::kArray);
                index->setInt(container != nullptr && container->isArray()
                                  ? container->array().nextIndex
                                  : 0);
                key = &index.get();
            } else if (key == container.get()) {
                // The container as its own index: read before it turns into an array.
                index.get() = *key;
                key = &index.get();
            }
            if (!program.expectEndBracket(u" for array index") || container == nullptr)
                return nullptr;
            Element element = create ? container->getOrCreateElement(*key) : container->findElement(*key);
            if (element == nullptr && create) {
                StrStoreW message(u"bad array index ");
                key->toDebugText(message);
                message.append(u"; must be an integer (>=0) or a string");
                program.recordError(2012052900, message.view());
            }
            return element;
        });
}

void InterpreterW::processVariable(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
        const uint32_t referenceStart = program.getCursor();
        // A plain name is looked up through the token's remembered lookup; the
        // variable is held only where the statement runs more code before it is done.
        // A reference with steps or a computed name is held from the start.
        std::shared_ptr<VariableStore> held;
        std::optional<SymbolValueStoreW::Pin> pinned;
        VariableStore *variable = nullptr;
        QvTokenClass *nameToken = program.peekToken();
        const QvTokenClass *afterName =
            referenceStart + 1 < program.getCount() ? program.tokenAt(referenceStart + 1) : nullptr;
        const bool plainName = nameToken != nullptr && nameToken->type != kOpenParenthesis &&
                               (afterName == nullptr || (afterName->type != kOpenBracket &&
                                                         afterName->type != kDot));
        if (plainName && !program.hasError()) {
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
            if (held == nullptr && !pinned)
                pinned.emplace(m_globals, *static_cast<VariableStoreWithName *>(variable));
        };
        bool changedInPlace = false;
        while (const QvTokenClass *call = program.nextCallSuffix()) {
            hold();
            if (callVariableMethod(result, program, *variable, *call) || program.hasError())
                return;
            changedInPlace = true;
        }
        const uint32_t referenceEnd = program.getCursor();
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
                if (program.hasError())
                    return;
                // A short text is copied: the variable gets a buffer of its size and
                // the pooled value keeps its own for the next statement.
                if (value->isString() && value->textObject().getLength() < kCopiedTextLength)
                    *variable = value.get();
                else
                    variable->moveFrom(value.get());
            }
        } else if (const int32_t op = operatorOfAssignment(type)) {
            hold();
            if (variable->isUndefined()) {
                // The message and its context name the reference, before the operator.
                program.setCursor(referenceEnd);
                reportUndefinedVariable(program, 2012070400, referenceStart, referenceEnd);
                program.setCursor(referenceEnd + 1);
                return;
            }
            assignCompound(result, program, wanted, *variable, op);
        } else if (type == kIncrement || type == kDecrement) {
            if (!variable->canStepAsInteger()) {
                // A fault of the script, not of the engine: it stops with an error line.
                StrStoreW message(u"operator '");
                message.append(token->view());
                message.append(u"' needs an integer; the variable holds ");
                message.append(variable->typeDescription());
                program.recordError(2012051701, message.view(), token);
                return;
            }
            const int32_t value = variable->addToInt(type == kIncrement ? 1 : -1);
            if (wanted == Wanted::Yes)
                result.setInt(value);
        } else {
            if (token != nullptr)
                program.setCursor(referenceEnd);
            // A method that emptied the variable ($v.unset()) leaves nothing to report.
            if (variable->isUndefined() && !changedInPlace)
                reportUndefinedVariable(program, 2012051705, referenceStart, referenceEnd);
            if (wanted == Wanted::Yes)
                result = *variable;
        }
    });
}

void InterpreterW::assignCompound(VariableStore &result, QvProgramStore &program, Wanted wanted,
                                  VariableStore &target, int32_t op)
{
    const QvTokenClass &assignment = *program.tokenAt(program.getCursor() - 1);
    // An integer right side straight from its shortcut ("$n += 1", "$n -= $i % 7"),
    // the value evaluateExpression would give, applied without a temporary when
    // the target holds an integer too.
    int32_t right = 0;
    std::optional<PooledValue> spilled;
    IntegerCall call = IntegerCall::None;
    if ((!program.returnExecuted() && runShortcut(right, program, Wanted::Yes)) ||
        (call = evaluateIntegerCall(right, spilled, program)) == IntegerCall::Integer) {
        int32_t value = 0;
        if (target.isInteger() && integerOperation(op, target.getInt(), right, value)) {
            target.setInt(value);
        } else {
            PooledValue operand(*this);
            operand->setInt(right);
            applyOperator(op, target, operand.get(), program, assignment);
        }
    } else {
        if (call == IntegerCall::None) {
            spilled.emplace(*this);
            evaluateExpression(spilled->get(), program, Wanted::Yes);
        }
        if (program.hasError())
            return;
        applyOperator(op, target, spilled->get(), program, assignment);
    }
    if (wanted == Wanted::Yes)
        result = target;
}

void InterpreterW::reportUndefinedVariable(QvProgramStore &program, int32_t code, uint32_t first,
                                           uint32_t end)
{
    StrStoreW reference;
    if (end > first)
        program.getSourceText(reference, first, end - 1);
    StrStoreW message(u"undefined variable '$");
    message.append(reference);
    message.appendChar(u'\'');
    program.recordError(code, message.view());
}

void InterpreterW::runReturn(VariableStore &result, QvProgramStore &program)
{
    setUndefinedValue(result);
    evaluateExpression(result, program, Wanted::Yes);
    program.setReturnExecuted(true);
    // The value reaches the function also from inside an if or a loop, whose
    // handlers would otherwise drop it with their scratch values.
    if (m_returnTarget != nullptr && m_returnTarget != &result && !program.hasError())
        *m_returnTarget = result;
}
