#include "script/interpreterw.h"

#include "script/builtintable.h"
#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

#include "platform/formatter.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

// The lowest frame address evaluations may reach on this thread: the end of its
// stack plus a reserve for the library code an evaluation calls. The reserve shrinks
// with a small stack (a quarter of it) so the guard holds on every thread. Null when
// the thread's stack cannot be queried; the depth limit alone then guards it.
const char *stackLimit()
{
    thread_local const char *const limit = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0)
            return static_cast<const char *>(nullptr);
        void *lowest = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
        pthread_attr_destroy(&attributes);
        if (!known || lowest == nullptr || size == 0)
            return static_cast<const char *>(nullptr);
        constexpr size_t kFullReserve = 256 * 1024;
        const size_t reserve = std::min(kFullReserve, size / 4);
        return static_cast<const char *>(lowest) + reserve;
    }();
    return limit;
}

} // namespace

// One nested evaluation: counts the depth and tells when it is too deep, by the
// count or by the stack this thread has left.
class InterpreterW::EvaluationScope
{
public:
    explicit EvaluationScope(InterpreterW &interpreter) : m_interpreter(interpreter)
    {
        if (++m_interpreter.m_depth == 1)
            m_interpreter.m_stackLimit = stackLimit(); // this thread's, for the whole run
    }
    EvaluationScope(const EvaluationScope &) = delete;
    EvaluationScope &operator=(const EvaluationScope &) = delete;
    ~EvaluationScope() { --m_interpreter.m_depth; }

    bool tooDeep() const
    {
        if (m_interpreter.m_depth > ScriptGuards::kMaxEvaluationDepth)
            return true;
        const char *limit = m_interpreter.m_stackLimit;
        return limit != nullptr && static_cast<const char *>(__builtin_frame_address(0)) < limit;
    }

private:
    InterpreterW &m_interpreter;
};

InterpreterW::InterpreterW() : m_builtins(&BuiltinTable::standard())
{
}

InterpreterW::~InterpreterW() = default;

void InterpreterW::setStopRequest(const std::atomic<uint32_t> *word, uint32_t mask)
{
    m_stopWord = word;
    m_stopMask = mask;
}

bool InterpreterW::stopAsked(QvProgramStore &program)
{
    if (m_stopWord != nullptr && (m_stopWord->load(std::memory_order_relaxed) & m_stopMask) != 0) {
        program.recordError(ScriptGuards::kStopCode, ScriptGuards::kStopText);
        return true;
    }
    if (m_memory.refused()) {
        if (program.getErrors() != nullptr)
            recordMemoryLimit(*program.getErrors());
        return true;
    }
    if (m_deadline == std::chrono::steady_clock::time_point::max() ||
        std::chrono::steady_clock::now() < m_deadline)
        return false;
    program.recordError(ScriptGuards::kTimeLimitCode, ScriptGuards::kTimeLimitText);
    return true;
}

void InterpreterW::giveBackMemory(std::u16string_view keep)
{
    const AllocationBudget::Scope counted(m_memory);
    m_globals.forEach([&](VariableStoreWithName &variable) {
        if (variable.name.view() != keep)
            variable.giveBack();
    });
    giveBackTemporaries();
}

void InterpreterW::giveBackTemporaries()
{
    // Each idle temporary keeps the buffer its last user left in it; the objects stay.
    const int32_t strings = m_stringPool.getCreated() - m_stringPool.getInUse();
    for (int32_t i = 0; i < strings; ++i)
        m_stringPool.acquire().setString(u""); // a large buffer shrinks to a small one
    for (int32_t i = 0; i < strings; ++i)
        m_stringPool.release();
    const int32_t values = m_valuePool.getCreated() - m_valuePool.getInUse();
    for (int32_t i = 0; i < values; ++i)
        m_valuePool.acquire().giveBack();
    for (int32_t i = 0; i < values; ++i)
        m_valuePool.release();
}

