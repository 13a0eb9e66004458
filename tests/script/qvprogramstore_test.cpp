/*
 * Loads short script sources into a program store and checks what the load leaves behind: the
 * token list, the error text and the function index. Later tests move the cursor over a loaded
 * program to skip statements, quote source and report errors, or let a second store share the
 * first one's tokens. Token numbers written in the tests are positions after loading, when some
 * source characters have been dropped, folded or moved into other tokens, so a change to those
 * steps shifts the numbers. Expected texts pair each token with its numeric type, so renumbering
 * the token types breaks them too.
 */
#include "script/qvprogramstore.h"

#include "script/tokentypes.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <string>

using QvToken::QvTokenClass;
using scripttest::text;

namespace {

// "text:type" of every token, separated by blanks; string literals in quotes,
// integer literals by their value.
std::u16string describe(const QvProgramStore &program)
{
    std::u16string out;
    for (uint32_t index = 0; index < program.getCount(); ++index) {
        const QvTokenClass &token = *program.tokenAt(index);
        if (!out.empty())
            out += u' ';
        // The order matters for what is printed: literals get their quotes first, then a set value
        // replaces the spelling, so 0x1F comes out as 31. Brackets also carry a number in value,
        // their partner's index, but are expected here by their spelling.
        if (token.isStringLiteral()) {
            out += u"\"" + std::u16string(token.view()) + u"\"";
        } else if (token.valueSet) {
            const std::string value = std::to_string(token.value);
            // Widens char to char16_t one unit at a time, which is enough because to_string of an
            // integer gives just ASCII digits and a minus sign.
            out.append(value.begin(), value.end());
        } else {
            out += token.view();
        }
        const std::string type = std::to_string(token.type);
        out += u':';
        out.append(type.begin(), type.end());
    }
    return out;
}

// An empty result stands for "no error", so a test can compare it with u\"\" and see the whole
// message when a load fails; the error store is dereferenced only once hasError() is true.
std::u16string errorText(QvProgramStore &program)
{
    return program.hasError() ? text(program.getErrors()->getText()) : std::u16string();
}

} // namespace

