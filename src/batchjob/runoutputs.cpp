#include "batchjob/runoutputs.h"

#include "batchjob/reportmanifest.h"
#include "platform/atomicfile.h"
#include "platform/fileservices.h"
#include "platform/heldfolders.h"
#include "platform/pathnames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>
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
    const HeldName held(path);
    if (held.folder() < 0)
        return RunStream::None;
    const struct stat &folder = held.folderStatus();
    if ((folder.st_uid != 0 && folder.st_uid != ::geteuid()) ||
        (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return RunStream::None;
    // Followed: /dev/stdout is a link, in a folder no other user may change.
    struct stat named
    {
    };
    if (::fstatat(held.folder(), held.name(), &named, 0) != 0 || S_ISDIR(named.st_mode))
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

// The same file by what the names lead to, or by the file they name where one leads nowhere
// yet ("out/x" and "outlink/x" through a link to the folder out are one). With atNames, links
// at the names themselves are not followed: two outputs are written at their names, never
// through links there, so two links to one file are two outputs (each judged on its own).
bool sameFile(const std::string &a, const std::string &b, bool atNames = false)
{
    const int follow = atNames ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat first
    {
    };
    struct stat second
    {
    };
    const HeldName heldA(a);
    const HeldName heldB(b);
    if (heldA.folder() >= 0 && heldB.folder() >= 0 &&
        ::fstatat(heldA.folder(), heldA.name(), &first, follow) == 0 &&
        ::fstatat(heldB.folder(), heldB.name(), &second, follow) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return realNamedFile(a) == realNamedFile(b);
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

// A file made for the output in advance (touch, or the new file of a log rotation): empty, so
// nothing is lost, and the runner's own with this one name, so that writing it changes no
// other user's file and no other name.
bool isEmptyOwnFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_size == 0 && status.st_uid == ::geteuid() &&
           status.st_nlink == 1;
}

// The file at path open to be written in place (flags added to the open), when it is an empty
// file of the runner's (isEmptyOwnFile) or, with Earlier::Too, the runner's own earlier output
// with this one name; -1 otherwise. Checked on the open file, never through a link.
enum class Earlier { No, Too };
int openToWriteInPlace(const std::string &path, int flags, Earlier earlier)
{
    const HeldName held(path);
    const int fd = held.folder() < 0
                       ? -1
                       : ::openat(held.folder(), held.name(),
                                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    struct stat status
    {
    };
    const bool take =
        ::fstat(fd, &status) == 0 &&
        (isEmptyOwnFile(status) ||
         (earlier == Earlier::Too && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
          status.st_nlink == 1 && ReportManifest::isRecorded(path, status)));
    const int modes = take ? ::fcntl(fd, F_GETFL) : -1;
    if (modes < 0 || ::fcntl(fd, F_SETFL, modes & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Records the file open as fd, to be named path, as this run's while it is written (by itself,
// or beside earlier, the entries of the file still at the name): before it takes the name or
// any byte is written, so that a run killed at any moment leaves at the name a file that the
// next run may write over.
bool recordBeforeWriting(int fd, const std::string &path,
                         std::vector<ReportManifest::Entry> earlier, ReportManifest::Entry &entry)
{
    if (!ReportManifest::entryOfOpen(fd, fileNameOfPath(path), entry))
        return false;
    entry.size = ReportManifest::kStillWritten;
    earlier.push_back(entry);
    return ReportManifest::recordWritten(path, earlier);
}

// The new file open as fd is readable by whom the earlier file it replaces (status) was: its
// mode and group carry over. Where the group cannot be given, that group loses its access
// rather than the new file's group gaining it.
void keepAccessOf(int fd, const struct stat &status)
{
    mode_t mode = status.st_mode & 0777;
    struct stat made
    {
    };
    if (::fstat(fd, &made) != 0 ||
        (made.st_gid != status.st_gid && ::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0))
        mode &= ~static_cast<mode_t>(S_IRWXG);
    if (::fchmod(fd, mode) != 0) {
        // It stays as it was made: readable by its owner alone.
    }
}

// Opens file as a new file to be put at path (beside the name, never through what is there),
// readable by whom the earlier output it replaces was; earlier gets the record's entries of
// that file. Only a file of the runner's that the record vouches for, as seen in this one look,
// gives its mode and group: another user may put a file of any mode at the name meanwhile.
// Not synced: like the report, it is made again by running again. False with the reason.
bool openNewFile(AtomicFile &file, const std::string &path,
                 std::vector<ReportManifest::Entry> &earlier, std::u16string &reason)
{
    struct stat replaced
    {
    };
    earlier.clear();
    if (const HeldName held(path);
        held.folder() >= 0 &&
        ::fstatat(held.folder(), held.name(), &replaced, AT_SYMLINK_NOFOLLOW) == 0)
        earlier = ReportManifest::recordedAs(path, replaced);
    const bool replacing =
        !earlier.empty() && S_ISREG(replaced.st_mode) && replaced.st_uid == ::geteuid();
    file.setSyncOnCommit(false);
    file.setReplaceName(true);
    if (!file.open(path, AtomicFile::Mode::Replace, replacing ? 0600 : 0666)) {
        reason = errnoText(file.errorNumber()) + u".";
        return false;
    }
    if (replacing)
        keepAccessOf(fileno(file.stream()), replaced);
    return true;
}

constexpr const char16_t *kNotTheRunsFile =
    u"a file of that name is there that no earlier run wrote, or it changed since (a copy, an "
    u"edited file, a symbolic link); it is left as it is. Remove it or name another file.";
constexpr const char16_t *kNotRecorded =
    u"the record beside it that names it as this run's could not be written, so it was not "
    u"written either.";

// An empty file made in advance takes the bytes itself, keeping its mode, owner and group; a
// failed write cuts it back to empty, as it was.
bool writeInPlace(int fd, const std::string &path, const std::string &bytes, std::u16string &reason)
{
    ReportManifest::Entry entry;
    if (!recordBeforeWriting(fd, path, {}, entry)) {
        ::close(fd);
        reason = kNotRecorded;
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> file(::fdopen(fd, "w"), &std::fclose);
    if (file == nullptr) {
        reason = errnoText(errno) + u".";
        ::close(fd);
        return false;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        const int error = errno != 0 ? errno : EIO;
        if (::ftruncate(fd, 0) != 0) {
            // The write's failure is what gets reported.
        }
        reason = errnoText(error) + u".";
        return false;
    }
    // The record taken before still vouches for the file where this one cannot be written.
    if (ReportManifest::entryOfOpen(fd, fileNameOfPath(path), entry))
        (void)ReportManifest::recordWritten(path, {entry});
    if (std::fclose(file.release()) != 0) {
        reason = errnoText(errno) + u".";
        return false;
    }
    return true;
}

// A new file renamed onto the name, so that whoever reads it finds the old file or the whole
// new one; it keeps the mode and group of the earlier output it replaces.
bool writeNewFile(const std::string &path, const std::string &bytes, std::u16string &reason)
{
    AtomicFile file;
    std::vector<ReportManifest::Entry> earlier;
    if (!openNewFile(file, path, earlier, reason))
        return false;
    const int fd = fileno(file.stream());
    std::fwrite(bytes.data(), 1, bytes.size(), file.stream());
    if (std::fflush(file.stream()) != 0 || std::ferror(file.stream())) {
        reason = errnoText(errno != 0 ? errno : EIO) + u".";
        return false;
    }
    ReportManifest::Entry entry;
    if (!ReportManifest::entryOfOpen(fd, fileNameOfPath(path), entry)) {
        reason = errnoText(errno) + u".";
        return false;
    }
    // Its final entry, before it takes the name (its size and time stay as they are now).
    std::vector<ReportManifest::Entry> entries = earlier;
    entries.push_back(entry);
    if (!ReportManifest::recordWritten(path, entries)) {
        reason = kNotRecorded;
        return false;
    }
    if (!file.commit()) {
        reason = errnoText(file.errorNumber()) + u".";
        (void)ReportManifest::recordWritten(path, earlier);
        return false;
    }
    (void)ReportManifest::recordWritten(path, {entry}); // the earlier file is gone
    return true;
}

} // namespace

bool canWriteRunOutput(const std::string &path, std::u16string &reason)
{
    if (runStreamAt(path) != RunStream::None)
        return true;
    const HeldName held(path);
    if (held.folder() < 0) {
        reason = held.error() == ENOENT    ? u"its folder does not exist."
                 : held.error() == ENOTDIR ? u"its folder is not a folder."
                                           : errnoText(held.error()) + u".";
        return false;
    }
    // "." of the hold is the very folder held, not its name looked up again.
    if (::faccessat(held.folder(), ".", W_OK | X_OK, 0) != 0) {
        reason = u"its folder cannot be written: " + errnoText(errno) + u".";
        return false;
    }
    struct stat status
    {
    };
    const bool named = ::fstatat(held.folder(), held.name(), &status, AT_SYMLINK_NOFOLLOW) == 0;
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
    if (named && isEmptyOwnFile(status))
        return true;
    if (!ReportManifest::mayReplace(path)) {
        reason = kNotTheRunsFile;
        return false;
    }
    return true;
}

bool isRunStream(const std::string &path)
{
    return runStreamAt(path) != RunStream::None;
}

std::u16string outputNamingInput(const std::vector<RunFile> &outputs,
                                 const std::vector<RunFile> &inputs)
{
    auto isStream = [](const RunFile &file) { return isRunStream(file.path); };
    for (size_t i = 0; i < outputs.size(); ++i) {
        const RunFile &output = outputs[i];
        if (isStream(output))
            continue;
        for (size_t j = 0; j < i; ++j)
            if (!isStream(outputs[j]) && sameFile(output.path, outputs[j].path, true))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is also the " +
                       outputs[j].what + u"; each output needs a file of its own";
        for (const RunFile &input : inputs)
            if (sameFile(output.path, input.path))
                return u"the " + output.what + u' ' + shownPath(output.path) + u" is " +
                       input.what + u" this run reads; an output never names an input";
    }
    return {};
}

std::string realNamedFile(const std::string &path)
{
    // The name itself is not followed: an output never writes through a link at its name.
    std::error_code noFolder;
    const std::string whole =
        (std::filesystem::current_path(noFolder) / path).lexically_normal().string();
    const HeldName held(whole);
    if (held.folder() < 0 || held.folderRealPath().empty())
        return whole;
    const std::string &folder = held.folderRealPath();
    return (folder == "/" ? folder : folder + "/") + fileNameOfPath(whole);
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
    // An earlier summary is replaced whole: a failed write must not cut it.
    if (const int fd = openToWriteInPlace(path, 0, Earlier::No); fd >= 0)
        return writeInPlace(fd, path, bytes, reason);
    return writeNewFile(path, bytes, reason);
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
    // Appended to, so that a log rotation that empties the file in place (copytruncate) leaves
    // no hole of the bytes written before it.
    if (const int fd = openToWriteInPlace(path, O_APPEND, Earlier::Too); fd >= 0)
        return takeInPlace(fd, path, reason);
    return takeNewFile(path, reason);
}

bool GrowingRunOutput::takeInPlace(int fd, const std::string &path, std::u16string &reason)
{
    // The file made in advance, or the earlier log, is written itself: it keeps the mode, owner
    // and group an administrator gave it.
    ReportManifest::Entry entry;
    if (!recordBeforeWriting(fd, path, {}, entry)) {
        ::close(fd);
        reason = kNotRecorded;
        return false;
    }
    FILE *stream = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "a") : nullptr;
    if (stream == nullptr) {
        reason = errnoText(errno) + u".";
        ::close(fd);
        return false;
    }
    m_inPlace.reset(stream);
    m_stream = stream;
    m_path = path;
    return true;
}

bool GrowingRunOutput::takeNewFile(const std::string &path, std::u16string &reason)
{
    auto file = std::make_unique<AtomicFile>();
    std::vector<ReportManifest::Entry> earlier;
    if (!openNewFile(*file, path, earlier, reason))
        return false;
    const int fd = fileno(file->stream());
    ReportManifest::Entry entry;
    if (!recordBeforeWriting(fd, path, earlier, entry)) {
        reason = kNotRecorded;
        return false;
    }
    if (!file->publish()) {
        reason = errnoText(file->errorNumber()) + u".";
        (void)ReportManifest::recordWritten(path, earlier);
        return false;
    }
    if (const int modes = ::fcntl(fd, F_GETFL); modes >= 0)
        (void)::fcntl(fd, F_SETFL, modes | O_APPEND);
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
    FILE *file = m_file != nullptr ? m_file->stream() : m_inPlace.get();
    if (file == nullptr && m_stream != nullptr)
        std::fflush(m_stream);
    m_stream = nullptr;
    m_nullDevice.reset();
    if (file == nullptr)
        return;
    // Where this record cannot be written, the one taken as it opened still vouches for it.
    ReportManifest::Entry entry;
    if (std::fflush(file) == 0 &&
        ReportManifest::entryOfOpen(fileno(file), fileNameOfPath(m_path), entry) &&
        stillThere(m_path, entry))
        (void)ReportManifest::recordWritten(m_path, {entry});
    if (m_file != nullptr)
        (void)m_file->commit();
    m_file.reset();
    m_inPlace.reset();
}
