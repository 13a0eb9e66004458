/*
 * Reads key presses and releases out of raw xcb events, keeps them as whole 32-byte copies, and
 * sends a copy through the server again, addressed to a given window.
 */
#include "app/ui/x11keys.h"

#include "app/ui/x11connection.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

namespace {

// The most significant bit of an event's type marks one a program sent.
constexpr uint8_t kSentBit = 0x80;

X11Keys::Key keyOfEvent(const xcb_key_press_event_t &event)
{
    // A press sent by a program arrives as 0x82: without the top bit it is 2, XCB_KEY_PRESS, and
    // the bit gives sentAgain.
    return {(event.response_type & ~kSentBit) == XCB_KEY_PRESS, event.detail, event.time,
            (event.response_type & kSentBit) != 0};
}

} // namespace

namespace X11Keys {

std::optional<Key> keyOf(const QByteArray &eventType, const void *event)
{
    if (eventType != "xcb_generic_event_t" || event == nullptr)
        return std::nullopt;
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    const uint8_t type = generic->response_type & ~kSentBit;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    // A release has the same layout as a press, so one struct reads both.
    return keyOfEvent(*static_cast<const xcb_key_press_event_t *>(event));
}

Event copyOf(const void *event)
{
    static_assert(sizeof(xcb_key_press_event_t) == sizeof(Event));
    Event copy;
    std::memcpy(copy.data(), event, copy.size());
    return copy;
}

Key keyOf(const Event &event)
{
    xcb_key_press_event_t key;
    std::memcpy(&key, event.data(), sizeof key);
    return keyOfEvent(key);
}

bool sendAgain(const Event &event, const QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    // The attribute is tested before winId(), which would create a native window where there is
    // none.
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    xcb_key_press_event_t key;
    std::memcpy(&key, event.data(), sizeof key);
    const auto target = xcb_window_t(window.winId());
    key.event = target;
    key.child = XCB_NONE;
    // No event mask: the server hands it to the client that made the window, this program.
    xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&key));
    // xcb buffers requests; without the flush the key could wait there unsent.
    xcb_flush(c);
    return true;
}

} // namespace X11Keys
