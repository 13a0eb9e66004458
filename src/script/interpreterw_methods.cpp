/*
 * Carries out the methods a script calls on a variable, such as $s.trim() or $list.hasValue('x').
 * callVariableMethod picks the work by the token type of the method name and either writes a value
 * to the result or changes the target where it stands. The program store's cursor and error state
 * are shared by all of it: finishArguments moves past an argument list that is not evaluated,
 * while hasValue, insert and setToVar read their own list and stop once an error is recorded.
 */
#include "script/interpreterw.h"

#include "script/interpretersupport.h"
#include "script/tokentypes.h"

#include "platform/charclass.h"

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

// isEmpty2: a string of white space (U+00A0 included) counts as empty too.
bool isEmptyOrBlank(const VariableStore &value)
{
    // Values that are not strings keep the plain isEmpty test. For strings the loop ends at the
    // first other character: " a" gives false at the 'a', while "" has nothing to stop at and
    // gives true.
    if (!value.isString())
        return value.isEmpty();
    const StrStoreW *text = value.getTextObject();
    if (text == nullptr)
        return true;
    for (const char16_t c : text->view()) {
        if (!isSpaceChar(c) && c != u'\u00A0')
            return false;
    }
    return true;
}

// How a method reads what follows its name.
enum class Arguments : uint8_t {
    Skip,  // an argument list, if any, is passed over
    Close, // the tokenizer removed the "(": only the ")" is left
};

// The choice has to fit what the tokenizer left behind for the method: isSet, toInt, toLower and
// toUpper use Close, the other callers Skip.
void finishArguments(QvProgramStore &program, Arguments arguments)
{
    if (arguments == Arguments::Skip)
        program.skipMethodArguments();
    else
        program.acceptMethodClose();
}

} // namespace

// mapCase gets only the buffer and its length, so the text is changed where it stands. Values that
// are not strings stay as they are.
void InterpreterW::mapStringCase(VariableStore &value, bool upper)
{
    if (!value.isString())
        return;
    StrStoreW &text = value.textObject();
    if (text.data() != nullptr)
        mapCase(text.data(), text.getLength(), upper);
}

void InterpreterW::trimValue(VariableStore &value, int mode)
{
    // Without a string only the two-sided trim does anything, through trimAll; ltrim and rtrim
    // leave such a value alone.
    if (!value.isString()) {
        if (mode == StrStoreW::kTrimBoth)
            value.trimAll(2);
        return;
    }
    StrStoreW &text = value.textObject();
    if (mode == kTrimEnd)
        text.trimRightAsciiWhitespace();
    else
        text.trimAsciiWhitespace(mode);
}

// Returns true after a value method, a function call or insert, and false after a method that
// changed the target in place or a name that was not found. In-place changes come before the
// argument list is passed over, so an error there does not undo them.
bool InterpreterW::callVariableMethod(VariableStore &result, QvProgramStore &program,
                                      VariableStore &target, const QvTokenClass &call)
{
    return scriptCatchSite(u"2013090906", [&] {
        // A value method: the result is computed from the target, which may be the
        // result itself, before it is written.
        const auto answer = [&](int32_t value, Arguments arguments) {
            // Truth values arrive converted to 1 or 0, so $v.isInt() yields an integer.
            finishArguments(program, arguments);
            result.setInt(value);
            return true;
        };
        const auto inPlace = [&](Arguments arguments) {
            finishArguments(program, arguments);
            return false;
        };
        switch (call.type) {
        case kOpenParenthesis:
            callFunctionValue(result, program, target);
            return true;
        case kArrayLength:
            // The length is the array's nextIndex, not a count taken over its elements; anything
            // but an array gives 0.
            return answer(target.isArray() ? target.array().nextIndex : 0, Arguments::Skip);
        case kHasValue:
        case kHasValueNoCase:
            // methodHasValue takes both parentheses itself, so finishArguments must not run as
            // well. It has finished reading the target before setInt writes, which matters when
            // both are the same object.
            result.setInt(methodHasValue(program, target, call.type == kHasValueNoCase));
            return true;
        case kInsert:
            methodInsert(program, target);
            return true;
        case kIsArray:
            return answer(target.isArray(), Arguments::Skip);
        case kIsEmpty:
            return answer(target.isEmpty(), Arguments::Skip);
        case kIsEmpty2:
            return answer(isEmptyOrBlank(target), Arguments::Skip);
        case kIsInt:
            return answer(target.isInteger(), Arguments::Skip);
        case kIsNotEmpty:
            return answer(!target.isEmpty(), Arguments::Skip);
        case kIsNotSet:
            return answer(target.isUndefined(), Arguments::Skip);
        case kIsSet:
            return answer(!target.isUndefined(), Arguments::Close);
        case kIsString:
            return answer(target.isString(), Arguments::Skip);
        case kIsZero:
            return answer(target.isZero(), Arguments::Skip);
        // Only strings have a length here: the integer 123 gives 0, as does a string without a
        // text object.
        case kStringLength:
            return answer(target.isString() && target.getTextObject() != nullptr
                              ? int32_t(target.getTextObject()->getLength())
                              : 0,
                          Arguments::Skip);
        case kLtrim:
            trimValue(target, StrStoreW::kTrimStart);
            return inPlace(Arguments::Skip);
        case kRtrim:
            trimValue(target, kTrimEnd);
            return inPlace(Arguments::Skip);
        case kTrim:
            trimValue(target, StrStoreW::kTrimBoth);
            return inPlace(Arguments::Skip);
        case kReset:
        case kUnset:
            target.setType(VariableStore::kUndefined);
            return inPlace(Arguments::Skip);
        case kResetArray:
            target.setType(VariableStore::kArray);
            return inPlace(Arguments::Skip);
        case kResetInt:
            target.setInt(0);
            return inPlace(Arguments::Skip);
        case kResetStringSetCase:
            target.setType(VariableStore::kStringSetCase);
            return inPlace(Arguments::Skip);
        case kResetStringSetNoCase:
            target.setType(VariableStore::kStringSetNoCase);
            return inPlace(Arguments::Skip);
        case kResetString:
            target.resetString();
            return inPlace(Arguments::Skip);
        case kSetToVar:
            methodSetToVar(program, target);
            return false;
        case kToFloat:
            target.toDouble();
            return inPlace(Arguments::Skip);
        case kToInt:
            target.toInt();
            return inPlace(Arguments::Close);
        case kToLower:
        case kToUpper:
            mapStringCase(target, call.type == kToUpper);
            return inPlace(Arguments::Close);
        default:
            break;
        }
        // A function value stored under the name's key: $arr.name().
        int32_t position = 0;
        // Reached only for names the switch does not handle, so an element stored under a built-in
        // method's name cannot be called this way while the name carries that method's token type.
        if (target.isArray() && target.array().findKey(call, position)) {
            // Held for the call, which may drop the array that holds it.
            const std::shared_ptr<VariableStore> element = target.array().holdElementAt(position);
            if (element != nullptr && element->getType() == VariableStore::kFunction) {
                // The "(" is stepped over so that callFunctionValue starts behind it, as in the
                // first case above, where the call token is itself the "(".
                const QvTokenClass *open = program.peekToken();
                if (open != nullptr && open->type == kOpenParenthesis)
                    program.nextToken();
                callFunctionValue(result, program, *element);
                return true;
            }
        }
        // For foo the message reads: found unknown function 'foo()'. The arguments are passed over
        // without being evaluated.
        StrStoreW message(u"found unknown function '");
        message.append(call);
        message.append(u"()'");
        program.recordError(2012101000, message.view());
        program.skipMethodArguments();
        return false;
    });
}

