#pragma once

#include "app/ui/x11keys.h"

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <vector>

// Keys the user typed before a modal dialog came up. The window system queued them for the
// window behind, which the dialog blocks, so they were lost (Ctrl+R and "python" typed while
// the window was busy gave an empty Replace dialog), or, once the platform sends keys to the
// window that has the focus when it handles them, the dialog took them unseen (Ctrl+W and
// Return typed at once answered "Save changes?"). Taken from the queue before the dialog
// shows, they are typed into a dialog a key opened once it shows, and into no other.
class TypeAhead : public QObject, public QAbstractNativeEventFilter
{
public:
    TypeAhead() = default;
    ~TypeAhead() override;
    TypeAhead(const TypeAhead &) = delete;
    TypeAhead &operator=(const TypeAhead &) = delete;

    // Delivers the input already queued, keeping its keys; clicks and wheel turns go, as the
    // dialog would have refused them. While another TypeAhead collects (a dialog opened by an
    // event handled meanwhile), the keys are that one's: they were typed for its dialog.
    void collect();
    // Types the keys kept into the dialog's focus widget once it is shown. On an X server the
    // keys typed while it comes up, until it has the keyboard, follow them: they went to the
    // window it blocks, which drops them. Keys not typed when this object goes or the dialog
    // is hidden are dropped.
    void replayInto(QDialog &dialog);
    bool isEmpty() const { return m_keys.empty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        int count;
    };
    void replay();
    // Where the dialog's keys go now.
    static QWidget *focusOf(QDialog &dialog);
    // Whether a key the server sends now is one typed for the dialog while it comes up.
    bool holdsLateKey() const;
    void sendLateKeys();

    std::vector<Key> m_keys;
    QPointer<QDialog> m_dialog; // not owned
    QPointer<QWidget> m_front;  // the modal window in front when the collection began; not owned
    bool m_collecting = false;
    // Typed while the dialog comes up, held back as the server sent them until it has the
    // keyboard; then sent again to it, in their order, and not yet come back.
    std::vector<X11Keys::Event> m_lateKeys;
    std::deque<X11Keys::Key> m_lateKeysSent;
    QPointer<QWidget> m_frontBefore; // the modal window in front before the dialog; not owned
    bool m_watchingLateKeys = false;
    bool m_dialogHasKeys = false; // it had the keyboard and the keys held back went to it
    bool m_dialogHidden = false;
};
