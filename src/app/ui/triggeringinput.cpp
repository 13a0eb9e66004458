#include "app/ui/triggeringinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>

namespace {

class InputWatcher : public QObject
{
public:
    explicit InputWatcher(QObject *parent) : QObject(parent) {}
    bool shiftHeld() const { return m_modifiers.testFlag(Qt::ShiftModifier); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            hold(static_cast<QInputEvent *>(event)->modifiers());
            break;
        case QEvent::Shortcut:
            // The shortcut's modifiers are its own keys.
            hold(Qt::NoModifier);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Kept while the input is handled; a command run later, by a timer or the program
    // itself, finds none held.
    void hold(Qt::KeyboardModifiers modifiers)
    {
        m_modifiers = modifiers;
        if (modifiers != Qt::NoModifier && !m_releasePosted) {
            m_releasePosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_releasePosted = false;
                    m_modifiers = Qt::NoModifier;
                },
                Qt::QueuedConnection);
        }
    }

    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    bool m_releasePosted = false;
};

QPointer<InputWatcher> s_watcher; // owned by the application

} // namespace

namespace TriggeringInput {

void watch()
{
    if (s_watcher != nullptr || QCoreApplication::instance() == nullptr)
        return;
    s_watcher = new InputWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s_watcher);
}

bool shiftHeld()
{
    return s_watcher != nullptr && s_watcher->shiftHeld();
}

} // namespace TriggeringInput
