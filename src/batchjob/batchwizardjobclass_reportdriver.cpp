// The report driver: which files a report consists of, how targets are spread over pages, the
// order pages are compiled in, and how page text reaches the disk.
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/volatileclass.h"
#include "batchjob/batchhost.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/reportlinks.h"
#include "batchjob/wizardoptions.h"
#include "model/editorlinkstore.h"
#include "model/fileinfoextraclass.h"
#include "platform/atomicfile.h"
#include "platform/exception.h"
#include "platform/fileservices.h"
#include "platform/pathnames.h"
#include "platform/utf.h"
#include "script/interpreterw.h"
#include "script/variablestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace {

// Flags40.
constexpr uint32_t kReportsOnlyWithProblems = 0x8;
// Tested against the job's optionFlags, as kAlwaysLinkReport is. kReportsOnlyWithProblems,
// kSummaryOnEveryPage and kOpenReport are looked up through currentFlags40() instead, so a test
// moved from one source to the other may see a different value.
constexpr uint32_t kReportPages = 0x10;
constexpr uint32_t kAlwaysLinkReport = 0x100;
constexpr uint32_t kSummaryOnEveryPage = 0x8000;
constexpr uint32_t kOpenReport = 0x10000;
// Flags2: the extra reports.
constexpr uint32_t kImportantMessagesReport = 0x10;
// Takes effect only while linkCheckValue() is not zero; the two duplicate reports below likewise
// need tool to be kToolValidate.
constexpr uint32_t kMasterLinkReport = 0x40;
constexpr uint32_t kDuplicateTitlesReport = 0x80;
constexpr uint32_t kDuplicateDescriptionsReport = 0x100;
constexpr int32_t kUtf8 = 65001;

batchwizclass *wizardOptions()
{
    return prg != nullptr ? prg->batchWizard : nullptr;
}

uint32_t currentFlags40()
{
    const batchwizclass *options = wizardOptions();
    return options != nullptr ? options->Flags40 : 0;
}

// Falls back to 10 without options and raises anything below 1 to 1, because assignReportPage()
// and countReportPages() both divide by the result. The two must work with the same value, or the
// page numbers given to targets and the number of pages drift apart.
int32_t reportsPerPage()
{
    const batchwizclass *options = wizardOptions();
    const int32_t perPage = options != nullptr ? options->ReportsPerPage : 10;
    return perPage < 1 ? 1 : perPage;
}

std::u16string numberText(int64_t value)
{
    return utf8ToUtf16(std::to_string(value));
}

