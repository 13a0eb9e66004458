#pragma once

#include <cstdint>
#include <string_view>

class StrStoreW;

// The text conversions behind convertString() and convertStringEx(). Each
// copies the text into out and changes the copy.

// The conversions the mask selects, in this order: 0x1 character references
// decoded, 0x20 percent escapes decoded ("+" a blank), 0x2 the quoted argument of
// "linkpage(...)" (else empty), 0x4 what follows "charset=" (else empty), 0x8
// white-space runs to one blank, 0x10 blanks removed, 0x10000 both ends trimmed.
void convertStringRP(StrStoreW &out, int32_t mask, std::u16string_view text);

// Conversion n: 1 letters only, 2 letters and digits, 3 the extension of the
// address's last segment, 4 advice for a clear value, 5 the text before the
// first ',' and then before the first '?', 6 white space collapsed and trimmed.
// An unknown number leaves the copy as it is.
void convertStringExRP(StrStoreW &out, int32_t conversion, std::u16string_view text);
