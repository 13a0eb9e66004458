#pragma once

#include <mutex>
#include <string>

// dlopen's flag for a module of ours that brings many libraries of its own: their symbols are
// looked up in the module's own libraries before those the program started with, so each of
// their thousands of relocations no longer walks every library of the program first. Zero
// (the usual order) where that could change which definition a symbol gets: with libraries
// preloaded into the process (an allocator or a tool replacing functions the module's
// libraries also find in their own), and in sanitizer builds, whose runtimes refuse such
// modules.
int ownLibrariesFirstFlag();

// A shared library opened with dlopen on its first use rather than by the loader at start, so
// a program that may never need it neither maps nor relocates it (nor its dependencies) while
// it starts. It stays open for the rest of the run.
class LazyLibrary
{
public:
    // soname as dlopen takes it ("libcurl.so.4").
    explicit LazyLibrary(const char *soname) : m_soname(soname) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // Opens the library on the first call, once whichever threads call; false (with error()
    // saying why) when it cannot be opened. Later calls give the first call's answer.
    bool load();
    // The address of the function or object name; null when the library is not loaded or
    // lacks it.
    void *symbol(const char *name) const;
    // Why the library could not be opened; empty when it was, or before load() was called.
    const std::string &error() const { return m_error; }
    const char *soname() const { return m_soname; }

    // Sets function to the library's function name, or to fallback when there is none, so a
    // caller can always call it. Function is a function pointer type.
    template <typename Function>
    void bind(Function &function, const char *name, Function fallback) const
    {
        void *address = symbol(name);
        function = address != nullptr ? reinterpret_cast<Function>(address) : fallback;
    }

private:
    const char *m_soname;
    std::once_flag m_once;
    void *m_handle = nullptr; // set once, never closed
    std::string m_error;
};