// One decimal, so 33.333 becomes "33.3". std::to_chars ignores the locale, so the separator is a
// point everywhere, and it writes no terminator, which is why the length is taken from result.ptr.
std::u16string percentText(double value)
{
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return utf8ToUtf16(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

void addText(FileStoreW &lines, const char16_t *text)
{
    auto *line = new StrStoreW(text);
    lines.addLine(&line, 0);
}

std::u16string exceptionLine(const char16_t *prefix, const Exception &caught)
{
    StrStoreW line(prefix);
    StrStoreW::appendExceptionText(line, caught);
    return std::u16string(line.view());
}

} // namespace

// Moves a target's finished report lines out of memory into the shared spill file.
// reportSpillOffset >= 0 marks a target as spilled, and such a target is left alone: lines
// gathered after the first spill stay in reportPart until restoreReportPart() joins the two.
void BatchWizardJobClass::spillReportPart(BatchWizTargetClass &target)
{
    if (target.reportPart == nullptr || target.reportSpillOffset >= 0)
        return;
    ReportSpill *spill = nullptr;
    {
        // The lock covers only the creation of the shared spill, by whichever thread comes first.
        // store() below runs outside it on the plain pointer, so reportSpill must not be replaced
        // or reset while targets are still being spilled.
        std::lock_guard lock(reportSpillLock);
        if (reportSpill == nullptr) {
            std::string folder;
            if (prg != nullptr && prg->runtime != nullptr)
                folder = pathToBytes(prg->runtime->tempFolder.view());
            reportSpill = std::make_unique<ReportSpill>(folder);
        }
        spill = reportSpill.get();
    }
    int64_t offset = -1;
    uint32_t length = 0;
    if (!spill->store(*target.reportPart, offset, length))
        return; // the part stays in memory
    // Offset and length are set only once store() has succeeded, and the lines are deleted after
    // that, so a failed store loses nothing.
    target.reportSpillOffset = offset;
    target.reportSpillLength = length;
    delete target.reportPart;
    target.reportPart = nullptr;
}

// Puts the spilled lines back in front of any that were added since, which keeps them in the order
// they were produced. Returns true when nothing was spilled. After a failed read it returns false,
// the spilled lines are given up, and whatever was still in memory remains in reportPart.
bool BatchWizardJobClass::restoreReportPart(BatchWizTargetClass &target)
{
    if (target.reportSpillOffset < 0)
        return true;
    auto part = std::make_unique<FileStoreW>();
    const bool read = reportSpill != nullptr &&
                      reportSpill->load(target.reportSpillOffset, target.reportSpillLength, *part);
    // Cleared before the result is looked at, so a second call does not try the same read again or
    // add the lines twice.
    target.reportSpillOffset = -1;
    target.reportSpillLength = 0;
    if (!read)
        return false;
    if (target.reportPart != nullptr)
        part->appendLines(*target.reportPart);
    delete target.reportPart;
    target.reportPart = part.release();
    return true;
}

// Gives a target its page once; a later call for the same target changes nothing. With 10 reports
// a page, the targets that draw c = 0 to 9 get page 1 and c = 10 starts page 2. Without the page
// set the page is 0, though the target still counts. The lock guards the shared counter, not the
// test above it, so one target must not be assigned from two threads at once.
void BatchWizardJobClass::assignReportPage(BatchWizTargetClass *target)
{
    if (target == nullptr || target->reportPage >= 0)
        return;
    const int32_t perPage = reportsPerPage();
    std::lock_guard lock(countsLock);
    const int32_t c = reportCount++;
    target->reportPage = (optionFlags & kReportPages) ? c / perPage + 1 : 0;
}

// The count includes the summary page. With 10 reports a page, 10 reports give 9 / 10 + 2 = 2
// pages (page 1 and the summary), 11 give 10 / 10 + 2 = 3, and none gives 1, the summary alone.
// Numbered pages therefore run from 1 to reportPageCount - 1.
void BatchWizardJobClass::countReportPages()
{
    int32_t count;
    {
        std::lock_guard lock(countsLock);
        count = reportCount;
    }
    const int32_t pages = count == 0 ? 1 : (count - 1) / reportsPerPage() + 2;
    // Written only when it changes: pages written side by side all count the same and read it.
    if (reportPageCount != pages)
        reportPageCount = pages;
}

// Tells whether this run's options call for a page. For numbered pages the answer depends on
// reportPageCount, so countReportPages() must have run after the last assignReportPage().
bool BatchWizardJobClass::reportPageWritten(int32_t page) const
{
    const bool pageSet = (optionFlags & kReportPages) != 0;
    switch (page) {
    case kReportSinglePage:
        return !pageSet;
    case kReportSummaryPage:
        return pageSet;
    case kReportMasterLinks:
        return pageSet && linkCheckValue() != 0 && (optionFlags2 & kMasterLinkReport);
    case kReportImportantMessages:
        return pageSet && (optionFlags2 & kImportantMessagesReport);
    case kReportDuplicateTitles:
        return pageSet && tool == kToolValidate && (optionFlags2 & kDuplicateTitlesReport);
    case kReportDuplicateDescriptions:
        return pageSet && tool == kToolValidate && (optionFlags2 & kDuplicateDescriptionsReport);
    default:
        return pageSet && page >= 1 && page < reportPageCount;
    }
}

// Builds the name of a page: base, suffix or number, then extension. With the base "report" and
// the extension "html", page 3 gives "report3.html", while the single page and the summary give
// "report.html". Bit 1 of flags picks reportBaseFileName over reportBaseName, bit 2 puts a "*" in
// place of the page's suffix, and bit 4 asks for an anchor where the target is a section of the
// single page. Pages are written under the name that flags = 0 gives.
StrStoreW &BatchWizardJobClass::reports_GetFilename(StrStoreW &out, int32_t page,
                                                    uint32_t flags) const
{
    // On the single page the extra reports are sections of the same file, so a link to one is an
    // anchor, returned without base or extension. Other page values fall through to a file name.
    if ((flags & 4) && pageIndexInWork() == kReportSinglePage) {
        switch (page) {
        case kReportDuplicateDescriptions:
            out.setString(u"#dupmetadescreport");
            return out;
        case kReportDuplicateTitles:
            out.setString(u"#duppagetitlereport");
            return out;
        case kReportImportantMessages:
            out.setString(u"#importantmsgs");
            return out;
        case kReportMasterLinks:
            out.setString(u"#masterlinkreport");
            return out;
        default:
            break;
        }
    }
    out = (flags & 1) ? reportBaseFileName : reportBaseName;
    // An empty base yields an empty name, without a stray suffix or extension. writeReportFile()
    // writes nothing for a page whose name is empty.
    if (out.isEmpty())
        return out;
    if (flags & 2) {
        out.append(u"*");
    } else {
        switch (page) {
        case kReportSinglePage:
        case kReportSummaryPage:
            break;
        case kReportMasterLinks:
            // A master link page that this run does not write gets an empty name instead of one
            // that leads nowhere. The other extra reports are not checked here; callers ask
            // reportPageWritten() for those.
            if (linkCheckValue() == 0 || !(optionFlags2 & kMasterLinkReport)) {
                out.setString(u"");
                return out;
            }
            out.append(kReportSuffixMasterLinks);
            break;
        case kReportImportantMessages:
            out.append(kReportSuffixImportantMessages);
            break;
        case kReportDuplicateTitles:
            out.append(kReportSuffixDuplicateTitles);
            break;
        case kReportDuplicateDescriptions:
            out.append(kReportSuffixDuplicateDescriptions);
            break;
        default:
            out.append(numberText(page));
            break;
        }
    }
    if (!reportExtension.isEmpty()) {
        out.append(u".");
        out.append(reportExtension);
    }
    return out;
}

// Runs the whole report on the control thread: preparation, then either the page set or the single
// page, then the manifest, the closing messages and the opening. The numbered pages must come
// after reports_Start(), which settles the page numbers they select their targets by.
void BatchWizardJobClass::reports_Generate()
{
    struct WritingEnds // the bit and the page file end however the report ends
    {
        BatchWizardJobClass &job;
        ~WritingEnds()
        {
            job.discardReportPage();
            job.jobFlags.fetch_and(~kJobReportWriting);
        }
    } writingEnds{*this};
    reports_Start();
    if (optionFlags & kReportPages) {
        reports_CompileDuplicateReports();
        reports_CompilePages();
        reports_CompileExtraReports();
    } else {
        // An exception here ends the report; the final phase's handler reports it.
        currentReportPage = kReportSinglePage;
        reportPage.fileName.setString(u"");
        getReportVariable(u"filename", reportPage.fileName);
        reports_Compile2();
    }
    // Comes after the last page is finished, because it hands the list of written files to the
    // manifest and then empties it.
    countWrittenReportFiles();
    if (reportPage.reportedTargets > 0) {
        StrStoreW duration;
        duration.setDuration(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - reportPage.reportStartTick)
                                 .count());
        addMessage(1, (u"Report created in " + std::u16string(duration.view()) + u".").c_str(),
                   kLinePlain);
    }
    openReport();
    // reportedTargets counts processed targets met on a numbered or single page. In a page set, a
    // target that was never given a page is not met at all, so zero can mean a clean run as well
    // as an empty one; the two counters below tell them apart.
    if (reportPage.reportedTargets == 0) {
        int32_t processed;
        {
            std::lock_guard lock(countsLock);
            processed = validatedCount + problemCount;
        }
        // Targets checked with nothing to report (a clean run) were processed all the same.
        addMessage(1,
                   processed == 0 ? u"No targets were processed."
                                  : u"No target had anything to report.",
                   kLinePlain);
    }
}