void InterpreterW::recordMemoryLimit(ErrorStoreW &errors) const
{
    if (errors.hasError() && errors.getCode() == ScriptGuards::kMemoryLimitCode)
        return;
    const size_t limit = m_memory.limit();
    constexpr size_t kMegabyte = size_t(1) << 20;
    StrStoreW text(ScriptGuards::kMemoryLimitText);
    if (limit % kMegabyte == 0) {
        text.appendInt(static_cast<int32_t>(std::min<size_t>(limit / kMegabyte, INT32_MAX)));
        text.append(u" MB");
    } else {
        text.append(std::u16string_view(formatText(u"%lld", {static_cast<long long>(limit)})));
        text.append(u" bytes");
    }
    errors.setError(ScriptGuards::kMemoryLimitCode, text.getString());
}

InterpreterW::PooledValue::PooledValue(InterpreterW &interpreter) : m_taken(interpreter.m_valuePool)
{
    // Each user starts from an undefined value (the text object stays for reuse).
    setUndefinedValue(m_taken.get());
}

void InterpreterW::executeStatement(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    if (program.hasError())
        return;
    scriptCatchSite(u"2012051810", [&] {
        const uint32_t start = program.getCursor();
        evaluateExpression(result, program, wanted);
        program.acceptSemicolon();
        // A token no expression consumes ("]" where a statement starts) would leave
        // the cursor in place and the statement loops would run it forever.
        if (program.getCursor() == start && !program.hasError() && !program.returnExecuted() &&
            !program.isAtEnd())
            reportBadToken(program, *program.nextToken());
    });
}

void InterpreterW::runKeywordStatement(VariableStore &result, QvProgramStore &program,
                                       Wanted wanted)
{
    scriptCatchSite(u"2012051810", [&] {
        {
            EvaluationScope scope(*this);
            if (scope.tooDeep()) {
                program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
            } else {
                try {
                    scriptCatchSite(u"2012051807", [&] {
                        const QvTokenClass &keyword = *program.nextToken();
                        if (keyword.type == kIf)
                            runIf(program);
                        else
                            runReturn(result, program);
                        if (!program.hasError())
                            evaluateSuffixes(result, program,
                                             wanted == Wanted::Dropped ? Wanted::No : wanted);
                    });
                } catch (const ScriptNestingError &) {
                    program.recordError(ScriptGuards::kValueNestingCode,
                                        ScriptGuards::kValueNestingText);
                } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                    // Recorded where it was raised.
                }
            }
        }
        // The keyword was read, so the statement moved on: no bad token to report.
        program.acceptSemicolon();
    });
}

void InterpreterW::executeExpressionStatement(QvProgramStore &program)
{
    // A loop step ("$i++") needs neither a scratch value nor the statement's layers.
    int32_t unused = 0;
    if (!program.returnExecuted() && runShortcut(unused, program, Wanted::No)) {
        program.acceptSemicolon();
        return;
    }
    scriptCatchSite(u"2011041180", [&] {
        PooledValue scratch(*this);
        executeStatement(scratch.get(), program, Wanted::Dropped);
    });
}

const QvTokenClass *InterpreterW::plainBlockAt(const QvProgramStore &program)
{
    // Anything that follows the block and would continue the expression
    // ("{ ... }.name()", "{ ... } + 1") leaves it to the general way.
    const uint32_t at = program.getCursor();
    QvTokenClass *open = at < program.getCount() ? program.tokenAt(at) : nullptr;
    if (open == nullptr || open->type != kOpenBrace || program.hasError() ||
        program.returnExecuted())
        return nullptr;
    // What follows a block never changes: looked at once.
    QvTokenClass::AuxDataClass &aux = open->makeAux();
    if (aux.blockAlone == 0)
        aux.blockAlone = blockStandsAlone(program, *open) ? 1 : 2;
    return aux.blockAlone == 1 ? open : nullptr;
}

void InterpreterW::runPlainBlock(VariableStore &result, QvProgramStore &program, Wanted wanted,
                                 const QvTokenClass &open)
{
    // The block's statements run directly: the same catch sites, nesting count and
    // result as executeStatement would pass, without the layers that find out it is
    // a block.
    scriptCatchSite(u"2012051810", [&] {
        EvaluationScope scope(*this);
        if (scope.tooDeep()) {
            program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
            return;
        }
        try {
            scriptCatchSite(u"2012051807", [&] {
                program.nextToken();
                runBlock(result, program, wanted, open);
            });
        } catch (const ScriptNestingError &) {
            program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
        } catch (const QvPrgStore_NoMoreTokens_Exception &) {
            // Recorded where it was raised.
        }
        program.acceptSemicolon();
    });
}

