#include "script/interpreterw.h"

#include "script/builtinframe.h"
#include "script/builtins_variables.h"
#include "script/builtintable.h"
#include "script/scriptguards.h"
#include "script/scripthost.h"
#include "script/tokentypes.h"
#include "scripttestsupport.h"
#include "support/tempfolder.h"

#include "foundation/intstorew.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using scripttest::text;

namespace {

// An interpreter with one functions file of the given text.
class ScriptFixture
{
public:
    explicit ScriptFixture(const std::string &source)
    {
        const StrStoreW path(utf8ToUtf16(m_folder.write("functions.tvs", source)));
        EXPECT_EQ(interpreter.loadFunctionsFiles(errors, path, 0), 0)
            << scripttest::ascii(errors.getText().view());
    }

    int run(const char16_t *name, uint32_t flags = 0)
    {
        return interpreter.runUserFunction(result, errors, StrStoreW(name), -1, flags);
    }
    VariableStoreWithName *variable(const char16_t *name)
    {
        return interpreter.getGlobals().findSymbol(name, 0);
    }

    InterpreterW interpreter;
    ErrorStoreW errors;
    VariableStore result;

private:
    TempFolder m_folder;
};

constexpr int32_t kIsDefined = 94;
constexpr int32_t kCheckArray = 61;

int32_t failingHandler(InterpreterW &interpreter, QvProgramStore &)
{
    InterpreterW::PooledValue held(interpreter); // must come back on the way out
    throw Exception(u"boom");
}

// Built-ins whose isDefined fails inside: an internal failure, for the chains of routines.
const BuiltinTable &failingBuiltins()
{
    static const BuiltinTable table = [] {
        BuiltinTable failing;
        failing.add(kIsDefined,
                    {BuiltinResult::Int, failingHandler, nullptr, nullptr, nullptr, nullptr});
        return failing;
    }();
    return table;
}

using RecordingHost = scripttest::FakeHost;

} // namespace

TEST(InterpreterW, FunctionsFilesLoadInListOrder)
{
    TempFolder folder;
    const std::string a = folder.write("a.tvs", "function hook() { $order = $order + \"a\"; }");
    const std::string b = folder.write("b.tvs", "function hook() { $order = $order + \"b\"; }\n"
                                                "function other() { 1; }");
    InterpreterW interpreter;
    ErrorStoreW errors;
    interpreter.getGlobals().findOrCreateSymbol(u"order", 0)->setString(u">");
    const StrStoreW list(utf8ToUtf16(a + ";;" + b + ";"));
    EXPECT_EQ(interpreter.loadFunctionsFiles(errors, list, InterpreterW::kFileList), 0);
    VariableStore result;
    EXPECT_EQ(interpreter.runUserFunction(result, errors, StrStoreW(u"hook"), -1, 0),
              InterpreterW::kRan);
    EXPECT_FALSE(errors.hasError());
    EXPECT_EQ(text(interpreter.getGlobals().findSymbol(u"order", 0)->getText()), u">ab");

    // A missing file leaves no program and the file layer's error.
    const StrStoreW broken(utf8ToUtf16(a + ";" + folder.file("missing.tvs")));
    EXPECT_EQ(interpreter.loadFunctionsFiles(errors, broken, InterpreterW::kFileList), 0);
    EXPECT_EQ(errors.getCode(), 2006040600);
    EXPECT_EQ(interpreter.getProgram(), nullptr);
    EXPECT_EQ(interpreter.runUserFunction(result, errors, StrStoreW(u"hook"), -1, 0),
              InterpreterW::kNoProgram);

    // A file that does not tokenize stays loaded with its error.
    const StrStoreW bad(utf8ToUtf16(folder.write("bad.tvs", "function f() { \"open }")));
    EXPECT_EQ(interpreter.loadFunctionsFiles(errors, bad, 0), 1);
    EXPECT_EQ(errors.getCode(), 98012904);
    EXPECT_NE(interpreter.getProgram(), nullptr);
}

TEST(InterpreterW, RunFlags)
{
    ScriptFixture script("function f() { 5; }\n");
    script.errors.setError(1, u"earlier");
    EXPECT_EQ(script.run(u"missing", InterpreterW::kMissingIsFine | InterpreterW::kKeepErrors),
              InterpreterW::kMissing);
    EXPECT_EQ(script.errors.getCode(), 1); // kept
    EXPECT_EQ(script.run(u"missing"), InterpreterW::kRan);
    EXPECT_EQ(script.errors.getCode(), 99121301);
    EXPECT_EQ(script.run(u"f"), InterpreterW::kRan);
    EXPECT_FALSE(script.errors.hasError()); // cleared first
    EXPECT_EQ(script.result.getInt(), 5);

    RecordingHost host;
    script.interpreter.setHost(&host);
    script.run(u"f", InterpreterW::kLogCall);
    script.run(u"missing", InterpreterW::kLogCall | InterpreterW::kMissingIsFine);
    host.shownLevel = 2;
    script.run(u"f", InterpreterW::kLogCall);
    EXPECT_EQ(host.lines, std::vector<std::string>{"3 Executing user function f()... 1"});
}

