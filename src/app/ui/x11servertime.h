#pragma once

#include <QByteArray>
#include <QWidget>

#include <bitset>
#include <cstdint>
#include <optional>

// The X server's clock, which stamps every key and click: a request asks the server for its
// time once it has done what the program sent before (a frame drawn among it), and the answer
// comes back among the window's events. Only where the program runs on an X server.
namespace X11ServerTime {

// Whether the program's windows are on an X server.
bool available();
// The keys held down, by key code (the native scan code of a key event on an X server).
using KeysDown = std::bitset<256>;

// One question put to the server: its time, and the keys held down just after it.
class Question
{
public:
    Question() = default;
    ~Question();
    Question(const Question &) = delete;
    Question &operator=(const Question &) = delete;

    // Asks for the time after everything sent so far, on the window's behalf, then for the
    // keys down; false where the program is not on an X server or the window has no native
    // window.
    bool ask(const QWidget &window);
    // The keys held down once the time was told. Waits for the server's answer, which follows
    // the time's; none when nothing was asked.
    KeysDown keysDown();

private:
    std::optional<unsigned int> m_keysAsked; // the request's sequence number
};
// The server's time, when event (one native event of the window system, as the application's
// native event filter gets it) answers the window's question.
std::optional<uint32_t> answer(const QByteArray &eventType, const void *event,
                               const QWidget &window);
// Whether an input event's time, stamped by the same server, comes before or at moment. The
// clock wraps every 49.7 days.
bool notAfter(uint64_t stamp, uint32_t moment);

} // namespace X11ServerTime
