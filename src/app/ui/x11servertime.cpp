#include "app/ui/x11servertime.h"

#include "app/ui/x11connection.h"

#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kQuestionAtom[] = "_TESSALINE_SERVER_TIME";

// The property changed to ask; named once for the run, XCB_ATOM_NONE where it could not be.
xcb_atom_t questionAtom(xcb_connection_t *c)
{
    static const xcb_atom_t atom = [c] {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(kQuestionAtom)), kQuestionAtom), nullptr);
        const xcb_atom_t named = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return named;
    }();
    return atom;
}

} // namespace

namespace X11ServerTime {

bool available()
{
    return x11Connection() != nullptr;
}

Question::~Question()
{
    xcb_connection_t *c = x11Connection();
    if (m_keysAsked.has_value() && c != nullptr)
        xcb_discard_reply(c, *m_keysAsked);
}

bool Question::ask(const QWidget &window)
{
    xcb_connection_t *c = x11Connection();
    if (c == nullptr || m_keysAsked.has_value() || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_atom_t atom = questionAtom(c);
    if (atom == XCB_ATOM_NONE)
        return false;
    // Appending nothing leaves the property as it was, and the server still notes the change
    // with its time. The window's own events include property changes.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window.winId()), atom,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    // Asked after the time: every key event the program takes after the time's answer
    // happened after the state the server tells here, or at the same moment.
    m_keysAsked = xcb_query_keymap(c).sequence;
    xcb_flush(c);
    return true;
}

KeysDown Question::keysDown()
{
    KeysDown down;
    xcb_connection_t *c = x11Connection();
    if (!m_keysAsked.has_value() || c == nullptr)
        return down;
    xcb_query_keymap_reply_t *reply =
        xcb_query_keymap_reply(c, xcb_query_keymap_cookie_t{*m_keysAsked}, nullptr);
    m_keysAsked.reset();
    if (reply == nullptr)
        return down;
    for (size_t code = 0; code < down.size(); ++code)
        down[code] = ((reply->keys[code / 8] >> (code % 8)) & 1) != 0;
    std::free(reply);
    return down;
}

std::optional<uint32_t> answer(const QByteArray &eventType, const void *event,
                               const QWidget &window)
{
    if (eventType != "xcb_generic_event_t" || event == nullptr)
        return std::nullopt;
    const auto *generic = static_cast<const xcb_generic_event_t *>(event);
    if ((generic->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return std::nullopt;
    const auto *note = static_cast<const xcb_property_notify_event_t *>(event);
    xcb_connection_t *c = x11Connection();
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created) ||
        note->window != xcb_window_t(window.winId()) || note->atom != questionAtom(c))
        return std::nullopt;
    return note->time;
}

bool notAfter(uint64_t stamp, uint32_t moment)
{
    return int32_t(uint32_t(stamp) - moment) <= 0;
}

} // namespace X11ServerTime
