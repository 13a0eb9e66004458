#pragma once

#include "platform/warmupthread.h"

#include <functional>

// Opens a shared library on the start-up helper thread while the caller goes on, so its own
// dlopen of the same file later finds it mapped and relocated and only counts one more user.
// Keeps its handle until it is destroyed: a library nobody else opened by then closes again.
class LibraryReadAhead
{
public:
    // open runs on the helper and gives dlopen's handle, null when nothing opened.
    explicit LibraryReadAhead(std::function<void *()> open);
    // Waits for an open under way (one not begun is dropped), then closes its handle.
    ~LibraryReadAhead();

    LibraryReadAhead(const LibraryReadAhead &) = delete;
    LibraryReadAhead &operator=(const LibraryReadAhead &) = delete;

private:
    void *m_handle = nullptr; // the helper's; read only after it was waited for
    WarmUpThread m_work;
};
