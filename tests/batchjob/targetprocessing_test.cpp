#include "batchrunfixture.h"

#include "app/bridge/jobinput.h"
#include "batchjob/reportrows.h"
#include "foundation/filestorew.h"
#include "platform/exception.h"

#include <unistd.h>

#include <map>
#include <string>

namespace {

std::string excerpt(const std::u16string &line, int32_t character, int32_t length, int32_t spread)
{
    return utf16ToUtf8(sourceExcerpt(line, character, length, spread));
}

const std::string kOpen = "<span class=\"docsourcehighlight htmlsourcehighlight\">";
const std::string kClose = "</span>";

// The errors and warnings of a file validated in memory, decoded by its declared charset as a
// page the editor has open is: the reference for the batch run's counts.
std::pair<int32_t, int32_t> referenceCounts(const std::string &bytes, int32_t config)
{
    const int32_t job = vyxFn.VyxGetNewHandle(vyx::kHandleJob);
    vyxFn.VyxSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
    FeedBytesToJob(bytes.data(), static_cast<int64_t>(bytes.size()), job, nullptr, 1024);
    const int32_t result = vyxFn.VyxRunJob(0, config, job, 0);
    std::pair<int32_t, int32_t> counts{-1, -1};
    if (result >= 0) {
        counts = {vyxFn.VyxGetIntegerEZ(result, vyx::kResultErrors),
                  vyxFn.VyxGetIntegerEZ(result, vyx::kResultWarnings)};
        vyxFn.VyxFreeHandle(result, 0);
    }
    vyxFn.VyxFreeHandle(job, 0);
    return counts;
}

// Page i of a mixed corpus: HTML5, HTML 4.01 and XHTML, UTF-8 and windows-1252, some with
// problems.
std::string mixedPage(int i)
{
    static const char *const kDoctypes[] = {
        "<!DOCTYPE html>\n<html lang=\"en\">\n",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
        "\"http://www.w3.org/TR/html4/strict.dtd\">\n<html lang=\"en\">\n",
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"};
    const bool latin1 = i % 2 == 1;
    std::string page = kDoctypes[i % 3];
    page += std::string("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
            (latin1 ? "windows-1252" : "utf-8") + "\"" + (i % 3 == 2 ? " />" : ">") +
            "<title>Page</title></head>\n<body>\n";
    const std::string cafe = latin1 ? "caf\xe9" : "caf\xc3\xa9";
    for (int p = 0; p < 1 + i % 7; ++p)
        page += "<p>" + cafe + " " + std::to_string(p) + "</p>\n";
    if (i % 5 == 0)
        page += "<p><font color=red>old</font> <b>open</p>\n";
    if (i % 11 == 0)
        page += "<p>&bogus; <foo>x</foo></p>\n";
    return page + "</body>\n</html>\n";
}

} // namespace

TEST(SourceExcerpt, CutsAroundTheHighlightWithoutSplittingCharacters)
{
    const std::u16string thousand(1000, u'a');
    struct Case
    {
        const char *name;
        std::u16string line;
        int32_t character, length, spread;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"spread both ways", thousand, 400, 3, 150,
         "..." + std::string(150, 'a') + kOpen + "aaa" + kClose + std::string(150, 'a') + "..."},
        {"length past the end", u"abcdef", 5, 10, 150, "abcd" + kOpen + "ef" + kClose},
        {"negative length", u"abcdef", 2, -4, 150, "a" + kOpen + "b" + kClose + "cdef"},
        {"no column: the line's end", thousand, 0, 1, 150, "..." + std::string(150, 'a')},
        {"escaped", u"<a href=\"x\">&", 1, 2, 150,
         kOpen + "&lt;a" + kClose + " href=\"x\"&gt;&amp;"},
        // U+1F600 is two units: a cut inside the pair moves past it.
        {"pair at the start of the spread", u"\U0001F600bc" + std::u16string(3, u'x') + u"Z", 6, 1,
         4, "...bcx" + kOpen + "x" + kClose + "xZ"},
        {"highlight on half a pair", u"ab\U0001F600cd", 4, 1, 150,
         "ab" + kOpen + "\xf0\x9f\x98\x80" + kClose + "cd"},
        {"invalid characters replaced", std::u16string(u"a") + char16_t(0xD800) + u"b", 1, 1, 150,
         kOpen + "a" + kClose + "?b"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(excerpt(test.line, test.character, test.length, test.spread), test.expected)
            << test.name;
}

TEST_F(BatchRun, CountsMatchTheEditorsValidationWithOneWorkerOrEight)
{
    Job::TargetList lists[2];
    std::map<std::string, std::pair<int32_t, int32_t>> expected;
    for (int i = 0; i < 500; ++i) {
        const std::string name = "mixed/p" + std::to_string(1000 + i) + ".html";
        const std::string path = m_folder.write(name, mixedPage(i));
        expected[path] = referenceCounts(mixedPage(i), m_config);
        ASSERT_GE(expected[path].first, 0) << name;
        for (Job::TargetList &list : lists)
            addFile(list, path);
    }
    std::map<std::string, std::pair<int32_t, int32_t>> seen[2];
    for (int run = 0; run < 2; ++run) {
        LogLines log;
        const BatchRunSummary summary = this->run(lists[run], run == 0 ? 1 : 8, log);
        EXPECT_EQ(summary.validated, 500);
        EXPECT_EQ(summary.failed, 0);
        // The run's counts went back into the listed targets.
        for (uint32_t i = 0; i < lists[run].getCount(); ++i)
            if (const Target *target = lists[run].getAt(i))
                seen[run][utf16ToUtf8(target->text.view())] = {target->errors, target->warnings};
    }
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
}

TEST_F(BatchRun, AHugeFileGetsItsProblemLineAndTheRunGoesOn)
{
    m_folder.write("small.html", kCleanPage);
    const std::string huge = m_folder.write("huge.html", "");
    ASSERT_EQ(::truncate(huge.c_str(), 300ll * 1024 * 1024), 0); // sparse: no disk used
    Job::TargetList list;
    addFile(list, huge);
    addFile(list, m_folder.file("small.html"));
    LogLines log;
    const BatchRunSummary summary = run(list, 2, log);
    EXPECT_NE(
        log.indexOf("*** A problem occurred processing the target \"" + huge + "\". Details: \""),
        -1);
    EXPECT_NE(log.indexOf("is larger than"), -1);
    EXPECT_EQ(summary.validated, 1);
    EXPECT_EQ(summary.failed, 1);
}

TEST_F(BatchRun, OutOfMemoryOnOneTargetStopsAddingTargetsAndTheRunEndsNormally)
{
    for (int i = 0; i < 5; ++i)
        m_folder.write("m" + std::to_string(i) + ".html", kCleanPage);
    Job::TargetList list;
    for (int i = 0; i < 5; ++i)
        addFile(list, m_folder.file("m" + std::to_string(i) + ".html"));
    LogLines log;
    HeadlessHost host([&log](const std::u16string &line) { log.add(line); });
    BatchRunControl control(host);
    BatchRunControl::Request request;
    request.windowTargets = &list;
    request.workers = 1;
    int processed = 0;
    request.processTarget = [&](Job &, Target &) {
        if (++processed == 2)
            throw EOutOfMemoryError(u"no room");
    };
    ASSERT_TRUE(control.start(std::move(request)));
    ASSERT_TRUE(control.waitForEnd(kDeadline));
    control.join();
    host.finishLog();
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(log.count("Memory is too low. Assuming that the maximum number of targets has been "
                        "reached"),
              2u)
        << "the line and its repeat among the important messages";
    EXPECT_NE(log.indexOf("2011032000: EOutOfMemoryError: no room"), -1);
    EXPECT_NE(log.indexOf("End processing at "), -1);
    EXPECT_NE(log.indexOf("Processing aborted."), -1);
    EXPECT_FALSE(control.lastSummary().exceptionEnded);
}
