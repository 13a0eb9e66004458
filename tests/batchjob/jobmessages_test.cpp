/*
 * Checks how a batch job queues its message lines and hands them to its host, and how memory
 * figures are read from meminfo text. Most job tests use a HeadlessHost whose callback appends to
 * a vector: they add messages, call flushMessagesLocked(true) and compare the vector with the
 * expected log. CountingHost serves where the moment of a hand-over matters rather than the text.
 * Two tests use threads, one to keep progressLock busy and one to add lines concurrently.
 */
#include "batchjob/batchhost.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/memorycheck.h"
#include "batchjob/progresslog.h"
#include "platform/fileservices.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Job = BatchWizardJobClass;

// Collects what a headless run would write.
struct HeadlessRun
{
    // The callback keeps this, so a copied or moved HeadlessRun would still write to the old
    // object's lines.
    HeadlessRun() : host([this](const std::u16string &line) { lines.push_back(line); }) {}
    // Declared before host and so destroyed after it; the callback has a live vector for as long
    // as host exists.
    std::vector<std::u16string> lines;
    HeadlessHost host;
};

// Counts hand-overs and the lines each carried.
class CountingHost : public BatchHost
{
public:
    void notice(const BatchMessage &) override {}
    bool askYesNo(const BatchMessage &, bool answer) override { return answer; }
    int editTargetProperties(BatchWizTargetClass &) override { return 0; }
    void handOver(BatchWizardJobClass &job) override
    {
        // The count is noted before it is set to zero, so each entry covers just the lines since
        // the previous hand-over: 30, then 1 in the first test.
        handedOver.push_back(job.messageCount.load());
        job.messageCount = 0;
    }
    std::vector<int32_t> handedOver;
};

} // namespace

TEST(JobMessages, ThirtyLinesHandOverAtOnce)
{
    CountingHost host;
    Job job(&host);
    // Twenty-nine lines stay queued, one short of the limit; the thirtieth sets off the hand-over
    // without a flush.
    for (int i = 0; i < 29; ++i)
        job.addMessage(1, u"line", Job::kLinePlain);
    EXPECT_TRUE(host.handedOver.empty());
    EXPECT_EQ(job.messageCount.load(), 29);
    job.addMessage(1, u"line 30", Job::kLinePlain);
    EXPECT_EQ(host.handedOver, std::vector<int32_t>{30});
    // kLineNow does not wait for the limit, so this hand-over carries a single line.
    job.addMessage(1, u"now", Job::kLinePlain | Job::kLineNow);
    EXPECT_EQ(host.handedOver, (std::vector<int32_t>{30, 1}));
    // The records are reused: no more than the largest queue was ever made.
    EXPECT_EQ(job.messages.getInArray(), 30u);
}

TEST(JobMessages, LevelsSuppressionAndTheAbortNotice)
{
    HeadlessRun run;
    Job job(&run.host);
    bool verbose = false;
    // Captured by reference, so the same level 2 that drops "detail" lets "shown" through once
    // verbose is switched on.
    job.verboseOption = [&verbose] { return verbose; };
    job.addMessage(2, u"detail", Job::kLineError);
    job.addMessage(3, u"more detail", Job::kLinePlain);
    job.addMessage(4, u"never", Job::kLinePlain);
    job.addMessage(1, u"hidden", Job::kLineSuppressed);
    // A null text adds no line here, whereas with kLineAbortNotice the job supplies the text
    // itself.
    job.addMessage(1, nullptr, Job::kLinePlain);
    verbose = true;
    job.addMessage(2, u"shown", Job::kLinePlain);
    // Three requests must give one notice, both in the log and among the important texts.
    for (int i = 0; i < 3; ++i)
        job.addMessage(1, nullptr, Job::kLineAbortNotice);
    job.flushMessagesLocked(true);
    EXPECT_EQ(run.lines,
              (std::vector<std::u16string>{
                  u"shown", u"*** Processing aborted due to problem or by user request. ***"}));
    ASSERT_EQ(job.importantTexts.getInArray(), 1u); // the notice is an error; "detail" never came
    EXPECT_EQ(job.importantErrors, 1);
}

