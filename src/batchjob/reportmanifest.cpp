/*
 * Keeps lists of written files as small text files and tells from them whether a file on disk is
 * still the one listed. An entry is built from a file's status, written as one line after a fixed
 * first line, parsed back by the reader and compared with a fresh status. Page manifests, which
 * may hold many entries, and the records kept beside single files share this format, reader and
 * writer. The manifest operations keep no state between calls, so what is on disk decides. Status
 * checks mostly go through a held folder or an open descriptor rather than a full path.
 */
#include "batchjob/reportmanifest.h"

#include "platform/atomicfile.h"
#include "platform/fileservices.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"
#include "platform/pinnedfile.h"
#include "platform/utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

namespace {

// The reader returns no entries for a file whose first line differs, so changing this text makes
// manifests already on disk count as empty.
constexpr std::string_view kFirstLine = "tessaline report pages 1";
// What every report page begins with: a byte-order mark, the document type and this comment.
constexpr std::string_view kPageMark = "\xEF\xBB\xBF<!DOCTYPE html>";
const std::string kPageSignature = utf16ToUtf8(kReportPageSignature);
// Must cover the mark and the signature together: 18 and 39 bytes make 57, which leaves up to 7
// bytes, such as a line break, between them.
constexpr size_t kPageHeadBytes = 64;
// Far more than the lines of the largest report.
constexpr uint64_t kManifestLimit = 64 * 1024 * 1024;

std::string joined(const std::string &folder, std::string_view name)
{
    // The root folder already ends in a slash, so none is added to it.
    return (folder == "/" ? folder : folder + "/") + std::string(name);
}

ReportManifest::Entry entryFrom(const struct stat &status, std::string_view name)
{
    ReportManifest::Entry entry;
    entry.name = std::string(name);
    entry.device = static_cast<uint64_t>(status.st_dev);
    entry.inode = static_cast<uint64_t>(status.st_ino);
    entry.size = static_cast<int64_t>(status.st_size);
    // Seconds and nanoseconds go into one number, so 2 s and 5 ns give 2000000005, and two writes
    // within the same second can still differ.
    entry.modifiedNs =
        static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return entry;
}

// The manifest's text when it is a regular file of the runner's or root's, never through a
// symbolic link; empty otherwise.
std::string trustedText(const std::string &path)
{
    const HeldName held(path);
    // Without O_NONBLOCK, opening a FIFO for reading would wait until something opened it for
    // writing; here it opens at once and the type check below turns it away.
    const int fd = held.folder() < 0 ? -1
                                     : ::openat(held.folder(), held.name(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status
    {
    };
    std::string text;
    int error = 0;
    // Type and owner are taken from the open descriptor, so they belong to the very file that is
    // read. A failed read drops what was read so far, so a partial list is not returned.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_uid == ::geteuid() || status.st_uid == 0) &&
        !readOpenFile(fd, status, text, error, nullptr, kManifestLimit))
        text.clear();
    ::close(fd);
    return text;
}

// The entry's line; empty for a name that cannot stand on a line (never removed later).
std::string lineOf(const ReportManifest::Entry &entry)
{
    // A line break in the name would split the entry in two, and the second half would be parsed
    // as an entry of its own.
    if (entry.name.find('\n') != std::string::npos)
        return {};
    return std::to_string(entry.device) + ' ' + std::to_string(entry.inode) + ' ' +
           std::to_string(entry.size) + ' ' + std::to_string(entry.modifiedNs) + ' ' + entry.name +
           '\n';
}

} // namespace

std::string ReportManifest::pathFor(const std::string &folder, const std::string &reportFileName)
{
    return joined(folder, "." + reportFileName + ".pages");
}

std::vector<std::string> ReportManifest::othersIn(const std::string &folder,
                                                  const std::string &ownManifest)
{
    std::vector<std::string> found;
    DIR *listing = HeldFolders::list(folder);
    if (listing == nullptr)
        return found;
    // A length above 7 asks for at least one character between the leading dot and ".pages":
    // ".x.pages" has 8 and counts, "..pages" has 7 and does not.
    while (const dirent *entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > 7 && name.front() == '.' && name.ends_with(".pages") &&
            joined(folder, name) != ownManifest)
            found.push_back(joined(folder, name));
    }
    ::closedir(listing);
    return found;
}