// Gives 1 or 0. An error before or in the argument also gives 0, so callers tell the two apart by
// program.hasError().
int32_t InterpreterW::methodHasValue(QvProgramStore &program, VariableStore &target, bool noCase)
{
    return scriptCatchSite(noCase ? u"2013070901" : u"2013042100", [&]() -> int32_t {
        const std::u16string_view suffix = noCase ? u" for hasValueNoCase" : u" for hasValue";
        if (!program.expectLeftParenthesis(suffix))
            return 0;
        // A variable named alone is looked for where it is: nothing runs meanwhile.
        PooledValue scratch(*this);
        // The reference may point at the variable itself instead of scratch, so it has to be used
        // before any other script code runs, and scratch has to outlive it.
        const VariableStore &wanted = evaluateInPlace(scratch.get(), program);
        if (program.hasError())
            return 0;
        int32_t found = 0;
        // A number is never looked for: only a string argument can be found.
        if (wanted.isString()) {
            // A string without a text object is looked for as the empty string.
            const StrStoreW &text =
                wanted.getTextObject() != nullptr ? *wanted.getTextObject() : emptyStrStoreW();
            // findValueIndex gives a position, so a match at 0 must still count as found, hence
            // the >= 0. The case flag matters only for arrays: setContains is not given it, so
            // both methods answer alike on a string set.
            if (target.isArray())
                found = target.findValueIndex(text, 0, !noCase) >= 0 ? 1 : 0;
            else if (target.isStringSet())
                found = target.setContains(text.getString()) ? 1 : 0;
        }
        program.expectRightParenthesis(suffix);
        return found;
    });
}

void InterpreterW::methodInsert(QvProgramStore &program, VariableStore &target)
{
    scriptCatchSite(u"2013041900", [&] {
        constexpr std::u16string_view kSuffix = u" for insert";
        if (!program.expectLeftParenthesis(kSuffix))
            return;
        PooledValue scratch(*this);
        const VariableStore &item = evaluateInPlace(scratch.get(), program);
        if (program.hasError())
            return;
        // With any other target or a non-string item the argument is still evaluated and the ")"
        // still read, but nothing is inserted and no error is recorded here.
        if (target.isStringSet() && item.isString()) {
            const StrStoreW *text = item.getTextObject();
            target.stringSet().insert(text != nullptr ? text->getString() : u"");
        }
        program.expectRightParenthesis(kSuffix);
    });
}

void InterpreterW::methodSetToVar(QvProgramStore &program, VariableStore &target)
{
    scriptCatchSite(u"2013012802", [&] {
        constexpr std::u16string_view kSuffix = u" for setToVar";
        if (!program.expectLeftParenthesis(kSuffix))
            return;
        // The source's sign, if written, went with the tokenizer; the source is
        // created when missing and held while it is copied.
        ObjectFromPoolClass<StrStoreW> name(m_stringPool);
        const std::shared_ptr<VariableStore> source = getVariableReference(name.get(), program, true);
        if (source == nullptr || program.hasError())
            return;
        // Written only once the source was read without an error, so a call that fails earlier
        // leaves the target unchanged.
        target = *source;
        program.expectRightParenthesis(kSuffix);
    });
}
