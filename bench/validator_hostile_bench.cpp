// Hostile pages, each checked through the validator library (job 6, time limit off) and
// through bare libtidy with the library's options, in turns:
// - 10,000, 20,000 and 40,000 nested unclosed inline elements ("<b>" repeated);
// - many messages: 2,500, 5,000 and 10,000 lines that each leave a "<div>" open and hold three
//   problems (the engine's time grows with the square of the depth here too: it walks up the
//   open elements for each text), and 5,000, 10,000 and 20,000 closed lines of four problems
//   each (17,500 to 80,000 messages; the library keeps 20,000).
// What the library adds on top of the engine should stay small and grow with the page. Prints
// the seconds and messages of each, and the ratio of the totals (goal: close to 1.00).
//
// Usage: validator_hostile_bench [rounds]   (default 1)
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include "baretidy.h"
#include "vyxbinding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The engine recurses once per level: bare libtidy gets the stack the library gives it.
void onLargeStack(const std::function<void()> &work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size_t(256) << 20);
    pthread_t thread;
    auto call = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, call, const_cast<std::function<void()> *>(&work)) == 0)
        pthread_join(thread, nullptr);
    else
        work();
    pthread_attr_destroy(&attributes);
}

// The page as the editor sends it: a line at a time.
void setLines(VyxBinding &library, int job, std::u16string_view text)
{
    while (!text.empty()) {
        size_t end = text.find(u'\n');
        std::u16string line(text.substr(0, end));
        library.VyxSetStringW(job, vyx::kJobLine, line.c_str());
        text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
    }
}

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    if (rounds <= 0)
        return 1;
    VyxBinding library;
    if (!library.load(VYX_LIBRARY_PATH)) {
        std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
        return 1;
    }
    int config = library.VyxGetNewHandle(vyx::kHandleConfiguration);
    library.VyxSetInteger(config, vyx::kCfgCheckTimeLimit, 0);

    struct Page
    {
        std::string label;
        std::string text;
    };
    std::vector<Page> pages;
    const std::string top = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
    for (int depth : {10000, 20000, 40000}) {
        std::string page = top;
        for (int i = 0; i < depth; ++i)
            page += "<b>";
        pages.push_back({std::to_string(depth) + " levels", page + "x</body></html>\n"});
    }
    for (int lines : {2500, 5000, 10000}) {
        std::string page = top;
        for (int i = 0; i < lines; ++i)
            page += "<div><p bogus=\"" + std::string(1, char('a' + i % 26)) +
                    "\">caf\u00e9 &nosuch; text</p>\n";
        pages.push_back({std::to_string(lines) + " open lines", page + "</body></html>\n"});
    }
    for (int lines : {5000, 10000, 20000}) {
        std::string page = top;
        for (int i = 0; i < lines; ++i)
            page += "<p bogus=\"" + std::string(1, char('a' + i % 26)) +
                    "\" align=x>caf\u00e9 &nosuch; <b>text</p>\n";
        pages.push_back({std::to_string(lines) + " closed lines", page + "</body></html>\n"});
    }

    double libraryTotal = 0;
    double tidyTotal = 0;
    for (const Page &page : pages) {
        std::u16string text = utf8ToUtf16(page.text);
        double librarySeconds = 0;
        double tidySeconds = 0;
        long libraryMessages = 0;
        long tidyMessages = 0;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((round + turn) % 2 == 0) {
                    auto start = Clock::now();
                    int job = library.VyxGetNewHandle(vyx::kHandleJob);
                    library.VyxSetInteger(job, vyx::kJobCode,
                                          static_cast<int32_t>(vyx::JobCode::ValidateHtml));
                    library.VyxSetInteger(job, vyx::kJobStartInput, 0);
                    setLines(library, job, text);
                    library.VyxSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, 1);
                    int result = library.VyxRunJob(0, config, job, 0);
                    if (result < 0)
                        return 1;
                    libraryMessages = library.VyxGetIntegerEZ(result, vyx::kResultMessageCount);
                    library.VyxFreeHandle(result, 0);
                    library.VyxFreeHandle(job, 0);
                    librarySeconds += seconds(start);
                } else {
                    auto start = Clock::now();
                    onLargeStack([&] { tidyMessages = checkWithLibtidy(page.text.c_str()); });
                    tidySeconds += seconds(start);
                }
            }
        }
        std::printf("%-19s library %6.2f s (%5ld messages kept)   libtidy %6.2f s (%6ld "
                    "messages)\n",
                    page.label.c_str(), librarySeconds / rounds, libraryMessages,
                    tidySeconds / rounds, tidyMessages);
        libraryTotal += librarySeconds;
        tidyTotal += tidySeconds;
    }
    library.VyxFreeHandle(config, 0);
    std::printf("ratio (library / libtidy): %.2f (speed; goal close to 1.00)\n",
                tidyTotal / libraryTotal);
    return 0;
}
