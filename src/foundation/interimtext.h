#pragma once

#include "foundation/strstorew.h"

#include <string_view>

class ErrorStoreW;

// Small text services the path and URL code needs before their shared StrStoreW
// forms exist; each is replaced by the shared one as soon as that is available.
namespace interimtext {

// White space trimmed at both ends.
std::u16string_view trimmed(std::u16string_view text);
// Index of pattern in text compared without case, or -1.
int findNoCase(std::u16string_view text, std::u16string_view pattern, size_t from = 0);
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);
// '&', '<', '>' and '"' as character references.
void appendEscapedHtml(StrStoreW &out, std::u16string_view text);
// Strict percent-decoding ('+' stays) of bytes read as UTF-8; false on a bad '%'
// escape or a character above U+00FF next to escapes.
[[nodiscard]] bool urlDecodeStrict(StrStoreW &text);
// ASCII form of a domain name with the DNS length checks; messages go to *errors.
[[nodiscard]] bool domainToAscii(StrStoreW &out, const char16_t *domain, ErrorStoreW **errors);

} // namespace interimtext
