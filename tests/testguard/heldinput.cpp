#include "testguard/heldinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// Delivered as if from the window system, as QTest delivers its clicks: only such events set
// the state the application reports (sendEvent would mark them as the program's own).
void sendSpontaneous(QWidget &receiver, QEvent &event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(&receiver, &event);
}

} // namespace

void releaseHeldInput()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier && held == Qt::NoButton)
        return;
    // Never shown: it takes the events in place of a window a test may still look at.
    const auto receiver = std::make_unique<QWidget>();
    for (unsigned bit = 1; bit != 0 && bit <= Qt::MaxMouseButton; bit <<= 1) {
        const auto button = static_cast<Qt::MouseButton>(bit);
        if (!held.testFlag(button))
            continue;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), button, Qt::NoButton,
                            Qt::NoModifier);
        sendSpontaneous(*receiver, release);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    sendSpontaneous(*receiver, release);
}
