#pragma once

#include "foundation/strstorew.h"

#include <string>
#include <vector>

// How the list editor turns a one-line list into lines to edit and back. Mode 0: entries
// joined by a separator character (0: none). Mode 1: name=value pairs stored URL-encoded and
// joined by "&", edited decoded, with control characters as backslash escapes.
namespace ListEditorCodec {

constexpr int kPlainList = 0;
constexpr int kNameValueList = 1;

// The lines of the stored text: the pieces between separators, empty ones and repeated
// separators skipped, nothing trimmed; in mode 1 decoded for display.
std::vector<std::u16string> toLines(const char16_t *text, char16_t separator, int mode);
// The entries of the lines: each trimmed, empty ones dropped, in mode 1 unescaped and encoded;
// order and duplicates kept.
std::vector<std::u16string> entriesOfLines(const std::vector<std::u16string> &lines, int mode);
// The entries of the lines joined by the separator.
StrStoreW fromLines(const std::vector<std::u16string> &lines, char16_t separator, int mode);

} // namespace ListEditorCodec
