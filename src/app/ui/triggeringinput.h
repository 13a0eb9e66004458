#pragma once

// The input that set the command being run going: a click, with the modifier keys held with it,
// or a key (a shortcut, a key typed into a menu or a dialog), whose modifiers are its own. Not
// the keyboard's state when asked, which lags behind input still queued and takes a key
// shortcut's own Shift (Ctrl+Shift+S) for one held.
namespace TriggeringInput {

// Starts watching the application's input; the first call does, later ones nothing.
void watch();
// Whether Shift was held with the click being handled now. False for a command a key runs,
// once the click has been handled, and before watch().
bool shiftHeld();
// Whether the input being handled now is a key (a shortcut among them); false once it has
// been handled, and before watch().
bool byKeys();

} // namespace TriggeringInput
