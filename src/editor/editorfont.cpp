#include "editor/editorfont.h"

#include "app/settings/prgconfigclass.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <map>
#include <tuple>

namespace {

// Whether the font's letters all take one width. The font database's fixed-pitch flag is not
// enough: fontconfig leaves it off for monospaced fonts that hold some double-width glyphs
// (Noto Sans Mono), and sets it for fonts by name alone.
bool drawsFixedWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal narrow = metrics.horizontalAdvance(QStringLiteral("iiiill"));
    return narrow > 0 && narrow == metrics.horizontalAdvance(QStringLiteral("MMMMWW")) &&
           narrow == metrics.horizontalAdvance(QStringLiteral("000000"));
}

// The first installed family that draws every letter at one width; empty when there is none.
QString firstFixedWidthFamily(const QFont &like)
{
    QStringList candidates{QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
    for (const QString &family : QFontDatabase::families(QFontDatabase::Latin))
        if (QFontDatabase::isFixedPitch(family))
            candidates.append(family);
    for (const QString &family : QFontDatabase::families(QFontDatabase::Latin))
        candidates.append(family);
    for (const QString &family : candidates) {
        QFont font(like);
        font.setFamily(family);
        if (drawsFixedWidth(font))
            return QFontInfo(font).family();
    }
    return {};
}

QFont resolveUncached(const QString &family, int pointSize, uint8_t styleBits);

// What each (family, size, style) resolved to. Resolving asks the font database for the face
// and measures it, and every editor view and scheme asks again for the same few fonts (a start
// asks 16 times for one); the answers hold until the installed fonts change.
class ResolvedFonts
{
public:
    QFont resolve(const QString &family, int pointSize, uint8_t styleBits)
    {
        if (!m_watching && qGuiApp != nullptr) {
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp,
                             [this] { m_fonts.clear(); });
            m_watching = true;
        }
        const Key key{family, pointSize, styleBits};
        const auto found = m_fonts.find(key);
        if (found != m_fonts.end())
            return found->second;
        const QFont font = resolveUncached(family, pointSize, styleBits);
        m_fonts.emplace(key, font);
        return font;
    }

private:
    using Key = std::tuple<QString, int, uint8_t>;
    std::map<Key, QFont> m_fonts;
    bool m_watching = false;
};

QFont resolveUncached(const QString &family, int pointSize, uint8_t styleBits)
{
    const QString name = family.trimmed();
    QFont font(name.isEmpty() ? QStringLiteral("monospace") : name, pointSize > 0 ? pointSize : 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(styleBits & EditorFontSettings::kBold);
    font.setItalic(styleBits & EditorFontSettings::kItalic);
    font.setUnderline(styleBits & EditorFontSettings::kUnderline);
    font.setStrikeOut(styleBits & EditorFontSettings::kStrikeOut);
    // A name the font database does not know stands for a fixed-width font; so does a generic
    // name whose font turns out proportional. Asking the database costs a search of
    // fontconfig's aliases, measuring the font loads it: "monospace", the default, is measured
    // first, as its font mostly draws fixed-width and the question is moot.
    const auto unknown = [&font] { return !QFontDatabase::hasFamily(font.family()); };
    const auto proportional = [&font] { return !drawsFixedWidth(font); };
    const bool generic = font.family().compare(u"monospace", Qt::CaseInsensitive) == 0;
    if (generic ? proportional() && unknown() : unknown() && proportional()) {
        const QString fixed = firstFixedWidthFamily(font);
        if (!fixed.isEmpty())
            font.setFamily(fixed);
    }
    font.setFamily(QFontInfo(font).family());
    return font;
}

} // namespace

QFont resolveEditorFont(const QString &family, int pointSize, uint8_t styleBits)
{
    static ResolvedFonts fonts; // the user-interface thread's
    return fonts.resolve(family, pointSize, styleBits);
}
