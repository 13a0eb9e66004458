#pragma once

#include "platform/codecoutput.h"
#include "platform/codepage.h"

#include <string_view>

// EUC-JP, ISO-2022-JP and Shift_JIS as browsers read and write them, from the Encoding
// Standard's jis0208, jis0212 and ISO-2022-JP katakana indexes. Browsers write a few characters
// as the bytes of others (the yen sign as the backslash's, half-width katakana in ISO-2022-JP as
// full-width ones); where the bytes must read back as the text, those are not written, and
// what the decoder reads that browsers do not write (EUC-JP's JIS X 0212 characters, Shift_JIS's
// user-defined area, ISO-2022-JP's half-width katakana) is written as it is read.

void decodeEucJp(std::string_view bytes, DecodedOutput &to);
void encodeEucJp(std::u16string_view text, EncoderForm form, EncodedOutput &to);
void decodeIso2022Jp(std::string_view bytes, DecodedOutput &to);
void encodeIso2022Jp(std::u16string_view text, EncoderForm form, EncodedOutput &to);
void decodeShiftJis(std::string_view bytes, DecodedOutput &to);
void encodeShiftJis(std::u16string_view text, EncoderForm form, EncodedOutput &to);
