#pragma once

#include "platform/codecoutput.h"
#include "platform/codepage.h"

#include <string_view>

// Big5 as browsers read and write it: the web's Big5-HKSCS index, read whole (four of its
// pointers as a letter and a combining mark). Browsers write from lead byte 0xA1 on; a character
// only the Hong Kong rows below hold, and the four pairs, are written there when the bytes must
// read back as the text (a save of a page read without loss).

void decodeBig5(std::string_view bytes, DecodedOutput &to);
void encodeBig5(std::u16string_view text, EncoderForm form, EncodedOutput &to);
