#pragma once

#include "platform/codecoutput.h"
#include "platform/codepage.h"

#include <string_view>

// gb18030 and GBK as browsers read and write them, from the Encoding Standard's two-byte index
// and its four-byte ranges. GBK reads as gb18030 does.

void decodeGb18030(std::string_view bytes, DecodedOutput &to);
// gbk: GBK's encoder, which writes the euro sign as 0x80 and, in the browsers' form, no
// four-byte sequence.
void encodeGb18030(std::u16string_view text, bool gbk, EncoderForm form, EncodedOutput &to);
