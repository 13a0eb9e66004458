#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <utility>

// The application's style, passing everything to the style Qt chose, but keeping the standard
// pictures the Fusion style draws from its built-in images: every toolbar's extension button and
// every panel's title buttons ask for their own, and each asks the style to decode the same
// image again (sixty of them while the main window is built). It also lets the start-up
// place the main window's bars and panels without animations (NoAnimationScope).
class StandardIconStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // While one lives, widgets are animated for no time: a shown main window restoring its
    // layout moves every toolbar and panel through an animation of no length otherwise,
    // each made, run and deleted at once. The widgets end where they would have.
    class NoAnimationScope
    {
    public:
        NoAnimationScope() { ++s_noAnimationScopes; }
        NoAnimationScope(const NoAnimationScope &) = delete;
        NoAnimationScope &operator=(const NoAnimationScope &) = delete;
        ~NoAnimationScope() { --s_noAnimationScopes; }
    };

private:
    static inline int s_noAnimationScopes = 0; // main thread only
    mutable std::map<std::pair<int, int>, QIcon> m_icons; // by picture and text direction
};

// Makes the application's style a StandardIconStyle over the style it has.
void installStandardIconStyle();
