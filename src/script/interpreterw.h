#pragma once

#include "script/qvprogramstore.h"
#include "script/scriptguards.h"
#include "script/symbolvaluestorew.h"
#include "script/variablestore.h"

#include "foundation/errorstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "platform/allocationbudget.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>

class BuiltinTable;
class ScriptHost;
struct BuiltinHandler;
namespace BuiltinCatalogue {
struct Entry;
}

// The run time of the user-functions language: the program loaded from the
// functions files, the one table of global variables, pools of temporaries and
// the host that runs the scripts. It walks the program's tokens with the
// program's cursor; script errors are recorded in the running program's error
// record and stop everything up to the caller.
//
// Not safe for concurrent use: one thread at a time (the host serialises calls).
class InterpreterW
{
public:
    // Bit of flags: the destructive built-ins (files, programs) are allowed.
    static constexpr uint32_t kDestructiveFunctionsAllowed = 1;

    // Flag of loadFunctionsFiles: the text is a list of paths separated by ";".
    static constexpr uint32_t kFileList = 1;

    // Flags of runUserFunction.
    static constexpr uint32_t kMissingIsFine = 1; // no definition: result 1, no error
    static constexpr uint32_t kKeepErrors = 2;    // the error record is not cleared first
    static constexpr uint32_t kLogCall = 0x10;    // "Executing user function f()..." at level 3

    // Results of runUserFunction.
    static constexpr int kRan = 0;
    static constexpr int kMissing = 1;
    static constexpr int kNoProgram = 2;

    // Whether an evaluation's value will be used (1) or dropped (0): assignments
    // copy into the result only when wanted, and a block keeps its last value
    // only when not. Dropped (2): a statement whose result value nobody reads (a
    // loop body's, an if's), which an assignment may leave as it was; it means No
    // for everything inside the statement's expression.
    enum class Wanted : uint8_t { No = 0, Yes = 1, Dropped = 2 };

    // A temporary taken from one of the interpreter's pools for a scope.
    template <class T> using ObjectFromPoolClass = typename QvStackClassT<T>::Taken;

    // A temporary value from the pool for a scope, undefined when taken.
    class PooledValue
    {
    public:
        explicit PooledValue(InterpreterW &interpreter);
        VariableStore &get() const { return m_taken.get(); }
        VariableStore *operator->() const { return &m_taken.get(); }

    private:
        ObjectFromPoolClass<VariableStore> m_taken;
    };

    InterpreterW();
    InterpreterW(const InterpreterW &) = delete;
    InterpreterW &operator=(const InterpreterW &) = delete;
    ~InterpreterW();

    // Host, flags, stop request and built-ins.

    ScriptHost *getHost() const { return m_host; }
    void setHost(ScriptHost *host) { m_host = host; } // not owned; the host owns this
    uint32_t getFlags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    // Running scripts stop with a script error once (word & mask) is non-zero; the
    // word is read at loop back-edges and when a function is entered.
    void setStopRequest(const std::atomic<uint32_t> *word, uint32_t mask); // not owned
    // Running scripts stop with a script error once the steady clock passes the
    // deadline, read where the stop word is; time_point::max() (the default): never.
    void setDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    // The memory the scripts' values and temporaries may hold, in bytes; 0 (the default):
    // no limit. Counted while a call from the host runs: a call that would take more stops
    // with a script error naming the limit, and the temporaries it held are given back.
    void setMemoryLimit(size_t bytes) { m_memory.setLimit(bytes); }
    size_t getMemoryLimit() const { return m_memory.limit(); }
    // What the scripts hold by that count, in bytes.
    int64_t getMemoryHeld() const { return m_memory.held(); }
    // Counts, while it lives, what the host puts into and takes out of the scripts' variables
    // as the scripts' memory, refusing nothing: held over the host's writes and reads of
    // them and the call between, so what a script frees of it later comes off a count that
    // had it. The host's own copies of what it reads out are made after it ends.
    AllocationBudget::Scope countedScope()
    {
        return AllocationBudget::Scope(m_memory, AllocationBudget::Refusal::Off);
    }
    // Frees what every variable but the one named keep and every idle temporary
    // hold, when memory ran out: the rest of the run needs it more than the scripts.
    void giveBackMemory(std::u16string_view keep);
    const BuiltinTable &getBuiltins() const { return *m_builtins; }
    void setBuiltins(const BuiltinTable &builtins) { m_builtins = &builtins; } // not owned