TEST(InterpreterW, FailuresInLoopBodiesCarryTheWholeChain)
{
    // A block body is run directly, yet passes the same routines' identifiers.
    const std::pair<const char *, const char *> loops[] = {
        {"function f() { for ($i = 0; $i < 1; $i++) { $d = 0; $d += isDefined('a'); } }\n", "2011041237"},
        {"function f() { $i = 0; while ($i < 1) { $i++; $d = 0; $d += isDefined('a'); } }\n", "2011041271"},
    };
    for (const auto &[text, loop] : loops) {
        ScriptFixture script(text);
        script.interpreter.setBuiltins(failingBuiltins());
        try {
            script.run(u"f");
            ADD_FAILURE() << "no exception";
        } catch (const Exception &failure) {
            const std::string chain = scripttest::ascii(failure.message());
            const std::string inner = std::string(loop) +
                                      ": Exception: 2011041180: Exception: 2012051810: Exception: "
                                      "2012051807: Exception: 2012051810: Exception: 2012051807: "
                                      "Exception: 2012051706 in InterpreterW::processVariable(): "
                                      "Exception: 2012051807: Exception: 2011041261: Exception: boom";
            EXPECT_NE(chain.find(inner), std::string::npos) << chain;
        }
    }
}

TEST(InterpreterW, FailuresCarryTheChainOfRoutines)
{
    ScriptFixture script("function f() { $d = 0; $d += isDefined('a'); }\n");
    script.interpreter.setBuiltins(failingBuiltins());
    try {
        script.run(u"f");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &failure) {
        const std::string chain = scripttest::ascii(failure.message());
        EXPECT_EQ(chain.rfind("2011041240: Exception: 2012051810: Exception: 2012051807: ", 0), 0u)
            << chain;
        EXPECT_NE(chain.find("2012051706 in InterpreterW::processVariable(): Exception: "),
                  std::string::npos);
        const std::string innermost = "2011041261: Exception: boom";
        EXPECT_EQ(chain.substr(chain.size() - innermost.size()), innermost) << chain;
    }
    // The cursor came back and the interpreter runs on.
    ScriptFixture again("function g() { 1; }");
    EXPECT_EQ(again.run(u"g"), InterpreterW::kRan);
}

