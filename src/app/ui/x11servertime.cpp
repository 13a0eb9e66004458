#include "app/ui/x11servertime.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kQuestionAtom[] = "_TESSALINE_SERVER_TIME";

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 =
        app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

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
    return connection() != nullptr;
}

bool ask(const QWidget &window)
{
    xcb_connection_t *c = connection();
    if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_atom_t atom = questionAtom(c);
    if (atom == XCB_ATOM_NONE)
        return false;
    // Appending nothing leaves the property as it was, and the server still notes the change
    // with its time. The window's own events include property changes.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window.winId()), atom,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(c);
    return true;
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
    xcb_connection_t *c = connection();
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