    SymbolValueStoreW &getGlobals() { return m_globals; }
    QvProgramStore *getProgram() const { return m_program.get(); }
    QvStackClassT<StrStoreW> &getStringPool() { return m_stringPool; }
    QvStackClassT<VariableStore> &getValuePool() { return m_valuePool; }

    // User functions (interpreterw_functions.cpp).

    // Replaces the program by the functions files of the list: 1 when a load
    // error was recorded in errors; 0 otherwise, also when a file cannot be read
    // (errors then holds the file layer's error and no program is loaded).
    uint8_t loadFunctionsFiles(ErrorStoreW &errors, const StrStoreW &files, uint32_t flags);
    // Runs every definition of the named function in file order into result;
    // errors receive the run's script errors. first is a function index entry
    // found earlier, or -1 to look the name up.
    int runUserFunction(VariableStore &result, ErrorStoreW &errors, const StrStoreW &name,
                        int first, uint32_t flags);

    // Statements and expressions, for the built-ins and the statement handlers.

    void executeStatement(VariableStore &result, QvProgramStore &program, Wanted wanted);
    void executeExpressionStatement(QvProgramStore &program);
    void evaluateExpression(VariableStore &result, QvProgramStore &program, Wanted wanted);
    int32_t evaluateToInt(QvProgramStore &program);
    // The expression's text form: a string as it is, a number as "%d" or "%lf".
    void evaluateToString(StrStoreW &out, QvProgramStore &program);
    // The value of the expression at the cursor without a copy where it can be: a
    // defined variable named alone before "," or ")" is the variable itself, valid
    // only until script code runs again; anything else is evaluated into scratch.
    const VariableStore &evaluateInPlace(VariableStore &scratch, QvProgramStore &program);
    // A variable reference at the cursor (after its marker): the variable, held
    // so that it outlives anything the rest of the statement does to the table.
    // With create, a missing variable is created; without it, null. name receives
    // the variable's name. Null after an error.
    std::shared_ptr<VariableStore> getVariableReference(StrStoreW &name, QvProgramStore &program,
                                                        bool create);

    // One index step ("[" or ".", read already) from the container: the element,
    // held. With create, the container becomes an array and the element is made;
    // without it nothing changes and a missing element is null. A null container
    // (a variable that does not exist) passes over the step's tokens.
    std::shared_ptr<VariableStore> processVariable_ProcessIndex(
        std::shared_ptr<VariableStore> container, int32_t kind, QvProgramStore &program,
        bool create);

    // Runs the statements from the cursor into result: with flag 1 one statement,
    // otherwise until the end, a return or an error. Flag 2 is for eval().
    static constexpr uint8_t kOneStatement = 1;
    static constexpr uint8_t kEvalStatements = 2;
    void runStatements(VariableStore &result, QvProgramStore &program, uint8_t flags);
    // The built-in eval(text): runs the text as statements on this interpreter's
    // variables; the result is the last statement's value.
    void process_eval(VariableStore &result, QvProgramStore &program);

    // The case and trim methods, shared with their call forms. Trim modes: those
    // of StrStoreW (both ends, start), or kTrimEnd.
    static constexpr int kTrimEnd = 2;
    static void mapStringCase(VariableStore &value, bool upper);
    static void trimValue(VariableStore &value, int mode);

    // Support operations of the built-ins (interpreterw_support.cpp).

    // A number by code: 1 to 4 the current target's errors, warnings, messages
    // and comments (-1 without a current target), 5 gives 1, 13 gives 0, 100 to
    // 107 the local year, month, day, hour, minute, second, millisecond and day
    // of the week (0 Sunday); -1 for any other code.
    int32_t getValueIntByCode(int32_t code);
    // out is emptied; code 5 gives the document name of the current target's job.
    StrStoreW &getValueStringByCode(StrStoreW &out, int32_t code);
    // 0 to n - 1 (0 for n 0) from a generator seeded once per process; a negative
    // n records 2005081901 in errors and gives 0.
    int32_t randomNumber(ErrorStoreW *errors, int32_t n);
    // Plays a sound file with the system's player: flag 1 returns once it started,
    // flag 2 starts it detached; otherwise it waits for the end. 1 when it played
    // or started, else 0.
    int32_t playSoundFile(const StrStoreW &path, int32_t flags);
    // Writes the value (an array element by element) as UTF-8 lines: flag 1
    // appends, 2 writes no LF after each item, 4 a byte-order mark first (not
    // when appending to an existing file). 0 written, -2 no value, 3 destructive
    // built-ins not allowed, -1 the file cannot be written (also a path that
    // names no regular file).
    int32_t writeValueToFile(const StrStoreW &path, const VariableStore *value, uint32_t flags);
    // existsFile(path) and existsFolder(path): the integer 1 or 0, links followed.
    void process_existsFile(VariableStore &result, QvProgramStore &program);
    void process_existsFolder(VariableStore &result, QvProgramStore &program);

