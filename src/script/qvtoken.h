#pragma once

#include "script/symbolvaluestorew.h"

#include "foundation/intstorew.h"
#include "foundation/strstorew.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace BuiltinCatalogue {
struct Entry;
}

namespace QvToken {

// One token of a tokenized program. The text is the token's source characters,
// except that a string literal holds the characters between its quotes with its
// escapes decoded. A plain record: the tokenizer fills it, the evaluator reads it.
class QvTokenClass : public StrStoreW_NoPreAlloc
{
public:
    // Bits of flags.
    static constexpr uint32_t kMatchedOpen = 0x01;   // "(" or "{"; value is its partner
    static constexpr uint32_t kArgumentsRead = 0x02; // argument list read ahead and deleted
    static constexpr uint32_t kComparison = 0x04;
    static constexpr uint32_t kLogical = 0x08;
    static constexpr uint32_t kOperandInSubToken = 0x10;
    static constexpr uint32_t kBinaryOperator = 0x20;
    static constexpr uint32_t kLiteralBeforeSeparator = 0x40; // before ",", "{" or ")"

    // Bits of scanFlags.
    static constexpr uint32_t kScanStringLiteral = 1;
    static constexpr uint32_t kScanLast = 2;
    static constexpr uint32_t kScanDoubleQuoted = 4;

    // Data read ahead by the tokenizer.
    struct AuxDataClass
    {
        AuxDataClass() = default;
        AuxDataClass(const AuxDataClass &source);

        std::unique_ptr<IntStoreW> intArgs; // integer arguments; null when none
        double doubleValue = 0.0;           // the value of a double literal
        // What the evaluator found for this token last: the variable of a name, and
        // the first definition of a called function (-1: none) in the program
        // loaded as functionProgram.
        SymbolValueStoreW::RememberedLookup variable;
        uint64_t functionProgram = 0;
        int functionEntry = -1;
        // The interpreter's shortcut of the expression starting here: its tokens
        // (the variable's name, the right operand's literal or name), operator and
        // length. Not copied: a copied token finds its own.
        QvTokenClass *shortcutName = nullptr;
        QvTokenClass *shortcutRight = nullptr;
        int32_t shortcutOperator = 0;
        uint32_t shortcutLength = 0;
        // The interpreter's integer form of a longer expression starting here: its
        // operands and operators in the order they apply, and how deeply the general
        // evaluator would nest for it. Not copied either.
        struct IntegerStep
        {
            uint8_t kind = 0;
            int32_t value = 0;             // a literal, an operator or a compared number
            QvTokenClass *name = nullptr;  // a variable's name token
            int32_t literal = 0;           // the right operand of an operator on a literal
            // The name token's remembered lookup (its aux lives as long as the token).
            SymbolValueStoreW::RememberedLookup *lookup = nullptr;
        };
        std::vector<IntegerStep> integerSteps;
        uint32_t integerDepth = 0;
        // The interpreter's prepared form of an expression of any values starting here:
        // its operands and operators in the order they apply, with the evaluation
        // levels and catch sites the general evaluator would pass for each. Not copied.
        struct ValueStep
        {
            uint8_t kind = 0;
            uint8_t slot = 0;        // the value written (an operator's left operand)
            uint8_t levels = 0;      // evaluation levels around the step
            uint8_t pathLength = 0;  // catch sites around the step, outermost first
            uint32_t at = 0;         // where the cursor stands when the step runs
            uint64_t path = 0;       // bit i set: site i is an operator's, else an evaluation's
            QvTokenClass *token = nullptr; // the literal, function name or operator
        };
        std::vector<ValueStep> valueSteps;
        uint32_t valueSlots = 0;  // values it works on, the result included
        uint32_t valueLevels = 0; // how deeply the general evaluator would nest for it
        uint32_t valueEnd = 0;    // the token after the expression
        // Where skipping the statement starting here ends (0: not skipped yet).
        uint32_t skipEnd = 0;
        // An integer expression simple enough to read without the integer steps' loop
        // (v: a variable, L: a literal): v (kind 1), v op L (2), (v op L) op2 L2 (3),
        // v2 op2 (v op L) (4).
        struct QuickInteger
        {
            uint8_t kind = 0; // 0: none
            int32_t op = 0;
            int32_t literal = 0;
            int32_t op2 = 0;
            int32_t literal2 = 0;
            uint32_t depth = 0;            // as integerDepth
            QvTokenClass *name = nullptr;  // the variables' name tokens (their aux made)
            QvTokenClass *name2 = nullptr;
        };
        // For a "{": its statements as the interpreter prepared them on the block's
        // first run, in order, up to the first one it runs only the general way, and
        // the branches of its ifs. Not copied either.
        struct PreparedStatement
        {
            uint8_t kind = 0;
            uint32_t at = 0;   // the statement's first token
            uint32_t next = 0; // the token after the statement (0: not known)
            QvTokenClass *token = nullptr;  // the first token of its expression
            QvTokenClass *target = nullptr; // the variable an integer statement changes
            QuickInteger quick;             // its expression's, when it has one
            // "$v = $v + <piece>;": the second $v's name and the piece (a string
            // literal or a variable's name), their aux made; null otherwise.
            QvTokenClass *self = nullptr;
            QvTokenClass *piece = nullptr;
            uint8_t sameName = 0; // 1: the two $v are written alike
            uint32_t thenAt = 0;            // an if's branches, and their prepared forms
            uint32_t elseAt = 0;            // in preparedBranches (-1: none)
            int32_t thenIndex = -1;
            int32_t elseIndex = -1;
            // "$n += isDefined('v');": the called built-in's catalogue entry (null for
            // the set's lookup method or a name the catalogue does not know).
            const BuiltinCatalogue::Entry *builtin = nullptr;
            // A return's or an if's end as read once: when the cursor stands at endAt
            // after it, nothing there continues a value, and endKind says whether a
            // ";" is read there (2) or not (1); 0: not known, looked at each time.
            uint32_t endAt = 0;
            uint8_t endKind = 0;
            // "$v += <pieces>;": how many operands its expression (token) joins.
            uint8_t pieces = 0;
            // 1 for "if (<quick integer>) return <quick integer>;" with nothing after
            // it on the same statement: a guard at the start of a function.
            uint8_t guard = 0;
        };
        std::vector<PreparedStatement> preparedStatements;
        std::vector<PreparedStatement> preparedBranches;
        uint8_t blockPrepared = 0; // 1 once the statements were looked at
        // Non-zero when the block's first prepared statement only computes integers,
        // is a literal or is a guard (see PreparedStatement::guard): a call runs such
        // statements without its layers. 2: all its statements are such and they are
        // the whole block.
        uint8_t blockPure = 0;
        // Non-zero when every statement of the block, to its "}", is an integer step or
        // assignment with a quick form, or an if of a quick condition whose branches are
        // such: a loop runs a round of such a body without the statements' layers. The
        // evaluation levels they would pass below the block's statements, at most.
        uint8_t blockQuick = 0;
        uint32_t blockQuickLevels = 0;
        // For a called name: the "{" of its one definition's body in functionProgram
        // when the call can enter the body directly (0: it cannot).
        uint32_t functionBody = 0;
        // That body's "{" prepared data once its block was prepared (null: not yet).
        const AuxDataClass *functionBlock = nullptr;
        // For a "{": 1 when nothing after its block continues an expression, 2 when
        // something does, 0 not looked at yet.
        uint8_t blockAlone = 0;
    };

