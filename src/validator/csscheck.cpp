/*
 * Checks CSS text, either a whole style sheet or a bare list of declarations, and appends messages
 * about what it finds to a vector owned by the caller. The checker first cuts its range of the
 * text into a token list that ends in an end token, then walks that list with one index, rules and
 * blocks calling each other recursively. Declarations are looked up by name and their values
 * tested against the fixed tables lower down. Token names are folded to lower case, so the tables
 * hold lower case only. Offsets index the full text, and a deadline can cut both phases short.
 */
#include "validator/csscheck.h"

#include "platform/utf.h"
#include "validator/cssselector.h"
#include "validator/csstoken.h"
#include "validator/htmlcheck.h"
#include "validator/vyx_api.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace validator {

namespace {

using Tok = CssTokenKind;
using Token = CssToken;

// Everything from 0x80 up counts as a letter, surrogate halves included, so a name outside the
// basic plane is read one code unit at a time. Digits and "-" are left out because callers need to
// look at what follows them.
bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

// Also false for the 0 that at() gives past the end, which is what stops the digit loops in
// numberToken().
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Folds ASCII only: "Q" becomes "q", while an accented capital stays as it is.
char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// An id does not stand for one wording. kIdMissingSelector, for instance, covers a stray ";", a
// rule without a selector and a selector without a block, and kIdTooDeep serves both brackets and
// blocks.
enum : int32_t {
    kIdUnterminatedComment = 20001,
    kIdUnterminatedString = 20002,
    kIdUnclosedBlock = 20003,
    kIdUnexpectedBrace = 20004,
    kIdMissingColon = 20005,
    kIdUnknownProperty = 20006,
    kIdBadValue = 20007,
    kIdEmptyValue = 20008,
    kIdVendorProperty = 20009,
    kIdUnknownAtRule = 20010,
    kIdUnbalanced = 20011,
    kIdMissingSelector = 20012,
    kIdLengthUnit = 20013,
    kIdBadColor = 20014,
    kIdMissingSemicolon = 20015,
    kIdBadCharset = 20016,
    kIdBadSelector = 20017,
    kIdTooDeep = 20018,
};

// Blocks (at-rules and nested rules) deeper than this are skipped with a message: the checker
// recurses once per block, and real style sheets stay within a handful of levels.
constexpr size_t kBlockNestingLimit = 128;
// Brackets nest without recursion, but deeper than this is no style sheet anyone meant.
constexpr size_t kBracketNestingLimit = 256;

// One object checks one range once. Construction fills m_tokens, and after that the parsing
// methods only move m_index, so references into the token list stay valid throughout the
// recursion.
class CssChecker
{
public:
    // Tokenizing happens here, so messages about comments, strings and bracket depth come before
    // those of the parser. `end` must not exceed the size of the text, because at() compares with
    // m_end alone; checkCss() clamps it. The text, line index, deadline and messages are only
    // referred to and must outlive the checker.
    CssChecker(std::u16string_view text, size_t begin, size_t end, const LineIndex &lines,
               Deadline &deadline, std::vector<Message> &messages)
        : m_text(text), m_pos(begin), m_begin(begin), m_end(end), m_lines(lines),
          m_deadline(deadline), m_messages(messages)
    {
        tokenize();
        checkBracketDepth();
    }

    void checkStyleSheet()
    {
        // Each branch moves m_index forward by at least one token, which is what lets the loop end
        // even without the deadline.
        while (peek().kind != Tok::End && !timeUp()) {
            const Token &t = peek();
            // "<!--" and "-->" are skipped only at this level. Inside a block they reach the
            // selector or stray text handling like other tokens.
            if (t.kind == Tok::Space || t.kind == Tok::Cdo || t.kind == Tok::Cdc ||
                t.kind == Tok::Semicolon) {
                ++m_index;
            } else if (t.kind == Tok::CloseBrace) {
                report(t.start, 1, 1, kIdUnexpectedBrace,
                       u"Unexpected \"}\": there is no block to close here.");
                ++m_index;
            } else if (t.kind == Tok::AtKeyword) {
                atRule();
            } else {
                qualifiedRule(false, SelectorPlace::TopLevel);
            }
        }
    }

    void checkDeclarationList()
    {
        // With the end token as the closer, running out of text is the normal finish, and a "}" is
        // reported as unexpected instead of ending the list. The second argument is used only for
        // an unclosed block, so it has no effect here.
        declarations(Tok::End, m_begin);
    }

private:
    // Tokenizer. Every token but the end moves forward, so the loop ends; a style sheet too
    // large to tokenize in time ends where the deadline found it.
    void tokenize()
    {
        for (;;) {
            Token t = nextToken();
            // A token that consumed nothing would be read again on each pass and m_tokens would
            // grow without end. Forcing the position one past the start rules that out.
            if (t.kind != Tok::End && m_pos <= t.start) {
                // Whatever no rule consumed is one character of its own.
                m_pos = t.start + 1;
                t.kind = Tok::Delim;
                t.value = std::u16string(1, m_text[t.start]);
                t.end = m_pos;
            }
            // The token just read is turned into the end token, with zero length, instead of
            // simply leaving the loop. peek() and timeUp() both rely on the last entry being an
            // end token.
            if (t.kind != Tok::End && m_deadline.passed()) {
                t.kind = Tok::End;
                t.end = t.start;
            }
            m_tokens.push_back(t);
            if (t.kind == Tok::End)
                break;
        }
    }

    // One message for brackets nested absurdly deep, wherever they stand.
    void checkBracketDepth()
    {
        size_t depth = 0;
        for (const Token &t : m_tokens) {
            // A Function token already contains its "(", so it opens a level just as a bare "("
            // does. Round and square brackets share one count and are not matched by kind.
            if (t.kind == Tok::OpenParen || t.kind == Tok::Function || t.kind == Tok::OpenBracket) {
                // The count is raised before the comparison, so 256 open brackets pass and the
                // 257th is reported.
                if (++depth > kBracketNestingLimit) {
                    report(t.start, 1, 1, kIdTooDeep,
                           u"Brackets are nested more than " + decimal(kBracketNestingLimit) +
                               u" levels deep.");
                    // Stopping at the first hit keeps the 258th and later brackets from adding the
                    // same message again.
                    return;
                }
            } else if ((t.kind == Tok::CloseParen || t.kind == Tok::CloseBracket) && depth > 0) {
                // The test for depth > 0 above matters because the count is unsigned: a stray ")"
                // at depth 0 would wrap it to a huge value and set off the message at the next
                // bracket.
                --depth;
            }
        }
    }

    static std::u16string decimal(size_t value) { return utf8ToUtf16(std::to_string(value)); }

    // True once the check's time is up; everything left is then skipped.
    bool timeUp()
    {
        if (!m_deadline.passed())
            return false;
        // From here peek() gives the end token to every caller up the recursion. Loops that test
        // timeUp() leave before they look at the token, so a block cut off by the deadline is not
        // reported as unclosed.
        m_index = m_tokens.size() - 1; // the end token
        return true;
    }

    // Counts a block open while its content is checked; refused past the nesting limit.
    class BlockLevel
    {
    public:
        // The level is counted before tooDeep() is asked, so 128 open blocks are checked and the
        // 129th is refused.
        explicit BlockLevel(size_t &depth) : m_depth(depth) { ++m_depth; }
        // Lowering the count in the destructor covers each early return of atRule() and
        // ruleBlock().
        ~BlockLevel() { --m_depth; }
        // A copy would lower the shared count a second time when it is destroyed.
        BlockLevel(const BlockLevel &) = delete;
        BlockLevel &operator=(const BlockLevel &) = delete;
        bool tooDeep() const { return m_depth > kBlockNestingLimit; }

    private:
        size_t &m_depth;
    };

    // Skips the block whose "{" was just passed, with one message for the whole style sheet.
    void refuseDeepBlock(size_t open)
    {
        // The flag is never reset, so many deep blocks in one run give a single message, though
        // each of them is still skipped.
        if (!m_reportedDeep) {
            m_reportedDeep = true;
            report(open, 1, 1, kIdTooDeep,
                   u"Blocks are nested more than " + decimal(kBlockNestingLimit) +
                       u" levels deep; this block was not checked.");
        }
        // skipBlock() has to start on the "{" itself. Begun one token later, the matching "}"
        // would take its depth from 0 to -1 rather than to 0, and the skip would run on into the
        // following rules. Callers must therefore have moved exactly one token past the brace.
        --m_index;
        skipBlock();
    }

