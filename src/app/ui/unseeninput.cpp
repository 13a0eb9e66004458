#include "app/ui/unseeninput.h"

#include "app/ui/x11keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The server answers within a round trip; a busy machine makes that seconds at most.
constexpr std::chrono::seconds kLongestAnswer{10};

// The repeats of held keys followed at once, far more than come between two passes of the
// event loop.
constexpr size_t kRepeatsFollowed = 64;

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
    if (m_window == nullptr)
        return false;
    if (m_stage == Stage::FrameDrawn) {
        if (const std::optional<uint32_t> at =
                X11ServerTime::answer(eventType, message, *m_window)) {
            m_onScreenAt = at;
            m_heldSinceBefore = m_question.keysDown();
            m_stage = Stage::OnScreen;
        }
    } else if (m_stage == Stage::OnScreen) {
        if (const std::optional<X11Keys::Key> key = X11Keys::keyOf(eventType, message))
            noteHeldKey(key->press, key->code, key->time);
    }
    return false;
}

bool UnseenInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
        if (m_stage == Stage::Coming && m_window != nullptr &&
            watched == m_window->windowHandle() && static_cast<QWindow *>(watched)->isExposed()) {
            // Its delivery draws the first frame, and no input comes before it ends. Delivered
            // here, the server's time is asked for straight after the frame is sent: asked
            // later, on a slow machine a click made with the question on screen came before
            // that time and was dropped.
            m_stage = Stage::Drawing;
            QCoreApplication::sendEvent(watched, event);
            frameDrawn();
            return true;
        }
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
    if (m_window == nullptr || !m_question.ask(*m_window)) {
        m_stage = Stage::OnScreen;
        return;
    }
    m_stage = Stage::FrameDrawn;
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
    if (key.type() == QEvent::KeyRelease) {
        // The release of a key the window never saw go down (held since before) is no input
        // for it either.
        const bool pressTaken = m_keysPressed.count(key.key()) != 0;
        if (!key.isAutoRepeat())
            m_keysPressed.erase(key.key());
        return pressTaken;
    }
    // A key held since before the window came repeats on after its frame: Return held in the
    // text would answer the question that came meanwhile. Only a new press counts.
    const std::pair<uint8_t, uint32_t> native{uint8_t(key.nativeScanCode()),
                                              uint32_t(key.timestamp())};
    const auto repeat = std::find(m_repeats.begin(), m_repeats.end(), native);
    const bool repeatOfHeld = key.nativeScanCode() <= 0xff && repeat != m_repeats.end();
    if (key.type() == QEvent::KeyPress && repeatOfHeld)
        m_repeats.erase(repeat);
    if ((key.isAutoRepeat() || repeatOfHeld) && m_keysPressed.count(key.key()) == 0)
        return false;
    if (key.type() == QEvent::ShortcutOverride)
        m_keyTaken = true;
    m_keysPressed.insert(key.key());
    return true;
}

void UnseenInput::noteHeldKey(bool press, uint8_t code, uint32_t time)
{
    if (!m_heldSinceBefore.test(code))
        return;
    if (!press) {
        m_releasedAt[code] = time;
        return;
    }
    const auto released = m_releasedAt.find(code);
    const bool pressedAnew = released != m_releasedAt.end() && released->second != time;
    if (released != m_releasedAt.end())
        m_releasedAt.erase(released);
    if (pressedAnew)
        m_heldSinceBefore.reset(code);
    else
        m_repeats.push_back({code, time});
    // One the toolkit dropped (sent to a window the question blocks) is looked for no more.
    if (m_repeats.size() > kRepeatsFollowed)
        m_repeats.pop_front();
}
