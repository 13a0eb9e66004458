/*
 * Reads a built-in's arguments for its handler, straight from the program's token cursor. A
 * handler such as readFile constructs the frame while the cursor stands just after the name, then
 * calls open(), one reader per argument with comma() or more() between them, and close(). The
 * program's error record is the shared state: the read methods test it before they touch the
 * cursor, so a handler may call several in a row and check failed() once. Literals and string
 * variables standing alone have shorter paths; other arguments go to the interpreter.
 */
#include "script/builtinframe.h"

#include "script/tokentypes.h"

#include "foundation/intstorew.h"

using QvToken::QvTokenClass;

BuiltinFrame::BuiltinFrame(InterpreterW &interpreter, QvProgramStore &program, int32_t type)
    : m_interpreter(interpreter), m_program(program), m_entry(BuiltinCatalogue::find(type))
{
    // The name is the token before the cursor; a list read ahead hangs on it.
    const uint32_t cursor = program.getCursor();
    const QvTokenClass *name = cursor > 0 ? program.tokenAt(cursor - 1) : nullptr;
    // The list belongs to the name token and the frame only borrows the pointer. With the cursor
    // at 0 there is no token before it, which leaves m_preRead null.
    if (name != nullptr && (name->flags & QvTokenClass::kArgumentsRead) != 0 && name->aux)
        m_preRead = name->aux->intArgs.get();
}

bool BuiltinFrame::open()
{
    // Nothing is consumed on this path; the result only says whether an earlier error stands.
    if (m_entry != nullptr && (m_entry->forms & BuiltinCatalogue::kStartsAtFirstArgument) != 0)
        return !failed();
    return m_program.expectLeftParenthesis(suffix());
}

bool BuiltinFrame::close()
{
    return m_program.expectRightParenthesis(suffix());
}

bool BuiltinFrame::comma()
{
    return m_program.expectComma(suffix());
}

bool BuiltinFrame::more()
{
    // Peeking first leaves a ")" in place for close().
    const QvTokenClass *next = failed() ? nullptr : m_program.peekToken();
    if (next == nullptr || next->type != TokenType::kComma)
        return false;
    m_program.nextToken();
    return true;
}

int32_t BuiltinFrame::readInt()
{
    return failed() ? 0 : m_interpreter.evaluateToInt(m_program);
}

QvTokenClass *BuiltinFrame::readLiteral()
{
    if (failed())
        return nullptr;
    // A string literal that the argument list goes on after ("," or ")") is the
    // argument's text as it stands: no evaluation needed.
    QvTokenClass *next = m_program.peekToken();
    if (next == nullptr || next->type != TokenType::kStringLiteral ||
        (next->flags & QvTokenClass::kLiteralBeforeSeparator) == 0)
        return nullptr;
    const QvTokenClass *after = m_program.tokenAt(m_program.getCursor() + 1);
    // A literal followed by "{" goes to the evaluator even when its flag is set.
    if (after == nullptr || after->type == TokenType::kOpenBrace)
        return nullptr;
    m_program.nextToken();
    return next;
}

void BuiltinFrame::readString(StrStoreW &out)
{
    if (failed())
        return;
    if (const QvTokenClass *literal = readLiteral()) {
        out.setStringAndStringLength(literal->getString(), int(literal->getLength()));
        return;
    }
    m_interpreter.evaluateToString(out, m_program);
}

namespace {

// A variable named alone as a whole argument: "$" name, then "," or ")".
bool isLoneVariable(const QvProgramStore &program)
{
    const uint32_t at = program.getCursor();
    // The pattern needs three tokens. With the cursor at 5, a count of 8 is the smallest that
    // passes, so that tokenAt(7) exists.
    if (at + 2 >= program.getCount())
        return false;
    const QvTokenClass *marker = program.tokenAt(at);
    const QvTokenClass *after = program.tokenAt(at + 2);
    return marker->type == TokenType::kMarkerRead &&
           (after->type == TokenType::kComma || after->type == TokenType::kCloseParenthesis);
}

} // namespace

std::u16string_view BuiltinFrame::readText(StrStoreW &scratch)
{
    if (!failed() && !m_program.returnExecuted() && isLoneVariable(m_program)) {
        QvTokenClass &name = *m_program.tokenAt(m_program.getCursor() + 1);
        const VariableStoreWithName *variable =
            m_interpreter.getGlobals().findRemembered(name, name.makeAux().variable);
        // Any other type, and a missing variable with its error, go the general way.
        if (variable != nullptr && variable->isString()) {
            // Moves past the marker and the name to the separator, where comma(), more() or
            // close() expects the cursor.
            m_program.setCursor(m_program.getCursor() + 2);
            const StrStoreW *text = variable->getTextObject();
            return text != nullptr ? text->view() : std::u16string_view();
        }
    }
    readString(scratch);
    return scratch.view();
}

bool BuiltinFrame::nextArgumentRunsNoCode() const
{
    // After an error the readers do nothing, so no code can run and a view obtained from
    // readText() is not disturbed.
    if (failed())
        return true;
    const QvTokenClass *next = m_program.peekToken();
    if (next == nullptr)
        return true;
    if (next->type == TokenType::kStringLiteral) {
        const QvTokenClass *after = m_program.tokenAt(m_program.getCursor() + 1);
        return after != nullptr &&
               (after->type == TokenType::kComma || after->type == TokenType::kCloseParenthesis);
    }
    return isLoneVariable(m_program);
}

void BuiltinFrame::readValue(VariableStore &out)
{
    if (!failed())
        m_interpreter.evaluateExpression(out, m_program, InterpreterW::Wanted::Yes);
}

bool BuiltinFrame::acceptMarker()
{
    return m_program.acceptVariableMarker();
}

std::shared_ptr<VariableStore> BuiltinFrame::readReference(bool create)
{
    if (failed())
        return nullptr;
    InterpreterW::ObjectFromPoolClass<StrStoreW> name(m_interpreter.getStringPool());
    return m_interpreter.getVariableReference(name.get(), m_program, create);
}

void BuiltinFrame::skipRest()
{
    if (!failed())
        m_program.skipToClosing(u')', u'(');
}