    // Gives 0 past the end of the range, so the tokenizer can look one or two characters ahead
    // without a bounds check of its own. None of the character tests accept 0.
    char16_t at(size_t pos) const { return pos < m_end ? m_text[pos] : 0; }

    // A backslash escapes the next character unless that is a line break or the end of the
    // text; such a backslash is a character of its own.
    bool validEscape(size_t pos) const
    {
        if (at(pos) != u'\\' || pos + 1 >= m_end)
            return false;
        const char16_t next = at(pos + 1);
        return next != u'\n' && next != u'\r' && next != u'\f';
    }

    // Reads the token at m_pos and leaves m_pos behind it. The order of the tests decides
    // ambiguous starts: numbers come before names, so "-5" is a number and "-a" a name, and single
    // punctuation characters come last.
    Token nextToken()
    {
        Token t;
        // Comments are not tokens.
        while (at(m_pos) == u'/' && at(m_pos + 1) == u'*') {
            size_t close = m_text.substr(0, m_end).find(u"*/", m_pos + 2);
            if (close == std::u16string_view::npos) {
                report(m_pos, 1, 1, kIdUnterminatedComment,
                       u"The comment is not closed: \"*/\" is missing.");
                // An unclosed comment takes the whole rest of the range, and the next thing read
                // is the end token.
                m_pos = m_end;
            } else {
                m_pos = close + 2;
            }
        }
        t.start = m_pos;
        if (m_pos >= m_end) {
            t.kind = Tok::End;
            t.end = m_pos;
            return t;
        }
        char16_t c = at(m_pos);
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            // A run of white space becomes one Space token. Two can still stand side by side when
            // a comment separates them, so skipSpace() loops.
            while (m_pos < m_end && (at(m_pos) == u' ' || at(m_pos) == u'\t' || at(m_pos) == u'\n' ||
                                     at(m_pos) == u'\r' || at(m_pos) == u'\f'))
                ++m_pos;
            t.kind = Tok::Space;
        } else if (c == u'"' || c == u'\'') {
            stringToken(t, c);
        } else if (isDigit(c) || (c == u'.' && isDigit(at(m_pos + 1))) ||
                   ((c == u'+' || c == u'-') &&
                    (isDigit(at(m_pos + 1)) || (at(m_pos + 1) == u'.' && isDigit(at(m_pos + 2)))))) {
            // A sign or a dot counts as part of a number only with a digit behind it. ".5" and
            // "-.5" come here, while ".a" starts with a Delim token.
            numberToken(t);
        } else if (c == u'-' && m_text.substr(m_pos, 3) == u"-->") {
            // Before the identifier test: "--" would start a custom property name.
            m_pos += 3;
            t.kind = Tok::Cdc;
        } else if (isNameStart(c) ||
                   (c == u'-' && (isNameStart(at(m_pos + 1)) || at(m_pos + 1) == u'-' ||
                                  validEscape(m_pos + 1))) ||
                   validEscape(m_pos)) {
            // This covers plain names, "-webkit-" style prefixes, custom properties starting with
            // "--" and names that begin with an escape. A lone "-" falls through to Delim.
            identLike(t);
        } else if (c == u'@' && (isNameStart(at(m_pos + 1)) || at(m_pos + 1) == u'-')) {
            ++m_pos;
            t.kind = Tok::AtKeyword;
            // The value holds the name without "@" and in lower case, so "@MEDIA" is found as
            // "media". The token's range still includes the "@".
            t.value = name();
        } else if (c == u'#' && (isNameChar(at(m_pos + 1)) || validEscape(m_pos + 1))) {
            ++m_pos;
            t.kind = Tok::Hash;
            // Folding also applies here: "#FFF" is stored as "fff", which is why isColorToken()
            // tests for a to f only. The spelling in the source is still reachable through start
            // and end.
            t.value = name();
        } else if (c == u'<' && m_text.substr(m_pos, 4) == u"<!--") {
            m_pos += 4;
            t.kind = Tok::Cdo;
        } else {
            ++m_pos;
            // Punctuation with a kind of its own leaves the value empty. Any other character is
            // kept in the value of a Delim, which is how declaration() recognises the "!" of
            // "!important".
            switch (c) {
            case u':': t.kind = Tok::Colon; break;
            case u';': t.kind = Tok::Semicolon; break;
            case u',': t.kind = Tok::Comma; break;
            case u'{': t.kind = Tok::OpenBrace; break;
            case u'}': t.kind = Tok::CloseBrace; break;
            case u'(': t.kind = Tok::OpenParen; break;
            case u')': t.kind = Tok::CloseParen; break;
            case u'[': t.kind = Tok::OpenBracket; break;
            case u']': t.kind = Tok::CloseBracket; break;
            default:
                t.kind = Tok::Delim;
                t.value = std::u16string(1, c);
                break;
            }
        }
        // `end` is exclusive, so end - start is the length in the source that messages use.
        t.end = m_pos;
        return t;
    }

    // Reads name characters and escapes from m_pos and stops at the first thing that is neither.
    // The backslash itself is dropped, so "a\:b" gives "a:b". The result can thus be shorter than
    // the source, and message lengths must come from the token's offsets, not from the size of its
    // value.
    std::u16string name()
    {
        std::u16string out;
        while (m_pos < m_end) {
            char16_t c = at(m_pos);
            if (isNameChar(c)) {
                out.push_back(lower(c));
                ++m_pos;
            } else if (validEscape(m_pos)) {
                out.push_back(lower(at(m_pos + 1)));
                m_pos += 2;
            } else {
                break;
            }
        }
        return out;
    }

    void stringToken(Token &t, char16_t quote)
    {
        ++m_pos;
        t.kind = Tok::String;
        while (m_pos < m_end) {
            char16_t c = at(m_pos);
            if (c == quote) {
                ++m_pos;
                return;
            }
            // An unescaped line break ends the string, and it is not consumed. The next token is
            // the white space after it, so one missing quote spoils one line and not the rest of
            // the sheet.
            if (c == u'\n' || c == u'\r' || c == u'\f') {
                t.kind = Tok::BadString;
                report(t.start, 1, 1, kIdUnterminatedString,
                       u"The string is not closed before the end of the line.");
                return;
            }
            // Stepping over the character after a backslash keeps an escaped quote from closing
            // the string.
            if (c == u'\\')
                ++m_pos;
            t.value.push_back(c);
            ++m_pos;
        }
        t.kind = Tok::BadString;
        report(t.start, 1, 1, kIdUnterminatedString, u"The string is not closed.");
    }

