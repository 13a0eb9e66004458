#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <utility>

// The application's style, passing everything to the style Qt chose, but keeping the standard
// pictures the Fusion style draws from its built-in images: every toolbar's extension button and
// every panel's title buttons ask for their own, and each asks the style to decode the same
// image again (sixty of them while the main window is built).
class StandardIconStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    mutable std::map<std::pair<int, int>, QIcon> m_icons; // by picture and text direction
};

// Makes the application's style a StandardIconStyle over the style it has.
void installStandardIconStyle();
