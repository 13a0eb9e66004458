/*
 * Keeps one error as a code and a message and renders it on request. Appending first renders the
 * existing error into a new message and then stores that with the new code, so earlier errors
 * survive as text only. Copies own their strings, and setError is where new codes and messages are
 * stored.
 */
#include "foundation/errorstorew.h"

#include "platform/formatter.h"

namespace {
constexpr const char16_t *kNoErrorText = u"(no error text)";
}

ErrorStoreW::ErrorStoreW(uint32_t flags) : m_flags(flags) {}

ErrorStoreW::ErrorStoreW(const ErrorStoreW &source)
{
    *this = source;
}

ErrorStoreW::~ErrorStoreW() = default;

ErrorStoreW &ErrorStoreW::operator=(const ErrorStoreW &source)
{
    if (this == &source)
        return *this;
    m_flags = source.m_flags;
    m_code = source.m_code;
    m_hasError = m_code != 0;
    m_message = source.m_message ? std::make_unique<StrStoreW>(*source.m_message) : nullptr;
    m_text = source.m_text ? std::make_unique<StrStoreW>(*source.m_text) : nullptr;
    return *this;
}

bool ErrorStoreW::setError(int32_t code, const char16_t *format, const char16_t *text1,
                           const char16_t *text2, int32_t number1, int32_t number2)
{
    // An ignored error also returns true, so the result does not tell whether it was stored.
    if ((m_flags & kKeepFirstError) && m_code != 0)
        return true;
    if (!m_message)
        m_message = std::make_unique<StrStoreW>();
    m_code = code;
    m_hasError = code != 0;
    // Skipping the formatter here keeps percent signs in ready-made text as they are, which
    // appendError relies on.
    if (text1 == nullptr && text2 == nullptr && number1 == 0 && number2 == 0) {
        m_message->setString(format);
        return true;
    }
    const std::u16string filled =
        formatText(format ? format : u"", {text1 ? text1 : u"", number1, text2 ? text2 : u"",
                                           number2});
    m_message->setStringAndStringLength(filled.c_str(), static_cast<int>(filled.size()));
    return true;
}

// Appending 7 "b" to 5 "a" stores code 7 with the message "5: a; b", rendered as "7: 5: a; b".
// With kKeepFirstError and a non-zero code, setError drops the addition.
void ErrorStoreW::appendError(int32_t code, const char16_t *message)
{
    if (message == nullptr || message[0] == 0)
        message = kNoErrorText;
    StrStoreW text;
    if (m_hasError)
        appendErrorText(text);
    if (!text.isEmpty())
        text.append(u"; ", 2);
    text.append(message);
    setError(code, text.getString());
}

void ErrorStoreW::appendErrorStore(const ErrorStoreW &other)
{
    if (!other.m_hasError)
        return;
    appendError(other.m_code, other.m_message ? other.m_message->getString() : kNoErrorText);
}

// Code 0 gets a prefix too, so a cleared record renders as "0: (no error text)".
void ErrorStoreW::appendErrorText(StrStoreW &out) const
{
    if (!m_message) {
        if (m_code >= 0) {
            out.appendInt(m_code);
            out.append(u": ", 2);
        }
        out.append(kNoErrorText);
        return;
    }
    if (m_code >= 0) {
        out.appendInt(m_code);
        out.append(u": ", 2);
    }
    out.append(*m_message);
}

StrStoreW &ErrorStoreW::getErrorText(StrStoreW &out) const
{
    out.setStringAndStringLength(u"", 0);
    appendErrorText(out);
    return out;
}

// Renders again on each call into the same string, so a reference from an earlier call shows the
// new text.
const StrStoreW &ErrorStoreW::getText()
{
    if (!m_text)
        m_text = std::make_unique<StrStoreW>();
    return getErrorText(*m_text);
}

// The flags and the string behind getText are kept.
void ErrorStoreW::clear()
{
    m_message.reset();
    m_code = 0;
    m_hasError = false;
}
