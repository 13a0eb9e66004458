// Hostile pages: 10,000, 20,000 and 40,000 nested unclosed inline elements ("<b>" repeated),
// each checked through the validator library (job 6, time limit off) and through bare libtidy
// with the library's options, in turns. The engine's time grows with the square of the depth;
// what the library adds on top of it should stay small. Prints the seconds of each and the
// ratio of the totals (goal: close to 1.00).
//
// Usage: validator_hostile_bench [rounds]   (default 1)
#include "validator/vyx_api.h"

#include "baretidy.h"
#include "vyxbinding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <string>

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

    double libraryTotal = 0;
    double tidyTotal = 0;
    for (int depth : {10000, 20000, 40000}) {
        std::string page = "<!DOCTYPE html><html><head><title>t</title></head><body>\n";
        for (int i = 0; i < depth; ++i)
            page += "<b>";
        page += "x</body></html>";
        std::u16string text(page.begin(), page.end());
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
                    library.VyxSetStringW(job, vyx::kJobLine, text.c_str());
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
                    onLargeStack([&] { tidyMessages = checkWithLibtidy(page.c_str()); });
                    tidySeconds += seconds(start);
                }
            }
        }
        std::printf("%6d levels: library %7.2f s (%ld messages kept)   libtidy %7.2f s (%ld "
                    "messages)\n",
                    depth, librarySeconds / rounds, libraryMessages, tidySeconds / rounds,
                    tidyMessages);
        libraryTotal += librarySeconds;
        tidyTotal += tidySeconds;
    }
    library.VyxFreeHandle(config, 0);
    std::printf("ratio (library / libtidy): %.2f (speed; goal close to 1.00)\n",
                tidyTotal / libraryTotal);
    return 0;
}
