#pragma once

#include <thread>

// Reads the font configuration (fontconfig's files and its font caches) on a thread of its own
// while the application object is built: the first text the window measures would otherwise
// wait for it, several milliseconds of every start. fontconfig makes its configuration once
// for the process: a caller that asks before the thread is done makes one of its own and the
// first one made is kept, so nothing waits for the thread but its owner's end.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    // Waits for the thread.
    ~FontConfigWarmUp();

    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_thread;
};
