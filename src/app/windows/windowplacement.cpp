/*
 * Saves a window's rectangle, maximised state and density as an integer list and applies such a
 * list later, pulling the window back onto the desktop. Saving reads the old list first, so slots
 * the present state does not cover keep their values. Restoring limits the stored numbers, passes
 * the rectangle through SetFormBoundsOnDesktop and then, for a maximised window, sets a scaled
 * normal rectangle before maximising. Edge sums are done in 64 bits and narrowed afterwards, since
 * a stored value may be anything an int holds.
 */
#include "app/windows/windowplacement.h"

#include "app/services/batchwizardservices.h"
#include "foundation/intstorew.h"
#include "foundation/strstoreexw.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// Stored values come from outside: arithmetic on them must not overflow.
int saturate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Stored values are kept within what a window can have, so Qt's rectangle arithmetic on them
// cannot overflow either.
constexpr int kFarthest = 1 << 24;

int withinReach(int value)
{
    return std::clamp(value, -kFarthest, kFarthest);
}

// Truncated toward zero, as the saved rectangle was.
int scaled(int64_t value, float scale)
{
    // The clamp has to come before the cast: converting a double outside the range of int is
    // undefined.
    return static_cast<int>(
        std::clamp<double>(static_cast<double>(value) * scale, INT_MIN, INT_MAX));
}

// The list's values; an empty text has none. A text that is not a list gives nothing.
std::optional<IntStoreW> readPlacementList(const StrStoreExW &list)
{
    IntStoreW values;
    // Only a negative result counts as unreadable. Empty text gives an empty list, so
    // RestoreFormPlacement clears the one and merely refuses the other.
    if (!list.isEmpty() && list.getIntList(values) < 0)
        return std::nullopt;
    return values;
}

} // namespace

ScreenMetrics currentScreenMetrics()
{
    ScreenMetrics metrics;
    metrics.dpi = GetScreenDpi();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        metrics.desktop = screen->virtualGeometry();
    return metrics;
}

void updatePlacementValues(IntStoreW &values, const FormPlacementState &state, uint32_t flags,
                           int dpi)
{
    values.resize(PlacementIndex::kCount, -1);
    // The current rectangle of a maximised window is the enlarged one, so the normal one is
    // stored. A window that is only minimised changes no rectangle slot: in a fresh list they stay
    // -1, and RestoreFormPlacement then skips the rectangle because width and height are not
    // positive.
    if (state.maximized) {
        values[PlacementIndex::kLeft] = state.normal.x();
        values[PlacementIndex::kTop] = state.normal.y();
        values[PlacementIndex::kWidth] = state.normal.width();
        values[PlacementIndex::kHeight] = state.normal.height();
    } else if (!state.minimized) {
        if (!(flags & kPlacementSizeOnly)) {
            values[PlacementIndex::kLeft] = state.geometry.x();
            values[PlacementIndex::kTop] = state.geometry.y();
        }
        values[PlacementIndex::kWidth] = state.geometry.width();
        values[PlacementIndex::kHeight] = state.geometry.height();
    }
    values[PlacementIndex::kMaximized] = state.maximized ? 1 : 0;
    values[PlacementIndex::kDpi] = dpi;
}

bool SaveFormPlacement(StrStoreExW &list, QWidget *form, uint32_t flags,
                       const ScreenMetrics &screen)
{
    if (form == nullptr)
        return false;
    if (BatchWizardServices *wizard = batchWizardServices(); wizard && wizard->window() == form)
        wizard->refreshWindowState();
    // An unreadable list counts as empty here, so saving replaces it with six fresh values.
    IntStoreW values = readPlacementList(list).value_or(IntStoreW());
    FormPlacementState state;
    state.geometry = form->geometry();
    state.normal = form->normalGeometry();
    state.maximized = form->isMaximized();
    state.minimized = form->isMinimized();
    updatePlacementValues(values, state, flags, screen.dpi);
    return list.setIntList(values);
}

