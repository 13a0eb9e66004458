#include "batchjob/batchhost.h"
#include "headlessrun.h"

#include "support/changedfilelimit.h"
#include "support/recordingopener.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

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

// With an empty entry in PATH (":/usr/bin:/bin"), --open ran the xdg-open of the folder the run
// was started in, whoever put it there. A program is looked for in the folders PATH names, and
// an empty entry names none.
TEST(HeadlessHost, TheReportOpenerIsNoProgramOfTheFolderTheRunStartedIn)
{
    TempFolder folder;
    RecordingOpener opener;
    folder.write("site/index.html", "<!DOCTYPE html>\n<html><head><title>i</title></head>"
                                    "<body><p>index</p></body></html>\n");
    std::filesystem::create_directories(folder.file("out"));
    const std::string planted = folder.write(
        "work/xdg-open", "#!/bin/sh\n: > '" + folder.file("planted opener ran") + "'\n");
    ::chmod(planted.c_str(), 0700);
    RunSetting setting;
    setting.launcher = {QStringLiteral("env"), QStringLiteral("-C"), q(folder.file("work"))};
    setting.environment = {{QStringLiteral("PATH"), QStringLiteral(":") + q(opener.folder.path()) +
                                                        QStringLiteral(":/usr/bin:/bin")}};
    const std::string report = folder.file("out/r.html");
    const Finished run =
        runBatch({"-b", q(folder.file("site")), "--no-settings", "--report", q(report), "--open"},
                 folder.file("settings"), setting);
    EXPECT_EQ(opener.openedOnce(1), QStringList{q(report)}) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("planted opener ran"))) << run.output;
}

// A report named with a byte that is not UTF-8 (out/r\xff.html) was written by its bytes and
// handed to the opener as out/r?.html, where another user's page would be shown in its place.
TEST(HeadlessHost, TheReportOpenerGetsTheNameOfTheReportWrittenBytesAndAll)
{
    TempFolder folder;
    RecordingOpener opener;
    folder.write("site/index.html", "<!DOCTYPE html>\n<html><head><title>i</title></head>"
                                    "<body><p>index</p></body></html>\n");
    std::filesystem::create_directories(folder.file("out"));
    const Finished run = runBatch({"-b", q(folder.file("site")), "--no-settings", "--report",
                                   q(folder.file("out/r\\0377.html")), "--open"},
                                  folder.file("settings"), argumentsAsPrintfBytes());
    ASSERT_EQ(opener.openedOnce(1).size(), 1) << run.output;
    EXPECT_EQ(TempFolder::read(opener.folder.file("opened")), folder.file("out/r\xff.html") + "\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/r\xff.html"))) << run.output;
}
