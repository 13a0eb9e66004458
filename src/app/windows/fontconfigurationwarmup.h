#pragma once

#include "platform/warmupthread.h"

// Reads the system's font configuration (fontconfig's files and caches, some 7 ms) on a thread
// of its own while the application object and the first window are being made, so the font
// database finds it ready when the first widget asks for a font. fontconfig keeps whichever
// configuration is made first, so a font look-up that comes before the thread is done reads
// the configuration itself, as it would without this: nothing ever waits for the thread.
class FontConfigurationWarmUp
{
public:
    // The thread is waited for when the object goes.
    FontConfigurationWarmUp();

private:
    WarmUpThread m_work;
};
