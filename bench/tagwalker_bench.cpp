// Walks generated pages of 1 MB and 10 MB tag by tag, backwards from the end to the start
// and forwards from the start to the end, and prints the times and their ratio: a walk
// that takes time linear in the text gives a ratio near 10. The pages hold attributes with
// '>' in their values, comments, scripts and style blocks; the 10 MB page about 600,000 tags.
// Times are processor time of the best of several runs.
#include "model/memoryeditdocument.h"
#include "model/tagwalker.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <time.h>
#include <vector>

namespace {

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<std::u16string> generatePage(size_t bytes)
{
    const char *const lines[] = {
        R"(<div class="row" data-rule="a>b"><p title='x > y'>Text <b>bold</b> and <a href="/p?a=1&amp;b=2">link</a></p></div>)",
        R"(  <!-- a note with <i>tags</i> that do not count -->)",
        R"(  <ul><li>one</li><li>two<br/></li><li class="last">three<br /></li></ul>)",
        R"(  <script>if (a < b && c > d) { s = "<p>"; }</script>)",
        R"(  <style>p > a { color: red; }</style><img src="i.png" alt="5 > 3">)",
        R"(  <table><tr><td>1</td><td>2</td></tr></table> plain text with "quotes" and 2 > 1)",
    };
    std::vector<std::u16string> page;
    size_t size = 0;
    for (size_t i = 0; size < bytes; ++i) {
        page.push_back(utf8ToUtf16(lines[i % std::size(lines)]));
        size += page.back().size() + 1;
    }
    return page;
}

struct WalkTimes
{
    double backwards = 1e9;
    double forwards = 1e9;
    long tagsBackwards = 0;
    long tagsForwards = 0;
};

WalkTimes measure(const EditDocument &document)
{
    WalkTimes times;
    for (int run = 0; run < 3; ++run) {
        const int32_t last = document.lineCount() - 1;
        double start = processorSeconds();
        TagWalker back(document, last, document.lineLength(last));
        long tags = 0;
        while (back.previousTag())
            ++tags;
        times.backwards = std::min(times.backwards, processorSeconds() - start);
        times.tagsBackwards = tags;

        start = processorSeconds();
        TagWalker forward(document, 0, 0);
        tags = 0;
        while (forward.nextTag())
            ++tags;
        times.forwards = std::min(times.forwards, processorSeconds() - start);
        times.tagsForwards = tags;
    }
    return times;
}

} // namespace

int main()
{
    double totals[2] = {0, 0};
    const size_t sizes[2] = {1u << 20, 10u << 20};
    for (int i = 0; i < 2; ++i) {
        MemoryEditDocument document;
        document.setLines(generatePage(sizes[i]));
        const WalkTimes times = measure(document);
        std::printf(
            "%2zu MB page, %d lines: previousTag %.3f s (%ld tags), nextTag %.3f s (%ld tags)\n",
            sizes[i] >> 20, document.lineCount(), times.backwards, times.tagsBackwards,
            times.forwards, times.tagsForwards);
        totals[i] = times.backwards + times.forwards;
    }
    std::printf("ratio (10 MB / 1 MB): %.2f\n", totals[1] / totals[0]);
    return 0;
}
