#include "editor/editorfont.h"

#include "app/settings/prgconfigclass.h"

#include <QFontDatabase>
#include <QFontInfo>

QFont resolveEditorFont(const QString &family, int pointSize, uint8_t styleBits)
{
    const QString name = family.trimmed();
    QFont font(name.isEmpty() ? QStringLiteral("monospace") : name, pointSize > 0 ? pointSize : 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(styleBits & EditorFontSettings::kBold);
    font.setItalic(styleBits & EditorFontSettings::kItalic);
    font.setUnderline(styleBits & EditorFontSettings::kUnderline);
    font.setStrikeOut(styleBits & EditorFontSettings::kStrikeOut);
    // A name the font database does not know stands for a fixed-pitch font.
    if (!QFontDatabase::hasFamily(font.family()) && !QFontInfo(font).fixedPitch())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setFamily(QFontInfo(font).family());
    return font;
}
