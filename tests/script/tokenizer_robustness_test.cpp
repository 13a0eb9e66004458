/*
 * Stresses the script tokenizer with damaged, deeply nested and very large sources. Seed scripts
 * go through random edits into loadProgram, and the outcome then splits: a refused source must
 * carry a known error code, while a loaded one goes to a walk over its tokens that checks the
 * links an evaluator would follow. The nesting and size tests use the same load step with sources
 * built by repetition. In these tests the store is loaded first and hasError is asked next, since
 * the token checks apply to a program that loaded without an error.
 */
#include "script/qvprogramstore.h"

#include "script/tokentypes.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using QvToken::QvTokenClass;

namespace {

// The mutation test takes these in turn by round number, so each of the five seeds gets 10000 of
// the 50000 rounds.
const std::u16string_view kSeeds[] = {
    u"function onTargetCanAdd() {\n  if ($otca_target == \"x\") { $otca_add = 0; return; }\n"
    u"  for ($i = 0; $i < 3; $i++) { $n += 2 * ($i - 1); }\n}\n",
    u"function f() { do { $a = $a + 'it\\'s' + \"q\\\"\\n\"; } while ($a.stringLength() < 10); "
    u"return -1; }",
    u"/* block */ function g() { $x = getValueInt(5) + toInt(\"7\") + 0x1F + .5e3; // line\n"
    u"$v.setToVar($w); $s = $s.trim().toUpper(); }",
    u"function h() { $a[1].b[] = array(1, 2); $(\"k\" + 1) = MSG_ERROR | SET_ATTRIBUTE; "
    u"if (!($a <> 'z')) { eval(\"$q = 1\"); } else if ($b !== $c) { } }",
    u"$g = function() { $y = 7; }; $g(); @ $z = -2147483648 >> 1 <<= 3 === 4;",
};

// Characters that matter to the scanner, and a few that it refuses.
constexpr std::u16string_view kPrintable =
    u"(){}[]\"'\\/*@$#.,;:=!<>&|+-%^0x9eEaZ_ \t\r\n?~\u00e9\u2028";
// Besides these: NUL, a lone surrogate and a non-character.
constexpr char16_t kOddUnits[] = {0x0000, 0xD800, 0xFFFF};

char16_t randomUnit(std::mt19937 &random)
{
    // One draw covers both tables: a pick past the end of kPrintable continues in kOddUnits. NUL
    // needs the second table because a string_view made from a literal ends at the first NUL.
    const size_t pick = random() % (kPrintable.size() + std::size(kOddUnits));
    return pick < kPrintable.size() ? kPrintable[pick] : kOddUnits[pick - kPrintable.size()];
}

std::u16string mutate(std::u16string text, std::mt19937 &random)
{
    const int edits = 1 + int(random() % 8);
    for (int edit = 0; edit < edits; ++edit) {
        // An earlier erase may have emptied the text, and a remainder by zero is undefined, so
        // position 0 is used then. Insert and erase accept it even on an empty string.
        const size_t at = text.empty() ? 0 : random() % text.size();
        switch (random() % 4) {
        case 0:
            text.insert(at, 1, randomUnit(random));
            break;
        case 1:
            text.erase(at, 1 + random() % 16);
            break;
        case 2:
            // Copies up to 31 units from elsewhere in the text. The start may equal the size,
            // which gives an empty piece, and substr cuts a length that runs past the end.
            text.insert(at, text.substr(random() % (text.size() + 1), random() % 32));
            break;
        default:
            if (!text.empty())
                text[at] = randomUnit(random);
            break;
        }
    }
    return text;
}

// What every program that loads without an error must satisfy for the evaluator.
void expectSoundProgram(const QvProgramStore &program)
{
    const uint32_t count = program.getCount();
    for (uint32_t index = 0; index < count; ++index) {
        const QvTokenClass *token = program.tokenAt(index);
        ASSERT_NE(token, nullptr);
        // For a matched opening bracket, value is the index of its closing token. In "()" token 0
        // must hold 1. The range is asserted before that index is used for the lookup below.
        if (token->flags & QvTokenClass::kMatchedOpen) {
            ASSERT_GT(uint32_t(token->value), index);
            ASSERT_LT(uint32_t(token->value), count);
            const char16_t close = token->firstChar == u'(' ? u')' : u'}';
            EXPECT_EQ(program.tokenAt(uint32_t(token->value))->firstChar, close);
        }
        // A marker token needs two more tokens after it, so with 10 tokens the last index it may
        // have is 7.
        if (token->type == TokenType::kMarkerRead || token->type == TokenType::kMarkerAssign) {
            EXPECT_LT(index + 2, count);
        }
    }
    if (const auto *index = program.getFunctionIndex()) {
        // The stored token position may equal count, one past the last token, hence the comparison
        // that allows equality.
        for (uint32_t entry = 0; entry < index->getInArray(); ++entry)
            EXPECT_LE(uint32_t(index->getAt(entry)->getOwnerInteger(0)), count);
    }
}

const std::set<int32_t> kLoadErrors = {98081601,   98012904,   98012905,  2011070300,
                                       2011070301, 2011062900, 2011062901};

} // namespace

