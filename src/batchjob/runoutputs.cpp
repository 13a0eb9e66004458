#include "batchjob/runoutputs.h"

#include "batchjob/reportmanifest.h"
#include "platform/atomicfile.h"
#include "platform/fileservices.h"
#include "platform/pathnames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// The same file by what the names lead to, or the same name where one leads nowhere yet.
bool sameFile(const std::string &a, const std::string &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    std::error_code noFolder;
    const std::filesystem::path cwd = std::filesystem::current_path(noFolder);
    return (cwd / a).lexically_normal() == (cwd / b).lexically_normal();
}

std::u16string shownPath(const std::string &path)
{
    return u"\"" + printablePath(path) + u"\"";
}

// Whether the file at path is still the one the entry was taken from.
bool stillThere(const std::string &path, const ReportManifest::Entry &entry)
{
    ReportManifest::Entry now;
    return ReportManifest::entryOf(folderOfPath(path), fileNameOfPath(path), now) &&
           now.device == entry.device && now.inode == entry.inode;
}

constexpr const char16_t *kNotTheRunsFile =
    u"a file of that name is there that no earlier run wrote, or it changed since (a copy, an "
    u"edited file, a symbolic link); it is left as it is. Remove it or name another file.";

} // namespace

bool canWriteRunOutput(const std::string &path, std::u16string &reason)
{
    const std::string folder = folderOfPath(path);
    struct stat status
    {
    };
    if (::stat(folder.c_str(), &status) != 0) {
        reason = errno == ENOENT ? u"its folder does not exist." : errnoText(errno) + u".";
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        reason = u"its folder is not a folder.";
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = u"its folder cannot be written: " + errnoText(errno) + u".";
        return false;
    }
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        reason = u"it is a folder.";
        return false;
    }
    if (!ReportManifest::mayReplace(path)) {
        reason = kNotTheRunsFile;
        return false;
    }
    return true;
}

std::u16string outputNamingInput(const std::vector<RunFile> &outputs,
                                 const std::vector<RunFile> &inputs)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        const RunFile &output = outputs[i];
        for (size_t j = 0; j < i; ++j)
            if (sameFile(output.path, outputs[j].path))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is also the " +
                       outputs[j].what + u"; each output needs a file of its own";
        for (const RunFile &input : inputs)
            if (sameFile(output.path, input.path))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is " + input.what +
                       u" this run reads; an output never names an input";
    }
    return {};
}

bool writeRunOutput(const std::string &path, const std::string &bytes, std::u16string &reason)
{
    if (!canWriteRunOutput(path, reason))
        return false;
    // Not synced: like the report, it is made again by running again.
    AtomicFile file;
    file.setSyncOnCommit(false);
    file.setReplaceName(true);
    bool written = file.open(path, AtomicFile::Mode::Replace);
    if (written) {
        // A failed write is the stream's error, which commit reports.
        std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
        written = file.commit();
    }
    if (!written) {
        reason = errnoText(file.errorNumber()) + u".";
        return false;
    }
    ReportManifest::Entry entry;
    if (!ReportManifest::entryOf(folderOfPath(path), fileNameOfPath(path), entry) ||
        !ReportManifest::recordWritten(path, entry)) {
        reason = u"it was written, but the record that this run wrote it was not; the next run "
                 u"will not write over it.";
        return false;
    }
    return true;
}

GrowingRunOutput::GrowingRunOutput() = default;

GrowingRunOutput::~GrowingRunOutput()
{
    close();
}

bool GrowingRunOutput::open(const std::string &path, std::u16string &reason)
{
    close();
    if (!canWriteRunOutput(path, reason))
        return false;
    auto file = std::make_unique<AtomicFile>();
    file->setSyncOnCommit(false);
    file->setReplaceName(true);
    if (!file->open(path, AtomicFile::Mode::Replace) || !file->publish()) {
        reason = errnoText(file->errorNumber()) + u".";
        return false;
    }
    // Recorded at once, so that a run that never gets to its end still leaves a log that the
    // next run may write over.
    ReportManifest::Entry entry;
    if (ReportManifest::entryOfOpen(fileno(file->stream()), fileNameOfPath(path), entry)) {
        entry.size = ReportManifest::kStillWritten;
        if (stillThere(path, entry))
            (void)ReportManifest::recordWritten(path, entry); // close says so when it fails

    }
    m_file = std::move(file);
    m_path = path;
    return true;
}

FILE *GrowingRunOutput::stream() const
{
    return m_file != nullptr ? m_file->stream() : nullptr;
}

void GrowingRunOutput::close()
{
    if (m_file == nullptr)
        return;
    FILE *stream = m_file->stream();
    ReportManifest::Entry entry;
    if (std::fflush(stream) == 0 &&
        ReportManifest::entryOfOpen(fileno(stream), fileNameOfPath(m_path), entry) &&
        stillThere(m_path, entry) && !ReportManifest::recordWritten(m_path, entry)) {
        const std::string line = "tessaline: the record that this run wrote the log could not be "
                                 "written; the next run will not write over it\n";
        std::fwrite(line.data(), 1, line.size(), stream);
    }
    (void)m_file->commit();
    m_file.reset();
}