    // Records 2012051801 "bad token" for a token that cannot start an expression.
    static void reportBadToken(QvProgramStore &program, const QvProgramStore::QvTokenClass &token);

private:
    class EvaluationScope;
    class CallScope;

    // Shortcuts of the commonest loop steps and conditions (interpreterw_shortcuts.cpp):
    // the shapes a token can start, kept in its shortcut field.
    static constexpr uint8_t kShortcutUnknown = 0; // not looked at yet
    static constexpr uint8_t kShortcutNone = 1;
    static constexpr uint8_t kShortcutStep = 2;            // $name++ or $name--
    static constexpr uint8_t kShortcutCompareLiteral = 3;  // $name < 10, $name % 7
    static constexpr uint8_t kShortcutCompareVariable = 4; // $name < $other, $name + $other
    static constexpr uint8_t kShortcutInteger = 5; // literals, names, "( )" and integer operators
    static constexpr uint8_t kShortcutAssignInteger = 6; // "$name = <integer expression>"
    // Literals, plain variables, user-function calls, "( )" and operators on any values.
    static constexpr uint8_t kShortcutValue = 7;
    // "$name op= ..." with any right side: run as the general way without its layers.
    static constexpr uint8_t kShortcutCompound = 8;
    static uint8_t shortcutShape(const QvProgramStore &program, uint32_t at);
    // Looks at the expression starting at the token once: its shape, and for a
    // shortcut the tokens and operator it runs on (kept in the token's aux).
    static void planShortcut(QvProgramStore &program, uint32_t at);
    // Runs the expression at the cursor when it has a shortcut that applies; false,
    // reading nothing, when the general evaluator has to run it.
    bool runShortcut(VariableStore &result, QvProgramStore &program, Wanted wanted)
    {
        return mayHaveShortcut(program) && runShortcutAt(result, program, wanted);
    }
    // The same giving the integer value (set only when wanted).
    bool runShortcut(int32_t &value, QvProgramStore &program, Wanted wanted)
    {
        return mayHaveShortcut(program) && runShortcutAt(value, program, wanted);
    }
    static bool mayHaveShortcut(const QvProgramStore &program)
    {
        const QvProgramStore::QvTokenClass *first = program.peekToken();
        return first != nullptr && first->shortcut != kShortcutNone;
    }
    bool runShortcutAt(VariableStore &result, QvProgramStore &program, Wanted wanted);
    bool runShortcutAt(int32_t &value, QvProgramStore &program, Wanted wanted);
    // The integer form of the expression at the token, when it has one: true and
    // the form kept in the token's aux.
    static bool planIntegerExpression(QvProgramStore &program, uint32_t at);
    // Runs the integer form while every variable it reads holds an integer and
    // every operator gives an integer; false, having changed nothing, otherwise.
    bool runIntegerSteps(int32_t &value, const QvProgramStore::QvTokenClass::AuxDataClass &plan);
    // The prepared form of an expression of any values (interpreterw_valueplans.cpp):
    // true and the form kept in the token's aux when the expression has one.
    static bool planValueExpression(QvProgramStore &program, uint32_t at);
    // Runs it into result as the general evaluator would for a wanted value, stopping
    // where that would stop; false, having read and changed nothing, when the general
    // evaluator has to run it (nesting too close to its limits).
    bool runValueSteps(VariableStore &result, QvProgramStore &program,
                       const QvProgramStore::QvTokenClass::AuxDataClass &plan);
    // Runs "$name op= ..." as evaluateExpression would, when the variable is defined;
    // false, having changed nothing the general way would not, when it is not.
    bool runCompoundAssignment(VariableStore &result, QvProgramStore &program, Wanted wanted,
                               const QvProgramStore::QvTokenClass::AuxDataClass &plan);

