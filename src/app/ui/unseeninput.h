#pragma once

#include "app/ui/x11servertime.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>

class QEvent;
class QKeyEvent;

// Keeps the keys and clicks made before a window was on screen from reaching it. On a slow or
// busy machine a question comes up long after the key that asked it, and a Return or an Alt+N
// typed meanwhile answered what the user never saw. On screen is the window's first frame
// drawn: on an X server a key or click stamped at or before the server's time once that frame
// was drawn is dropped however late it arrives, and so is every repeat of a key held down
// then; elsewhere, where input carries no time of the window system's, what arrives before
// that frame is.
class UnseenInput : public QObject, public QAbstractNativeEventFilter
{
public:
    // Watches the window, not yet shown, for as long as this object lives.
    explicit UnseenInput(QWidget &window);
    ~UnseenInput() override;
    UnseenInput(const UnseenInput &) = delete;
    UnseenInput &operator=(const UnseenInput &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Stage {
        Coming,     // no frame drawn yet
        Drawing,    // the first frame being drawn
        FrameDrawn, // drawn; the server's time of it asked for, not yet come
        OnScreen,
    };
    void frameDrawn();
    bool isWithin(const QObject *receiver) const;
    // Whether the window takes the event, an input event within it.
    bool takes(QEvent &event);
    // Whether the window takes the key: made once it was on screen, a new press and not a
    // repeat of a key held down since before, and for a release, its press taken.
    bool takesKey(const QKeyEvent &key);
    // Follows a key held down when the frame was drawn, as the server sends its events.
    void noteHeldKey(bool press, uint8_t code, uint32_t time);

    QPointer<QWidget> m_window; // not owned
    Stage m_stage = Stage::Coming;
    X11ServerTime::Question m_question;
    std::optional<uint32_t> m_onScreenAt; // the X server's time once the frame was drawn
    // A key the window took is being handled: a shortcut of the window it runs may run. One
    // that went to a window the question blocks never reached it.
    bool m_keyTaken = false;
    std::set<int> m_keysPressed; // the keys held down whose press the window took
    // Key codes held down once the frame was drawn, until each is pressed anew.
    X11ServerTime::KeysDown m_heldSinceBefore;
    // The server's time of the last release of a key held since before. Where the server sends
    // a repeat as a release and a press, both carry the same time.
    std::map<uint8_t, uint32_t> m_releasedAt;
    // The last presses, by key code and time, that repeat a key held since before: the toolkit
    // marks them as repeats only where the server sends a release before each. Each is looked
    // for as the toolkit's event for it comes, straight after.
    std::deque<std::pair<uint8_t, uint32_t>> m_repeats;
};
