/*
 * Gives the colours of line marks and converts between QColor and colour values with red in the
 * lowest byte.
 */
#include "editor/editormarkers.h"

LineColours lineMarkColours(int kind)
{
    switch (kind) {
    case 1:
        return {0x000080, 0xFFFFFF};
    case 2:
        return {0x00FFFF, 0x000000};
    default:
        return {0x800000, 0xFFFFFF};
    }
}

QColor colourFromBgr(uint32_t value)
{
    // For example 0x00FFFF gives red 255, green 255 and blue 0, which is yellow.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

uint32_t bgrFromColour(const QColor &colour)
{
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}
