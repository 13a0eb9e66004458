/*
 * Opens a shared library on demand and looks up its symbols, and chooses the dlopen flag for
 * modules that bring their own libraries.
 */
#include "platform/lazylibrary.h"

#include "platform/addresssanitizer.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

int ownLibrariesFirstFlag()
{
#if defined(TESSALINE_ADDRESS_SANITIZER) || defined(TESSALINE_THREAD_SANITIZER)
    return 0;
#else
    const char *preload = std::getenv("LD_PRELOAD");
    // An empty LD_PRELOAD preloads nothing, but the system's preload file counts by merely being
    // there.
    if ((preload != nullptr && *preload != '\0') || access("/etc/ld.so.preload", F_OK) == 0)
        return 0;
    return RTLD_DEEPBIND;
#endif
}

bool LazyLibrary::load()
{
    std::call_once(m_once, [this] {
        // RTLD_LOCAL: its names serve only those who ask for them here.
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            // Read at once, since a later dl call could replace the message.
            const char *why = dlerror();
            m_error = std::string(m_soname) + ": " + (why ? why : "cannot be opened");
        }
    });
    return m_handle != nullptr;
}

void *LazyLibrary::symbol(const char *name) const
{
    return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}
