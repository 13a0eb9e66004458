#pragma once

#include <QDockWidget>

#include <functional>

// A panel of the window whose content may wait until the panel first shows. The content is made
// as the panel is about to show, before anything lays the panel out, so it takes the place and
// size it would have had with its content made at once.
class PanelDock : public QDockWidget
{
public:
    using QDockWidget::QDockWidget;

    // make runs once: as the panel is first about to show, or at makeContent(), whichever
    // comes first. A null one forgets the one given before.
    void setContentMaker(std::function<void()> make);
    void makeContent();

    void setVisible(bool visible) override;

private:
    std::function<void()> m_makeContent;
};