    // Evaluation (interpreterw_expression.cpp).
    void evaluatePrimary(VariableStore &result, QvProgramStore &program, Wanted wanted);
    // What follows an operand: calls and methods on its value, then an operator.
    void evaluateSuffixes(VariableStore &result, QvProgramStore &program, Wanted wanted);
    // executeStatement for a statement that starts with "if" or "return" and has no
    // shortcut: the same catch sites, nesting count and checks, without the dispatch.
    void runKeywordStatement(VariableStore &result, QvProgramStore &program, Wanted wanted);
    // False when the token ends the evaluation (a "]", a bad token).
    bool evaluateToken(VariableStore &result, QvProgramStore &program, Wanted wanted,
                       QvProgramStore::QvTokenClass &token);
    void callBuiltin(VariableStore &result, QvProgramStore &program, const BuiltinHandler &handler);
    // An expression that starts with a call giving an integer, a built-in's
    // ("isDefined('v')") or a set's lookup method ("$s.hasValue($k)"), evaluated as
    // evaluateExpression would evaluate it for a wanted value: None, having read
    // nothing, for any other expression; Integer, number holding the value, when
    // nothing follows the call; Spilled when something does (or an error stopped
    // it): the value is in spilled, taken from the pool.
    enum class IntegerCall : uint8_t { None, Integer, Spilled };
    IntegerCall evaluateIntegerCall(int32_t &number, std::optional<PooledValue> &spilled,
                                    QvProgramStore &program);
    // The operator at the cursor with its right operand.
    void evaluateOperator(VariableStore &result, QvProgramStore &program, Wanted wanted);
    // Reads a literal right operand that ends the expression; false, reading
    // nothing, for anything else.
    bool readLoneLiteral(VariableStore &value, QvProgramStore &program);
    void readSimpleVariable(VariableStore &result, QvProgramStore &program);
    void assignSimpleVariable(VariableStore &result, QvProgramStore &program, Wanted wanted);
    // After "$name =" (the cursor on the value): whether the value is "$name + ..."
    // whose rest reads only literals and plain variables, so that it can be appended
    // to the variable's own text instead of to a copy of it.
    bool appendsToItself(QvProgramStore &program, const VariableStore &variable);
    // Runs that value on the variable in place; false, having read nothing, when the
    // evaluation would nest too deeply (the general way then says so).
    bool appendToItself(QvProgramStore &program, VariableStore &variable);
    // Whether the block that the token opens is a whole statement: nothing after it
    // continues the expression ("{ ... }.name()", "{ ... } + 1").
    static bool blockStandsAlone(const QvProgramStore &program, const QvProgramStore::QvTokenClass &open);
    void processVariable(VariableStore &result, QvProgramStore &program, Wanted wanted);
    void assignCompound(VariableStore &result, QvProgramStore &program, Wanted wanted,
                        VariableStore &target, int32_t op);
    // Whether one more nested evaluation would stop with the nesting error.
    bool nestsTooDeeply() const;
    // Whether the index at the cursor (after its "[") is a variable reference that
    // the "]" ends: "$i]", "$a[$i]]", "$m.k]".
    static bool indexIsReference(const QvProgramStore &program);
    // Reads that reference as evaluating the index would (the same nesting count,
    // catch sites, created variables and errors) without copying its value: the
    // variable or element, held in holder where needed; null after an error.
    VariableStore *readIndexReference(QvProgramStore &program,
                                      std::shared_ptr<VariableStore> &holder);
    // Records code "undefined variable '$<reference>'" for the tokens first..end-1.
    void reportUndefinedVariable(QvProgramStore &program, int32_t code, uint32_t first,
                                 uint32_t end);
    // True when the call gave the expression's value, false when it changed the
    // target in place (further method calls may follow).
    bool callVariableMethod(VariableStore &result, QvProgramStore &program, VariableStore &target,
                            const QvProgramStore::QvTokenClass &call);
    void runReturn(VariableStore &result, QvProgramStore &program);