TEST(TokenizerRobustness, MutatedScriptsGiveAProgramOrAnError)
{
    // A fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20250601);
    int programs = 0;
    int errors = 0;
    for (int round = 0; round < 50000; ++round) {
        const std::u16string source =
            mutate(std::u16string(kSeeds[size_t(round) % std::size(kSeeds)]), random);
        SCOPED_TRACE(scripttest::ascii(source));
        QvProgramStore program;
        ASSERT_NO_THROW(program.loadProgram(source, QvProgramStore::kBuildFunctionIndex));
        if (program.hasError()) {
            ++errors;
            EXPECT_EQ(kLoadErrors.count(program.getErrors()->getCode()), 1u);
        } else {
            ++programs;
            expectSoundProgram(program);
        }
        // A fatal assertion inside expectSoundProgram leaves only that function, so the loop has
        // to check for failure itself. Stopping here leaves the report with one offending source.
        if (::testing::Test::HasFailure())
            break;
    }
    // Both outcomes must be common. Without these floors the test would still pass if nearly all
    // sources were refused, and the token checks would hardly run.
    EXPECT_GT(programs, 1000);
    EXPECT_GT(errors, 1000);
}

// Regression guard: nesting is counted in arrays, never on the native stack.
TEST(TokenizerRobustness, DeepNestingTakesNoStack)
{
    const size_t depth = 100000;
    struct Case
    {
        std::u16string source;
        int32_t error;
    };
    const Case cases[] = {
        {std::u16string(depth, u'('), 2011070301},
        {std::u16string(depth, u'{'), 2011062901},
        {std::u16string(depth, u')'), 2011070300},
        {std::u16string(depth, u'(') + std::u16string(depth, u')'), 0},
        {std::u16string(depth, u'{') + std::u16string(depth, u'}'), 0},
        {std::u16string(depth, u'['), 0},
    };
    for (const Case &c : cases) {
        QvProgramStore program;
        program.loadProgram(c.source, QvProgramStore::kBuildFunctionIndex);
        // Zero stands for a program that loaded without an error. Unclosed square brackets belong
        // to that group, unlike unclosed round or curly ones.
        EXPECT_EQ(program.hasError() ? program.getErrors()->getCode() : 0, c.error);
        if (c.error == 0) {
            // Each bracket becomes one token: 100000 opening and 100000 closing ones give 200000.
            EXPECT_EQ(program.getCount(), c.source.size());
            expectSoundProgram(program);
        }
    }
}

// A file of 20 MB reads in one pass; patterns that rescan their neighbours would
// take quadratic time here.
TEST(TokenizerRobustness, LargeFilesReadInLinearTime)
{
    std::u16string source;
    const std::u16string function = u"function onTargetProcessed() {\n"
                                    u"  if ($count == \"0\") { $count = 1; } else { $count++; }\n"
                                    u"  $total = $total + getValueInt(1) * -2;\n}\n";
    while (source.size() < 4'000'000)
        source += function;
    source += u"/*" + std::u16string(8'000'000, u'*') + u"*/\n";
    source += u"$long = '" + std::u16string(4'000'000, u'x') + u"';\n";
    source += u"$joined = \"a\"";
    for (int i = 0; i < 400'000; ++i)
        source += u" + \"bc\"";
    source += u";\n" + std::u16string(2'000'000, u'@') + u"\n$f = f(";
    for (int i = 0; i < 200'000; ++i)
        source += u"-1, ";
    source += u"-1);\n";
    ASSERT_GT(source.size(), 20u * 1024 * 1024);

    QvProgramStore program;
    program.loadProgram(source, QvProgramStore::kBuildFunctionIndex);
    ASSERT_FALSE(program.hasError()) << scripttest::ascii(program.getErrors()->getText().view());
    // The loop above stops at the first size of at least 4000000. One function has 130 units, so
    // 30769 copies fall short and 30770 are appended. The added 1 is right only while the length
    // does not divide 4000000 evenly.
    const size_t functions = 4'000'000 / function.size() + 1;
    EXPECT_EQ(program.getFunctionIndex()->getInArray(), functions);
    bool found = false;
    for (uint32_t index = 0; index < program.getCount(); ++index) {
        const QvTokenClass &token = *program.tokenAt(index);
        // The loader must have joined the chain of added literals into one token: one unit from
        // "a" and two from each of the 400000 "bc" pieces, 800001 in all.
        if (token.type == TokenType::kStringLiteral && token.getLength() == 1 + 2 * 400'000) {
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}
