#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

// A file held by what its path leads to (symbolic links followed) without being opened for
// reading: what it is and where it really lies can be judged before a byte of it is read,
// and it is then opened through the hold, so that the file judged is the file read even when
// its path is changed meanwhile.
class PinnedFile
{
public:
    PinnedFile() = default;
    PinnedFile(const PinnedFile &) = delete;
    PinnedFile &operator=(const PinnedFile &) = delete;
    ~PinnedFile();

    // Holds the file path leads to; false with error set (an errno value) when it cannot.
    [[nodiscard]] bool pin(const std::string &path, int &error);
    const struct stat &status() const { return m_status; }
    // Where the file lies as the system names it now (no symbolic link, "." or ".." in it);
    // empty when that cannot be told (a file removed, no /proc).
    const std::string &realPath() const { return m_realPath; }
    // Whether every user of the machine may read it: a regular file readable by others, each
    // folder on the way to it searchable by others.
    bool openToEveryone() const;
    // The held file opened for reading (a descriptor the caller closes); -1 with error set.
    // Only a regular file is opened: a FIFO or a device is refused without being waited for.
    [[nodiscard]] int openForReading(int &error) const;

private:
    int m_fd = -1; // owned; O_PATH
    struct stat m_status {};
    std::string m_realPath;
};

// Whether path (a real path) is folder or lies below it; "/" holds everything.
bool pathLiesIn(std::string_view path, std::string_view folder);

// Whether a page may lead the program to read the file held: one that lies in one of the
// folders it was given (real paths), or one that every user of the machine may read. A run
// as root would otherwise read, and publish, another user's private file that a page names.
bool linkedFileMayBeRead(const PinnedFile &file, const std::vector<std::string> &folders);
