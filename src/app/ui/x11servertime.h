#pragma once

#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <optional>

// The X server's clock, which stamps every key and click: a request asks the server for its
// time once it has done what the program sent before (a frame drawn among it), and the answer
// comes back among the window's events. Only where the program runs on an X server.
namespace X11ServerTime {

// Whether the program's windows are on an X server.
bool available();
// Asks for the time after everything sent so far, on the window's behalf; false where the
// program is not on an X server or the window has no native window.
bool ask(const QWidget &window);
// The server's time, when event (one native event of the window system, as the application's
// native event filter gets it) answers the window's question.
std::optional<uint32_t> answer(const QByteArray &eventType, const void *event,
                               const QWidget &window);
// Whether an input event's time, stamped by the same server, comes before or at moment. The
// clock wraps every 49.7 days.
bool notAfter(uint64_t stamp, uint32_t moment);

} // namespace X11ServerTime
