#pragma once

#include "foundation/pointerarraymanagert.h"
#include "foundation/strstorew.h"

// One element name the editor completes end tags for.
class etcclass
{
public:
    explicit etcclass(const char16_t *elementName) : name(elementName) {}

    StrStoreW name;
};

// Empties the list and appends the known element names in their fixed order; nothing
// for a null list. An entry that cannot be allocated throws EOutOfMemoryError "2012062500".
void BuildEndTagCompletionList(PointerArrayManagerT<etcclass> *list);
// The first entry equal to the name without regard to case; null when absent or when
// the list or the name is null.
etcclass *FindEndTagCompletionName(const PointerArrayManagerT<etcclass> *list,
                                   const char16_t *name);
