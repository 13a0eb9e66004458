// The built-ins that ask about and change variables by name or reference, read and
// write JSON and split texts into arrays.
#include "script/builtins_variables.h"

#include "script/builtinframe.h"
#include "script/builtintable.h"
#include "script/textdissect.h"
#include "script/tokentypes.h"

#include "foundation/errorstorew.h"

using namespace TokenType;

namespace {

constexpr int32_t kIsDefined = 94;
constexpr int32_t kUnDefine = 147;
constexpr int32_t kSetInt = 128;
constexpr int32_t kJsonDecode = 105;
constexpr int32_t kJsonEncode = 106;
constexpr int32_t kDissect = 71;
constexpr int32_t kCheckArray = 61;

using PooledString = InterpreterW::ObjectFromPoolClass<StrStoreW>;

void recordReferenceRequired(BuiltinFrame &frame, int32_t code, std::u16string_view name)
{
    StrStoreW message(u"variable reference required for ");
    message.append(name);
    message.append(u"()");
    frame.program().recordError(code, message.view());
}

int32_t isDefined(InterpreterW &interpreter, QvProgramStore &program)
{
    // "isDefined('name')", the commonest form: read straight from its three tokens,
    // as the frame below reads them.
    const uint32_t at = program.getCursor();
    if (at + 2 < program.getCount() && !program.hasError()) {
        QvProgramStore::QvTokenClass *literal = program.tokenAt(at + 1);
        if (program.tokenAt(at)->type == TokenType::kOpenParenthesis &&
            literal->type == TokenType::kStringLiteral &&
            (literal->flags & QvProgramStore::QvTokenClass::kLiteralBeforeSeparator) != 0 &&
            program.tokenAt(at + 2)->type == TokenType::kCloseParenthesis) {
            program.setCursor(at + 3);
            return literal->getLength() > 0 &&
                           interpreter.getGlobals().contains(*literal, literal->makeAux().variable)
                       ? 1
                       : 0;
        }
    }
    BuiltinFrame frame(interpreter, program, kIsDefined);
    if (!frame.open())
        return 0;
    if (QvProgramStore::QvTokenClass *literal = frame.readLiteral()) {
        // A name written out: its token remembers the variable once found.
        if (!frame.close())
            return 0;
        return literal->getLength() > 0 &&
                       interpreter.getGlobals().contains(*literal, literal->makeAux().variable)
                   ? 1
                   : 0;
    }
    // A string variable named alone is read in place: nothing runs before the lookup.
    PooledString scratch(interpreter.getStringPool());
    const std::u16string_view name = frame.readText(scratch.get());
    if (frame.failed() || !frame.close())
        return 0;
    // A lookup that leaves the table's cache alone; an undefined variable is defined.
    return !name.empty() && interpreter.getGlobals().contains(name) ? 1 : 0;
}

// The references of isSet and unset, each after its marker; work gets each one
// (null when it does not exist). False after an error.
template <class Work>
bool forEachReference(BuiltinFrame &frame, std::u16string_view name, Work work)
{
    for (;;) {
        if (!frame.acceptMarker()) {
            if (!frame.failed())
                recordReferenceRequired(frame, 2012053002, name);
            return false;
        }
        const std::shared_ptr<VariableStore> target = frame.readReference(false);
        if (frame.failed())
            return false;
        work(target.get());
        if (!frame.more())
            return frame.close();
    }
}

int32_t isSet(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kIsSet);
    if (!frame.open())
        return 0;
    // Every reference is read, also after a first missing one; nothing is created.
    int32_t result = 1;
    const bool read = forEachReference(frame, u"isSet", [&](VariableStore *target) {
        if (target == nullptr || target->isUndefined())
            result = 0;
    });
    return read ? result : 0;
}

void unset(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kUnset);
    if (!frame.open())
        return;
    // The variable stays in the table and an element keeps its place and key.
    forEachReference(frame, u"unset", [](VariableStore *target) {
        if (target != nullptr && !target->isUndefined())
            target->setType(VariableStore::kUndefined);
    });
}

void unDefine(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kUnDefine);
    if (!frame.open())
        return;
    PooledString name(interpreter.getStringPool());
    do {
        frame.readString(name.get());
        if (frame.failed())
            return; // the names removed so far stay removed
        // A variable that the running statement holds lives on, detached.
        interpreter.getGlobals().removeSymbol(name->getString(), name->getLength());
    } while (frame.more());
    frame.close();
}

int32_t setInt(InterpreterW &interpreter, QvProgramStore &program)
{
    BuiltinFrame frame(interpreter, program, kSetInt);
    if (!frame.open())
        return 0;
    PooledString name(interpreter.getStringPool());
    frame.readString(name.get());
    if (!frame.comma())
        return 0;
    const int32_t value = frame.readInt();
    if (frame.failed())
        return 0;
    interpreter.getGlobals().findOrCreateSymbol(name.get())->setInt(value);
    frame.close(); // a missing ")" is only recorded
    return value;
}

