/*
 * Looks for the first syntax problem in a selector prelude, given as tokens, and returns it with
 * its position and a reason, or nothing. Keyframe preludes have a small scan of their own; the
 * other places go through one loop over the tokens. That loop keeps a stack of list levels,
 * pushing one for ":not(" and its kind and popping it at the matching ")", while helpers step over
 * attribute selectors, qualified names and other arguments in parentheses. Tokens carry offsets
 * into the source text, which serve for positions, for quoting and for telling whether two tokens
 * touch.
 */
#include "validator/cssselector.h"

#include "platform/utf.h"

#include <algorithm>
#include <string>
#include <vector>

namespace validator {

namespace {

using Kind = CssTokenKind;

constexpr size_t kNone = static_cast<size_t>(-1);

// The pseudo-classes whose argument is a selector list of its own.
bool takesSelectorList(std::u16string_view name)
{
    static const std::u16string_view kNames[] = {u"not",     u"is",          u"where",   u"has",
                                                 u"matches", u"-webkit-any", u"-moz-any"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool isDelim(const CssToken &token, char16_t c)
{
    return token.kind == Kind::Delim && token.value.size() == 1 && token.value[0] == c;
}

// One selector list: the whole prelude, or the argument of ":not()" and its kind.
struct ListLevel
{
    bool relative = false;                // may begin with a combinator (nested rules, ":has()")
    bool itemHasCompound = false;         // the current complex selector has a compound selector
    bool inCompound = false;              // a compound selector is open
    bool afterSpace = false;              // white space followed it: the next part starts a new one
    const CssToken *combinator = nullptr; // an explicit combinator still waiting for its right side
    // Tells a list that ends in a comma from an empty one, and gives the place to report.
    const CssToken *lastComma = nullptr;
    const CssToken *function = nullptr; // the ":not(" that opened this level
};

// Holds only views, so the tokens and the source must outlive it. The state of a scan lives in the
// locals of the scan methods, whose pointers refer to the same tokens.
class SelectorScanner
{
public:
    SelectorScanner(std::span<const CssToken> tokens, std::u16string_view source)
        : m_tokens(tokens), m_source(source)
    {
    }

    std::optional<SelectorProblem> scanList(bool relative);
    std::optional<SelectorProblem> scanKeyframes();

private:
    // Gives null past the end, so that look-ahead needs no bounds check of its own.
    const CssToken *at(size_t index) const
    {
        return index < m_tokens.size() ? &m_tokens[index] : nullptr;
    }
    // Quotes the source as written, not the token's value; the token's offsets must therefore
    // refer to this same source.
    std::u16string quoted(const CssToken &token) const
    {
        return u"\"" + std::u16string(m_source.substr(token.start, token.end - token.start)) +
               u"\"";
    }
    SelectorProblem problem(const CssToken &token, std::u16string reason) const
    {
        SelectorProblem found;
        found.start = token.start;
        // A token of no width still marks one character.
        found.length = std::max<size_t>(1, token.end - token.start);
        found.reason = std::move(reason);
        return found;
    }
    size_t skipSpace(size_t index) const
    {
        while (index < m_tokens.size() && m_tokens[index].kind == Kind::Space)
            ++index;
        return index;
    }
    // Past the ")" that matches the "(" of the token at `index`, or kNone.
    size_t skipBalanced(size_t index) const;
    // Past an element name with its namespace ("svg|a", "*|*", "|a"), or kNone when a "|" has
    // no name after it.
    size_t skipQualifiedName(size_t index) const;
    // Past an attribute selector whose "[" is at `index`; sets `found` when it is malformed.
    size_t skipAttribute(size_t index, std::optional<SelectorProblem> &found) const;

    std::span<const CssToken> m_tokens;
    std::u16string_view m_source;
};

// The token at `index` must itself open a parenthesis, since it raises the depth to 1 before any
// ")" lowers it. For "f((x))" the depth runs 1, 2, 1, 0. A Function token includes its "(", so it
// counts like a bare one.
size_t SelectorScanner::skipBalanced(size_t index) const
{
    size_t depth = 0;
    for (; index < m_tokens.size(); ++index) {
        Kind kind = m_tokens[index].kind;
        if (kind == Kind::Function || kind == Kind::OpenParen)
            ++depth;
        else if (kind == Kind::CloseParen && --depth == 0)
            return index + 1;
    }
    return kNone;
}

// Returns `index` unchanged when no name stands there, which callers can test for. In "svg|a" the
// index moves past "svg" to the "|" and then by 2, to 3; "|a" starts at the "|" and ends at 2.
size_t SelectorScanner::skipQualifiedName(size_t index) const
{
    const CssToken *token = at(index);
    if (token && (token->kind == Kind::Ident || isDelim(*token, u'*')))
        token = at(++index);
    if (token && isDelim(*token, u'|')) {
        const CssToken *name = at(index + 1);
        if (name && isDelim(*name, u'='))
            return index; // "[lang|=en]": the "|" belongs to the operator
        if (!name || !(name->kind == Kind::Ident || isDelim(*name, u'*')))
            return kNone;
        index += 2;
    }
    return index;
}

size_t SelectorScanner::skipAttribute(size_t index, std::optional<SelectorProblem> &found) const
{
    const CssToken &open = m_tokens[index];
    size_t next = skipSpace(index + 1);
    size_t nameEnd = skipQualifiedName(next);
    // The test for an empty name comes before the look at `nameEnd - 1`, which would otherwise be
    // a token before the name. The last token must be an identifier, so "[*]" and "[svg|*]" are
    // refused although the qualified name accepts "*".
    if (nameEnd == kNone || nameEnd == next || m_tokens[nameEnd - 1].kind != Kind::Ident) {
        found = problem(open, u"the attribute selector has no attribute name");
        return kNone;
    }
    next = skipSpace(nameEnd);
    const CssToken *token = at(next);
    if (token && token->kind != Kind::CloseBracket) {
        const CssToken *after = at(next + 1);
        // An operator of two characters arrives as two tokens that must touch: "~=" passes, "~ ="
        // does not.
        if (isDelim(*token, u'='))
            next += 1;
        else if (token->kind == Kind::Delim && token->value.size() == 1 &&
                 std::u16string_view(u"~|^$*").find(token->value[0]) != std::u16string_view::npos &&
                 after && isDelim(*after, u'=') && after->start == token->end)
            next += 2;
        else {
            found = problem(*token, u"\"]\" or an operator such as \"=\" was expected in the "
                                    u"attribute selector");
            return kNone;
        }
        next = skipSpace(next);
        token = at(next);
        if (!token || (token->kind != Kind::Ident && token->kind != Kind::String)) {
            found = problem(token ? *token : open, u"the attribute selector has no value after "
                                                   u"its operator");
            return kNone;
        }
        next = skipSpace(next + 1);
        token = at(next);
        // The optional flag, as in "[type=a i]". Any other word is left in place and reported
        // below, where "]" is due.
        if (token && token->kind == Kind::Ident && (token->value == u"i" || token->value == u"s"))
            next = skipSpace(next + 1);
    }
    token = at(next);
    if (!token || token->kind != Kind::CloseBracket) {
        found = problem(token ? *token : open, u"the attribute selector is not closed with \"]\"");
        return kNone;
    }
    return next + 1;
}

// Walks the tokens once, with a stack instead of recursion for nested lists. Each round handles
// one part and moves `i` past it, or returns the first problem.
std::optional<SelectorProblem> SelectorScanner::scanList(bool relative)
{
    std::vector<ListLevel> levels(1);
    levels[0].relative = relative;
    size_t i = 0;
    while (i < m_tokens.size()) {
        const CssToken &t = m_tokens[i];
        ListLevel &level = levels.back();
        // True when the next part would start a compound selector. In "a b" the space makes "b"
        // fresh, so it is a descendant; in ".x*" the "*" is not fresh and is refused.
        bool fresh = !level.inCompound || level.afterSpace;
        // Marks the current token as part of a compound selector, opening one when needed.
        auto part = [&] {
            if (fresh) {
                level.inCompound = true;
                level.afterSpace = false;
            }
            // Any part serves as the right side that a combinator was waiting for.
            level.combinator = nullptr;
            level.itemHasCompound = true;
        };
        if (t.kind == Kind::Space) {
            // White space at the start of an item or after a combinator means nothing, so it is
            // noted only while a compound is open.
            if (level.inCompound)
                level.afterSpace = true;
            ++i;
        } else if (t.kind == Kind::Comma) {
            if (!level.itemHasCompound)
                return problem(t, u"a selector is missing before \",\"");
            if (level.combinator)
                return problem(*level.combinator,
                               quoted(*level.combinator) + u" has no selector after it");
            level.itemHasCompound = level.inCompound = level.afterSpace = false;
            level.lastComma = &t;
            ++i;
        } else if (isDelim(t, u'>') || isDelim(t, u'+') || isDelim(t, u'~')) {
            if (level.combinator)
                return problem(t, u"two combinators follow each other");
            // After a comma the flag is false again, so in a relative list every item may begin
            // with a combinator, as in "> a, + b".
            if (!level.itemHasCompound && !level.relative)
                return problem(t, u"a selector cannot begin with " + quoted(t));
            level.combinator = &t;
            // Closing the compound drops the white space seen before the combinator, so "a > b"
            // and "a>b" end in the same state.
            level.inCompound = level.afterSpace = false;
            ++i;
        } else if (isDelim(t, u'.')) {
            const CssToken *name = at(i + 1);
            // The offsets must meet, because the name has to follow the dot directly.
            if (!name || name->kind != Kind::Ident || name->start != t.end)
                return problem(t, u"\".\" must be followed by a class name");
            part();
            i += 2;
        } else if (t.kind == Kind::Ident || isDelim(t, u'*') || isDelim(t, u'|')) {
            if (!fresh)
                return problem(t, u"an element name or \"*\" must come first in a compound "
                                  u"selector");
            size_t end = skipQualifiedName(i);
            if (end == kNone)
                return problem(t, u"\"|\" must be followed by an element name or \"*\"");
            part();
            i = end;
        } else if (isDelim(t, u'&')) {
            part();
            ++i;
        } else if (t.kind == Kind::Hash) {
            // The value is tested from the first character of the name, so "#1a" and "#-1a" are
            // refused, while a lone "-" is too short for the second test.
            if (!t.value.empty() && ((t.value[0] >= u'0' && t.value[0] <= u'9') ||
                                     (t.value[0] == u'-' && t.value.size() > 1 &&
                                      t.value[1] >= u'0' && t.value[1] <= u'9')))
                return problem(t, quoted(t) + u" is not a valid ID selector: a name cannot begin "
                                              u"with a digit");
            part();
            ++i;
        } else if (t.kind == Kind::OpenBracket) {
            std::optional<SelectorProblem> found;
            size_t end = skipAttribute(i, found);
            if (found)
                return found;
            part();
            i = end;
        } else if (t.kind == Kind::Colon) {
            // Two touching colons start a pseudo-element. Its argument, if it has one, is only
            // checked for balanced parentheses and opens no list level.
            const CssToken *next = at(i + 1);
            if (next && next->kind == Kind::Colon && next->start == t.end) {
                const CssToken *name = at(i + 2);
                if (name && name->kind == Kind::Ident && name->start == next->end) {
                    i += 3;
                } else if (name && name->kind == Kind::Function && name->start == next->end) {
                    i = skipBalanced(i + 2);
                    if (i == kNone)
                        return problem(*name, u"\"(\" is not closed");
                } else {
                    return problem(t, u"\"::\" must be followed by a pseudo-element name");
                }
                part();
            } else if (next && next->kind == Kind::Ident && next->start == t.end) {
                part();
                i += 2;
            } else if (next && next->kind == Kind::Function && next->start == t.end) {
                // Must come before the push below, which may move the levels in memory and leave
                // `level` dangling. It also keeps the outer compound open, so that ":not(a).b"
                // goes on with it after the ")".
                part();
                if (takesSelectorList(next->value)) {
                    // The outermost list counts as a level too, so the limit is reached with one
                    // function fewer than its number.
                    if (levels.size() >= kSelectorNestingLimit)
                        return problem(*next,
                                       u"selectors are nested more than " +
                                           utf8ToUtf16(std::to_string(kSelectorNestingLimit)) +
                                           u" levels deep");
                    ListLevel inner;
                    // Hence ":has(> a)" passes and ":not(> a)" is refused.
                    inner.relative = next->value == u"has";
                    inner.function = next;
                    levels.push_back(inner); // `level` is not used past this point
                    i += 2;
                } else {
                    // An argument such as "2n+1" is no selector list, so its content is skipped
                    // unchecked.
                    i = skipBalanced(i + 1);
                    if (i == kNone)
                        return problem(*next, u"\"(\" is not closed");
                }
            } else {
                return problem(t, u"\":\" must be followed by a pseudo-class name");
            }
        } else if (t.kind == Kind::CloseParen && levels.size() > 1) {
            if (level.combinator)
                return problem(*level.combinator,
                               quoted(*level.combinator) + u" has no selector after it");
            if (!level.itemHasCompound)
                return problem(t, u"\":" + level.function->value + u"()\" holds no selector");
            levels.pop_back();
            ++i;
        } else {
            return problem(t, quoted(t) + u" cannot stand in a selector");
        }
    }
    const ListLevel &level = levels.back();
    // This check comes first: with a level still open, `level` is the inner one, and the checks
    // after it are meant for the outermost list.
    if (levels.size() > 1)
        return problem(*level.function, u"\"(\" is not closed");
    if (level.combinator)
        return problem(*level.combinator, quoted(*level.combinator) + u" has no selector after it");
    // No tokens, or only white space, leave `lastComma` null and count as no problem; "a," is
    // reported at its comma.
    if (!level.itemHasCompound && level.lastComma)
        return problem(*level.lastComma, u"a selector is missing after \",\"");
    return std::nullopt;
}

std::optional<SelectorProblem> SelectorScanner::scanKeyframes()
{
    // Flips between waiting for an item and waiting for a comma. In "from, 50%" it goes false,
    // true, false; in "from to" the second word arrives while it is false and is reported.
    bool expectItem = true;
    for (const CssToken &t : m_tokens) {
        if (t.kind == Kind::Space)
            continue;
        if (t.kind == Kind::Comma && !expectItem) {
            expectItem = true;
            continue;
        }
        bool keyword = t.kind == Kind::Ident && (t.value == u"from" || t.value == u"to");
        if (expectItem && (keyword || t.kind == Kind::Percentage)) {
            expectItem = false;
            continue;
        }
        return problem(t, quoted(t) + u" is not a keyframe selector: use \"from\", \"to\" or a "
                                      u"percentage");
    }
    return std::nullopt;
}

} // namespace

// Only a nested rule starts with a relative list, so "> a" passes there and is refused at the
// start of other selector lists.
std::optional<SelectorProblem> findSelectorProblem(std::span<const CssToken> tokens,
                                                   std::u16string_view source, SelectorPlace place)
{
    SelectorScanner scanner(tokens, source);
    if (place == SelectorPlace::Keyframe)
        return scanner.scanKeyframes();
    return scanner.scanList(place == SelectorPlace::Nested);
}

} // namespace validator
