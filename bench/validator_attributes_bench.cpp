// Pages whose one tag holds 12,500, 25,000 and 50,000 attributes, each checked as the batch
// checks a file (job 6, the library reads it, time limit off) and with bare libtidy and the
// library's options, in turns. The engine compares each attribute of a tag with every other:
// its time grows with the square of the count, the library's should grow with the page.
// Prints the seconds of each, how much the library's time grows from the smallest page to the
// largest (4 when linear, 16 when quadratic), and the ratio of the totals.
//
// Usage: validator_attributes_bench [turns]   (default 3)
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include "baretidy.h"
#include "benchtiming.h"
#include "vyxbinding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string crowdedPage(int attributes)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>t</title></head><body>\n<p";
    for (int i = 0; i < attributes; ++i)
        page += " data-a" + std::to_string(i) + "=\"v\"";
    return page + ">x</p>\n</body></html>\n";
}

// The library's messages for the file, or -1 when the job failed.
long checkWithLibrary(VyxBinding &library, int config, const std::u16string &path)
{
    const int job = library.VyxGetNewHandle(vyx::kHandleJob);
    library.VyxSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ValidateHtml));
    library.VyxSetStringW(job, vyx::kJobName, path.c_str());
    library.VyxSetInteger(job, vyx::kJobInputSource, 1);
    library.VyxSetFlag(job, vyx::kJobOptions, vyx::kOptFileBit2, 1);
    const int result = library.VyxRunJob(0, config, job, 0);
    long messages = -1;
    if (result >= 0) {
        messages = library.VyxGetIntegerEZ(result, vyx::kResultMessageCount);
        library.VyxFreeHandle(result, 0);
    }
    library.VyxFreeHandle(job, 0);
    return messages;
}

} // namespace

int main(int argc, char **argv)
{
    const int turns = argc > 1 ? std::atoi(argv[1]) : 3;
    if (turns <= 0) {
        std::fprintf(stderr, "usage: validator_attributes_bench [turns]\n");
        return 64;
    }
    VyxBinding library;
    if (!library.load(VYX_LIBRARY_PATH)) {
        std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
        return 1;
    }
    const int config = library.VyxGetNewHandle(vyx::kHandleConfiguration);
    library.VyxSetInteger(config, vyx::kCfgCheckTimeLimit, 0);
    char folder[] = "/tmp/attributes-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string file = std::string(folder) + "/page.html";
    double libraryTotal = 0;
    double tidyTotal = 0;
    std::vector<double> libraryMedians;
    bool ok = true;
    for (int attributes : {12500, 25000, 50000}) {
        const std::string page = crowdedPage(attributes);
        std::ofstream(file, std::ios::binary) << page;
        std::vector<bench::Sample> ours;
        std::vector<bench::Sample> peer;
        long libraryMessages = 0;
        long tidyMessages = 0;
        for (int turn = 0; turn < turns; ++turn) {
            ours.push_back(bench::measure([&] {
                libraryMessages = checkWithLibrary(library, config, utf8ToUtf16(file));
            }));
            peer.push_back(bench::measure([&] { tidyMessages = checkWithLibtidy(page.c_str()); }));
        }
        ok = ok && libraryMessages >= 0;
        const double librarySeconds = bench::medianWall(ours);
        const double tidySeconds = bench::medianWall(peer);
        std::printf("%6d attributes  library %7.3f s (%ld messages)   libtidy %7.3f s (%ld "
                    "messages)\n",
                    attributes, librarySeconds, libraryMessages, tidySeconds, tidyMessages);
        libraryMedians.push_back(librarySeconds);
        libraryTotal += librarySeconds;
        tidyTotal += tidySeconds;
    }
    std::remove(file.c_str());
    rmdir(folder);
    library.VyxFreeHandle(config, 0);
    if (!ok) {
        std::fprintf(stderr, "the library failed a page\n");
        return 1;
    }
    std::printf("library time from 12,500 to 50,000 attributes: x%.1f (4 when linear)\n",
                libraryMedians.back() / libraryMedians.front());
    std::printf("ratio (libtidy / library): %.2f\n", tidyTotal / libraryTotal);
    return 0;
}
