#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The comment every report page's head begins with; a file without it is no page of ours.
inline constexpr std::u16string_view kReportPageSignature =
    u"<!-- Created by Tessaline Professional ";

// The pages a report put in its folder, kept in a small hidden file beside it, so that a later
// run of the same report removes those pages and nothing else: a file is taken for one of them
// only while it is still the very file that was written (same file, size and time). The log
// and the summary of a run keep a record of the same kind, one entry each, beside them.
// Only a manifest of the runner's own (or root's) vouches for anything: anyone else could
// have written it.
class ReportManifest
{
public:
    struct Entry
    {
        std::string name; // file name in the report's folder (UTF-8, no '/')
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0; // kStillWritten: a file still being written; its identity counts
        int64_t modifiedNs = 0;
    };
    static constexpr int64_t kStillWritten = -1;

    // The manifest of the report whose page file name (without folder) is reportFileName.
    static std::string pathFor(const std::string &folder, const std::string &reportFileName);
    // The manifests of the other reports in folder (every one but ownManifest).
    static std::vector<std::string> othersIn(const std::string &folder,
                                             const std::string &ownManifest);
    // The entries of a manifest; empty when it is missing or not one.
    static std::vector<Entry> read(const std::string &path);
    // Writes the entries whole or not at all; false when it could not be written.
    static bool write(const std::string &path, const std::vector<Entry> &entries);
    // The entry of the regular file name in folder as it is now; false when there is none.
    static bool entryOf(const std::string &folder, std::string_view name, Entry &out);
    // Whether folder/name is still the file the entry describes.
    static bool isUnchanged(const std::string &folder, const Entry &entry);
    // The same in the folder open as folderFd, looked at beside it.
    static bool isUnchangedIn(int folderFd, const Entry &entry);
    // Whether status (of a file named entry.name) is the file the entry describes.
    static bool describes(const Entry &entry, const struct stat &status);
    // The record of a single file a run writes again each time (path in UTF-8), beside it.
    static std::string recordPathFor(const std::string &path);
    // The lock file a run of the report at reportPath holds while it writes, beside it.
    static std::string lockPathFor(const std::string &reportPath);
    // Whether path names nothing, or a regular file that an earlier run recorded as the one it
    // wrote and that is unchanged since: the files a run writes over.
    static bool mayReplace(const std::string &path);
    // Whether the record beside path lists the file of that name with this status.
    static bool isRecorded(const std::string &path, const struct stat &status);
    // The entries of the record beside path that describe the file of that status there
    // (none or one).
    static std::vector<Entry> recordedAs(const std::string &path, const struct stat &status);
    // Records entries (of the file at path; a new file is recorded before it takes the name,
    // beside the entry of the file still there) as written by this run; false when the record
    // could not be written.
    [[nodiscard]] static bool recordWritten(const std::string &path,
                                            const std::vector<Entry> &entries);
    // Adds entry to the manifest at path without writing the rest again (made when missing):
    // a file is listed before it takes its name, so that the files of a run killed before it
    // wrote its manifest stay its report's. False when path holds no manifest of the runner's.
    [[nodiscard]] static bool append(const std::string &path, const Entry &entry);
    // The entry of the file open as fd, to be named name.
    static bool entryOfOpen(int fd, std::string_view name, Entry &out);
    // Whether name in the folder open as folderFd holds anything but a page of a report of
    // this program (any report) or an empty file: such a file is never taken for a report's.
    // Looked at through a hold of the name itself: a symbolic link there is not followed (it is
    // no report's), and a FIFO or a device is never opened.
    static bool holdsOtherContent(int folderFd, const std::string &name);
    // Whether path (UTF-8), followed as a viewer follows it, leads to a page the manifest of
    // its report lists, unchanged: a page a run of this program wrote there.
    static bool leadsToListedPage(const std::string &path);
};

// Whether path (UTF-8), followed as a viewer follows it, leads to the file (device, inode).
bool pathLeadsTo(const std::string &path, dev_t device, ino_t inode);
