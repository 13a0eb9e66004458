#pragma once

// The program's window part (the editor, its windows, the Batch Wizard window) lives in a
// module of its own, loaded only when a window is to be shown: a batch run without a window
// then maps none of the graphical libraries.

// The module's file, looked for where the program's own libraries are.
inline constexpr char kWindowModuleFile[] = "libtessalinewindow.so";
// Its one entry: runs the program with windows and returns its exit status.
inline constexpr char kWindowModuleEntry[] = "TessalineRunWindow";
using RunWindowFunction = int (*)(int argc, char **argv);

// Loads the module and runs the program with windows; kExitWindowPartMissing, with a line on
// standard error, when the module cannot be loaded.
int runWindowModule(int argc, char **argv);
