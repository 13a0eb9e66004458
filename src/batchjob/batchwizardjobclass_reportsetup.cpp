// What the report takes from the start of a run besides its file name: the removal of an
// earlier run's report files, the stylesheet beside the report and the footer text.
#include "batchjob/batchwizardjobclass.h"

#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/programfolders.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/wizardoptions.h"
#include "foundation/filestorew.h"
#include "platform/atomicfile.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/fileservices.h"
#include "platform/formatter.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"
#include "platform/pinnedfile.h"
#include "platform/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace {

// The footer is the user's HTML for every page; anything larger is not a footer.
constexpr off_t kFooterLimit = 1024 * 1024;
// The stylesheet is copied beside the report: a larger file (a sparse one of gigabytes costs
// its owner nothing) is no stylesheet, and would fill the report's disk.
constexpr off_t kStyleSheetLimit = 16 * 1024 * 1024;

// Why an input the options name is not used: it is larger than limit.
std::u16string tooLargeReason(const struct stat &status, off_t limit)
{
    return formatText(u"it is larger than %u MB (%u bytes)",
                      {static_cast<unsigned long long>(limit >> 20),
                       static_cast<unsigned long long>(status.st_size)});
}

// Opens an input the options name (the stylesheet, the footer) as the pages are read: only a
// regular file (a FIFO or device would hang the run), never through another user's link to
// what is not his, and, where another user's list named it (owner), only where he may read
// it. -1 otherwise, with why set where a rule refused it and error (an errno value) where the
// file could not be had.
int openReportInput(const std::string &path, const UserReach *owner, struct stat &status,
                    int &error, std::u16string &why)
{
    PinnedFile held;
    held.judgeFor(owner);
    const bool pinned = held.pin(path, error);
    if (owner != nullptr && (!held.reachableByUser() || (pinned && !held.readableByUser()))) {
        why = BatchWizardJobClass::listOwnerReason(*owner);
        return -1;
    }
    if (!pinned)
        return -1;
    why = BatchWizardJobClass::foreignLinkReason(held);
    if (!why.empty())
        return -1;
    // Said as what it is: "Does it exist?" would send the user looking for a file that is there.
    const mode_t type = held.status().st_mode & S_IFMT;
    if (type != S_IFREG) {
        why = type == S_IFDIR    ? u"it is a folder"
              : type == S_IFIFO  ? u"it is a FIFO (named pipe), not a regular file"
              : type == S_IFSOCK ? u"it is a socket, not a regular file"
                                 : u"it is a device, not a regular file";
        return -1;
    }
    const int fd = held.openForReading(error);
    if (fd < 0)
        return -1;
    status = held.status();
    // Reads block as usual from here on.
    const int modes = ::fcntl(fd, F_GETFL);
    if (modes >= 0)
        ::fcntl(fd, F_SETFL, modes & ~O_NONBLOCK);
    return fd;
}

// Copies the regular file open as fd (of status) to a new file put at target's name, readable
// by no more people than the source; never more than limit bytes (a file that grew past it
// while it was copied is not put in place).
bool copyRegularFile(int fd, const struct stat &status, const std::string &target, off_t limit)
{
    off_t copied = 0;
    AtomicFile out;
    out.setSyncOnCommit(false); // written again with the report's pages
    out.setReplaceName(true);
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 &&
              out.open(target, AtomicFile::Mode::Replace,
                       copyCreationMode(status, folderOfPath(target))) &&
              limitReadersTo(fileno(out.stream()), status);
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        copied += got;
        ok = copied <= limit && std::fwrite(buffer, 1, static_cast<size_t>(got), out.stream()) ==
                                    static_cast<size_t>(got);
    }
    return ok && out.commit();
}