TEST(InterpreterW, FailuresInCalledOperandsCarryTheWholeChain)
{
    // A call deep in an expression, in a group and after operators, and an operator
    // failing after calls: the failure passes every evaluation and operator site
    // between the statement and the call, outermost first.
    ScriptFixture script("function bad() { $d = 0; $d += isDefined('a'); }\n"
                         "function one() { return 1; }\n"
                         "function f() { $r = one() + (2 + bad()); }\n"
                         "function g() { $r = (bad() + one()) + one(); }\n");
    script.interpreter.setBuiltins(failingBuiltins());
    const std::pair<const char16_t *, const char *> cases[] = {
        {u"f", "2012051810: Exception: 2012051807: Exception: 2012051807: Exception: "
               "2012051805: Exception: 2012051807: Exception: 2012051807: Exception: "
               "2012051805: Exception: 2012051807: Exception: 2011041239: Exception: "
               "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
               "2012051810: Exception: 2012051807: Exception: 2012051706 in "
               "InterpreterW::processVariable(): Exception: 2012051807: Exception: "
               "2011041261: Exception: boom"},
        {u"g", "2012051810: Exception: 2012051807: Exception: 2012051807: Exception: "
               "2012051807: Exception: 2011041239: Exception: 2011041240: Exception: "
               "2012051810"},
    };
    for (const auto &[name, inner] : cases) {
        SCOPED_TRACE(scripttest::ascii(name));
        try {
            script.run(name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &failure) {
            const std::string chain = scripttest::ascii(failure.message());
            EXPECT_EQ(chain.rfind("2011041240: Exception: 2012051810: Exception: 2012051807: ", 0),
                      0u)
                << chain;
            EXPECT_NE(chain.find(inner), std::string::npos) << chain;
        }
    }
    // The pools are balanced and the interpreter runs on.
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    EXPECT_EQ(script.run(u"one"), InterpreterW::kRan);
    EXPECT_EQ(script.result.getInt(), 1);
}

TEST(InterpreterW, FailuresInPreparedStatementsCarryTheWholeChain)
{
    // Returns, ifs and their branches at the start of a body or a loop body run from
    // their prepared form: a failure inside passes the same sites, outermost first.
    ScriptFixture script("function bad() { $d = 0; $d += isDefined('a'); }\n"
                         "function one() { return 1; }\n"
                         "function viaReturn() { return one() + bad(); }\n"
                         "function viaBranchReturn() { $x = 1; if ($x == 1) return bad() + 1; }\n"
                         "function viaBranchStatement() { $x = 1; if ($x == 1) bad(); else $y = 2; }\n"
                         "function viaCondition() { if (bad() == 1) $y = 2; }\n"
                         "function viaLoopBody() {\n"
                         "    for ($i = 0; $i < 3; $i++) { if ($i == 1) return one() + bad(); }\n"
                         "}\n");
    script.interpreter.setBuiltins(failingBuiltins());
    const std::pair<const char16_t *, const char *> cases[] = {
        {u"viaReturn",
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2012051807: Exception: "
         "2012051805: Exception: 2012051807: Exception: 2011041239: Exception: "
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: "
         "2012051706 in InterpreterW::processVariable(): Exception: 2012051807: Exception: 2011041261: Exception: boom"},
        {u"viaBranchReturn",
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041248: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2012051807: Exception: "
         "2011041239: Exception: 2011041240: Exception: 2012051810: Exception: "
         "2012051807: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051706 in InterpreterW::processVariable(): Exception: 2012051807: Exception: 2011041261: Exception: boom"},
        {u"viaBranchStatement",
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041248: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041239: Exception: "
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: "
         "2012051706 in InterpreterW::processVariable(): Exception: 2012051807: Exception: 2011041261: Exception: boom"},
        {u"viaCondition",
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041248: Exception: "
         "2012051807: Exception: 2012051807: Exception: 2011041239: Exception: "
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: "
         "2012051706 in InterpreterW::processVariable(): Exception: 2012051807: Exception: 2011041261: Exception: boom"},
        {u"viaLoopBody",
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041237: Exception: "
         "2011041180: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2011041248: Exception: "
         "2012051810: Exception: 2012051807: Exception: 2012051807: Exception: "
         "2012051805: Exception: 2012051807: Exception: 2011041239: Exception: "
         "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
         "2012051810: Exception: 2012051807: Exception: "
         "2012051706 in InterpreterW::processVariable(): Exception: 2012051807: Exception: 2011041261: Exception: boom"},
    };
    for (const auto &[name, chain] : cases) {
        SCOPED_TRACE(scripttest::ascii(name));
        try {
            script.run(name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &failure) {
            EXPECT_EQ(scripttest::ascii(failure.message()), chain);
        }
        EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    }
}

TEST(InterpreterW, StopRequestEndsEndlessLoops)
{
    ScriptFixture script("function spin() { $i = 0; while (1) { $i++; } }\n"
                         "function spinFor() { for ($j = 0; 1; $j++) { } }\n"
                         "function spinDo() { do { } while (1); }\n");
    std::atomic<uint32_t> flags{0};
    script.interpreter.setStopRequest(&flags, 0x1);
    for (const char16_t *name : {u"spin", u"spinFor", u"spinDo"}) {
        flags = 0x8; // another bit: not a stop
        std::thread runner([&] { script.run(name); });
        flags |= 0x1;
        runner.join();
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kStopCode);
    }
}

TEST(InterpreterW, DeadlineEndsEndlessLoopsAndRecursion)
{
    ScriptFixture script("function spin() { while (1) { } }\n"
                         "function deep() { deep(); }\n"
                         "function quick() { $q = 1; }\n");
    using Clock = std::chrono::steady_clock;
    script.interpreter.setDeadline(Clock::now() + std::chrono::milliseconds(50));
    script.run(u"spin");
    EXPECT_EQ(script.errors.getCode(), ScriptGuards::kTimeLimitCode);
    // A deadline already past stops at the first check; none lets the call run.
    script.interpreter.setDeadline(Clock::now());
    script.run(u"deep");
    EXPECT_EQ(script.errors.getCode(), ScriptGuards::kTimeLimitCode);
    script.interpreter.setDeadline(Clock::time_point::max());
    script.run(u"quick");
    EXPECT_FALSE(script.errors.hasError());
}

// A deadline already past when the call starts stopped it only once the coarse clock caught
// up: a recursion that met its nesting limit first ended with that error instead, now and
// then on a busy machine.
TEST(InterpreterW, ADeadlinePastBeforeTheCallStopsItAtTheFirstCheck)
{
    ScriptFixture script("function deep() { deep(); }\n"
                         "function count() { $n++; count(); }\n");
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 300; ++i) {
        script.interpreter.setDeadline(Clock::now());
        script.run(u"deep");
        ASSERT_EQ(script.errors.getCode(), ScriptGuards::kTimeLimitCode) << "call " << i;
    }
    // Past by a moment or by an hour: the body never runs.
    for (const auto past : {Clock::duration(1), Clock::duration(std::chrono::hours(1))}) {
        script.interpreter.setDeadline(Clock::now() - past);
        script.run(u"count");
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kTimeLimitCode);
        EXPECT_EQ(script.variable(u"n"), nullptr);
    }
}

