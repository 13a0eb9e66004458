#include "script/interpreterw.h"

#include "script/interpretersupport.h"
#include "script/scriptguards.h"
#include "script/scripthost.h"
#include "script/tokentypes.h"

#include "foundation/filestorew.h"

#include <new>

using QvToken::QvTokenClass;
using namespace TokenType;

// One run of a named function on the loaded program: the run's errors go to the
// caller's record, and on every way out the program's cursor, its return flag,
// its own record and the function whose result a return sets are as before.
class InterpreterW::CallScope
{
public:
    CallScope(InterpreterW &interpreter, QvProgramStore &program, ErrorStoreW &errors,
              VariableStore &result)
        : m_interpreter(interpreter), m_program(program), m_cursor(program.getCursor()),
          m_errors(program.getErrors()), m_returnTarget(interpreter.m_returnTarget)
    {
        m_program.setErrors(&errors);
        m_interpreter.m_returnTarget = &result;
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    uint32_t callerCursor() const { return m_cursor; }
    ~CallScope()
    {
        m_program.jumpTo(m_cursor);
        m_program.setReturnExecuted(false);
        m_program.setErrors(m_errors);
        m_interpreter.m_returnTarget = m_returnTarget;
    }

private:
    InterpreterW &m_interpreter;
    QvProgramStore &m_program;
    const uint32_t m_cursor;
    ErrorStoreW *const m_errors;         // not owned
    VariableStore *const m_returnTarget; // not owned
};

uint8_t InterpreterW::loadFunctionsFiles(ErrorStoreW &errors, const StrStoreW &files,
                                         uint32_t flags)
{
    errors.clear();
    m_program.reset();
    FileStoreW lines;
    const auto load = [&](std::u16string_view path) {
        FileStoreW file;
        const StrStoreW name(path);
        if (file.loadFileEx(name.getString(), u"rb", 65001, 0) < 0) {
            if (file.getErrors() != nullptr)
                errors = *file.getErrors();
            else
                errors.setError(2006040600, u"loadFileEx() can't open the file");
            return false;
        }
        lines.appendLines(file);
        return true;
    };
    if (flags & kFileList) {
        VariableStore paths;
        paths.split(files.view(), u";");
        const VariableStore::ArrayData &list = paths.array();
        for (int32_t position = 0; position < list.nextIndex; ++position) {
            const StrStoreW &path = list.elementAt(position)->getText();
            if (!path.isEmpty() && !load(path.view()))
                return 0;
        }
    } else if (!load(files.view())) {
        return 0;
    }
    StrStoreW text;
    lines.joinLines(text, 0);
    auto program = std::make_unique<QvProgramStore>();
    program->setErrors(&m_loadErrors);
    program->loadProgram(text.view(), QvProgramStore::kBuildFunctionIndex);
    if (program->hasError())
        errors = m_loadErrors;
    m_program = std::move(program);
    return errors.hasError() ? 1 : 0;
}

int InterpreterW::runUserFunction(VariableStore &result, ErrorStoreW &errors, const StrStoreW &name,
                                  int first, uint32_t flags)
{
    // A call from a script runs within its caller's count.
    if (m_countedCalls > 0)
        return runUserFunctionDefinitions(result, errors, name, first, flags);
    return runCountedUserFunction(result, errors, name, first, flags);
}

int InterpreterW::runCountedUserFunction(VariableStore &result, ErrorStoreW &errors,
                                         const StrStoreW &name, int first, uint32_t flags)
{
    const CountedLevel call(m_countedCalls);
    struct DeadlineScope
    {
        bool &passed;
        ~DeadlineScope() { passed = false; }
    } deadlineScope{m_deadlinePassed};
    m_deadlinePassed = m_deadline != std::chrono::steady_clock::time_point::max() &&
                       std::chrono::steady_clock::now() >= m_deadline;
    int ran = kRan;
    bool outOfMemory = false;
    {
        AllocationBudget::Scope counted(m_memory);
        m_memory.clearRefused();
        m_memory.clearSystemShort();
        try {
            ran = runUserFunctionDefinitions(result, errors, name, first, flags);
        } catch (...) {
            // The block the limit refused raised whatever the code that asked for it
            // raises: that ends the call as a script error, not as a fault of the engine.
            // A block the system had no memory for ends it as out of memory.
            if (!m_memory.refused()) {
                if (!m_memory.systemShort())
                    throw;
                outOfMemory = true;
            }
        }
        if (m_memory.refused() || outOfMemory) {
            // The temporaries of the call went back to the pools on the way out: their
            // buffers go back too, so the memory is free for the rest of the run.
            giveBackTemporaries();
        }
    }
    if (outOfMemory) {
        m_memory.clearSystemShort();
        throw std::bad_alloc();
    }
    if (m_memory.refused()) {
        m_memory.clearRefused();
        recordMemoryLimit(errors);
    }
    return ran;
}

int InterpreterW::runUserFunctionDefinitions(VariableStore &result, ErrorStoreW &errors,
                                             const StrStoreW &name, int first, uint32_t flags)
{
    return scriptCatchSite(u"2011041240", [&] {
        if (m_program == nullptr)
            return kNoProgram;
        QvProgramStore &program = *m_program;
        if (first == -1)
            first = program.findFunction(name.view(), 0);
        if ((flags & kKeepErrors) == 0)
            errors.clear();
        CallScope scope(*this, program, errors, result);
        if ((flags & kLogCall) && first != -1 && m_host != nullptr &&
            m_host->isMessageLevelShown(3)) {
            StrStoreW line(u"Executing user function ");
            line.append(name);
            line.append(u"()...");
            m_host->addMessage(3, line, 1);
        }
        const bool defined = first != -1;
        const auto *index = program.getFunctionIndex();
        for (int entry = first; entry != -1; entry = program.findFunction(name.view(), entry + 1)) {
            if (stopRequested(program))
                break;
            program.jumpTo(uint32_t(index->getAt(uint32_t(entry))->getOwnerInteger(0)));
            constexpr std::u16string_view kSuffix = u" for function definition";
            if (!program.expectLeftParenthesis(kSuffix) || !program.expectRightParenthesis(kSuffix))
                return kRan;
            setUndefinedValue(result);
            if (const QvTokenClass *open = plainBlockAt(program))
                runPlainBlock(result, program, Wanted::No, *open);
            else
                executeStatement(result, program, Wanted::No);
            if (program.hasError())
                break;
        }
        if (defined)
            return kRan;
        if (flags & kMissingIsFine)
            return kMissing;
        StrStoreW message(u"call to undefined function '");
        message.append(name);
        message.append(u"()'");
        program.jumpTo(scope.callerCursor());
        program.recordError(99121301, message.view());
        return kRan;
    });
}

void InterpreterW::callUserFunction(VariableStore &result, QvProgramStore &program,
                                    QvTokenClass &name)
{
    scriptCatchSite(u"2011041239", [&] {
        if (program.hasError())
            return;
        // The first definition is looked up once per call site and loaded program.
        int first = -1;
        uint32_t body = 0;
        if (m_program != nullptr) {
            QvTokenClass::AuxDataClass &aux = name.makeAux();
            if (aux.functionProgram != m_program->getLoadId()) {
                aux.functionProgram = m_program->getLoadId();
                aux.functionEntry = m_program->findFunction(name.view(), 0);
                aux.functionBody = directBody(*m_program, aux.functionEntry);
                aux.functionBlock = nullptr;
            }
            first = aux.functionEntry;
            body = aux.functionBody;
        }
        if (body != 0 && m_depth >= 1 && !m_program->returnExecuted())
            runDirectCall(result, *program.getErrors(), body);
        else if (runUserFunction(result, *program.getErrors(), name, first, kKeepErrors) ==
                 kNoProgram)
            result.setType(VariableStore::kUndefined);
        constexpr std::u16string_view kSuffix = u" for function call";
        if (program.expectLeftParenthesis(kSuffix))
            program.expectRightParenthesis(kSuffix);
    });
}

uint32_t InterpreterW::directBody(const QvProgramStore &program, int entry)
{
    const auto *index = program.getFunctionIndex();
    if (entry < 0 || index == nullptr || uint32_t(entry) >= index->getInArray())
        return 0;
    const StrStoreExW *definition = index->getAt(uint32_t(entry));
    if (definition == nullptr || program.findFunction(definition->view(), entry + 1) != -1)
        return 0;
    const int32_t position = definition->getOwnerInteger(0);
    if (position < 0 || uint32_t(position) + 2 >= program.getCount())
        return 0;
    const uint32_t at = uint32_t(position);
    const QvTokenClass &open = *program.tokenAt(at + 2);
    if (program.tokenAt(at)->type != kOpenParenthesis ||
        program.tokenAt(at + 1)->type != kCloseParenthesis || open.type != kOpenBrace ||
        !blockStandsAlone(program, open))
        return 0;
    return at + 2;
}

int InterpreterW::runDirectCall(VariableStore &result, ErrorStoreW &errors, uint32_t body,
                                uint32_t resumeAt, const QvTokenClass::AuxDataClass *block)
{
    // runUserFunction's steps for one definition: its "()" were read before and
    // there is no further definition to look for.
    return scriptCatchSite(u"2011041240", [&] {
        QvProgramStore &program = *m_program;
        CallScope scope(*this, program, errors, result);
        if (stopRequested(program))
            return kRan;
        program.setCursor(body);
        if (resumeAt == 0)
            setUndefinedValue(result);
        // runPlainBlock's layers; the evaluation around the call knows the stack's limit.
        scriptCatchSite(u"2012051810", [&] {
            const CountedLevel level(m_depth);
            if (m_depth > ScriptGuards::kMaxEvaluationDepth ||
                (m_stackLimit != nullptr &&
                 static_cast<const char *>(__builtin_frame_address(0)) < m_stackLimit)) {
                program.recordError(ScriptGuards::kNestingCode, ScriptGuards::kNestingText);
                return;
            }
            try {
                scriptCatchSite(u"2012051807", [&] {
                    program.setCursor(resumeAt != 0 ? resumeAt : body + 1);
                    if (block != nullptr && runPreparedBody(result, program, *block))
                        return;
                    runBlock(result, program, Wanted::No, *program.tokenAt(body));
                });
            } catch (const ScriptNestingError &) {
                program.recordError(ScriptGuards::kValueNestingCode,
                                    ScriptGuards::kValueNestingText);
            } catch (const QvPrgStore_NoMoreTokens_Exception &) {
                // Recorded where it was raised.
            }
            // runPlainBlock reads a ";" after the block here: the scope puts the cursor
            // back to the caller's at once, so nothing would see it.
        });
        return kRan;
    });
}

void InterpreterW::makeFunctionValue(VariableStore &result, QvProgramStore &program)
{
    scriptCatchSite(u"2014052800", [&] {
        result.setType(VariableStore::kUndefined);
        constexpr std::u16string_view kSuffix = u" for function()";
        if (!program.expectLeftParenthesis(kSuffix) || !program.expectRightParenthesis(kSuffix))
            return;
        QvProgramStore &body = result.newProgram();
        const QvTokenClass *open = program.nextToken();
        if (open == nullptr) {
            program.reportNoMoreTokens(nullptr);
            return;
        }
        if (open->type != kOpenBrace) {
            program.setCursor(program.getCursor() - 1);
            return;
        }
        if ((open->flags & QvTokenClass::kMatchedOpen) == 0 || open->value < 0 ||
            uint32_t(open->value) >= program.getCount())
            return;
        const uint32_t close = uint32_t(open->value);
        body.copyTokensFrom(program, program.getCursor() - 1, close);
        program.setCursor(close + 1);
    });
}

void InterpreterW::callFunctionValue(VariableStore &result, QvProgramStore &program,
                                     VariableStore &target)
{
    if (!program.expectRightParenthesis(u" for function call"))
        return;
    if (target.getType() != VariableStore::kFunction) {
        program.recordError(2014052801, u"function call for non-function");
        return;
    }
    // Held for the call: the body may drop the value that holds its tokens.
    const std::shared_ptr<const QvProgramStore> code = target.function().program;
    QvProgramStore call;
    call.setErrors(program.getErrors());
    if (code != nullptr)
        call.shareFrom(*code);
    if (stopRequested(call))
        return;
    // A function value's result is always undefined: a return in it sets nothing else.
    struct NoReturnTarget
    {
        VariableStore *&target;
        VariableStore *const saved = target;
        ~NoReturnTarget() { target = saved; }
    } noReturnTarget{m_returnTarget};
    m_returnTarget = nullptr;
    evaluateExpression(result, call, Wanted::Yes);
}

void InterpreterW::runStatements(VariableStore &result, QvProgramStore &program, uint8_t flags)
{
    scriptCatchSite(u"2011041179", [&] {
        const Wanted wanted = (flags & kEvalStatements) != 0 ? Wanted::Yes : Wanted::No;
        if (flags & kOneStatement) {
            executeStatement(result, program, wanted);
            return;
        }
        while (!program.returnExecuted() && !program.isAtEnd() && !program.hasError())
            executeStatement(result, program, wanted);
    });
}

void InterpreterW::process_eval(VariableStore &result, QvProgramStore &program)
{
    // Failures are re-raised with 2014052100 by the built-in's guard.
    result.setType(VariableStore::kUndefined);
    constexpr std::u16string_view kSuffix = u" for eval()";
    if (!program.expectLeftParenthesis(kSuffix))
        return;
    PooledValue text(*this);
    evaluateExpression(text.get(), program, Wanted::Yes);
    if (program.hasError() || !program.expectRightParenthesis(kSuffix))
        return;
    // The text runs on a store of its own that reports into the caller's record;
    // it has no function index, so calls find the loaded functions files only.
    QvProgramStore code;
    code.setErrors(program.getErrors());
    code.loadProgram(text->getText().view(), 0);
    const auto replaceError = [&](int32_t id, std::u16string_view prefix) {
        ErrorStoreW &errors = *code.getErrors();
        // The guards' own errors pass unchanged: a runaway eval stops like any
        // other runaway nesting.
        const int32_t inner = errors.getCode();
        if (inner == ScriptGuards::kNestingCode || inner == ScriptGuards::kStopCode)
            return;
        StrStoreW message(prefix);
        message.append(errors.getText());
        program.recordError(id, message.view());
    };
    if (code.hasError()) {
        replaceError(2014052101, u"eval() tokenize/syntax error: ");
        return;
    }
    // A return in the text ends the text, and its value is the eval's value.
    struct ReturnTarget
    {
        VariableStore *&target;
        VariableStore *const saved = target;
        ~ReturnTarget() { target = saved; }
    } returnTarget{m_returnTarget};
    m_returnTarget = &result;
    runStatements(result, code, kEvalStatements);
    if (code.hasError())
        replaceError(2014052102, u"eval() execute error: ");
}
