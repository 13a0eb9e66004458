/*
 * Runs a script's blocks, if, while, do/while and for statements by moving the program store's
 * cursor over its token list. Conditions, steps and statements are tried first through shortcuts
 * and prepared statements kept on the tokens; where one declines, the general evaluator takes
 * over. While and for loops work out their quick forms once in findLoopParts and reuse them each
 * round. Variables live in m_globals, m_depth counts nesting, and errors and an executed return
 * are held by the program store, so they are tested before more tokens are read. The statement
 * methods expect the cursor just past their keyword.
 */
#include "script/interpreterw.h"

#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

#include <optional>

using QvToken::QvTokenClass;
using namespace TokenType;

// Expects the cursor just past the "{", or at a later statement of the same block when
// runLayeredRound hands over a round it has begun. The statements run until the "}", an error or
// an executed return.
void InterpreterW::runBlock(VariableStore &result, QvProgramStore &program, Wanted wanted,
                            const QvTokenClass &open)
{
    // A matched "{" holds the index of its "}" in value. Without a match, or with an index outside
    // the program, nothing runs and the cursor stays where it is.
    if ((open.flags & QvTokenClass::kMatchedOpen) == 0 || open.value < 0 ||
        uint32_t(open.value) >= program.getCount())
        return;
    const uint32_t close = uint32_t(open.value);
    // No statement inside is asked for its value: Yes turns into No, while Dropped is passed on
    // unchanged.
    const Wanted statements = wanted == Wanted::Dropped ? Wanted::Dropped : Wanted::No;
    // The block's prepared statements run while the cursor meets them in order.
    const uint32_t openAt = program.getCursor() - 1;
    // A block already looked at uses its stored list, and an empty list counts as none. Otherwise
    // the list is made only if the token before the cursor is this very "{", so a block entered
    // midway is not prepared from the wrong place. With the cursor at 0, openAt wraps to the
    // largest uint32_t and fails the test against close.
    const QvTokenClass::AuxDataClass *prepared =
        open.aux != nullptr && open.aux->blockPrepared != 0
            ? (open.aux->preparedStatements.empty() ? nullptr : open.aux.get())
        : openAt < close && program.tokenAt(openAt) == &open ? preparedBlock(program, openAt)
                                                             : nullptr;
    size_t next = 0;
    if (prepared != nullptr) {
        // From the start, statement after statement while each runs prepared.
        const std::vector<PreparedStatement> &list = prepared->preparedStatements;
        const PreparedStatement *statement = list.data();
        const PreparedStatement *const end = statement + list.size();
        while (statement != end && program.getCursor() == statement->at && !program.hasError() &&
               !program.returnExecuted() &&
               runPreparedStatement(result, program, statements, *statement, *prepared))
            ++statement;
        // If a statement declined, next still points at it, so the loop below tries it once more
        // before it runs the general way.
        next = size_t(statement - list.data());
    }
    while (program.getCursor() < close && !program.hasError() && !program.returnExecuted()) {
        if (prepared != nullptr) {
            const std::vector<PreparedStatement> &list = prepared->preparedStatements;
            const uint32_t at = program.getCursor();
            // Statements run the general way have no use for their entries, so those behind the
            // cursor are passed over. With entries at 5, 9 and 14 and the cursor at 9, next moves
            // from 0 to 1. This relies on the list being in ascending token order.
            while (next < list.size() && list[next].at < at)
                ++next;
            if (next < list.size() && list[next].at == at &&
                runPreparedStatement(result, program, statements, list[next], *prepared)) {
                ++next;
                continue;
            }
        }
        // A statement with a shortcut ("$n = $n - 1;", "$i++;") runs as executeStatement
        // would run it, without its layers.
        const bool ran = mayHaveShortcut(program) && scriptCatchSite(u"2012051810", [&] {
                             // A declined shortcut gives false through the catch site, and the
                             // same statement is then run by the code below.
                             if (!runShortcutAt(result, program, statements))
                                 return false;
                             program.acceptSemicolon();
                             return true;
                         });
        if (ran)
            continue;
        const QvTokenClass *first = program.peekToken();
        // Only an if or return that carries no shortcut takes this direct way; any other first
        // token goes through executeStatement.
        if (first->shortcut == kShortcutNone && (first->type == kIf || first->type == kReturn))
            runKeywordStatement(result, program, statements);
        else
            executeStatement(result, program, statements);
    }
    // A block yields no value, so anything its statements left in result is cleared when the
    // caller asked for one.
    if (wanted == Wanted::Yes && !result.isUndefined())
        result.setType(VariableStore::kUndefined);
    // Done after an error or a return as well, so a block that was left early still ends with the
    // cursor past its "}".
    program.jumpTo(close + 1);
}