// After many quick checks, slow steps (a long built-in each) still meet the deadline within a
// step or two: the clock was once read only every 256 checks, which let such a loop run on
// for dozens of slow steps past it. The overshoot is weighed in steps timed on this machine,
// so a slow or busy machine passes as a quick one does.
TEST(InterpreterW, DeadlineHoldsWhenQuickStepsTurnSlow)
{
    ScriptFixture script("function setUp() {\n"
                         "  $s = 'ab'; for ($k = 0; $k < 21; $k++) { $s += $s; }\n"
                         "}\n"
                         "function step() { $out = replaceRegEx($s, 'b', 'c'); }\n"
                         "function f() {\n"
                         "  for ($i = 0; $i < 20000; $i++) { }\n"
                         "  $slow = 0;\n"
                         "  while (1) { $out = replaceRegEx($s, 'b', 'c'); $slow++; }\n"
                         "}\n");
    using Clock = std::chrono::steady_clock;
    script.run(u"setUp");
    auto step = Clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        const auto started = Clock::now();
        script.run(u"step");
        step = std::min(step, Clock::now() - started);
    }
    ASSERT_FALSE(script.errors.hasError());

    const auto deadline = Clock::now() + std::max<Clock::duration>(std::chrono::milliseconds(500),
                                                                   20 * step);
    script.interpreter.setDeadline(deadline);
    script.run(u"f");
    const auto overshoot = Clock::now() - deadline;
    EXPECT_EQ(script.errors.getCode(), ScriptGuards::kTimeLimitCode)
        << scripttest::ascii(script.errors.getText().view());
    EXPECT_NE(script.variable(u"slow"), nullptr) << "the quick steps outlasted the deadline";
    using std::chrono::milliseconds;
    EXPECT_LT(overshoot, 6 * step + milliseconds(100))
        << "overshoot " << std::chrono::duration_cast<milliseconds>(overshoot).count()
        << " ms, one step " << std::chrono::duration_cast<milliseconds>(step).count() << " ms";
}

TEST(InterpreterW, PoolsStayBalancedAndSmall)
{
    ScriptFixture script("function loop() {\n"
                         "  for ($i = 0; $i < 10000; $i++) { $s = \"n\" + ($i * 2 - (1 + $i)); }\n"
                         "}\n");
    script.run(u"loop");
    EXPECT_FALSE(script.errors.hasError());
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0);
    EXPECT_LT(script.interpreter.getValuePool().getCreated(), 20);
    EXPECT_EQ(text(script.variable(u"s")->getText()), u"n-99970002"); // 9999 * (2 - 10000)
}

// Regression: deep expressions and runaway recursion overflowed the native stack.
TEST(InterpreterW, DeepNestingIsAScriptError)
{
    const int depth = 20000;
    const std::string parentheses =
        "function f() { $x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + "; }\n";
    std::string chain = "function g() { $y = 1";
    for (int i = 0; i < depth; ++i)
        chain += " + 1";
    chain += "; }\nfunction h() { h(); }\n";
    ScriptFixture script(parentheses + chain);
    for (const char16_t *name : {u"f", u"g", u"h"}) {
        script.run(name);
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kNestingCode);
    }
    // On a thread with a small stack, the stack left decides before the count does.
    // Regression: stacks of 512 KiB or less had no guard and crashed instead.
    for (const size_t stackSize : {size_t(128 * 1024), size_t(512 * 1024), size_t(1024 * 1024)}) {
        SCOPED_TRACE(stackSize);
        script.errors.clear();
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        pthread_t thread;
        ASSERT_EQ(pthread_create(
                      &thread, &attributes,
                      [](void *fixture) -> void * {
                          static_cast<ScriptFixture *>(fixture)->run(u"h");
                          return nullptr;
                      },
                      &script),
                  0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kNestingCode);
    }
}

namespace {

// Built-ins for the tests, under the token types of strlen, getValueFloat, toString
// and unDefine.
constexpr int32_t kStrlen = 135;
constexpr int32_t kGetValueFloat = 86;
constexpr int32_t kToString = 143;
constexpr int32_t kUnDefine = 147;

int32_t answer(InterpreterW &, QvProgramStore &program)
{
    program.expectLeftParenthesis(u" for strlen()");
    program.expectRightParenthesis(u" for strlen()");
    return 42;
}

double half(InterpreterW &, QvProgramStore &)
{
    return 0.5;
}

void greeting(InterpreterW &, QvProgramStore &program, StrStoreW &out)
{
    program.expectRightParenthesis(u" for toString()"); // "(" removed by the tokenizer
    out.setString(u"hi");
}

void removeA(InterpreterW &interpreter, QvProgramStore &program)
{
    program.expectLeftParenthesis(u" for unDefine()");
    program.expectRightParenthesis(u" for unDefine()");
    interpreter.getGlobals().removeSymbol(u"a");
}

void target(InterpreterW &, QvProgramStore &, VariableStore &result)
{
    result.setString(u"page.html");
}

} // namespace

