/*
 * Saves window state through the registered window system service and restores it at destruction;
 * with no service, nothing is saved and the busy cursor call does nothing.
 */
#include "app/ui/windowcontrol.h"

WindowControl::WindowControl(uint32_t flags, QWidget *control)
    : WindowControl(flags, control, nullptr)
{
}

WindowControl::WindowControl(uint32_t flags, QWidget *control, QLabel *item)
    : m_control(control), m_item(item)
{
    if (WindowSystemServices *windows = windowSystemServices())
        m_saved = windows->saveWindowState(flags, control);
}

// Puts back what was saved before the extra text goes.
WindowControl::~WindowControl()
{
    // Reset by hand, since members are destroyed only after this body, so after the delete below.
    m_saved.reset();
    delete m_extraText;
}

void WindowControl::setBusyCursor()
{
    if (m_saved)
        m_saved->setBusyCursor();
}

StrStoreW &WindowControl::extraText()
{
    if (m_extraText == nullptr)
        m_extraText = new StrStoreW();
    return *m_extraText;
}
