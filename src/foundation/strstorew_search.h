#pragma once

#include <cstdint>

// Whether c occurs before the terminator; a null text or c 0 gives false.
bool isCharInString(const char16_t *text, char16_t c);

// Bob Jenkins' lookup3 hashlittle of `length` bytes. The script symbol table
// hashes a name's UTF-16 bytes with initval 0.
uint32_t hashLookup3(const void *key, uint32_t length, uint32_t initval);
