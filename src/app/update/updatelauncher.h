#pragma once

#include "app/services/serviceregistration.h"

#include <string>
#include <vector>

// The fixed arguments an installer gets: install without questions, then start the new version.
inline const std::vector<std::string> kInstallerArguments = {"--silent", "--launch"};

// Starts an update installer that has passed its signature test. The program's launcher runs
// it detached, without a shell; tests register one that records the call.
class UpdateLauncher
{
public:
    virtual ~UpdateLauncher() = default;
    // installerFd: the tested file, open for reading; path names it for messages only.
    virtual bool launch(int installerFd, const std::string &path,
                        const std::vector<std::string> &arguments) = 0;
};

// Runs the opened file itself (fexecve) in a process of its own session, so the file that
// was tested is the file that runs.
class DetachedUpdateLauncher : public UpdateLauncher
{
public:
    bool launch(int installerFd, const std::string &path,
                const std::vector<std::string> &arguments) override;
};

// The registered launcher, else the program's own.
UpdateLauncher &updateLauncher();