    QvTokenClass() = default;
    explicit QvTokenClass(std::u16string_view text) : StrStoreW_NoPreAlloc(text) {}
    QvTokenClass(const QvTokenClass &source);
    QvTokenClass &operator=(const QvTokenClass &) = delete;

    bool isStringLiteral() const { return (scanFlags & kScanStringLiteral) != 0; }
    // Whether the text is exactly one character.
    bool isChar(char16_t c) const { return getLength() == 1 && (*this)[0] == c; }
    AuxDataClass &makeAux() { return aux != nullptr ? *aux : makeNewAux(); }
    // A heap copy; the clone function of token lists.
    static QvTokenClass *clone(const QvTokenClass *source);

    uint32_t flags = 0;
    uint32_t scanFlags = 0;
    uint8_t valueSet = 0;    // non-zero when value holds an integer literal's value
    uint8_t callFollows = 0; // non-zero when the token begins with a letter and "(" follows
    char16_t firstChar = 0;  // the first character of the text; 0 for a string literal
    char16_t rawFirstChar = 0;
    uint8_t shortcut = 0; // the interpreter's note of the expression shape starting here
    std::unique_ptr<QvTokenClass> subToken; // a string operand or argument read ahead
    uint32_t sourcePos = 0; // index of the first source character (a literal's opening quote)
    int32_t type = 1;
    int32_t value = 0; // an integer literal's value, or the index of an opening's partner
    std::unique_ptr<AuxDataClass> aux; // null when nothing was read ahead

private:
    AuxDataClass &makeNewAux();
};

} // namespace QvToken
