/*
 * Answers the program's questions about screen, font and widgets through Qt, and keeps a window's
 * cursor and text for the length of a scope. Saving returns an object that records what the flags
 * select; its destructor puts that back, so the caller holds it for as long as the change should
 * last. Cursor, screen and font calls first check for a GUI application, because the same code
 * also runs without one.
 */
#include "app/startup/qtwindowsystemservices.h"

#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/windowcontrol.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace {

bool hasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// A window's text is its title; a control's is its "text" property where it has one.
QString controlText(const QWidget *control)
{
    // A control without a "text" property, such as a group box, falls through to its window title.
    if (!control->isWindow()) {
        const QVariant text = control->property("text");
        if (text.isValid())
            return text.toString();
    }
    return control->windowTitle();
}

void setControlText(QWidget *control, const QString &text)
{
    // Makes the same choice as controlText, so that a saved text returns to the property it was
    // read from.
    if (!control->isWindow() && control->property("text").isValid())
        control->setProperty("text", text);
    else
        control->setWindowTitle(text);
}

Qt::CursorShape currentScreenCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

class QtSavedWindowState : public SavedWindowState
{
public:
    // The control's parts test the flags as passed in; only the screen cursor bit is ever cleared
    // from the member copy.
    QtSavedWindowState(uint32_t flags, QWidget *control) : m_control(control), m_flags(flags)
    {
        // Without a GUI application (tests, the batch engine's threads) there is no cursor.
        if (!hasGuiApplication())
            m_flags &= ~WindowControl::kScreenCursor;
        if (m_flags & WindowControl::kScreenCursor) {
            m_hadScreenCursor = QGuiApplication::overrideCursor() != nullptr;
            m_savedScreenCursor = currentScreenCursor();
        }
        if ((flags & WindowControl::kControlText) && control)
            m_savedText = controlText(control);
        if ((flags & WindowControl::kControlCursor) && control) {
            // cursor() also reports a shape inherited from the parent, so the attribute records
            // whether the control set its own. Without it, restoring would pin the inherited shape
            // on the control.
            m_hadControlCursor = control->testAttribute(Qt::WA_SetCursor);
            m_savedControlCursor = control->cursor().shape();
        }
    }
    QtSavedWindowState(const QtSavedWindowState &) = delete;
    QtSavedWindowState &operator=(const QtSavedWindowState &) = delete;

    ~QtSavedWindowState() override
    {
        if (m_flags & WindowControl::kScreenCursor) {
            // Qt keeps override cursors as a stack. Popping this scope's own first brings back the
            // entry from construction, whose shape is then corrected if it was changed meanwhile.
            // With a cross cursor set before and one busy cursor pushed, one pop shows the cross
            // again and nothing more is needed.
            for (; m_pushedScreenCursors > 0; --m_pushedScreenCursors)
                QGuiApplication::restoreOverrideCursor();
            if (m_hadScreenCursor && currentScreenCursor() != m_savedScreenCursor)
                QGuiApplication::changeOverrideCursor(QCursor(m_savedScreenCursor));
        }
        if ((m_flags & WindowControl::kControlText) && m_savedText && m_control)
            setControlText(m_control, *m_savedText);
        if ((m_flags & WindowControl::kControlCursor) && m_control) {
            if (m_hadControlCursor)
                m_control->setCursor(m_savedControlCursor);
            else
                m_control->unsetCursor();
        }
    }

    void setBusyCursor() override
    {
        // With the wait cursor already showing nothing is pushed or counted, so repeated calls and
        // nested scopes leave the stack balanced.
        if (!hasGuiApplication() || currentScreenCursor() == Qt::WaitCursor)
            return;
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++m_pushedScreenCursors;
    }

private:
    // The destructor still uses it, so the control must outlive this object.
    QWidget *m_control; // not owned; may be null
    uint32_t m_flags;
    std::optional<QString> m_savedText; // the control's text with kControlText
    Qt::CursorShape m_savedScreenCursor = Qt::ArrowCursor;
    Qt::CursorShape m_savedControlCursor = Qt::ArrowCursor;
    bool m_hadScreenCursor = false;  // an override cursor was set at construction
    bool m_hadControlCursor = false; // the control had a cursor of its own
    int m_pushedScreenCursors = 0;   // override cursors this scope pushed
};

} // namespace

ScreenGeometry QtWindowSystemServices::primaryScreen()
{
    ScreenGeometry geometry;
    if (!hasGuiApplication())
        return geometry;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen the geometry goes back as constructed.
    if (screen == nullptr)
        return geometry;
    geometry.width = screen->size().width();
    geometry.height = screen->size().height();
    geometry.workAreaWidth = screen->availableGeometry().width();
    geometry.workAreaHeight = screen->availableGeometry().height();
    return geometry;
}

QString QtWindowSystemServices::editorFontFamily()
{
    if (!hasGuiApplication())
        return QString();
    // The system's fixed-width font stands in where this family is not installed.
    if (QFontDatabase::hasFamily(QStringLiteral("Consolas")))
        return QStringLiteral("Consolas");
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QWidget *QtWindowSystemServices::activeWindow()
{
    return QApplication::activeWindow();
}

QWidget *QtWindowSystemServices::widgetOfHandle(intptr_t handle)
{
    if (handle == 0)
        return nullptr;
    // A handle may be a widget's address or a native window id. Addresses are compared without
    // being dereferenced; a number that matches none is then looked up as an id.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets)
        if (reinterpret_cast<intptr_t>(widget) == handle)
            return widget;
    return QWidget::find(static_cast<WId>(handle));
}

std::unique_ptr<SavedWindowState> QtWindowSystemServices::saveWindowState(uint32_t flags,
                                                                          QWidget *control)
{
    return std::make_unique<QtSavedWindowState>(flags, control);
}