TEST(InterpreterW, BuiltinsReachTheExpressionByTheirKind)
{
    BuiltinTable table;
    table.add(kStrlen, {BuiltinResult::Int, answer, nullptr, nullptr, nullptr, nullptr});
    table.add(kGetValueFloat, {BuiltinResult::Double, nullptr, half, nullptr, nullptr, nullptr});
    table.add(kToString, {BuiltinResult::String, nullptr, nullptr, greeting, nullptr, nullptr});
    table.add(kUnDefine, {BuiltinResult::None, nullptr, nullptr, nullptr, nullptr, removeA});
    table.add(TokenType::kCurrentTarget,
              {BuiltinResult::Value, nullptr, nullptr, nullptr, target, nullptr});
    ScriptFixture script("function f() {\n"
                         "  $int = strlen(); $real = getValueFloat; $text = toString();\n"
                         "  $bare = CurrentTarget; $sum = strlen() + 1;\n"
                         "}\n"
                         "function g() { $a = 1; $a = unDefine(); }\n"
                         "function h() { isEmpty(); }\n");
    script.interpreter.setBuiltins(table);
    script.run(u"f");
    EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    EXPECT_EQ(script.variable(u"int")->getInt(), 42);
    EXPECT_EQ(script.variable(u"real")->getDouble(), 0.5);
    EXPECT_EQ(text(script.variable(u"text")->getText()), u"hi");
    EXPECT_EQ(text(script.variable(u"bare")->getText()), u"page.html");
    EXPECT_EQ(script.variable(u"sum")->getInt(), 43);

    // The variable being assigned is removed while the value is computed: the write
    // goes to the detached variable, never into freed memory.
    script.run(u"g");
    EXPECT_FALSE(script.errors.hasError());
    EXPECT_EQ(script.variable(u"a"), nullptr);

    // A built-in without a handler is a call of a user function of that name.
    script.run(u"h");
    EXPECT_EQ(script.errors.getCode(), 99121301);
}

// Regression: an index chain as long as a file allows nested one value per step.
TEST(InterpreterW, LongIndexChainsStopAtTheNestingLimit)
{
    std::string chain;
    std::string keys;
    for (int i = 0; i < 100000; ++i) {
        chain += "[0]";
        keys += ".k";
    }
    ScriptFixture script("function write() { $a" + chain + " = 1; $after = 1; }\n" +
                         "function keys() { $b" + keys + " = 1; $after = 1; }\n");
    for (const char16_t *name : {u"write", u"keys"}) {
        script.run(name);
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kNestingCode);
        EXPECT_EQ(script.variable(u"after"), nullptr);
    }
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0);
}

// A step of a value that is no integer is the script's fault: an error it reports, not a
// failure of the engine.
TEST(InterpreterW, ElementIncrementOfADoubleIsAScriptError)
{
    ScriptFixture script("function f() { $d[0] = 1.5; $d[0]++; $after = 1; }\n");
    script.run(u"f");
    EXPECT_EQ(script.errors.getCode(), 2012051701);
    EXPECT_NE(scripttest::ascii(script.errors.getText().view())
                  .find("operator '++' needs an integer; the variable holds a double"),
              std::string::npos)
        << scripttest::ascii(script.errors.getText().view());
    EXPECT_EQ(script.variable(u"after"), nullptr);
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0);
}

// Scripts that grow without end stop at the memory limit with an error naming it; what the
// call held in temporaries goes back, and the interpreter serves the next call.
TEST(InterpreterW, MemoryLimitStopsTheCallAndGivesItsMemoryBack)
{
    struct Case
    {
        const char *name;
        const char *source;
    };
    const std::vector<Case> cases = {
        {"array", "function grow() { $a = ''; while (1) { $a[] = 'a line of some text'; } }\n"},
        {"keys", "function grow() { $i = 0; while (1) { $a['key' + $i] = $i; $i++; } }\n"},
        {"string", "function grow() { $a = 'x'; while (1) { $a = $a + $a; } }\n"},
        {"append", "function grow() { $a = 'x'; while (1) { $a += $a; } }\n"},
        {"copies", "function grow() { $a[] = 'x'; while (1) { $a[] = $a; } }\n"},
    };
    constexpr size_t kLimit = size_t(16) << 20;
    for (const Case &test : cases) {
        ScriptFixture script(std::string(test.source) +
                             "function release() { unDefine('a'); $x = 1; }\n");
        script.interpreter.setMemoryLimit(kLimit);
        // A time limit as a real run has, and one no loaded machine reaches (the copies take
        // a minute under the sanitizers' allocator there): the memory limit must be what
        // stops the call.
        const auto deadline = [&] {
            script.interpreter.setDeadline(std::chrono::steady_clock::now() +
                                           std::chrono::minutes(5));
        };
        deadline();
        script.run(u"grow");
        const std::string message = scripttest::ascii(script.errors.getText().view());
        EXPECT_EQ(script.errors.getCode(), ScriptGuards::kMemoryLimitCode) << test.name << ": " << message;
        EXPECT_NE(message.find("memory limit of 16 MB"), std::string::npos) << test.name << ": " << message;
        EXPECT_LE(script.interpreter.getMemoryHeld(), int64_t(kLimit)) << test.name;
        EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0) << test.name;
        EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0) << test.name;
        deadline();
        script.run(u"release");
        EXPECT_FALSE(script.errors.hasError()) << test.name << ": "
                                               << scripttest::ascii(script.errors.getText().view());
        EXPECT_LT(script.interpreter.getMemoryHeld(), int64_t(1) << 20) << test.name;
    }
}

