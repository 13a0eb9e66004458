/*
 * Runs a stored callback at most once per setting, before the dock is shown.
 */
#include "mainwindow/paneldock.h"

#include <utility>

void PanelDock::setContentMaker(std::function<void()> make)
{
    m_makeContent = std::move(make);
}

void PanelDock::makeContent()
{
    // Emptied before the call, so re-entry finds nothing to run.
    if (const std::function<void()> make = std::exchange(m_makeContent, nullptr))
        make();
}

void PanelDock::setVisible(bool visible)
{
    if (visible)
        makeContent();
    QDockWidget::setVisible(visible);
}
