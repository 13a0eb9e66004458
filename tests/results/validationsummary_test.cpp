/*
 * Checks the summary sentence made from four validation counts, row by row: each noun is singular
 * for exactly 1 and plural for the 0, 2, 12 and -1 tried here.
 */
#include "results/validatecommands.h"

#include <gtest/gtest.h>

TEST(ValidationSummary, CountsWithTheirNounsPluralUnlessOne)
{
    struct Case
    {
        ValidationCounts counts;
        std::u16string_view text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, u"0 errors, 0 warnings, 0 messages, 0 comments."},
        {{1, 1, 1, 1}, u"1 error, 1 warning, 1 message, 1 comment."},
        {{2, 1, 12, 0}, u"2 errors, 1 warning, 12 messages, 0 comments."},
        {{-1, 0, 0, 0}, u"-1 errors, 0 warnings, 0 messages, 0 comments."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validationSummaryText(c.counts), c.text);
}
