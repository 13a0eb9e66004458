/*
 * Applies one binary operator of the script language to two values that are already evaluated, and
 * leaves the result in the left one. The left operand's type mostly decides how the right one is
 * read, so swapping the operands can change the outcome. Pairs of integers first try a direct
 * path; what that path declines goes through the switch, which leans on the helpers for addition,
 * equality and ordering. Equality against an operand stored inside the operator's own token has a
 * separate entry that needs no right-hand value.
 */
#include "script/interpreterw.h"

#include "script/tokentypes.h"

#include <optional>

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

// Integer arithmetic of the language: 32 bits, wrapping on overflow.
int32_t wrap(uint32_t value)
{
    // Callers compute in unsigned arithmetic because signed overflow is undefined in C++:
    // 2147483647 + 1 becomes 0x80000000 and comes back as -2147483648.
    return static_cast<int32_t>(value);
}

void setTruth(VariableStore &value, bool truth)
{
    value.setInt(truth ? 1 : 0);
}

// "==": the left operand's type decides how the two are compared.
bool isEqual(VariableStore &left, VariableStore &right)
{
    if (left.isString())
        return left.getText().isEqualNoCase(right.getText());
    // With a double on the left the right side is compared as a double; with an integer there, the
    // right side is reduced to its integer form first.
    if (left.isDouble())
        return left.getDouble() == right.doubleForm();
    return left.integerForm() == right.integerForm();
}

// The orderings: <0, 0 or >0, or nullopt when the pair has no order (a NaN, or
// a left operand that is neither a number nor a string).
std::optional<int> order(VariableStore &left, VariableStore &right)
{
    if (left.isInteger()) {
        const int32_t a = left.getInt();
        const int32_t b = right.integerForm();
        // Compared rather than subtracted, since a - b could overflow for operands far apart, such
        // as -2147483648 and 1.
        return a < b ? -1 : a > b ? 1 : 0;
    }
    // Case counts here, unlike in isEqual.
    if (left.isString())
        return left.getText().view().compare(right.getText().view());
    if (left.isDouble()) {
        const double a = left.getDouble();
        const double b = right.doubleForm();
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        // A NaN fails all three tests and falls through to nullopt.
        if (a == b)
            return 0;
    }
    return std::nullopt;
}

// A text on either side of a number joins instead of adding: 1 + "2" turns the left value into
// text and gives "12". A left operand that is no text, integer or double stays as it was.
void add(VariableStore &left, VariableStore &right)
{
    if (left.isString()) {
        StrStoreW &text = left.textObject();
        if (right.isString())
            text.append(right.getText());
        else if (right.isInteger())
            text.appendInt(right.getInt());
        else
            right.dump(text);
    } else if (left.isInteger()) {
        if (right.isString()) {
            left.toString();
            left.textObject().append(right.getText());
        } else {
            left.setInt(wrap(uint32_t(left.getInt()) + uint32_t(right.integerForm())));
        }
    } else if (left.isDouble()) {
        if (right.isString()) {
            left.toString();
            left.textObject().append(right.getText());
        } else {
            left.setDouble(left.getDouble() + right.doubleForm());
        }
    }
}

} // namespace