TEST(QvProgramStore, TokensAndTypes)
{
    struct Case
    {
        std::u16string_view source;
        std::u16string_view tokens;
    };
    // Several rows fix choices that depend on the neighbours. A minus joins the number after "("
    // or "==", giving -5:32 in f(-5), but stays a token of its own after "=" or another minus. A
    // "$" has type 52 before "=", 51 before a comma, ")" or "{", and 50 before a comparison or a
    // dot. Literals joined by "+" become one token, so "ab" + 'c' is "abc".
    const Case cases[] = {
        {u"$a=-5;", u"$:52 a:1 =:2 -:40 5:32 ;:49"},
        {u"f(-5) g(1)", u"0:32 (:34 -5:32 ):47 g:1 (:34 1:32 ):47"},
        {u"x = (-2 + 3) - -1", u"x:1 =:2 (:34 -2:32 +:44 3:32 ):47 -:40 -:40 1:32"},
        {u"$a == -1", u"$:50 a:1 ==:21 -1:32"},
        {u"\"ab\" + 'c', 1", u"\"abc\":45 ,:19 1:32"},
        {u"0x1F 010 0.5 0e5 1e3 .5 0xFFFFFFFF 99999999999",
         u"31:32 10:32 0.5:24 0e5:1 1e3:24 .5:24 2147483647:32 2147483647:32"},
        {u"$MSG_ERROR + #true + MSG_WARNING + f + t",
         u"16:32 +:44 1:32 +:44 8:32 +:44 0:32 +:44 1:32"},
        {u"@a @@ = @1", u"a:1 =:2 1:32"},
        {u"while While getStringStartIndex stripos CurrentTarget addTarget_ASync function",
         u"while:149 While:1 getStringStartIndex:134 stripos:134 CurrentTarget:20001 "
         u"addTarget_ASync:20005 function:81"},
        {u"<<= >>= <> !== === => ! && || -- ++ : . [ ] #",
         u"<<=:4 >>=:6 <>:31 !==:29 ===:28 =>:22 !:23 &&:38 ||:39 --:20 ++:30 ::1 .:42 [:35 "
         u"]:48 #:50"},
        {u"$s.trim().toUpper(); $a.b",
         u"$:50 s:1 .:43 trim:146 (:34 ):47 .:43 toUpper:145 ):47 ;:49 "
         u"$:50 a:1 .:42 b:1"},
        {u"$x.setToVar($y) $v, $w{ ($z) }",
         u"$:50 x:1 .:43 setToVar:130 (:34 y:1 ):47 $:51 v:1 ,:19 $:51 w:1 {:33 (:34 $:51 z:1 "
         u"):47 }:46"},
        {u"1 // comment without a line end", u"1:32"},
        {u"a /* one\n two */ b // x\n c", u"a:1 b:1 c:1"},
        {u"1else 2.3.4", u"1e:24 lse:1 2.3.4:24"},
        {u"", u""},
        {u"  \t\r\n ", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(scripttest::ascii(c.source));
        QvProgramStore program;
        program.loadProgram(c.source, 0);
        EXPECT_EQ(errorText(program), u"");
        EXPECT_EQ(describe(program), c.tokens);
    }
}

TEST(QvProgramStore, LiteralValuesAndFlags)
{
    // Positions used below: f is 0, -5 is 2, 0x10 is 4, 1e3 is 5, "x" is 6, 'y' is 8, the split
    // minus and its number are 9 and 10, and the two escaped literals are 13 and 14.
    QvProgramStore program;
    program.loadProgram(u"f(-5) 0x10 1e3 \"x\", 'y' -2147483648 - 1 \"a\\tb\" 'a\\tb\\'' ", 0);
    ASSERT_EQ(errorText(program), u"");
    const QvTokenClass &call = *program.tokenAt(0);
    EXPECT_TRUE(call.callFollows);
    EXPECT_EQ(program.tokenAt(2)->value, -5);
    EXPECT_TRUE(program.tokenAt(2)->valueSet);
    EXPECT_EQ(program.tokenAt(4)->value, 16);
    EXPECT_EQ(program.tokenAt(5)->aux->doubleValue, 1000.0);
    EXPECT_EQ(program.tokenAt(6)->flags & QvTokenClass::kLiteralBeforeSeparator,
              QvTokenClass::kLiteralBeforeSeparator);
    EXPECT_EQ(program.tokenAt(6)->scanFlags & QvTokenClass::kScanDoubleQuoted,
              QvTokenClass::kScanDoubleQuoted);
    // With firstChar at 0, comparing it with a punctuation character cannot match a quoted text;
    // the real first character stays readable in rawFirstChar.
    EXPECT_EQ(program.tokenAt(8)->firstChar, 0);
    EXPECT_EQ(program.tokenAt(8)->rawFirstChar, u'y');
    EXPECT_EQ(program.tokenAt(8)->scanFlags & QvTokenClass::kScanDoubleQuoted, 0u);
    EXPECT_EQ(program.tokenAt(9)->type, TokenType::kMinus); // not folded after a literal
    EXPECT_EQ(program.tokenAt(10)->value, 2147483647);      // the literal saturates
    // Double quotes turn \\t into a tab, while single quotes keep the backslash and the t and
    // unescape just the quote.
    EXPECT_EQ(program.tokenAt(13)->view(), u"a\tb");
    EXPECT_EQ(program.tokenAt(14)->view(), u"a\\tb'");
}

TEST(QvProgramStore, BracketsKnowTheirPartners)
{
    QvProgramStore program;
    program.loadProgram(u"function f() { if (@ (1)) { g(h()); } }",
                        QvProgramStore::kBuildFunctionIndex);
    ASSERT_EQ(errorText(program), u"");
    for (uint32_t index = 0; index < program.getCount(); ++index) {
        const QvTokenClass &token = *program.tokenAt(index);
        const bool opening =
            token.type == TokenType::kOpenBrace || token.type == TokenType::kOpenParenthesis;
        // Compares both ways: openers must have the flag, and every other token, closing brackets
        // included, must lack it.
        EXPECT_EQ((token.flags & QvTokenClass::kMatchedOpen) != 0, opening);
        if (!opening)
            continue;
        // The cast turns a negative index into a huge one, so this check stops both kinds of bad
        // value before tokenAt() uses it.
        ASSERT_LT(uint32_t(token.value), program.getCount());
        const QvTokenClass &partner = *program.tokenAt(uint32_t(token.value));
        EXPECT_EQ(partner.firstChar, token.firstChar == u'(' ? u')' : u'}');
    }
    EXPECT_EQ(program.tokenAt(4)->value, 20); // counted after the "@" went
}

TEST(QvProgramStore, ReadAheadOfArgumentsAndOperands)
{
    QvProgramStore program;
    program.loadProgram(
        u"if ($a == \"x\") { getValueInt(5) getValueString(1, 2) getValueInt(5, $x) "
        u"toInt(\"7\") $b != 'y' { } }",
        0);
    ASSERT_EQ(errorText(program), u"");
    // Reading ahead shortens the list. The "x" after "==" moves into the operator, so ")" follows
    // at 5; the first two calls lose their whole argument lists; toInt loses its "(" but keeps the
    // ")".
    EXPECT_EQ(describe(program),
              u"if:91 (:34 $:50 a:1 ==:21 ):47 {:33 getValueInt:87 getValueString:88 "
              u"getValueInt:87 (:34 5:32 ,:19 $:51 x:1 ):47 toInt:141 \"7\":45 ):47 $:50 b:1 "
              u"!=:31 {:33 }:46 }:46");
    const QvTokenClass &equal = *program.tokenAt(4);
    // Compares the whole flags word, so an additional flag on a comparison operator would fail
    // here as well.
    EXPECT_EQ(equal.flags, QvTokenClass::kComparison | QvTokenClass::kBinaryOperator |
                               QvTokenClass::kOperandInSubToken);
    ASSERT_NE(equal.subToken, nullptr);
    EXPECT_EQ(equal.subToken->view(), u"x");
    EXPECT_EQ(program.tokenAt(21)->subToken->view(), u"y");

    // A call with integer literals as its arguments keeps just its name token, and the numbers
    // move to aux->intArgs: 5 here, two values for token 8. Test kArgumentsRead before touching
    // aux, which is null for the call at 9.
    const QvTokenClass &single = *program.tokenAt(7);
    EXPECT_EQ(single.flags & QvTokenClass::kArgumentsRead, QvTokenClass::kArgumentsRead);
    ASSERT_EQ(single.aux->intArgs->getCount(), 1u);
    EXPECT_EQ((*single.aux->intArgs)[0], 5);
    EXPECT_EQ(program.tokenAt(8)->aux->intArgs->getCount(), 2u);
    // A list that mixes in another kind of argument is left whole.
    EXPECT_EQ(program.tokenAt(9)->flags & QvTokenClass::kArgumentsRead, 0u);
    EXPECT_EQ(program.tokenAt(9)->aux, nullptr);
    EXPECT_EQ(program.tokenAt(1)->value, 5);
}

TEST(QvProgramStore, LoadErrorsQuoteTheSource)
{
    struct Case
    {
        std::u16string_view source;
        std::u16string_view error;
    };
    // The [[[ ]]] marks enclose the offending token. Where a source has two faults the row fixes
    // which is reported: "{ { ( }" gives the brace error at the first "{", and "{ ( ) \\" gives
    // the unknown token, not the open brace.
    const Case cases[] = {
        {u"a /* open", u"98081601: cannot find the end of a comment; looking for '*/'"},
        {u"a = \"open", u"98012904: missing closing quotation mark for a string"},
        {u"a = 'it\\'", u"98012904: missing closing quotation mark for a string"},
        {u"a ? b", u"98012905: cannot determine token type in source \"a  [[[ ? ]]]  b\""},
        {u"x = a + b);\ny = 1;",
         u"2011070300: mismatched parenthesis; found right parenthesis with no matching left "
         u"parenthesis(s) (source: ...x = a + b [[[ ) ]]] ; y = 1;...)"},
        {u"}", u"2011062900: mismatched curly braces; found right brace(s) with no matching left "
               u"brace(s) (source: ... [[[ } ]]] ...)"},
        {u"f((1)", u"2011070301: mismatched parenthesis; found left parenthesis with no "
                   u"matching right parenthesis (source: ...f [[[ ( ]]] (1)...)"},
        {u"{ { ( }", u"2011062901: mismatched curly braces; found left brace(s) with no matching "
                     u"right brace(s) (source: ... [[[ { ]]]  { ( }...)"},
        {u"{ ( ) \\", u"98012905: cannot determine token type in source \"{ ( )  [[[ \\ ]]] \""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(scripttest::ascii(c.source));
        QvProgramStore program;
        program.loadProgram(c.source, QvProgramStore::kBuildFunctionIndex);
        EXPECT_EQ(errorText(program), c.error);
        // A failed load leaves no index even though one was requested, so callers must look at the
        // error before dereferencing it.
        EXPECT_EQ(program.getFunctionIndex(), nullptr);
    }
}

TEST(QvProgramStore, FunctionIndexInSourceOrder)
{
    QvProgramStore program;
    program.loadProgram(u"function f() { 1; }\nfunction g() {}\nfunction f() { 2; }\n"
                        u"$v = function() { }; \"function\" x",
                        QvProgramStore::kBuildFunctionIndex);
    ASSERT_EQ(errorText(program), u"");
    const PointerArrayManagerT<StrStoreExW> &index = *program.getFunctionIndex();
    // Three named functions and the anonymous one; the quoted "function" is a literal and adds no
    // entry.
    ASSERT_EQ(index.getInArray(), 4u);
    EXPECT_EQ(index.getAt(0)->view(), u"f");
    // The owner integer is the token position of the "(" after the name: function is 0, f is 1,
    // "(" is 2.
    EXPECT_EQ(index.getAt(0)->getOwnerInteger(0), 2);
    EXPECT_EQ(index.getAt(3)->view(), u"("); // an anonymous function is never called by name
    // The second argument is the index entry to start from and the result is an entry number, not
    // a token position. Searching for f from 1 passes g and finds the second f at 2; from 3
    // nothing is left, hence -1.
    EXPECT_EQ(program.findFunction(u"f", 0), 0);
    EXPECT_EQ(program.findFunction(u"f", 1), 2);
    EXPECT_EQ(program.findFunction(u"f", 3), -1);
    EXPECT_EQ(program.findFunction(u"g", 0), 1);
    EXPECT_EQ(program.findFunction(u"F", 0), -1);
    EXPECT_EQ(program.tokenAt(uint32_t(index.getAt(2)->getOwnerInteger(0)))->type,
              TokenType::kOpenParenthesis);
}

TEST(QvProgramStore, SkippingStatementsAndBlocks)
{
    QvProgramStore program;
    program.loadProgram(u"a(b(;) c); d; x ( ( ) \")\" ) y", 0);
    ASSERT_EQ(errorText(program), u"");
    // nextToken() hands over a and moves past it. The ";" at 4 lies inside parentheses and does
    // not end the statement, so skipping goes on through the one at 8.
    program.skipStatement(*program.nextToken());
    EXPECT_EQ(program.peekToken()->view(), u"d");
    program.setCursor(13); // inside the parentheses after x
    // The "(" at 13 opens a nested level that 14 closes. The literal ")" at 15 must not count, or
    // the skip would stop one token early and leave the cursor on the real ")".
    program.skipToClosing(u')', u'(');
    EXPECT_EQ(program.peekToken()->view(), u"y");

    program.setCursor(17);
    // The token passed in is counted although the cursor is already beyond it, which is where the
    // 1 in the message comes from.
    program.skipStatement(*program.tokenAt(12)); // one "(" open when the tokens end
    EXPECT_EQ(errorText(program), u"2005032900: can't find end of skipped single statement; "
                                  u"looking for ';'; inpar is 1");
    // Clears the first failure so that the next message can come only from the call below.
    program.getErrors()->clear();
    program.setCursor(program.getCount());
    program.skipToClosing(u'}', u'{');
    EXPECT_EQ(errorText(program), u"98081707: ran out of tokens trying to skip a block looking "
                                  u"for '}'");

    QvProgramStore literal;
    literal.loadProgram(u"if (1) \"text\";", 0);
    literal.setCursor(5);
    literal.skipStatement(*literal.tokenAt(4));
    EXPECT_EQ(errorText(literal), u"98081706: found token 'text' where { expected to start a "
                                  u"statement block (source: ...if (1)  [[[ \"text\" ]]] ;...)");
}

TEST(QvProgramStore, MessagesAndSourceTexts)
{
    QvProgramStore program;
    // The %s belongs to the script, and the expected messages quote it unchanged, so source text
    // must not be treated as a format.
    program.loadProgram(u"$a[1].name + %s;", 0);
    ASSERT_FALSE(program.hasError());
    program.setCursor(7);
    StrStoreW variable;
    // Collects the variable that ends just before the cursor, back to its name and without the
    // "$".
    program.getVariableText(variable);
    EXPECT_EQ(text(variable), u"a[1].name");
    // Both token positions are inclusive, and the new text replaces what the string held.
    program.getSourceText(variable, 1, 2);
    EXPECT_EQ(text(variable), u"a[");

    program.setCursor(8);
    // The message names the token at the cursor, "%", while the marks enclose the one before it,
    // "+".
    program.reportMisplaced(98012903, u" for expression", u"right parenthesis", 1);
    EXPECT_EQ(errorText(program), u"98012903: misplaced or missing right parenthesis where token "
                                  u"'%' found for expression (source: ...$a[1].name  [[[ + ]]]  "
                                  u"%s;...)");
    program.setCursor(program.getCount());
    // With 2 as the last argument the second text is a whole sentence whose %s takes the third.
    // The cursor is past the end, so the last token is marked, and this report replaces the
    // previous one without a clear().
    program.reportMisplaced(2012051702, u"empty or missing %s found", u"variable name", 2);
    EXPECT_EQ(errorText(program), u"2012051702: empty or missing variable name found (source: "
                                  u"...$a[1].name + %s [[[ ; ]]] ...)");
    EXPECT_THROW(program.throwNoMoreTokens(), QvPrgStore_NoMoreTokens_Exception);
    // If nothing were thrown, this block would pass without checking anything; the EXPECT_THROW
    // above covers that case.
    try {
        program.throwNoMoreTokens();
    } catch (const QvPrgStore_NoMoreTokens_Exception &error) {
        EXPECT_EQ(error.message(), u"2011062800: no more program tokens");
    }
}

TEST(QvProgramStore, SharedTokensStayWithTheirOwner)
{
    QvProgramStore owner;
    owner.loadProgram(u"function f() { 1; }", QvProgramStore::kBuildFunctionIndex);
    ErrorStoreW callerErrors;
    {
        // The inner scope destroys the view while the owner is still in use, so the check after it
        // would meet freed tokens if the view had released them.
        QvProgramStore view;
        view.setErrors(&callerErrors);
        view.shareFrom(owner);
        EXPECT_EQ(view.getCount(), owner.getCount());
        // Compares addresses, not contents: the tokens are shared, so the owner has to outlive its
        // views.
        EXPECT_EQ(view.tokenAt(0), owner.tokenAt(0));
        EXPECT_EQ(view.findFunction(u"f", 0), 0);
        // Sharing must not replace the error store set beforehand, so errors from the view reach
        // the caller.
        EXPECT_EQ(view.getErrors(), &callerErrors);
    }
    EXPECT_EQ(owner.tokenAt(1)->view(), u"f"); // the view freed nothing of the owner's
}
