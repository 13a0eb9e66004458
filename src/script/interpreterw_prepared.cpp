#include "script/interpreterw.h"

#include "script/builtincatalogue.h"
#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/tokentypes.h"

#include <algorithm>

using QvToken::QvTokenClass;
using namespace TokenType;

// A block's statements are looked at once, on the block's first run, and kept on its
// "{": what each statement is (an integer step or assignment, a literal, a return or
// an if with a prepared expression), where its parts start and where it ends. The
// statement loop then runs them without finding that out again, through the same
// catch sites, nesting count, cursor positions and checks as the general way, so
// values, errors and their source contexts stay the same. Anything else, and every
// statement after it, runs the general way.
//
// A called function with one definition whose body is a plain block is entered
// directly, without looking for further definitions and reading its "()" again.

namespace {

// Kinds of prepared statements.
constexpr uint8_t kPreparedShortcut = 1; // "$i++;", "$n = <integer expression>;"
constexpr uint8_t kPreparedLiteral = 2;  // an integer or string literal alone: "0;"
constexpr uint8_t kPreparedReturn = 3;   // "return <expression with a shortcut>;"
constexpr uint8_t kPreparedIf = 4;       // "if (<expression with a shortcut>) ..."
constexpr uint8_t kPreparedAppend = 5;   // "$v = $v + \"text\";"
constexpr uint8_t kPreparedPieces = 6;   // "$v += \"item \" + $i + \";\";"
constexpr uint8_t kPreparedIntegerCall = 7; // "$n += isDefined('v');"
constexpr int kMaxPieces = 8;

// Whether evaluateSuffixes would read anything at the cursor: a call, a method or an
// operator continuing the value.
inline __attribute__((always_inline)) bool continuesValueAt(const QvTokenClass *token)
{
    return token != nullptr && (token->type == kOpenParenthesis || token->type == kMethodDot ||
                                (token->flags & QvTokenClass::kBinaryOperator) != 0);
}
inline __attribute__((always_inline)) bool continuesValue(const QvProgramStore &program)
{
    return continuesValueAt(program.peekToken());
}

// Past a prepared return or if: whether a value continues at the cursor, unless it
// stands where the statement's end was looked at once.
inline __attribute__((always_inline)) bool
continuesAfter(const QvProgramStore &program,
               const QvTokenClass::AuxDataClass::PreparedStatement &statement)
{
    return (statement.endKind == 0 || program.getCursor() != statement.endAt) &&
           continuesValue(program);
}
// acceptSemicolon after such a statement.
inline __attribute__((always_inline)) void
acceptSemicolonAfter(QvProgramStore &program,
                     const QvTokenClass::AuxDataClass::PreparedStatement &statement)
{
    if (statement.endKind == 0 || program.getCursor() != statement.endAt)
        program.acceptSemicolon();
    else if (statement.endKind == 2 && !program.hasError())
        program.setCursor(statement.endAt + 1);
}

bool isSemicolon(const QvProgramStore &program, uint32_t at)
{
    return at < program.getCount() && program.tokenAt(at)->type == kSemicolon;
}

// "$v = $v + <piece>;" before the token `close`, the piece a string literal or a
// plain variable: fills in the statement's target, self and piece and its end.
bool isAppendToItself(QvProgramStore &program, uint32_t at, uint32_t close,
                      QvTokenClass::AuxDataClass::PreparedStatement &statement)
{
    const auto type = [&](uint32_t index) { return index < close ? program.tokenAt(index)->type : -1; };
    const auto plainName = [&](uint32_t index) {
        const QvTokenClass *token = index < close ? program.tokenAt(index) : nullptr;
        return token != nullptr && token->type != kOpenParenthesis && !token->isStringLiteral();
    };
    if (type(at) != kMarkerAssign || !plainName(at + 1) || type(at + 2) != kAssign ||
        (type(at + 3) != kMarker && type(at + 3) != kMarkerRead) || !plainName(at + 4) ||
        type(at + 5) != kPlus)
        return false;
    const QvTokenClass &plus = *program.tokenAt(at + 5);
    if ((plus.flags & QvTokenClass::kBinaryOperator) == 0 ||
        (plus.flags & QvTokenClass::kOperandInSubToken) != 0)
        return false;
    uint32_t next = 0;
    QvTokenClass *piece = nullptr;
    if (type(at + 6) == kStringLiteral && type(at + 7) == kSemicolon) {
        piece = program.tokenAt(at + 6);
        next = at + 8;
    } else if ((type(at + 6) == kMarker || type(at + 6) == kMarkerRead) && plainName(at + 7) &&
               type(at + 8) == kSemicolon) {
        piece = program.tokenAt(at + 7);
        piece->makeAux();
        next = at + 9;
    } else {
        return false;
    }
    statement.target = program.tokenAt(at + 1);
    statement.target->makeAux();
    statement.self = program.tokenAt(at + 4);
    statement.self->makeAux();
    statement.sameName = statement.self->view() == statement.target->view() ? 1 : 0;
    statement.piece = piece;
    statement.next = next;
    return true;
}

// StrStoreW::append for a literal's text; one unit is appended as a character, which
// gives the same text without the general copy.
inline void appendPiece(StrStoreW &text, std::u16string_view piece)
{
    if (piece.size() == 1)
        text.appendChar(piece[0]);
    else
        text.append(piece);
}

// Whether the value steps join operands with "+" only, as the general evaluator reads
// "a + b + c": every operand into its own slot, then the operators from the right.
// The number of operands; 0 when the steps are anything else.
int joinedPieces(const std::vector<QvTokenClass::AuxDataClass::ValueStep> &steps)
{
    const int count = int(steps.size() + 1) / 2;
    if (count < 1 || count > kMaxPieces || steps.size() != size_t(2 * count - 1))
        return 0;
    for (int index = 0; index < count; ++index) {
        const auto &step = steps[size_t(index)];
        if (step.slot != index || (step.kind != kValueInteger && step.kind != kValueString &&
                                   step.kind != kValueRead && step.kind != kValueVariable))
            return 0;
    }
    for (int index = count; index < 2 * count - 1; ++index) {
        const auto &step = steps[size_t(index)];
        if (step.kind != kValueApply || step.slot != 2 * count - 2 - index ||
            step.token == nullptr || step.token->type != kPlus)
            return 0;
    }
    return count;
}

} // namespace

