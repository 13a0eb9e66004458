#pragma once

#include "script/qvtoken.h"
#include "script/tokentypes.h"

#include "foundation/errorstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstoreexw.h"
#include "platform/exception.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// Raised when a reader needs a token and the program has none left.
class QvPrgStore_NoMoreTokens_Exception : public Exception
{
public:
    using Exception::Exception;
    std::u16string_view className() const override { return u"QvPrgStore_NoMoreTokens_Exception"; }
};

// A tokenized program: a flat array of typed tokens walked with a cursor, the
// index of its named functions, a copy of the source for error messages and the
// error record that stops every reader once it holds an error.
//
// ownFlags says which parts the store frees; shareFrom makes a store that reads
// another's tokens without owning them.
class QvProgramStore
{
public:
    using QvTokenClass = QvToken::QvTokenClass;

    // Bits of ownFlags.
    static constexpr uint32_t kOwnsTokens = 1;
    static constexpr uint32_t kOwnsErrors = 2;
    static constexpr uint32_t kOwnsFunctionIndex = 4;
    static constexpr uint32_t kOwnsSource = 8;

    // Flag of loadProgram: build the function index.
    static constexpr uint32_t kBuildFunctionIndex = 1;

    QvProgramStore() = default;
    QvProgramStore(const QvProgramStore &) = delete;
    QvProgramStore &operator=(const QvProgramStore &) = delete;
    ~QvProgramStore();

    // Building (qvprogramstore_tokenize.cpp).

    // Tokenizes the source (up to a NUL character, if it holds one), then with
    // kBuildFunctionIndex and no error builds the function index. Errors go to the
    // store's record, which is created when it has none.
    void loadProgram(std::u16string_view source, uint32_t flags);
    // Uses the other store's tokens, index and source without owning them; keeps
    // only its own error record; the cursor goes to 0.
    void shareFrom(const QvProgramStore &other);
    // Takes an error record the store does not own (null: none).
    void setErrors(ErrorStoreW *errors) // not owned
    {
        if (m_ownFlags & kOwnsErrors)
            delete m_errors;
        m_ownFlags &= ~kOwnsErrors;
        m_errors = errors;
    }

    // Reading.

    ErrorStoreW *getErrors() const { return m_errors; }
    // Unique among the programs loaded in this process; 0 before the first load.
    uint64_t getLoadId() const { return m_loadId; }
    bool hasError() const { return m_errors != nullptr && m_errors->hasError(); }
    uint32_t getCount() const { return m_count; }
    uint32_t getCursor() const { return m_cursor; }
    void setCursor(uint32_t cursor) { m_cursor = cursor; }
    // Moves the cursor to a saved position unless it lies beyond the tokens.
    void jumpTo(uint32_t position)
    {
        if (position <= m_count)
            m_cursor = position;
    }
    bool isAtEnd() const { return m_cursor >= m_count; }
    QvTokenClass *tokenAt(uint32_t index) const
    {
        return m_tokens != nullptr ? m_tokens->getAt(index) : nullptr;
    }
    // The token at the cursor, the cursor then after it; null at the end.
    QvTokenClass *nextToken() { return m_cursor < m_count ? m_tokens->getAt(m_cursor++) : nullptr; }
    // The token at the cursor without reading it; null at the end.
    QvTokenClass *peekToken() const
    {
        return m_cursor < m_count ? m_tokens->getAt(m_cursor) : nullptr;
    }
    const PointerArrayManagerT<StrStoreExW> *getFunctionIndex() const { return m_functionIndex; }
    const StrStoreW *getSource() const { return m_source; }
    bool returnExecuted() const { return m_returnExecuted != 0; }
    void setReturnExecuted(bool executed) { m_returnExecuted = executed ? 1 : 0; }

    // The first function index entry at or after first named name; -1 when none.
    int findFunction(std::u16string_view name, int first) const;
    // The nearest token before or after index that is not deleted (index out, may
    // be null); null when there is none.
    QvTokenClass *findPreviousToken(uint32_t index, uint32_t *found) const;
    QvTokenClass *findNextToken(uint32_t index, uint32_t *found) const;

    // Skips one statement from the current token (already read) to the ";" that
    // ends it, counting parentheses.
    void skipStatement(const QvTokenClass &current);
    // Reads tokens until the one that closes the current nesting of open/close.
    void skipToClosing(char16_t close, char16_t open);

    // Reading helpers of the interpreter and the built-ins (qvprogramstore_read.cpp).
    // Each does nothing and gives false once the record holds an error; reading
    // past the last token records 2011062800.

