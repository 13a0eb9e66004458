#pragma once

#include <cstdint>

class BuiltinTable;
class ErrorStoreW;
class InterpreterW;
class QvProgramStore;
class VariableStore;

// Adds the handlers of isDefined, isSet, unset, unDefine, setInt, json_decode,
// json_encode and dissect (hasValue, hasValueNoCase, insert and setToVar are
// methods of the evaluator).
void registerVariableBuiltins(BuiltinTable &table);

// An array rule check: check number n with the option flags on the value.
using CheckArrayBody = int32_t (*)(InterpreterW &, ErrorStoreW *errors, int32_t flags,
                                   int32_t check, const VariableStore &value);
// The argument frame of checkArray(flags, n, v): reads the arguments and hands
// them to the body; 0 after an error.
int32_t checkArrayFrame(InterpreterW &interpreter, QvProgramStore &program, CheckArrayBody body);
