#pragma once

#include "platform/warmupthread.h"

// Reads the system's font configuration (fontconfig's files and caches, some 7 ms) on the
// start-up helper thread while the application object and the first window are being made, so
// the font database finds it ready when the first widget asks for a font. fontconfig keeps
// whichever configuration is made first, so a font look-up that comes before the helper is done
// reads the configuration itself, as it would without this: no font look-up waits for it.
class FontConfigurationWarmUp
{
public:
    // When the object goes, reading under way is waited for and reading not begun dropped.
    FontConfigurationWarmUp();

private:
    WarmUpThread m_work;
};
