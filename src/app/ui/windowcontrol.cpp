#include "app/ui/windowcontrol.h"

#include "app/qstringadapter.h"

#include <QGuiApplication>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {

// A window's text is its title; a control's is its "text" property where it has one.
QString controlText(const QWidget *control)
{
    if (!control->isWindow()) {
        const QVariant text = control->property("text");
        if (text.isValid())
            return text.toString();
    }
    return control->windowTitle();
}

void setControlText(QWidget *control, const QString &text)
{
    if (!control->isWindow() && control->property("text").isValid())
        control->setProperty("text", text);
    else
        control->setWindowTitle(text);
}

} // namespace

WindowControl::WindowControl(uint32_t flags, QWidget *control)
    : WindowControl(flags, control, nullptr)
{
}

WindowControl::WindowControl(uint32_t flags, QWidget *control, QLabel *item)
    : m_control(control), m_item(item), m_flags(flags)
{
    // Without a GUI application (tests, the batch engine's threads) there is no cursor.
    if (!hasScreenCursor())
        m_flags &= ~kScreenCursor;
    if (m_flags & kScreenCursor) {
        m_hadScreenCursor = QGuiApplication::overrideCursor() != nullptr;
        m_savedScreenCursor = currentScreenCursor();
        m_currentScreenCursor = m_savedScreenCursor;
    }
    if ((flags & kControlText) && control)
        m_savedText = new StrStoreW(toStrStoreW(controlText(control)));
    if ((flags & kControlCursor) && control) {
        m_hadControlCursor = control->testAttribute(Qt::WA_SetCursor);
        m_savedControlCursor = control->cursor().shape();
    }
}

WindowControl::~WindowControl()
{
    if (m_flags & kScreenCursor) {
        for (; m_pushedScreenCursors > 0; --m_pushedScreenCursors)
            QGuiApplication::restoreOverrideCursor();
        if (m_hadScreenCursor && currentScreenCursor() != m_savedScreenCursor)
            QGuiApplication::changeOverrideCursor(QCursor(m_savedScreenCursor));
    }
    if ((m_flags & kControlText) && m_savedText && m_control)
        setControlText(m_control, toQString(*m_savedText));
    if ((m_flags & kControlCursor) && m_control) {
        if (m_hadControlCursor)
            m_control->setCursor(m_savedControlCursor);
        else
            m_control->unsetCursor();
    }
    delete m_savedText;
    delete m_extraText;
}

void WindowControl::setBusyCursor()
{
    if (!hasScreenCursor())
        return;
    if (currentScreenCursor() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++m_pushedScreenCursors;
    m_currentScreenCursor = Qt::WaitCursor;
}

StrStoreW &WindowControl::extraText()
{
    if (m_extraText == nullptr)
        m_extraText = new StrStoreW();
    return *m_extraText;
}

bool WindowControl::hasScreenCursor()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

Qt::CursorShape WindowControl::currentScreenCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}
