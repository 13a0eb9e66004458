/*
 * Turns program source into an array of typed tokens and, when asked, an index of its function
 * definitions. loadProgram resets the store and runs a tokenizer whose passes share one array:
 * scan, type and match brackets, fold and read ahead, compact, mark variables. Deleted tokens
 * leave empty slots, so bracket partners, kept as slot indexes, stay right until compaction
 * renumbers them. A recorded error skips the remaining passes except compaction, which still sets
 * the token count. The function index needs the compacted indexes and is therefore built last.
 */
#include "script/qvprogramstore.h"

#include "script/builtincatalogue.h"
#include "script/tokenscanner.h"
#include "script/tokentypes.h"

#include "platform/charclass.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

using QvToken::QvTokenClass;
using namespace TokenType;

namespace {

struct Constant
{
    std::u16string_view text;
    int32_t value;
};

// Texts are compared character for character, so "true" becomes the integer literal 1 while "TRUE"
// goes on to the keyword lookup. A name added here can no longer name a variable, because typeName
// turns it into a literal.
constexpr Constant kConstants[] = {
    {u"MSG_COMMENT", 32},
    {u"MSG_ERROR", 16},
    {u"MSG_MESSAGE", 64},
    {u"MSG_WARNING", 8},
    {u"MSGBOX_INFORMATION", 1},
    {u"MSGBOX_ERROR", 2},
    {u"MSGBOX_WARNING", 4},
    {u"MSGBOX_YESNOQUESTION", 128},
    {u"SET_ATTRIBUTE", 1},
    {u"SET_ATTVALUE", 2},
    {u"SET_ATTANDATTVALUE", 3},
    {u"SET_NOCASECHECK", 4},
    {u"SET_NOVALUEREQUIRED", 8},
    {u"true", 1},
    {u"t", 1},
    {u"false", 0},
    {u"f", 0},
};

struct Punctuation
{
    std::u16string_view text;
    int32_t type;
    // These bits are OR-ed into the token's flags. Arithmetic entries have 0 here and get
    // kBinaryOperator later, in prepareOperatorsAndCalls.
    uint32_t flags;
};

// foldNegativeLiterals reads the kLogical and kComparison bits to tell a sign from a subtraction:
// in "$a < -1" the "<" carries kComparison, so the minus is folded into the 1.
constexpr uint32_t kLogicalOperator = QvTokenClass::kLogical | QvTokenClass::kBinaryOperator;
constexpr uint32_t kComparisonOperator = QvTokenClass::kComparison | QvTokenClass::kBinaryOperator;

// Operators and punctuation; brackets are typed where they are matched.
constexpr Punctuation kPunctuation[] = {
    {u"=", kAssign, 0},
    {u"&=", kAndAssign, 0},
    {u"<<=", kShiftLeftAssign, kComparisonOperator},
    {u"|=", kOrAssign, 0},
    {u">>=", kShiftRightAssign, kComparisonOperator},
    {u"^=", kXorAssign, 0},
    {u"/=", kDivideAssign, 0},
    {u"-=", kMinusAssign, 0},
    {u"%=", kModuloAssign, 0},
    {u"*=", kTimesAssign, 0},
    {u"+=", kPlusAssign, 0},
    {u"*", kTimes, 0},
    {u"&", kBitAnd, 0},
    {u"<<", kShiftLeft, kComparisonOperator},
    {u"|", kBitOr, 0},
    {u">>", kShiftRight, kComparisonOperator},
    {u"^", kBitXor, 0},
    {u",", kComma, 0},
    {u"--", kDecrement, 0},
    {u"==", kEqual, kComparisonOperator},
    {u"=>", kArrow, 0},
    {u"!", kNot, kLogicalOperator},
    {u"/", kDivide, 0},
    {u">", kGreater, kComparisonOperator},
    {u">=", kGreaterEqual, kComparisonOperator},
    {u"===", kIdentical, 0},
    {u"!==", kNotIdentical, kComparisonOperator},
    {u"++", kIncrement, 0},
    {u"!=", kNotEqual, kComparisonOperator},
    {u"<>", kNotEqual, kComparisonOperator},
    {u"[", kOpenBracket, 0},
    {u"<", kLess, kComparisonOperator},
    {u"<=", kLessEqual, kComparisonOperator},
    {u"&&", kLogicalAnd, kLogicalOperator},
    {u"||", kLogicalOr, kLogicalOperator},
    {u"-", kMinus, 0},
    {u"%", kModulo, 0},
    {u".", kDot, 0},
    {u"+", kPlus, 0},
    {u"]", kCloseBracket, 0},
    {u";", kSemicolon, 0},
    {u"$", kMarker, 0},
    {u"#", kMarker, 0},
};

// Compares whole texts, so the order of a table does not matter: "<" cannot hide "<=". The result
// points into the table, or is null when no entry matches.
template <class Table> const auto *findByText(const Table &table, std::u16string_view text)
{
    for (const auto &entry : table) {
        if (entry.text == text)
            return &entry;
    }
    // The deduced return type must be the same at both returns, so the null is cast to the pointer
    // type of a table entry.
    return static_cast<decltype(&table[0])>(nullptr);
}

// The ranges rest on the numeric order of the TokenType constants: a constant inserted between two
// range ends counts as a binary operator here. The plus sign has its own branch in
// prepareOperatorsAndCalls, because it may join strings instead.
bool isBinaryOperatorType(int32_t type)
{
    return (type >= kTimes && type <= kBitXor) || type == kEqual ||
           (type >= kDivide && type <= kIdentical) || type == kNotEqual ||
           (type >= kLess && type <= kModulo);
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

// Scans, types and tidies the tokens of one program. Works on the store's own
// token array, whose deleted slots stay empty until compaction squeezes them out.
class QvProgramTokenizer
{
public:
    // Binds references to the store's token array and error store, so both must exist before
    // construction. The source is first dereferenced in scan.
    explicit QvProgramTokenizer(QvProgramStore &program)
        : m_program(program), m_tokens(*program.m_tokens), m_errors(*program.m_errors)
    {
    }

    void run();

private:
    QvTokenClass *at(uint32_t index) const { return m_tokens.getAt(index); }
    // The scanned tokens' slots; removing one leaves its slot empty.
    uint32_t slotCount() const { return m_tokens.getInArray(); }
    void remove(uint32_t index) { m_tokens.setAt(nullptr, index, false); }
    QvTokenClass *next(uint32_t index, uint32_t *found = nullptr) const
    {
        return m_program.findNextToken(index, found);
    }

    void scan();
    void typeTokens();
    void typeToken(uint32_t index, QvTokenClass &token);
    void typeNumber(QvTokenClass &token);
    void typeName(QvTokenClass &token);
    void openBracket(uint32_t index, QvTokenClass &token, std::vector<uint32_t> &stack);
    void closeBracket(uint32_t index, QvTokenClass &token, std::vector<uint32_t> &stack);
    void reportAt(uint32_t index, int32_t code, std::u16string_view message);
    void foldNegativeLiterals();
    void prepareOperatorsAndCalls();
    void readSingleStringArg2(uint32_t index, QvTokenClass &op);
    void readIntParamList(uint32_t index, QvTokenClass &call);
    void compact();
    void markVariables();

    QvProgramStore &m_program;
    PointerArrayManagerT<QvTokenClass> &m_tokens;
    ErrorStoreW &m_errors;
    std::vector<uint32_t> m_typed; // indexes of the tokens typed and kept so far
    // Both stacks hold the slots of openings still waiting for their partner, innermost last. They
    // are separate, so a closing bracket looks only at openings of its own kind.
    std::vector<uint32_t> m_parentheses;
    std::vector<uint32_t> m_braces;
};

// The order matters. Folding comes before the calls are prepared, so that readIntParamList meets
// "-1" as one literal, and markVariables comes after compaction because it looks at direct
// neighbours by index. Compaction is not conditional: the token count is set there even when an
// error was recorded.
void QvProgramTokenizer::run()
{
    scan();
    if (!m_errors.hasError())
        typeTokens();
    if (!m_errors.hasError()) {
        foldNegativeLiterals();
        prepareOperatorsAndCalls();
    }
    compact();
    if (!m_errors.hasError())
        markVariables();
}

void QvProgramTokenizer::scan()
{
    TokenScanner scanner(*m_program.m_source, m_errors);
    TokenScanner::Token scanned;
    bool last = false;
    while (!last && scanner.readToken(scanned)) {
        // The flag is read before the skip below, so a dropped token that is also the last one
        // still ends the loop.
        last = (scanned.scanFlags & QvTokenClass::kScanLast) != 0;
        // Typing would delete them at once: empty tokens and at signs are not kept.
        const bool literal = (scanned.scanFlags & QvTokenClass::kScanStringLiteral) != 0;
        if (!literal && (scanned.text.empty() || scanned.text == u"@"))
            continue;
        auto token = std::make_unique<QvTokenClass>(scanned.text);
        token->sourcePos = scanned.sourcePos;
        token->scanFlags = scanned.scanFlags;
        token->rawFirstChar = token->isEmpty() ? 0 : (*token)[0];
        // With 0 here, a string literal whose text starts with "(" or a letter is not taken for a
        // bracket or a name by code that tests firstChar.
        token->firstChar = token->isStringLiteral() ? 0 : token->rawFirstChar;
        // The array owns the token from here on; remove and compaction work on that ownership.
        m_tokens.add(token.release());
    }
}

// Walks the slots once, left to right, and stops at the first error. Unclosed brackets can be
// known only after the last token, so they are checked at the end.
void QvProgramTokenizer::typeTokens()
{
    for (uint32_t index = 0; index < slotCount() && !m_errors.hasError(); ++index) {
        QvTokenClass *token = at(index);
        if (token == nullptr)
            continue; // a marker that a constant after it removed
        if (token->isStringLiteral())
            token->type = kStringLiteral;
        else
            typeToken(index, *token);
        // The index is added after typing, so while a token is being typed m_typed.back() is the
        // token before it. Listed slots are never empty, since typeName drops an index from the
        // list together with its token.
        if (at(index) != nullptr)
            m_typed.push_back(index);
    }
    if (m_errors.hasError())
        return;
    // The front of a stack is the earliest opening left without a partner: for "( ( )" the inner
    // one was popped and slot 0 is reported. Braces are looked at first, and one error is recorded
    // even if both stacks have entries.
    if (!m_braces.empty()) {
        reportAt(m_braces.front(), 2011062901,
                 u"mismatched curly braces; found left brace(s) with no matching right brace(s)");
    } else if (!m_parentheses.empty()) {
        reportAt(m_parentheses.front(), 2011070301,
                 u"mismatched parenthesis; found left parenthesis with no matching right "
                 u"parenthesis");
    }
}

// Chooses by the first character and leaves the default type 1 on a text that nothing here
// recognises. A lone "." fails the length test and becomes kDot through the table, while ".5" is
// read as a number.
void QvProgramTokenizer::typeToken(uint32_t index, QvTokenClass &token)
{
    const char16_t first = token.firstChar;
    if (isDigitChar(first) || (first == u'.' && token.getLength() > 1)) {
        typeNumber(token);
    } else if (first == u'_' || isAlphaChar(first)) {
        typeName(token);
    } else if (first == u'(' || first == u'{') {
        openBracket(index, token, first == u'(' ? m_parentheses : m_braces);
    } else if (first == u')' || first == u'}') {
        closeBracket(index, token, first == u')' ? m_parentheses : m_braces);
    } else if (const Punctuation *punctuation = findByText(kPunctuation, token.view())) {
        token.type = punctuation->type;
        token.flags |= punctuation->flags;
    }
}

// Sets type and value for an integer, or type and aux for a double. The text has at least one
// character, since typeToken decided by its first one.
void QvProgramTokenizer::typeNumber(QvTokenClass &token)
{
    const std::u16string_view text = token.view();
    bool integer = false;
    int32_t value = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        // Base 16 with the 32-bit conversion's saturation; "0x" alone reads 0.
        integer = true;
        // Clamping at each digit keeps the 64-bit product from overflowing, however long the text
        // is. "0x1F" gives 1, then 1 * 16 + 15 = 31; "0xFFFFFFFF" reaches 268435455 after seven
        // digits and is cut to 2147483647 at the eighth.
        uint64_t magnitude = 0;
        for (const char16_t c : text.substr(2))
            magnitude = std::min<uint64_t>(magnitude * 16 + uint64_t(hexDigitValue(c)), INT32_MAX);
        value = static_cast<int32_t>(magnitude);
    } else if (text[0] == u'0') {
        // What follows the leading 0 decides. "0" leaves nothing and "012" only digits, so both
        // are integers; "0.5" leaves ".5", one point and two characters, and goes on to the double
        // below.
        const std::u16string_view rest = text.substr(1);
        const size_t points = size_t(std::count(rest.begin(), rest.end(), u'.'));
        const bool digitsOnly = std::all_of(rest.begin(), rest.end(),
                                            [](char16_t c) { return isDigitChar(c) || c == u'.'; });
        if (digitsOnly && points == 0) {
            integer = true;
            value = StrStoreW::parseInt(token.getString(), nullptr);
        } else if (!digitsOnly || points != 1 || rest.size() < 2) {
            return; // not a number: keeps type 1 ("0e5", "0.", "0.1.2")
        }
    } else if (text[0] != u'.') {
        // Digits alone make an integer, as in "12"; "1.5" leaves the flag false and becomes a
        // double. A text starting with "." does not enter this branch and is a double too.
        integer = std::all_of(text.begin(), text.end(), isDigitChar);
        if (integer)
            value = StrStoreW::parseInt(token.getString(), nullptr);
    }
    if (integer) {
        token.type = kIntegerLiteral;
        token.value = value;
        // foldNegativeLiterals and readIntParamList test valueSet, not the type, to recognise an
        // integer literal. A double leaves it 0 and is thus passed over by both.
        token.valueSet = 1;
        return;
    }
    token.type = kDoubleLiteral;
    token.makeAux().doubleValue = StrStoreW::parseDouble(token.getString(), nullptr);
}

// Constants are looked up before keywords, so a constant's name would win over an equal keyword. A
// name found in neither keeps its default type.
void QvProgramTokenizer::typeName(QvTokenClass &token)
{
    if (const Constant *constant = findByText(kConstants, token.view())) {
        token.type = kIntegerLiteral;
        token.value = constant->value;
        token.valueSet = 1;
        // The constant is no variable: a "$" or "#" written before it goes.
        if (!m_typed.empty() && at(m_typed.back())->type == kMarker) {
            // The slot and its entry in m_typed must go together, or a later look at
            // m_typed.back() would dereference an empty slot.
            remove(m_typed.back());
            m_typed.pop_back();
        }
        return;
    }
    const int32_t type = keywordType(token.view());
    if (type != 0)
        token.type = type;
}

// Remembers the opening's slot for closeBracket; kMatchedOpen stays unset until a partner is
// found. A "(" also marks the token before it as a call when that token starts with a letter.
void QvProgramTokenizer::openBracket(uint32_t index, QvTokenClass &token,
                                     std::vector<uint32_t> &stack)
{
    stack.push_back(index);
    if (token.firstChar == u'{') {
        token.type = kOpenBrace;
        return;
    }
    token.type = kOpenParenthesis;
    if (m_typed.empty())
        return;
    QvTokenClass &before = *at(m_typed.back());
    if (!isAlphaChar(before.firstChar))
        return;
    before.callFollows = 1;
    if (m_typed.size() >= 2) {
        // In "a.b(" the list ends with "a", ".", "b" at this point, so the second entry from the
        // end is the dot, which becomes a method dot. Without the "(" it stays kDot.
        QvTokenClass &dot = *at(m_typed[m_typed.size() - 2]);
        if (dot.type == kDot)
            dot.type = kMethodDot;
    }
}

// Pairs the bracket with the innermost open one of its kind. With an empty stack the error is
// recorded and the token stays untyped, which also ends the loop in typeTokens.
void QvProgramTokenizer::closeBracket(uint32_t index, QvTokenClass &token,
                                      std::vector<uint32_t> &stack)
{
    const bool parenthesis = token.firstChar == u')';
    if (stack.empty()) {
        reportAt(index, parenthesis ? 2011070300 : 2011062900,
                 parenthesis ? u"mismatched parenthesis; found right parenthesis with no "
                               u"matching left parenthesis(s)"
                             : u"mismatched curly braces; found right brace(s) with no "
                               u"matching left brace(s)");
        return;
    }
    token.type = parenthesis ? kCloseParenthesis : kCloseBrace;
    QvTokenClass &open = *at(stack.back());
    stack.pop_back();
    // This is a slot index of the uncompacted array; compact rewrites it for openings that carry
    // kMatchedOpen.
    open.value = static_cast<int32_t>(index);
    open.flags |= QvTokenClass::kMatchedOpen;
}

void QvProgramTokenizer::reportAt(uint32_t index, int32_t code, std::u16string_view message)
{
    // The cursor is left just past the offending token. loadProgram keeps this position when there
    // is an error and otherwise sets the cursor to 0.
    m_program.m_cursor = index + 1;
    m_program.recordError(code, message);
}

// Turns a minus and an integer literal into one negative literal where the minus can only be a
// sign: after ",", "(", a comparison or a logical operator. In "f(-5)" the minus goes and the
// literal's value becomes -5, its text staying "5"; in "a - 5" the token before is a name, so
// nothing changes.
void QvProgramTokenizer::foldNegativeLiterals()
{
    const QvTokenClass *previous = nullptr;
    for (uint32_t index = 0; index < slotCount(); ++index) {
        QvTokenClass *token = at(index);
        if (token == nullptr)
            continue;
        if (token->type == kMinus && previous != nullptr &&
            (previous->type == kComma || previous->type == kOpenParenthesis ||
             (previous->flags & (QvTokenClass::kComparison | QvTokenClass::kLogical)) != 0)) {
            QvTokenClass *literal = next(index);
            if (literal != nullptr && literal->valueSet) {
                // Negation wraps, as the 32-bit arithmetic of the language does.
                literal->value = static_cast<int32_t>(0u - static_cast<uint32_t>(literal->value));
                remove(index);
                // The token before the removed minus stays in previous, and the literal is visited
                // next as an ordinary token.
                continue;
            }
        }
        previous = token;
    }
}

// Does work ahead of evaluation, in one pass from left to right. Tokens removed to the right are
// skipped when the loop reaches them, and previous is the last token that was kept.
void QvProgramTokenizer::prepareOperatorsAndCalls()
{
    QvTokenClass *previous = nullptr;
    for (uint32_t index = 0; index < slotCount(); ++index) {
        QvTokenClass *token = at(index);
        if (token == nullptr)
            continue;
        const int32_t type = token->type;
        if (isBinaryOperatorType(type)) {
            token->flags |= QvTokenClass::kBinaryOperator;
            if (type == kEqual || type == kNotEqual)
                readSingleStringArg2(index, *token);
        } else if (type == kPlus) {
            uint32_t second = 0;
            QvTokenClass *literal = next(index, &second);
            if (previous != nullptr && previous->type == kStringLiteral && literal != nullptr &&
                literal->type == kStringLiteral) {
                // previous stays on the joined literal, so chains collapse from the left: "a" +
                // "b" + "c" becomes "ab" at the first plus and "abc" at the second.
                previous->append(*literal);
                remove(second);
                remove(index);
                continue;
            }
            token->flags |= QvTokenClass::kBinaryOperator;
        } else if (BuiltinCatalogue::startsAtFirstArgument(type) && token->callFollows) {
            // The handler starts at its first argument: the "(" goes.
            uint32_t open = 0;
            // callFollows was set because a "(" came directly after this token, so that is the one
            // removed. Its ")" stays, which compact accepts: it checks the openings that are left,
            // not the closings.
            if (next(index, &open) != nullptr)
                remove(open);
        } else if (type == kGetValueInt || type == kGetValueString) {
            readIntParamList(index, *token);
        } else if (type == kSetToVar) {
            uint32_t afterCall = 0;
            uint32_t marker = 0;
            // Looks two tokens ahead, past the one after the call, and drops a "$" or "#" found
            // there, so the variable's name stands without its marker.
            if (next(index, &afterCall) != nullptr) {
                const QvTokenClass *candidate = next(afterCall, &marker);
                if (candidate != nullptr && candidate->type == kMarker)
                    remove(marker);
            }
        }
        previous = token;
    }
}

// Moves a string literal that is the whole right operand of the comparison into the operator's
// subToken. In ($x == "a") the "==" then carries "a" and is followed by ")".
void QvProgramTokenizer::readSingleStringArg2(uint32_t index, QvTokenClass &op)
{
    uint32_t literalIndex = 0;
    QvTokenClass *literal = next(index, &literalIndex);
    if (literal == nullptr || literal->type != kStringLiteral)
        return;
    // A literal followed by something else may be part of a longer operand. For "a" + "b" the
    // token after is the plus, so the literal stays where it is.
    const QvTokenClass *after = next(literalIndex);
    if (after == nullptr || (after->firstChar != u'{' && after->type != kCloseParenthesis))
        return;
    m_tokens.setPointer(nullptr, literalIndex, false); // moved, not destroyed
    op.subToken.reset(literal);
    op.flags |= QvTokenClass::kOperandInSubToken;
}

// Reads a call's integer arguments into its aux and deletes the list with both parentheses. For
// (1,-2) the stored values are 1 and -2, the sign having been folded earlier.
void QvProgramTokenizer::readIntParamList(uint32_t index, QvTokenClass &call)
{
    uint32_t open = 0;
    const QvTokenClass *parenthesis = next(index, &open);
    if (parenthesis == nullptr || parenthesis->type != kOpenParenthesis)
        return;
    // The whole list must be integer literals, each followed by "," or the ")":
    // nothing is taken from a list that mixes in anything else.
    std::vector<uint32_t> taken;
    IntStoreW values;
    uint32_t cursor = open;
    for (;;) {
        uint32_t literalIndex = 0;
        uint32_t separatorIndex = 0;
        // In an empty list this finds the ")", which has no value set, so the call keeps its
        // parentheses.
        const QvTokenClass *literal = next(cursor, &literalIndex);
        if (literal == nullptr || !literal->valueSet)
            return;
        const QvTokenClass *separator = next(literalIndex, &separatorIndex);
        if (separator == nullptr ||
            (separator->type != kComma && separator->type != kCloseParenthesis))
            return;
        values.append(literal->value);
        taken.push_back(literalIndex);
        taken.push_back(separatorIndex);
        cursor = separatorIndex;
        if (separator->type == kCloseParenthesis)
            break;
    }
    // Slots are cleared only once the whole list has been accepted, so each early return above
    // leaves the array as it was. The "(" and ")" must both go: compact throws on a kept opening
    // whose partner is deleted.
    for (const uint32_t slot : taken)
        remove(slot);
    remove(open);
    call.makeAux().intArgs = std::make_unique<IntStoreW>(values);
    call.flags |= QvTokenClass::kArgumentsRead;
}

// Squeezes out empty slots and corrects the partner indexes. The correction comes first, because
// it needs the old slot numbers to find each partner.
void QvProgramTokenizer::compact()
{
    const uint32_t slots = slotCount();
    // Entry i counts the empty slots below i; the extra last entry is therefore the total.
    std::vector<uint32_t> deletedBefore(size_t(slots) + 1, 0);
    for (uint32_t index = 0; index < slots; ++index)
        deletedBefore[index + 1] = deletedBefore[index] + (at(index) == nullptr ? 1 : 0);
    if (deletedBefore[slots] > 0) {
        for (uint32_t index = 0; index < slots; ++index) {
            QvTokenClass *token = at(index);
            if (token == nullptr || (token->flags & QvTokenClass::kMatchedOpen) == 0)
                continue;
            const uint32_t partner = static_cast<uint32_t>(token->value);
            if (partner >= slots || at(partner) == nullptr)
                throw Exception(u"QvProgramStore::tokenize_Compact(): reference to deleted token");
            // An index moves down by the number of empty slots before it: with slot 2 empty, a
            // partner at 5 becomes 4.
            token->value = static_cast<int32_t>(partner - deletedBefore[partner]);
        }
        m_tokens.compact(PointerArrayManagerT<QvTokenClass>::kMakePacked);
    }
    m_program.m_count = m_tokens.getInArray();
}

// Needs the packed array, where neighbouring indexes are neighbouring tokens and no slot is empty.
void QvProgramTokenizer::markVariables()
{
    const uint32_t count = m_program.m_count;
    for (uint32_t index = 1; index < count; ++index) {
        const int32_t type = at(index)->type;
        QvTokenClass &before = *at(index - 1);
        if ((type == kComma || type == kOpenBrace || type == kCloseParenthesis) &&
            before.type == kStringLiteral)
            before.flags |= QvTokenClass::kLiteralBeforeSeparator;
    }
    // Adding 2 on the left avoids the unsigned wrap that count - 2 would give for programs of
    // fewer than two tokens.
    for (uint32_t index = 0; index + 2 < count; ++index) {
        QvTokenClass &marker = *at(index);
        const QvTokenClass &name = *at(index + 1);
        if (marker.type != kMarker || !(isAsciiLetter(name.firstChar) || name.firstChar == u'_'))
            continue;
        // The token after the name decides: "$x)" makes the marker a read and "$x =" an
        // assignment. With another token there, as in "$x + 1", it stays kMarker.
        const int32_t after = at(index + 2)->type;
        if (after == kComma || after == kOpenBrace || after == kCloseParenthesis ||
            after == kSemicolon)
            marker.type = kMarkerRead;
        else if (after == kAssign)
            marker.type = kMarkerAssign;
    }
}

// Replaces whatever the store held with the tokens of a new source. The token array is created
// before the check for an empty source, so such a program still has one, with no tokens in it.
void QvProgramStore::loadProgram(std::u16string_view source, uint32_t flags)
{
    static std::atomic<uint64_t> loads{0};
    // Ids start at 1, so the default 0 of a token's functionProgram matches no load. The atomic
    // increment keeps ids distinct when stores load on several threads.
    m_loadId = ++loads;
    record().clear();
    freeOwnedParts(kOwnsErrors);
    m_tokens = new PointerArrayManagerT<QvTokenClass>();
    m_ownFlags |= kOwnsTokens;
    m_returnExecuted = 0;
    // The source is a C string to the tokenizer: a NUL ends it.
    source = source.substr(0, source.find(u'\0'));
    if (source.empty())
        return;
    m_source = new StrStoreW(source);
    m_ownFlags |= kOwnsSource;
    QvProgramTokenizer(*this).run();
    m_cursor = m_errors->hasError() ? m_cursor : 0;
    if (!m_errors->hasError() && (flags & kBuildFunctionIndex))
        buildFunctionIndex();
}

// Lists the definitions in source order and chains those of equal name. It reads token indexes, so
// it must run after compaction.
void QvProgramStore::buildFunctionIndex()
{
    m_functionIndex = new PointerArrayManagerT<StrStoreExW>();
    m_ownDefinitions = std::make_unique<Definitions>();
    m_definitions = m_ownDefinitions.get();
    m_ownFlags |= kOwnsFunctionIndex;
    // The bound guarantees a token after "function" to take the name from.
    for (uint32_t index = 0; index + 1 < m_count; ++index) {
        const QvTokenClass *token = tokenAt(index);
        if (token->isStringLiteral() || token->view() != u"function")
            continue;
        auto entry = std::make_unique<StrStoreExW>();
        entry->setString(tokenAt(index + 1)->getString());
        // Stores the index of the token after the name: for "function f (" at index 0 the entry is
        // "f" with 2.
        entry->setOwnerInteger(0, static_cast<int32_t>(index + 2));
        m_functionIndex->add(entry.release());
    }
    // Linked from the last entry back, so each entry finds the next of its name.
    const uint32_t entries = m_functionIndex->getInArray();
    m_ownDefinitions->next.assign(entries, -1);
    std::unordered_map<std::u16string_view, int> following;
    // For the names f, g, f the walk visits 2, 1, 0: entry 0 finds f at 2, so next becomes 2, -1,
    // -1 and f finally maps to 0, its first definition.
    for (uint32_t entry = entries; entry-- > 0;) {
        const std::u16string_view name = m_functionIndex->getAt(entry)->view();
        const auto [found, added] = following.try_emplace(name, int(entry));
        if (!added) {
            m_ownDefinitions->next[entry] = found->second;
            found->second = int(entry);
        }
    }
    // The keys are views into the texts of the index entries, so the map is usable only while
    // those entries live unchanged.
    m_ownDefinitions->first = std::move(following);
}