void InterpreterW::applyOperator(int32_t type, VariableStore &left, VariableStore &right,
                                 QvProgramStore &program, const QvTokenClass &token)
{
    // Two integers, the commonest pair, without the type tests below.
    int32_t value = 0;
    if (left.isInteger() && right.isInteger() &&
        integerOperation(type, left.getInt(), right.getInt(), value)) {
        left.setInt(value);
        return;
    }
    // Both operands are converted before the left one is overwritten, and the result is an integer
    // even when the left operand held a text.
    const auto integers = [&](auto operation) {
        left.setInt(operation(left.integerForm(), right.integerForm()));
    };
    switch (type) {
    case kPlus:
        add(left, right);
        return;
    case kMinus:
        if (left.isDouble())
            left.setDouble(left.getDouble() - right.doubleForm());
        else
            integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) - uint32_t(b)); });
        return;
    case kTimes:
        if (left.isDouble())
            left.setDouble(left.getDouble() * right.doubleForm());
        else
            integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) * uint32_t(b)); });
        return;
    case kDivide:
        left.divide(right, program.getErrors());
        return;
    case kModulo: {
        // Checked before anything is written, so a zero divisor leaves the left value as it was.
        const int32_t divisor = right.integerForm();
        if (divisor == 0) {
            // The processor traps on a zero divisor; it is a script error here.
            program.recordError(2012051803, u"division by 0 (zero)");
            return;
        }
        const int32_t dividend = left.integerForm();
        // The remainder takes the dividend's sign: -7 % 3 is -1.
        left.setInt(divisor == -1 ? 0 : dividend % divisor); // -2147483648 % -1 traps too
        return;
    }
    case kBitAnd:
        integers([](int32_t a, int32_t b) { return a & b; });
        return;
    case kBitOr:
        integers([](int32_t a, int32_t b) { return a | b; });
        return;
    case kBitXor:
        integers([](int32_t a, int32_t b) { return a ^ b; });
        return;
    case kShiftLeft:
        // Only the low five bits of the count are used, as C++ leaves shifts by 32 or more
        // undefined: a count of 33 shifts by 1, and -1 by 31.
        integers([](int32_t a, int32_t b) { return wrap(uint32_t(a) << (b & 31)); });
        return;
    case kShiftRight:
        integers([](int32_t a, int32_t b) { return a >> (b & 31); }); // arithmetic
        return;
    case kLogicalAnd:
        // Both sides are values by now, so nothing is short-circuited here.
        integers([](int32_t a, int32_t b) { return int32_t(a != 0 && b != 0); });
        return;
    case kLogicalOr:
        integers([](int32_t a, int32_t b) { return int32_t(a != 0 || b != 0); });
        return;
    case kEqual:
        setTruth(left, isEqual(left, right));
        return;
    case kNotEqual:
        // The exact negation of "==" for every pair of types.
        setTruth(left, !isEqual(left, right));
        return;
    case kIdentical:
    case kNotIdentical: {
        // The type test comes first, so an integer 1 and a double 1.0 are not identical, though
        // "==" finds them equal.
        const bool identical = left.getType() == right.getType() && left.equals(right);
        setTruth(left, type == kIdentical ? identical : !identical);
        return;
    }
    case kLess:
    case kLessEqual:
    case kGreater:
    case kGreaterEqual: {
        // Without an order all four comparisons are false, so ">=" is not the negation of "<" when
        // a NaN is involved.
        const std::optional<int> sign = order(left, right);
        const bool truth = sign.has_value() && (type == kLess        ? *sign < 0
                                                : type == kLessEqual ? *sign <= 0
                                                : type == kGreater   ? *sign > 0
                                                                     : *sign >= 0);
        setTruth(left, truth);
        return;
    }
    default:
        // "!", "<<=" and ">>=" carry the operator flag but are no operators here.
        reportBadToken(program, token);
        return;
    }
}

void InterpreterW::comparePreRead(VariableStore &left, const QvTokenClass &token)
{
    // The right operand is text held by the token, so subToken must be set; it is parsed to suit
    // the left value's type, following the same choice as isEqual.
    const StrStoreW &operand = *token.subToken;
    bool equal = false;
    if (left.isString())
        equal = left.getText().isEqualNoCase(operand);
    else if (left.isDouble())
        equal = left.getDouble() == StrStoreW::parseDouble(operand.getString(), nullptr);
    else
        equal = left.integerForm() == StrStoreW::parseInt(operand.getString(), nullptr);
    // Every type but kEqual is taken as "not equal", so callers should pass only these two
    // operators.
    setTruth(left, token.type == kEqual ? equal : !equal);
}
