#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AtomicFile;

// The files a headless run writes besides its report pages (its log and its summary) and the
// checks every output passes before the run starts. A run writes a file only where nothing is,
// into an empty file of the runner's made for it in advance (which keeps its mode, owner and
// group), or over the file an earlier run recorded as written (ReportManifest), recorded
// before it takes its name; never through a symbolic link, and never over a file it reads. An
// output may also name the run's own output or error output (/dev/stdout, /dev/stderr) or
// /dev/null, which take it as it is written.

// A file the run reads or writes, with what it is to the run for messages ("the target list").
struct RunFile
{
    std::string path; // UTF-8 bytes
    std::u16string what;
};

// What the report file is among the run's outputs (RunFile::what).
inline constexpr std::u16string_view kReportFileOutput = u"report file";

// Whether path stands for one of the run's own streams (/dev/stdout, /dev/stderr, /dev/null):
// such an output writes over nothing, and any output may share it.
bool isRunStream(const std::string &path);

// Whether path can take an output: its folder exists and is one, and the name holds nothing,
// an empty file of the runner's with no other name, or the file an earlier run wrote,
// unchanged. False with the reason (a sentence) otherwise.
[[nodiscard]] bool canWriteRunOutput(const std::string &path, std::u16string &reason);

// The message for the first output that names an input, or another output, of the run (by
// name, or by the file it leads to); empty when none does.
std::u16string outputNamingInput(const std::vector<RunFile> &outputs,
                                 const std::vector<RunFile> &inputs);

// The file path names, absolute: its folder with every link in it resolved, and its name.
std::string realNamedFile(const std::string &path);

// Writes bytes whole (or not at all) at path, when path can take an output, and records it as
// this run's: into an empty file there, else as a new file that keeps the mode and group of
// the earlier one; false with the reason otherwise.
[[nodiscard]] bool writeRunOutput(const std::string &path, const std::string &bytes,
                                  std::u16string &reason);

// A file that readers see grow as it is written (the log), appended to: the empty file or the
// earlier log at the name itself, or a new file put there when it opens; recorded as this
// run's before it is written, and again, with its final size, when it closes. Or one of the
// run's own streams.
class GrowingRunOutput
{
public:
    GrowingRunOutput();
    GrowingRunOutput(const GrowingRunOutput &) = delete;
    GrowingRunOutput &operator=(const GrowingRunOutput &) = delete;
    ~GrowingRunOutput();

    // False with the reason when path cannot take it (canWriteRunOutput) or cannot be made.
    [[nodiscard]] bool open(const std::string &path, std::u16string &reason);
    // The stream to write to; null unless open.
    FILE *stream() const;
    // Flushes, closes and records the file; nothing when it was not open.
    void close();

private:
    [[nodiscard]] bool takeInPlace(int fd, const std::string &path, std::u16string &reason);
    [[nodiscard]] bool takeNewFile(const std::string &path, std::u16string &reason);

    std::unique_ptr<AtomicFile> m_file; // a new file of the run's own, else null
    std::unique_ptr<FILE, int (*)(FILE *)> m_inPlace{nullptr, &std::fclose}; // else the file there
    std::unique_ptr<FILE, int (*)(FILE *)> m_nullDevice{nullptr, &std::fclose};
    FILE *m_stream = nullptr; // not owned: m_file's, m_inPlace, m_nullDevice, stdout or stderr
    std::string m_path;
};
