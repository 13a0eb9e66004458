#include "app/windows/windowstate.h"

#include <QApplication>
#include <QWidget>

void BringFormToFront(QWidget *form, uint32_t flags)
{
    if (form == nullptr)
        return;
    if (flags & kFrontDefaults)
        flags = (flags & kFrontKeepRestore) ? (flags & 0x91) | 0x2e : flags | 0x6e;
    if (flags & kFrontRestoreApplication) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->isMinimized())
                top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
        }
    }
    if ((flags & kFrontUnminimize) && form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    if (flags & kFrontShow)
        form->show();
    if (flags & kFrontForeground)
        form->raise();
    if (flags & kFrontFocus)
        form->setFocus();
    if (flags & kFrontActivate)
        form->activateWindow();
}
