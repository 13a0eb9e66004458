#pragma once

// The open-file limit this program started with. The browser engine raises its own process's
// soft limit once a page loads; the programs we start get the limit the user gave us, not
// the engine's. It is read as the code holding it is loaded (the program before main, a
// library as it is opened at start), before anything in the process can change it.

// Gives the calling process the recorded limit again; nothing when none could be read. A hard
// limit lowered since the start stays lowered: only a privileged process may raise one.
// Async-signal-safe: for a child between fork and exec.
void restoreStartingFileLimit();