    // Consumes a ";" or a ")" when it is next (nothing is recorded otherwise).
    bool acceptSemicolon() { return acceptType(TokenType::kSemicolon); }
    bool acceptRightParenthesis() { return acceptType(TokenType::kCloseParenthesis); }
    // Consumes "(", ")" or ";", or records 98012902, 98012903 or 98081401 with the
    // suffix (the token is put back).
    bool expectLeftParenthesis(std::u16string_view suffix)
    {
        return acceptType(TokenType::kOpenParenthesis) || expectSlowly(0, suffix);
    }
    bool expectRightParenthesis(std::u16string_view suffix)
    {
        return acceptType(TokenType::kCloseParenthesis) || expectSlowly(1, suffix);
    }
    bool expectSemicolon(std::u16string_view suffix)
    {
        return acceptType(TokenType::kSemicolon) || expectSlowly(2, suffix);
    }
    // Consumes a "," or records 98081402 with the suffix.
    bool expectComma(std::u16string_view suffix)
    {
        return acceptType(TokenType::kComma) || expectSlowly(3, suffix);
    }
    // A variable marker ("$" or "#") is next: it is consumed and the result is true.
    // Anything else stays and gives false; at the end 2011062800 is recorded. Works
    // also once the record holds an error.
    bool acceptVariableMarker();
    // Consumes a "]", or records 99072001 with the suffix and passes over the token
    // found instead.
    bool expectEndBracket(std::u16string_view suffix);
    // An index step after a variable: a "[" or "." (consumed and its type returned);
    // 0, consuming nothing, for anything else or once the record holds an error.
    int32_t acceptIndexStep()
    {
        if (m_cursor >= m_count || hasError())
            return 0;
        const int32_t type = m_tokens->getAt(m_cursor)->type;
        if (type != TokenType::kOpenBracket && type != TokenType::kDot)
            return 0;
        ++m_cursor;
        return type;
    }
    // Consumes the ")" of a method whose "(" the tokenizer removed, when it is next.
    void acceptMethodClose();
    // Skips one statement without running it: a block by its partner, anything
    // else to the ";" that ends it.
    void skipBody();
    // A call suffix after a value: a "(" (consumed and returned), or a method call
    // "." name "(" (the dot and name consumed, the name returned); else null.
    QvTokenClass *nextCallSuffix()
    {
        if (m_cursor >= m_count)
            return nullptr;
        QvTokenClass *token = m_tokens->getAt(m_cursor);
        if (token->type == TokenType::kOpenParenthesis) {
            ++m_cursor;
            return token;
        }
        if (token->type != TokenType::kMethodDot || m_cursor + 1 >= m_count)
            return nullptr;
        QvTokenClass *name = m_tokens->getAt(m_cursor + 1);
        if (!name->callFollows)
            return nullptr;
        m_cursor += 2;
        return name;
    }
    // Passes over a method's parenthesised argument list when one follows.
    void skipMethodArguments();
    // Makes this store own copies of another's tokens first..last (a block),
    // partners counted from first.
    void copyTokensFrom(const QvProgramStore &source, uint32_t first, uint32_t last);

    // Errors and messages (qvprogramstore_errors.cpp).

    // Records 2011062800 "no more program tokens"; empties text when given.
    QvTokenClass *reportNoMoreTokens(StrStoreW *text);
    [[noreturn]] void throwNoMoreTokens();
    // "<40 before> [[[ token ]]] <40 after>" for the token (null: the one before
    // the cursor, or at the cursor when it is 0); wrapped: " (source: ...<it>...)".
    void getSourceContext(StrStoreW &out, const QvTokenClass *token, bool wrap) const;
    // Records the code with the message and the wrapped context of a token (null:
    // the current token, the one before the cursor).
    void recordError(int32_t code, std::u16string_view message, const QvTokenClass *at = nullptr);
    // Mode 1: "misplaced or missing <what> where token '<token at cursor>' found<suffix>";
    // mode 2: the suffix with its %s filled by what. Both with the wrapped context.
    void reportMisplaced(int32_t code, std::u16string_view suffix, std::u16string_view what,
                         int mode);
    // The source from the first token's first character to the last token's last.
    void getSourceText(StrStoreW &out, uint32_t first, uint32_t last) const;
    // The source of the variable reference that ends at the token before the cursor.
    void getVariableText(StrStoreW &out) const;

private:
    friend class QvProgramTokenizer; // qvprogramstore_tokenize.cpp
    bool acceptType(int32_t type)
    {
        if (m_cursor >= m_count || hasError() || m_tokens->getAt(m_cursor)->type != type)
            return false;
        ++m_cursor;
        return true;
    }
    // The expect helpers once the token is not the one expected (0 "(", 1 ")", 2 ";",
    // 3 ",").
    bool expectSlowly(int expected, std::u16string_view suffix);
    // Frees the owned parts other than those named in keep, and forgets them.
    void freeOwnedParts(uint32_t keep);
    void buildFunctionIndex();
    // The error record, created (owned) when the store has none.
    ErrorStoreW &record();

    ErrorStoreW *m_errors = nullptr; // owned when ownFlags has kOwnsErrors
    uint32_t m_cursor = 0;           // index of the next token to read
    uint32_t m_count = 0;
    uint32_t m_ownFlags = 0;
    PointerArrayManagerT<QvTokenClass> *m_tokens = nullptr;       // owned per kOwnsTokens
    PointerArrayManagerT<StrStoreExW> *m_functionIndex = nullptr; // per kOwnsFunctionIndex
    // The definitions of each name in the function index, as the index owner built
    // them: the first entry of a name (views into the entries' texts) and, per
    // entry, the next entry of the same name (-1 after the last).
    struct Definitions
    {
        std::unordered_map<std::u16string_view, int> first;
        std::vector<int> next;
    };
    const Definitions *m_definitions = nullptr; // belongs to the function index
    std::unique_ptr<Definitions> m_ownDefinitions;
    StrStoreW *m_source = nullptr; // per kOwnsSource
    uint8_t m_returnExecuted = 0;
    uint64_t m_loadId = 0;
};
