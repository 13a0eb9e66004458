#include "results/resultimages.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage pictureOf(const QIcon &icon)
{
    return icon.pixmap(16).toImage();
}

} // namespace

TEST(ResultIcons, EachIconIsItsImageAndOutOfRangeIsNull)
{
    const ResultIcons icons;
    // Asked twice, in no order, an icon is still its own image.
    for (int index : {4, 0, 2, 0, 3, 1, 4}) {
        SCOPED_TRACE(index);
        const QIcon icon = icons.icon(index);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(pictureOf(icon), resultImage(index).toImage());
    }
    EXPECT_TRUE(icons.icon(-1).isNull());
    EXPECT_TRUE(icons.icon(kResultImageCount).isNull());
}
