/*
 * Checks how batch targets are ordered: pairwise with compare, as whole lists with sortTargets,
 * and through the sort state that nextSortState derives from a column click. Targets come from a
 * local factory, and the list checks read the resulting order back as plain texts. The pairwise
 * checks look at the sign of the result or its difference from zero, not its size. Two of the
 * tests change their targets step by step, so their statements depend on the order in which they
 * stand.
 */
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetorder.h"
#include "model/fileinfoextraclass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// The caller owns the result: the raw pointer from createTarget goes straight into a unique_ptr.
// kTargetNoDisplayData is added to whatever kind is passed.
std::unique_ptr<Target> make(const char16_t *text, uint32_t kind)
{
    return std::unique_ptr<Target>(
        Job::createTarget(nullptr, text, nullptr, kind | Job::kTargetNoDisplayData));
}

// Reduces a result to -1, 0 or 1, so the table holds for a compare that returns any negative or
// positive number.
int sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Copies the texts in the current order of the pointers, so a whole order can be compared with one
// literal list.
std::vector<std::u16string> texts(const std::vector<Target *> &targets)
{
    std::vector<std::u16string> out;
    for (const Target *target : targets)
        out.emplace_back(target->text.view());
    return out;
}

} // namespace

TEST(TargetOrder, Compare)
{
    struct Case
    {
        const char16_t *a;
        uint32_t kindA;
        const char16_t *b;
        uint32_t kindB;
        uint32_t mode;
        // Sign expected for compare(a, b, mode).
        int expected;
    };
    // Where case counts, upper case sorts first: 'P' is 0x50 and 'p' is 0x70, so Page.html against
    // page.html gives -1.
    const Case cases[] = {
        // URLs first, then folders, then files.
        {u"http://z/", Job::kTargetUrl, u"/a", Job::kTargetFolder, 0, -1},
        {u"/a", Job::kTargetFolder, u"/a/a.html", Job::kTargetFile, 0, -1},
        // A file in folder /b comes before one in /c whatever the names.
        {u"/b/zzz.html", Job::kTargetFile, u"/c/aaa.html", Job::kTargetFile, 0, -1},
        // Two names that differ in case are two files.
        {u"/b/Page.html", Job::kTargetFile, u"/b/page.html", Job::kTargetFile, 0, -1},
        {u"/B/page.html", Job::kTargetFile, u"/b/page.html", Job::kTargetFile, 0, -1},
        {u"/b/page.html", Job::kTargetFile, u"/b/page.html", Job::kTargetFile, 0, 0},
        // Scheme and host without case, the path with case unless mode 1.
        {u"HTTP://Example.COM/a", Job::kTargetUrl, u"http://example.com/a", Job::kTargetUrl, 0, 0},
        {u"http://example.com/A", Job::kTargetUrl, u"http://example.com/a", Job::kTargetUrl, 0, -1},
        {u"http://example.com/A", Job::kTargetUrl, u"http://example.com/a", Job::kTargetUrl, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::u16string(c.a).size());
        auto a = make(c.a, c.kindA);
        auto b = make(c.b, c.kindB);
        EXPECT_EQ(sign(compare(*a, *b, c.mode)), c.expected);
        // Swapping the operands must negate the sign, with 0 staying 0; a sort needs this symmetry
        // to give a consistent order.
        EXPECT_EQ(sign(compare(*b, *a, c.mode)), -c.expected);
    }
}

TEST(TargetOrder, SameAddressDiffersByRequest)
{
    auto a = make(u"http://example.com/", Job::kTargetUrl);
    auto b = make(u"http://example.com/", Job::kTargetUrl);
    EXPECT_EQ(compare(*a, *b, 0), 0);
    b->setString(u"Other agent", Target::kStringUserAgent);
    EXPECT_NE(compare(*a, *b, 0), 0);
    // Makes the agents equal again, so that from here only the user names can separate the two.
    a->setString(u"Other agent", Target::kStringUserAgent);
    a->setString(u"ann", Target::kStringUserName);
    b->setString(u"bob", Target::kStringUserName);
    EXPECT_EQ(compare(*a, *b, 0), 0); // credentials count only when both use them
    // The names already differ, so switching credentials on for both is what turns 0 into a
    // negative result: ann sorts before bob.
    a->setValue(nullptr, 1, Target::kValueCredentials);
    b->setValue(nullptr, 1, Target::kValueCredentials);
    EXPECT_LT(compare(*a, *b, 0), 0);
    // With the names equal again, only the form data is left to decide, and the target without any
    // comes first.
    b->setString(u"ann", Target::kStringUserName);
    b->webRequest->formData = new StrStoreW(u"q=1");
    EXPECT_LT(compare(*a, *b, 0), 0);
}

