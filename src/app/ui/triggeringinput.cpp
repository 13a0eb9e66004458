/*
 * Remembers whether the input being handled is a click or a key, so that a command can ask what
 * set it going. An event filter on the application notes each press, and a queued call wipes the
 * note once control is back in an event loop. Commands must therefore ask before they open a
 * dialog, whose own loop would run that call.
 */
#include "app/ui/triggeringinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>

namespace {

class InputWatcher : public QObject
{
public:
    enum class Source { None, Click, Keys };

    explicit InputWatcher(QObject *parent) : QObject(parent) {}
    bool shiftHeld() const { return m_modifiers.testFlag(Qt::ShiftModifier); }
    bool byKeys() const { return m_source == Source::Keys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            hold(Source::Click, static_cast<QInputEvent *>(event)->modifiers());
            break;
        case QEvent::KeyPress:
        case QEvent::Shortcut:
            // A key's modifiers are part of it: Shift+Down selects, Ctrl+Shift+S is Save As.
            hold(Source::Keys, Qt::NoModifier);
            break;
        default:
            break;
        }
        // Only watches: the event goes on to its receiver.
        return QObject::eventFilter(watched, event);
    }

private:
    // Kept while the input is handled; a command run later, by a timer or the program
    // itself, finds none.
    void hold(Source source, Qt::KeyboardModifiers modifiers)
    {
        // The latest input wins, even while a release is pending.
        m_source = source;
        m_modifiers = modifiers;
        // One pending release is enough for several events.
        if (m_releasePosted)
            return;
        m_releasePosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_releasePosted = false;
                m_source = Source::None;
                m_modifiers = Qt::NoModifier;
            },
            Qt::QueuedConnection);
    }

    Source m_source = Source::None;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    bool m_releasePosted = false;
};

// Becomes null when the application deletes the watcher; the queries then answer false.
QPointer<InputWatcher> s_watcher; // owned by the application

} // namespace

namespace TriggeringInput {

void watch()
{
    // A second filter would be pointless, and without an application there is nothing to watch
    // yet.
    if (s_watcher != nullptr || QCoreApplication::instance() == nullptr)
        return;
    s_watcher = new InputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s_watcher);
}

bool shiftHeld()
{
    return s_watcher != nullptr && s_watcher->shiftHeld();
}

bool byKeys()
{
    return s_watcher != nullptr && s_watcher->byKeys();
}

} // namespace TriggeringInput
