#pragma once

#include "platform/warmupthread.h"

// Loads Qt's image-format plugins on the start-up helper thread while the caller goes on. The first
// picture read (a toolbar's extension-button arrow, the toolbars' theme icons) makes Qt load
// and ask every plugin, gif, ico and jpeg with their libraries, before it reads a PNG with its
// own reader: milliseconds of a start spent waiting for the disk and the dynamic loader.
// Qt's plugin loader is shared between threads and serialises its loading, so a reader on
// the user-interface thread finds the plugins loaded or waits for the rest.
class ImageFormatWarmUp
{
public:
    // When the object goes, loading under way is waited for and loading not begun dropped.
    ImageFormatWarmUp();

private:
    WarmUpThread m_work;
};