const QvTokenClass::AuxDataClass *InterpreterW::preparedBlock(QvProgramStore &program,
                                                              uint32_t open)
{
    QvTokenClass &brace = *program.tokenAt(open);
    QvTokenClass::AuxDataClass &aux = brace.makeAux();
    if (aux.blockPrepared != 0)
        return aux.preparedStatements.empty() ? nullptr : &aux;
    aux.blockPrepared = 1;
    if ((brace.flags & QvTokenClass::kMatchedOpen) == 0 || brace.value < 0 ||
        uint32_t(brace.value) >= program.getCount())
        return nullptr;
    const uint32_t close = uint32_t(brace.value);
    const uint32_t count = program.getCount();
    // The end of the expression starting at the token (planned here when it was not
    // yet): 0 when it has no shortcut.
    const auto expressionEnd = [&](uint32_t at) -> uint32_t {
        if (at >= close)
            return 0;
        QvTokenClass &first = *program.tokenAt(at);
        if (first.shortcut == kShortcutUnknown)
            planShortcut(program, at);
        if (first.shortcut == kShortcutNone || first.aux == nullptr)
            return 0;
        const uint32_t end =
            first.shortcut == kShortcutValue ? first.aux->valueEnd : at + first.aux->shortcutLength;
        return end < count ? end : 0;
    };
    // The quick form of the expression at the token, when its integer form has one.
    const auto quickOf = [&](const QvTokenClass &first, QuickInteger &quick) {
        if ((first.shortcut == kShortcutInteger || first.shortcut == kShortcutAssignInteger) &&
            first.aux != nullptr)
            quickIntegerOf(*first.aux, quick);
    };
    // A statement that changes only an integer variable ("$i++;", "$n = $n - 1;") or
    // a return with an expression that has a shortcut: its kind and end.
    const auto simpleStatement = [&](uint32_t at, PreparedStatement &statement) {
        QvTokenClass &first = *program.tokenAt(at);
        statement.at = at;
        statement.token = &first;
        const uint32_t end = expressionEnd(at);
        if (end != 0 && isSemicolon(program, end) &&
            (first.shortcut == kShortcutStep || first.shortcut == kShortcutAssignInteger)) {
            statement.kind = kPreparedShortcut;
            statement.next = end + 1;
            statement.target = first.aux->shortcutName;
            quickOf(first, statement.quick);
            return true;
        }
        if (first.shortcut != kShortcutNone || first.type != kReturn || at + 1 >= close)
            return false;
        const uint32_t valueEnd = expressionEnd(at + 1);
        if (valueEnd == 0 || !isSemicolon(program, valueEnd))
            return false;
        statement.kind = kPreparedReturn;
        statement.next = valueEnd + 1;
        statement.endAt = valueEnd;
        statement.endKind = 2;
        statement.token = program.tokenAt(at + 1);
        quickOf(*statement.token, statement.quick);
        return true;
    };
    // An if's branch at the token: its prepared form (-1: none), and where it ends
    // (0: not known).
    const auto branch = [&](uint32_t at, int32_t &index) -> uint32_t {
        index = -1;
        if (at >= close)
            return 0;
        PreparedStatement statement;
        if (simpleStatement(at, statement)) {
            index = int32_t(aux.preparedBranches.size());
            aux.preparedBranches.push_back(statement);
            return statement.next;
        }
        const QvTokenClass &first = *program.tokenAt(at);
        if (first.type == kOpenBrace && (first.flags & QvTokenClass::kMatchedOpen) != 0 &&
            first.value > int32_t(at) && uint32_t(first.value) < close)
            return uint32_t(first.value) + 1;
        return 0;
    };
    std::vector<PreparedStatement> &statements = aux.preparedStatements;
    uint32_t at = open + 1;
    while (at < close) {
        QvTokenClass &first = *program.tokenAt(at);
        if (first.shortcut == kShortcutUnknown)
            planShortcut(program, at);
        PreparedStatement statement;
        if ((first.type == kIntegerLiteral || first.type == kStringLiteral) &&
            isSemicolon(program, at + 1)) {
            statement.kind = kPreparedLiteral;
            statement.at = at;
            statement.token = &first;
            statement.next = at + 2;
        } else if (simpleStatement(at, statement)) {
            // kind, end and forms set; an integer form of "$v = $v + $w;" may
            // append instead when the two hold texts.
            if (statement.kind == kPreparedShortcut) {
                PreparedStatement append;
                if (isAppendToItself(program, at, close, append) && append.next == statement.next) {
                    statement.self = append.self;
                    statement.piece = append.piece;
                    statement.sameName = append.sameName;
                }
            }
        } else if (isAppendToItself(program, at, close, statement)) {
            statement.kind = kPreparedAppend;
            statement.at = at;
            statement.token = &first;
        } else if (const uint32_t callEnd =
                       first.shortcut == kShortcutCompound && first.aux != nullptr
                           ? integerCallEnd(program, at + first.aux->shortcutLength, close)
                           : 0;
                   callEnd != 0) {
            statement.kind = kPreparedIntegerCall;
            statement.at = at;
            statement.token = program.tokenAt(at + first.aux->shortcutLength);
            statement.builtin = BuiltinCatalogue::find(statement.token->type);
            statement.target = first.aux->shortcutName;
            statement.next = callEnd + 1;
        } else if (first.shortcut == kShortcutCompound && first.aux != nullptr &&
                   first.aux->shortcutOperator == kPlus) {
            // "$v += <pieces>;"
            const uint32_t right = at + first.aux->shortcutLength;
            const uint32_t end = expressionEnd(right);
            if (end == 0 || !isSemicolon(program, end) ||
                program.tokenAt(right)->shortcut != kShortcutValue)
                break;
            QvTokenClass &expression = *program.tokenAt(right);
            const int pieces = joinedPieces(expression.aux->valueSteps);
            if (pieces == 0)
                break;
            for (int index = 0; index < pieces; ++index)
                expression.aux->valueSteps[size_t(index)].token->makeAux();
            statement.kind = kPreparedPieces;
            statement.at = at;
            statement.token = &expression;
            statement.target = first.aux->shortcutName;
            statement.pieces = uint8_t(pieces);
            statement.next = end + 1;
        } else if (first.shortcut == kShortcutNone && first.type == kIf) {
            const uint32_t condition = expressionEnd(at + 1);
            if (condition == 0 || condition >= close)
                break;
            statement.kind = kPreparedIf;
            statement.at = at;
            statement.token = program.tokenAt(at + 1);
            quickOf(*statement.token, statement.quick);
            statement.thenAt = condition;
            uint32_t end = branch(condition, statement.thenIndex);
            if (end != 0 && end < close && program.tokenAt(end)->type == kElse) {
                statement.elseAt = end + 1;
                end = branch(end + 1, statement.elseIndex);
            }
            statement.next = end;
            if (end != 0 && end < count) {
                statement.endAt = end;
                statement.endKind = continuesValueAt(program.tokenAt(end)) ? 0
                                    : isSemicolon(program, end)            ? 2
                                                                           : 1;
            }
        } else {
            break;
        }
        statements.push_back(statement);
        if (statement.next == 0)
            break;
        at = statement.next;
    }
    statements.shrink_to_fit();
    aux.preparedBranches.shrink_to_fit();
    if (statements.empty())
        return nullptr;
    bool whole = statements.back().next == close;
    for (size_t index = 0; index < statements.size(); ++index) {
        PreparedStatement &statement = statements[index];
        const PreparedStatement *then = statement.kind == kPreparedIf && statement.thenIndex >= 0
                                            ? &aux.preparedBranches[size_t(statement.thenIndex)]
                                            : nullptr;
        statement.guard = then != nullptr && statement.quick.kind != 0 && statement.elseAt == 0 &&
                                  statement.endKind == 1 && then->kind == kPreparedReturn &&
                                  then->quick.kind != 0 && then->next == statement.next
                              ? 1
                              : 0;
        const bool pure = statement.kind == kPreparedShortcut ||
                          statement.kind == kPreparedLiteral || statement.guard != 0;
        if (index == 0)
            aux.blockPure = pure ? 1 : 0;
        whole = whole && pure;
    }
    if (whole)
        aux.blockPure = 2;
    markQuickBlock(aux, close);
    return &aux;
}

