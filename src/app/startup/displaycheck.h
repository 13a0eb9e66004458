#pragma once

// Whether the platform Qt is to draw on can reach a display server: the ones that draw on a
// screen (xcb, wayland, or none named) need DISPLAY or WAYLAND_DISPLAY.
bool displayReachable();
// Says on standard error that no display was found and how to run without one.
void reportNoDisplay();
