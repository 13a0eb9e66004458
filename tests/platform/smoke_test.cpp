/*
 * Pins the code page number that ansiCodePage() reports to 1252.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, AnsiIsWindows1252)
{
    EXPECT_EQ(ansiCodePage(), 1252u);
}
