#pragma once

class BuiltinTable;

// Adds the handlers of the rule checks and text conversions: checkArray,
// checkString, checkStringEx, convertString and convertStringEx.
void registerRuleBuiltins(BuiltinTable &table);
