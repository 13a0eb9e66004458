#include "batchjob/batchhost.h"

#include "support/changedfilelimit.h"
#include "support/recordingopener.h"

#include <gtest/gtest.h>

// The report's opener is started by the batch program, which may have raised its own soft
// open-file limit since it started (the editor's browser engine does): it gets the one the
// program started with, and the report's path as one argument.
TEST(HeadlessHost, ReportOpenerGetsTheFileLimitTheProgramStartedWith)
{
    RecordingOpener opener;
    const ChangedFileLimit limit;
    ASSERT_NE(limit.changed(), limit.started());
    HeadlessHost host([](const std::u16string &) {});
    host.setOpensReports(true);
    host.openReport(u"/w/a b;$(x).html");
    EXPECT_EQ(opener.openedOnce(1), QStringList{QStringLiteral("/w/a b;$(x).html")});
    EXPECT_EQ(opener.limits().join(u'\n').toStdString() + "\n", limit.started());
}
