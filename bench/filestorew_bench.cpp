// Loads a generated 50 MB UTF-8 HTML file into a FileStoreW and saves it back,
// converts the same file with `iconv -f UTF-8 -t UTF-16LE`, and prints the
// throughputs and the ratio of loading to iconv (goal: at least 1/3).
#include "foundation/filestorew.h"
#include "platform/utf.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFileBytes = 50 * 1000 * 1000;

template <class Work> double bestSeconds(Work &&work, int runs)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::string generatedHtml()
{
    const char *pieces[] = {
        "<p class=\"note\">Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e</p>\r\n",
        "  <li><a href=\"https://example.com/a?b=c&amp;d=e\">link</a></li>\r\n",
        "<div>\xE2\x82\xAC 12,50 \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</div>\r\n",
        "    plain text of a paragraph that goes on for a while before it ends\r\n",
    };
    std::string html = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    unsigned seed = 7;
    while (html.size() < kFileBytes) {
        seed = seed * 1103515245u + 12345u;
        html += pieces[(seed >> 16) % 4];
    }
    html += "</body></html>\r\n";
    return html;
}

bool runIconv(const std::string &input, const std::string &output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = "iconv", from = "-f", fromCode = "UTF-8", to = "-t",
                toCode = "UTF-16LE", file = input;
    char *argv[] = {program.data(), from.data(), fromCode.data(), to.data(),
                    toCode.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "iconv", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main()
{
    char pattern[] = "/tmp/tessaline-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string input = folder + "/input.html";
    {
        const std::string html = generatedHtml();
        FILE *out = std::fopen(input.c_str(), "wb");
        if (out == nullptr || std::fwrite(html.data(), 1, html.size(), out) != html.size())
            return 1;
        std::fclose(out);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(input)) / 1e6;
    const std::u16string inputName = utf8ToUtf16(input);
    const StrStoreW outputName(std::u16string_view(utf8ToUtf16(folder + "/output.html")));

    FileStoreW file;
    bool ok = true;
    const double load = bestSeconds(
        [&] { ok = ok && file.loadFileEx(inputName.c_str(), u"rb", 65001, 0) == 1; }, 5);
    const double save = bestSeconds(
        [&] { ok = ok && file.saveFile(outputName, 65001, -1, nullptr, 0) == 0; }, 3);
    const double iconv = bestSeconds([&] { ok = ok && runIconv(input, folder + "/iconv.txt"); }, 5);
    std::filesystem::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "a step failed\n");
        return 1;
    }
    std::printf("file: %.1f MB, %d lines\n", megabytes, file.getLineCount());
    std::printf("FileStoreW::loadFileEx (UTF-8)   %8.1f MB/s\n", megabytes / load);
    std::printf("FileStoreW::saveFile (UTF-8)     %8.1f MB/s\n", megabytes / save);
    std::printf("iconv UTF-8 -> UTF-16LE          %8.1f MB/s\n", megabytes / iconv);
    std::printf("ratio (load / iconv): %.2f (goal >= 0.33)\n", iconv / load);
    return 0;
}
