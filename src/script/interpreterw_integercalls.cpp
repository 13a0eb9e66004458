#include "script/interpreterw.h"

#include "script/builtincatalogue.h"
#include "script/builtintable.h"
#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

using QvToken::QvTokenClass;
using namespace TokenType;

// "$n += isDefined('v');" and "$n += $s.hasValue($k);" in a block: the compound
// assignment of an integer call's value, run through the same catch sites, nesting
// count, held targets and checks as the statement loop, runCompoundAssignment,
// assignCompound and evaluateIntegerCall would pass, in one piece, with the call's
// end found once.

uint32_t InterpreterW::integerCallEnd(QvProgramStore &program, uint32_t at, uint32_t close)
{
    if (at + 1 >= close)
        return 0;
    QvTokenClass &first = *program.tokenAt(at);
    uint32_t arguments = 0;
    if (isBuiltinTokenType(first.type)) {
        if (first.shortcut == kShortcutUnknown)
            planShortcut(program, at);
        if (first.shortcut != kShortcutNone || (first.flags & QvTokenClass::kArgumentsRead) != 0)
            return 0;
        arguments = at + 1;
    } else if (first.type == kMarker && at + 4 < close) {
        const QvTokenClass &name = *program.tokenAt(at + 1);
        const QvTokenClass &method = *program.tokenAt(at + 3);
        if (first.shortcut == kShortcutUnknown)
            planShortcut(program, at);
        if (first.shortcut != kShortcutNone || name.type == kOpenParenthesis ||
            name.isStringLiteral() || program.tokenAt(at + 2)->type != kMethodDot ||
            method.callFollows == 0 || (method.type != kHasValue && method.type != kHasValueNoCase))
            return 0;
        program.tokenAt(at + 1)->makeAux();
        arguments = at + 4;
    } else {
        return 0;
    }
    // The arguments to the ")" that closes them, whether or not the "(" is still there;
    // no ";" comes before it.
    uint32_t end = 0;
    const QvTokenClass &open = *program.tokenAt(arguments);
    if (open.type == kOpenParenthesis && (open.flags & QvTokenClass::kMatchedOpen) != 0) {
        if (open.value <= int32_t(arguments) || uint32_t(open.value) >= close)
            return 0;
        end = uint32_t(open.value) + 1;
    } else {
        int depth = 0;
        for (uint32_t index = arguments; index < close && end == 0; ++index) {
            const int32_t type = program.tokenAt(index)->type;
            if (type == kSemicolon || type == kOpenBrace || type == kCloseBrace)
                return 0;
            if (type == kOpenParenthesis)
                ++depth;
            else if (type == kCloseParenthesis && depth-- == 0)
                end = index + 1;
        }
    }
    return end != 0 && end < close && program.tokenAt(end)->type == kSemicolon ? end : 0;
}