    // Sorts a number into Number, Percentage or Dimension. The amount is not kept, only whether it
    // is zero, because the value checks ask no more than that: a length of zero may go without a
    // unit.
    void numberToken(Token &t)
    {
        size_t start = m_pos;
        if (at(m_pos) == u'+' || at(m_pos) == u'-')
            ++m_pos;
        bool fraction = false;
        while (isDigit(at(m_pos)))
            ++m_pos;
        // The dot belongs to the number only with a digit after it, so "1." gives a number
        // followed by a Delim.
        if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
            fraction = true;
            ++m_pos;
            while (isDigit(at(m_pos)))
                ++m_pos;
        }
        // A digit must follow the "e", directly or after a sign. Otherwise "2em" would be taken
        // for a broken exponent; here the "e" is left for the unit.
        if ((at(m_pos) == u'e' || at(m_pos) == u'E') &&
            (isDigit(at(m_pos + 1)) ||
             ((at(m_pos + 1) == u'+' || at(m_pos + 1) == u'-') && isDigit(at(m_pos + 2))))) {
            fraction = true;
            // Steps over the "e" and either the sign or the first digit, and the loop takes what
            // remains: for "1e+5" it reads the "5", for "1e5" nothing.
            m_pos += 2;
            while (isDigit(at(m_pos)))
                ++m_pos;
        }
        t.integer = !fraction;
        bool zero = true;
        // Looks for a digit from 1 to 9 before any exponent. "0.50" is not zero because of its 5,
        // while "0e5" is zero because the scan stops at the "e".
        for (size_t i = start; i < m_pos; ++i) {
            char16_t c = m_text[i];
            if (c >= u'1' && c <= u'9')
                zero = false;
            if (c == u'e' || c == u'E')
                break;
        }
        t.number = zero ? 0 : 1;
        if (at(m_pos) == u'%') {
            ++m_pos;
            t.kind = Tok::Percentage;
        } else if (isNameStart(at(m_pos)) || (at(m_pos) == u'-' && isNameStart(at(m_pos + 1)))) {
            // The value of a Dimension is its unit alone, in lower case: "10PX" gives "px".
            t.kind = Tok::Dimension;
            t.value = name();
        } else {
            t.kind = Tok::Number;
        }
    }

    // A name becomes a Function only when "(" follows directly, and that "(" then belongs to the
    // token. "rgb (" with a space stays a name followed by an OpenParen, so code that counts
    // brackets must count both kinds.
    void identLike(Token &t)
    {
        t.value = name();
        if (at(m_pos) == u'(') {
            ++m_pos;
            if (t.value == u"url") {
                // A separate position is used for looking ahead, so a quoted address leaves m_pos
                // right after the "(" and its string is read as a token of its own.
                size_t look = m_pos;
                while (at(look) == u' ' || at(look) == u'\t' || at(look) == u'\n')
                    ++look;
                if (at(look) != u'"' && at(look) != u'\'') {
                    size_t close = m_text.substr(0, m_end).find(u')', m_pos);
                    if (close == std::u16string_view::npos) {
                        report(t.start, 1, 1, kIdUnbalanced, u"\"url(\" is not closed.");
                        // With no ")" left in the range the Url token takes everything up to the
                        // end, so nothing after it is checked.
                        m_pos = m_end;
                    } else {
                        m_pos = close + 1;
                    }
                    t.kind = Tok::Url;
                    return;
                }
            }
            t.kind = Tok::Function;
            return;
        }
        t.kind = Tok::Ident;
    }

    // Parser.
    const Token &peek() const { return m_tokens[std::min(m_index, m_tokens.size() - 1)]; }

    void skipSpace()
    {
        while (peek().kind == Tok::Space)
            ++m_index;
    }

    // Builds every message of this checker. `offset` and `length` are in characters of the full
    // text, and the line index turns the offset into a line and a column.
    void report(size_t offset, int32_t type, int32_t length, int32_t id, std::u16string text,
                int32_t programFlag = kFlagCss)
    {
        // The vector belongs to the caller, so messages already in it count toward the limit. Past
        // it, new ones are dropped silently while the check goes on.
        if (m_messages.size() >= kMessageLimit)
            return;
        Message message;
        message.type = type;
        m_lines.position(offset, message.line, message.column);
        message.length = length;
        message.id = id;
        message.text = std::move(text);
        message.category = u"CSS";
        message.flags = 0x1; // a styles message
        // Copied from message.text because the parameter `text` has been moved from by now.
        message.exactText = message.text;
        message.hasExactText = true;
        message.programFlag = kFlagCss;
        // A differing flag goes into the second field and the first stays kFlagCss. Only the
        // vendor property message passes one.
        if (programFlag != kFlagCss)
            message.programFlag2 = programFlag;
        m_messages.push_back(std::move(message));
    }

    // Skips a balanced block whose "{" is the current token; reports when it never closes.
    void skipBlock()
    {
        // Kept for the message at the end, since by then the index has travelled to the end of the
        // list.
        size_t open = peek().start;
        int depth = 0;
        // Only braces are counted. A "}" inside a string or an unquoted url( ) is part of that
        // token and cannot end the block early.
        while (peek().kind != Tok::End) {
            Tok kind = peek().kind;
            ++m_index;
            if (kind == Tok::OpenBrace)
                ++depth;
            else if (kind == Tok::CloseBrace && --depth == 0)
                return;
        }
        report(open, 1, 1, kIdUnclosedBlock, u"The block is not closed: \"}\" is missing.");
    }

    // Handles one at-rule in three steps: classify the name, walk the prelude to ";" or "{", then
    // check the block according to the name. It is called at the top level, inside rule blocks and
    // among declarations, and it calls back into both kinds of content.
    void atRule()
    {
        Token keyword = peek();
        ++m_index;
        // Names whose block holds further rules. "layer" is listed again among the statements
        // because it comes in both forms, "@layer a;" and "@layer a { ... }".
        static const std::u16string_view kRuleBlocks[] = {
            u"media", u"supports", u"document", u"-moz-document", u"layer", u"container",
            u"scope", u"starting-style"};
        // Names whose block holds declarations. The "top-left" group are the margin boxes written
        // inside "@page", which arrive here through declarations().
        static const std::u16string_view kDeclarationBlocks[] = {
            u"font-face", u"page", u"viewport", u"-ms-viewport", u"counter-style",
            u"property", u"font-palette-values", u"top-left", u"top-center", u"top-right",
            u"bottom-left", u"bottom-center", u"bottom-right"};
        static const std::u16string_view kStatements[] = {u"import", u"charset", u"namespace",
                                                           u"layer"};
        const std::u16string &name = keyword.value;
        bool known = std::find(std::begin(kRuleBlocks), std::end(kRuleBlocks), name) !=
                         std::end(kRuleBlocks) ||
                     std::find(std::begin(kDeclarationBlocks), std::end(kDeclarationBlocks),
                               name) != std::end(kDeclarationBlocks) ||
                     std::find(std::begin(kStatements), std::end(kStatements), name) !=
                         std::end(kStatements) ||
                     name == u"keyframes" || name == u"-webkit-keyframes" ||
                     name == u"-moz-keyframes" || name == u"font-feature-values";
        // An unknown name does not stop the work. Its prelude still has to be walked so that
        // checking resumes at the right token after it.
        if (!known)
            report(keyword.start, 2, static_cast<int32_t>(keyword.end - keyword.start),
                   kIdUnknownAtRule, u"Unknown at-rule \"@" + name + u"\".");
        // The offset of the keyword is compared with the start of the range, so even a space or a
        // comment in front of "@charset" sets this off. The length 8 is that of "@charset" with
        // its "@".
        if (name == u"charset" && keyword.start != m_begin)
            report(keyword.start, 1, 8, kIdBadCharset,
                   u"\"@charset\" is only allowed at the very start of a style sheet.");
        // Prelude up to ";" or "{".
        int parens = 0;
        while (peek().kind != Tok::End) {
            Tok kind = peek().kind;
            if (parens == 0 && kind == Tok::Semicolon) {
                ++m_index;
                return;
            }
            if (parens == 0 && kind == Tok::CloseBrace)
                return; // the enclosing block ends; its owner handles the brace
            if (parens == 0 && kind == Tok::OpenBrace)
                break;
            if (kind == Tok::OpenParen || kind == Tok::Function)
                ++parens;
            else if (kind == Tok::CloseParen && parens > 0)
                --parens;
            ++m_index;
        }
        // A statement that runs to the end of the text without ";" is accepted, so a final
        // "@import" needs none. Only an open "(" is reported.
        if (peek().kind == Tok::End) {
            if (parens > 0)
                report(keyword.start, 1, 1, kIdUnbalanced, u"A \"(\" is not closed.");
            return;
        }
        size_t open = peek().start;
        ++m_index; // "{"
        // The level lives until this method returns, so blocks met while checking the content are
        // counted on top of it.
        BlockLevel level(m_depth);
        if (level.tooDeep()) {
            refuseDeepBlock(open);
            return;
        }
        bool rules = std::find(std::begin(kRuleBlocks), std::end(kRuleBlocks), name) !=
                     std::end(kRuleBlocks);
        // A substring test catches the prefixed spellings as well. Even a name reported as
        // unknown, such as "-o-keyframes", has its block checked as keyframes.
        bool frames = name.find(u"keyframes") != std::u16string::npos;
        if (rules || frames) {
            // Runs until the "}" of this block. Nested at-rules and rules consume their own
            // closing braces, so the first "}" seen here belongs to this one.
            while (!timeUp()) {
                skipSpace();
                const Token &t = peek();
                if (t.kind == Tok::End) {
                    report(open, 1, 1, kIdUnclosedBlock,
                           u"The block is not closed: \"}\" is missing.");
                    return;
                }
                if (t.kind == Tok::CloseBrace) {
                    ++m_index;
                    return;
                }
                if (t.kind == Tok::Semicolon) {
                    ++m_index;
                } else if (t.kind == Tok::AtKeyword) {
                    atRule();
                } else {
                    qualifiedRule(true, frames ? SelectorPlace::Keyframe : SelectorPlace::TopLevel);
                }
            }
            return;
        }
        // What an unknown block holds cannot be judged, so it is passed over whole. The index goes
        // back onto the "{" because skipBlock() counts from there.
        if (!known) {
            --m_index;
            skipBlock();
            return;
        }
        // Every other known name ends up here, not only those in kDeclarationBlocks:
        // "font-feature-values" does too. Its nested at-rules are then met by declarations().
        declarations(Tok::CloseBrace, open);
    }

    // Reads a selector up to "{", has it checked and goes on to the block. `nested` means that the
    // caller is inside the block of an at-rule and handles the closing "}" itself; at the top
    // level no such block exists and the brace is an error.
    void qualifiedRule(bool nested, SelectorPlace place)
    {
        size_t start = peek().start;
        size_t first = m_index;
        bool selector = false;
        while (peek().kind != Tok::End && peek().kind != Tok::OpenBrace) {
            if (peek().kind == Tok::CloseBrace) {
                if (nested)
                    return; // the enclosing block ends here
                report(peek().start, 1, 1, kIdUnexpectedBrace,
                       u"Unexpected \"}\": there is no block to close here.");
                ++m_index;
                return;
            }
            // Both callers skip a ";" that stands alone, so some text came before this one.
            // Consuming it lets the caller start afresh with what follows.
            if (peek().kind == Tok::Semicolon) {
                report(peek().start, 1, 1, kIdMissingSelector,
                       u"Unexpected \";\" where a selector was expected.");
                ++m_index;
                return;
            }
            if (peek().kind != Tok::Space)
                selector = true;
            ++m_index;
        }
        if (peek().kind == Tok::End) {
            if (selector)
                report(start, 1, 1, kIdMissingSelector,
                       u"A selector is not followed by a declaration block.");
            return;
        }
        // Callers also skip white space, so without a selector the "{" was the very first token.
        // The block is checked in either case, so mistakes in its declarations still come out.
        if (!selector)
            report(peek().start, 1, 1, kIdMissingSelector, u"The rule has no selector.");
        else
            checkSelector(first, m_index, place);
        ruleBlock();
    }

    // The declarations (and nested rules) of a rule whose "{" is the current token.
    void ruleBlock()
    {
        // Used by qualifiedRule() and declarations(). The latter calls it for nested rules and is
        // called by it in turn, and this is the recursion that BlockLevel keeps bounded.
        size_t open = peek().start;
        ++m_index;
        BlockLevel level(m_depth);
        if (level.tooDeep()) {
            refuseDeepBlock(open);
            return;
        }
        declarations(Tok::CloseBrace, open);
    }

    // Whether the name at the current token begins a nested rule ("p { ... }") rather than a
    // declaration: no ":" after it, and a "{" before the next ";" or "}".
    bool startsNestedRule() const
    {
        // Looks ahead on its own index and leaves m_index alone, so the caller can still read the
        // name. For "p .x { }" it meets the "{" and answers true; for "color red;" the ";" comes
        // first, and declaration() then reports the missing colon.
        size_t i = m_index + 1;
        while (i < m_tokens.size() && m_tokens[i].kind == Tok::Space)
            ++i;
        if (i >= m_tokens.size() || m_tokens[i].kind == Tok::Colon)
            return false;
        for (; i < m_tokens.size(); ++i) {
            Tok kind = m_tokens[i].kind;
            if (kind == Tok::OpenBrace)
                return true;
            if (kind == Tok::Semicolon || kind == Tok::CloseBrace || kind == Tok::End)
                return false;
        }
        return false;
    }

    // Reports the first problem of the selector list in tokens [first, last).
    void checkSelector(size_t first, size_t last, SelectorPlace place)
    {
        // Trimming makes the quoted selector begin and end on real tokens instead of on white
        // space.
        while (first < last && m_tokens[first].kind == Tok::Space)
            ++first;
        while (last > first && m_tokens[last - 1].kind == Tok::Space)
            --last;
        for (size_t i = first; i < last; ++i) {
            if (m_tokens[i].kind == Tok::BadString)
                return; // already reported
        }
        // The span points into m_tokens without copying. That works because the list no longer
        // changes once the constructor is done.
        std::span<const Token> tokens(m_tokens.data() + first, last - first);
        std::optional<SelectorProblem> problem = findSelectorProblem(tokens, m_text, place);
        if (!problem)
            return;
        const Token &from = m_tokens[first];
        const Token &to = m_tokens[last - 1];
        // Taken from the source and not from the token values, which are lower case and have lost
        // their escapes.
        std::u16string selector(m_text.substr(from.start, to.end - from.start));
        // 57 characters and "..." make 60, so a shortened selector is as long as the longest one
        // shown in full.
        if (selector.size() > 60)
            selector = selector.substr(0, 57) + u"...";
        // The position and length are those of the faulty part, while the text quotes the whole
        // selector.
        report(problem->start, 1, static_cast<int32_t>(problem->length), kIdBadSelector,
               u"The selector \"" + selector + u"\" is not valid: " + problem->reason + u".");
    }

    // Declarations until `close` (a "}" or the end of an attribute).
    void declarations(Tok close, size_t open)
    {
        // One pass handles one item. The order of the tests matters: the end and the closer come
        // first, then ";" and at-rules, then declarations, and what is left is a nested rule or
        // stray text.
        while (!timeUp()) {
            skipSpace();
            const Token &t = peek();
            if (t.kind == Tok::End) {
                // Running out of tokens is an error only for a block. A bare declaration list
                // simply ends there.
                if (close == Tok::CloseBrace)
                    report(open, 1, 1, kIdUnclosedBlock,
                           u"The block is not closed: \"}\" is missing.");
                return;
            }
            // The closing "}" is consumed here, so callers continue with the token after the
            // block.
            if (t.kind == close) {
                ++m_index;
                return;
            }
            if (t.kind == Tok::Semicolon) {
                ++m_index;
                continue;
            }
            if (t.kind == Tok::AtKeyword) {
                atRule();
                continue;
            }
            if (t.kind == Tok::Ident && !startsNestedRule()) {
                declaration();
                continue;
            }
            // Reached only for a bare declaration list, since inside a block the "}" was taken as
            // the closer above.
            if (t.kind == Tok::CloseBrace) {
                report(t.start, 1, 1, kIdUnexpectedBrace,
                       u"Unexpected \"}\": there is no block to close here.");
                ++m_index;
                continue;
            }
            // A nested rule (a selector inside a block) or stray text: up to ";" or a block.
            size_t start = t.start;
            size_t first = m_index;
            while (peek().kind != Tok::End && peek().kind != Tok::Semicolon &&
                   peek().kind != close && peek().kind != Tok::OpenBrace)
                ++m_index;
            // The token that stopped the walk is left in place. The next pass of the loop deals
            // with the ";", the "}" or the end, so stray text gives one message for each stretch.
            if (peek().kind != Tok::OpenBrace) {
                report(start, 1, 1, kIdMissingColon, u"A property name was expected here.");
                continue;
            }
            checkSelector(first, m_index, SelectorPlace::Nested);
            ruleBlock();
        }
    }

    // Checks one "name: value" pair, starting on the name. Most problems end the method at once,
    // so that one mistake does not draw a series of messages; the vendor note is the exception and
    // lets the checks for a missing value and a missing ";" go on.
    void declaration()
    {
        Token property = peek();
        ++m_index;
        skipSpace();
        if (peek().kind != Tok::Colon) {
            report(property.start, 1, static_cast<int32_t>(property.end - property.start),
                   kIdMissingColon,
                   u"\":\" is missing after the property name \"" + property.value + u"\".");
            // Skipping to the ";" keeps the "red" of "color red;" from being read as another
            // property.
            skipValue();
            return;
        }
        ++m_index;
        size_t first = m_index;
        // The walk fixes the bounds [first, last) of the value, so the loop below can copy tokens
        // without watching for its end. The ";" or "}" stays for declarations() to consume.
        skipValue();
        size_t last = m_index;
        std::vector<Token> value;
        bool important = false;
        for (size_t i = first; i < last; ++i) {
            // "red !important" is reduced to the single token "red". A value made only of
            // "!important" becomes empty and is reported as such.
            if (m_tokens[i].kind == Tok::Delim && m_tokens[i].value == u"!") {
                important = true;
                break; // "!important" ends the value
            }
            if (m_tokens[i].kind != Tok::Space)
                value.push_back(m_tokens[i]);
        }
        (void)important;
        const std::u16string &name = property.value;
        int32_t nameLength = static_cast<int32_t>(property.end - property.start);
        // A search from the back limited to position 0 amounts to asking whether the name starts
        // with "--". Leaving here also means that an empty custom property draws no message.
        if (name.rfind(u"--", 0) == 0)
            return; // custom properties take any value
        // Names with two dashes are gone by now, so a leading "-" marks a prefix as in
        // "-webkit-box-flex".
        bool vendor = name.size() > 1 && name[0] == u'-';
        if (vendor) {
            report(property.start, 4, nameLength, kIdVendorProperty,
                   u"\"" + name + u"\" is a vendor-specific property.", kFlagVendorCss);
        } else if (!isKnownCssProperty(name)) {
            report(property.start, 1, nameLength, kIdUnknownProperty,
                   u"\"" + name + u"\" is not a known CSS property.");
            return;
        }
        if (value.empty()) {
            report(property.start, 1, nameLength, kIdEmptyValue,
                   u"The property \"" + name + u"\" has no value.");
            return;
        }
        // "a: b c: d" means a ";" was forgotten.
        for (size_t i = 0; i + 1 < value.size(); ++i) {
            // In "color: red width: 5px" the tokens are red, width, ":" and 5px, so the match is
            // at i = 1 and the message points at "width". A double colon is left alone, and so is
            // a name that is no known property.
            if (value[i].kind == Tok::Ident && value[i + 1].kind == Tok::Colon &&
                (i + 2 >= value.size() || value[i + 2].kind != Tok::Colon) &&
                isKnownCssProperty(value[i].value)) {
                report(value[i].start, 1, 1, kIdMissingSemicolon,
                       u"\";\" seems to be missing before \"" + value[i].value + u"\".");
                // Going on would let checkValue() complain about the extra tokens, a second
                // message for the same mistake.
                return;
            }
        }
        if (!vendor)
            checkValue(name, value);
    }

    // Moves past a value: to ";" or the end of the block (not consumed), keeping nesting.
    void skipValue()
    {
        // Counts "(", "[" and Function tokens together. Within them a ";" does not end the value.
        int parens = 0;
        size_t open = 0;
        while (peek().kind != Tok::End) {
            Tok kind = peek().kind;
            if (parens == 0 && (kind == Tok::Semicolon || kind == Tok::CloseBrace))
                break;
            if (kind == Tok::OpenParen || kind == Tok::Function || kind == Tok::OpenBracket) {
                // Remembers the outermost opening bracket, so the message points at the start of
                // the unclosed part and not at the last bracket inside it.
                if (parens == 0)
                    open = peek().start;
                ++parens;
            } else if ((kind == Tok::CloseParen || kind == Tok::CloseBracket) && parens > 0) {
                --parens;
            } else if (kind == Tok::OpenBrace) {
                skipBlock();
                // skipBlock() has already moved past the closing "}", so the common step at the
                // end of the loop would drop one token too many.
                continue;
            } else if (kind == Tok::CloseBrace && parens > 0) {
                // A "}" ends the value even while a bracket is open. Without this a forgotten ")"
                // would swallow the rules that follow.
                break;
            }
            ++m_index;
        }
        if (parens > 0)
            report(open, 1, 1, kIdUnbalanced, u"A \"(\" is not closed in this value.");
    }

    // These words are valid for each property, so checkValue() accepts one standing alone before
    // it looks at any table.
    bool isGlobalKeyword(const Token &t) const
    {
        return t.kind == Tok::Ident &&
               (t.value == u"inherit" || t.value == u"initial" || t.value == u"unset" ||
                t.value == u"revert" || t.value == u"revert-layer");
    }

    // These three are defined after the tables they search, outside the class.
    bool isColorToken(const Token &t) const;
    bool isLengthToken(const Token &t, bool percentOk) const;
    void checkValue(const std::u16string &name, const std::vector<Token> &value);

    // The whole text, though only the range up to m_end is tokenized. Messages thus give positions
    // in the full document even when the CSS is just a part of it.
    std::u16string_view m_text;
    // The tokenizer's position in the text. It has no use after construction; from then on m_index
    // is the cursor.
    size_t m_pos;
    size_t m_begin;
    size_t m_end;
    const LineIndex &m_lines;
    Deadline &m_deadline;
    std::vector<Message> &m_messages;
    // Never empty once the constructor has run: the last entry is an end token, which is why
    // size() - 1 is a valid index in peek() and timeUp().
    std::vector<Token> m_tokens;
    size_t m_index = 0;
    size_t m_depth = 0; // blocks open around the current token
    bool m_reportedDeep = false;
};

