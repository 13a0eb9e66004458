#pragma once

// The HTML engine (libtidy) and the script engine (Duktape) are opened when a check first needs
// them, not when a program loads this library: a start that validates nothing never maps and
// relocates the two. Their functions keep their names in this library and go to the opened
// engine, so the checks call them as they always did, once the engine is there.
namespace validator {

// Opens the engine on first use (any thread); false when it cannot be opened. Nothing may
// call the engine's functions before this said true.
bool htmlEngineReady();
bool scriptEngineReady();

} // namespace validator
