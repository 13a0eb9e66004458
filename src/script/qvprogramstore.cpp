/*
 * Manages which parts of a tokenized program a store frees or borrows, looks up named functions
 * and neighbouring tokens, and moves the cursor past code. Ownership hangs on the bits in
 * m_ownFlags: sharing frees the old parts, then copies bare pointers without setting a bit, so the
 * lending store must outlive its borrower's use of them. The lookups leave the cursor alone, while
 * the two skipping methods read through nextToken and record an error when the tokens run out.
 */
#include "script/qvprogramstore.h"

#include "script/tokentypes.h"

#include "foundation/numberedrethrow.h"
#include "platform/formatter.h"

QvProgramStore::~QvProgramStore()
{
    freeOwnedParts(0);
}

// A part named in keep stays as it is, owned or borrowed. Any other part is deleted only if its
// bit is set, but its pointer is cleared either way.
void QvProgramStore::freeOwnedParts(uint32_t keep)
{
    const uint32_t freeing = m_ownFlags & ~keep;
    if (freeing & kOwnsTokens)
        delete m_tokens;
    if (freeing & kOwnsFunctionIndex) {
        // The keys of the definitions map are views into the entries' texts, so the map must go
        // whenever the index does.
        delete m_functionIndex;
        m_ownDefinitions.reset();
    }
    if (freeing & kOwnsSource)
        delete m_source;
    if (freeing & kOwnsErrors)
        delete m_errors;
    if ((keep & kOwnsTokens) == 0) {
        m_tokens = nullptr;
        m_count = 0;
        m_cursor = 0;
    }
    if ((keep & kOwnsFunctionIndex) == 0) {
        m_functionIndex = nullptr;
        m_definitions = nullptr;
    }
    if ((keep & kOwnsSource) == 0)
        m_source = nullptr;
    if ((keep & kOwnsErrors) == 0)
        m_errors = nullptr;
    m_ownFlags &= keep;
}

void QvProgramStore::shareFrom(const QvProgramStore &other)
{
    // After this only the errors' ownership bit can still be set, so the pointers borrowed below
    // are not deleted by this store.
    freeOwnedParts(kOwnsErrors);
    m_tokens = other.m_tokens;
    m_count = other.m_count;
    m_functionIndex = other.m_functionIndex;
    m_definitions = other.m_definitions;
    m_source = other.m_source;
    m_cursor = 0;
}

int QvProgramStore::findFunction(std::u16string_view name, int first) const
{
    if (m_functionIndex == nullptr || first < 0)
        return -1;
    // With entries f, g, f, a search for f from 0 gives 0; from 1 it sees f at entry 0 and follows
    // next[0] to 2; from 3, next[2] gives -1. Other starts fall through to the scan.
    if (m_definitions != nullptr) {
        if (first == 0) {
            const auto found = m_definitions->first.find(name);
            return found == m_definitions->first.end() ? -1 : found->second;
        }
        // After an entry of this name (as a run of all definitions asks), its link.
        const StrStoreExW *previous = m_functionIndex->getAt(uint32_t(first - 1));
        if (previous != nullptr && previous->view() == name)
            return m_definitions->next[size_t(first - 1)];
    }
    for (uint32_t entry = uint32_t(first); entry < m_functionIndex->getInArray(); ++entry) {
        const StrStoreExW *candidate = m_functionIndex->getAt(entry);
        if (candidate != nullptr && candidate->view() == name)
            return static_cast<int>(entry);
    }
    return -1;
}

QvProgramStore::QvTokenClass *QvProgramStore::findPreviousToken(uint32_t index,
                                                                uint32_t *found) const
{
    if (m_tokens == nullptr)
        return nullptr;
    while (index > 0) {
        --index;
        // Deleted tokens leave null slots, which are stepped over; found is written only on
        // success.
        if (QvTokenClass *token = m_tokens->getAt(index)) {
            if (found != nullptr)
                *found = index;
            return token;
        }
    }
    return nullptr;
}

QvProgramStore::QvTokenClass *QvProgramStore::findNextToken(uint32_t index, uint32_t *found) const
{
    if (m_tokens == nullptr)
        return nullptr;
    for (uint32_t next = index + 1; next < m_tokens->getCount(); ++next) {
        if (QvTokenClass *token = m_tokens->getAt(next)) {
            if (found != nullptr)
                *found = next;
            return token;
        }
    }
    return nullptr;
}

void QvProgramStore::skipStatement(const QvTokenClass &current)
{
    withWrappingCatchSite(u"2011041184", [&] {
        if (current.isStringLiteral()) {
            reportMisplaced(98081706,
                            u"found token '%s' where { expected to start a statement block",
                            current.view(), 2);
            return;
        }
        int depth = 0;
        // The walk starts with the token already read, so a lone ';' ends it at once. In 'f(a;
        // b);' the first ';' is passed at depth 1 and the second ends the statement at depth 0.
        for (const QvTokenClass *token = &current;; token = nextToken()) {
            if (token == nullptr) {
                reportNoMoreTokens(nullptr);
                record().setError(
                    2005032900,
                    formatText(u"can't find end of skipped single statement; looking for ';'; "
                               u"inpar is %d",
                               {depth})
                        .c_str());
                return;
            }
            if (token->type == TokenType::kOpenParenthesis)
                ++depth;
            else if (token->type == TokenType::kCloseParenthesis && depth > 0)
                --depth;
            else if (token->type == TokenType::kSemicolon && depth == 0)
                return;
        }
    });
}

void QvProgramStore::skipToClosing(char16_t close, char16_t open)
{
    withCatchSite(u"2011041186", [&] {
        // The opening bracket is already read, hence 1. For 'a { b } c }' depth goes to 2, 1, 0,
        // and the cursor stops just after the last '}'.
        int depth = 1;
        while (const QvTokenClass *token = nextToken()) {
            // A string literal holding a bracket is no bracket.
            if (token->isStringLiteral())
                continue;
            if (token->isChar(open))
                ++depth;
            else if (token->isChar(close) && --depth == 0)
                return;
        }
        const char16_t closeText[] = {close, 0};
        record().setError(98081707, u"ran out of tokens trying to skip a block looking for '%s'",
                          closeText);
    });
}
