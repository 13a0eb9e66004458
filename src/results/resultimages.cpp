/*
 * Paints the result images as small rounded squares from one colour table. An index goes from icon
 * through resultIcon and resultImage to resultImageColour; one out of range comes back as a null
 * or invalid value.
 */
#include "results/resultimages.h"

#include <QPainter>

namespace {

constexpr QRgb kColours[kResultImageCount] = {0xe60000, 0xffff00, 0x0000ff, 0x00e600, 0xc0c0c0};

} // namespace

QColor resultImageColour(int index)
{
    if (index < 0 || index >= kResultImageCount)
        return {};
    return QColor::fromRgb(kColours[index]);
}

QPixmap resultImage(int index)
{
    const QColor colour = resultImageColour(index);
    if (!colour.isValid())
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(160));
    painter.setBrush(colour);
    // The half-pixel offset puts the one-pixel outline exactly on pixels 2 to 13, which leaves a
    // clear margin of two pixels on each side.
    painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    return pixmap;
}

QIcon resultIcon(int index)
{
    const QPixmap pixmap = resultImage(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QIcon ResultIcons::icon(int index) const
{
    if (index < 0 || index >= kResultImageCount)
        return {};
    QIcon &icon = m_icons[size_t(index)];
    if (icon.isNull())
        icon = resultIcon(index);
    return icon;
}
