#include "app/startup/startupservices.h"
#include "app/bridge/validatorfunctions.h"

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