    // Methods with arguments (interpreterw_methods.cpp), on the held target.
    int32_t methodHasValue(QvProgramStore &program, VariableStore &target, bool noCase);
    void methodInsert(QvProgramStore &program, VariableStore &target);
    void methodSetToVar(QvProgramStore &program, VariableStore &target);

    // Operators (interpreterw_operators.cpp).
    // The operator on two integers, as applyOperator gives it; false for an operator
    // it leaves to applyOperator (division, a remainder by 0, anything not arithmetic).
    static inline bool integerOperation(int32_t type, int32_t a, int32_t b, int32_t &out);
    static inline int32_t wrapInteger(uint32_t value);
    void applyOperator(int32_t type, VariableStore &left, VariableStore &right,
                       QvProgramStore &program, const QvProgramStore::QvTokenClass &token);
    static void comparePreRead(VariableStore &left, const QvProgramStore::QvTokenClass &token);

    // Statements (interpreterw_statements.cpp).
    void runBlock(VariableStore &result, QvProgramStore &program, Wanted wanted,
                  const QvProgramStore::QvTokenClass &open);
    void runIf(QvProgramStore &program);
    void runWhile(QvProgramStore &program);
    int32_t runDoWhile(QvProgramStore &program);
    void runFor(QvProgramStore &program);
    // A loop's body statement: as executeExpressionStatement, a block more directly.
    void runLoopBody(QvProgramStore &program);
    // A loop's "$i++" step and "$i < 10" condition as their shortcuts run them, read
    // here directly; false, having read and changed nothing, for anything else.
    bool runLoopStep(QvProgramStore &program);
    bool runLoopCondition(QvProgramStore &program, int32_t &value);
    // What a for or while loop runs every round, looked at once when the loop starts:
    // a "$i++" step and a "$i < 10" or "$i < $n" condition read straight from their
    // shortcut, and a block body standing alone run without finding that out again.
    struct LoopParts
    {
        QvProgramStore::QvTokenClass *stepName = nullptr; // null: the general way
        uint32_t stepDelta = 0;
        const QvProgramStore::QvTokenClass::AuxDataClass *condition = nullptr; // its plan
        uint8_t conditionShape = 0;
        const QvProgramStore::QvTokenClass *body = nullptr; // the body's "{", or null
        uint32_t bodyStart = 0;
        // The body's prepared statements when they cover the whole block, else null.
        const QvProgramStore::QvTokenClass::AuxDataClass *prepared = nullptr;
        // Rounds start with runQuickRound: the body is quick (see blockQuick) and far
        // enough from the nesting limits for all its statements.
        bool quickRounds = false;
        uint32_t afterBody = 0; // the cursor after a round without an error
    };
    void findLoopParts(LoopParts &parts, QvProgramStore &program, uint32_t step,
                       uint32_t condition);
    // The round's step and condition as runLoopStep and evaluateToInt give them, leaving
    // the cursor anywhere; false, having changed nothing, when the general way runs them.
    bool runLoopStep(const LoopParts &parts, QvProgramStore &program);
    bool runLoopCondition(const LoopParts &parts, QvProgramStore &program, int32_t &value);
    // runLoopBody for the body at its start; scratch: the loop's scratch value, taken
    // from the pool once for all rounds (each round finds it undefined, as a newly
    // taken one).
    void runLoopBody(const LoopParts &parts, QvProgramStore &program, VariableStore &scratch);
    // runLoopBody's layers, from the statement `from` (null: from the body's start).
    void runLayeredRound(const LoopParts &parts, QvProgramStore &program, VariableStore &scratch,
                         const QvProgramStore::QvTokenClass::AuxDataClass::PreparedStatement *from);
    // The block at the cursor when it is a whole statement that can run directly; null
    // for anything else (also after an error or a return).
    static const QvProgramStore::QvTokenClass *plainBlockAt(const QvProgramStore &program);
    // Runs that block statement as executeStatement runs it.
    void runPlainBlock(VariableStore &result, QvProgramStore &program, Wanted wanted,
                       const QvProgramStore::QvTokenClass &open);
    // program.skipBody(), the end found once and kept on the statement's first token.
    static void skipBodyResolved(QvProgramStore &program);
    // Records the stop error when the host asked the scripts to stop, their time ran out
    // or their memory limit refused a block.
    bool stopRequested(QvProgramStore &program) { return stopCheckDue() && stopAsked(program); }
    // Whether a stop check has to look closer now: the stop word is raised, a block was
    // refused, or the deadline is at most a kernel tick away. The precise clock cost a third
    // of a tight loop's time; the coarse one costs a few nanoseconds and lags it by a tick at
    // most, so only the checks of that last tick read the precise one (in stopAsked).
    bool stopCheckDue()
    {
        if (m_stopWord != nullptr && (m_stopWord->load(std::memory_order_relaxed) & m_stopMask))
            return true;
        if (m_memory.refused() || m_deadlinePassed)
            return true;
        return m_deadline != std::chrono::steady_clock::time_point::max() &&
               coarseNow() >= m_deadline - coarseTick();
    }
    // The steady clock's time (the same epoch) as of the kernel's last tick.
    static std::chrono::steady_clock::time_point coarseNow()
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                     std::chrono::nanoseconds(now.tv_nsec));
    }
    // How far the coarse clock may lag the precise one.
    static std::chrono::nanoseconds coarseTick()
    {
        static const std::chrono::nanoseconds tick = [] {
            timespec resolution{};
            ::clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
            return std::chrono::seconds(resolution.tv_sec) +
                   std::chrono::nanoseconds(resolution.tv_nsec);
        }();
        return tick;
    }
    bool stopAsked(QvProgramStore &program);
    // runUserFunction under the memory limit, for a call from the host.
    int runCountedUserFunction(VariableStore &result, ErrorStoreW &errors, const StrStoreW &name,
                               int first, uint32_t flags);
    int runUserFunctionDefinitions(VariableStore &result, ErrorStoreW &errors,
                                   const StrStoreW &name, int first, uint32_t flags);
    // Frees the buffers the idle temporaries of the pools hold, counting it as the scripts'.
    void giveBackTemporaries();
    // The memory limit's error, in place of whatever a refused block left.
    void recordMemoryLimit(ErrorStoreW &errors) const;

    // Prepared blocks (interpreterw_prepared.cpp): a block's statements looked at once
    // and kept on its "{", each run as the statement loop would run it without
    // finding out again what it is. A prepared statement that cannot run (nesting
    // close to the limits) does nothing and the general way runs it.
    using PreparedStatement = QvProgramStore::QvTokenClass::AuxDataClass::PreparedStatement;
    using QuickInteger = QvProgramStore::QvTokenClass::AuxDataClass::QuickInteger;
    // The prepared statements of the block whose "{" is at the index; null when none.
    static const QvProgramStore::QvTokenClass::AuxDataClass *preparedBlock(QvProgramStore &program,
                                                                          uint32_t open);
    // The quick form of the integer form of an expression, when it has one.
    static bool quickIntegerOf(const QvProgramStore::QvTokenClass::AuxDataClass &plan,
                               QuickInteger &quick);
    // Its value as runIntegerSteps gives it; false, having changed nothing, when that
    // would give none.
    bool runQuickInteger(const QuickInteger &quick, int32_t &value);
    // The same where the room for its levels was made sure of before.
    bool quickIntegerValue(const QuickInteger &quick, int32_t &value);
    // Whether the limits of the nesting were looked at already (a quick round's) or are
    // still to be looked at.
    enum class Room : uint8_t { Check, Known };
    // False, having read and changed nothing, when the general way has to run it.
    bool runPreparedStatement(VariableStore &result, QvProgramStore &program, Wanted statements,
                              const PreparedStatement &statement,
                              const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // The integer statement's quick forms; false, having changed nothing, when the
    // shortcut has to run it. result: set as a statement whose value is wanted sets it.
    bool runPreparedInteger(VariableStore *result, QvProgramStore &program,
                            const PreparedStatement &statement, Room room = Room::Check);
    // Loop rounds of a quick block (see blockQuick): each statement's quick forms, as
    // runPreparedStatement would run them, without the catch sites, nesting counts and
    // checks that nothing in them can reach. The levels the layered way would pass, at
    // most (-1: the statement is not quick).
    static int quickLevels(const PreparedStatement &statement,
                           const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // Marks the block quick when all its statements are, to its "}" (close).
    static void markQuickBlock(QvProgramStore::QvTokenClass::AuxDataClass &block, uint32_t close);
    // Whether a round of the quick block can start here without reaching a limit the
    // layered way would reach: evaluation levels and stack, with room for the frames
    // the layered way passes.
    bool quickRoundRoom(const QvProgramStore::QvTokenClass::AuxDataClass &block) const;
    // Runs the block's statements from the first on, the cursor after each as the
    // statement loop leaves it; the first that has to run the layered way (the cursor
    // on it, nothing of it changed), or null when all ran.
    const PreparedStatement *runQuickRound(QvProgramStore &program,
                                           const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // runPreparedIf for a quick if; false, having changed nothing, when it has to run
    // the layered way.
    bool runQuickIf(QvProgramStore &program, const PreparedStatement &statement,
                    const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // "$n op= <integer call>;" (interpreterw_integercalls.cpp): a built-in with an
    // integer handler ("isDefined('v')") or a set's lookup ("$s.hasValue($k)") right
    // after the operator, up to the ")" closing its arguments, then ";". The end of
    // the call (the ";"), or 0 when the right side is anything else.
    static uint32_t integerCallEnd(QvProgramStore &program, uint32_t at, uint32_t close);
    // The statement as the statement loop would run it; false, having changed nothing
    // the general way would not, when the general way has to run it.
    bool runPreparedIntegerCall(VariableStore &result, QvProgramStore &program,
                                const PreparedStatement &statement);
    // The call's value applied to the held target as assignCompound applies it.
    // handler: the built-in's, or null for the set's lookup method.
    void runIntegerCallInto(QvProgramStore &program, VariableStore &target, int32_t op,
                            const BuiltinCatalogue::Entry *entry, const BuiltinHandler *handler);
    // "$v = $v + <piece>;" with a text in $v and a text piece, appended where the text
    // is; false, having changed nothing, when the general way has to run it.
    bool runPreparedAppend(QvProgramStore &program, const PreparedStatement &statement);
    // "$v += <pieces>;" with a text in $v and pieces that are texts or integers, each
    // appended where the text is; false, having changed nothing, when the general way
    // has to run it.
    bool runPreparedPieces(QvProgramStore &program, const PreparedStatement &statement);
    void runPreparedIf(QvProgramStore &program, const PreparedStatement &statement,
                       const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // An if's scratch value, taken from the pool the first time it is asked for and
    // then holding the condition's value, as runIf's would.
    class LazyScratch
    {
    public:
        explicit LazyScratch(InterpreterW &interpreter) : m_interpreter(interpreter) {}
        void setCondition(int32_t value)
        {
            m_condition = value;
            m_hasCondition = true;
        }
        VariableStore &get();

    private:
        InterpreterW &m_interpreter;
        int32_t m_condition = 0;
        bool m_hasCondition = false; // else it starts undefined
        std::optional<PooledValue> m_value;
    };
    // One branch of an if (null: not prepared), as executeStatement runs it into the
    // if's scratch value.
    void runPreparedBranch(LazyScratch &scratch, QvProgramStore &program,
                           const PreparedStatement *branch);
    // runReturn for the statement's expression, the cursor on it.
    void runPreparedReturn(VariableStore &result, QvProgramStore &program,
                           const PreparedStatement &statement);
    // Whether a prepared statement may run here: far enough from the nesting limits
    // (its own levels, and a reserve of stack).
    static constexpr int kPreparedLevels = 4;
    static constexpr size_t kPreparedStackReserve = 64 * 1024;
    bool preparedRoom() const
    {
        if (m_depth < 1 || m_depth + kPreparedLevels >= ScriptGuards::kMaxEvaluationDepth)
            return false;
        return m_stackLimit == nullptr || static_cast<const char *>(__builtin_frame_address(0)) >=
                                              m_stackLimit + kPreparedStackReserve;
    }
    // The "{" of the body of the function the call names when the call can enter it
    // directly (one definition, "()" then a block standing alone); 0 otherwise.
    static uint32_t directBody(const QvProgramStore &program, int entry);
    // runUserFunction for that function; resumeAt: the statement to go on from when the
    // body was begun by runPureCall (0: from the start).
    // block: the body's prepared statements when known.
    int runDirectCall(VariableStore &result, ErrorStoreW &errors, uint32_t body,
                      uint32_t resumeAt = 0,
                      const QvProgramStore::QvTokenClass::AuxDataClass *block = nullptr);
    // runBlock's prepared statements for a body from its start; false when the block
    // has to go on the general way (runBlock goes on from the cursor).
    bool runPreparedBody(VariableStore &result, QvProgramStore &program,
                         const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // The same for a body whose block is pure (see blockPure); false, having run
    // nothing, when it cannot start here.
    bool runPureCall(VariableStore &result, ErrorStoreW &errors, uint32_t body,
                     const QvProgramStore::QvTokenClass::AuxDataClass &block);
    // callUserFunction for a "name()" of a prepared expression whose function was
    // found before and is entered directly; false, having done nothing, otherwise.
    bool runPlannedCall(VariableStore &result, QvProgramStore &program,
                        QvProgramStore::QvTokenClass &name, uint32_t after);

    // Function calls (interpreterw_functions.cpp).
    void callUserFunction(VariableStore &result, QvProgramStore &program,
                          QvProgramStore::QvTokenClass &name);
    void makeFunctionValue(VariableStore &result, QvProgramStore &program);
    void callFunctionValue(VariableStore &result, QvProgramStore &program, VariableStore &target);

    // Destroyed in reverse: the program first, then the variables, then the pools.
    QvStackClassT<StrStoreW> m_stringPool;
    QvStackClassT<VariableStore> m_valuePool;
    SymbolValueStoreW m_globals;
    ErrorStoreW m_loadErrors; // the program's own record between runs
    std::unique_ptr<QvProgramStore> m_program;

    ScriptHost *m_host = nullptr;                      // not owned
    const BuiltinTable *m_builtins = nullptr;          // not owned
    const std::atomic<uint32_t> *m_stopWord = nullptr; // not owned; null: never asked
    uint32_t m_stopMask = 0;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    // The deadline had passed when the host's call began, by the precise clock: the coarse
    // one may lag it by more than a tick on a busy machine, and the call must not run at all.
    bool m_deadlinePassed = false;
    AllocationBudget m_memory; // what the scripts' values hold, counted during calls
    int m_countedCalls = 0;    // calls from the host running under m_memory's limit
    uint32_t m_flags = 0;
    int m_depth = 0;                         // nested evaluations on this interpreter
    const char *m_stackLimit = nullptr;      // lowest frame address allowed; null: unknown
    VariableStore *m_returnTarget = nullptr; // the running named function's result, or null
};

// Integer arithmetic of the language: 32 bits, wrapping on overflow.
inline int32_t InterpreterW::wrapInteger(uint32_t value)
{
    return static_cast<int32_t>(value);
}

inline bool InterpreterW::integerOperation(int32_t type, int32_t a, int32_t b, int32_t &out)
{
    switch (type) {
    case TokenType::kPlus:
        out = wrapInteger(uint32_t(a) + uint32_t(b));
        return true;
    case TokenType::kMinus:
        out = wrapInteger(uint32_t(a) - uint32_t(b));
        return true;
    case TokenType::kTimes:
        out = wrapInteger(uint32_t(a) * uint32_t(b));
        return true;
    case TokenType::kModulo:
        if (b == 0)
            return false; // a script error, recorded the general way
        out = b == -1 ? 0 : a % b; // -2147483648 % -1 traps too
        return true;
    case TokenType::kBitAnd:
        out = a & b;
        return true;
    case TokenType::kBitOr:
        out = a | b;
        return true;
    case TokenType::kBitXor:
        out = a ^ b;
        return true;
    case TokenType::kShiftLeft:
        out = wrapInteger(uint32_t(a) << (b & 31));
        return true;
    case TokenType::kShiftRight:
        out = a >> (b & 31); // arithmetic
        return true;
    case TokenType::kLogicalAnd:
        out = int32_t(a != 0 && b != 0);
        return true;
    case TokenType::kLogicalOr:
        out = int32_t(a != 0 || b != 0);
        return true;
    case TokenType::kEqual:
        out = int32_t(a == b);
        return true;
    case TokenType::kNotEqual:
        out = int32_t(a != b);
        return true;
    case TokenType::kLess:
        out = int32_t(a < b);
        return true;
    case TokenType::kLessEqual:
        out = int32_t(a <= b);
        return true;
    case TokenType::kGreater:
        out = int32_t(a > b);
        return true;
    case TokenType::kGreaterEqual:
        out = int32_t(a >= b);
        return true;
    default:
        return false;
    }
}
