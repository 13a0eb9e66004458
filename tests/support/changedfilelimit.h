#pragma once

#include "support/tempfolder.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

// Moves this process's soft open-file limit away from the one it started with, as the browser
// engine does when it raises its own (down where the hard limit leaves no room up), and puts
// it back when it goes.
class ChangedFileLimit
{
public:
    ChangedFileLimit()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_started);
        rlimit changed = m_started;
        changed.rlim_cur = m_started.rlim_cur < m_started.rlim_max
                               ? std::min<rlim_t>(m_started.rlim_max, m_started.rlim_cur + 4096)
                               : m_started.rlim_cur - 1;
        if (::setrlimit(RLIMIT_NOFILE, &changed) == 0)
            m_changed = changed.rlim_cur;
        else
            m_changed = m_started.rlim_cur;
    }
    ~ChangedFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_started); }
    ChangedFileLimit(const ChangedFileLimit &) = delete;
    ChangedFileLimit &operator=(const ChangedFileLimit &) = delete;

    // The soft limits as `ulimit -Sn` writes them.
    std::string started() const { return std::to_string(m_started.rlim_cur) + "\n"; }
    std::string changed() const { return std::to_string(m_changed) + "\n"; }

private:
    rlimit m_started{};
    rlim_t m_changed = 0;
};

// What a started program wrote to path, once the file is there (a detached start is not
// waited for); empty when nothing came within a minute.
inline std::string readWhenWritten(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    struct stat info{};
    while (::stat(path.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return TempFolder::read(path);
}

// A started shell's report of the soft open-file limit it got, written whole or not at all.
class FileLimitProbe
{
public:
    // `sh` with these arguments writes the limit to output().
    std::vector<std::string> shellArguments() const { return {"-c", kScript, "sh", output()}; }
    // An executable script that does the same, whatever its arguments.
    std::string script(const std::string &name) const
    {
        const std::string path =
            folder.write(name, "#!/bin/sh\nset -- '" + output() + "'\n" + kScript + "\n");
        ::chmod(path.c_str(), 0700);
        return path;
    }
    std::string output() const { return folder.file("limit"); }
    // What was written, once it is there; see readWhenWritten.
    std::string seen() const { return readWhenWritten(output()); }

    TempFolder folder;

private:
    static constexpr const char *kScript = "ulimit -Sn > \"$1.part\" && mv \"$1.part\" \"$1\"";
};
