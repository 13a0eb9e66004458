#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

class QWidget;

// Key events as an X server sends them, before the toolkit turns them into its own, and a key
// event sent again, to be taken as if it had just come.
namespace X11Keys {

struct Key
{
    bool press;     // else a release
    uint8_t code;   // the key code: the native scan code of the toolkit's key event
    uint32_t time;  // the server's time of it
    bool sentAgain; // sent by a program, not made by the keyboard
};

// One key event kept whole.
using Event = std::array<uint8_t, 32>;

// The key event, when event (one native event of the window system, as the application's
// native event filter gets it) is a key press or release.
std::optional<Key> keyOf(const QByteArray &eventType, const void *event);
// The key event whole; only for an event keyOf takes.
Event copyOf(const void *event);
// The key as the copy holds it.
Key keyOf(const Event &event);
// Sends the key event again through the server, to the window's own connection as the
// window's: it comes back after everything the server sent before, with its time and key
// unchanged. False where the window has no native window on an X server.
bool sendAgain(const Event &event, const QWidget &window);

} // namespace X11Keys
