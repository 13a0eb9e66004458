#pragma once

#include <QObject>
#include <QStringList>

class QUrl;

// While it lives, Qt's QDesktopServices::openUrl hands addresses of the schemes pages link to
// outside the web (mailto:, tel:, magnet: and the others browsers let pages register, and any
// scheme added since) to the desktop launcher. The browser engine opens a clicked link of a
// scheme it does not show itself through Qt's own opener, which would give the program that
// opens it the engine's descriptors and the open-file limit the engine raised for itself.
class DesktopSchemeRoute : public QObject
{
    Q_OBJECT

public:
    DesktopSchemeRoute();
    ~DesktopSchemeRoute() override;
    DesktopSchemeRoute(const DesktopSchemeRoute &) = delete;
    DesktopSchemeRoute &operator=(const DesktopSchemeRoute &) = delete;

    // Routes the scheme's addresses too, while a route lives (nothing when none does). The
    // interface thread.
    static void add(const QString &scheme);

    Q_INVOKABLE void open(const QUrl &url);

private:
    QStringList m_added; // besides the usual schemes
};
