/*
 * Watches the events of the whole application and calls the given function for those that come
 * from user input, and also when the clipboard changes. The events themselves pass on unchanged.
 */
#include "mainwindow/inputidletrigger.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

InputIdleTrigger::InputIdleTrigger(std::function<void()> requestPass)
    : m_requestPass(std::move(requestPass))
{
    // The application object must exist before this one is built.
    QCoreApplication::instance()->installEventFilter(this);
    // Paste follows what the clipboard offers.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                [this] { m_requestPass(); });
}

InputIdleTrigger::~InputIdleTrigger()
{
    // The application may already be gone when this object is destroyed.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool InputIdleTrigger::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Shortcut:
        // The filter runs before the receiver handles the event, so the function should only
        // schedule the pass; a pass run right here would still see the old state.
        m_requestPass();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
