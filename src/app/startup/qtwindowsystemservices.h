#pragma once

#include "app/ui/windowsystemservices.h"

// The window system as Qt's application object sees it. Without a graphical application
// object (tests, the batch engine's threads) there is no screen, font, active window or
// cursor to ask about.
class QtWindowSystemServices : public WindowSystemServices
{
public:
    ScreenGeometry primaryScreen() override;
    QString editorFontFamily() override;
    QWidget *activeWindow() override;
    QWidget *widgetOfHandle(intptr_t handle) override;
    std::unique_ptr<SavedWindowState> saveWindowState(uint32_t flags, QWidget *control) override;
};
