#include "foundation/numberedrethrow.h"

#include "foundation/strstorew.h"

void throwNumbered(const char16_t *identifier, const Exception &caught)
{
    StrStoreW text(identifier);
    text.append(u": ", 2);
    StrStoreW::appendExceptionText(text, caught);
    throw Exception(text.view());
}