int InterpreterW::quickLevels(const PreparedStatement &statement,
                              const QvTokenClass::AuxDataClass &block)
{
    // Levels below the statement's own, as runPreparedStatement, runPreparedIf and
    // runPreparedBranch count them and look at them: an if is checked for
    // kPreparedLevels, and its condition and branch run one level deeper.
    const auto integerLevels = [](const PreparedStatement &integer) {
        if (integer.kind != kPreparedShortcut)
            return -1;
        if (integer.token->shortcut == kShortcutStep)
            return 0; // runs without looking at the limits
        return integer.quick.kind != 0 ? int(integer.quick.depth) : -1;
    };
    if (statement.kind != kPreparedIf)
        return integerLevels(statement);
    // The branches' ends as read once, so that the skipped one is known to end where the
    // running one would leave the cursor; nothing after the if continues a value or is
    // a ";" read with it.
    if (statement.quick.kind == 0 || statement.endKind != 1 || statement.thenIndex < 0)
        return -1;
    const PreparedStatement &then = block.preparedBranches[size_t(statement.thenIndex)];
    int levels = std::max(kPreparedLevels, 1 + int(statement.quick.depth));
    const int thenLevels = integerLevels(then);
    if (thenLevels < 0)
        return -1;
    levels = std::max(levels, 1 + thenLevels);
    if (statement.elseAt == 0)
        return then.next == statement.next ? levels : -1;
    if (then.next + 1 != statement.elseAt || statement.elseIndex < 0)
        return -1;
    const PreparedStatement &other = block.preparedBranches[size_t(statement.elseIndex)];
    const int elseLevels = integerLevels(other);
    if (elseLevels < 0 || other.next != statement.next)
        return -1;
    return std::max(levels, 1 + elseLevels);
}

