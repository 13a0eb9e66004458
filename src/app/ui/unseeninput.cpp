#include "app/ui/unseeninput.h"

#include "app/ui/x11servertime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <utility>

namespace {

// The server answers within a round trip; a busy machine makes that seconds at most.
constexpr std::chrono::seconds kLongestAnswer{10};

} // namespace

UnseenInput::UnseenInput(QWidget &window) : m_window(&window)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        app->installNativeEventFilter(this);
    }
}

UnseenInput::~UnseenInput()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        app->removeEventFilter(this);
    }
}

bool UnseenInput::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_stage != Stage::FrameDrawn || m_window == nullptr)
        return false;
    if (const std::optional<uint32_t> at = X11ServerTime::answer(eventType, message, *m_window)) {
        m_onScreenAt = at;
        m_stage = Stage::OnScreen;
    }
    return false;
}

bool UnseenInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
        // Its delivery draws the first frame, and no input comes before it ends.
        if (m_stage == Stage::Coming && m_window != nullptr &&
            watched == m_window->windowHandle() && static_cast<QWindow *>(watched)->isExposed())
            frameDrawn();
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        m_keyTaken = false;
        break;
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    if (!isWithin(watched) || takes(*event))
        return false;
    // Taken here, the key runs none of the window's shortcuts (Alt+N: No).
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    return true;
}

void UnseenInput::frameDrawn()
{
    if (!X11ServerTime::available()) {
        m_stage = Stage::OnScreen;
        return;
    }
    m_stage = Stage::FrameDrawn;
    // Asked once the expose's delivery has sent the frame, so the server's answer comes after
    // it is drawn.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_window == nullptr || !X11ServerTime::ask(*m_window))
                m_stage = Stage::OnScreen;
        },
        Qt::QueuedConnection);
    // Should the answer never come, the window must not stay deaf: from then on what comes
    // after the frame counts.
    QTimer::singleShot(kLongestAnswer, this, [this] {
        if (m_stage == Stage::FrameDrawn)
            m_stage = Stage::OnScreen;
    });
}

bool UnseenInput::isWithin(const QObject *receiver) const
{
    if (m_window == nullptr)
        return false;
    if (receiver->isWidgetType()) {
        const auto *widget = static_cast<const QWidget *>(receiver);
        return widget == m_window || m_window->isAncestorOf(widget);
    }
    return receiver->isWindowType() && receiver == m_window->windowHandle();
}

bool UnseenInput::takes(QEvent &event)
{
    if (m_stage != Stage::OnScreen)
        return false;
    // A shortcut event carries no time: it runs for the key being handled, if the window took
    // it. Where the key went to the window behind, which the question blocks, it never did.
    if (event.type() == QEvent::Shortcut)
        return std::exchange(m_keyTaken, false);
    const auto &input = static_cast<const QInputEvent &>(event);
    // Made before the frame, however late it comes: the machine was slow to hand it over.
    if (m_onScreenAt.has_value() && input.timestamp() != 0 &&
        X11ServerTime::notAfter(input.timestamp(), *m_onScreenAt))
        return false;
    switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return takesKey(static_cast<const QKeyEvent &>(event));
    default:
        return true;
    }
}

bool UnseenInput::takesKey(const QKeyEvent &key)
{
    // A key held since before the window came repeats on after its frame: Return held in the
    // text would answer the question that came meanwhile.
    if (key.isAutoRepeat() && m_keysPressed.count(key.key()) == 0)
        return false;
    if (key.type() == QEvent::KeyRelease) {
        if (!key.isAutoRepeat())
            m_keysPressed.erase(key.key());
        return true;
    }
    if (key.type() == QEvent::ShortcutOverride)
        m_keyTaken = true;
    m_keysPressed.insert(key.key());
    return true;
}