// Besides the named colours this holds "transparent", "currentcolor" and the system colours. The
// search does not depend on order, but a new entry must be lower case or it will never match.
const std::u16string_view kColorNames[] = {
    u"aliceblue", u"antiquewhite", u"aqua", u"aquamarine", u"azure", u"beige", u"bisque",
    u"black", u"blanchedalmond", u"blue", u"blueviolet", u"brown", u"burlywood", u"cadetblue",
    u"chartreuse", u"chocolate", u"coral", u"cornflowerblue", u"cornsilk", u"crimson", u"cyan",
    u"darkblue", u"darkcyan", u"darkgoldenrod", u"darkgray", u"darkgreen", u"darkgrey",
    u"darkkhaki", u"darkmagenta", u"darkolivegreen", u"darkorange", u"darkorchid", u"darkred",
    u"darksalmon", u"darkseagreen", u"darkslateblue", u"darkslategray", u"darkslategrey",
    u"darkturquoise", u"darkviolet", u"deeppink", u"deepskyblue", u"dimgray", u"dimgrey",
    u"dodgerblue", u"firebrick", u"floralwhite", u"forestgreen", u"fuchsia", u"gainsboro",
    u"ghostwhite", u"gold", u"goldenrod", u"gray", u"green", u"greenyellow", u"grey",
    u"honeydew", u"hotpink", u"indianred", u"indigo", u"ivory", u"khaki", u"lavender",
    u"lavenderblush", u"lawngreen", u"lemonchiffon", u"lightblue", u"lightcoral", u"lightcyan",
    u"lightgoldenrodyellow", u"lightgray", u"lightgreen", u"lightgrey", u"lightpink",
    u"lightsalmon", u"lightseagreen", u"lightskyblue", u"lightslategray", u"lightslategrey",
    u"lightsteelblue", u"lightyellow", u"lime", u"limegreen", u"linen", u"magenta", u"maroon",
    u"mediumaquamarine", u"mediumblue", u"mediumorchid", u"mediumpurple", u"mediumseagreen",
    u"mediumslateblue", u"mediumspringgreen", u"mediumturquoise", u"mediumvioletred",
    u"midnightblue", u"mintcream", u"mistyrose", u"moccasin", u"navajowhite", u"navy",
    u"oldlace", u"olive", u"olivedrab", u"orange", u"orangered", u"orchid", u"palegoldenrod",
    u"palegreen", u"paleturquoise", u"palevioletred", u"papayawhip", u"peachpuff", u"peru",
    u"pink", u"plum", u"powderblue", u"purple", u"rebeccapurple", u"red", u"rosybrown",
    u"royalblue", u"saddlebrown", u"salmon", u"sandybrown", u"seagreen", u"seashell", u"sienna",
    u"silver", u"skyblue", u"slateblue", u"slategray", u"slategrey", u"snow", u"springgreen",
    u"steelblue", u"tan", u"teal", u"thistle", u"tomato", u"turquoise", u"violet", u"wheat",
    u"white", u"whitesmoke", u"yellow", u"yellowgreen", u"transparent", u"currentcolor",
    // system colours
    u"canvas", u"canvastext", u"linktext", u"visitedtext", u"activetext", u"buttonface",
    u"buttontext", u"buttonborder", u"field", u"fieldtext", u"highlight", u"highlighttext",
    u"graytext", u"mark", u"marktext", u"accentcolor", u"accentcolortext", u"window",
    u"windowtext", u"buttonhighlight", u"buttonshadow", u"threedface", u"infobackground",
    u"infotext", u"menu", u"menutext", u"scrollbar", u"activeborder", u"inactiveborder",
    u"appworkspace", u"background", u"captiontext", u"inactivecaption",
    u"inactivecaptiontext", u"activecaption", u"threeddarkshadow", u"threedhighlight",
    u"threedlightshadow", u"threedshadow", u"windowframe",
};

