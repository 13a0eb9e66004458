#pragma once

#include "platform/codecoutput.h"

#include <string_view>

// The Encoding Standard's single-byte encodings: ASCII below 0x80, the index named
// ("windows-1253", "koi8-r" ...) for the bytes above; and x-user-defined.

// The characters of the bytes 0x80-0xFF, U+FFFD where the index has none; 128 of them, kept for
// the life of the program.
const char16_t *singleByteCharacters(std::string_view indexName);
void decodeSingleByte(std::string_view bytes, const char16_t *high, DecodedOutput &to);
void encodeSingleByte(std::u16string_view text, std::string_view indexName, EncodedOutput &to);

// x-user-defined: the bytes 0x80-0xFF as U+F780-U+F7FF.
void decodeUserDefined(std::string_view bytes, DecodedOutput &to);
void encodeUserDefined(std::u16string_view text, EncodedOutput &to);
