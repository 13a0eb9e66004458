#pragma once

#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <string>

struct stat;

// The step at which readWholeFile gave up, for callers that word each failure differently;
// Inspect means the path names something other than a regular file, TooLarge a file beyond
// the caller's limit (refused before it is read), Changed a file whose size changed while it
// was read (cut short or grown: what was read is not the file).
enum class ReadStep { Open, Inspect, Read, TooLarge, Changed };

inline constexpr uint64_t kNoSizeLimit = std::numeric_limits<uint64_t>::max();

// Reads the whole regular file into bytes, retrying interrupted reads; a FIFO or device is
// refused without being waited for. On failure bytes is empty and error holds the errno value
// (EISDIR or EINVAL for a path that is not a regular file, EFBIG for a file larger than
// maxBytes, EIO for one that changed). The file's status, taken from the open file before
// reading, goes to info when given.
[[nodiscard]] bool readWholeFile(const std::string &path, std::string &bytes, int &error,
                                 ReadStep *failedStep = nullptr, struct stat *info = nullptr,
                                 uint64_t maxBytes = kNoSizeLimit);
// The opening part of readWholeFile: the regular file open for reading (a FIFO or device is
// refused without being waited for), its status in status; -1 with error and failedStep set.
[[nodiscard]] int openRegularFile(const std::string &path, struct stat &status, int &error,
                                  ReadStep *failedStep = nullptr);
// Reads exactly size bytes of the file open as fd into buffer, retrying interrupted reads, for
// a caller that holds the room for them already. A file that ends before them or goes on after
// them changed while it was read (Changed, EIO).
[[nodiscard]] bool readOpenFileExactly(int fd, char *buffer, size_t size, int &error,
                                       ReadStep *failedStep = nullptr);
// The reading part of readWholeFile, for a regular file open as fd whose status was taken
// before; fd stays open.
[[nodiscard]] bool readOpenFile(int fd, const struct stat &status, std::string &bytes, int &error,
                                ReadStep *failedStep = nullptr, uint64_t maxBytes = kNoSizeLimit);

// Takes from the file open as fd every read permission that lets someone read it who could not
// read source (the file it was made from, by its status): its owner keeps reading only when
// that is the runner or source's owner, its group only when that is source's group. A copy is
// then never readable by more people than its source. False with errno set when the mode
// could not be changed.
[[nodiscard]] bool limitReadersTo(int fd, const struct stat &source);
// The mode to make such a copy of source with in folder (an open's new-file mode): the copy is
// never readable by more people than source, not even before limitReadersTo settles its mode,
// while someone could open it and read on as it is written.
mode_t copyCreationMode(const struct stat &source, const std::string &folder);

// Creates the folder and any missing parents (new ones with mode 0700).
[[nodiscard]] bool makeFolders(const std::string &path, std::u16string &error);

// The C library's text for an errno value, in UTF-16, the same under every locale.
std::u16string errnoText(int error);
