#include "webengine/webpagewriter.h"

#include <QLatin1String>
#include <QRegularExpression>
#include <QByteArrayView>

namespace {

// The engine refuses a data: address longer than this.
constexpr qsizetype kMostAddressCharacters = qsizetype{2} * 1024 * 1024;
// How much of a page is looked through for the encoding it declares.
constexpr qsizetype kDeclarationLength = 1024;

// A label the page's own type or text gives ("charset=..."), lower case; empty when none.
QString declaredLabel(const QByteArray &text, const QRegularExpression &declaration)
{
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

} // namespace

bool fitsInDataAddress(const QByteArray &bytes, const QByteArray &mimeType)
{
    qsizetype characters = 6 + mimeType.size(); // "data:" and ","
    for (const char byte : bytes) {
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~';
        characters += plain ? 1 : 3;
    }
    return characters <= kMostAddressCharacters;
}

QString webPageEncoding(const QByteArray &bytes, const QByteArray &mimeType)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("utf-8");
    if (bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("utf-16le");
    if (bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("utf-16be");
    static const QRegularExpression typeCharset(
        QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:+-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression metaCharset(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:+-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xmlEncoding(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9_.:+-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString label = declaredLabel(mimeType, typeCharset);
    const QByteArray head = bytes.left(kDeclarationLength);
    if (label.isEmpty())
        label = declaredLabel(head, metaCharset);
    if (label.isEmpty())
        label = declaredLabel(head, xmlEncoding);
    // A page that says UTF-16 without a mark is read as UTF-8, as browsers do.
    if (label.startsWith(QLatin1String("utf-16")))
        label = QStringLiteral("utf-8");
    if (!label.isEmpty())
        return label;
    return QByteArrayView(bytes).isValidUtf8() ? QStringLiteral("utf-8")
                                               : QStringLiteral("windows-1252");
}

QString webPageWritingScript(const QByteArray &bytes, const QByteArray &mimeType,
                             const QString &doneMessage)
{
    const bool plain = mimeType.startsWith("text/plain");
    // The load event's listener goes on after document.open(), which takes away those before.
    return QStringLiteral(
               "(function () {\n"
               "  var binary = atob('%1'), bytes = new Uint8Array(binary.length);\n"
               "  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);\n"
               "  var text;\n"
               "  try { text = new TextDecoder('%2').decode(bytes); }\n"
               "  catch (e) { text = new TextDecoder('windows-1252').decode(bytes); }\n"
               "  document.open();\n"
               "  window.addEventListener('load', function () { console.debug('%3'); });\n"
               "  if (%4) {\n"
               "    document.write('<pre style=\"word-wrap: break-word; white-space: "
               "pre-wrap;\"></pre>');\n"
               "    document.close();\n"
               "    document.querySelector('pre').textContent = text;\n"
               "  } else {\n"
               "    document.write(text);\n"
               "    document.close();\n"
               "  }\n"
               "})();\n")
        .arg(QString::fromLatin1(bytes.toBase64()), webPageEncoding(bytes, mimeType), doneMessage,
             plain ? QStringLiteral("true") : QStringLiteral("false"));
}