// Resets the state of the report and fixes the page layout. The order matters: the file name is
// settled before a page is named, and targets get their last page numbers before the pages are
// counted.
void BatchWizardJobClass::reports_Start()
{
    awaitOldReportRemoval(); // never a new page deleted with the old ones
    reportPage.reportedTargets = 0;
    // Lets clearReportTemporariesOnce() look through the folder again, once for this report.
    reportTemporariesCleared = false;
    jobFlags.fetch_or(kJobReportWriting);
    addMessage(1, u"Creating report (this could take awhile for large jobs)...", 0x181);
    reportPage.reportStartTick = std::chrono::steady_clock::now();
    settleReportFileName();
    // Targets that earn a report through their links are given a page here if they have none yet;
    // assignReportPage() skips the others. The condition is the link part of targetHasReport() and
    // must stay in step with it, or a target would have a report but no page to stand on.
    if (linkCheckValue() != 0 && targets != nullptr) {
        for (uint32_t i = 0; i < targets->getCount(); ++i) {
            BatchWizTargetClass *target = targets->getAt(i);
            if (target != nullptr && target->links != nullptr &&
                (target->badLinks > 0 || (optionFlags & kAlwaysLinkReport)))
                assignReportPage(target);
        }
    }
    if (optionFlags & kReportPages)
        countReportPages();
    // reports_CompileOnePage() frees each target's links as it passes, so anything the later
    // reports need from them has to be gathered before the first page.
    collectMasterLinkData();
    prepareReportNotes();
}

// Collects the remarks on an incomplete run. For a stopped run the note counts targets carrying
// kProcessed against the whole list with folders left out, for example "3 of 10 targets".
void BatchWizardJobClass::prepareReportNotes()
{
    reportNotes.clear();
    reportOfStoppedRun = isStopped();
    if (reportOfStoppedRun) {
        int64_t total = 0, done = 0;
        if (targets != nullptr)
            for (uint32_t i = 0; i < targets->getCount(); ++i)
                if (const BatchWizTargetClass *target = targets->getAt(i);
                    target != nullptr && !target->isFolder()) {
                    ++total;
                    done += (target->flags & BatchWizTargetClass::kProcessed) != 0 ? 1 : 0;
                }
        reportNotes.push_back(u"This run was stopped before it ended: " + numberText(done) +
                              u" of " + numberText(total) + u" " + pluralText(u"target", total) +
                              u" had been processed.");
    }
    // Unlike the note above, which holds only fixed words and numbers, this text comes ready made
    // from elsewhere and so is escaped for the page.
    if (const std::u16string leftOut = targetsLeftOutText(); !leftOut.empty())
        reportNotes.push_back(reportEscaped(leftOut));
}

namespace {

// What sets one extra report apart: its page value, the start of the line logged when its file
// name cannot be made, and the line logged when compiling it fails.
struct ExtraReport
{
    int32_t page;
    const char16_t *namingPrefix;
    const char16_t *failedLine;
};

} // namespace

// Writes the two duplicate reports in table order. Naming and compiling have separate handlers,
// and an Exception in either costs just that report; the loop carries on with the next. An
// exception of another type leaves the function.
void BatchWizardJobClass::reports_CompileDuplicateReports()
{
    static constexpr ExtraReport kReports[] = {
        {kReportDuplicateDescriptions, u"*** An exception occurred (2011120606): ",
         u"reports_Compile2() failed on the duplicate meta descriptions report, aborting further "
         u"report compilation."},
        {kReportDuplicateTitles, u"*** An exception occurred (2011120607): ",
         u"reports_Compile2() failed on the duplicate page title report, aborting further report "
         u"compilation."}};
    for (const ExtraReport &report : kReports) {
        if (!reportPageWritten(report.page))
            continue;
        try {
            currentReportPage = report.page;
            // The name has to be set here, because reports_CompileOnePage() finds names for the
            // single, numbered and summary pages but takes the one already in place for the extra
            // reports.
            reports_GetFilename(reportPage.fileName, report.page, 0);
        } catch (const Exception &caught) {
            addMessage(1, (exceptionLine(report.namingPrefix, caught) + u". ***").c_str(), 0x83);
            continue;
        }
        try {
            reports_Compile2();
        } catch (const Exception &) {
            discardReportPage();
            addMessage(1, report.failedLine, 3);
        }
    }
}

