/*
 * Keeps the icons Fusion makes from built-in images, and reports an animation time of zero while a
 * NoAnimationScope lives; other requests go on to QProxyStyle.
 */
#include "app/windows/standardiconstyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleOption>
#include <QWidget>

namespace {

// The pictures Fusion makes from images of its own, whatever the theme or palette.
bool isBuiltInImage(QStyle::StandardPixmap standardIcon)
{
    switch (standardIcon) {
    case QStyle::SP_TitleBarNormalButton:
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return true;
    default:
        return false;
    }
}

} // namespace

QIcon StandardIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    if (!isBuiltInImage(standardIcon) || baseStyle()->name() != QLatin1String("fusion"))
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The direction is part of the key, so left-to-right and right-to-left widgets do not share a
    // picture. The option decides before the widget, and the widget before the application.
    const Qt::LayoutDirection direction = option != nullptr   ? option->direction
                                          : widget != nullptr ? widget->layoutDirection()
                                                              : QGuiApplication::layoutDirection();
    // A first request inserts a null icon, which is filled below; a result that is itself null is
    // asked for again next time.
    QIcon &icon = m_icons[{int(standardIcon), int(direction)}];
    if (icon.isNull())
        icon = QProxyStyle::standardIcon(standardIcon, option, widget);
    return icon;
}

int StandardIconStyle::styleHint(StyleHint hint, const QStyleOption *option,
                                 const QWidget *widget, QStyleHintReturn *returnData) const
{
    // A count rather than a flag, so nested scopes work.
    if (hint == SH_Widget_Animation_Duration && s_noAnimationScopes > 0)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// QApplication takes ownership of the style, so nothing here deletes it.
void installStandardIconStyle()
{
    // Without a base the proxy makes the style Qt would have chosen.
    QApplication::setStyle(new StandardIconStyle);
}
