/*
 * Hands documents and addresses to the desktop launcher and builds the addresses of help and
 * question pages. OpenDocument trims its text, turns it into a QUrl, checks the scheme against a
 * fixed list and then calls the launcher; a failure at any of these steps ends in one error box.
 * OpenHelpPage prefers a page in the documentation folder and otherwise builds a web address,
 * which goes to the validator library when its help functions are set and to OpenDocument when
 * they are not.
 */
#include "app/desktop/shellopen.h"

#include "app/services/desktoplauncher.h"
#include "app/services/mainwindowservices.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/taskmessagebox.h"
#include "app/bridge/validatorfunctions.h"
#include "app/volatileclass.h"
#include "foundation/strstorew.h"
#include "platform/charclass.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr const char16_t *kFileScheme = u"file://";

bool isOpenableScheme(const QString &scheme)
{
    static const QStringList kSchemes = {QStringLiteral("file"), QStringLiteral("http"),
                                         QStringLiteral("https"), QStringLiteral("ftp"),
                                         QStringLiteral("mailto")};
    return kSchemes.contains(scheme, Qt::CaseInsensitive);
}

// "scheme:" with a scheme of two or more characters; a lone letter is no scheme here.
bool hasScheme(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    // Below 2 covers no colon (-1), a leading colon (0) and one character before the colon (1), so
    // "C:\page.html" counts as a path.
    if (colon < 2 || !text.at(0).isLetter())
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!c.isLetterOrNumber() && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

QUrl addressFor(const StrStoreW &trimmed, uint32_t flags)
{
    const QString text = toQString(trimmed);
    const bool fileAddress = compareNoCaseN(trimmed.getString(), kFileScheme, 7) == 0;
    if (fileAddress || (!(flags & kOpenLocalFile) && hasScheme(text)))
        return QUrl(text, QUrl::TolerantMode);
    // A path: made absolute and encoded by Qt, so '#', '?' and '%' stay part of the name.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

void showOpenFailure(const char16_t *text)
{
    StrStoreW message(u"The operating system was unable to open the document \"");
    message.append(text);
    message.append(u"\". If this document is a URL or HTML document, then you may need an "
                   u"installed web browser and/or an active Internet connection to view it. "
                   u"Otherwise, you may need to tell Windows to associate a program with the "
                   u"file extension of the document.");
    FallbackMessageBox(nullptr, message.getString(), u"Error: Could Not Open Document",
                       MB_SETFOREGROUND | MB_ICONERROR, nullptr, nullptr);
}

QWidget *applicationWindow()
{
    MainWindowServices *services = mainWindowServices();
    return services ? services->window() : nullptr;
}

// A topic names a page of the documentation folder only when it is a plain file name.
bool isPlainPageName(const char16_t *topic)
{
    // With no leading dot here and no slash in the set below, the name stays directly inside the
    // documentation folder; "../x" fails on its first character.
    if (!topic || topic[0] == u'.' || textLength(topic) > 120)
        return false;
    for (const char16_t *c = topic; *c; ++c) {
        const bool plain = (*c >= u'a' && *c <= u'z') || (*c >= u'A' && *c <= u'Z') ||
                           (*c >= u'0' && *c <= u'9') || *c == u'-' || *c == u'_' || *c == u'.';
        if (!plain)
            return false;
    }
    return true;
}

// The documentation folder's page for the topic; empty when there is none.
QString localHelpPage(const char16_t *topic)
{
    if (!prg || !prg->runtime || prg->runtime->documentationFolder.isEmpty() ||
        !isPlainPageName(topic))
        return {};
    const QDir folder(toQString(prg->runtime->documentationFolder));
    const QString name = toQString(topic);
    // The first existing file wins: "intro" is tried as "intro.html", then "intro.htm", while
    // "intro.htm" is tried as it stands before "intro.htm.html" and "intro.htm.htm".
    QStringList candidates;
    if (name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
        name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
        candidates << name;
    candidates << name + QStringLiteral(".html") << name + QStringLiteral(".htm");
    for (const QString &candidate : candidates) {
        const QFileInfo page(folder.filePath(candidate));
        if (page.isFile())
            return page.absoluteFilePath();
    }
    return {};
}

// The library shows the page itself while it is loaded.
bool openThroughLibrary(const StrStoreW &address)
{
    // The result of the call below is dropped, so true means that the library was asked, not that
    // a page appeared.
    if (!vyxFn.VyxDisplayHelp || !vyxFn.VyxDisplayHelpW)
        return false;
    (void)vyxFn.VyxDisplayHelpW(reinterpret_cast<intptr_t>(applicationWindow()),
                                vyx::kHelpOpenAddress, address.getString(), 0);
    return true;
}

void openMakerPage(const StrStoreW &address)
{
    if (openThroughLibrary(address))
        return;
    (void)OpenDocument(applicationWindow(), address.getString(), 0);
}

} // namespace

bool OpenDocument(QWidget *window, const char16_t *text, uint32_t flags)
{
    (void)window; // the failure box has no owner
    // Null or empty text fails without a box. Text made of blanks gets past this test, becomes an
    // invalid QUrl below and does show the box.
    if (!text || !*text)
        return false;
    StrStoreW trimmed(text);
    trimmed.trim(StrStoreW::kTrimBoth);
    const QUrl address = trimmed.isEmpty() ? QUrl() : addressFor(trimmed, flags);
    if (address.isValid() && isOpenableScheme(address.scheme()) &&
        desktopLauncher().openUrl(address))
        return true;
    showOpenFailure(text);
    return false;
}

StrStoreW makerWebSite()
{
    StrStoreW site(kMakerWebSite);
    if (prg != nullptr && prg->interfaceSettings != nullptr &&
        !prg->interfaceSettings->MakerWebSite.isEmpty())
        site = prg->interfaceSettings->MakerWebSite;
    // Callers append paths that start with "/", so a slash left at the end would be doubled.
    while (site.getLength() > 1 && site.view().back() == u'/')
        site.removeLast(1);
    return site;
}

int OpenHelpPage(int id, const char16_t *topic)
{
    if (id < 0 || !topic || !*topic)
        return 0;
    const QString page = localHelpPage(topic);
    if (!page.isEmpty()) {
        (void)OpenDocument(applicationWindow(), toStrStoreW(page).getString(), kOpenLocalFile);
        // Also 1 when OpenDocument failed, as its result is dropped and it has shown its own box.
        return 1;
    }
    StrStoreW address = makerWebSite();
    address.append(u"/help.php?m=");
    address.appendInt(id);
    address.append(u"&h=");
    StrStoreW encoded;
    // Encoding keeps a character such as "&" in the topic from starting a new parameter. With id
    // 12 and topic "links" the query begins "m=12&h=links&v=".
    encoded.urlEncode(topic, 0);
    address.append(encoded);
    address.append(u"&v=");
    encoded.urlEncode(kHelpVersionText, 0);
    address.append(encoded);
    openMakerPage(address);
    return 1;
}

void OpenAskQuestionPage()
{
    StrStoreW address = makerWebSite();
    // The s value is written here in encoded form already; the version text still contains a space
    // and is encoded below.
    address.append(u"/kelvarn/webemailform.php?s=Ask+a+Question&v=");
    StrStoreW encoded;
    encoded.urlEncode(kHelpVersionText, 0);
    address.append(encoded);
    openMakerPage(address);
}