std::vector<ReportManifest::Entry> ReportManifest::read(const std::string &path)
{
    std::vector<Entry> entries;
    std::istringstream in(trustedText(path));
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine)
        return entries;
    while (std::getline(in, line)) {
        // A line that does not parse is skipped and the rest are still read. Exactly one space is
        // taken after the numbers, so a name that itself begins with a blank keeps it.
        std::istringstream fields(line);
        Entry entry;
        if (!(fields >> entry.device >> entry.inode >> entry.size >> entry.modifiedNs) ||
            fields.get() != ' ')
            continue;
        std::getline(fields, entry.name);
        // Names that would lead out of the folder, or to the folder itself, are dropped, so an
        // entry can only mean something directly inside it.
        if (!entry.name.empty() && entry.name.find('/') == std::string::npos && entry.name != "." &&
            entry.name != "..")
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool ReportManifest::write(const std::string &path, const std::vector<Entry> &entries)
{
    std::string text(kFirstLine);
    text += '\n';
    for (const Entry &entry : entries)
        text += lineOf(entry);
    AtomicFile file;
    file.setSyncOnCommit(false); // made again with the report
    file.setReplaceName(true);
    if (!file.open(path, AtomicFile::Mode::Replace))
        return false;
    std::fwrite(text.data(), 1, text.size(), file.stream());
    return file.commit();
}

bool ReportManifest::append(const std::string &path, const Entry &entry)
{
    const std::string line = lineOf(entry);
    // Refused here, while a full write just leaves such an entry out: the caller must learn that
    // the file was not listed.
    if (line.empty())
        return false;
    const HeldName held(path);
    if (held.folder() < 0)
        return false;
    // There is no O_CREAT, because a new file needs the first line too and so goes through the
    // full write below. Only a missing file leads there; a symbolic link or a denied open returns
    // false.
    const int fd = ::openat(held.folder(), held.name(),
                            O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT && write(path, {entry});
    // Only a manifest of the runner's own, under this name alone, that says it is one: a line
    // added to any other file would change that file.
    struct stat status
    {
    };
    // One byte longer than the first line, so that the line break after it is compared as well.
    std::string head(kFirstLine.size() + 1, '\0');
    const bool ours =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        status.st_nlink == 1 &&
        ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        head == std::string(kFirstLine) + '\n';
    // O_APPEND puts the line at the end whatever was read before, and a short write counts as
    // failure.
    const bool added =
        ours && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return added;
}

bool ReportManifest::entryOf(const std::string &folder, std::string_view name, Entry &out)
{
    struct stat status
    {
    };
    const HeldName held(joined(folder, name));
    if (held.folder() < 0 ||
        ::fstatat(held.folder(), held.name(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    out = entryFrom(status, name);
    return true;
}

bool ReportManifest::entryOfOpen(int fd, std::string_view name, Entry &out)
{
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    out = entryFrom(status, name);
    return true;
}

bool ReportManifest::isUnchanged(const std::string &folder, const Entry &entry)
{
    int error = 0;
    const std::shared_ptr<const PinnedFile> held = HeldFolders::hold(folder, error);
    return held != nullptr && isUnchangedIn(held->descriptor(), entry);
}

bool ReportManifest::isUnchangedIn(int folderFd, const Entry &entry)
{
    struct stat status
    {
    };
    return ::fstatat(folderFd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           describes(entry, status);
}

bool ReportManifest::describes(const Entry &entry, const struct stat &status)
{
    // Device and inode are compared together, as an inode number is unique only within its device.
    if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_dev) != entry.device ||
        static_cast<uint64_t>(status.st_ino) != entry.inode)
        return false;
    // A finished file must also keep its size and time, so an edit in place, from 500 to 510 bytes
    // for example, makes it no longer the listed one. While a file is still written both change,
    // so they are left out.
    if (entry.size != kStillWritten) {
        const Entry now = entryFrom(status, entry.name);
        return now.size == entry.size && now.modifiedNs == entry.modifiedNs;
    }
    // Only the file itself counts then, and the system gives a freed inode number to the next
    // file made: one of another user's at that name is not the one this runner made.
    return status.st_uid == ::geteuid();
}

std::string ReportManifest::recordPathFor(const std::string &path)
{
    // For "/r/site.html" this gives "/r/.site.html.written".
    return joined(folderOfPath(path), "." + fileNameOfPath(path) + ".written");
}

std::string ReportManifest::lockPathFor(const std::string &reportPath)
{
    return joined(folderOfPath(reportPath), "." + fileNameOfPath(reportPath) + ".lock");
}

bool ReportManifest::mayReplace(const std::string &path)
{
    struct stat status
    {
    };
    const HeldName held(path);
    // A missing folder or name means that nothing would be overwritten. Other errors leave it
    // unknown what is there, so the answer is no.
    if (held.folder() < 0)
        return held.error() == ENOENT;
    if (::fstatat(held.folder(), held.name(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return isRecorded(path, status);
}

bool ReportManifest::isRecorded(const std::string &path, const struct stat &status)
{
    return !recordedAs(path, status).empty();
}

std::vector<ReportManifest::Entry> ReportManifest::recordedAs(const std::string &path,
                                                              const struct stat &status)
{
    std::vector<Entry> found;
    const std::string name = fileNameOfPath(path);
    // The record can hold two entries of the same name, the file in place and the one about to
    // replace it; the status picks out the one that fits.
    for (Entry &entry : read(recordPathFor(path)))
        if (entry.name == name && describes(entry, status))
            found.push_back(std::move(entry));
    return found;
}

bool ReportManifest::recordWritten(const std::string &path, const std::vector<Entry> &entries)
{
    return write(recordPathFor(path), entries);
}

bool ReportManifest::holdsOtherContent(int folderFd, const std::string &name)
{
    PinnedFile held;
    int error = 0;
    if (!held.pinEntry(folderFd, name, error))
        return false;
    // A report writes no link, FIFO or device; an empty file holds nothing.
    if (!S_ISREG(held.status().st_mode))
        return true;
    if (held.status().st_size == 0)
        return false;
    const int fd = held.openForReading(error);
    // A file that cannot be opened or read counts as other content, since nothing shows it to be a
    // page.
    if (fd < 0)
        return true;
    std::string head(kPageHeadBytes, '\0');
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    // The size was not zero a moment ago, so the file was emptied in between and is treated like
    // an empty one.
    if (got == 0)
        return false;
    if (got < 0)
        return true;
    const std::string_view bytes(head.data(), static_cast<size_t>(got));
    return !bytes.starts_with(kPageMark) ||
           bytes.find(kPageSignature, kPageMark.size()) == std::string_view::npos;
}

bool ReportManifest::leadsToListedPage(const std::string &path)
{
    struct stat named
    {
    };
    // Links are followed here, unlike in the lookups above: the status is that of the final file,
    // but the manifest and the listed name are those of the path as given.
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const std::string name = fileNameOfPath(path);
    for (const Entry &entry : read(pathFor(folderOfPath(path), name)))
        if (entry.name == name && describes(entry, named))
            return true;
    return false;
}

bool pathLeadsTo(const std::string &path, dev_t device, ino_t inode)
{
    struct stat named
    {
    };
    return ::stat(path.c_str(), &named) == 0 && named.st_dev == device && named.st_ino == inode;
}
