/*
 * Exercises what a start needs before the main window: the cached answer on HTTPS, the shared TLS
 * context and the splash window. The tests work through free functions whose state outlives one
 * call, so each test that changes such state undoes it: the function table is copied and put back,
 * the HTTPS answer is reset, an open splash is closed. The splash tests first build a prgclass,
 * because the splash option sits in its settings, then show the window, feed it status steps and
 * read its labels and pixels.
 */
#include "app/startup/startupservices.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/splashform.h"
#include "app/productinfo.h"
#include "app/qstringadapter.h"
#include "appfakes/recordinglauncher.h"

#include <QBackingStore>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {
// A free function has no captured state, so the call count of answerNoHttps() lives here; the test
// sets it to zero before counting.
int g_asked = 0;
int32_t answerNoHttps(int32_t)
{
    ++g_asked;
    return 0;
}

// The splash window a start shows, with its option on; null when none is shown.
TSplashForm *shownSplash(prgclass &root)
{
    root.interfaceSettings->Flags5 |= 0x100u;
    ShowSplashWindow();
    return splashWindow();
}

} // namespace

TEST(StartupServices, HttpsAnswerIsAskedOnceAndOnlyOfALoadedLibrary)
{
    // The whole table is copied because it is global: later tests in this process need the real
    // entry back.
    const ValidatorFunctions saved = vyxFn;
    // An answer kept by an earlier test would be returned without asking the table at all.
    resetHttpsAvailability();
    vyxFn.VyxGetInteger3EZ = nullptr;
    EXPECT_FALSE(IsHttpsAvailable()); // no library yet: nothing is kept
    vyxFn.VyxGetInteger3EZ = answerNoHttps;
    g_asked = 0;
    EXPECT_FALSE(IsHttpsAvailable());
    EXPECT_FALSE(IsHttpsAvailable());
    // Two questions and one call: a zero answer is kept too, not just a positive one.
    EXPECT_EQ(g_asked, 1);
    vyxFn = saved;
    resetHttpsAvailability();
}

TEST(StartupServices, SharedTlsContextIsOneObject)
{
    EXPECT_NE(GetSharedSslContext(), nullptr);
    EXPECT_EQ(GetSharedSslContext(), GetSharedSslContext());
}

TEST(StartupServices, SplashWindowFollowsItsOptionAndShowsEachStep)
{
    prgclass root;
    root.interfaceSettings->Flags5 &= ~0x100u;
    ShowSplashWindow();
    EXPECT_EQ(splashWindow(), nullptr) << "the option is off";

    TSplashForm *splash = shownSplash(root);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Tessaline Professional v15.0401"));
    EXPECT_EQ(splash->LoadingLabel->text(),
              QStringLiteral("Loading Tessaline Professional v15.0401"));
    EXPECT_EQ(splash->StatusLabel->text(), QStringLiteral("Loading..."));
    EXPECT_FALSE(splash->Copyright->text().isEmpty());
    ShowStartupStatus(u"Reading registry...", 0);
    EXPECT_EQ(splash->StatusLabel->text(), QStringLiteral("Reading registry..."));
    splash->FormMouseMove(Qt::NoButton); // no button held: nothing to drag
    CloseSplashWindow();
    EXPECT_EQ(splashWindow(), nullptr);
}

// Each step paints only the status line into the window's store; what the store holds must still
// be the whole window as it looks now, whatever the text before it was.
TEST(StartupServices, SplashHoldsTheWholeWindowAfterEachStatusStep)
{
    prgclass root;
    TSplashForm *splash = shownSplash(root);
    ASSERT_NE(splash, nullptr);
    // A store that is no QImage gives a null image, which the ASSERT below catches. The copy is
    // cut to the window's rectangle and converted, so that size and pixel format match the fresh
    // drawing.
    const auto stored = [splash] {
        auto *image = dynamic_cast<QImage *>(splash->backingStore()->paintDevice());
        return image != nullptr ? image->copy(splash->rect()).convertToFormat(QImage::Format_RGB32)
                                : QImage();
    };
    // grab() renders the widgets anew and does not read the store, so pixels left over from an
    // earlier step show up as a difference.
    const auto drawnAfresh = [splash] {
        return splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    ASSERT_FALSE(stored().isNull());
    EXPECT_TRUE(stored() == drawnAfresh()) << "first showing";
    // A long text is followed by a short one, and a text by an empty one: remains of the earlier
    // line would stay visible if it were not cleared first.
    const char16_t *const steps[] = {
        u"Initializing editors and other controls, a status line longer than most...",
        u"OK",
        u"Initializing syntax parsers...",
        u"",
    };
    for (const char16_t *text : steps) {
        ShowStartupStatus(text, 0);
        EXPECT_EQ(splash->StatusLabel->text(), QString::fromUtf16(text));
        EXPECT_TRUE(stored() == drawnAfresh()) << QString::fromUtf16(text).toStdString();
    }
    splash->hide(); // a hidden splash comes back whole with the next step
    ShowStartupStatus(u"Updating menus...", 0);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(stored() == drawnAfresh()) << "shown again";
    CloseSplashWindow();
}

// The lines are placed without a layout: each must still show whole, one under the other,
// in its own font; and the address is a live link.
TEST(StartupServices, SplashShowsEveryLineWholeAndOpensTheMakersSite)
{
    prgclass root;
    TSplashForm *splash = shownSplash(root);
    ASSERT_NE(splash, nullptr);
    // The first row the next label may use. QRect::bottom() is the last row inside, so a label at
    // top 10 with height 20 ends at 29 and the next may start at 30.
    int below = 0;
    for (QLabel *label :
         {splash->LoadingLabel, splash->Copyright, splash->VyxHomeLinkLabel, splash->StatusLabel}) {
        const QRect place = label->geometry();
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(splash->rect().contains(place));
        EXPECT_GE(place.top(), below);
        EXPECT_GE(place.height(), QFontMetricsF(label->font()).height());
        EXPECT_GE(place.width(), label->sizeHint().width()) << "a line cut short";
        below = place.bottom() + 1;
    }
    EXPECT_TRUE(splash->LoadingLabel->font().bold());
    EXPECT_TRUE(splash->VyxHomeLinkLabel->font().underline());

    RecordingLauncher launcher;
    QLabel *link = splash->VyxHomeLinkLabel;
    // Sends both halves of a click straight to the label. On release no button is held any more,
    // so the set of held buttons is empty there.
    const auto click = [link](Qt::MouseButton button) {
        const QPointF at(4, 4);
        QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), button, button, {});
        QApplication::sendEvent(link, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), button, {}, {});
        QApplication::sendEvent(link, &release);
    };
    click(Qt::RightButton);
    EXPECT_TRUE(launcher.opened.empty()) << "only the left button follows the link";
    click(Qt::LeftButton);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened.front(), QUrl(toQString(kMakerWebServer)));
    CloseSplashWindow();
}
