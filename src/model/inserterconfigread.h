#pragma once

#include "foundation/errorstorew.h"
#include "foundation/pointerarraymanagert.h"
#include "model/ticlass.h"

class StrStoreW;

// What reading an inserter configuration file gave, before it becomes an inserter's items.
// Touches nothing but the file, so it may be made on any thread.
struct InserterConfigurationRead
{
    int result = 0;                      // 0, inserterclass::kLoadUnreadable or kLoadNoRoot
    ErrorStoreW readErrors;              // the reader's, for a file it gave up on
    PointerArrayManagerT<ticlass> items; // owned; file order
    ErrorStoreW itemErrors;              // left-out items, a missing root, a damaged file's note
};

// Reads the file; a file damaged after its root element gives the items read before the damage.
void readInserterConfiguration(const StrStoreW &path, InserterConfigurationRead &read);