// What the host writes into the scripts' variables within countedScope is the scripts': a
// script that drops it takes off what was counted, a write past the limit goes in and the
// script's next block is refused, and a call made within the scope still stops at the limit
// with the script error.
TEST(InterpreterW, HostWritesInTheCountedScopeCountAsTheScripts)
{
    if (!AllocationBudget::kCountsOperatorNew)
        GTEST_SKIP() << "the sanitizers' allocator replaces the counting operator new";
    ScriptFixture script("function drop() { unDefine('input'); }\n"
                         "function grow() { $a = 'x'; while (1) { $a = $a + $a; } }\n"
                         "function release() { unDefine('a'); $x = 1; }\n");
    constexpr size_t kLimit = size_t(16) << 20;
    script.interpreter.setMemoryLimit(kLimit);
    script.interpreter.setDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(60));
    script.run(u"release");
    const int64_t start = script.interpreter.getMemoryHeld();
    auto write = [&](size_t characters) {
        const std::u16string text(characters, u'x');
        const auto counted = script.interpreter.countedScope();
        script.interpreter.getGlobals().findOrCreateSymbol(u"input", 5)->setString(text);
    };
    for (int i = 0; i < 10; ++i) {
        write(size_t(4) << 20); // 8 MB
        const auto counted = script.interpreter.countedScope();
        script.run(u"drop");
        EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    }
    EXPECT_NEAR(script.interpreter.getMemoryHeld(), start, 64 << 10);
    write(size_t(10) << 20); // 20 MB: past the limit, and in
    EXPECT_GT(script.interpreter.getMemoryHeld(), int64_t(kLimit));
    {
        const auto counted = script.interpreter.countedScope();
        script.run(u"grow");
    }
    EXPECT_EQ(script.errors.getCode(), ScriptGuards::kMemoryLimitCode)
        << scripttest::ascii(script.errors.getText().view());
    script.run(u"drop");
    script.run(u"release");
    EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    EXPECT_NEAR(script.interpreter.getMemoryHeld(), start, 64 << 10);
}

namespace {


int32_t countElements(InterpreterW &, ErrorStoreW *, int32_t flags, int32_t check,
                      const VariableStore &value)
{
    return flags * 1000 + check * 100 + (value.isArray() ? value.array().nextIndex : -1);
}

int32_t checkArrayForTests(InterpreterW &interpreter, QvProgramStore &program)
{
    return checkArrayFrame(interpreter, program, countElements);
}

// Under getValueInt's type: the number of integers read ahead, or the first
// argument with the rest skipped unevaluated.
int32_t firstArgument(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, TokenType::kGetValueInt);
    if (const IntStoreW *preRead = frame.preReadIntegers())
        return 100 + int32_t(preRead->getCount());
    if (!frame.open())
        return -1;
    const int32_t first = frame.readInt();
    if (frame.failed())
        return -1;
    frame.skipRest();
    return first;
}

} // namespace

// Every handler gives its pooled temporaries back, also when it fails, when an
// argument fails, or when a value inside it is too deep to write.
TEST(BuiltinFrame, TemporariesComeBackOnEveryPath)
{
    std::string deep = "$deep";
    for (int i = 0; i < 1200; ++i)
        deep += "[0]";
    ScriptFixture script("function f() { $r = setInt('p', $undefined); }\n"
                         "function g() { $r = isSet($a, 5); }\n"
                         "function h() { $r = dissect(2, $undefined); }\n"
                         "function j() { unDefine('a', $undefined); }\n"
                         "function k() { " + deep + " = 1; $r = json_encode($deep); }\n"
                         "function l() { $r = json_decode(\"[[\" + $undefined); }\n"
                         "function m() { $s.resetStringSetCase(); $s.insert($undefined); }\n");
    for (const char16_t *name : {u"f", u"g", u"h", u"j", u"k", u"l", u"m"}) {
        script.run(name);
        EXPECT_TRUE(script.errors.hasError()) << scripttest::ascii(name);
        EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0) << scripttest::ascii(name);
        EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0) << scripttest::ascii(name);
    }
    EXPECT_EQ(script.errors.getCode(), 2013101801); // m: the argument failed, nothing inserted
    script.run(u"k");
    EXPECT_EQ(script.errors.getCode(), ScriptGuards::kValueNestingCode);
}