void InterpreterW::markQuickBlock(QvTokenClass::AuxDataClass &block, uint32_t close)
{
    const std::vector<PreparedStatement> &statements = block.preparedStatements;
    if (statements.empty() || statements.back().next != close)
        return;
    int levels = 0;
    for (const PreparedStatement &statement : statements) {
        const int own = quickLevels(statement, block);
        if (own < 0)
            return;
        levels = std::max(levels, own);
    }
    block.blockQuick = 1;
    block.blockQuickLevels = uint32_t(levels);
}

bool InterpreterW::quickRoundRoom(const QvTokenClass::AuxDataClass &block) const
{
    // The layered way runs the statements one level below the loop's (a block is one
    // evaluation), in frames a little deeper than this one: a reserve twice the
    // prepared statements' own leaves room for those frames many times over.
    if (m_depth + 1 + int(block.blockQuickLevels) >= ScriptGuards::kMaxEvaluationDepth)
        return false;
    return m_stackLimit == nullptr || static_cast<const char *>(__builtin_frame_address(0)) >=
                                          m_stackLimit + 2 * kPreparedStackReserve;
}

bool InterpreterW::runPlannedCall(VariableStore &result, QvProgramStore &program,
                                  QvTokenClass &name, uint32_t after)
{
    // callUserFunction's checks, with what it found at this call before.
    QvTokenClass::AuxDataClass *aux = name.aux.get();
    if (aux == nullptr || m_program == nullptr || aux->functionBody == 0 ||
        aux->functionProgram != m_program->getLoadId() || m_depth < 1 || program.hasError() ||
        m_program->returnExecuted())
        return false;
    const uint32_t body = aux->functionBody;
    if (aux->functionBlock == nullptr) {
        // Known once the body ran the first time.
        const QvTokenClass::AuxDataClass *block = m_program->tokenAt(body)->aux.get();
        if (block == nullptr || block->blockPrepared == 0)
            return false;
        aux->functionBlock = block;
    }
    const QvTokenClass::AuxDataClass &block = *aux->functionBlock;
    scriptCatchSite(u"2011041239", [&] {
        if (block.blockPure == 0 || !runPureCall(result, *program.getErrors(), body, block))
            runDirectCall(result, *program.getErrors(), body, 0, &block);
    });
    // The "()" after the name, which the plan found there.
    program.setCursor(after);
    return true;
}

