#pragma once

#include <cstdint>

// The spell-check service the validator library calls back (pointers 30002 and 30003) while
// its jobs run. Each thread that runs jobs has its own word iteration, so jobs on the user
// interface and on a batch worker never see each other's words; the returned texts stay
// valid until the same thread's next call of the same kind.

// The operation's result; a pointer to the word's text for operation 32.
intptr_t SpellServiceCallback(const char16_t *text, int32_t operation);
// Main dictionary `index` for kind 1; null for other kinds, a bad index or no spell checker.
const char16_t *MainDictionaryNameCallback(int32_t kind, int32_t index);
// Ends the calling thread's word iteration and frees its engine, as at shutdown.
void EndSpellIteration();