// Moves the cursor past a body without running it and remembers the end on the body's first token,
// so that a branch skipped in each round of a loop is scanned once.
void InterpreterW::skipBodyResolved(QvProgramStore &program)
{
    // Skipping reads only the tokens, so a skip that ended without an error ends at
    // the same place every time.
    const uint32_t at = program.getCursor();
    QvTokenClass *first = at < program.getCount() ? program.tokenAt(at) : nullptr;
    // A skipEnd of 0 means that no end is known yet.
    if (first != nullptr && first->aux != nullptr && first->aux->skipEnd != 0 &&
        !program.hasError()) {
        program.setCursor(first->aux->skipEnd);
        return;
    }
    program.skipBody();
    // A failed skip is not remembered, so the next attempt scans again and meets the same error
    // instead of jumping to a wrong end.
    if (first != nullptr && !program.hasError())
        first->makeAux().skipEnd = program.getCursor();
}

// Runs one part and skips the other, so that after success the cursor stands past the whole
// statement whichever part was chosen.
void InterpreterW::runIf(QvProgramStore &program)
{
    scriptCatchSite(u"2011041248", [&] {
        PooledValue scratch(*this);
        // An integer condition straight from its shortcut, as evaluateExpression gives it.
        int32_t value = 0;
        if (!program.returnExecuted() && runShortcut(value, program, Wanted::Yes))
            scratch->setInt(value);
        else
            evaluateExpression(scratch.get(), program, Wanted::Yes);
        if (program.hasError())
            return;
        // Any integer form but 0 counts as true: -3 runs the first part, 0 skips it.
        const bool condition = scratch->integerForm() != 0;
        // Both parts run into the scratch value: what they compute is dropped.
        if (condition)
            executeStatement(scratch.get(), program, Wanted::Dropped);
        else
            skipBodyResolved(program);
        // After an error the cursor may stand anywhere, so no else is looked for. At the end of
        // the tokens there may be no next one.
        const QvTokenClass *next = program.hasError() ? nullptr : program.peekToken();
        if (next == nullptr || next->type != kElse)
            return;
        program.nextToken();
        if (condition)
            skipBodyResolved(program);
        else
            executeStatement(scratch.get(), program, Wanted::Dropped);
    });
}

// Evaluates the condition, runs the body, then jumps back to the condition. When it gives 0 the
// cursor stands at the body, which is skipped to leave the loop.
void InterpreterW::runWhile(QvProgramStore &program)
{
    scriptCatchSite(u"2011041271", [&] {
        const uint32_t start = program.getCursor();
        int32_t condition = evaluateToInt(program);
        // The body found once, as a for loop's (the condition stays the general way's).
        LoopParts parts;
        std::optional<PooledValue> scratch;
        if (!program.hasError() && condition != 0) {
            // The cursor is at the body here, as findLoopParts needs. The two zeros say that there
            // is no step and no condition to plan. A loop whose first condition is 0 never gets
            // this far.
            findLoopParts(parts, program, 0, 0);
            if (parts.body != nullptr)
                scratch.emplace(*this);
        }
        while (!program.hasError() && condition != 0) {
            // The found parts hold only for a body at bodyStart, so a condition that left the
            // cursor elsewhere sends the round the general way.
            if (parts.body != nullptr && program.getCursor() == parts.bodyStart &&
                !program.returnExecuted())
                runLoopBody(parts, program, scratch->get());
            else
                runLoopBody(program);
            // A stop leaves the cursor behind the body just run, with no further look at the
            // condition.
            if (program.hasError() || stopRequested(program))
                return;
            program.jumpTo(start);
            if (!runLoopCondition(program, condition))
                condition = evaluateToInt(program);
        }
        if (!program.hasError())
            program.skipBody();
    });
}

// Runs the body at least once and returns the last condition read. Conditions of 1, 1 and 0 make
// three rounds and return 0; a return in the first round also gives 0, the starting value.
int32_t InterpreterW::runDoWhile(QvProgramStore &program)
{
    return scriptCatchSite(u"2011041235", [&] {
        const uint32_t start = program.getCursor();
        int32_t condition = 0;
        for (;;) {
            runLoopBody(program);
            // A return in the body ends the loop: its condition is never read.
            if (program.hasError() || program.returnExecuted())
                break;
            const QvTokenClass *keyword = program.nextToken();
            if (keyword == nullptr) {
                program.reportNoMoreTokens(nullptr);
                break;
            }
            if (keyword->view() != u"while") {
                program.reportMisplaced(98081701,
                                        u"found token '%s' where while expected in do/while loop",
                                        keyword->view(), 2);
                break;
            }
            condition = evaluateToInt(program);
            if (program.hasError() || condition == 0 || stopRequested(program))
                break;
            program.jumpTo(start);
        }
        return condition;
    });
}

