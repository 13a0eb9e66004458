#pragma once

#include <string_view>

class QvNodeClassW;
class StrStoreW;

// Attribute edits the list writer needs beyond the node tree's own operations. Names
// compare with case.

// Sets the attribute (appended when new, in place when present) or, for an empty value,
// removes it.
void setOrRemoveAttribute(QvNodeClassW &element, const char16_t *name, std::u16string_view value);
void removeAttribute(QvNodeClassW &element, const char16_t *name);
