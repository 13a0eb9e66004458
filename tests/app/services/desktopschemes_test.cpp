#include "app/services/desktopschemes.h"

#include "support/changedfilelimit.h"
#include "support/recordingopener.h"

#include <QDesktopServices>
#include <QUrl>

#include <gtest/gtest.h>

// The browser engine opens a clicked mailto: or tel: link with QDesktopServices, whose opener
// got the open-file limit the engine had raised for itself.
TEST(DesktopSchemeRoute, LinksOutsideTheWebGoThroughTheDesktopLauncher)
{
    const QStringList addresses = {QStringLiteral("mailto:someone@example.com?subject=a%20b"),
                                   QStringLiteral("tel:+15550100"),
                                   QStringLiteral("magnet:?xt=urn:btih:c12fe1")};
    RecordingOpener opener;
    const DesktopSchemeRoute route;
    const ChangedFileLimit limit;
    ASSERT_NE(limit.changed(), limit.started());
    std::string each;
    QStringList expected;
    for (const QString &address : addresses) {
        EXPECT_TRUE(QDesktopServices::openUrl(QUrl(address))) << address.toStdString();
        each += limit.started();
        // Each start is detached: the next waits until this one has written, or two race.
        expected << address;
        EXPECT_EQ(opener.openedOnce(expected.size()), expected);
    }
    EXPECT_EQ(opener.limits().join(u'\n').toStdString() + "\n", each);
}