void jsonDecode(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    BuiltinFrame frame(interpreter, program, kJsonDecode);
    result.setType(VariableStore::kUndefined);
    if (!frame.open())
        return;
    // A string variable named alone is read in place: nothing runs while it is parsed.
    PooledString scratch(interpreter.getStringPool());
    const std::u16string_view text = frame.readText(scratch.get());
    if (frame.failed())
        return;
    // Text that is not JSON is not reported: the result is what was read of it.
    // Nesting past the limit is a script error.
    ErrorStoreW nesting;
    result.fromJson(text.empty() ? u"" : text.data(), nullptr, &nesting);
    if (nesting.hasError() && nesting.getMessage() != nullptr) {
        program.recordError(nesting.getCode(), nesting.getMessage()->view());
        return;
    }
    frame.close();
}

void jsonEncode(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    BuiltinFrame frame(interpreter, program, kJsonEncode);
    if (!frame.open())
        return;
    if (!frame.acceptMarker()) {
        if (!frame.failed())
            recordReferenceRequired(frame, 2014040400, u"json_encode");
        result.setType(VariableStore::kUndefined);
        return;
    }
    const std::shared_ptr<VariableStore> source = frame.readReference(false);
    if (frame.failed())
        return;
    PooledString json(interpreter.getStringPool());
    if (source != nullptr)
        source->toJson(json.get(), false);
    else
        json->setString(u"null");
    result.setString(json.get());
    frame.close();
}

// Modes 2 and 3: the parts between runs of blanks or commas, untrimmed.
void splitParts(VariableStore &result, std::u16string_view text, char16_t separator)
{
    VariableStore::ArrayData &parts = result.array();
    size_t start = 0;
    while (start < text.size()) {
        if (text[start] == separator) {
            ++start;
            continue;
        }
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        parts.append().setString(text.substr(start, end - start));
        start = end;
    }
}

void dissect(InterpreterW &interpreter, QvProgramStore &program, VariableStore &result)
{
    BuiltinFrame frame(interpreter, program, kDissect);
    result.setType(VariableStore::kUndefined);
    if (!frame.open())
        return;
    const int32_t mode = frame.readInt();
    if (frame.failed())
        return;
    const bool known = mode >= 1 && mode <= 5;
    if (!known) {
        // An unknown mode gives undefined; its text is read, not used.
        if (frame.more()) {
            PooledString ignored(interpreter.getStringPool());
            frame.readString(ignored.get());
        }
        frame.close();
        return;
    }
    result.setType(VariableStore::kArray);
    if (!frame.comma())
        return;
    PooledString scratch(interpreter.getStringPool());
    const std::u16string_view text = frame.readText(scratch.get());
    if (frame.failed())
        return;
    if (mode == 2 || mode == 3)
        splitParts(result, text, mode == 2 ? u' ' : u',');
    else
        dissectRP(result, mode, text);
    frame.close();
}

} // namespace

int32_t checkArrayFrame(InterpreterW &interpreter, QvProgramStore &program,
                        CheckArrayBody body)
{
    BuiltinFrame frame(interpreter, program, kCheckArray);
    if (!frame.open())
        return 0;
    const int32_t flags = frame.readInt();
    if (!frame.comma())
        return 0;
    const int32_t check = frame.readInt();
    if (!frame.comma())
        return 0;
    InterpreterW::PooledValue value(interpreter);
    frame.readValue(value.get());
    if (frame.failed())
        return 0;
    frame.close(); // a missing ")" is only recorded
    if (frame.failed())
        return 0;
    return body(interpreter, program.getErrors(), flags, check, value.get());
}

void registerVariableBuiltins(BuiltinTable &table)
{
    table.add(kIsDefined, {BuiltinResult::Int, isDefined, nullptr, nullptr, nullptr, nullptr});
    table.add(kIsSet, {BuiltinResult::Int, isSet, nullptr, nullptr, nullptr, nullptr});
    table.add(kUnset, {BuiltinResult::None, nullptr, nullptr, nullptr, nullptr, unset});
    table.add(kUnDefine, {BuiltinResult::None, nullptr, nullptr, nullptr, nullptr, unDefine});
    table.add(kSetInt, {BuiltinResult::Int, setInt, nullptr, nullptr, nullptr, nullptr});
    table.add(kJsonDecode, {BuiltinResult::Value, nullptr, nullptr, nullptr, jsonDecode, nullptr});
    table.add(kJsonEncode, {BuiltinResult::Value, nullptr, nullptr, nullptr, jsonEncode, nullptr});
    table.add(kDissect, {BuiltinResult::Value, nullptr, nullptr, nullptr, dissect, nullptr});
}