// Whether path names a regular file (not through a link) that holds exactly the bytes of the
// source open as sourceFd (of sourceStatus): replacing it loses nothing. Stylesheet copies of
// versions that did not yet list them are such.
bool holdsSameBytes(const std::string &path, int sourceFd, const struct stat &sourceStatus)
{
    constexpr uint64_t kLargestCompared = 16 * 1024 * 1024;
    struct stat named
    {
    };
    std::string there, wanted;
    int error = 0;
    // The copy is read beside its folder's hold, never through a link at its name.
    const HeldName held(path);
    const int fd =
        held.status(named) && S_ISREG(named.st_mode)
            ? ::openat(held.folder(), held.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
            : -1;
    if (fd < 0)
        return false;
    const bool read = ::fstat(fd, &named) == 0 && S_ISREG(named.st_mode) &&
                      readOpenFile(fd, named, there, error, nullptr, kLargestCompared);
    ::close(fd);
    return read && ::lseek(sourceFd, 0, SEEK_SET) == 0 &&
           readOpenFile(sourceFd, sourceStatus, wanted, error, nullptr, kLargestCompared) &&
           there == wanted;
}

// The stylesheet the settings name when they name none (a fresh account has no such file).
bool isDefaultStyleSheet(const StrStoreW &css)
{
    if (prg == nullptr)
        return false;
    StrStoreW standard;
    appendFileName(standard, prg->globalConfig.userDataFolder,
                   batchwizclass::kDefaultStyleSheetName);
    return css.view() == standard.view();
}

} // namespace

std::u16string BatchWizardJobClass::reportFolder() const
{
    const std::u16string_view base = reportBaseName.view();
    const size_t slash = base.find_last_of(u'/');
    if (slash == std::u16string_view::npos)
        return {};
    return std::u16string(base.substr(0, slash == 0 ? 1 : slash));
}

bool BatchWizardJobClass::isReportFileName(std::u16string_view found) const
{
    return !reportFolder().empty() && reportFileNames().isPage(found);
}

bool BatchWizardJobClass::isReportOwnFileName(std::u16string_view found) const
{
    return !reportFolder().empty() && reportFileNames().isOwnFile(found);
}

ReportFileNames BatchWizardJobClass::reportFileNames() const
{
    return ReportFileNames{std::u16string(reportBaseFileName.view()),
                           std::u16string(reportExtension.view())};
}

bool BatchWizardJobClass::reportManifestPath(std::string &folder, std::string &manifest) const
{
    const std::u16string reportsFolder = reportFolder();
    const std::u16string_view report = checkedReportFile.view();
    const size_t slash = report.find_last_of(u'/');
    if (reportsFolder.empty() || slash == std::u16string_view::npos || reportBaseFileName.isEmpty())
        return false;
    folder = pathToBytes(reportsFolder);
    manifest = ReportManifest::pathFor(folder, pathToBytes(report.substr(slash + 1)));
    return true;
}

void BatchWizardJobClass::readEarlierReportPages()
{
    earlierReportPages.clear();
    otherReportsPages.clear();
    std::string localFolder, manifest;
    if (!reportManifestPath(localFolder, manifest))
        return;
    for (ReportManifest::Entry &entry : ReportManifest::read(manifest))
        if (isReportOwnFileName(utf8ToUtf16(entry.name)) &&
            ReportManifest::isUnchanged(localFolder, entry))
            earlierReportPages.push_back(std::move(entry));
    for (const std::string &other : ReportManifest::othersIn(localFolder, manifest))
        for (ReportManifest::Entry &entry : ReportManifest::read(other))
            if (ReportManifest::isUnchanged(localFolder, entry))
                otherReportsPages.push_back(std::move(entry));
}

