#include "batchjob/batchwizardjobclass.h"
#include "batchwizard/batchprogresslog.h"
#include "batchwizard/progresstexts.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Job = BatchWizardJobClass;

class ProgressLog : public testing::Test
{
protected:
    std::vector<QString> lines()
    {
        std::vector<QString> texts;
        for (int i = 0; i < log.lineCount(); ++i)
            texts.push_back(log.lineText(i));
        return texts;
    }
    void add(const char16_t *text, uint32_t flags, Job *job = nullptr)
    {
        log.addLine(text, flags, job, [this](const QString &shown) { status = shown; });
    }

    QsciScintilla view;
    BatchProgressLog log{view};
    QString status;
};

} // namespace

TEST_F(ProgressLog, PercentLinesReplaceEachOther)
{
    add(u"Starting.", Job::kLinePlain);
    add(u"Overall: 10% complete", Job::kLineProgress);
    add(u"", Job::kLinePlain);
    // The empty line between does not stop the replacement; case does not matter.
    add(u"Overall: 20% Complete", Job::kLineProgress);
    EXPECT_EQ(lines(), (std::vector<QString>{QStringLiteral("Starting."),
                                             QStringLiteral("Overall: 20% Complete"),
                                             QString()}));
    // After an ordinary line a progress line is appended.
    add(u"Validating a.html", Job::kLinePlain);
    add(u"Overall: 30% complete", Job::kLineProgress);
    EXPECT_EQ(lines().back(), QStringLiteral("Overall: 30% complete"));
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(ProgressLog, FlagsOfOneLine)
{
    add(nullptr, Job::kLinePlain);
    add(u"hidden", Job::kLineSuppressed);
    add(u"from a hook", Job::kLineScript | Job::kLineStatus);
    add(u"bad", Job::kLineError);
    add(u"note", Job::kLineNotice);
    EXPECT_EQ(lines(), (std::vector<QString>{QStringLiteral("No message."),
                                             QStringLiteral("User: from a hook"),
                                             QStringLiteral("bad"), QStringLiteral("note")}));
    EXPECT_EQ(status, QStringLiteral("User: from a hook"));
    EXPECT_EQ(log.markOf(0), 0);
    EXPECT_EQ(log.markOf(2), BatchProgressLog::kMarkError);
    EXPECT_EQ(log.markOf(3), BatchProgressLog::kMarkNotice);
}

TEST_F(ProgressLog, ImportantLinesReachTheJob)
{
    Job job;
    add(u"first error", Job::kLineError, &job);
    add(u"a notice", Job::kLineImportant, &job);
    add(u"not collected", Job::kLineError | Job::kLineNotCollected, &job);
    add(u"plain", Job::kLinePlain, &job);
    ASSERT_EQ(job.importantTexts.getInArray(), 2u);
    EXPECT_EQ(job.importantTexts.entry(0)->text().view(), u"first error");
    EXPECT_EQ(job.importantErrors, 1);
}

TEST_F(ProgressLog, CapDropsTheOldestThousand)
{
    for (int i = 0; i < 11001; ++i)
        add(std::u16string(u"line " + QString::number(i).toStdU16String()).c_str(),
            Job::kLinePlain | Job::kLineHandedOver);
    log.endHandOver();
    EXPECT_EQ(log.lineCount(), 10002);
    EXPECT_EQ(log.lineText(0), QStringLiteral("line 1000"));
    EXPECT_EQ(log.lineText(10001), QStringLiteral("Deleted first 1000 lines of progress history."));

    // 200,000 lines in hand-overs of 30, gathered between flushes, stay below the cap.
    for (int round = 0; round < 200000 / 30; ++round) {
        for (int i = 0; i < 30; ++i)
            add(u"x", Job::kLinePlain | Job::kLineHandedOver);
        log.endHandOver();
        if (round % 1000 == 0) {
            ASSERT_LE(log.lineCount(), BatchProgressLog::kMaxLines);
        }
    }
    EXPECT_LE(log.lineCount(), BatchProgressLog::kMaxLines);
    log.clear();
    EXPECT_EQ(log.lineCount(), 1);
    EXPECT_EQ(log.lineText(0), QString());
}

TEST(ProgressTexts, BarValuesAndTitles)
{
    EXPECT_EQ(progressBarValue(40, 7, 0x1), 0);
    EXPECT_EQ(progressBarValue(40, 7, 0x2), 47);
    EXPECT_EQ(progressBarValue(40, 7, 0x4), 7);
    EXPECT_EQ(progressBarValue(40, 7, 0x8), 100);
    EXPECT_EQ(progressBarValue(40, 7, 0x10), -1);
    EXPECT_EQ(overallProgressTitle(0), u"Overall: 0% Complete");
    EXPECT_EQ(overallCountsTitle(40, 4, 10), u"Overall: 40% [4<>10]");
    EXPECT_EQ(reportPagesTitle(1, 3), u"Report Pages: 33% [1<>3]");
    EXPECT_EQ(reportPagesTitle(1, 0), u"");
    EXPECT_EQ(linkCheckTitle(1, 4), u"Links: 25% [1<>4]");
    EXPECT_EQ(linkCheckTitle(-1, 4), u"");
    EXPECT_EQ(linkCheckTitle(2000000000, 2000000000), u"Links: 100% [2000000000<>2000000000]");
}
