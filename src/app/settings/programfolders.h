#pragma once

#include "foundation/strstorew.h"

#include <functional>
#include <string>
#include <vector>

// Folder texts never end with '/' (the root excepted); file names are formed by
// appending '/' and the name.

// The folder of the running executable.
StrStoreW programFolderFromExecutable();
// Where the program's own libraries are looked for, in order: beside the executable, then
// the packaged "../lib/tessaline" next to it. Absolute folders only.
std::vector<StrStoreW> programLibraryFolders();
// The user's home folder (platform's homeFolder), or the root folder when there is none.
StrStoreW userHomeFolder();
// The user's application-data folder ($XDG_DATA_HOME, else ~/.local/share); empty
// when it cannot be found.
StrStoreW userApplicationDataFolder();
// The private temporary folder of this user: a folder under the system temp folder,
// created with mode 0700 and checked to be this user's own real folder. False and an
// empty text when it cannot be had; folderTried then names the folder it wanted.
[[nodiscard]] bool GetTempFolder(StrStoreW &folder, StrStoreW *folderTried = nullptr);
// Keeps the private temporary folder in use while it lives. The folder is shared by
// every process of the user; the last one to let go removes it when it is empty.
class TempFolderClaim
{
public:
    TempFolderClaim() = default;
    ~TempFolderClaim() { release(); }
    TempFolderClaim(const TempFolderClaim &) = delete;
    TempFolderClaim &operator=(const TempFolderClaim &) = delete;

    // GetTempFolder, and the folder is kept from then on.
    [[nodiscard]] bool claim(StrStoreW &folder, StrStoreW *folderTried = nullptr);
    void release();

private:
    std::string m_path;
    int m_fd = -1; // the folder, under a shared lock while claimed
};

// A folder of this process's own inside the private temporary folder, for the files only it
// writes there. The folder stays locked while it is claimed, so that a later start can tell
// the folders of processes that have ended (killed ones too) from those of running ones.
class InstanceFolderClaim
{
public:
    InstanceFolderClaim() = default;
    ~InstanceFolderClaim() { release(); }
    InstanceFolderClaim(const InstanceFolderClaim &) = delete;
    InstanceFolderClaim &operator=(const InstanceFolderClaim &) = delete;

    // Makes a new folder of this process in tempFolder; false when none can be made.
    [[nodiscard]] bool claim(const StrStoreW &tempFolder, StrStoreW &folder);
    // Removes the folder with what is left in it.
    void release();

private:
    std::string m_path;
    int m_fd = -1; // the folder, under an exclusive lock while claimed
};
// Removes, with their files, the folders of tempFolder that InstanceFolderClaim made for
// processes that have ended, on a thread of its own that nothing waits for; the folders of
// running processes stay.
void removeEndedInstanceFolders(const StrStoreW &tempFolder);
// Runs before each ended folder's files go, on the thread removing them; tests hold it there.
// Taken by each removal as it starts. None: nothing runs.
void setEndedInstanceFolderHook(std::function<void()> hook);

// path becomes folder + '/' + name.
void appendFileName(StrStoreW &path, const StrStoreW &folder, const char16_t *name);
// Removes trailing '/' characters, keeping a lone root "/".
void removeTrailingSeparators(StrStoreW &folder);
