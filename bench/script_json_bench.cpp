// Reads a generated JSON text of about 50 MB into a script value and writes it back, and
// does the same with python3's json module (json.loads, then json.dumps) in the same run.
// Prints both times and their ratio (goal: the script engine is no slower than python3).
//
// Usage: script_json_bench [megabytes]   (default 50)
#include "script/variablestore.h"

#include "platform/utf.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Records of objects, arrays, numbers, escapes and non-ASCII text.
std::string generateJson(size_t bytes)
{
    std::mt19937 random(7);
    const char *const words[] = {"alpha",
                                 "b\\\"eta",
                                 "\xc3\xa9t\xc3\xa9",
                                 "\xe2\x82\xac"
                                 "5",
                                 "line\\nbreak",
                                 "plain words in a longer sentence"};
    std::string json = "[";
    int record = 0;
    while (json.size() < bytes) {
        if (record++ > 0)
            json += ',';
        json += "{\"id\":" + std::to_string(int(random() % 2000000) - 1000000);
        json += ",\"name\":\"";
        json += words[random() % 6];
        json += "\",\"score\":" + std::to_string(random() % 100000) + "." +
                std::to_string(1 + random() % 9);
        json += ",\"tags\":[\"x\",null,1,[]],\"nested\":{\"ok\":1,\"list\":[0.5,-2]}}";
    }
    json += ']';
    return json;
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const std::string json = generateJson(megabytes * 1024 * 1024);
    const std::u16string text = utf8ToUtf16(json);

    const auto start = Clock::now();
    VariableStore value;
    if (!value.fromJson(text.c_str(), nullptr)) {
        std::fprintf(stderr, "the generated text did not read\n");
        return 1;
    }
    const double reading = seconds(start);
    const auto writeStart = Clock::now();
    StrStoreW written;
    value.toJson(written, false);
    const double writing = seconds(writeStart);
    const double ours = seconds(start); // freeing the value is not timed, as in python
    if (written.view() != text) {
        std::fprintf(stderr, "the written text differs from the one read\n");
        return 1;
    }

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("script_json_bench_" + std::to_string(getpid()));
    std::ofstream(file, std::ios::binary) << json;
    const std::string command =
        "python3 -c 'import json, sys, time\n"
        "data = open(sys.argv[1], encoding=\"utf-8\").read()\n"
        "start = time.perf_counter()\n"
        "value = json.loads(data)\n"
        "text = json.dumps(value, separators=(\",\", \":\"), ensure_ascii=False)\n"
        "print(time.perf_counter() - start)' " +
        file.string();
    FILE *pipe = popen(command.c_str(), "r");
    double python = 0.0;
    const bool ran = pipe != nullptr && std::fscanf(pipe, "%lf", &python) == 1;
    if (pipe != nullptr)
        pclose(pipe);
    std::filesystem::remove(file);
    if (!ran) {
        std::fprintf(stderr, "python3 did not run\n");
        return 1;
    }

    std::printf("JSON text: %zu MB, %zu UTF-16 units\n", megabytes, text.size());
    std::printf("script engine: read %.3f s, write %.3f s, total %.3f s\n", reading, writing, ours);
    std::printf("python3 json: loads + dumps %.3f s\n", python);
    std::printf("ratio (script engine / python3 json): %.2f (time; goal <= 1.00)\n", ours / python);
    return 0;
}