bool InterpreterW::runPreparedBody(VariableStore &result, QvProgramStore &program,
                                   const QvTokenClass::AuxDataClass &block)
{
    // runBlock's first loop for a function's body, whose "{" was looked at before,
    // from the statement at the cursor.
    const PreparedStatement *statement = block.preparedStatements.data();
    const PreparedStatement *const end = statement + block.preparedStatements.size();
    while (statement != end && statement->at != program.getCursor())
        ++statement;
    if (statement == end)
        return false;
    while (statement != end && program.getCursor() == statement->at && !program.hasError() &&
           !program.returnExecuted() &&
           runPreparedStatement(result, program, Wanted::No, *statement, block))
        ++statement;
    // What runBlock would do after them: nothing once the body returned or failed.
    return program.hasError() || program.returnExecuted();
}

bool InterpreterW::runPureCall(VariableStore &result, ErrorStoreW &errors, uint32_t body,
                               const QvTokenClass::AuxDataClass &block)
{
    // runDirectCall and runBlock for the statements at the start of a body that only
    // compute integers, are literals or are guards ("if ($n < 2) return $n;"):
    // nothing in them records an error, and a guard's return only gives the call its
    // value, so the call scope, the catch sites and the statement loop have nothing to
    // do. From the first statement that is none of these, or whose quick forms cannot
    // run (a variable that is not an integer, nesting close to the limits), the body
    // goes on the general way. So does a call whose entry has to look at a stop request.
    QvProgramStore &program = *m_program;
    if (stopCheckDue())
        return false;
    const uint32_t cursor = program.getCursor();
    uint32_t resumeAt = 0;
    {
        const CountedLevel level(m_depth);
        if (!preparedRoom())
            return false;
        setUndefinedValue(result);
        for (const PreparedStatement &statement : block.preparedStatements) {
            if (statement.kind == kPreparedLiteral) {
                if (statement.token->type == kIntegerLiteral)
                    result.setInt(statement.token->value);
                else
                    result.setString(statement.token->view());
                continue;
            }
            if (statement.kind == kPreparedShortcut &&
                runPreparedInteger(&result, program, statement))
                continue;
            if (statement.guard == 0) {
                resumeAt = statement.at;
                break;
            }
            // runPreparedStatement, runPreparedIf and runPreparedBranch for the guard:
            // the condition one level deeper, the return two, each where the room
            // for it was made sure of.
            const CountedLevel ifLevel(m_depth);
            int32_t condition = 0;
            if (!runQuickInteger(statement.quick, condition)) {
                resumeAt = statement.at;
                break;
            }
            if (condition == 0)
                continue;
            if (!preparedRoom()) {
                resumeAt = statement.at;
                break;
            }
            const CountedLevel returnLevel(m_depth);
            int32_t value = 0;
            if (!runQuickInteger(block.preparedBranches[size_t(statement.thenIndex)].quick,
                                 value)) {
                resumeAt = statement.at;
                break;
            }
            result.setInt(value);
            program.jumpTo(cursor);
            return true;
        }
        if (resumeAt == 0 && block.blockPure != 2)
            resumeAt = block.preparedStatements.back().next;
    }
    program.jumpTo(cursor);
    if (resumeAt != 0)
        runDirectCall(result, errors, body, resumeAt, &block);
    return true;
}

inline __attribute__((always_inline)) bool InterpreterW::runQuickInteger(const QuickInteger &quick,
                                                                         int32_t &value)
{
    // runIntegerSteps' limits.
    if (m_depth + int(quick.depth) >= ScriptGuards::kMaxEvaluationDepth)
        return false;
    if (m_stackLimit != nullptr && static_cast<const char *>(__builtin_frame_address(0)) <
                                       m_stackLimit + kPreparedStackReserve)
        return false;
    return quickIntegerValue(quick, value);
}

inline __attribute__((always_inline)) bool
InterpreterW::quickIntegerValue(const QuickInteger &quick, int32_t &value)
{
    // The variables are read in the order the steps read them.
    int32_t left = 0;
    if (quick.kind == 4) {
        const VariableStoreWithName *variable =
            m_globals.findRemembered(*quick.name2, quick.name2->aux->variable);
        if (variable == nullptr || !variable->isInteger())
            return false;
        left = variable->getInt();
    }
    const VariableStoreWithName *variable =
        m_globals.findRemembered(*quick.name, quick.name->aux->variable);
    if (variable == nullptr || !variable->isInteger())
        return false;
    if (quick.kind == 1) {
        value = variable->getInt();
        return true;
    }
    int32_t first = 0;
    if (!integerOperation(quick.op, variable->getInt(), quick.literal, first))
        return false;
    switch (quick.kind) {
    case 2:
        value = first;
        return true;
    case 3:
        return integerOperation(quick.op2, first, quick.literal2, value);
    default:
        return integerOperation(quick.op2, left, first, value);
    }
}