void BatchWizardJobClass::deleteOldReportFiles(const StrStoreW &name)
{
    try {
        (void)name; // the names follow from the base name and extension set from it
        StrStoreW pattern;
        reports_GetFilename(pattern, 1, 2);
        // An empty base file name ("/out/.html") would make every "/out/<digits>.html" one.
        if (pattern.getLength() < 2 || reportBaseFileName.isEmpty())
            return;
        addMessage(
            1,
            (u"Deleting old report files " + inQuotes(printableName(pattern.view())) + u"...")
                .c_str(),
            0x81);
        const std::u16string folder = reportFolder();
        if (folder.empty())
            return;
        // Only what an earlier run of this report wrote, and only while it is still the file
        // that run left: never a page of another report or a file that merely looks like one.
        const std::string localFolder = pathToBytes(folder);
        std::vector<std::string> doomed; // names in the folder
        // The stylesheet copy stays: it is written over when the run copies one again.
        std::vector<ReportManifest::Entry> kept;
        for (ReportManifest::Entry &entry : earlierReportPages) {
            if (!isReportFileName(utf8ToUtf16(entry.name))) {
                kept.push_back(std::move(entry));
                continue;
            }
            const std::u16string full =
                folder + (folder == u"/" ? u"" : u"/") + utf8ToUtf16(entry.name);
            addMessage(3, (u"-- Deleting " + inQuotes(printableName(full)) + u"...").c_str(),
                       kLinePlain);
            doomed.push_back(entry.name);
        }
        earlierReportPages = std::move(kept);
        // The files go on a thread of their own while the run prepares (hundreds of pages
        // took tens of milliseconds); whatever may read the folder waits for it first.
        // Removed beside the folder's hold, as they were written.
        int error = 0;
        auto remove = [held = HeldFolders::hold(localFolder, error), doomed = std::move(doomed)] {
            if (held == nullptr)
                return;
            for (const std::string &name : doomed)
                (void)::unlinkat(held->descriptor(), name.c_str(), 0); // one that stays is no harm
        };
        oldReportFolder = localFolder;
        try {
            oldReportRemoval = std::jthread(remove);
        } catch (const std::system_error &) {
            remove();
        }
    } catch (const Exception &caught) {
        StrStoreW line(u"2011061701: ");
        StrStoreW::appendExceptionText(line, caught);
        addMessage(1, line.getString(), 0x83);
        throw;
    }
}

bool BatchWizardJobClass::mayWriteReportPageOver(const std::string &path) const
{
    struct stat status
    {
    };
    if (const HeldName held(path); !held.status(status))
        return errno == ENOENT;
    return listedUnchanged(earlierReportPages, folderOfPath(path), fileNameOfPath(path));
}

bool BatchWizardJobClass::isEarlierReportPage(const std::string &path, int folderFd) const
{
    // The report's own name is never a page of the site.
    if (utf8ToUtf16(path) == checkedReportFile.view())
        return true;
    const std::string name = fileNameOfPath(path);
    if (listedUnchangedIn(earlierReportPages, folderFd, name))
        return true;
    // Report "r" numbers its first page "r1.html", which may be report "r1"'s own page.
    return !ReportManifest::holdsOtherContent(folderFd, name) &&
           !listedUnchangedIn(otherReportsPages, folderFd, name);
}

bool BatchWizardJobClass::listedUnchangedIn(const std::vector<ReportManifest::Entry> &pages,
                                            int folderFd, std::string_view name)
{
    for (const ReportManifest::Entry &entry : pages)
        if (entry.name == name && ReportManifest::isUnchangedIn(folderFd, entry))
            return true;
    return false;
}

bool BatchWizardJobClass::listedUnchanged(const std::vector<ReportManifest::Entry> &pages,
                                          const std::string &folder, std::string_view name)
{
    for (const ReportManifest::Entry &entry : pages)
        if (entry.name == name && ReportManifest::isUnchanged(folder, entry))
            return true;
    return false;
}

void BatchWizardJobClass::listReportFileAtOnce(const std::string &path, ReportManifest::Entry entry)
{
    std::string folder, manifest;
    if (!reportManifestPath(folder, manifest) || folderOfPath(path) != folder ||
        !isReportOwnFileName(utf8ToUtf16(entry.name)))
        return;
    // Its size and time change until it is whole; the file itself is what counts.
    entry.size = ReportManifest::kStillWritten;
    std::lock_guard lock(reportManifestLock);
    // Without it the manifest at the end still lists the file.
    (void)ReportManifest::append(manifest, entry);
}

