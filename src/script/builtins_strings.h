#pragma once

class BuiltinTable;

// Adds the handlers of the string and matching built-ins: the match family,
// regular expressions, replacing, comparing, searching, cutting, the call forms
// of the trim, case and number conversions, toString, toStringF, pluralize and
// URL encoding.
void registerStringBuiltins(BuiltinTable &table);