inline __attribute__((always_inline)) bool
InterpreterW::runPreparedInteger(VariableStore *result, QvProgramStore &program,
                                 const PreparedStatement &statement, Room room)
{
    // As the statement loop runs the shortcut, the commonest forms read here.
    const QvTokenClass &first = *statement.token;
    if (first.shortcut == kShortcutStep) {
        // The general way creates the variable it names, so this does too.
        VariableStoreWithName &target =
            *m_globals.findOrCreateRemembered(*statement.target, statement.target->aux->variable);
        if (!target.isInteger())
            return false;
        target.setInt(int32_t(uint32_t(target.getInt()) +
                              (first.aux->shortcutOperator == kIncrement ? 1u : ~0u)));
        program.setCursor(statement.next);
        return true;
    }
    if (statement.quick.kind == 0)
        return false;
    // The variable is made before its value is computed.
    VariableStoreWithName &target =
        *m_globals.findOrCreateRemembered(*statement.target, statement.target->aux->variable);
    int32_t value = 0;
    if (!(room == Room::Known ? quickIntegerValue(statement.quick, value)
                              : runQuickInteger(statement.quick, value)))
        return false;
    target.setInt(value);
    if (result != nullptr)
        result->setInt(value);
    program.setCursor(statement.next);
    return true;
}

bool InterpreterW::runPreparedStatement(VariableStore &result, QvProgramStore &program,
                                        Wanted statements, const PreparedStatement &statement,
                                        const QvTokenClass::AuxDataClass &block)
{
    switch (statement.kind) {
    case kPreparedShortcut: {
        if (runPreparedInteger(statements == Wanted::No ? &result : nullptr, program, statement))
            return true;
        if (statement.piece != nullptr && statements == Wanted::Dropped &&
            runPreparedAppend(program, statement))
            return true;
        // Integer steps raise nothing: no catch site is passed.
        if (!runShortcutAt(result, program, statements))
            return false;
        program.acceptSemicolon();
        return true;
    }
    case kPreparedLiteral:
        // executeStatement: one evaluation that reads the literal into the result.
        if (!preparedRoom())
            return false;
        if (statement.token->type == kIntegerLiteral)
            result.setInt(statement.token->value);
        else
            result.setString(statement.token->view());
        program.setCursor(statement.next);
        return true;
    case kPreparedAppend:
        return statements == Wanted::Dropped && runPreparedAppend(program, statement);
    case kPreparedPieces:
        return statements == Wanted::Dropped && runPreparedPieces(program, statement);
    case kPreparedIntegerCall:
        return runPreparedIntegerCall(result, program, statement);
    case kPreparedReturn:
    case kPreparedIf:
        break;
    default:
        return false;
    }
    if (!preparedRoom())
        return false;
    // runKeywordStatement's layers.
    scriptCatchSite(u"2012051810", [&] {
        {
            const CountedLevel level(m_depth);
            try {
                scriptCatchSite(u"2012051807", [&] {
                    program.setCursor(statement.at + 1);
                    if (statement.kind == kPreparedReturn)
                        runPreparedReturn(result, program, statement);
                    else
                        runPreparedIf(program, statement, block);
                    if (!program.hasError() && continuesAfter(program, statement))
                        evaluateSuffixes(result, program,
                                         statements == Wanted::Dropped ? Wanted::No : statements);
                });
            } catch (const ScriptNestingError &) {
                program.recordError(ScriptGuards::kValueNestingCode,
                                    ScriptGuards::kValueNestingText);
            } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                // Recorded where it was raised.
            }
        }
        acceptSemicolonAfter(program, statement);
    });
    return true;
}

inline __attribute__((always_inline)) bool
InterpreterW::runQuickIf(QvProgramStore &program, const PreparedStatement &statement,
                         const QvTokenClass::AuxDataClass &block)
{
    int32_t value = 0;
    if (!quickIntegerValue(statement.quick, value))
        return false;
    const bool condition = value != 0;
    // The skipped branch goes where skipBodyResolved takes it, known once it was skipped
    // the first time; it has to end where the if's other part starts or the if ends.
    // Both branches are prepared, their tokens the ones at thenAt and elseAt.
    const int32_t runs = condition ? statement.thenIndex : statement.elseIndex;
    const int32_t skipped = condition ? statement.elseIndex : statement.thenIndex;
    if (skipped >= 0) {
        const QvTokenClass::AuxDataClass *first =
            block.preparedBranches[size_t(skipped)].token->aux.get();
        const uint32_t end =
            condition || statement.elseAt == 0 ? statement.next : statement.elseAt - 1;
        if (first == nullptr || first->skipEnd != end)
            return false;
    }
    if (runs >= 0 &&
        !runPreparedInteger(nullptr, program, block.preparedBranches[size_t(runs)], Room::Known))
        return false;
    program.setCursor(statement.next);
    return true;
}