TEST(JobMessages, ProgressLinesReplaceEachOther)
{
    HeadlessRun run;
    Job job(&run.host);
    job.addMessage(1, u"Starting.", Job::kLinePlain);
    job.addMessage(1, u"Overall: 10% complete", 0x19);
    job.addMessage(1, u"Overall: 20% complete", 0x19); // replaced in the queue
    job.flushMessagesLocked(true);
    job.addMessage(1, u"", Job::kLinePlain);
    // Takes the place of the 20% line, ahead of the empty line in the expected log; the different
    // case of "COMPLETE" does not prevent it.
    job.addMessage(1, u"Overall: 30% COMPLETE", 0x19); // replaced in the log, past an empty line
    job.addMessage(1, u"say", Job::kLinePlain | Job::kLineScript);
    job.addMessage(1, u"Overall: 40% complete", 0x19); // after an ordinary line: appended
    job.flushMessagesLocked(true);
    // The callback can only append, so the host must hold a progress line back while it may be
    // replaced. Finishing the log lets out what is still held, before the comparison.
    run.host.finishLog();
    EXPECT_EQ(run.lines, (std::vector<std::u16string>{u"Starting.", u"Overall: 30% COMPLETE", u"",
                                                      u"User: say", u"Overall: 40% complete"}));
}

TEST(JobMessages, ImportantMessagesAreRepeated)
{
    HeadlessRun run;
    Job job(&run.host);
    job.addMessage(1, u"first error", Job::kLineError | Job::kLinePlain);
    job.addMessage(1, u"shown, not collected", Job::kLineError | Job::kLineNotCollected);
    // Collected as important but not counted as an error, hence 2 errors out of 3 important
    // messages.
    job.addMessage(1, u"a notice", 0x1401);
    job.addMessage(1, u"second error", Job::kLineError);
    job.flushMessagesLocked(true);
    // Drops the first showing of the messages, so that the comparison covers the repeat alone.
    run.lines.clear();
    job.repeatImportantMessages();
    job.flushMessagesLocked(true);
    EXPECT_EQ(run.lines,
              (std::vector<std::u16string>{
                  u"-----------", u"Error messages: 2 (out of 3 important messages)",
                  u"The following is a repeat of the 3 important messages and errors that were "
                  u"generated:",
                  u"1: first error", u"2: a notice", u"3: second error",
                  u"The above is a repeat of 3 important messages and errors that were generated.",
                  u"-----------"}));
    EXPECT_EQ(job.importantTexts.getInArray(), 3u); // the repeat adds nothing

    HeadlessRun quiet;
    Job none(&quiet.host);
    none.repeatImportantMessages();
    none.flushMessagesLocked(true);
    EXPECT_EQ(quiet.lines[1], u"No important messages or errors were generated for this job.");
}