void InterpreterW::runLoopBody(QvProgramStore &program)
{
    const QvTokenClass *open = plainBlockAt(program);
    if (open == nullptr) {
        executeExpressionStatement(program);
        return;
    }
    scriptCatchSite(u"2011041180", [&] {
        PooledValue scratch(*this);
        runPlainBlock(scratch.get(), program, Wanted::Dropped, *open);
    });
}

void InterpreterW::evaluateExpression(VariableStore &result, QvProgramStore &program, Wanted wanted)
{
    if (program.returnExecuted() || runShortcut(result, program, wanted))
        return;
    EvaluationScope scope(*this);
    if (scope.tooDeep()) {
        program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
        return;
    }
    try {
        scriptCatchSite(u"2012051807", [&] { evaluatePrimary(result, program, wanted); });
    } catch (const ScriptNestingError &) {
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        // Recorded where it was raised; the evaluation just ends.
    }
}

bool InterpreterW::runCompoundAssignment(VariableStore &result, QvProgramStore &program,
                                         Wanted wanted, const QvTokenClass::AuxDataClass &plan)
{
    // The layers of evaluateExpression, evaluatePrimary and processVariable for the
    // same tokens: the same nesting count, catch sites, held target and errors.
    const uint32_t at = program.getCursor();
    EvaluationScope scope(*this);
    if (scope.tooDeep()) {
        program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
        return true;
    }
    // An operand's value is always used, also in a statement whose value is not.
    const Wanted used = wanted == Wanted::Dropped ? Wanted::No : wanted;
    bool ran = false;
    try {
        scriptCatchSite(u"2012051807", [&] {
            scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
                QvTokenClass &name = *plan.shortcutName;
                VariableStoreWithName *variable =
                    m_globals.findOrCreateRemembered(name, name.aux->variable);
                // An undefined target goes the general way, which says so.
                if (variable->isUndefined())
                    return;
                ran = true;
                program.setCursor(at + plan.shortcutLength);
                // Held while the right side runs, which may remove the variable.
                const SymbolValueStoreW::Pin held(m_globals, *variable);
                assignCompound(result, program, used, *variable, plan.shortcutOperator);
            });
            const QvTokenClass *next = ran && !program.hasError() ? program.peekToken() : nullptr;
            if (next != nullptr && next->type != kSemicolon)
                evaluateSuffixes(result, program, used);
        });
    } catch (const ScriptNestingError &) {
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        // Recorded where it was raised; the evaluation just ends.
    }
    return ran;
}

const VariableStore &InterpreterW::evaluateInPlace(VariableStore &scratch, QvProgramStore &program)
{
    const uint32_t at = program.getCursor();
    if (at + 2 < program.getCount() && !program.hasError() && !program.returnExecuted() &&
        program.tokenAt(at)->type == kMarkerRead && !nestsTooDeeply()) {
        const int32_t after = program.tokenAt(at + 2)->type;
        QvTokenClass &name = *program.tokenAt(at + 1);
        if (after == kComma || after == kCloseParenthesis) {
            // A missing or undefined variable goes the general way, which says so.
            const VariableStoreWithName *variable =
                m_globals.findRemembered(name, name.makeAux().variable);
            if (variable != nullptr && !variable->isUndefined()) {
                program.setCursor(at + 2);
                return *variable;
            }
        }
    }
    evaluateExpression(scratch, program, Wanted::Yes);
    return scratch;
}

bool InterpreterW::nestsTooDeeply() const
{
    if (m_depth + 1 > ScriptGuards::kMaxEvaluationDepth)
        return true;
    return m_stackLimit != nullptr &&
           static_cast<const char *>(__builtin_frame_address(0)) < m_stackLimit;
}

