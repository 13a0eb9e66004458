#pragma once

#include "foundation/strstorew.h"

#include <string_view>

// Character references and markup escapes of the node tree's text format.

// Decodes numeric references (1 to U+FFFF) and the five XML names in place;
// unknown references stay as they are. True when the text changed.
bool decodeNodeEntities(StrStoreW &text);

// Escapes of the writer: always '&' and '<', then '>' for text; for attribute
// values the double-quote character, and CR and LF as numeric references, since
// the reader turns a line break inside quotes into a space.
enum class NodeEscape { Text, AttributeValue };
void appendNodeEscaped(StrStoreW &out, std::u16string_view text, NodeEscape kind);
