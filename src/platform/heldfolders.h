#pragma once

#include "platform/pinnedfile.h"

#include <dirent.h>

#include <memory>
#include <string>

// The folders a run writes its own files into (its report, log and summary, their records and
// lock), held by the walk PinnedFile takes, so that each file there is made, written, renamed,
// removed and looked at beside that hold, by its name alone: the folder judged is the folder
// written, whatever its path leads to meanwhile. While a HeldFolders::Scope is alive, each
// folder is walked once and its hold kept until the scope ends.
class HeldFolders
{
public:
    // One run's holds: each folder path is walked the first time it is asked for.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // The folder at path (UTF-8) held; null with error set (an errno value) when it cannot be:
    // missing, no folder (ENOTDIR), or reached through a link of another user's that leads to
    // what is not his (EACCES), which no run follows to write.
    static std::shared_ptr<const PinnedFile> hold(const std::string &path, int &error);
    // The held folder at path opened for listing (the caller closes it); null when it cannot be.
    static DIR *list(const std::string &path);
};

// A file named by its path, for calls beside the hold of its folder: folder() is the held
// folder's descriptor (-1, with errno set to why, when it could not be held) and name() the
// file's name in it.
class HeldName
{
public:
    explicit HeldName(const std::string &path);

    int folder() const { return m_folder != nullptr ? m_folder->descriptor() : -1; }
    const char *name() const { return m_name.c_str(); }
    // Why the folder could not be held (an errno value); 0 when it is.
    int error() const { return m_error; }
    // The status of what the name holds, looked at beside the hold: a symbolic link there is
    // followed only with followLink. False with errno set.
    bool status(struct stat &out, bool followLink = false) const;
    // The held folder's status; only while folder() >= 0.
    const struct stat &folderStatus() const { return m_folder->status(); }
    // Where the held folder lies (links resolved); only while folder() >= 0.
    const std::string &folderRealPath() const { return m_folder->realPath(); }
    std::shared_ptr<const PinnedFile> holder() const { return m_folder; }

private:
    int m_error = 0; // before m_folder, which sets it
    std::shared_ptr<const PinnedFile> m_folder;
    std::string m_name;
};
