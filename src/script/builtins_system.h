#pragma once

class BuiltinTable;

// The built-ins that reach outside the interpreter.

// readFile, writeFile, deleteFile, getFileInfo, existsFile and existsFolder.
void registerFileBuiltins(BuiltinTable &table);
// ShellExecute, playSound and setPriority.
void registerProgramBuiltins(BuiltinTable &table);
// The clock, random numbers, the program's version and what the host answers:
// getValueInt, getValueString, getValueFloat, getSourceLine, random, date,
// time, checkVersion, isDestructiveFunctionsEnabled, CurrentTarget,
// CurrentTargetWithRedirect, ProgressMessage, addTarget, addTarget_ASync and
// clearCookies.
void registerHostBuiltins(BuiltinTable &table);
