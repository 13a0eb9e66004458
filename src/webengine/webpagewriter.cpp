#include "webengine/webpagewriter.h"

#include "foundation/strstorew.h"
#include "platform/codepage.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLatin1String>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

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

// The media type without its parameters, in lower case.
QByteArray bareType(const QByteArray &mimeType)
{
    const qsizetype end = mimeType.indexOf(';');
    return (end < 0 ? mimeType : mimeType.first(end)).trimmed().toLower();
}

bool isUtf16(const QString &label)
{
    return label.startsWith(QLatin1String("utf-16"));
}

// The text as a script's string literal.
QString scriptString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The script lines that decode the text into the variable text, in its encoding.
QString decodingLines(const QByteArray &bytes, const QString &label)
{
    return QStringLiteral(
               "  var binary = atob('%1'), bytes = new Uint8Array(binary.length);\n"
               "  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);\n"
               "  var text;\n"
               "  try { text = new TextDecoder(%2).decode(bytes); }\n"
               "  catch (e) { text = new TextDecoder('windows-1252').decode(bytes); }\n")
        .arg(QString::fromLatin1(bytes.toBase64()), scriptString(label));
}

// The text's doctype with what may stand before it (blanks, comments), as the decoded text
// begins; empty when it has none in its first kilobyte, or not in plain ASCII.
QString doctypeOf(const QByteArray &bytes, const QString &label)
{
    QString head;
    if (isUtf16(label)) {
        QStringDecoder decoder(label == QLatin1String("utf-16be") ? QStringDecoder::Utf16BE
                                                                  : QStringDecoder::Utf16LE);
        head = decoder(bytes.left(kDeclarationLength));
    } else {
        const QByteArray withoutMark = bytes.startsWith("\xEF\xBB\xBF")
                                           ? bytes.mid(3, kDeclarationLength)
                                           : bytes.left(kDeclarationLength);
        head = QString::fromLatin1(withoutMark);
    }
    static const QRegularExpression doctype(QStringLiteral("^(?:\\s|<!--.*?-->)*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const QString found = doctype.match(head).captured(0);
    for (const QChar c : found) {
        if (c.unicode() >= 0x80)
            return QString();
    }
    return found;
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
    // Plain text declares nothing of its own and is not guessed at: without a charset from its
    // type it is windows-1252, as a browser reads it.
    const bool plain = webPageForm(mimeType) == WebPageForm::Plain;
    if (label.isEmpty() && plain)
        return QStringLiteral("windows-1252");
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

WebPageForm webPageForm(const QByteArray &mimeType)
{
    const QByteArray type = bareType(mimeType);
    if (type == "text/plain")
        return WebPageForm::Plain;
    if (type == "text/xml" || type == "application/xml" || type.endsWith("+xml"))
        return WebPageForm::Xml;
    return WebPageForm::Html;
}

QByteArray writtenPageType(const QByteArray &bytes, const QByteArray &mimeType)
{
    const QByteArray type =
        webPageForm(mimeType) == WebPageForm::Xml ? bareType(mimeType) : QByteArray("text/html");
    return type + ";charset=" + webPageEncoding(bytes, mimeType).toLatin1();
}

QByteArray startPage(const QByteArray &bytes, const QByteArray &mimeType,
                     const QString &functionName)
{
    const QString label = webPageEncoding(bytes, mimeType);
    // The doctype the page is parsed by: one written after the script would be ignored.
    const QString page =
        doctypeOf(bytes, label) +
        QStringLiteral("<script>window[%1]()</script>").arg(scriptString(functionName));
    if (!isUtf16(label))
        return page.toLatin1();
    QStringEncoder encoder(label == QLatin1String("utf-16be") ? QStringEncoder::Utf16BE
                                                              : QStringEncoder::Utf16LE);
    return encoder(page);
}

QString startScript(const QByteArray &bytes, const QByteArray &mimeType, const QUrl &address,
                    const QString &functionName)
{
    const QString label = webPageEncoding(bytes, mimeType);
    // The start page's script is the first to run: it takes the function away before any
    // script of the page is there to see it, and itself out of the page before the text goes
    // into the parser, at the place the script stood. The address is compared as the engine
    // spells it, which its own parser gives ("'" escaped, ".." taken out). Every part goes in
    // at once: the address's own escapes ("%3B") would be taken for places of later parts.
    return QStringLiteral(
               "(function () {\n"
               "  if (location.href.split('#')[0] !== new URL(%1).href) return;\n"
               "  var name = %2;\n"
               "  Object.defineProperty(window, name, { configurable: true, value: function () {\n"
               "    delete window[name];\n"
               "    var script = document.currentScript;\n"
               "%3"
               "    if (script) script.remove();\n"
               "    document.write(text.substring(%4));\n"
               "  } });\n"
               "})();\n")
        .arg(scriptString(address.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded)),
             scriptString(functionName), decodingLines(bytes, label),
             QString::number(doctypeOf(bytes, label).size()));
}

QByteArray emptyPage(const QByteArray &mimeType)
{
    // The root goes once the text's are in.
    return webPageForm(mimeType) == WebPageForm::Xml ? QByteArray("<?xml version=\"1.0\"?><r/>")
                                                     : QByteArray();
}

QString webPageWritingScript(const QByteArray &bytes, const QByteArray &mimeType,
                             const QString &doneMessage)
{
    const QString decoding = decodingLines(bytes, webPageEncoding(bytes, mimeType));
    if (webPageForm(mimeType) == WebPageForm::Plain) {
        // The load event's listener goes on after document.open(), which takes away those
        // before.
        return QStringLiteral(
                   "(function () {\n"
                   "%1"
                   "  document.open();\n"
                   "  window.addEventListener('load', function () { console.debug(%2); });\n"
                   "  document.write('<pre style=\"word-wrap: break-word; white-space: "
                   "pre-wrap;\"></pre>');\n"
                   "  document.close();\n"
                   "  document.querySelector('pre').textContent = text;\n"
                   "})();\n")
            .arg(decoding, scriptString(doneMessage));
    }
    // The XML parser's document has no window: its scripts, put in the page as they stand,
    // would run at once, all of them, out of order. Each stands aside behind a mark and runs
    // in its turn, one of the page's own that loads first holding those after it back; the
    // page then hears the events of its load.
    const QByteArray type = bareType(mimeType);
    const QString parserType = type == "application/xhtml+xml" || type == "image/svg+xml"
                                   ? QString::fromLatin1(type)
                                   : QStringLiteral("application/xml");
    return QStringLiteral(
               "(function () {\n"
               "%1"
               "  var parsed = new DOMParser().parseFromString(text, %2);\n"
               "  var scripts = Array.prototype.slice.call(\n"
               "    parsed.getElementsByTagNameNS('*', 'script'));\n"
               "  var waiting = scripts.map(function (script) {\n"
               "    var mark = parsed.createComment('');\n"
               "    script.parentNode.replaceChild(mark, script);\n"
               "    return { mark: mark, script: script };\n"
               "  });\n"
               "  while (document.firstChild) document.removeChild(document.firstChild);\n"
               "  while (parsed.firstChild) "
               "document.appendChild(document.adoptNode(parsed.firstChild));\n"
               "  function finish() {\n"
               "    document.dispatchEvent(new Event('DOMContentLoaded', { bubbles: true }));\n"
               "    window.dispatchEvent(new Event('load'));\n"
               "    console.debug(%3);\n"
               "  }\n"
               "  (function run(i) {\n"
               "    if (i === waiting.length) { finish(); return; }\n"
               "    var old = waiting[i].script;\n"
               "    var script = document.createElementNS(old.namespaceURI, old.localName);\n"
               "    for (var a = 0; a < old.attributes.length; ++a) {\n"
               "      var at = old.attributes[a];\n"
               "      script.setAttributeNS(at.namespaceURI, at.name, at.value);\n"
               "    }\n"
               "    script.textContent = old.textContent;\n"
               "    var type = (script.getAttribute('type') || '').trim();\n"
               "    var loads = (script.hasAttribute('src') || script.hasAttribute('href') ||\n"
               "      script.hasAttributeNS('http://www.w3.org/1999/xlink', 'href')) &&\n"
               "      (!type || "
               "/^(module|(text|application)\\/(x-)?(java|ecma)script)/i.test(type));\n"
               "    if (loads) {\n"
               "      script.async = false;\n"
               "      var next = function () { run(i + 1); };\n"
               "      script.addEventListener('load', next);\n"
               "      script.addEventListener('error', next);\n"
               "    }\n"
               "    if (waiting[i].mark.parentNode)\n"
               "      waiting[i].mark.parentNode.replaceChild(script, waiting[i].mark);\n"
               "    if (!loads || !script.isConnected) run(i + 1);\n"
               "  })(0);\n"
               "})();\n")
        .arg(decoding, scriptString(parserType), scriptString(doneMessage));
}

QByteArray encodedWithReferences(const QString &text, const QByteArray &label)
{
    const std::u16string name = QString::fromLatin1(label).toStdU16String();
    const int codePage = StrStoreW::charsetToCodePage(name.c_str());
    std::string bytes;
    // Written so that the file reads back as the document shown: each run of characters in the
    // mode it needs, a reference where the encoding has no bytes that read back as the
    // character.
    if (codePage < 0 || static_cast<uint32_t>(codePage) == kCodePageReplacement ||
        !encodeWithReferences(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                                  static_cast<size_t>(text.size())),
                              static_cast<uint32_t>(codePage), EncoderForm::ReadBack, bytes))
        return text.toUtf8();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