// "var", "env" and "attr" are listed because they can stand in for a colour that is not known
// here.
const std::u16string_view kColorFunctions[] = {
    u"rgb", u"rgba", u"hsl", u"hsla", u"hwb", u"lab", u"lch", u"oklab", u"oklch", u"color",
    u"color-mix", u"light-dark", u"var", u"env", u"attr"};

// The unit "Q" appears as "q", since name() has folded it by the time it is compared.
const std::u16string_view kLengthUnits[] = {
    u"px", u"em", u"rem", u"ex", u"ch", u"vw", u"vh", u"vmin", u"vmax", u"cm", u"mm", u"in",
    u"pt", u"pc", u"q", u"lh", u"rlh", u"cap", u"ic", u"svw", u"svh", u"lvw", u"lvh", u"dvw",
    u"dvh", u"vi", u"vb", u"cqw", u"cqh", u"cqi", u"cqb", u"cqmin", u"cqmax", u"fr"};

// "rem" is both a function here and a unit in the table above. The kind of the token keeps the two
// apart, "rem(" being a Function and "2rem" a Dimension.
const std::u16string_view kMathFunctions[] = {u"calc", u"min", u"max", u"clamp", u"var",
                                              u"env", u"attr", u"-webkit-calc", u"-moz-calc",
                                              u"round", u"mod", u"rem", u"abs", u"sign"};

