#pragma once

#include <cstdint>
#include <string_view>

class ErrorStoreW;
class InterpreterW;
class VariableStore;

// The HTML and CSS rule checks behind checkArray(), checkString() and
// checkStringEx(). Each gives an integer and some leave details for the script
// in global variables (checkarray1duplist, checkstring4domain, repeatedlist ...),
// overwritten on every call that sets them. Word lists compare without case.
// Every check is total: any text, of any length and content, gives an answer.

// Array check n (1 duplicates, 9 every word, 11 autocomplete tokens, 12 a number
// and "reversed") on the string elements of value; option flag 1 makes check 1
// case-sensitive. A value that is not an array records 2006051203 and gives 0;
// other check numbers give 0.
int32_t checkArrayRP(InterpreterW &interpreter, ErrorStoreW *errors, int32_t flags, int32_t check,
                     const VariableStore &value);

// The string tests selected by the bits of mask, in their fixed order; unknown
// bits are ignored.
int32_t checkStringRP(InterpreterW &interpreter, int32_t mask, std::u16string_view text);

// Extended string check number n with the flags; unknown numbers give 0.
int32_t checkStringExRP(InterpreterW &interpreter, int32_t flags, int32_t check,
                        std::u16string_view text);
