#pragma once

#include "platform/exception.h"

// Catch sites that pass a failure on put their own identifier in front of the
// caught exception: "<identifier>: <class>: <message>", thrown as Exception.
[[noreturn]] void throwNumbered(const char16_t *identifier, const Exception &caught);

// The other catch-site form: "*** An exception occurred (<identifier>). <class>:
// <message>. ***", thrown as Exception.
[[noreturn]] void throwWrapped(const char16_t *identifier, const Exception &caught);

// Runs work; an Exception it throws (EOutOfMemoryError included) comes back
// wrapped with the identifier. Other exception types pass through unchanged.
template <class Work>
decltype(auto) withCatchSite(const char16_t *identifier, Work &&work)
{
    try {
        return work();
    } catch (const Exception &caught) {
        throwNumbered(identifier, caught);
    }
}

// As withCatchSite, re-raising in the "*** An exception occurred" form.
template <class Work> decltype(auto) withWrappingCatchSite(const char16_t *identifier, Work &&work)
{
    try {
        return work();
    } catch (const Exception &caught) {
        throwWrapped(identifier, caught);
    }
}
