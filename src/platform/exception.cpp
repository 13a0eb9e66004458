/*
 * Converts the message once, so the noexcept what() need not allocate.
 */
#include "platform/exception.h"

#include "platform/utf.h"

Exception::Exception(std::u16string_view message)
    : m_message(message), m_utf8(utf16ToUtf8(message))
{
}
