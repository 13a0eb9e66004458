#include "batchrunfixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST_F(BatchRun, AHugeFolderStopsAtTheTargetLimitWithOneNotice)
{
    const std::string huge = m_folder.file("huge");
    ASSERT_EQ(::mkdir(huge.c_str(), 0700), 0);
    for (int i = 0; i < 100000; ++i) {
        const std::string name = huge + "/p" + std::to_string(i) + ".html";
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    Job::TargetList list;
    addFolder(list, huge);
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    BatchRunControl control(host);
    BatchRunControl::Request request;
    request.windowTargets = &list;
    request.workers = 2;
    // Only the expansion is under test: processing a target does nothing.
    request.processTarget = [](Job &, Target &) {};
    ASSERT_TRUE(control.start(std::move(request)));
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    host.finishLog();
    const std::string notice = "No more new targets will be added for processing because maximum "
                               "number of targets (1000) has been reached.";
    // Once as it happens (the end of the run may repeat the important lines).
    const std::vector<std::string> lines = log.lines();
    const int repeat = log.indexOf("-----------");
    const auto end = repeat >= 0 ? lines.begin() + repeat : lines.end();
    EXPECT_EQ(std::count_if(lines.begin(), end,
                            [&](const std::string &line) { return line.find(notice) != std::string::npos; }),
              1);
    // The folder itself does not count toward the limit; the pages left out are counted.
    EXPECT_EQ(control.lastSummary().targets, 1001);
    EXPECT_EQ(control.lastSummary().targetsLeftOut, 99000);
}
