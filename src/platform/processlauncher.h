#pragma once

#include <string>
#include <vector>

// Starts programs from an argument list, never through a shell, so no text in
// an argument can change what runs. Every child it starts is reaped: none is
// left behind as a zombie. Each gets the open-file limit this program started with
// (startingfilelimit.h), not one a library raised since. Paths and arguments are UTF-8.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;

    // The executable that program names: program itself when it holds a '/',
    // otherwise the first match in the folders of PATH (an empty entry is none: not
    // the current folder). Empty when there is none, with error set to the errno
    // value that says why (ENOENT, ENOTDIR, EACCES).
    virtual std::string findExecutable(const std::string &program, int &error) = 0;
    // Starts the executable with the arguments (after its own name) in folder
    // (empty: the current folder), in a session of its own, and does not wait for
    // it. 0 when it started, else an errno value.
    virtual int startDetached(const std::string &executable,
                              const std::vector<std::string> &arguments,
                              const std::string &folder) = 0;
    // Starts it and waits for its end: its exit status (0 to 255), or -1 when it
    // could not start or ended by a signal.
    virtual int run(const std::string &executable, const std::vector<std::string> &arguments) = 0;
};

// The launcher of this process (fork and exec; one thread reaps every detached child).
ProcessLauncher &systemProcessLauncher();
