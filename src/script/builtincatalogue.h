#pragma once

#include <cstdint>
#include <string_view>

// How a built-in's outcome reaches the expression that called it.
enum class BuiltinResult : uint8_t {
    Int,    // the handler returns an integer; the result becomes it
    Double, // the handler returns a double
    String, // the handler writes the result's text object
    Value,  // the handler sets the result value itself
    None,   // the result is left alone
};

// Every built-in name of the language in one table, by token type: the forms it
// is written in, the kind of its result, the identifier its failures are
// re-raised with and the suffix of its syntax errors.
namespace BuiltinCatalogue {

// Bits of Entry::forms.
constexpr uint8_t kCall = 1;   // name "(" arguments ")" where an expression starts
constexpr uint8_t kMethod = 2; // $variable.name(...)
constexpr uint8_t kBare = 4;   // the name alone, a value
// Bit of Entry::forms: the tokenizer removes the "(" after the name, so the
// handler starts at its first argument.
constexpr uint8_t kStartsAtFirstArgument = 8;

struct Entry
{
    int32_t type;
    std::u16string_view name;
    uint8_t forms;
    BuiltinResult result;
    std::u16string_view id;     // the re-raise identifier; empty for none
    std::u16string_view suffix; // of the handler's own parenthesis and comma errors
};

// The entry of a token type; null for a type that is no built-in (keywords and
// the reserved names addLink, array and array_search included).
const Entry *find(int32_t type);
// Whether a call form of the type starts at its first argument.
bool startsAtFirstArgument(int32_t type);

} // namespace BuiltinCatalogue