TEST(TargetOrder, SortStateFollowsColumnClicks)
{
    // Clicking the current column flips only the low bit, 33 to 32 and back. Another column n
    // gives 2 << n, with the low bit set for columns 0 and 2 and clear for 1 and 3: column 2 gives
    // 8 + 1 = 9, column 3 gives 16.
    EXPECT_EQ(nextSortState(33, 4), 32);
    EXPECT_EQ(nextSortState(32, 4), 33);
    EXPECT_EQ(nextSortState(33, 0), 3);
    EXPECT_EQ(nextSortState(3, 1), 4);
    EXPECT_EQ(nextSortState(4, 2), 9);
    EXPECT_EQ(nextSortState(9, 3), 16);
    // A column outside 0 to 4 yields no state at all.
    EXPECT_EQ(nextSortState(33, 5), std::nullopt);
    EXPECT_EQ(nextSortState(33, -1), std::nullopt);
}

TEST(TargetOrder, ColumnSorts)
{
    // Keeps the targets alive and in creation order while the sorts rearrange only the raw
    // pointers, so owned[0] stays two.html throughout.
    std::vector<std::unique_ptr<Target>> owned;
    owned.push_back(make(u"/site/b/two.html", Job::kTargetFile));
    owned.push_back(make(u"/site/a/one.html", Job::kTargetFile));
    owned.push_back(make(u"http://example.com/x.html", Job::kTargetUrl));
    owned.push_back(make(u"/site/a", Job::kTargetFolder));
    owned.push_back(make(u"/site/c/three.html", Job::kTargetFile));
    owned[0]->errors = 5;
    owned[0]->warnings = 0;
    owned[1]->errors = 0;
    owned[1]->warnings = 1;
    // Prepares the last sort, which expects this target in front.
    owned[0]->flags &= ~Target::kProcess;
    std::vector<Target *> targets;
    for (auto &target : owned)
        targets.push_back(target.get());

    sortTargets(targets, kSortFullTarget | kSortAscending);
    EXPECT_EQ(texts(targets), (std::vector<std::u16string>{u"http://example.com/x.html", u"/site/a",
                                                           u"/site/a/one.html", u"/site/b/two.html",
                                                           u"/site/c/three.html"}));
    sortTargets(targets, kSortFullTarget);
    EXPECT_EQ(texts(targets).front(), u"/site/c/three.html");

    // Targets without results come last in both directions.
    sortTargets(targets, kSortResults | kSortAscending);
    // Errors outweigh warnings: 0 errors with 1 warning ranks below 5 errors with none.
    EXPECT_EQ(texts(targets)[0], u"/site/a/one.html");
    EXPECT_EQ(texts(targets)[1], u"/site/b/two.html");
    sortTargets(targets, kSortResults);
    EXPECT_EQ(texts(targets)[0], u"/site/b/two.html");
    EXPECT_EQ(texts(targets)[1], u"/site/a/one.html");

    // The Target column ranks kinds first, then the captions.
    sortTargets(targets, kSortTarget | kSortAscending);
    // Files follow their names here, not their paths: three.html precedes two.html although
    // /site/c sorts after /site/b in the full order above.
    EXPECT_EQ(texts(targets), (std::vector<std::u16string>{
                                  u"http://example.com/x.html", u"/site/a", u"/site/a/one.html",
                                  u"/site/c/three.html", u"/site/b/two.html"}));

    sortTargets(targets, kSortProc | kSortAscending);
    EXPECT_EQ(texts(targets).front(), u"/site/b/two.html"); // "No" before "Yes"
}