// A failure inside a handler comes back as "<id>: <class>: <text>".
TEST(BuiltinFrame, FailuresAreReRaisedWithTheBuiltinsId)
{
    BuiltinTable table;
    table.add(kIsDefined, {BuiltinResult::Int, failingHandler, nullptr, nullptr, nullptr, nullptr});
    ScriptFixture script("function f() { $x = isDefined('a'); }\n");
    script.interpreter.setBuiltins(table);
    try {
        script.run(u"f");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &failure) {
        const std::string chain = scripttest::ascii(failure.message());
        EXPECT_NE(chain.find("2011041261: Exception: boom"), std::string::npos) << chain;
    }
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
}

// A failing built-in in a compound assignment of a loop body passes the same sites
// as the general way, outermost first, and every temporary comes back.
TEST(BuiltinFrame, FailuresInLoopBodyCallsCarryTheWholeChain)
{
    BuiltinTable table;
    table.add(kIsDefined, {BuiltinResult::Int, failingHandler, nullptr, nullptr, nullptr, nullptr});
    ScriptFixture script("function f() {\n"
                         "    $n = 0;\n"
                         "    for ($i = 0; $i < 3; $i++) { $n += isDefined('a'); }\n"
                         "}\n");
    script.interpreter.setBuiltins(table);
    try {
        script.run(u"f");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &failure) {
        EXPECT_EQ(scripttest::ascii(failure.message()),
              "2011041240: Exception: 2012051810: Exception: 2012051807: Exception: "
              "2012051810: Exception: 2012051807: Exception: 2011041237: Exception: "
              "2011041180: Exception: 2012051810: Exception: 2012051807: Exception: "
              "2012051810: Exception: 2012051807: Exception: "
              "2012051706 in InterpreterW::processVariable(): Exception: "
              "2012051807: Exception: 2011041261: Exception: boom");
    }
    EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
    EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0);
}

TEST(BuiltinFrame, FormsOfTheCatalogue)
{
    // A bare built-in followed by "()" is a call of a value that is no function.
    BuiltinTable table = BuiltinTable::standard();
    table.add(TokenType::kCurrentTarget,
              {BuiltinResult::Value, nullptr, nullptr, nullptr, target, nullptr});
    table.add(kCheckArray,
              {BuiltinResult::Int, checkArrayForTests, nullptr, nullptr, nullptr, nullptr});
    ScriptFixture script("function bare() { $x = CurrentTarget(); }\n"
                         "function frame() { $a[] = 1; $a[] = 2; $r = checkArray(3, 4, $a); }\n"
                         "function frameError() { $r = 7; $r = checkArray(3 4, $a); }\n");
    script.interpreter.setBuiltins(table);
    script.run(u"bare");
    EXPECT_EQ(script.errors.getCode(), 2014052801);
    script.run(u"frame");
    EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    EXPECT_EQ(script.variable(u"r")->getInt(), 3402);
    script.run(u"frameError");
    EXPECT_EQ(script.errors.getCode(), 98081402);
    EXPECT_EQ(script.variable(u"r")->getInt(), 7);

    table.add(TokenType::kGetValueInt,
              {BuiltinResult::Int, firstArgument, nullptr, nullptr, nullptr, nullptr});
    ScriptFixture frames("function f() { $pre = getValueInt(1, 2, 3); $i = 4;\n"
                         "  $skipped = getValueInt($i, sideEffect(), (1 + 2)) + 1; }\n"
                         "function sideEffect() { $ran = 1; }\n");
    frames.interpreter.setBuiltins(table);
    frames.run(u"f");
    EXPECT_FALSE(frames.errors.hasError()) << scripttest::ascii(frames.errors.getText().view());
    EXPECT_EQ(frames.variable(u"pre")->getInt(), 103);
    EXPECT_EQ(frames.variable(u"skipped")->getInt(), 5);
    EXPECT_EQ(frames.variable(u"ran"), nullptr);

    // Every row: method-only names have no call form and the reverse.
    for (int32_t type = TokenType::kFirstKeyword; type <= TokenType::kLastKeyword; ++type) {
        const BuiltinCatalogue::Entry *entry = BuiltinCatalogue::find(type);
        if (entry == nullptr)
            continue;
        EXPECT_EQ(TokenType::keywordType(entry->name), type) << scripttest::ascii(entry->name);
        EXPECT_NE(entry->forms & (BuiltinCatalogue::kCall | BuiltinCatalogue::kMethod |
                                  BuiltinCatalogue::kBare),
                  0);
    }
    EXPECT_EQ(BuiltinCatalogue::find(TokenType::kAddLink), nullptr);
    EXPECT_EQ(BuiltinCatalogue::find(TokenType::kIf), nullptr);
}