// The array size is deduced from the argument, so a table can grow without a count to update. The
// search is linear and compares exactly, so the key must be in lower case.
template <size_t N> bool contains(const std::u16string_view (&table)[N], std::u16string_view key)
{
    return std::find(std::begin(table), std::end(table), key) != std::end(table);
}

// Global keywords count as colours here, which lets them pass when checkValue() tests the tokens
// of a longer value one by one.
bool CssChecker::isColorToken(const Token &t) const
{
    if (t.kind == Tok::Ident)
        return contains(kColorNames, t.value) || isGlobalKeyword(t);
    if (t.kind == Tok::Hash) {
        size_t n = t.value.size();
        bool hex = std::all_of(t.value.begin(), t.value.end(), [](char16_t c) {
            return isDigit(c) || (c >= u'a' && c <= u'f');
        });
        // The lengths match #rgb, #rgba, #rrggbb and #rrggbbaa. "#12" fails on its length and
        // "#ggg" on its letters.
        return hex && (n == 3 || n == 4 || n == 6 || n == 8);
    }
    if (t.kind == Tok::Function)
        return contains(kColorFunctions, t.value);
    return false;
}

bool CssChecker::isLengthToken(const Token &t, bool percentOk) const
{
    // numberToken() stores 0 or 1, so this accepts "0" and "0.0" but refuses "5".
    if (t.kind == Tok::Number)
        return t.number == 0;
    if (t.kind == Tok::Percentage)
        return percentOk;
    if (t.kind == Tok::Dimension)
        return contains(kLengthUnits, t.value);
    if (t.kind == Tok::Function)
        return contains(kMathFunctions, t.value);
    return false;
}

// Ties a property to the keywords it accepts. The list does not own its elements: they live as
// long as the static table below, but an entry built inside a function and copied out would be
// left dangling.
struct KeywordProperty
{
    std::u16string_view name;
    std::initializer_list<std::u16string_view> keywords;
};

// Listing a property here makes checkValue() refuse any keyword not named for it, apart from the
// global ones. The colour and length tables are consulted first, so a name found there never gets
// this far.
const KeywordProperty kKeywordProperties[] = {
    {u"display",
     {u"none", u"block", u"inline", u"inline-block", u"flex", u"inline-flex", u"grid",
      u"inline-grid", u"table", u"inline-table", u"table-row", u"table-cell", u"table-column",
      u"table-row-group", u"table-header-group", u"table-footer-group", u"table-column-group",
      u"table-caption", u"list-item", u"contents", u"flow-root", u"run-in", u"flow", u"ruby",
      u"ruby-text", u"math", u"-webkit-box", u"-webkit-flex", u"-ms-flexbox",
      u"-moz-inline-stack"}},
    {u"position", {u"static", u"relative", u"absolute", u"fixed", u"sticky", u"-webkit-sticky"}},
    {u"float", {u"left", u"right", u"none", u"inline-start", u"inline-end"}},
    {u"clear", {u"left", u"right", u"both", u"none", u"inline-start", u"inline-end"}},
    {u"visibility", {u"visible", u"hidden", u"collapse"}},
    {u"text-align",
     {u"left", u"right", u"center", u"justify", u"start", u"end", u"match-parent",
      u"justify-all", u"-webkit-center", u"-moz-center"}},
    {u"font-style", {u"normal", u"italic", u"oblique"}},
    {u"text-transform",
     {u"none", u"capitalize", u"uppercase", u"lowercase", u"full-width", u"full-size-kana"}},
    {u"white-space",
     {u"normal", u"pre", u"nowrap", u"pre-wrap", u"pre-line", u"break-spaces"}},
    {u"box-sizing", {u"content-box", u"border-box"}},
    {u"overflow", {u"visible", u"hidden", u"scroll", u"auto", u"clip", u"overlay"}},
    {u"overflow-x", {u"visible", u"hidden", u"scroll", u"auto", u"clip", u"overlay"}},
    {u"overflow-y", {u"visible", u"hidden", u"scroll", u"auto", u"clip", u"overlay"}},
    {u"border-collapse", {u"collapse", u"separate"}},
    {u"table-layout", {u"auto", u"fixed"}},
    {u"direction", {u"ltr", u"rtl"}},
    {u"font-variant", {u"normal", u"small-caps", u"none", u"all-small-caps", u"petite-caps"}},
};

// Shorthands such as "margin" can stand beside single lengths because checkValue() tests the
// tokens one by one, as in "margin: 0 auto 5px".
const std::u16string_view kLengthProperties[] = {
    u"width", u"height", u"min-width", u"min-height", u"max-width", u"max-height",
    u"margin-top", u"margin-right", u"margin-bottom", u"margin-left", u"padding-top",
    u"padding-right", u"padding-bottom", u"padding-left", u"top", u"right", u"bottom",
    u"left", u"font-size", u"text-indent", u"letter-spacing", u"word-spacing",
    u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width",
    u"border-width", u"margin", u"padding", u"outline-width", u"border-radius",
    u"column-gap", u"row-gap", u"gap", u"flex-basis", u"inset"};

const std::u16string_view kColorProperties[] = {
    u"color", u"background-color", u"border-color", u"border-top-color",
    u"border-right-color", u"border-bottom-color", u"border-left-color", u"outline-color",
    u"text-decoration-color", u"caret-color", u"column-rule-color", u"accent-color"};

