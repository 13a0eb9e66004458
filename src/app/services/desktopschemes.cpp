#include "app/services/desktopschemes.h"

#include "app/services/desktoplauncher.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The schemes a page may register a handler for in a browser: those a page links to for a
// program of the desktop.
constexpr const char *kSchemes[] = {
    "bitcoin", "ftp",    "ftps", "geo",  "im",   "irc",         "ircs", "magnet",
    "mailto",  "matrix", "mms",  "news", "nntp", "openpgp4fpr", "sftp", "sip",
    "sms",     "smsto",  "ssh",  "tel",  "urn",  "webcal",      "wtai", "xmpp",
};

} // namespace

DesktopSchemeRoute::DesktopSchemeRoute()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

DesktopSchemeRoute::~DesktopSchemeRoute()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void DesktopSchemeRoute::open(const QUrl &url)
{
    (void)desktopLauncher().openUrl(url);
}