// Same scheme as reports_CompileDuplicateReports(), run after the numbered pages. By then the
// targets on those pages have lost their report parts and links, so these reports cannot draw on
// them.
void BatchWizardJobClass::reports_CompileExtraReports()
{
    static constexpr ExtraReport kReports[] = {
        {kReportImportantMessages, u"*** An exception occurred (2011040400): ",
         u"reports_Compile2() failed on the important messages report, aborting further report "
         u"compilation."},
        {kReportMasterLinks, u"*** An exception occurred (2011020702): ",
         u"reports_Compile2() failed on the master link report, aborting further report "
         u"compilation."}};
    for (const ExtraReport &report : kReports) {
        if (!reportPageWritten(report.page))
            continue;
        try {
            currentReportPage = report.page;
            reports_GetFilename(reportPage.fileName, report.page, 0);
        } catch (const Exception &caught) {
            addMessage(1, (exceptionLine(report.namingPrefix, caught) + u". ***").c_str(), 0x83);
            continue;
        }
        try {
            reports_Compile2();
        } catch (const Exception &) {
            discardReportPage();
            addMessage(1, report.failedLine, 3);
        }
    }
}

// Writes the numbered pages and then the summary. Unlike the extra reports, a page that fails ends
// the work: the remaining pages, the summary among them, are not written.
void BatchWizardJobClass::reports_CompilePages()
{
    const int32_t n = reportPageCount;
    int32_t e = 0;
    for (const int32_t extra : {kReportDuplicateDescriptions, kReportDuplicateTitles,
                                kReportImportantMessages, kReportMasterLinks})
        e += reportPageWritten(extra) ? 1 : 0;
    // Progress is shown every 5 pages for small sets and every 10 from n + e = 100 on: 99 / 10 is
    // 9, below 10, while 100 / 10 is 10.
    const int32_t step = (n + e) / 10 < 10 ? 5 : 10;
    // Extra reports count as done from the first page. With n = 4 and e = 1, page 1 shows (0 + 1 +
    // 1) / 5 = 40.0% and the last page 100.0%. An Exception raised while showing progress is
    // logged and does not end the report.
    auto progress = [&](int32_t i) {
        try {
            if (i % step == 0 || (i == n - 1 && n + e != 0)) {
                const double done =
                    static_cast<double>(i + 1 + e) / static_cast<double>(n + e) * 100.0;
                requestTitleProgress(i + 1, n, -1, 128);
                addMessage(1,
                           (u"Report pages are " + percentText(done) + u"% complete [" +
                            numberText(i + 1) + u"<>" + numberText(n) + u"]...")
                               .c_str(),
                           0x19);
            }
        } catch (const Exception &caught) {
            addMessage(1, exceptionLine(u"2011020700: ", caught).c_str(), 0x83);
        }
    };
    int32_t first = 0;
    // The numbered pages depend on nothing but the finished results: written side by side,
    // the summary page last as before.
    if (canWritePagesSideBySide(n - 1)) {
        // False means a numbered page failed, and the summary is then left out, as it is when the
        // loop below breaks off.
        if (!reports_CompilePagesSideBySide(n - 1, progress))
            return;
        first = n - 1;
    }
    for (int32_t i = first; i < n; ++i) {
        try {
            // The control thread pauses here only once a worker has registered the pause or no
            // workers are running any more.
            if (isPaused() && ((jobFlags.load() & kJobWorkerPaused) || !workersRunning()))
                pauseControlThread();
        } catch (const Exception &caught) {
            addMessage(1, exceptionLine(u"2011020700: ", caught).c_str(), 0x83);
        }
        // The last round is the summary: with n = 3 the rounds write page 1, page 2 and the
        // summary. After pages were written side by side, first is n - 1 and just the summary is
        // left.
        currentReportPage = i + 1 == n ? kReportSummaryPage : i + 1;
        // Drops the previous page's name, so nothing can be written under it before
        // reports_CompileOnePage() sets the new one.
        if (currentReportPage >= 1)
            reportPage.fileName.setString(u"");
        try {
            reports_Compile2();
        } catch (const Exception &) {
            discardReportPage();
            addMessage(1, u"reports_Compile2() failed, aborting further report compilation.", 3);
            break;
        }
        progress(i);
    }
}

namespace {

// A report thread's page while numbered pages are written side by side.
struct SideBySideReportPage
{
    ReportPageClass page;
    int32_t index = 0;
    FileStoreW buffer;
};

// Null on a thread that is not writing side by side. pageInWork(), pageIndexInWork() and
// writingPagesSideBySide() decide by this pointer, which lets the same page code serve both ways
// of writing.
thread_local SideBySideReportPage *t_sideBySideReportPage = nullptr;

} // namespace

// Page code must reach its state through this and pageIndexInWork(), not through reportPage or
// currentReportPage, which are shared by the threads and do not describe a page written side by
// side.
ReportPageClass &BatchWizardJobClass::pageInWork()
{
    return t_sideBySideReportPage != nullptr ? t_sideBySideReportPage->page : reportPage;
}

int32_t BatchWizardJobClass::pageIndexInWork() const
{
    return t_sideBySideReportPage != nullptr ? t_sideBySideReportPage->index : currentReportPage;
}

bool BatchWizardJobClass::writingPagesSideBySide() const
{
    return t_sideBySideReportPage != nullptr;
}

bool BatchWizardJobClass::canWritePagesSideBySide(int32_t count) const
{
    // The user's functions may run while a page is written (link rows, footer): then pages
    // are written one by one, in order, as the functions may expect.
    return (optionFlags & kReportPages) && count >= 2 && workerCount > 1 &&
           !functionsLoaded.load() && targets != nullptr;
}

