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

// One of the run's own streams an output may name in place of a file.
enum class RunStream { None, StandardOutput, StandardError, NullDevice };

// The run's own stream path leads to: the file open as its standard output or error
// (/dev/stdout, /dev/fd/2, or the file the caller sent them to), or the null device. Writing
// there writes over nothing the caller did not hand to the run. Only a name in a folder that
// root or the runner alone may write stands for one: a link planted in a shared folder could
// otherwise send a log to /dev/null unseen.
RunStream runStreamAt(const std::string &path)
{
    struct stat folder
    {
    };
    if (::stat(folderOfPath(path).c_str(), &folder) != 0 ||
        (folder.st_uid != 0 && folder.st_uid != ::geteuid()) ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return RunStream::None;
    struct stat named
    {
    };
    if (::stat(path.c_str(), &named) != 0 || S_ISDIR(named.st_mode))
        return RunStream::None;
    auto openAs = [&named](int fd) {
        struct stat open
        {
        };
        return ::fstat(fd, &open) == 0 && open.st_dev == named.st_dev &&
               open.st_ino == named.st_ino;
    };
    if (openAs(STDOUT_FILENO))
        return RunStream::StandardOutput;
    if (openAs(STDERR_FILENO))
        return RunStream::StandardError;
    struct stat null
    {
    };
    if (S_ISCHR(named.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
        named.st_rdev == null.st_rdev)
        return RunStream::NullDevice;
    return RunStream::None;
}

FILE *streamOf(RunStream stream)
{
    return stream == RunStream::StandardOutput  ? stdout
           : stream == RunStream::StandardError ? stderr
                                                : nullptr;
}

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
    if (runStreamAt(path) != RunStream::None)
        return true;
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
    const bool named = ::lstat(path.c_str(), &status) == 0;
    if (named && S_ISDIR(status.st_mode)) {
        reason = u"it is a folder.";
        return false;
    }
    // A pipe, a socket or a device: nothing a run wrote, and opening it may block or write
    // anywhere.
    if (named && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        reason = u"it is not a regular file; besides a file, an output may name only the run's "
                 u"own output or error output (/dev/stdout, /dev/stderr) or /dev/null.";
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
    // The run's own streams write over nothing: any output may share them.
    auto isStream = [](const RunFile &file) { return runStreamAt(file.path) != RunStream::None; };
    for (size_t i = 0; i < outputs.size(); ++i) {
        const RunFile &output = outputs[i];
        if (isStream(output))
            continue;
        for (size_t j = 0; j < i; ++j)
            if (!isStream(outputs[j]) && sameFile(output.path, outputs[j].path))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is also the " +
                       outputs[j].what + u"; each output needs a file of its own";
        for (const RunFile &input : inputs)
            if (sameFile(output.path, input.path))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is " +
                       input.what + u" this run reads; an output never names an input";
    }
    return {};
}

bool writeRunOutput(const std::string &path, const std::string &bytes, std::u16string &reason)
{
    if (!canWriteRunOutput(path, reason))
        return false;
    if (const RunStream stream = runStreamAt(path); stream != RunStream::None) {
        FILE *file = streamOf(stream);
        if (file == nullptr || (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                                std::fflush(file) == 0))
            return true;
        reason = errnoText(errno) + u".";
        return false;
    }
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
    if (const RunStream stream = runStreamAt(path); stream != RunStream::None) {
        if (stream == RunStream::NullDevice) {
            m_nullDevice.reset(std::fopen("/dev/null", "we"));
            if (m_nullDevice == nullptr) {
                reason = errnoText(errno) + u".";
                return false;
            }
        }
        m_stream = m_nullDevice != nullptr ? m_nullDevice.get() : streamOf(stream);
        return true;
    }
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
    m_stream = m_file->stream();
    m_path = path;
    return true;
}

FILE *GrowingRunOutput::stream() const
{
    return m_stream;
}

void GrowingRunOutput::close()
{
    if (m_stream != nullptr && m_file == nullptr)
        std::fflush(m_stream);
    m_stream = nullptr;
    m_nullDevice.reset();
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
