/*
 * Builds the error texts of a program store and cuts pieces out of its source. Errors end in the
 * record that record() creates on first need; reportMisplaced composes a message and hands it to
 * recordError, which adds the excerpt from getSourceContext. Excerpts are located by each token's
 * sourcePos, and a store without a source still records its errors, only without the excerpt.
 */
#include "script/qvprogramstore.h"

#include "script/tokentypes.h"

namespace {

// The characters a token covers in the source: its text, and a literal's quotes.
uint32_t sourceLength(const QvToken::QvTokenClass &token)
{
    // A literal's stored text lacks its quotes: abc in quotes has length 3 but covers 5
    // characters.
    return token.getLength() + (token.isStringLiteral() ? 2 : 0);
}

} // namespace

ErrorStoreW &QvProgramStore::record()
{
    if (m_errors == nullptr) {
        m_errors = new ErrorStoreW();
        m_ownFlags |= kOwnsErrors;
    }
    return *m_errors;
}

QvProgramStore::QvTokenClass *QvProgramStore::reportNoMoreTokens(StrStoreW *text)
{
    record().setError(2011062800, u"no more program tokens");
    if (text != nullptr)
        text->setStringAndStringLength(u"", 0);
    return nullptr;
}

void QvProgramStore::throwNoMoreTokens()
{
    reportNoMoreTokens(nullptr);
    // m_errors can't be null here, since reportNoMoreTokens went through record().
    throw QvPrgStore_NoMoreTokens_Exception(m_errors->getText().view());
}

void QvProgramStore::getSourceContext(StrStoreW &out, const QvTokenClass *token, bool wrap) const
{
    out.setStringAndStringLength(u"", 0);
    if (m_source == nullptr)
        return;
    if (token == nullptr)
        token = tokenAt(m_cursor > 0 ? m_cursor - 1 : 0);
    if (token == nullptr)
        return;
    StrStoreW excerpt;
    m_source->getContextExcerpt(excerpt, static_cast<int>(token->sourcePos),
                                static_cast<int>(sourceLength(*token)));
    if (!wrap) {
        out = std::move(excerpt);
        return;
    }
    out.append(u" (source: ...");
    out.append(excerpt);
    out.append(u"...)");
}

void QvProgramStore::recordError(int32_t code, std::u16string_view message, const QvTokenClass *at)
{
    StrStoreW text(message);
    StrStoreW context;
    getSourceContext(context, at, true);
    text.append(context);
    // Stored as it stands: the source may hold '%' signs.
    record().setError(code, text.getString());
}

void QvProgramStore::reportMisplaced(int32_t code, std::u16string_view suffix,
                                     std::u16string_view what, int mode)
{
    StrStoreW text;
    if (mode == 1) {
        // This names the next token to read, while the excerpt added by recordError centres on the
        // one before the cursor, unless the cursor is 0.
        const QvTokenClass *atCursor = peekToken();
        text.append(u"misplaced or missing ");
        text.append(what);
        text.append(u" where token '");
        text.append(atCursor != nullptr ? atCursor->view() : std::u16string_view(u"(na)"));
        text.append(u"' found");
        text.append(suffix);
    } else {
        // Only the suffix is a format; the source context is taken as it stands.
        const size_t placeholder = suffix.find(u"%s");
        text.append(suffix.substr(0, placeholder));
        if (placeholder != std::u16string_view::npos) {
            text.append(what);
            text.append(suffix.substr(placeholder + 2));
        }
    }
    recordError(code, text.view());
}

void QvProgramStore::getSourceText(StrStoreW &out, uint32_t first, uint32_t last) const
{
    out.setStringAndStringLength(u"", 0);
    const QvTokenClass *from = tokenAt(first);
    const QvTokenClass *to = tokenAt(last);
    if (from == nullptr || to == nullptr || m_source == nullptr)
        return;
    const uint32_t start = from->sourcePos;
    const uint32_t end = to->sourcePos + sourceLength(*to);
    if (end <= start || start >= m_source->getLength())
        return;
    out.append(m_source->view().substr(start, end - start));
}

void QvProgramStore::getVariableText(StrStoreW &out) const
{
    if (m_cursor == 0) {
        out.setStringAndStringLength(u"", 0);
        return;
    }
    const uint32_t last = m_cursor - 1;
    // The search goes no lower than 1, which keeps the unsigned index from wrapping; a marker at 0
    // would give the same first. With the cursor at 5 and a marker at 2, tokens 3 to 4 are taken.
    uint32_t first = 1;
    for (uint32_t index = last; index >= 1; --index) {
        const QvTokenClass *token = tokenAt(index);
        if (token != nullptr && token->type == TokenType::kMarker) {
            first = index + 1;
            break;
        }
    }
    // If the token before the cursor is itself the marker, or is token 0, first lies past last;
    // the text is then that one token.
    if (first > last)
        first = last;
    getSourceText(out, first, last);
}
