// The link store on a page of 10,000 and one of 100,000 links: building the records from the
// stand-in library's result, counting them (with the pull of check results), and exporting
// them as text and as CSV. Prints the times of both pages and their ratio; linear work gives
// a ratio near 10. Both pages get one turn untimed first, then turns in alternation; each
// page's time is the median of its turns (processor time of this process).
//
// Usage: linkstore_bench [small links] [large links]   (default 10000 100000)
#include "benchtiming.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "model/fileinfoclass.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::u16string number(int value)
{
    std::u16string out;
    for (char c : std::to_string(value))
        out += static_cast<char16_t>(c);
    return out;
}

// A page of links of every kind, ten to a line, to a few dozen hosts.
std::vector<std::u16string> pageWithLinks(int links)
{
    std::vector<std::u16string> lines = {u"<!DOCTYPE html>",
                                         u"<html><head><title>t</title></head><body><p>"};
    std::u16string line;
    for (int i = 0; i < links; ++i) {
        const std::u16string host = u"http://host" + number(i % 37) + u".example";
        const std::u16string path = u"/dir" + number(i % 101) + u"/page" + number(i);
        switch (i % 5) {
        case 0:
            line += u"<a href=\"" + host + path + u".html?q=" + number(i) + u"&amp;x=1\">a</a>";
            break;
        case 1:
            line += u"<img src=\"" + host + path + u".png\" alt=\"\">";
            break;
        case 2:
            line += u"<a href=\"" + host + path + u"%20x.html\" type=\"text/html\">b</a>";
            break;
        case 3:
            line += u"<script src=\"" + host + path + u".js\"></script>";
            break;
        default:
            line += u"<a href=\"mailto:user" + number(i) + u"@example.com\">c</a>";
            break;
        }
        if (i % 10 == 9) {
            lines.push_back(line);
            line.clear();
        }
    }
    lines.push_back(line);
    lines.push_back(u"</p></body></html>");
    return lines;
}

int32_t findLinks(int links)
{
    fileinfoclass page(nullptr);
    page.editDocument->setLines(pageWithLinks(links));
    const int32_t job = CheckedGetNewHandle(vyx::kHandleJob);
    CheckedSetInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ExtractLinks));
    if (!sendDocumentLines(page.editDocument.get(), job, &page))
        return -1;
    CheckedSetStringW(job, vyx::kJobName, u"bench.html");
    CheckedSetFlag(job, vyx::kJobOptions, vyx::kOptDocumentInMemory, true);
    const int32_t result = CheckedRunJob(nullptr, -1, job, 0);
    CheckedFreeHandle(job, 0);
    return result;
}

constexpr int kTurns = 9;

// The times of each turn of one page, step by step.
struct Times
{
    std::vector<double> build, count, text, csv, total;
};

template <class Work> double measure(std::vector<double> &times, Work &&work)
{
    const double start = processorSeconds();
    work();
    times.push_back(processorSeconds() - start);
    return times.back();
}

// One turn of the four steps on the document.
void turn(fileinfoclass &document, Times &times, uint32_t &built)
{
    double total = measure(times.build, [&] {
        IntStoreW &counters = document.links.get()->makeCounters();
        counters[LinkCounter::kBuilt] = 0;
        document.updateResults(fileinfoclass::kReadLinks);
    });
    built = document.links.get()->getInArray();
    total += measure(times.count, [&] {
        fileinfoclass::updateLinkArray(document.links.get(), fileinfoclass::kCountForce);
    });
    total += measure(times.text, [&] {
        fileinfoclass output(nullptr);
        document.exportLinksText(&output, 1);
    });
    total += measure(times.csv, [&] {
        fileinfoclass output(nullptr);
        document.exportLinksText(&output, 0x21);
    });
    times.total.push_back(total);
}

} // namespace

int main(int argc, char **argv)
{
    const int small = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int large = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    void *module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr || BindValidatorFunctions(module) != 0) {
        std::fprintf(stderr, "cannot load %s\n", VYX_LIBRARY_PATH);
        return 1;
    }
    fileinfoclass smallPage(nullptr);
    fileinfoclass largePage(nullptr);
    for (auto [page, links] : {std::pair{&smallPage, small}, std::pair{&largePage, large}}) {
        const int32_t result = findLinks(links);
        if (result < 0) {
            std::fprintf(stderr, "the link job failed (%d)\n", result);
            return 1;
        }
        page->setValidationHandle(result, 0);
        page->updateResults(fileinfoclass::kReadLinks); // the library resolves them once
    }
    Times smallTimes, largeTimes;
    uint32_t smallBuilt = 0, largeBuilt = 0;
    // A first turn of each untimed: the heap has grown to what the turns need and both are
    // measured in the same steady state.
    {
        Times warmUp;
        turn(smallPage, warmUp, smallBuilt);
        turn(largePage, warmUp, largeBuilt);
    }
    // Turns in alternation, so a busy machine weighs on both alike.
    for (int round = 0; round < kTurns; ++round) {
        turn(smallPage, smallTimes, smallBuilt);
        turn(largePage, largeTimes, largeBuilt);
    }
    for (const auto &[name, built, times] : {std::tuple{"small", smallBuilt, &smallTimes},
                                             std::tuple{"large", largeBuilt, &largeTimes}}) {
        const double total = bench::median(times->total);
        std::printf("%s page, %u links (medians of %d turns): build %.4f s, count %.4f s, "
                    "text %.4f s, csv %.4f s, total %.4f s (%.2f us per link)\n",
                    name, built, kTurns, bench::median(times->build),
                    bench::median(times->count), bench::median(times->text),
                    bench::median(times->csv), total, built ? total * 1e6 / built : 0.0);
    }
    std::printf("ratio (%d links / %d links): %.2f\n", large, small,
                bench::median(largeTimes.total) / bench::median(smallTimes.total));
    return smallBuilt == static_cast<uint32_t>(small) && largeBuilt == static_cast<uint32_t>(large)
               ? 0
               : 1;
}