void BatchWizardJobClass::writeReportManifest(const std::vector<std::string> &written)
{
    std::string localFolder, manifest;
    if (!reportManifestPath(localFolder, manifest))
        return;
    const std::string prefix = localFolder == "/" ? "/" : localFolder + "/";
    std::vector<ReportManifest::Entry> entries;
    std::unordered_set<std::string> named;
    for (const std::string &path : written) {
        if (!path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos)
            continue;
        const std::string name = path.substr(prefix.size());
        ReportManifest::Entry entry;
        if (isReportOwnFileName(utf8ToUtf16(name)) &&
            ReportManifest::entryOf(localFolder, name, entry) && named.insert(name).second)
            entries.push_back(std::move(entry));
    }
    // Earlier pages left in place (their removal is off) stay this report's to remove later.
    for (const ReportManifest::Entry &entry : earlierReportPages)
        if (!named.count(entry.name) && ReportManifest::isUnchanged(localFolder, entry))
            entries.push_back(entry);
    if (entries.empty())
        return;
    if (!ReportManifest::write(manifest, entries))
        addMessage(3,
                   (u"The list of the report's pages could not be written to " +
                    inQuotes(utf8ToUtf16(manifest)) +
                    u"; the next run refuses to write over these pages.")
                       .c_str(),
                   kLinePlain);
}

void BatchWizardJobClass::awaitOldReportRemoval()
{
    if (oldReportRemoval.joinable())
        oldReportRemoval.join();
}

void BatchWizardJobClass::awaitOldReportRemovalUnder(const std::string &realFolder)
{
    if (!oldReportRemoval.joinable())
        return;
    PinnedFile reports;
    int error = 0;
    if (realFolder.empty() || !reports.pin(oldReportFolder, error) || reports.realPath().empty()) {
        awaitOldReportRemoval();
        return;
    }
    if (pathLiesIn(reports.realPath(), realFolder))
        awaitOldReportRemoval();
}

void BatchWizardJobClass::reportSetupFellBackFor(const std::u16string &line)
{
    reportSetupFellBack = true;
    {
        std::lock_guard lock(reportFilesLock);
        reportFileFailures.push_back(line);
    }
    addMessage(1, line.c_str(), kLineError);
}

std::optional<UserReach> BatchWizardJobClass::ownerOfListText(int text) const
{
    const batchwizclass2 *list = currentListOptions();
    if (list == nullptr || list->getString(text).isEmpty() ||
        list->ownerOfText(text) == batchwizclass2::kNoListOwner)
        return std::nullopt;
    return UserReach::of(list->ownerOfText(text));
}