const InterpreterW::PreparedStatement *
InterpreterW::runQuickRound(QvProgramStore &program, const QvTokenClass::AuxDataClass &block)
{
    // Nothing here records an error, throws or reads the stop word, so the catch sites
    // and the statement loop's checks have nothing to do; the nesting limits were
    // looked at for the whole round (quickRoundRoom).
    const PreparedStatement *statement = block.preparedStatements.data();
    const PreparedStatement *const end = statement + block.preparedStatements.size();
    for (; statement != end; ++statement) {
        const bool ran = statement->kind == kPreparedShortcut
                             ? runPreparedInteger(nullptr, program, *statement, Room::Known)
                             : runQuickIf(program, *statement, block);
        if (!ran)
            return statement;
    }
    return nullptr;
}

bool InterpreterW::runPreparedAppend(QvProgramStore &program, const PreparedStatement &statement)
{
    // What assignSimpleVariable does for a statement whose value nobody reads: the
    // text grows where it is. Anything else (no text in $v, a piece that is not a
    // text or is $v itself, nesting close to the limits) goes the general way, which
    // gives the same value and the same errors.
    if (!preparedRoom())
        return false;
    VariableStoreWithName *target =
        m_globals.findRemembered(*statement.target, statement.target->aux->variable);
    // The same name is the same variable.
    if (target == nullptr || !target->isString() ||
        (statement.sameName == 0 &&
         m_globals.findRemembered(*statement.self, statement.self->aux->variable) != target))
        return false;
    const QvTokenClass &piece = *statement.piece;
    if (piece.type == kStringLiteral) {
        appendPiece(target->textObject(), piece.view());
    } else {
        VariableStoreWithName *variable = m_globals.findRemembered(piece, piece.aux->variable);
        if (variable == nullptr || variable == target || !variable->isString())
            return false;
        target->textObject().append(variable->getText());
    }
    program.setCursor(statement.next);
    return true;
}

bool InterpreterW::runPreparedPieces(QvProgramStore &program, const PreparedStatement &statement)
{
    // What the general way gives for a statement whose value nobody reads: the
    // operands are joined from the right, and once the rightmost is a text every
    // join is a text joined with a text or with an integer's digits, so the text
    // grows by each operand's text in order. Anything else (no text in $v, an
    // operand that is undefined, $v itself, neither a text nor an integer, the
    // rightmost not a text, nesting close to the limits) goes the general way,
    // which gives the same value and the same errors.
    const QvTokenClass::AuxDataClass &plan = *statement.token->aux;
    if (!preparedRoom() ||
        m_depth + int(plan.valueLevels) + kPreparedLevels >= ScriptGuards::kMaxEvaluationDepth)
        return false;
    VariableStoreWithName *target =
        m_globals.findRemembered(*statement.target, statement.target->aux->variable);
    if (target == nullptr || !target->isString())
        return false;
    const int count = statement.pieces;
    VariableStoreWithName *variables[kMaxPieces];
    for (int index = 0; index < count; ++index) {
        const auto &step = plan.valueSteps[size_t(index)];
        variables[index] = nullptr;
        if (step.kind == kValueString || step.kind == kValueInteger) {
            if (count > 1 && index == count - 1 && step.kind != kValueString)
                return false;
            continue;
        }
        QvTokenClass &name = *step.token;
        VariableStoreWithName *variable = m_globals.findRemembered(name, name.aux->variable);
        if (variable == nullptr || variable == target ||
            !(variable->isString() || (variable->isInteger() && (count == 1 || index < count - 1))))
            return false;
        variables[index] = variable;
    }
    StrStoreW &text = target->textObject();
    for (int index = 0; index < count; ++index) {
        const QvTokenClass &token = *plan.valueSteps[size_t(index)].token;
        if (VariableStoreWithName *variable = variables[index]) {
            if (variable->isString())
                text.append(variable->getText());
            else
                text.appendInt(variable->getInt());
        } else if (token.type == kStringLiteral) {
            appendPiece(text, token.view());
        } else {
            text.appendInt(token.value);
        }
    }
    program.setCursor(statement.next);
    return true;
}