// Spreads pages 1 to count over the control thread and helpers, each drawing the next free page
// from a shared counter. A target belongs to one page, so no two threads restore or free the same
// target's lines. Returns false if any page was not written.
bool BatchWizardJobClass::reports_CompilePagesSideBySide(
    int32_t count, const std::function<void(int32_t)> &progress)
{
    // Once per report, before any page is opened (it looks through the folder).
    {
        StrStoreW first;
        reports_GetFilename(first, 1, 0);
        (void)clearReportTemporariesOnce(first.view());
    }
    // A page's state: 0 waiting, 1 written, 2 failed.
    std::vector<uint8_t> state(static_cast<size_t>(count), 0);
    std::mutex stateLock;
    std::atomic<int32_t> next = 0;
    std::atomic<bool> failed = false;
    std::atomic<int32_t> reported = 0;
    int32_t shown = 0; // pages whose progress was shown; control thread
    // Shows progress in page order, whatever order the pages are finished in. If the first and
    // third are written but the second is not, it stops after the first; once the second is
    // written, both follow. The lock is released before progress() so the other threads need not
    // wait for a message.
    auto showProgress = [&] {
        for (;;) {
            {
                std::lock_guard lock(stateLock);
                if (shown >= count || state[static_cast<size_t>(shown)] != 1)
                    return;
            }
            progress(shown++);
        }
    };
    auto writePages = [&](bool controlThread) {
        SideBySideReportPage own;
        // Declared after own, so it is destroyed first, while the page still exists. The discard
        // must also precede clearing the pointer: discardReportPage() works on pageInWork(), which
        // would otherwise be the shared reportPage.
        struct Leave // the thread's page state ends with the loop, however it ends
        {
            BatchWizardJobClass &job;
            ~Leave()
            {
                job.discardReportPage();
                t_sideBySideReportPage = nullptr;
            }
        } leave{*this};
        t_sideBySideReportPage = &own;
        while (!failed.load()) {
            if (controlThread) {
                try {
                    if (isPaused())
                        pauseControlThread();
                } catch (const Exception &caught) {
                    addMessage(1, exceptionLine(u"2011020700: ", caught).c_str(), 0x83);
                }
            } else {
                waitWhilePaused();
            }
            // Each index is handed out once. A failure elsewhere stops threads from drawing
            // further pages, but a page already drawn is carried through to its end.
            const int32_t i = next++;
            if (i >= count)
                break;
            own.index = i + 1;
            own.page.fileName.setString(u"");
            own.page.reportedTargets = 0;
            own.buffer.clear();
            // Each thread fills its own buffer. The one reports_Compile2() uses belongs to the
            // options and would mix the text of several pages.
            own.page.buffer = &own.buffer;
            uint8_t outcome = 1;
            try {
                reports_CompileOnePage();
            } catch (const Exception &) {
                discardReportPage();
                outcome = 2;
            } catch (...) {
                // Covers exceptions that are not an Exception. On a helper they must not escape,
                // since that would terminate the process, so the page is recorded as failed and
                // the thread ends. The control thread rethrows, and unwinding joins the helpers
                // first.
                failed = true;
                {
                    std::lock_guard lock(stateLock);
                    state[static_cast<size_t>(i)] = 2;
                }
                if (controlThread)
                    throw; // after the helpers (below) as it would have left the page loop
                discardReportPage();
                return;
            }
            if (outcome == 2)
                failed = true;
            reported += own.page.reportedTargets;
            {
                std::lock_guard lock(stateLock);
                state[static_cast<size_t>(i)] = outcome;
            }
            if (controlThread)
                showProgress();
        }
    };
    {
        std::vector<std::jthread> helpers; // joined when the block ends, however it ends
        // The control thread is one of the writers: with 8 workers and 3 pages, threads is 3 and
        // two helpers are started.
        const int32_t threads = std::min(workerCount, count);
        for (int32_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(writePages, false);
            } catch (const std::system_error &) {
                break; // fewer threads write the same pages
            }
        }
        // The lambda refers to locals of this function, so the helpers must be joined before any
        // of them goes away; the closing brace does that, on an exception too.
        writePages(true);
    }
    reportPage.reportedTargets += reported.load();
    // Helpers may finish pages after the control thread has left its loop; with all of them
    // joined, this shows the rest. A page that failed or was never drawn stops it, which leaves
    // shown below count.
    showProgress();
    if (shown < count) {
        addMessage(1, u"reports_Compile2() failed, aborting further report compilation.", 3);
        return false;
    }
    return true;
}

// Entry for pages written one at a time: it recounts the pages, prepares the options' report
// buffer and points reportPage at it. Side by side writing bypasses this and calls
// reports_CompileOnePage() with buffers of its own.
void BatchWizardJobClass::reports_Compile2()
{
    countReportPages();
    batchwizclass *options = wizardOptions();
    if (options == nullptr)
        throw Exception(u"BatchWizardJobClass::reports_Compile2(): no Batch Wizard options");
    prepareForJob(*options, kPrepareReportBuffer);
    reportPage.buffer = options->reportBuffer;
    reports_CompileOnePage();
}