// A pattern or replacement PCRE2 refuses is the script's error, naming the built-in; the
// statement and the call stop there.
TEST(StringBuiltins, InvalidPatternsAreScriptErrors)
{
    ScriptFixture script("function f() { $r = matchRegEx('(', 0, 'x'); $after = 1; }\n"
                         "function g() { $r = replaceRegEx('x', '[', 'y'); $after = 1; }\n"
                         "function h() { $r = replaceRegEx('x', 'x', '$9'); $after = 1; }\n");
    const std::vector<std::pair<const char16_t *, const char *>> cases = {
        {u"f", "2011071700: matchRegEx(): regular expression error: "},
        {u"g", "2011071700: replaceRegEx(): regular expression error: "},
        {u"h", "2011071700: replaceRegEx(): regular expression replacement error: "},
    };
    for (const auto &[name, start] : cases) {
        script.run(name);
        const std::string message = scripttest::ascii(script.errors.getText().view());
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_NE(message.find("(source: "), std::string::npos) << message;
        EXPECT_EQ(script.variable(u"after"), nullptr);
        EXPECT_EQ(script.interpreter.getValuePool().getInUse(), 0);
        EXPECT_EQ(script.interpreter.getStringPool().getInUse(), 0);
    }
}

// Catastrophic backtracking gives up at once as no match, with one line to the host.
TEST(StringBuiltins, RunawayPatternsCountAsNoMatch)
{
    ScriptFixture script("function f() {\n"
                         "  $s = ''; for ($i = 0; $i < 40; $i++) { $s += 'a'; } $s += 'b';\n"
                         "  $m = matchRegEx('(a+)+$', 0, $s);\n"
                         "  $r = replaceRegEx($s, '(a+)+$', 'x');\n"
                         "}\n"
                         "function lone() { $m = matchRegEx('y$', 0, $lone); }\n");
    RecordingHost host;
    script.interpreter.setHost(&host);
    script.run(u"f");
    EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    EXPECT_EQ(script.variable(u"m")->getInt(), 0);
    EXPECT_EQ(script.variable(u"r")->getText().getLength(), 41u); // unchanged
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_NE(host.lines[0].find("(a+)+$' gave up"), std::string::npos) << host.lines[0];

    // A lone surrogate in the subject never fails the match.
    script.interpreter.getGlobals().findOrCreateSymbol(u"lone", 0)->setString(u"x\xD800y");
    script.run(u"lone");
    EXPECT_FALSE(script.errors.hasError());
    EXPECT_EQ(script.variable(u"m")->getInt(), 1);
}

// Long subjects go through machine code: a global replacement over them stays whole, and
// a pattern too deep for the machine code's stack still gets the interpreter's answer.
TEST(StringBuiltins, LongSubjectsMatchAndReplaceWhole)
{
    ScriptFixture script("function f() {\n"
                         "  $s = 'a'; for ($i = 0; $i < 17; $i++) { $s += $s; }\n"
                         "  $r = replaceRegEx($s + '<b>1</b>', 'a', 'x');\n"
                         "  $r = replaceRegEx($r, '<b>(.*?)</b>', '[$1]');\n"
                         "  $deep = matchRegEx('^(a|b)*$', 0, $s);\n"
                         "  $end = matchRegEx('a<b>', 0, $s + '<b>');\n"
                         "}\n");
    RecordingHost host;
    script.interpreter.setHost(&host);
    script.run(u"f");
    EXPECT_FALSE(script.errors.hasError()) << scripttest::ascii(script.errors.getText().view());
    const std::u16string replaced = text(script.variable(u"r")->getText());
    ASSERT_EQ(replaced.size(), 131072u + 3u);
    EXPECT_EQ(replaced.find_first_not_of(u'x'), 131072u);
    EXPECT_EQ(replaced.substr(131072), u"[1]");
    EXPECT_EQ(script.variable(u"end")->getInt(), 1);
    // Either it matched or it gave up at a limit with its one line; never an error.
    EXPECT_EQ(script.variable(u"deep")->getInt() == 0, host.lines.size() == 1u);
}

// Numbers are formatted the same under a decimal-comma locale.
TEST(StringBuiltins, NumberFormatsIgnoreTheLocale)
{
    ScriptFixture script("function f() { $a = toStringF(1234.5); $b = toStringF(0.25, '%e'); }\n");
    scripttest::underEachLocale([&](const char *locale) {
        script.run(u"f");
        EXPECT_FALSE(script.errors.hasError());
        EXPECT_EQ(text(script.variable(u"a")->getText()), u"1234.50") << locale;
        EXPECT_EQ(text(script.variable(u"b")->getText()), u"2.500000e-01") << locale;
    });
}
