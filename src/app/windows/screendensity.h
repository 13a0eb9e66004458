#pragma once

class QToolBar;

// Sizes in the code are designed at 96 pixels per inch; these scale them to the screen.
inline constexpr int kDesignDpi = 96;

// The primary screen's logical pixels per inch; 96 without a screen.
int GetScreenDpi();
bool IsNon96Dpi(int dpi = GetScreenDpi());
// From 168 pixels per inch up.
bool IsHighDpi(int dpi = GetScreenDpi());
// A size at 96 pixels per inch at the given density, truncated toward zero.
int ScaleForDpi(int pixels, int dpi = GetScreenDpi());

// The item margin of one toolbar button at the density; -1 where the margin is left alone.
int toolbarItemMargin(bool verticalToolbar, bool hasCaption, int dpi);
// Gives the plain buttons of a toolbar the margins of the density; nothing at 96.
void ScaleToolbarMargins(QToolBar *toolbar, int dpi = GetScreenDpi());
