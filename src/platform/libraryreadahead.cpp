#include "platform/libraryreadahead.h"

#include <dlfcn.h>
#include <system_error>

LibraryReadAhead::LibraryReadAhead(std::function<void *()> open)
{
    try {
        m_thread = std::thread([this, open = std::move(open)] { m_handle = open(); });
    } catch (const std::system_error &) {
        // No thread to spare: the caller's own dlopen does the work, as it would anyway.
    }
}

LibraryReadAhead::~LibraryReadAhead()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_handle != nullptr)
        dlclose(m_handle);
}