// Compiles the page pageInWork() refers to, from head to footer, and puts the file in place.
// page.buffer must be set beforehand, and for the extra reports page.fileName too, as neither is
// reset here.
void BatchWizardJobClass::reports_CompileOnePage()
{
    ReportPageClass &page = pageInWork();
    page.footerLines.clear();
    page.pagePrefix.setString(u"");
    page.navBar.setString(u"");
    page.footerNavBar.setString(u"");
    page.title.setString(u"");
    page.begun = false;
    page.writeFailed = false;
    FileStoreW &buffer = *page.buffer;
    const int32_t index = pageIndexInWork();
    switch (index) {
    case kReportSummaryPage:
        reports_GetFilename(page.fileName, kReportSummaryPage, 0);
        reports_BeginPage();
        reports_CompileSummary();
        break;
    case kReportDuplicateDescriptions:
        reports_BeginPage();
        reports_CompileDup_Work(2);
        break;
    case kReportDuplicateTitles:
        reports_BeginPage();
        reports_CompileDup_Work(1);
        break;
    case kReportImportantMessages:
        reports_BeginPage();
        reports_CompileImportantMessages();
        break;
    case kReportMasterLinks:
        reports_BeginPage();
        reports_CompileMasterLinkReport();
        break;
    default: {
        if (targets == nullptr)
            throw Exception(u"BatchWizardJobClass::reports_Compile2(): array is NULL");
        bool first = true;
        const uint32_t count = targets->getCount();
        for (uint32_t i = 0; i < count; ++i) {
            BatchWizTargetClass *target = targets->getAt(i);
            // A numbered page takes the targets assigned to it, the single page takes them
            // whatever their page. Targets that were not processed are passed over and keep their
            // part and links.
            if (target == nullptr || (index != kReportSinglePage && target->reportPage != index) ||
                !(target->flags & BatchWizTargetClass::kProcessed))
                continue;
            // Counted before the test for a report, so a processed target with nothing to show
            // still counts.
            ++page.reportedTargets;
            if (targetHasReport(*target)) {
                // The page is begun at the first target that has a report. If none turns up, the
                // code after the loop begins it.
                if (first) {
                    first = false;
                    reports_GetFilename(page.fileName, index, 0);
                    reports_BeginPage();
                    if (currentFlags40() & kSummaryOnEveryPage)
                        reports_CompileSummary();
                    switch (tool) {
                    case kToolValidate:
                        addText(
                            buffer,
                            u"\n  <h2><a id=\"validationreports\">Validation Reports</a></h2>\n\n");
                        break;
                    case kToolLinkCheck:
                        addText(buffer, u"\n  <h2><a id=\"linkreports\">Link Reports</a></h2>\n\n");
                        break;
                    case kToolSpellCheck:
                        addText(buffer, u"\n  <h2><a id=\"spellcheckreports\">Spell Check "
                                        u"Reports</a></h2>\n\n");
                        break;
                    default:
                        break;
                    }
                    writeReportFile(buffer, true);
                }
                // A part that cannot be read back costs an error line, not the page: the target's
                // section is made from the lines still in memory.
                if (!restoreReportPart(*target))
                    addMessage(1,
                               (u"*** The report part of \"" + std::u16string(target->text.view()) +
                                u"\" could not be read back from the temporary folder. ***")
                                   .c_str(),
                               kLineError);
                // A target can have a report for its links alone and thus no part; an empty one
                // lets the lines below work without a test.
                if (target->reportPart == nullptr)
                    target->reportPart = new FileStoreW();
                target->reportPart->add(new StrStoreW(u""));
                if (linkCheckValue() != 0)
                    ProcessLinkReport(*target, buffer);
                else
                    buffer.appendLines(*target->reportPart);
                ++reportPartsWritten;
                reports_WriteSectionFooter(buffer, 0);
            }
            // Written or not, the part and the links leave memory now.
            delete target->reportPart;
            // Frees the target's data for good, so a target can be written in one page only.
            // Resetting the spill offset also keeps a later restoreReportPart() from fetching the
            // old lines.
            target->reportPart = nullptr;
            delete target->links;
            target->links = nullptr;
            target->reportSpillOffset = -1;
            target->reportSpillLength = 0;
            // Long pages go to disk in pieces, which bounds the lines held in memory.
            if (buffer.getLineCount() > kReportBufferedLines)
                writeReportFile(buffer, true);
        }
        // Covers the case that no target began the page. The single page also holds the master
        // link and important messages sections, which are files of their own in a page set.
        if (index == kReportSinglePage) {
            reports_BeginPage();
            if (linkCheckValue() != 0 && (optionFlags2 & kMasterLinkReport))
                reports_CompileMasterLinkReport();
            if (optionFlags2 & kImportantMessagesReport)
                reports_CompileImportantMessages();
        } else if (!page.begun) {
            // Every numbered page is written, so no link of a navigation bar leads nowhere.
            reports_GetFilename(page.fileName, index, 0);
            reports_BeginPage();
        }
        break;
    }
    }
    reports_WriteFooter();
    // The rest of the buffer, footer included, must be written before finishReportPage() renames
    // the file into place.
    writeReportFile(buffer, true);
    finishReportPage();
}

// Starts from the type flags, which rule out targets skipped for their media type or failed, then
// applies the problems-only option. Spelling finds and links can still bring a target back in:
// with that option on, a target with no errors, warnings or bad links but 3 misspellings is
// reported by the spell check.
bool BatchWizardJobClass::targetHasReport(const BatchWizTargetClass &target) const
{
    const uint32_t type = target.typeFlags.load();
    bool report = !(
        type & (BatchWizTargetClass::kTypeSkippedForMediaType | BatchWizTargetClass::kTypeFailed));
    if (currentFlags40() & kReportsOnlyWithProblems)
        report = report && (target.errors > 0 || target.warnings > 0 || target.badLinks > 0);
    if (!report && tool == kToolSpellCheck)
        report = target.misspellings > 0 || target.repeatedWords > 0;
    if (!report)
        report = linkCheckValue() != 0 && target.links != nullptr &&
                 (target.badLinks > 0 || (optionFlags & kAlwaysLinkReport));
    return report;
}

