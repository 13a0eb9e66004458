#pragma once

// Child programs of the benchmarks: started with their output dropped, timed to their end,
// and a local web server on a free port of 127.0.0.1 with a check that it listens.

#include <arpa/inet.h>
#include <signal.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace bench {

inline pid_t spawn(std::vector<std::string> words)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Wall time of a program run to its end; -1 when it could not run or crashed.
inline double timed(const std::vector<std::string> &words)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = spawn(words);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

inline bool listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool up = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return up;
}

// nginx on 127.0.0.1:port serving folder as static files with keep-alive, so the server is
// never what a link-check benchmark measures; its own files (configuration, pid) go in
// workFolder. Every answer carries the "LinkChecker" header, LinkChecker's sign that the server
// allows more than its default rate (see kLinkcheckerUnthrottled). The server's pid once it
// listens; -1 when nginx is missing (`make deps` installs it) or did not start within 20 seconds.
// Stop it with stopWebServer.
inline pid_t startWebServer(int port, const std::string &folder, const std::string &workFolder)
{
    const std::string config = workFolder + "/nginx.conf";
    {
        std::ofstream out(config);
        out << "daemon off;\nworker_processes 2;\nerror_log " << workFolder
            << "/nginx-error.log crit;\npid " << workFolder << "/nginx.pid;\n"
            << "events { worker_connections 1024; }\n"
            << "http {\n"
            << "  access_log off;\n"
            // Under workFolder, so that a user other than root can run it.
            << "  client_body_temp_path " << workFolder << "/body;\n"
            << "  proxy_temp_path " << workFolder << "/proxy;\n"
            << "  fastcgi_temp_path " << workFolder << "/fastcgi;\n"
            << "  uwsgi_temp_path " << workFolder << "/uwsgi;\n"
            << "  scgi_temp_path " << workFolder << "/scgi;\n"
            << "  keepalive_requests 1000000;\n"
            << "  types { text/html html; text/css css; image/png png; }\n"
            << "  default_type application/octet-stream;\n"
            << "  server {\n"
            << "    listen 127.0.0.1:" << port << ";\n"
            << "    root " << folder << ";\n"
            << "    add_header LinkChecker allowed always;\n"
            << "  }\n"
            << "}\n";
        if (!out)
            return -1;
    }
    // nginx, run as root, serves as the user nobody, who must read the pages. It lives in
    // /usr/sbin, which a user's PATH may lack.
    const std::string program = access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
    const pid_t server = spawn({program, "-e", "stderr", "-p", workFolder, "-c", config});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (server > 0 && !listening(port) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(server, nullptr, WNOHANG) == server)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (server > 0 && !listening(port)) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return -1;
    }
    return server;
}

inline void stopWebServer(pid_t server)
{
    if (server <= 0)
        return;
    kill(server, SIGTERM); // nginx's master ends its workers before it ends
    waitpid(server, nullptr, 0);
}

// A LinkChecker configuration that lifts its per-server rate limit where the server allows it
// (startWebServer's do): its waits between requests to one server, which it takes holding a
// lock every thread shares, fall to microseconds.
inline const char *const kLinkcheckerUnthrottled = "[checking]\nmaxrequestspersecond=1000000\n";

} // namespace bench
