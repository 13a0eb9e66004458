#pragma once

#include "platform/codecoutput.h"

#include <string_view>

// EUC-KR as browsers read and write it (the Unified Hangul Code of windows-949), from the
// Encoding Standard's index.

void decodeEucKr(std::string_view bytes, DecodedOutput &to);
void encodeEucKr(std::u16string_view text, EncodedOutput &to);