bool InterpreterW::indexIsReference(const QvProgramStore &program)
{
    // Longer references stay with the general evaluation.
    constexpr uint32_t kMaxScanned = 64;
    const uint32_t start = program.getCursor();
    const uint32_t count = std::min(program.getCount(), start + kMaxScanned);
    if (start + 2 >= count)
        return false;
    const QvTokenClass *name = program.tokenAt(start + 1);
    if (program.tokenAt(start)->type != kMarker || name->type == kOpenParenthesis ||
        name->isStringLiteral())
        return false;
    uint32_t at = start + 2;
    while (at < count) {
        const int32_t type = program.tokenAt(at)->type;
        if (type == kCloseBracket)
            return true;
        if (type == kDot) {
            at += 2;
            continue;
        }
        if (type != kOpenBracket)
            return false;
        // Over the step's index to its "]".
        int depth = 1;
        for (++at; depth > 0; ++at) {
            if (at >= count)
                return false;
            const int32_t inner = program.tokenAt(at)->type;
            depth += inner == kOpenBracket ? 1 : inner == kCloseBracket ? -1 : 0;
        }
    }
    return false;
}

VariableStore *InterpreterW::readIndexReference(QvProgramStore &program,
                                                std::shared_ptr<VariableStore> &holder)
{
    // The layers of evaluateExpression and processVariable for the same tokens.
    EvaluationScope scope(*this);
    if (scope.tooDeep()) {
        program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
        return nullptr;
    }
    VariableStore *variable = nullptr;
    try {
        scriptCatchSite(u"2012051807", [&] {
            scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
                program.nextToken(); // the marker
                const uint32_t referenceStart = program.getCursor();
                QvTokenClass &name = *program.peekToken();
                if (program.tokenAt(referenceStart + 1)->type == kCloseBracket) {
                    program.nextToken();
                    variable = m_globals.findOrCreateRemembered(name, name.makeAux().variable);
                } else {
                    ObjectFromPoolClass<StrStoreW> text(m_stringPool);
                    holder = getVariableReference(text.get(), program, true);
                    variable = holder.get();
                }
                if (variable != nullptr && variable->isUndefined() && !program.hasError())
                    reportUndefinedVariable(program, 2012051705, referenceStart,
                                            program.getCursor());
            });
        });
    } catch (const ScriptNestingError &) {
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        // Recorded where it was raised; the evaluation just ends.
    }
    return program.hasError() ? nullptr : variable;
}

int32_t InterpreterW::evaluateToInt(QvProgramStore &program)
{
    int32_t shortcutValue = 0;
    if (!program.returnExecuted() && runShortcut(shortcutValue, program, Wanted::Yes))
        return shortcutValue;
    std::optional<PooledValue> spilled;
    switch (evaluateIntegerCall(shortcutValue, spilled, program)) {
    case IntegerCall::Integer:
        return shortcutValue;
    case IntegerCall::Spilled:
        return spilled->get().integerForm();
    case IntegerCall::None:
        break;
    }
    PooledValue value(*this);
    evaluateExpression(value.get(), program, Wanted::Yes);
    return value->integerForm();
}

