/*
 * Opens a library on a helper thread and closes that handle when the object goes.
 */
#include "platform/libraryreadahead.h"

#include <dlfcn.h>

LibraryReadAhead::LibraryReadAhead(std::function<void *()> open)
    : m_work([this, open = std::move(open)] { m_handle = open(); })
{
}

LibraryReadAhead::~LibraryReadAhead()
{
    m_work.wait();
    if (m_handle != nullptr)
        dlclose(m_handle);
}