// The first table that contains the property decides and the others are not consulted. A property
// in none of them, "font-weight" aside, passes without a message. `value` must not be empty, as
// its first token is read directly; declaration() has returned before this call if it is.
void CssChecker::checkValue(const std::u16string &name, const std::vector<Token> &value)
{
    if (value.size() == 1 && isGlobalKeyword(value[0]))
        return;
    // The list of tokens is flat, so a var() deep inside calc() is found too and ends the check
    // for the whole value.
    for (const Token &t : value) {
        if (t.kind == Tok::Function && (t.value == u"var" || t.value == u"env" || t.value == u"attr"))
            return; // substituted at use; nothing to check here
    }
    const Token &first = value[0];
    int32_t length = static_cast<int32_t>(first.end - first.start);
    if (contains(kColorProperties, name)) {
        // Only "border-color" takes several colours. The size counts tokens, not values:
        // "rgb(1,2,3)" alone makes seven, so a value that starts with a function is not reported
        // as too many.
        if (value.size() > 1 && name != u"border-color") {
            if (first.kind != Tok::Function)
                report(first.start, 1, length, kIdBadValue,
                       u"Too many values for \"" + name + u"\".");
            return;
        }
        for (const Token &t : value) {
            if (t.kind == Tok::Function)
                break; // the arguments of a colour function are its own
            if (!isColorToken(t)) {
                report(t.start, 1, static_cast<int32_t>(t.end - t.start), kIdBadColor,
                       u"\"" + std::u16string(m_text.substr(t.start, t.end - t.start)) +
                           u"\" is not a valid color for \"" + name + u"\".");
                // One bad colour is enough; "border-color: foo bar" gives a message for "foo"
                // only.
                return;
            }
        }
        return;
    }
    if (contains(kLengthProperties, name)) {
        // While this is above 0 the tokens are arguments, so the bare 2 in "calc(2 * 5px)" is not
        // reported as a length without a unit.
        int depth = 0;
        for (const Token &t : value) {
            if (t.kind == Tok::Function || t.kind == Tok::OpenParen) {
                ++depth;
                continue;
            }
            if (t.kind == Tok::CloseParen) {
                // Clamped so that an extra ")" cannot push the depth below 0, where the next "("
                // would no longer bring it above 0.
                depth = std::max(0, depth - 1);
                continue;
            }
            // Lets separators through, such as the "/" in "border-radius: 5px / 10px".
            if (depth > 0 || t.kind == Tok::Delim || t.kind == Tok::Comma)
                continue;
            if (t.kind == Tok::Ident) {
                // One list serves all length properties, so a keyword added for one of them is
                // accepted for the others as well.
                static const std::u16string_view kLengthKeywords[] = {
                    u"auto", u"inherit", u"initial", u"unset", u"revert", u"none", u"normal",
                    u"thin", u"medium", u"thick", u"min-content", u"max-content", u"fit-content",
                    u"xx-small", u"x-small", u"small", u"large", u"x-large", u"xx-large",
                    u"xxx-large", u"smaller", u"larger", u"content", u"stretch", u"hanging",
                    u"each-line", u"-webkit-fill-available", u"-moz-available",
                    u"-webkit-min-content", u"-webkit-max-content", u"-moz-fit-content",
                    u"fill-available", u"-moz-max-content", u"-moz-min-content", u"math"};
                if (!contains(kLengthKeywords, t.value))
                    report(t.start, 1, static_cast<int32_t>(t.end - t.start), kIdBadValue,
                           u"\"" + t.value + u"\" is not a valid value for \"" + name + u"\".");
                // Unlike the cases below, a bad keyword does not end the check: "margin: foo bar"
                // gives two messages.
                continue;
            }
            // "width: 5" is stopped here, while "width: 0" goes on and passes as a length.
            if (t.kind == Tok::Number && t.number != 0) {
                report(t.start, 1, static_cast<int32_t>(t.end - t.start), kIdLengthUnit,
                       u"The length \"" + std::u16string(m_text.substr(t.start, t.end - t.start)) +
                           u"\" for \"" + name + u"\" needs a unit such as \"px\" or \"em\".");
                return;
            }
            // A unit missing from the table, as in "5xp", gets a message of its own that names the
            // unit.
            if (t.kind == Tok::Dimension && !isLengthToken(t, true)) {
                report(t.start, 1, static_cast<int32_t>(t.end - t.start), kIdBadValue,
                       u"\"" + t.value + u"\" is not a length unit (in \"" + name + u"\").");
                return;
            }
            // What remains are tokens that can be no length at all, for example a string or
            // "#fff". Percentages pass because the second argument is true.
            if (!isLengthToken(t, true) && t.kind != Tok::Dimension) {
                report(t.start, 1, static_cast<int32_t>(t.end - t.start), kIdBadValue,
                       u"\"" + std::u16string(m_text.substr(t.start, t.end - t.start)) +
                           u"\" is not a valid value for \"" + name + u"\".");
                return;
            }
        }
        return;
    }
    for (const KeywordProperty &property : kKeywordProperties) {
        if (property.name != name)
            continue;
        if (value.size() != 1 || first.kind != Tok::Ident) {
            // Two identifiers are let through for "display", as in "inline flow", without
            // comparing them with the keyword list.
            if (!(name == u"display" && value.size() == 2 && value[1].kind == Tok::Ident))
                report(first.start, 1, length, kIdBadValue,
                       u"\"" + std::u16string(m_text.substr(first.start,
                                                             value.back().end - first.start)) +
                           u"\" is not a valid value for \"" + name + u"\".");
            return;
        }
        if (std::find(property.keywords.begin(), property.keywords.end(), first.value) ==
            property.keywords.end())
            report(first.start, 1, length, kIdBadValue,
                   u"\"" + first.value + u"\" is not a valid value for \"" + name + u"\".");
        return;
    }
    // Not in the keyword table because numbers are valid here too. For a number only the kind of
    // token is tested.
    if (name == u"font-weight") {
        static const std::u16string_view kWeights[] = {u"normal", u"bold", u"bolder", u"lighter"};
        bool ok = value.size() == 1 &&
                  ((first.kind == Tok::Ident && contains(kWeights, first.value)) ||
                   first.kind == Tok::Number);
        if (!ok)
            report(first.start, 1, length, kIdBadValue,
                   u"\"" + std::u16string(m_text.substr(first.start, first.end - first.start)) +
                       u"\" is not a valid value for \"font-weight\".");
    }
}