// Runs the step at the cursor without the evaluator. False means that the cursor and the
// variable's value are unchanged, so the caller can run the same tokens the general way.
bool InterpreterW::runLoopStep(QvProgramStore &program)
{
    // executeExpressionStatement's shortcut for "$name++" and "$name--".
    const uint32_t at = program.getCursor();
    QvTokenClass *first = at < program.getCount() ? program.tokenAt(at) : nullptr;
    if (first == nullptr || first->shortcut != kShortcutStep || program.returnExecuted() ||
        program.hasError())
        return false;
    const QvTokenClass::AuxDataClass &plan = *first->aux;
    QvTokenClass &name = *plan.shortcutName;
    // The general way creates a plain variable it names, so this does too.
    VariableStoreWithName &variable = *m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (!variable.isInteger())
        return false;
    // Adding ~0u in unsigned arithmetic subtracts one: 5 + 4294967295 wraps to 4. The same
    // arithmetic lets 2147483647 step up to -2147483648 without signed overflow, which would be
    // undefined.
    variable.setInt(int32_t(uint32_t(variable.getInt()) +
                            (plan.shortcutOperator == kIncrement ? 1u : ~0u)));
    program.setCursor(at + plan.shortcutLength);
    program.acceptSemicolon();
    return true;
}

// Compares an integer variable with a literal at the cursor. The cursor moves past the comparison
// only on success; after false it still stands at the condition, ready for evaluateToInt.
bool InterpreterW::runLoopCondition(QvProgramStore &program, int32_t &value)
{
    // evaluateToInt's shortcut for "$name < 10" and the like.
    const uint32_t at = program.getCursor();
    QvTokenClass *first = at < program.getCount() ? program.tokenAt(at) : nullptr;
    if (first == nullptr || first->shortcut != kShortcutCompareLiteral ||
        program.returnExecuted() || program.hasError())
        return false;
    const QvTokenClass::AuxDataClass &plan = *first->aux;
    QvTokenClass &name = *plan.shortcutName;
    const VariableStoreWithName &variable =
        *m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (!variable.isInteger() || !integerOperation(plan.shortcutOperator, variable.getInt(),
                                                   plan.shortcutRight->value, value))
        return false;
    program.setCursor(at + plan.shortcutLength);
    return true;
}

// Expects the cursor at the loop's body. The arguments are the token indices where step and
// condition begin, 0 meaning none. A part that fits no quick shape is left unset, and the loop
// then runs just that part another way.
void InterpreterW::findLoopParts(LoopParts &parts, QvProgramStore &program, uint32_t step,
                                 uint32_t condition)
{
    // The shapes are planned here as the shortcuts would plan them on their first run.
    const uint32_t count = program.getCount();
    const auto planned = [&](uint32_t at) -> QvTokenClass * {
        if (at == 0 || at >= count)
            return nullptr;
        QvTokenClass &first = *program.tokenAt(at);
        if (first.shortcut == kShortcutUnknown)
            planShortcut(program, at);
        return first.aux != nullptr ? &first : nullptr;
    };
    parts.bodyStart = program.getCursor();
    parts.body = plainBlockAt(program);
    if (parts.body != nullptr) {
        // Prepared here as runBlock would prepare it on its first run.
        const QvTokenClass::AuxDataClass *block = preparedBlock(program, parts.bodyStart);
        // The list is taken only if its last statement ends right at the "}". With the "}" at 20,
        // a last next of 20 is accepted, while 15 would leave tokens that no entry covers; such a
        // body goes through runBlock.
        if (block != nullptr && block->preparedStatements.back().next == uint32_t(parts.body->value))
            parts.prepared = block;
        // Every round starts at the loop's depth and frame, so the room is the same for all.
        parts.quickRounds =
            parts.prepared != nullptr && block->blockQuick != 0 && quickRoundRoom(*block);
        // Where the layered way leaves the cursor after a round: past the "}" and a ";"
        // after it (tokens only, nothing else is read there).
        const uint32_t close = uint32_t(parts.body->value);
        // With the "}" at 20 this is 21, or 22 when token 21 is a ";".
        parts.afterBody = close + 1;
        if (parts.afterBody < count && program.tokenAt(parts.afterBody)->type == kSemicolon)
            ++parts.afterBody;
    }
    if (const QvTokenClass *first = planned(step); first != nullptr && first->shortcut == kShortcutStep) {
        parts.stepName = first->aux->shortcutName;
        parts.stepDelta = first->aux->shortcutOperator == kIncrement ? 1u : ~0u;
    }
    if (const QvTokenClass *first = planned(condition);
        first != nullptr && (first->shortcut == kShortcutCompareLiteral ||
                             first->shortcut == kShortcutCompareVariable)) {
        parts.condition = first->aux.get();
        parts.conditionShape = first->shortcut;
    }
}

