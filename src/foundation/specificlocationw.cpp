/*
 * Makes heap copies of source positions, which the caller then owns, and writes positions as text
 * like 12:5.
 */
#include "foundation/specificlocationw.h"

#include "foundation/strstorew.h"

SpecificLocationW *SpecificLocationW::clone(const SpecificLocationW *source)
{
    return new SpecificLocationW(*source);
}

void appendLocation(StrStoreW &out, const SpecificLocationW &location)
{
    out.appendInt(location.line);
    out.appendChar(u':');
    out.appendInt(location.column);
}