bool RestoreFormPlacement(StrStoreExW &list, QWidget *form, const ScreenMetrics &screen)
{
    if (form == nullptr)
        return false;
    const std::optional<IntStoreW> read = readPlacementList(list);
    if (!read) {
        list.clear(true);
        return false;
    }
    const IntStoreW &values = *read;
    if (values.getCount() < 4)
        return false;
    const int left = withinReach(values[PlacementIndex::kLeft]);
    const int top = withinReach(values[PlacementIndex::kTop]);
    const int width = std::min(values[PlacementIndex::kWidth], QWIDGETSIZE_MAX);
    const int height = std::min(values[PlacementIndex::kHeight], QWIDGETSIZE_MAX);
    // The rectangle is applied unscaled, maximised or not; the density matters only in the
    // maximised branch below.
    if (width > 0 && height > 0)
        SetFormBoundsOnDesktop(form, left, top, width, height, screen);
    if (values.getCount() < 5)
        return true;
    // A list saved at 96 and restored at 144 gives 1.5. A list of five values has no density and
    // keeps 1.
    float scale = 1.0f;
    // A density of 0 or less cannot have been saved by us: keep the rectangle as it is.
    if (values.getCount() > PlacementIndex::kDpi && values[PlacementIndex::kDpi] > 0 &&
        values[PlacementIndex::kDpi] != screen.dpi)
        scale = static_cast<float>(screen.dpi) / static_cast<float>(values[PlacementIndex::kDpi]);
    if (values[PlacementIndex::kMaximized] & 1) {
        // The edges are scaled and the size is taken from their difference. At 1.5, left 101 and
        // width 801 give the edges 151 and 1353 and so a width of 1202, where scaling the width
        // alone would give 1201.
        const int normalLeft = scaled(left, scale);
        const int normalTop = scaled(top, scale);
        const int normalRight = scaled(int64_t(left) + width, scale);
        const int normalBottom = scaled(int64_t(top) + height, scale);
        form->setGeometry(
            withinReach(normalLeft), withinReach(normalTop),
            std::clamp<int64_t>(int64_t(normalRight) - normalLeft, 0, QWIDGETSIZE_MAX),
            std::clamp<int64_t>(int64_t(normalBottom) - normalTop, 0, QWIDGETSIZE_MAX));
        // Maximised last, so that the rectangle just set is the one the window returns to when
        // restored.
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    return true;
}

bool ClampRectToDesktop(int &left, int &top, int &width, int &height, const QRect &desktop)
{
    // On a 1920 x 1080 desktop at 0, 0, a window 400 high stays at top 1029, but top 1030 moves it
    // to 680, where its bottom meets the desktop's. Width and height are only read, never changed.
    const int64_t desktopRight = int64_t(desktop.x()) + desktop.width();
    const int64_t desktopBottom = int64_t(desktop.y()) + desktop.height();
    bool moved = false;
    if (top < desktop.y()) {
        top = desktop.y();
        moved = true;
    } else if (top >= desktopBottom - 50) {
        top = saturate(desktopBottom - height);
        moved = true;
    }
    if (left < desktop.x()) {
        left = desktop.x();
        moved = true;
    } else if (left >= desktopRight - 50) {
        left = saturate(desktopRight - width);
        moved = true;
    }
    return moved;
}

void KeepFormOnDesktop(QWidget *form, const ScreenMetrics &screen)
{
    // Only a top-level window with a parent, neither shown nor moved yet, is centred. Setting its
    // geometry marks it as moved, so a later call leaves it where it is.
    if (form != nullptr && form->isWindow() && !form->isVisible() &&
        !form->testAttribute(Qt::WA_Moved) && form->parentWidget() != nullptr) {
        const QWidget *owner = form->parentWidget()->window();
        if (owner->isVisible()) {
            // The size it will show with: its own once set, else what its layout asks for.
            if (!form->testAttribute(Qt::WA_Resized))
                form->resize(form->sizeHint().expandedTo(form->minimumSize()));
            form->move(owner->frameGeometry().center() -
                       QPoint(form->width() / 2, form->height() / 2));
        }
    }
    SetFormBoundsOnDesktop(form, std::nullopt, std::nullopt, std::nullopt, std::nullopt, screen);
}

void SetFormBoundsOnDesktop(QWidget *form, std::optional<int> left, std::optional<int> top,
                            std::optional<int> width, std::optional<int> height,
                            const ScreenMetrics &screen)
{
    if (form == nullptr)
        return;
    // A maximised window takes the bounds as its normal rectangle and stays maximised.
    const Qt::WindowStates states = form->windowState();
    const bool maximized = states & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // While the window is maximised or full screen, geometry() is the enlarged rectangle; values
    // the caller left out must come from the normal one.
    const QRect current = maximized ? form->normalGeometry() : form->geometry();
    int l = left.value_or(current.x());
    int t = top.value_or(current.y());
    int w = width.value_or(current.width());
    int h = height.value_or(current.height());
    ClampRectToDesktop(l, t, w, h, screen.desktop);
    l = withinReach(l);
    t = withinReach(t);
    w = std::clamp(w, 0, QWIDGETSIZE_MAX);
    h = std::clamp(h, 0, QWIDGETSIZE_MAX);
    // The state is lifted so that the bounds go to the normal rectangle, then put back whole,
    // including a minimised flag.
    if (maximized)
        form->setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    form->setGeometry(l, t, w, h);
    if (maximized)
        form->setWindowState(states);
}

void GetDefaultWindowSize(int &width, int &height, const ScreenMetrics &screen)
{
    // Both limits must be met: a 1920 x 1040 desktop still gets 750 x 442.
    if (screen.desktop.width() >= 1280 && screen.desktop.height() >= 1050) {
        width = 850;
        height = 650;
    } else {
        width = 750;
        height = 442;
    }
}
