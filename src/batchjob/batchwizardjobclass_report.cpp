// The report's set-up at the start of a run and the numbering of the targets' report parts.
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/programfolders.h"
#include "batchjob/batchwiztargetclass.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/filelock.h"
#include "platform/fileservices.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"
#include "platform/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Flags40: the report is split into pages.
constexpr uint32_t kReportPages = 0x10;
// Flags2: the report files of an earlier run go first.
constexpr uint32_t kDeleteOldReports = 0x4;

constexpr const char16_t *kNotThisReportsFile =
    u"A file of that name is there that no earlier run of this report wrote, or it changed since "
    u"(a copy, an edited page, a symbolic link); it is left as it is. Remove it or name another "
    u"report file.";

// Whether the report can be written: its folder is one the runner may write, and a report file
// already there is one the runner may write too. The file itself is not made here: an empty
// file left by a run that then stopped would be no page of this report, and the next run would
// refuse it.
bool canWriteReport(const StrStoreW &name)
{
    // Beside the hold of its folder, where it is written.
    const HeldName held(pathToBytes(name.view()));
    struct stat status
    {
    };
    if (held.folder() < 0 || ::faccessat(held.folder(), ".", W_OK | X_OK, 0) != 0)
        return false;
    return !held.status(status) || !S_ISREG(status.st_mode) ||
           ::faccessat(held.folder(), held.name(), W_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

// The default report lives in the per-user data folder, which a fresh account has not made
// yet: made here, as for any run. False, with the reason, when it cannot be made.
bool makeDefaultReportFolder(const StrStoreW &name, std::u16string &why)
{
    if (prg == nullptr)
        return true;
    StrStoreW standard;
    appendFileName(standard, prg->globalConfig.userDataFolder,
                   batchwizclass::kDefaultReportFileName);
    return name.view() != standard.view() ||
           makeFolders(pathToBytes(prg->globalConfig.userDataFolder.view()), why);
}

} // namespace

StrStoreW BatchWizardJobClass::reportFileNamed(const StrStoreW &option)
{
    StrStoreW name(option);
    if (name.endsWithNoCase(u".xml")) {
        name.removeLast(4);
        name.append(u".html");
    }
    return name;
}

std::string BatchWizardJobClass::reportLockPath(const StrStoreW &name)
{
    return ReportManifest::lockPathFor(pathToBytes(name.view()));
}

std::shared_ptr<FileLock> BatchWizardJobClass::holdReport(const StrStoreW &name,
                                                          std::u16string &reason)
{
    const std::string lockPath = reportLockPath(name);
    auto lock = std::make_shared<FileLock>(lockPath, FileLock::Attempt::Once);
    if (lock->isLocked())
        return lock;
    if (lock->error() == EWOULDBLOCK) {
        reason =
            u"It is being written by another run" +
            (lock->holder() > 0 ? u" (process " + utf8ToUtf16(std::to_string(lock->holder())) + u")"
                                : std::u16string()) +
            u"; this run writes nothing. Run it again once that run has ended.";
        return nullptr;
    }
    // Said by what is there: the system may refuse a planted file before it is opened.
    const std::u16string shown = u"Its lock file \"" + printablePath(lockPath) + u"\"";
    struct stat there
    {
    };
    if (!HeldName(lockPath).status(there) ||
        (S_ISREG(there.st_mode) && there.st_uid == ::geteuid() && there.st_nlink == 1))
        reason = shown + u" cannot be used: " + errnoText(lock->error()) + u".";
    else if (S_ISLNK(there.st_mode))
        reason = shown + u" is a symbolic link; it is left as it is. Remove it or name another "
                         u"report file.";
    else
        reason = shown + u" is not a file of this user's own with no other name; it is left as "
                         u"it is. Remove it or name another report file.";
    return nullptr;
}

bool BatchWizardJobClass::checkReportFile(const StrStoreW &reportFile)
{
    const StrStoreW name = reportFileNamed(reportFile);
    // Shown escaped: the name may hold anything a file name can.
    const std::u16string quoted = u"\"" + printableName(name.view()) + u"\"";
    std::u16string why;
    const std::u16string reason =
        makeDefaultReportFolder(name, why) ? reportFileRefusal(name) : why + u".";
    if (reason.empty()) {
        addMessage(2, (u"Report file is " + quoted + u".").c_str(), kLinePlain | kLineImportant);
        addMessage(
            3, (u"Successfully verified write access to the report file " + quoted + u".").c_str(),
            kLinePlain);
        if (optionFlags2 & kDeleteOldReports)
            deleteOldReportFiles(name);
        return true;
    }
    startRefusal = u"Cannot write to the report file " + quoted + u". " + reason + u" Aborting...";
    addMessage(1, startRefusal.c_str(), kLineError);
    setRunFlags(kRunStop | kRunNoReport);
    return false;
}

std::u16string BatchWizardJobClass::reportFileRefusal(const StrStoreW &name)
{
    struct stat named
    {
    };
    if (!name.isEmpty() && HeldName(pathToBytes(name.view())).status(named, true) &&
        S_ISDIR(named.st_mode))
        return u"It is a folder; the report file must be a file.";
    if (name.isEmpty() || !canWriteReport(name))
        return startsWithNoCase(name.view(), u"http:")
                   ? u"The report file must be a file. It cannot be an HTTP link."
                   : u"Does the folder path exist? Do you have permission to write to the "
                     u"report file and folder?";
    // Its pages are listed one a line, and its name goes into log lines.
    if (holdsControlCharacter(name.view()))
        return u"Its name holds a line break or another control character, which a report "
               u"file name may not.";
    if (reportLock == nullptr || reportLock->path() != reportLockPath(name)) {
        std::u16string reason;
        reportLock = holdReport(name, reason);
        if (reportLock == nullptr)
            return reason;
    }
    setReportFilename(name);
    readEarlierReportPages();
    return mayWriteReportPageOver(pathToBytes(name.view())) ? std::u16string()
                                                            : kNotThisReportsFile;
}

void BatchWizardJobClass::setReportFilename(const StrStoreW &name)
{
    try {
        checkedReportFile = name;
        setJobVariable(u"report.filename", name.view());
        reportBaseName = name;
        StrStoreW::getExtension(reportExtension, name.getString(), 1);
        setJobVariable(u"report.filenameext", reportExtension.view());
        if (!reportExtension.isEmpty()) {
            if (reportBaseName.getLength() > reportExtension.getLength())
                reportBaseName.removeLast(static_cast<int>(reportExtension.getLength()) + 1);
        } else if (reportBaseName.endsWith(u".", 0)) {
            reportBaseName.removeLast(1);
        }
        // For scripts only; the functions files load right after this check.
        StrStoreW folder(reportBaseName);
        if (folder.removeLastPathComponent(1) >= 0)
            setJobVariable(u"report.folder", folder.view());
        const std::u16string_view base = reportBaseName.view();
        const size_t slash = base.find_last_of(u'/');
        const std::u16string fileName(slash == std::u16string_view::npos ? base
                                                                         : base.substr(slash + 1));
        reportBaseFileName.setString(fileName.c_str());
    } catch (const Exception &caught) {
        StrStoreW line(u"*** An exception occurred in setReportFilename() (2012091111): ");
        StrStoreW::appendExceptionText(line, caught);
        line.append(u". ***");
        addMessage(1, line.getString(), 0x83);
        throw;
    }
}

void BatchWizardJobClass::assignReportPages()
{
    std::vector<BatchWizTargetClass *> reported;
    for (uint32_t i = 0; i < targets->getCount(); ++i) {
        BatchWizTargetClass *target = targets->getAt(i);
        if (target != nullptr &&
            (target->typeFlags.load() & BatchWizTargetClass::kTypeHeadingWritten) &&
            target->reportPage < 0)
            reported.push_back(target);
    }
    std::stable_sort(reported.begin(), reported.end(),
                     [](const BatchWizTargetClass *a, const BatchWizTargetClass *b) {
                         return a->runTicket < b->runTicket;
                     });
    int32_t perPage =
        prg != nullptr && prg->batchWizard != nullptr ? prg->batchWizard->ReportsPerPage : 10;
    if (perPage < 1)
        perPage = 1;
    std::lock_guard lock(countsLock);
    for (BatchWizTargetClass *target : reported) {
        const int32_t c = reportCount++;
        target->reportPage = (optionFlags & kReportPages) ? c / perPage + 1 : 0;
    }
}

PageVariableClass *BatchWizardJobClass::addPageVariables(BatchWizTargetClass *target)
{
    if (pageVariables == nullptr)
        return nullptr;
    auto record = std::make_unique<PageVariableClass>();
    record->target = target;
    PageVariableClass *added = record.get();
    pageVariables->add(record.release());
    return added;
}