// Unlike the overload that reads at the cursor, this one neither needs nor moves it, so runFor can
// step without jumping to the step's tokens.
inline bool InterpreterW::runLoopStep(const LoopParts &parts, QvProgramStore &program)
{
    // runLoopStep's work; the loop has stopped already after an error.
    if (parts.stepName == nullptr || program.returnExecuted())
        return false;
    QvTokenClass &name = *parts.stepName;
    VariableStoreWithName &variable = *m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (!variable.isInteger())
        return false;
    variable.setInt(int32_t(uint32_t(variable.getInt()) + parts.stepDelta));
    return true;
}

// Leaves the cursor alone; runFor moves it to the body afterwards. False sends the caller to the
// condition's own tokens.
inline bool InterpreterW::runLoopCondition(const LoopParts &parts, QvProgramStore &program,
                                           int32_t &value)
{
    // The condition's shortcut as evaluateToInt runs it.
    if (parts.condition == nullptr || program.returnExecuted())
        return false;
    const QvTokenClass::AuxDataClass &plan = *parts.condition;
    QvTokenClass &name = *plan.shortcutName;
    const VariableStoreWithName &variable =
        *m_globals.findOrCreateRemembered(name, name.aux->variable);
    if (!variable.isInteger())
        return false;
    int32_t right = plan.shortcutRight->value;
    if (parts.conditionShape == kShortcutCompareVariable) {
        QvTokenClass &rightName = *plan.shortcutRight;
        // The right variable is only looked up, not created as the left one is. If it is missing
        // or holds no integer, the general way decides. For "$i < $n" with 3 and 10, the operation
        // gets 3 and 10.
        const VariableStoreWithName *other =
            m_globals.findRemembered(rightName, rightName.aux->variable);
        if (other == nullptr || !other->isInteger())
            return false;
        right = other->getInt();
    }
    return integerOperation(plan.shortcutOperator, variable.getInt(), right, value);
}

inline void InterpreterW::runLoopBody(const LoopParts &parts, QvProgramStore &program,
                                      VariableStore &scratch)
{
    // A quick round needs none of the layers. Where one of its statements cannot run
    // quick, the layered way goes on from that statement: the ones before it raised
    // nothing and left nothing in the scratch value, as they would have inside them.
    if (!parts.quickRounds) {
        runLayeredRound(parts, program, scratch, nullptr);
        return;
    }
    // A null result means the round was completed. Otherwise it is the statement to go on from, so
    // the earlier ones must not be run again.
    const PreparedStatement *from = runQuickRound(program, *parts.prepared);
    if (from == nullptr)
        program.setCursor(parts.afterBody);
    else
        runLayeredRound(parts, program, scratch, from);
}

