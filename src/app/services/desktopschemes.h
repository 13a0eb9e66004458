#pragma once

#include <QObject>

class QUrl;

// While it lives, Qt's QDesktopServices::openUrl hands addresses of the schemes pages link to
// outside the web (mailto:, tel:, magnet: and the others browsers let pages register) to the
// desktop launcher. The browser engine opens a clicked link of such a scheme through Qt's own
// opener, which would give the mail program the open-file limit the engine raised for itself.
class DesktopSchemeRoute : public QObject
{
    Q_OBJECT

public:
    DesktopSchemeRoute();
    ~DesktopSchemeRoute() override;
    DesktopSchemeRoute(const DesktopSchemeRoute &) = delete;
    DesktopSchemeRoute &operator=(const DesktopSchemeRoute &) = delete;

    Q_INVOKABLE void open(const QUrl &url);
};
