#pragma once

#include "platform/utf.h"

#include <string>
#include <string_view>

// Big5 as browsers read and write it: the web's Big5-HKSCS index, read whole (four of its
// pointers as two characters each) and written from its pointers from 0xA1 0x40 on, as browsers
// write pages and addresses. A character only the Hong Kong rows below hold, which browsers do
// not write, is written there, so a page read without loss saves.

// Decodes bytes; a byte pair the index has no character for becomes U+FFFD (counted in faults
// when given), and an ASCII byte after a lead byte is read again on its own.
void decodeBig5(std::string_view bytes, std::u16string &out, CodecFaults *faults = nullptr);
// Encodes text; a character Big5 does not write becomes '?' (counted in faults when given).
void encodeBig5(std::u16string_view text, std::string &out, CodecFaults *faults = nullptr);