// Runs one round of a plain block, from its first statement or, after a quick round broke off,
// from the given one. A from pointer must belong to the list in parts.prepared, since it is
// compared with that list's end.
void InterpreterW::runLayeredRound(const LoopParts &parts, QvProgramStore &program,
                                   VariableStore &scratch, const PreparedStatement *from)
{
    // The layers of runLoopBody and runPlainBlock: the same catch sites, nesting count
    // and checks.
    scriptCatchSiteInline(u"2011041180", [&]() __attribute__((always_inline)) {
        // The same scratch value serves all rounds, so what the last one left has to go first.
        setUndefinedValue(scratch);
        scriptCatchSiteInline(u"2012051810", [&]() __attribute__((always_inline)) {
            // This return leaves the catch site's function, so a body nested too deeply is not
            // entered and the ";" after it is not read.
            if (nestsTooDeeply()) {
                program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
                return;
            }
            {
                // Counts the body as one level until the end of this scope, and gives the level
                // back when an exception passes through too.
                const CountedLevel level(m_depth);
                try {
                    scriptCatchSiteInline(u"2012051807", [&]() __attribute__((always_inline)) {
                        // One past bodyStart is the first token after the "{", where runBlock
                        // expects the cursor.
                        program.setCursor(from != nullptr ? from->at : parts.bodyStart + 1);
                        if (parts.prepared == nullptr) {
                            runBlock(scratch, program, Wanted::Dropped, *parts.body);
                            return;
                        }
                        // runBlock's first loop; where a statement has to run the
                        // general way, runBlock goes on from there.
                        const std::vector<PreparedStatement> &list =
                            parts.prepared->preparedStatements;
                        const PreparedStatement *statement =
                            from != nullptr ? from : list.data();
                        const PreparedStatement *const end = list.data() + list.size();
                        while (statement != end && program.getCursor() == statement->at &&
                               !program.hasError() && !program.returnExecuted() &&
                               runPreparedStatement(scratch, program, Wanted::Dropped,
                                                    *statement, *parts.prepared))
                            ++statement;
                        const uint32_t close = uint32_t(parts.body->value);
                        // The cursor is before the "}" when a statement declined to run prepared;
                        // runBlock then does the rest from there. In the other cases, including an
                        // error or a return, the cursor goes past the "}" as runBlock would leave
                        // it.
                        if (program.getCursor() < close && !program.hasError() &&
                            !program.returnExecuted())
                            runBlock(scratch, program, Wanted::Dropped, *parts.body);
                        else
                            program.jumpTo(close + 1);
                    });
                } catch (const ScriptNestingError &) {
                    program.recordError(ScriptGuards::kValueNestingCode,
                                        ScriptGuards::kValueNestingText);
                } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                    // Recorded where it was raised.
                }
            }
            program.acceptSemicolon();
        });
    });
}

// Reads the head once to find where condition, step and body start, then jumps between them. For
// "$i = 0; $i < 3; $i++" the body runs with 0, 1 and 2; the step then makes 3, the condition gives
// 0 and the body is skipped.
void InterpreterW::runFor(QvProgramStore &program)
{
    scriptCatchSite(u"2011041237", [&] {
        constexpr std::u16string_view kSuffix = u" for for loop";
        if (!program.expectLeftParenthesis(kSuffix))
            return;
        // An empty initialisation is just its ";", which this test consumes.
        if (!program.acceptSemicolon())
            executeExpressionStatement(program); // the initialisation and its ";"
        if (program.hasError())
            return;
        const uint32_t conditionStart = program.getCursor();
        int32_t condition = evaluateToInt(program);
        if (program.hasError() || !program.expectSemicolon(kSuffix))
            return;
        // A ")" right here means there is no step; stepStart then holds the body's index and is
        // not used as a step.
        const bool hasStep = !program.acceptRightParenthesis();
        const uint32_t stepStart = program.getCursor();
        // The step is only passed over now, since it must first run after the first round.
        if (hasStep)
            program.skipToClosing(u')', u'(');
        if (program.hasError())
            return;
        const uint32_t bodyStart = program.getCursor();
        // The body is skipped without being planned, as it will not run.
        if (condition == 0) {
            program.skipBody();
            return;
        }
        LoopParts parts;
        findLoopParts(parts, program, hasStep ? stepStart : 0, conditionStart);
        // One scratch value for the body's rounds instead of one taken each round.
        std::optional<PooledValue> scratch;
        if (parts.body != nullptr)
            scratch.emplace(*this);
        while (condition != 0) {
            if (parts.body != nullptr && !program.returnExecuted())
                runLoopBody(parts, program, scratch->get());
            else
                runLoopBody(program);
            if (program.hasError() || stopRequested(program))
                return;
            // Three ways in order of cost: the planned step, the shortcut read at the cursor, and
            // the full expression. The jump is needed only for the last two, as the planned step
            // reads no tokens.
            if (hasStep && !runLoopStep(parts, program)) {
                program.jumpTo(stepStart);
                if (!runLoopStep(program))
                    executeExpressionStatement(program);
                if (program.hasError())
                    return;
            }
            // The condition has to come after the step, as it tests the changed variable. It falls
            // back in the same order as the step.
            if (!runLoopCondition(parts, program, condition)) {
                program.jumpTo(conditionStart);
                if (!runLoopCondition(program, condition))
                    condition = evaluateToInt(program);
                if (program.hasError())
                    return;
            }
            // Needed when the condition has become 0 too: the loop then ends and skipBody below
            // starts from here.
            program.jumpTo(bodyStart);
        }
        program.skipBody();
    });
}