// A link check that found bad links (exit 1) ended its log saying that no errors were
// generated: the documents' errors and bad links are no messages of the run, and the last
// words say what they are.
TEST(JobMessages, ARunWhoseDocumentsHaveErrorsOrBadLinksNeverEndsSayingThereWereNone)
{
    // A kind with a zero total is left out of the sentence, and singular or plural follows each
    // number: 7 errors in 2 documents, but 1 bad link in 1 document.
    const struct
    {
        int32_t errors, errorDocuments, badLinks, badDocuments;
        const char16_t *found;
    } cases[] = {
        {0, 0, 2, 1, u"2 bad links (in 1 document)"},
        {1, 1, 0, 0, u"1 error (in 1 document)"},
        {7, 2, 1, 1, u"7 errors (in 2 documents) and 1 bad link (in 1 document)"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(testing::Message() << test.errors << " errors, " << test.badLinks << " bad");
        HeadlessRun run;
        Job job(&run.host);
        job.errorTotal = test.errors;
        job.docsWithErrors = test.errorDocuments;
        job.badLinkTotal = test.badLinks;
        job.docsWithBadLinks = test.badDocuments;
        job.repeatImportantMessages();
        job.flushMessagesLocked(true);
        // An assertion, because reading lines[1] with fewer lines would run past the end of the
        // vector.
        ASSERT_EQ(run.lines.size(), 3u);
        EXPECT_EQ(run.lines[1], u"No important messages were generated for this job, but the "
                                u"documents it checked have " +
                                    std::u16string(test.found) + u"; the report lists them.");
    }
}

TEST(JobMessages, RequestsAreDroppedWhileTheLockIsBusy)
{
    Job job;
    std::promise<void> held, release;
    // The lock is held by a second thread because trying a std::mutex that one's own thread holds
    // is undefined, and a recursive one would simply be granted.
    std::thread holder([&] {
        std::lock_guard lock(job.progressLock);
        held.set_value();
        release.get_future().wait();
    });
    // Without this wait the requests could come before the lock is taken and be accepted.
    held.get_future().wait();
    job.requestStatus(4);
    job.requestOverallProgress(50, 4);
    job.requestTitleProgress(1, 2, 3, 0x80);
    // Reached only if the three requests returned without waiting for the lock; a blocking request
    // would hang the test here.
    release.set_value();
    holder.join();
    EXPECT_FALSE(job.statePending);
    EXPECT_FALSE(job.statusPending);
    EXPECT_FALSE(job.progressPending);
    job.requestStatus(4);
    EXPECT_TRUE(job.statePending);
    EXPECT_EQ(job.stateValue, 4);
}

TEST(JobMessages, LinesFromSeveralThreadsAllArrive)
{
    HeadlessRun run;
    Job job(&run.host);
    std::vector<std::thread> threads;
    // t is captured by value, since the loop changes it while the threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&job, t] {
            for (int i = 0; i < 100; ++i) {
                const std::u16string line = u"thread " + std::u16string(1, u'0' + t);
                job.addMessage(1, line.c_str(), Job::kLinePlain);
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    // The joins come first, so no line can arrive after this flush. Only the number is compared,
    // as the order between threads is not fixed.
    job.flushMessagesLocked(true);
    EXPECT_EQ(run.lines.size(), 400u);
}

TEST(MemoryCheck, MemInfoFigures)
{
    const auto figures = parseMemInfo("MemTotal:       16000000 kB\nMemFree:  100 kB\n"
                                      "MemAvailable:    8000000 kB\n");
    ASSERT_TRUE(figures);
    // The text gives kB, the figures are bytes, hence the factor 1024.
    EXPECT_EQ(figures->total, 16000000ull * 1024);
    EXPECT_EQ(figures->available, 8000000ull * 1024);
    EXPECT_FALSE(isMemoryLow(*figures));
    // Available comes first, then total. 60 MiB is nearly 6 % of 1 GiB, so only the fixed limit
    // catches it.
    EXPECT_TRUE(isMemoryLow({60ull << 20, 1ull << 30}));   // under 64 MiB
    // 2 % of 64 GiB is about 1.28 GiB: 100 MiB falls below that though it is over 64 MiB, while
    // the 2 GiB of the next case is enough.
    EXPECT_TRUE(isMemoryLow({100ull << 20, 64ull << 30})); // under 2 % of 64 GiB
    EXPECT_FALSE(isMemoryLow({2ull << 30, 64ull << 30}));
    EXPECT_FALSE(parseMemInfo("MemTotal: 5 kB\n")); // an old kernel: no estimate
    // The name must match from the start of the line; finding "MemAvailable:" inside a longer name
    // would wrongly give a figure.
    EXPECT_FALSE(parseMemInfo("XMemAvailable: 5 kB\nMemTotal: 5 kB\n"));
}

TEST(MemoryCheck, ThisKernelGivesTheFigures)
{
    std::string text;
    int error = 0;
    // Stops here with the error number on failure, as parsing an unread text would only hide the
    // cause.
    ASSERT_TRUE(readWholeFile("/proc/meminfo", text, error)) << error;
    EXPECT_TRUE(parseMemInfo(text));
}