void InterpreterW::runPreparedReturn(VariableStore &result, QvProgramStore &program,
                                     const PreparedStatement &statement)
{
    setUndefinedValue(result);
    // evaluateExpression tries the shortcuts first as well.
    QvTokenClass &expression = *statement.token;
    int32_t value = 0;
    if (statement.quick.kind != 0 && runQuickInteger(statement.quick, value)) {
        result.setInt(value);
        program.setCursor(statement.next - 1);
    } else if (expression.shortcut != kShortcutValue || program.hasError() ||
               !runValueSteps(result, program, *expression.aux)) {
        evaluateExpression(result, program, Wanted::Yes);
    }
    program.setReturnExecuted(true);
    if (m_returnTarget != nullptr && m_returnTarget != &result && !program.hasError())
        *m_returnTarget = result;
}

VariableStore &InterpreterW::LazyScratch::get()
{
    if (!m_value) {
        m_value.emplace(m_interpreter);
        if (m_hasCondition)
            m_value->get().setInt(m_condition);
    }
    return m_value->get();
}

void InterpreterW::runPreparedIf(QvProgramStore &program, const PreparedStatement &statement,
                                 const QvTokenClass::AuxDataClass &block)
{
    // runIf's layers. The scratch value holding the condition, which the branches run
    // into, is taken only when something reads or writes it.
    scriptCatchSite(u"2011041248", [&] {
        LazyScratch scratch(*this);
        int32_t value = 0;
        bool condition = false;
        if (statement.quick.kind != 0 && runQuickInteger(statement.quick, value)) {
            program.setCursor(statement.thenAt);
            condition = value != 0;
            scratch.setCondition(value);
        } else if (runShortcut(value, program, Wanted::Yes)) {
            condition = value != 0;
            scratch.setCondition(value);
        } else {
            VariableStore &held = scratch.get();
            evaluateExpression(held, program, Wanted::Yes);
            if (program.hasError())
                return;
            condition = held.integerForm() != 0;
        }
        const auto branch = [&](uint32_t at, int32_t index) {
            runPreparedBranch(scratch, program,
                              program.getCursor() == at && index >= 0
                                  ? &block.preparedBranches[size_t(index)]
                                  : nullptr);
        };
        if (condition)
            branch(statement.thenAt, statement.thenIndex);
        else
            skipBodyResolved(program);
        if (program.hasError())
            return;
        // Where the branch ends as the statement was read, whether an else follows
        // is known.
        const uint32_t after = program.getCursor();
        if (statement.elseAt != 0 && after == statement.elseAt - 1) {
            program.setCursor(after + 1);
        } else if (statement.elseAt == 0 && after == statement.next) {
            return;
        } else {
            const QvTokenClass *next = program.peekToken();
            if (next == nullptr || next->type != kElse)
                return;
            program.nextToken();
        }
        if (condition)
            skipBodyResolved(program);
        else
            branch(statement.elseAt, statement.elseIndex);
    });
}

void InterpreterW::runPreparedBranch(LazyScratch &scratch, QvProgramStore &program,
                                     const PreparedStatement *branch)
{
    if (program.hasError())
        return;
    // executeStatement's shortcut, which leaves a dropped value as it was.
    if (branch != nullptr && branch->kind == kPreparedShortcut && !program.returnExecuted() &&
        runPreparedInteger(nullptr, program, *branch))
        return;
    if (branch == nullptr || branch->kind != kPreparedReturn || program.returnExecuted() ||
        !preparedRoom()) {
        executeStatement(scratch.get(), program, Wanted::Dropped);
        return;
    }
    // executeStatement and evaluateExpression for "return ...;": the return has no
    // shortcut, so one evaluation that reads the keyword.
    scriptCatchSite(u"2012051810", [&] {
        {
            const CountedLevel level(m_depth);
            try {
                scriptCatchSite(u"2012051807", [&] {
                    program.setCursor(branch->at + 1);
                    int32_t value = 0;
                    if (branch->quick.kind != 0 && runQuickInteger(branch->quick, value)) {
                        // runReturn: the value reaches the function; the scratch value
                        // it also went to is read by nobody.
                        program.setCursor(branch->next - 1);
                        program.setReturnExecuted(true);
                        if (m_returnTarget != nullptr)
                            m_returnTarget->setInt(value);
                        return;
                    }
                    VariableStore &held = scratch.get();
                    runPreparedReturn(held, program, *branch);
                    if (!program.hasError() && continuesAfter(program, *branch))
                        evaluateSuffixes(held, program, Wanted::No);
                });
            } catch (const ScriptNestingError &) {
                program.recordError(ScriptGuards::kValueNestingCode,
                                    ScriptGuards::kValueNestingText);
            } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                // Recorded where it was raised.
            }
        }
        acceptSemicolonAfter(program, *branch);
    });
}