InterpreterW::IntegerCall InterpreterW::evaluateIntegerCall(int32_t &number,
                                                            std::optional<PooledValue> &spilled,
                                                            QvProgramStore &program)
{
    const uint32_t at = program.getCursor();
    if (program.returnExecuted() || at + 3 >= program.getCount())
        return IntegerCall::None;
    QvTokenClass &first = *program.tokenAt(at);
    // A built-in of the call or bare form with an integer handler.
    const BuiltinCatalogue::Entry *entry = nullptr;
    const BuiltinHandler *handler = nullptr;
    // "$name.hasValue(" or "$name.hasValueNoCase(" on a plain variable.
    QvTokenClass *method = nullptr;
    if (isBuiltinTokenType(first.type)) {
        entry = BuiltinCatalogue::find(first.type);
        handler = m_builtins->find(first.type);
        if (handler == nullptr || handler->result != BuiltinResult::Int ||
            (entry != nullptr &&
             (entry->forms & (BuiltinCatalogue::kCall | BuiltinCatalogue::kBare)) == 0))
            return IntegerCall::None;
    } else if (first.type == kMarker) {
        QvTokenClass &name = *program.tokenAt(at + 1);
        method = program.tokenAt(at + 3);
        if (name.type == kOpenParenthesis || name.isStringLiteral() ||
            program.tokenAt(at + 2)->type != kMethodDot || !method->callFollows ||
            (method->type != kHasValue && method->type != kHasValueNoCase))
            return IntegerCall::None;
    } else {
        return IntegerCall::None;
    }
    // The layers of evaluateExpression, evaluatePrimary and, for the method,
    // processVariable and callVariableMethod for the same tokens: the same nesting
    // count, catch sites, held target and errors.
    EvaluationScope scope(*this);
    if (scope.tooDeep()) {
        program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
        spilled.emplace(*this);
        return IntegerCall::Spilled;
    }
    IntegerCall outcome = IntegerCall::Spilled;
    try {
        scriptCatchSite(u"2012051807", [&] {
            if (method == nullptr) {
                program.nextToken();
                const auto call = [&] { number = handler->intHandler(*this, program); };
                // A failure inside comes back with the built-in's identifier in front.
                if (entry != nullptr && !entry->id.empty())
                    scriptCatchSite(entry->id.data(), call);
                else
                    call();
            } else {
                scriptCatchSite(u"2012051706 in InterpreterW::processVariable()", [&] {
                    QvTokenClass &name = *program.tokenAt(at + 1);
                    VariableStoreWithName *variable =
                        m_globals.findOrCreateRemembered(name, name.makeAux().variable);
                    program.setCursor(at + 4);
                    // Held while the arguments run, which may remove the variable.
                    const SymbolValueStoreW::Pin held(m_globals, *variable);
                    scriptCatchSite(u"2013090906", [&] {
                        number = methodHasValue(program, *variable, method->type == kHasValueNoCase);
                    });
                });
            }
            const QvTokenClass *next = program.hasError() ? nullptr : program.peekToken();
            if (!program.hasError() &&
                (next == nullptr || next->type == kSemicolon || next->type == kCloseParenthesis ||
                 next->type == kComma)) {
                outcome = IntegerCall::Integer;
                return;
            }
            spilled.emplace(*this);
            spilled->get().setInt(number);
            if (!program.hasError())
                evaluateSuffixes(spilled->get(), program, Wanted::Yes);
        });
    } catch (const ScriptNestingError &) {
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        // Recorded where it was raised; the evaluation just ends.
    }
    if (outcome == IntegerCall::Spilled && !spilled)
        spilled.emplace(*this);
    return outcome;
}

void InterpreterW::evaluateToString(StrStoreW &out, QvProgramStore &program)
{
    PooledValue value(*this);
    evaluateExpression(value.get(), program, Wanted::Yes);
    if (!value->isString())
        value->toString();
    // The output takes the value's buffer; the pooled value keeps the old one.
    std::swap(out, value->textObject());
}

bool InterpreterW::appendToItself(QvProgramStore &program, VariableStore &variable)
{
    // The layers of evaluateExpression, evaluatePrimary and evaluateOperator for the
    // same tokens: the same nesting count, catch sites and errors.
    EvaluationScope scope(*this);
    if (scope.tooDeep())
        return false;
    try {
        scriptCatchSite(u"2012051807", [&] {
            program.setCursor(program.getCursor() + 2); // the variable
            scriptCatchSite(u"2012051805", [&] {
                const QvTokenClass &op = *program.nextToken();
                PooledValue right(*this);
                if (!readLoneLiteral(right.get(), program))
                    evaluateExpression(right.get(), program, Wanted::Yes);
                if (!program.hasError())
                    applyOperator(op.type, variable, right.get(), program, op);
            });
        });
    } catch (const ScriptNestingError &) {
        program.recordError(ScriptGuards::kValueNestingCode, ScriptGuards::kValueNestingText);
    } catch (const QvPrgStore_NoMoreTokens_Exception &) {
        // Recorded where it was raised.
    }
    return true;
}

void InterpreterW::reportBadToken(QvProgramStore &program,
                                  const QvProgramStore::QvTokenClass &token)
{
    StrStoreW message(u"bad token '");
    message.append(token);
    message.append(u"' where expression or function expected");
    program.recordError(2012051801, message.view(), &token);
}
