#include "app/startup/startupservices.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/splashform.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {
int g_asked = 0;
int32_t answerNoHttps(int32_t)
{
    ++g_asked;
    return 0;
}
} // namespace

TEST(StartupServices, HttpsAnswerIsAskedOnceAndOnlyOfALoadedLibrary)
{
    const ValidatorFunctions saved = vyxFn;
    resetHttpsAvailability();
    vyxFn.VyxGetInteger3EZ = nullptr;
    EXPECT_FALSE(IsHttpsAvailable()); // no library yet: nothing is kept
    vyxFn.VyxGetInteger3EZ = answerNoHttps;
    g_asked = 0;
    EXPECT_FALSE(IsHttpsAvailable());
    EXPECT_FALSE(IsHttpsAvailable());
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

    root.interfaceSettings->Flags5 |= 0x100u;
    ShowSplashWindow();
    TSplashForm *splash = splashWindow();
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
