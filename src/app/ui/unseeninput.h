#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <set>

class QEvent;
class QKeyEvent;

// Keeps the keys and clicks made before a window was on screen from reaching it. On a slow or
// busy machine a question comes up long after the key that asked it, and a Return or an Alt+N
// typed meanwhile answered what the user never saw. On screen is the window's first frame
// drawn: on an X server a key or click stamped at or before the server's time once that frame
// was drawn is dropped however late it arrives; elsewhere, where input carries no time of the
// window system's, what arrives before that frame is.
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
        FrameDrawn, // drawn; the server's time of it asked for, not yet come
        OnScreen,
    };
    void frameDrawn();
    bool isWithin(const QObject *receiver) const;
    // Whether the window takes the event, an input event within it.
    bool takes(QEvent &event);
    // Whether the window takes the key: made once it was on screen, and for a key repeating
    // while held, pressed then too.
    bool takesKey(const QKeyEvent &key);

    QPointer<QWidget> m_window; // not owned
    Stage m_stage = Stage::Coming;
    std::optional<uint32_t> m_onScreenAt; // the X server's time once the frame was drawn
    // A key the window took is being handled: a shortcut of the window it runs may run. One
    // that went to a window the question blocks never reached it.
    bool m_keyTaken = false;
    std::set<int> m_keysPressed; // the keys held down whose press the window took
};
