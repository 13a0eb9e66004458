#include "appfakes/recordingservices.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/targetorder.h"
#include "batchjob/wizardoptions.h"
#include "app/settings/batchwizclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// Every selector that gives a text for the screen, a report or a log. 0x200 gives the stored
// password and 0x800 the limit-to text back to the properties dialog that edits them.
constexpr uint32_t kShownSelectors[] = {
    Target::kTextTargetColumn, Target::kTextProc,          Target::kTextFlags,
    Target::kTextResults,      Target::kTextDisplayName,   Target::kTextSortKey,
    Target::kTextFullTarget,   Target::kTextUserAgent,     Target::kTextUserName,
    Target::kTextDiagnostic,   Target::kTextAcceptLanguage};

std::vector<std::u16string> everyShownText(Target &target)
{
    std::vector<std::u16string> texts;
    StrStoreW out;
    for (uint32_t selector : kShownSelectors) {
        target.getStringAux(out, selector);
        texts.emplace_back(out.view());
    }
    target.getDisplayName(out);
    texts.emplace_back(out.view());
    target.getFlagsText(out);
    texts.emplace_back(out.view());
    return texts;
}

std::unique_ptr<Target> make(const std::u16string &text, uint32_t kind)
{
    return std::unique_ptr<Target>(
        Job::createTarget(nullptr, text.c_str(), nullptr, kind | Job::kTargetNoDisplayData));
}

} // namespace

// A password written inside an address or stored with a target's request must never show.
TEST(TargetTexts, PasswordsNeverShow)
{
    RecordingBatchJob log;
    auto *job = reinterpret_cast<Job *>(0x2000);
    std::unique_ptr<Target> target(
        Job::createTarget(job, u"https://ann:s3cret-word@example.com/dir/page.html?q=1", nullptr,
                          Job::kTargetUrl | Job::kTargetNoDisplayData));
    target->setString(u"ann", Target::kStringUserName);
    target->setString(u"st0red-pass", Target::kStringPassword);
    target->setValue(nullptr, 1, Target::kValueCredentials);
    target->errors = 1;
    target->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo);

    std::unique_ptr<Target> child(
        Job::createTarget(job, u"https://ann:s3cret-word@example.com/dir/", target.get(),
                          Job::kTargetFollowedLink | Job::kTargetNoDisplayData));
    std::vector<std::u16string> texts = everyShownText(*target);
    for (const std::u16string &text : everyShownText(*child))
        texts.push_back(text);
    StrStoreW parentInfo(u"Download failed.");
    child->appendParentInfo(parentInfo);
    texts.emplace_back(parentInfo.view());
    StrStoreW out;
    EXPECT_THROW(target->getStringAux(out, Target::kTextRefused), Exception);
    ASSERT_EQ(log.calls.size(), 1u);
    texts.emplace_back(log.calls[0].begin(), log.calls[0].end());

    for (const std::u16string &text : texts) {
        EXPECT_EQ(text.find(u"s3cret-word"), std::u16string::npos)
            << std::string(text.begin(), text.end());
        EXPECT_EQ(text.find(u"st0red-pass"), std::u16string::npos)
            << std::string(text.begin(), text.end());
    }
    EXPECT_EQ(texts[4], u"https://ann:***@example.com/dir/page.html?q=1");
    EXPECT_NE(parentInfo.view().find(u"The parent target is \"https://ann:***@example.com/"),
              std::u16string_view::npos);
    // The request itself keeps what it needs.
    EXPECT_EQ(target->getEffectiveTarget().view(),
              u"https://ann:s3cret-word@example.com/dir/page.html?q=1");
    target->getStringAux(out, Target::kTextPassword);
    EXPECT_EQ(out.view(), u"st0red-pass");
}

TEST(TargetTexts, ExceptionIsLoggedWithTheJobAndPassedOn)
{
    RecordingBatchJob log;
    auto *job = reinterpret_cast<Job *>(0x2000);
    Target withJob(job);
    Target withoutJob(nullptr);
    StrStoreW out;
    EXPECT_THROW(withoutJob.getStringAux(out, Target::kTextRefused), Exception);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_THROW(withJob.getStringAux(out, Target::kTextRefused), Exception);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_NE(log.calls[0].find("2011032407 in getStringAux(): jobconfig: ptr:8192. Exception: "
                                "2012091000. Please report this to support@brindlecote.com."),
              std::string::npos)
        << log.calls[0];
}

TEST(TargetTexts, HugeAndBrokenTexts)
{
    std::u16string longPath = u"/site/";
    longPath.append(100000, u'a');
    std::u16string longUrl = u"http://example.com/" + std::u16string(100000, u'b');
    std::u16string broken = u"/site/\xd800x/\xdc00.html"; // unpaired surrogates
    std::u16string brokenUrl = u"http://example.com/\xdbff";
    struct Case
    {
        std::u16string text;
        uint32_t kind;
    };
    const Case cases[] = {
        {longPath, Job::kTargetFileOrFolder},
        {longUrl, Job::kTargetUrl},
        {broken, Job::kTargetFileOrFolder},
        {brokenUrl, Job::kTargetUrl},
        {u"", Job::kTargetFileOrFolder},
        {u"", Job::kTargetUrl},
        {u"relative/page.html", Job::kTargetFileOrFolder},
    };
    std::vector<std::unique_ptr<Target>> targets;
    for (const Case &c : cases) {
        auto target = make(c.text, c.kind);
        ASSERT_NE(target, nullptr);
        target->errors = 0;
        for (const std::u16string &text : everyShownText(*target))
            EXPECT_LE(text.size(), c.text.size() + 60);
        StrStoreW base;
        target->getBaseLocation(base, nullptr);
        target->setFlagBits(Target::kFollowLinks, true, Target::kFillLimitTo);
        std::unique_ptr<Target> copy(
            Target::clone(target.get(), Target::kCloneNormaliseUrl | Target::kCloneNoDisplayData));
        EXPECT_EQ(compare(*copy, *copy, 0), 0);
        targets.push_back(std::move(target));
    }
    EXPECT_TRUE(targets[0]->isFile()); // too long a name for a folder
    StrStoreW column;
    targets[1]->getStringAux(column, Target::kTextTargetColumn);
    EXPECT_EQ(column.getLength(), 80u);
    std::vector<Target *> order;
    for (auto &target : targets)
        order.push_back(target.get());
    for (uint32_t state : {kSortTarget, kSortProc, kSortFlags, kSortResults, kSortFullTarget})
        sortTargets(order, state | kSortAscending);
    EXPECT_EQ(order.size(), targets.size());
}

TEST(TargetTexts, ListSelectorWithoutListOptions)
{
    batchwizclass options;
    EXPECT_THROW(getOptionString(options, nullptr, kOptionListExcludeStrings), Exception);
    EXPECT_EQ(getOptionString(options, nullptr, kOptionFooterFile | kOptionListOverride).view(),
              u"");
}