// Writes the buffer to the page's file and empties it. append = false opens a new temporary file,
// append = true continues it. After a failure writeFailed stays set, further appends merely empty
// the buffer, and finishReportPage() does not put the page in place.
void BatchWizardJobClass::writeReportFile(FileStoreW &buffer, bool append)
{
    ReportPageClass &page = pageInWork();
    if (page.fileName.isEmpty())
        return;
    const std::u16string name(page.fileName.view());
    auto failed = [&](bool create) {
        // One line a page: later writes of a page that failed would only repeat it.
        if (!page.writeFailed)
            reportFileNotWritten((create ? u"*** Error writing report file \""
                                         : u"*** Error appending to report file \"") +
                                 name + u"\". ***");
        page.writeFailed = true;
        buffer.clear();
    };
    if (!append) {
        discardReportPage();
        page.writeFailed = false;
        if (!mayWriteReportPageOver(pathToBytes(name))) {
            // A file of the user's that happens to bear a page's name is never replaced.
            reportFileNotWritten(u"*** Not writing report file \"" + name +
                                 u"\": a file of that name is there that no earlier run of this "
                                 u"report wrote, or it changed since; it is left as it is. ***");
            page.writeFailed = true;
            buffer.clear();
            return;
        }
        auto file = std::make_unique<AtomicFile>();
        file->setSyncOnCommit(false); // a report is written again by running the job again
        // When the one look through the report folder covers this page, opening it need not search
        // for stale temporaries again; a page elsewhere still has the search done on opening.
        file->setRemoveStaleOnOpen(!clearReportTemporariesOnce(name));
        file->setReplaceName(true);
        const std::string path = pathToBytes(name);
        // With a footer source, both the creation mode and the readers of the page are derived
        // from that file, and a page whose readers cannot be limited counts as failed. Without one
        // the mode asked for is 0666.
        const mode_t mode =
            reportFooterSource ? copyCreationMode(*reportFooterSource, folderOfPath(path)) : 0666;
        if (!file->open(path, AtomicFile::Mode::Replace, mode) ||
            (reportFooterSource && !limitReadersTo(fileno(file->stream()), *reportFooterSource)))
            return failed(true);
        if (ReportManifest::Entry entry;
            ReportManifest::entryOfOpen(fileno(file->stream()), fileNameOfPath(path), entry))
            listReportFileAtOnce(path, std::move(entry));
        // Handed over only after every check has passed; on an early return page.file stays null
        // and the local owner lets go of the file.
        page.file = std::move(file);
    }
    if (page.file == nullptr || page.file->stream() == nullptr)
        return failed(!append);
    if (buffer.writeFileEx(page.file->stream(), kUtf8, append ? 0 : 1, u"\r\n",
                           (append ? 4 : 0) | 0x80) < 0)
        return failed(!append);
    buffer.clear();
}

// The count kept here makes openReport() refuse to open the report. The lock is released before
// the message is sent.
void BatchWizardJobClass::reportFileNotWritten(const std::u16string &line)
{
    {
        std::lock_guard lock(reportFilesLock);
        ++reportWriteErrors;
        reportFileFailures.push_back(line);
    }
    addMessage(1, line.c_str(), kLineError);
}

// Renames the finished page into place, or throws it away if any write failed. The file is moved
// out of the page first, so page.file is null afterwards whatever the outcome.
void BatchWizardJobClass::finishReportPage()
{
    ReportPageClass &page = pageInWork();
    if (page.file == nullptr)
        return;
    std::unique_ptr<AtomicFile> file = std::move(page.file);
    if (page.writeFailed) {
        file->discard();
        return;
    }
    struct stat putInPlace
    {
    };
    // Taken while the stream is still open. A rename keeps device and inode, so the pair later
    // identifies this very file under its final name.
    const bool known = fstat(fileno(file->stream()), &putInPlace) == 0;
    if (!file->commit()) {
        page.writeFailed = true;
        reportFileNotWritten(u"*** Error writing report file \"" +
                             std::u16string(page.fileName.view()) + u"\". ***");
        return;
    }
    std::string written = pathToBytes(page.fileName.view());
    std::lock_guard lock(reportFilesLock);
    // Without a known identity the page still counts as written, but openReport() cannot confirm
    // it and will not open it. The path is copied here because the line below moves it away.
    if (known)
        reportPagesPutInPlace.emplace_back(written,
                                           std::make_pair(putInPlace.st_dev, putInPlace.st_ino));
    writtenReportFiles.push_back(std::move(written));
}

// Returns true if the page lies in the report folder under a report file name, in which case the
// folder has been searched for this report, now or earlier. reports_CompilePagesSideBySide() calls
// it before its threads start, so the unguarded flag is already set when they open pages.
bool BatchWizardJobClass::clearReportTemporariesOnce(std::u16string_view page)
{
    const std::u16string folder = reportFolder();
    const size_t slash = page.find_last_of(u'/');
    // For a page directly under the root, slash is 0 and the folder part must be "/", not an empty
    // string: "/report.html" is compared as "/".
    if (folder.empty() || slash == std::u16string_view::npos ||
        page.substr(0, slash == 0 ? 1 : slash) != folder ||
        !isReportFileName(page.substr(slash + 1)))
        return false;
    // Temporaries a killed run left beside the pages go in one look at the folder, not in one
    // look per page (a folder of many pages made that quadratic).
    if (!reportTemporariesCleared) {
        reportTemporariesCleared = true;
        (void)AtomicFile::removeStaleTemporariesIn(
            pathToBytes(folder),
            [this](std::string_view target) { return isReportFileName(utf8ToUtf16(target)); });
    }
    return true;
}

