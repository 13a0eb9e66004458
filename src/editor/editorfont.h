#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

// The editor font for a family name and size from the settings. A generic name ("monospace")
// or a family that is not installed gives the fixed-pitch font it stands for; the font carries
// the real family name, which the editor control needs to find it. styleBits are those of
// EditorFontSettings (bold, italic, underline, strike-out); a size of 0 or less means 10.
QFont resolveEditorFont(const QString &family, int pointSize, uint8_t styleBits);
