#include "app/windows/standardiconstyle.h"

#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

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