void BatchWizardJobClass::prepareReportStyleSheet()
{
    reportFlags.fetch_and(~kReportExternalCss);
    cssFileName = reportBaseName;
    cssFileName.append(u".css");
    const StrStoreW css(getOptionString(kOptionStyleSheetFile | kOptionListOverride));
    if (css.isEmpty())
        return;
    const std::string cssPath = pathToBytes(css.view());
    struct stat status
    {
    };
    int error = 0;
    std::u16string refused;
    const std::optional<UserReach> owner = ownerOfListText(batchwizclass2::kStyleSheetFile);
    const int fd = openReportInput(cssPath, owner ? &*owner : nullptr, status, error, refused);
    const struct Closer
    {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    // Nobody made the default stylesheet (a fresh account): the built-in one is the normal
    // case then, not something to report on every run.
    if (fd < 0 && error == ENOENT && isDefaultStyleSheet(css))
        return;
    const std::u16string fallBack = u" Falling back to using the internal default CSS instead.";
    if (!refused.empty()) {
        reportSetupFellBackFor(u"External CSS file " + inQuotes(css.view()) +
                               u" is not used: " + refused + u"." + fallBack);
        return;
    }
    if (fd < 0) {
        reportSetupFellBackFor(u"External CSS file " + inQuotes(css.view()) +
                               u" cannot be accessed. Does it exist?" + fallBack);
        return;
    }
    if (status.st_size > kStyleSheetLimit) {
        reportSetupFellBackFor(u"External CSS file " + inQuotes(css.view()) + u" is not used: " +
                               tooLargeReason(status, kStyleSheetLimit) + u"." + fallBack);
        return;
    }
    const std::string copyPath = pathToBytes(cssFileName.view());
    awaitOldReportRemoval(); // the copy is written beside the report
    struct stat copy
    {
    };
    const bool itself =
        css.view() == cssFileName.view() ||
        (::stat(copyPath.c_str(), &copy) == 0 && copy.st_dev == status.st_dev &&
         copy.st_ino == status.st_ino);
    if (itself) {
        addMessage(3,
                   (u"Not copying external CSS file " + inQuotes(css.view()) +
                    u" to itself but still using this external stylesheet.")
                       .c_str(),
                   kLinePlain);
    } else if (!mayWriteReportPageOver(copyPath) && !holdsSameBytes(copyPath, fd, status)) {
        reportSetupFellBackFor(u"Not copying external CSS file " + inQuotes(css.view()) +
                               u" to " + inQuotes(cssFileName.view()) +
                               u": a file of that name is there that no earlier run of this "
                               u"report wrote, or it changed since; it is left as it is." +
                               fallBack);
        return;
    } else if (!copyRegularFile(fd, status, copyPath, kStyleSheetLimit)) {
        reportSetupFellBackFor(u"Failed to copy external CSS file " + inQuotes(css.view()) +
                               u" to " + inQuotes(cssFileName.view()) + u"." + fallBack);
        return;
    } else {
        if (ReportManifest::Entry entry;
            ReportManifest::entryOf(folderOfPath(copyPath), fileNameOfPath(copyPath), entry))
            listReportFileAtOnce(copyPath, std::move(entry));
        writtenReportFiles.push_back(copyPath);
        addMessage(3,
                   (u"Successfully copied external CSS file " + inQuotes(css.view()) + u" to " +
                    inQuotes(cssFileName.view()) + u". Using this external stylesheet.")
                       .c_str(),
                   kLinePlain);
    }
    const std::u16string_view copyName = cssFileName.view();
    const size_t slash = copyName.find_last_of(u'/');
    if (slash != std::u16string_view::npos)
        cssFileName.setString(std::u16string(copyName.substr(slash + 1)).c_str());
    reportFlags.fetch_or(kReportExternalCss);
}

void BatchWizardJobClass::loadReportFooter()
{
    readReportFooterFile();
    callUserFunction(u"onReportFooterLoaded", nullptr, nullptr, kHookOncePerRun);
}

void BatchWizardJobClass::readReportFooterFile()
{
    const StrStoreW footer(getOptionString(kOptionFooterFile | kOptionListOverride));
    if (footer.isEmpty()) {
        addMessage(3, u"Footer filename not specified so using internal default footer.",
                   kLinePlain);
        return;
    }
    // Only a regular file of at most 1 MiB: a FIFO or device would hang the run or fill memory.
    struct stat status
    {
    };
    int error = 0;
    std::u16string refused;
    const std::optional<UserReach> owner = ownerOfListText(batchwizclass2::kFooterFile);
    const int fd = openReportInput(pathToBytes(footer.view()), owner ? &*owner : nullptr, status,
                                   error, refused);
    FileStoreW lines;
    bool read = false;
    if (fd >= 0 && status.st_size > kFooterLimit)
        refused = tooLargeReason(status, kFooterLimit);
    if (fd >= 0 && status.st_size <= kFooterLimit) {
        if (FILE *file = ::fdopen(fd, "rb"))
            read = lines.loadOpenFile(file, true, -1, 0) == 1;
        else
            ::close(fd);
    } else if (fd >= 0) {
        ::close(fd);
    }
    if (!read) {
        const std::u16string failure =
            fd >= 0 ? u" cannot be read." : u" cannot be opened. Does it exist?";
        reportSetupFellBackFor(u"External footer file " + inQuotes(footer.view()) +
                               (refused.empty() ? failure : u" is not used: " + refused + u".") +
                               u" Falling back to using the internal default footer instead.");
        return;
    }
    reportFooterSource = status; // its text goes into every page
    StrStoreW date, time;        // empty when a script removed them
    getJobVariable(u"startdate", date);
    getJobVariable(u"starttime", time);
    lines.replaceInLines(u"$CURRENTDATE", date.getString());
    lines.replaceInLines(u"$CURRENTTIME", time.getString());
    addMessage(3, (u"Successfully using footer file " + inQuotes(footer.view()) + u".").c_str(),
               kLinePlain);
    StrStoreW text;
    lines.joinLines(text, 0);
    setJobVariable(u"report.footer", text.view());
}

bool BatchWizardJobClass::getReportVariable(const char16_t *key, StrStoreW &out)
{
    return getJobVariable(u"report." + std::u16string(key), out);
}