// May be called at any time: with no file open it does nothing, so handlers need not know how far
// a page got.
void BatchWizardJobClass::discardReportPage()
{
    ReportPageClass &page = pageInWork();
    if (page.file == nullptr)
        return;
    page.file->discard();
    page.file.reset();
}

void BatchWizardJobClass::countWrittenReportFiles()
{
    // Each page was written beside its place and renamed over it, so no page is ever seen half
    // written; none is synced to disk, though: a report is made again by running the job
    // again, and a sync of the file system cost the run more than writing every page.
    reportFilesWritten += static_cast<int32_t>(writtenReportFiles.size());
    writeReportManifest(writtenReportFiles);
    writtenReportFiles.clear();
}

// Holds the report to the name checked earlier, in case user functions altered the variables.
// Where functions may write files, a changed extension is adopted; otherwise the change is
// reported and undone. Runs at the start and again before opening, since the onBeforeReportOpen
// hook may have changed them in between.
void BatchWizardJobClass::settleReportFileName()
{
    StrStoreW name, extension;
    getReportVariable(u"filename", name); // empty when removed
    getReportVariable(u"filenameext", extension);
    if (name.view() == checkedReportFile.view() && extension.view() == reportExtension.view())
        return;
    if (destructiveFunctions) {
        reportExtension = extension;
        return;
    }
    addMessage(
        1,
        (u"The user functions changed the report file's name or extension; the report stays at \"" +
         std::u16string(checkedReportFile.view()) +
         u"\" because user functions may not write files.")
            .c_str(),
        kLineError);
    // The variables are set back too, because the single page and openReport() read the file name
    // from them.
    setJobVariable(u"report.filename", checkedReportFile.view());
    setJobVariable(u"report.filenameext", reportExtension.view());
}

void BatchWizardJobClass::openReport()
{
    bool open = (currentFlags40() & kOpenReport) != 0;
    // With a page missing the report is neither opened nor remembered as the last one, and the
    // hook does not run.
    if (reportWriteErrors > 0) {
        addMessage(1, u"*** Not every report file could be written; see the errors above. ***",
                   kLineError);
        return;
    }
    if (functionsLoaded.load()) {
        std::lock_guard lock(interpreterLock);
        int32_t index = kHookNotLookedUp; // looked up on every call
        if (hookDefined(u"onBeforeReportOpen", &index)) {
            const auto counted = interpreter->countedScope();
            // Preset to the option's value, so a function that leaves the variable alone changes
            // nothing.
            scriptVariable(u"obro_open", true)->setInt(open ? 1 : 0);
            // Every definition runs, in file order; the last value decides.
            if (runHook(u"onBeforeReportOpen", nullptr, nullptr, kHookOncePerRun))
                open = readHookResult(u"obro_open") != 0;
        }
    }
    if (!open)
        addMessage(1,
                   u"Report file(s) successfully written. The option to automatically open the "
                   u"report is not enabled.",
                   kLinePlain);
    else if (isMessageLevelShown(2))
        addMessage(2, u"Opening HTML report file...", kLinePlain);
    settleReportFileName();
    StrStoreW file;
    getReportVariable(u"filename", file);
    if (host == nullptr)
        return;
    const std::string path = pathToBytes(file.view());
    // Empty if no page was put in place under this path, or if its identity could not be read.
    const std::optional<std::pair<dev_t, ino_t>> written = reportPagePutInPlace(path);
    // The report written is the last report, opened now or not: Reopen Last Report opens it.
    if (host->keepsSettings())
        host->runOnUi([&file, &path, &written] {
            if (batchwizclass *options = wizardOptions()) {
                options->setString(file.getString(), batchwizclass::kSetLastReportFile);
                // Path, device and inode are stored together or blanked together, so an older
                // report's identity never remains beside a new file name.
                options->writtenReportPath = written ? path : std::string();
                options->writtenReportDevice = written ? written->first : 0;
                options->writtenReportInode = written ? written->second : 0;
            }
        });
    if (!open)
        return;
    // The desktop is given a name, which it follows later: a folder above the report replaced
    // meanwhile (by another user who may write the folder above it) would show his page, or
    // through his link a file of ours, in place of the report written.
    if (!written || !pathLeadsTo(path, written->first, written->second)) {
        addMessage(1, (u"*** " + reportNotOpenedText(file.view()) + u" ***").c_str(), kLineError);
        return;
    }
    host->openReport(std::u16string(file.view()));
}

// Searches from the newest entry back: if a path was written more than once, the last file put
// there is the one that counts.
std::optional<std::pair<dev_t, ino_t>>
BatchWizardJobClass::reportPagePutInPlace(const std::string &path)
{
    std::lock_guard lock(reportFilesLock);
    for (auto page = reportPagesPutInPlace.rbegin(); page != reportPagesPutInPlace.rend(); ++page)
        if (page->first == path)
            return page->second;
    return std::nullopt;
}

std::u16string reportNotOpenedText(std::u16string_view path)
{
    return u"The report was not opened: its name \"" + std::u16string(path) +
           u"\" no longer leads to the report file that was written (it, or a folder above it, "
           u"was replaced or removed since).";
}
