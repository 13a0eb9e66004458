#pragma once

#include "app/windows/screendensity.h"

#include <QRect>

#include <cstdint>
#include <optional>

class IntStoreW;
class QWidget;
class StrStoreExW;

// The desktop (all screens together) and the density that placement works against; tests
// pass their own.
struct ScreenMetrics
{
    QRect desktop;
    int dpi = kDesignDpi;
};
ScreenMetrics currentScreenMetrics();

// A window's placement list, kept as integer-list text: left, top, width, height, 1 when
// maximised, the density when saved. A maximised window keeps its normal rectangle.
// Window managers that place windows themselves (Wayland) ignore the position; size and
// maximised state still come back.
struct PlacementIndex
{
    static constexpr uint32_t kLeft = 0;
    static constexpr uint32_t kTop = 1;
    static constexpr uint32_t kWidth = 2;
    static constexpr uint32_t kHeight = 3;
    static constexpr uint32_t kMaximized = 4;
    static constexpr uint32_t kDpi = 5;
    static constexpr uint32_t kCount = 6;
};

// SaveFormPlacement flag: a normal window keeps its stored position; only its size is saved.
inline constexpr uint32_t kPlacementSizeOnly = 0x1;

// The placement of a window as the list sees it.
struct FormPlacementState
{
    QRect geometry; // the current one
    QRect normal;   // the restored rectangle of a maximised window
    bool maximized = false;
    bool minimized = false;
};
// Writes the state into the values; values past the sixth stay as they were, missing ones
// become -1 first.
void updatePlacementValues(IntStoreW &values, const FormPlacementState &state, uint32_t flags,
                           int dpi);

// Writes the window's placement into the list; false for a null window.
bool SaveFormPlacement(StrStoreExW &list, QWidget *form, uint32_t flags,
                       const ScreenMetrics &screen = currentScreenMetrics());
// Applies a stored placement: the bounds pulled onto the desktop, and a maximised window's
// normal rectangle scaled to the present density. False for a null window or a list of
// fewer than four values; a list that cannot be read is emptied (so it is reset once).
bool RestoreFormPlacement(StrStoreExW &list, QWidget *form,
                          const ScreenMetrics &screen = currentScreenMetrics());

// Pulls a rectangle back onto the desktop: a top above it, or within 50 pixels of its
// bottom, and a left beyond it, or within 50 pixels of its right edge, are moved. True
// when it moved.
bool ClampRectToDesktop(int &left, int &top, int &width, int &height, const QRect &desktop);
// Moves a window back onto the desktop when needed. A window that was never placed (not
// shown, never moved) first goes over the middle of the shown window that owns it, where a
// dialog would show, instead of the desktop's top-left corner.
void KeepFormOnDesktop(QWidget *form, const ScreenMetrics &screen = currentScreenMetrics());
// Sets the bounds from the values given, the window's own for the others, pulled onto the
// desktop.
void SetFormBoundsOnDesktop(QWidget *form, std::optional<int> left, std::optional<int> top,
                            std::optional<int> width, std::optional<int> height,
                            const ScreenMetrics &screen = currentScreenMetrics());
// 750 x 442, or 850 x 650 on a desktop of at least 1280 x 1050.
void GetDefaultWindowSize(int &width, int &height,
                          const ScreenMetrics &screen = currentScreenMetrics());
