#include "saveloop.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child saving the file in a loop is killed after a few saves, at whatever point of the
// next one it has reached; the file must then be one of the two texts, whole.
TEST(SaveCrash, AKilledSaveLeavesTheOldFileOrTheNewOneWhole)
{
    TempFolder folder;
    const std::string path = folder.write("page.html", saveLoopText(true));
    const std::string first = saveLoopText(true);
    const std::string second = saveLoopText(false);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string childTemporary = folder.path() + "/tmp";
    std::filesystem::create_directory(childTemporary);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        // What a killed child leaves in its temporary folder goes with the test's folder.
        std::vector<std::string> environment = {"TMPDIR=" + childTemporary};
        for (char **each = environ; *each != nullptr; ++each)
            if (std::strncmp(*each, "TMPDIR=", 7) != 0)
                environment.emplace_back(*each);
        environment.push_back(std::string(kSaveLoopVariable) + "=" + path);
        std::vector<char *> envp;
        for (std::string &each : environment)
            envp.push_back(each.data());
        envp.push_back(nullptr);
        std::string program = self;
        char *argv[] = {program.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        // Wait for a few saves, then kill it inside the next one.
        FILE *output = ::fdopen(pipeEnds[0], "r");
        ASSERT_NE(output, nullptr);
        char line[32];
        int saves = 0;
        while (saves < 1 + round % 3 && std::fgets(line, sizeof line, output) != nullptr)
            ++saves;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::fclose(output);
        EXPECT_EQ(saves, 1 + round % 3) << "the child stopped saving early";
        const std::string content = readAll(path);
        EXPECT_TRUE(content == first || content == second)
            << "a file of " << content.size() << " bytes";
    }
}

} // namespace
