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

DesktopSchemeRoute *s_live = nullptr; // the route that lives, if any

} // namespace

DesktopSchemeRoute::DesktopSchemeRoute()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    s_live = this;
}

DesktopSchemeRoute::~DesktopSchemeRoute()
{
    if (s_live == this)
        s_live = nullptr;
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    for (const QString &scheme : std::as_const(m_added))
        QDesktopServices::unsetUrlHandler(scheme);
}

void DesktopSchemeRoute::add(const QString &scheme)
{
    if (s_live == nullptr || scheme.isEmpty() || s_live->m_added.contains(scheme))
        return;
    s_live->m_added.append(scheme);
    QDesktopServices::setUrlHandler(scheme, s_live, "open");
}

void DesktopSchemeRoute::open(const QUrl &url)
{
    (void)desktopLauncher().openUrl(url);
}
