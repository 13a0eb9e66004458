#include "app/windows/standardiconstyle.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// A shown window with two bars, a panel and its central widget, all in the given style.
struct StyledWindow
{
    explicit StyledWindow(QStyle &style)
    {
        for (const char *name : {"first", "second"}) {
            auto *bar = new QToolBar(QString::fromLatin1(name), &window);
            bar->setObjectName(QString::fromLatin1(name));
            bar->addAction(QString::fromLatin1(name));
            bar->setStyle(&style);
            window.addToolBar(Qt::TopToolBarArea, bar);
        }
        auto *panel = new QDockWidget(QStringLiteral("panel"), &window);
        panel->setObjectName(QStringLiteral("panel"));
        panel->setStyle(&style);
        window.addDockWidget(Qt::RightDockWidgetArea, panel);
        auto *central = new QWidget(&window);
        central->setStyle(&style);
        window.setCentralWidget(central);
        window.resize(600, 400);
        window.show();
    }
    std::vector<QRect> geometries() const
    {
        std::vector<QRect> rects;
        for (const QWidget *child : window.findChildren<QWidget *>())
            rects.push_back(child->geometry());
        return rects;
    }
    qsizetype animations() const { return window.findChildren<QPropertyAnimation *>().size(); }

    QMainWindow window;
};

} // namespace

// Every caller gets Fusion's own picture; the built-in images are decoded once for each text
// direction, the rest asked of the style each time.
TEST(StandardIconStyle, KeepsFusionsBuiltInPicturesAndPassesTheRestOn)
{
    auto *fusion = QStyleFactory::create(QStringLiteral("fusion"));
    ASSERT_NE(fusion, nullptr);
    std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("fusion")));
    StandardIconStyle style(fusion);
    QWidget leftToRight;
    QWidget rightToLeft;
    rightToLeft.setLayoutDirection(Qt::RightToLeft);
    for (QStyle::StandardPixmap kept :
         {QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarCloseButton,
          QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon first = style.standardIcon(kept, nullptr, &leftToRight);
        EXPECT_EQ(style.standardIcon(kept, nullptr, &leftToRight).cacheKey(), first.cacheKey());
        QStyleOption option;
        option.initFrom(&leftToRight);
        EXPECT_EQ(style.standardIcon(kept, &option, nullptr).cacheKey(), first.cacheKey());
        EXPECT_EQ(picture(first), picture(reference->standardIcon(kept, nullptr, &leftToRight)));
        const QIcon mirrored = style.standardIcon(kept, nullptr, &rightToLeft);
        EXPECT_NE(mirrored.cacheKey(), first.cacheKey()) << "one for each direction";
        EXPECT_EQ(picture(mirrored), picture(reference->standardIcon(kept, nullptr, &rightToLeft)));
    }
    const QIcon other = style.standardIcon(QStyle::SP_ArrowUp, nullptr, &leftToRight);
    EXPECT_NE(style.standardIcon(QStyle::SP_ArrowUp, nullptr, &leftToRight).cacheKey(),
              other.cacheKey());
    EXPECT_EQ(picture(other), picture(reference->standardIcon(QStyle::SP_ArrowUp)));
}

// Over another style nothing is kept: its pictures may follow the desktop's theme.
TEST(StandardIconStyle, KeepsNothingOverOtherStyles)
{
    auto *windows = QStyleFactory::create(QStringLiteral("windows"));
    if (windows == nullptr)
        GTEST_SKIP() << "no second style here";
    StandardIconStyle style(windows);
    const QIcon first = style.standardIcon(QStyle::SP_TitleBarCloseButton);
    EXPECT_NE(style.standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), first.cacheKey());
}

// A shown window restoring its layout inside the scope ends as it does outside, but without
// the animation of no length it made for each bar and panel it placed.
TEST(StandardIconStyle, PlacesWidgetsAtOnceWhileANoAnimationScopeLives)
{
    StandardIconStyle style(QStyleFactory::create(QStringLiteral("fusion")));
    EXPECT_GT(style.styleHint(QStyle::SH_Widget_Animation_Duration), 0);
    {
        StandardIconStyle::NoAnimationScope outer;
        {
            StandardIconStyle::NoAnimationScope inner;
        }
        EXPECT_EQ(style.styleHint(QStyle::SH_Widget_Animation_Duration), 0);
    }
    EXPECT_GT(style.styleHint(QStyle::SH_Widget_Animation_Duration), 0);

    StyledWindow animated(style);
    StyledWindow placed(style);
    // The state of a window whose second bar stands on a line of its own at the left.
    StyledWindow source(style);
    source.window.addToolBar(Qt::LeftToolBarArea, source.window.findChild<QToolBar *>("second"));
    const QByteArray state = source.window.saveState();
    // The animations of the first layouts are done; they go once the loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(animated.animations(), 0);

    ASSERT_TRUE(animated.window.restoreState(state));
    {
        StandardIconStyle::NoAnimationScope placeAtOnce;
        ASSERT_TRUE(placed.window.restoreState(state));
    }
    EXPECT_GT(animated.animations(), 0);
    EXPECT_EQ(placed.animations(), 0);
    EXPECT_EQ(placed.window.toolBarArea(placed.window.findChild<QToolBar *>("second")),
              Qt::LeftToolBarArea);
    EXPECT_EQ(placed.geometries(), animated.geometries());
}
