#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <array>

// The results image list: 0 error, 1 warning, 2 and 3 the two milder message classes,
// 4 neutral. Message lists, tab captions, link rows and the marker of the message trees all
// index it.
inline constexpr int kResultImageCount = 5;
inline constexpr int kNeutralImage = 4;

// The colour of an image; invalid outside 0..4.
QColor resultImageColour(int index);
// A 16 x 16 image; a null pixmap outside 0..4.
QPixmap resultImage(int index);
QIcon resultIcon(int index);

// The images as icons, each painted when first asked for (a view asks when it draws a row).
class ResultIcons
{
public:
    // Null outside 0..4.
    QIcon icon(int index) const;

private:
    mutable std::array<QIcon, kResultImageCount> m_icons; // null until first asked for
};
