/*
 * Watches the native window's events until its first expose, then delivers the layout requests
 * posted throughout the application and lets the expose go on to paint. A widget that is not
 * top-level, has no native window yet or is already exposed is not watched.
 */
#include "app/windows/firstpaintlayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

FirstPaintLayout::FirstPaintLayout(QWidget &window)
{
    QWindow *handle = window.windowHandle();
    if (!window.isWindow() || handle == nullptr || handle->isExposed())
        return;
    m_handle = handle;
    m_handle->installEventFilter(this);
}

FirstPaintLayout::~FirstPaintLayout()
{
    stopWatching();
}

bool FirstPaintLayout::isWaiting() const
{
    return m_handle != nullptr;
}

bool FirstPaintLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
        // Stopping first keeps an expose that arrives during the layouts from starting this again.
        stopWatching();
        // They wait at the widgets whose layouts changed, all over the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintLayout::stopWatching()
{
    if (m_handle != nullptr)
        m_handle->removeEventFilter(this);
    m_handle = nullptr;
}
