/*
 * Scales sizes designed at 96 pixels per inch to the screen's density and applies them as margins
 * to toolbar buttons. ScaleToolbarMargins walks the toolbar's actions and takes each plain
 * button's margin from toolbarItemMargin, which scales through ScaleForDpi.
 */
#include "app/windows/screendensity.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

int GetScreenDpi()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return kDesignDpi;
    return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}

bool IsNon96Dpi(int dpi)
{
    return dpi != kDesignDpi;
}

bool IsHighDpi(int dpi)
{
    return dpi > 167;
}

int ScaleForDpi(int pixels, int dpi)
{
    if (dpi == kDesignDpi)
        return pixels;
    // At 120, 5 pixels become 6.25 and are cut to 6.
    return static_cast<int>(pixels * (static_cast<double>(dpi) / kDesignDpi));
}

int toolbarItemMargin(bool verticalToolbar, bool hasCaption, int dpi)
{
    if (!IsNon96Dpi(dpi))
        return -1;
    // Orientation goes first: on a vertical toolbar a caption makes no difference.
    if (verticalToolbar)
        return ScaleForDpi(2, dpi);
    if (!hasCaption)
        return ScaleForDpi(5, dpi);
    // A captioned button gets 0 at 120 but 15 at 168 (9 * 1.75 = 15.75).
    return IsHighDpi(dpi) ? ScaleForDpi(9, dpi) : 0;
}

void ScaleToolbarMargins(QToolBar *toolbar, int dpi)
{
    if (toolbar == nullptr || !IsNon96Dpi(dpi))
        return;
    const bool vertical = toolbar->orientation() == Qt::Vertical;
    for (QAction *action : toolbar->actions()) {
        QWidget *item = toolbar->widgetForAction(action);
        // Plain buttons only: widgets placed on the toolbar keep their own margins.
        if (item == nullptr || item->metaObject() != &QToolButton::staticMetaObject)
            continue;
        const bool hasCaption =
            static_cast<QToolButton *>(item)->toolButtonStyle() != Qt::ToolButtonIconOnly;
        const int margin = toolbarItemMargin(vertical, hasCaption, dpi);
        if (margin < 0)
            continue;
        // Margins are set, not added, so a repeated call at the same density changes nothing.
        if (vertical)
            item->setContentsMargins(margin, margin, margin, margin);
        else
            item->setContentsMargins(margin, 0, margin, 0);
    }
}