// Holds unprefixed names, since declaration() sets aside those starting with "-" before its
// lookup. Descriptors share the table with ordinary properties, so "src" or "range" is known in
// any block.
const std::u16string_view kProperties[] = {
    u"accent-color", u"align-content", u"align-items", u"align-self", u"alignment-baseline",
    u"all", u"anchor-name", u"animation", u"animation-composition", u"animation-delay",
    u"animation-direction", u"animation-duration", u"animation-fill-mode",
    u"animation-iteration-count", u"animation-name", u"animation-play-state",
    u"animation-timeline", u"animation-timing-function", u"appearance", u"aspect-ratio",
    u"azimuth", u"backdrop-filter", u"backface-visibility", u"background",
    u"background-attachment", u"background-blend-mode", u"background-clip",
    u"background-color", u"background-image", u"background-origin", u"background-position",
    u"background-position-x", u"background-position-y", u"background-repeat",
    u"background-size", u"baseline-shift", u"block-size", u"border", u"border-block",
    u"border-block-color", u"border-block-end", u"border-block-end-color",
    u"border-block-end-style", u"border-block-end-width", u"border-block-start",
    u"border-block-start-color", u"border-block-start-style", u"border-block-start-width",
    u"border-block-style", u"border-block-width", u"border-bottom", u"border-bottom-color",
    u"border-bottom-left-radius", u"border-bottom-right-radius", u"border-bottom-style",
    u"border-bottom-width", u"border-collapse", u"border-color", u"border-end-end-radius",
    u"border-end-start-radius", u"border-image", u"border-image-outset",
    u"border-image-repeat", u"border-image-slice", u"border-image-source",
    u"border-image-width", u"border-inline", u"border-inline-color", u"border-inline-end",
    u"border-inline-end-color", u"border-inline-end-style", u"border-inline-end-width",
    u"border-inline-start", u"border-inline-start-color", u"border-inline-start-style",
    u"border-inline-start-width", u"border-inline-style", u"border-inline-width",
    u"border-left", u"border-left-color", u"border-left-style", u"border-left-width",
    u"border-radius", u"border-right", u"border-right-color", u"border-right-style",
    u"border-right-width", u"border-spacing", u"border-start-end-radius",
    u"border-start-start-radius", u"border-style", u"border-top", u"border-top-color",
    u"border-top-left-radius", u"border-top-right-radius", u"border-top-style",
    u"border-top-width", u"border-width", u"bottom", u"box-decoration-break", u"box-shadow",
    u"box-sizing", u"break-after", u"break-before", u"break-inside", u"caption-side",
    u"caret-color", u"clear", u"clip", u"clip-path", u"clip-rule", u"color",
    u"color-interpolation", u"color-interpolation-filters", u"color-scheme", u"column-count",
    u"column-fill", u"column-gap", u"column-rule", u"column-rule-color", u"column-rule-style",
    u"column-rule-width", u"column-span", u"column-width", u"columns", u"contain",
    u"contain-intrinsic-block-size", u"contain-intrinsic-height",
    u"contain-intrinsic-inline-size", u"contain-intrinsic-size", u"contain-intrinsic-width",
    u"container", u"container-name", u"container-type", u"content", u"content-visibility",
    u"counter-increment", u"counter-reset", u"counter-set", u"cue", u"cue-after",
    u"cue-before", u"cursor", u"cx", u"cy", u"d", u"direction", u"display",
    u"dominant-baseline", u"elevation", u"empty-cells", u"fill", u"fill-opacity",
    u"fill-rule", u"filter", u"flex", u"flex-basis", u"flex-direction", u"flex-flow",
    u"flex-grow", u"flex-shrink", u"flex-wrap", u"float", u"flood-color", u"flood-opacity",
    u"font", u"font-display", u"font-family", u"font-feature-settings", u"font-kerning",
    u"font-language-override", u"font-optical-sizing", u"font-palette", u"font-size",
    u"font-size-adjust", u"font-stretch", u"font-style", u"font-synthesis",
    u"font-variant", u"font-variant-alternates", u"font-variant-caps",
    u"font-variant-east-asian", u"font-variant-ligatures", u"font-variant-numeric",
    u"font-variant-position", u"font-variation-settings", u"font-weight", u"forced-color-adjust",
    u"gap", u"grid", u"grid-area", u"grid-auto-columns", u"grid-auto-flow", u"grid-auto-rows",
    u"grid-column", u"grid-column-end", u"grid-column-gap", u"grid-column-start", u"grid-gap",
    u"grid-row", u"grid-row-end", u"grid-row-gap", u"grid-row-start", u"grid-template",
    u"grid-template-areas", u"grid-template-columns", u"grid-template-rows",
    u"hanging-punctuation", u"height", u"hyphenate-character", u"hyphens", u"image-orientation",
    u"image-rendering", u"ime-mode", u"inline-size", u"inset", u"inset-block",
    u"inset-block-end", u"inset-block-start", u"inset-inline", u"inset-inline-end",
    u"inset-inline-start", u"isolation", u"justify-content", u"justify-items",
    u"justify-self", u"left", u"letter-spacing", u"lighting-color", u"line-break",
    u"line-clamp", u"line-height", u"list-style", u"list-style-image",
    u"list-style-position", u"list-style-type", u"margin", u"margin-block",
    u"margin-block-end", u"margin-block-start", u"margin-bottom", u"margin-inline",
    u"margin-inline-end", u"margin-inline-start", u"margin-left", u"margin-right",
    u"margin-top", u"marker", u"marker-end", u"marker-mid", u"marker-start", u"mask",
    u"mask-border", u"mask-clip", u"mask-composite", u"mask-image", u"mask-mode",
    u"mask-origin", u"mask-position", u"mask-repeat", u"mask-size", u"mask-type",
    u"math-depth", u"math-style", u"max-block-size", u"max-height", u"max-inline-size",
    u"max-width", u"min-block-size", u"min-height", u"min-inline-size", u"min-width",
    u"mix-blend-mode", u"object-fit", u"object-position", u"offset", u"offset-anchor",
    u"offset-distance", u"offset-path", u"offset-position", u"offset-rotate", u"opacity",
    u"order", u"orphans", u"outline", u"outline-color", u"outline-offset", u"outline-style",
    u"outline-width", u"overflow", u"overflow-anchor", u"overflow-block", u"overflow-clip-margin",
    u"overflow-inline", u"overflow-wrap", u"overflow-x", u"overflow-y", u"overscroll-behavior",
    u"overscroll-behavior-block", u"overscroll-behavior-inline", u"overscroll-behavior-x",
    u"overscroll-behavior-y", u"padding", u"padding-block", u"padding-block-end",
    u"padding-block-start", u"padding-bottom", u"padding-inline", u"padding-inline-end",
    u"padding-inline-start", u"padding-left", u"padding-right", u"padding-top", u"page",
    u"page-break-after", u"page-break-before", u"page-break-inside", u"paint-order",
    u"pause", u"pause-after", u"pause-before", u"perspective", u"perspective-origin",
    u"pitch", u"pitch-range", u"place-content", u"place-items", u"place-self",
    u"play-during", u"pointer-events", u"position", u"position-anchor", u"print-color-adjust",
    u"quotes", u"r", u"resize", u"richness", u"right", u"rotate", u"row-gap", u"ruby-align",
    u"ruby-position", u"rx", u"ry", u"scale", u"scroll-behavior", u"scroll-margin",
    u"scroll-margin-block", u"scroll-margin-block-end", u"scroll-margin-block-start",
    u"scroll-margin-bottom", u"scroll-margin-inline", u"scroll-margin-inline-end",
    u"scroll-margin-inline-start", u"scroll-margin-left", u"scroll-margin-right",
    u"scroll-margin-top", u"scroll-padding", u"scroll-padding-block",
    u"scroll-padding-block-end", u"scroll-padding-block-start", u"scroll-padding-bottom",
    u"scroll-padding-inline", u"scroll-padding-inline-end", u"scroll-padding-inline-start",
    u"scroll-padding-left", u"scroll-padding-right", u"scroll-padding-top",
    u"scroll-snap-align", u"scroll-snap-stop", u"scroll-snap-type", u"scroll-timeline",
    u"scrollbar-color", u"scrollbar-gutter", u"scrollbar-width", u"shape-image-threshold",
    u"shape-margin", u"shape-outside", u"shape-rendering", u"size", u"speak",
    u"speak-header", u"speak-numeral", u"speak-punctuation", u"speech-rate", u"src",
    u"stop-color", u"stop-opacity", u"stress", u"stroke", u"stroke-dasharray",
    u"stroke-dashoffset", u"stroke-linecap", u"stroke-linejoin", u"stroke-miterlimit",
    u"stroke-opacity", u"stroke-width", u"tab-size", u"table-layout", u"text-align",
    u"text-align-last", u"text-anchor", u"text-combine-upright", u"text-decoration",
    u"text-decoration-color", u"text-decoration-line", u"text-decoration-skip-ink",
    u"text-decoration-style", u"text-decoration-thickness", u"text-emphasis",
    u"text-emphasis-color", u"text-emphasis-position", u"text-emphasis-style",
    u"text-indent", u"text-justify", u"text-orientation", u"text-overflow",
    u"text-rendering", u"text-shadow", u"text-size-adjust", u"text-transform",
    u"text-underline-offset", u"text-underline-position", u"text-wrap", u"top",
    u"touch-action", u"transform", u"transform-box", u"transform-origin", u"transform-style",
    u"transition", u"transition-behavior", u"transition-delay", u"transition-duration",
    u"transition-property", u"transition-timing-function", u"translate", u"unicode-bidi",
    u"unicode-range", u"user-select", u"vector-effect", u"vertical-align", u"view-transition-name",
    u"visibility", u"voice-family", u"volume", u"white-space", u"white-space-collapse",
    u"widows", u"width", u"will-change", u"word-break", u"word-spacing", u"word-wrap",
    u"writing-mode", u"x", u"y", u"z-index", u"zoom",
    // descriptors of @font-face, @page and @counter-style
    u"font-named-instance", u"ascent-override", u"descent-override", u"line-gap-override",
    u"size-adjust", u"marks", u"bleed", u"system", u"symbols", u"additive-symbols", u"negative",
    u"prefix", u"suffix", u"range", u"pad", u"speak-as", u"fallback", u"syntax", u"inherits",
    u"initial-value", u"base-palette", u"override-colors",
};

} // namespace

// The parameter must already be in lower case: "color" is found, "Color" is not. Token values meet
// this because name() folds them.
bool isKnownCssProperty(std::u16string_view lowerName)
{
    return contains(kProperties, lowerName);
}

void checkCss(std::u16string_view text, size_t begin, size_t end, bool declarationsOnly,
              const LineIndex &lines, Deadline &deadline, std::vector<Message> &messages)
{
    // `end` is clamped because the tokenizer trusts it as a bound when it indexes the text. By the
    // time this line is done the tokenizer's own messages have been added.
    CssChecker checker(text, begin, std::min(end, text.size()), lines, deadline, messages);
    // Exactly one of the two walks runs, since both start from the same cursor and use it up. The
    // checker then goes away and only the messages remain.
    if (declarationsOnly)
        checker.checkDeclarationList();
    else
        checker.checkStyleSheet();
}

} // namespace validator