bool InterpreterW::runPreparedIntegerCall(VariableStore &result, QvProgramStore &program,
                                          const PreparedStatement &statement)
{
    // Where the general way would not reach the call itself (an undefined target, a
    // built-in without an integer handler, nesting close to the limits), it runs.
    if (!preparedRoom())
        return false;
    const QvTokenClass &first = *program.tokenAt(statement.at);
    const QvTokenClass::AuxDataClass &plan = *first.aux;
    const QvTokenClass &call = *statement.token;
    const BuiltinCatalogue::Entry *entry = nullptr;
    const BuiltinHandler *handler = nullptr;
    if (call.type != kMarker) {
        entry = statement.builtin;
        handler = m_builtins->find(call.type);
        if (handler == nullptr || handler->result != BuiltinResult::Int ||
            (entry != nullptr &&
             (entry->forms & (BuiltinCatalogue::kCall | BuiltinCatalogue::kBare)) == 0))
            return false;
    }
    QvTokenClass &name = *plan.shortcutName;
    VariableStoreWithName &target = *m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (target.isUndefined())
        return false;
    const uint32_t callAt = statement.at + plan.shortcutLength;
    scriptCatchSiteInline(u"2012051810", [&]() __attribute__((always_inline)) {
        {
            // runCompoundAssignment's level, then evaluateIntegerCall's.
            const CountedLevel level(m_depth);
            try {
                scriptCatchSiteInline(u"2012051807", [&]() __attribute__((always_inline)) {
                    scriptCatchSiteInline(
                        u"2012051706 in InterpreterW::processVariable()",
                        [&]() __attribute__((always_inline)) {
                            program.setCursor(callAt);
                            // Held while the call runs, which may remove the variable.
                            const SymbolValueStoreW::Pin held(m_globals, target);
                            runIntegerCallInto(program, target, plan.shortcutOperator, entry, handler);
                        });
                    const QvTokenClass *next = program.hasError() ? nullptr : program.peekToken();
                    if (next != nullptr && next->type != kSemicolon)
                        evaluateSuffixes(result, program, Wanted::No);
                });
            } catch (const ScriptNestingError &) {
                program.recordError(ScriptGuards::kValueNestingCode,
                                    ScriptGuards::kValueNestingText);
            } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                // Recorded where it was raised; the evaluation just ends.
            }
        }
        program.acceptSemicolon();
    });
    return true;
}

// Runs only from runPreparedIntegerCall: compiled into it, one call layer fewer a round.
inline __attribute__((always_inline)) void
InterpreterW::runIntegerCallInto(QvProgramStore &program, VariableStore &target, int32_t op,
                                 const BuiltinCatalogue::Entry *entry,
                                 const BuiltinHandler *handler)
{
    // assignCompound with evaluateIntegerCall's work for the right side.
    const QvTokenClass &assignment = *program.tokenAt(program.getCursor() - 1);
    const uint32_t at = program.getCursor();
    int32_t number = 0;
    bool integer = false;
    std::optional<PooledValue> spilled;
    {
        const CountedLevel level(m_depth);
        try {
            scriptCatchSiteInline(u"2012051807", [&]() __attribute__((always_inline)) {
                if (handler != nullptr) {
                    program.nextToken();
                    // A failure inside comes back with the built-in's identifier in front.
                    if (entry != nullptr && !entry->id.empty())
                        scriptCatchSiteInline(entry->id.data(), [&]() __attribute__((always_inline)) {
                            number = handler->intHandler(*this, program);
                        });
                    else
                        number = handler->intHandler(*this, program);
                } else {
                    scriptCatchSiteInline(
                        u"2012051706 in InterpreterW::processVariable()",
                        [&]() __attribute__((always_inline)) {
                            QvTokenClass &name = *program.tokenAt(at + 1);
                            VariableStoreWithName &set =
                                *m_globals.findOrCreateRemembered(name, name.aux->variable);
                            program.setCursor(at + 4);
                            // Held while the arguments run, which may remove the variable.
                            const SymbolValueStoreW::Pin held(m_globals, set);
                            scriptCatchSiteInline(u"2013090906", [&]() __attribute__((always_inline)) {
                                number = methodHasValue(program, set,
                                                        program.tokenAt(at + 3)->type ==
                                                            kHasValueNoCase);
                            });
                        });
                }
                const QvTokenClass *next = program.hasError() ? nullptr : program.peekToken();
                if (!program.hasError() &&
                    (next == nullptr || next->type == kSemicolon ||
                     next->type == kCloseParenthesis || next->type == kComma)) {
                    integer = true;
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
    }
    if (integer) {
        int32_t value = 0;
        if (target.isInteger() && integerOperation(op, target.getInt(), number, value)) {
            target.setInt(value);
        } else {
            PooledValue operand(*this);
            operand->setInt(number);
            applyOperator(op, target, operand.get(), program, assignment);
        }
        return;
    }
    if (!spilled)
        spilled.emplace(*this);
    if (program.hasError())
        return;
    applyOperator(op, target, spilled->get(), program, assignment);
}
