#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct stat;

// The step at which readWholeFile gave up, for callers that word each failure differently;
// Inspect means the path names something other than a regular file.
enum class ReadStep { Open, Inspect, Read };

// Reads the whole regular file into bytes, retrying interrupted reads; a FIFO or device is
// refused without being waited for. On failure error holds
// the errno value (EISDIR or EINVAL for a path that is not a regular file). The file's status,
// taken from the open file before reading, goes to info when given. A file of more than
// maxBytes is refused with EFBIG before it is read (info still gets its status).
[[nodiscard]] bool readWholeFile(const std::string &path, std::string &bytes, int &error,
                                 ReadStep *failedStep = nullptr, struct stat *info = nullptr,
                                 size_t maxBytes = SIZE_MAX);

// Creates the folder and any missing parents (new ones with mode 0700).
[[nodiscard]] bool makeFolders(const std::string &path, std::u16string &error);

// The C library's text for an errno value, in UTF-16, the same under every locale.
std::u16string errnoText(int error);
