/*
 * Reads or skips expected tokens for code that walks a program. Accepting methods advance the
 * cursor only on a match, and expecting ones record an error otherwise. Blocks and argument lists
 * are jumped over by the partner index in the opening token's value, which copyTokensFrom shifts
 * to fit the copy.
 */
#include "script/qvprogramstore.h"

#include "script/tokentypes.h"

namespace {

using QvToken::QvTokenClass;

// Whether the opening bracket's partner is a token of this program.
bool hasPartner(const QvTokenClass &token, uint32_t count)
{
    // The range test matters after copyTokensFrom: a partner outside the copied range becomes
    // negative or at least count.
    return (token.flags & QvTokenClass::kMatchedOpen) != 0 && token.value >= 0 &&
           uint32_t(token.value) < count;
}

} // namespace

bool QvProgramStore::expectSlowly(int expected, std::u16string_view suffix)
{
    struct Expected
    {
        int32_t code;
        std::u16string_view what;
    };
    // Indexed by expected, so the rows must keep the order 0 to 3 that the expect helpers pass.
    static constexpr Expected kExpected[] = {
        {98012902, u"left parenthesis"},
        {98012903, u"right parenthesis"},
        {98081401, u"semicolon"},
        {98081402, u"comma"},
    };
    if (hasError())
        return false;
    if (isAtEnd()) {
        reportNoMoreTokens(nullptr);
        return false;
    }
    reportMisplaced(kExpected[expected].code, suffix, kExpected[expected].what, 1);
    return false;
}

bool QvProgramStore::expectEndBracket(std::u16string_view suffix)
{
    if (hasError())
        return false;
    if (isAtEnd()) {
        reportNoMoreTokens(nullptr);
        return false;
    }
    if (m_tokens->getAt(m_cursor)->firstChar == u']') {
        ++m_cursor;
        return true;
    }
    // Reported before the cursor moves, because the message names the token at the cursor.
    reportMisplaced(99072001, suffix, u"end bracket", 1);
    ++m_cursor;
    return false;
}

bool QvProgramStore::acceptVariableMarker()
{
    if (isAtEnd()) {
        reportNoMoreTokens(nullptr);
        return false;
    }
    const int32_t type = m_tokens->getAt(m_cursor)->type;
    if (type != TokenType::kMarker && type != TokenType::kMarkerRead)
        return false;
    ++m_cursor;
    return true;
}

void QvProgramStore::acceptMethodClose()
{
    if (isAtEnd()) {
        reportNoMoreTokens(nullptr);
        return;
    }
    if (!hasError() && m_tokens->getAt(m_cursor)->type == TokenType::kCloseParenthesis)
        ++m_cursor;
}

void QvProgramStore::skipBody()
{
    const QvTokenClass *token = nextToken();
    if (token == nullptr) {
        reportNoMoreTokens(nullptr);
        return;
    }
    if (hasError())
        return;
    // With a partner at 7 the cursor goes to 8, past the whole block.
    if (token->firstChar == u'{' && hasPartner(*token, m_count))
        m_cursor = uint32_t(token->value) + 1;
    else
        skipStatement(*token);
}

void QvProgramStore::skipMethodArguments()
{
    const QvTokenClass *token = nextToken();
    if (token == nullptr) {
        reportNoMoreTokens(nullptr);
        return;
    }
    // With no list to pass over, or once an error is held, the token read above is put back.
    if (!hasError() && token->type == TokenType::kOpenParenthesis && hasPartner(*token, m_count))
        m_cursor = uint32_t(token->value) + 1;
    else
        --m_cursor;
}

void QvProgramStore::copyTokensFrom(const QvProgramStore &source, uint32_t first, uint32_t last)
{
    // The function index and source go too, so later messages of this store carry no source
    // excerpt.
    freeOwnedParts(kOwnsErrors);
    m_tokens = new PointerArrayManagerT<QvTokenClass>();
    m_ownFlags |= kOwnsTokens;
    for (uint32_t index = first; index <= last && index < source.m_count; ++index) {
        auto copy = std::make_unique<QvTokenClass>(*source.tokenAt(index));
        // When tokens 10 to 15 are copied, a '{' at 10 with partner 15 gets value 5, where its '}'
        // stands in the copy.
        if (copy->flags & QvTokenClass::kMatchedOpen)
            copy->value -= static_cast<int32_t>(first);
        m_tokens->add(copy.release());
    }
    m_count = m_tokens->getInArray();
    m_cursor = 0;
}
