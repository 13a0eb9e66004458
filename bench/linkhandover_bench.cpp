// The link check's work on the interface thread for a page of 100,000 links: handing the
// links over to the stand-in library's checker, then what "completed." does (the check
// results pulled for the tab image, the Links list refilled). Beside it, the Links list's
// own fill after a validation of the same page: the links read from the result, counted and
// listed. Both list every link. Turns alternate; medians are printed, then the ratio.
//
// Usage: linkhandover_bench [links]   (default 100000)

#include "benchtiming.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "model/editorlinkstore.h"
#include "model/fileinfoclass.h"
#include "results/linklistmodel.h"
#include "results/resulttabs.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

constexpr int kTurns = 5;
constexpr uint32_t kFlags4OnlyBadLinks = 0x40000;

class QuietHost : public ResultTabsHost
{
public:
    ResultsSheet activeSheet() override { return ResultsSheet::Links; }
    bool isStructurePanelVisible() override { return false; }
    void setSheetCaption(ResultsSheet, const QString &) override {}
    void setSheetImage(ResultsSheet, int) override {}
    int32_t caretLine() override { return 0; }
    void showValidationSummary() override {}
    void messageItemSelected(ResultsSheet) override {}
    void updateLinkCheckButtons() override {}
    void validateRequested() override {}
};

std::u16string number(int value)
{
    std::u16string out;
    for (char c : std::to_string(value))
        out += static_cast<char16_t>(c);
    return out;
}

// Links to a few dozen hosts, ten to a line.
std::vector<std::u16string> pageWithLinks(int links)
{
    std::vector<std::u16string> lines = {u"<!DOCTYPE html>",
                                         u"<html><head><title>t</title></head><body><p>"};
    std::u16string line;
    for (int i = 0; i < links; ++i) {
        line += u"<a href=\"http://host" + number(i % 37) + u".example/dir" + number(i % 101) +
                u"/page" + number(i) + u".html\">a</a>";
        if (i % 10 == 9) {
            lines.push_back(line);
            line.clear();
        }
    }
    lines.push_back(line);
    lines.push_back(u"</p></body></html>");
    return lines;
}

int32_t findLinks(fileinfoclass &page)
{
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

void forgetBuiltLinks(fileinfoclass &page)
{
    if (LinkLocationList *list = page.links.get())
        list->makeCounters()[LinkCounter::kBuilt] = 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    void *module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr || BindValidatorFunctions(module) != 0) {
        std::fprintf(stderr, "cannot load %s\n", VYX_LIBRARY_PATH);
        return 1;
    }
    prgclass program;
    prg->interfaceSettings->Flags4 &= ~kFlags4OnlyBadLinks; // every link is listed
    fileinfoclass page(nullptr);
    page.editDocument->setLines(pageWithLinks(count));
    const int32_t result = findLinks(page);
    if (result < 0) {
        std::fprintf(stderr, "the link job failed (%d)\n", result);
        return 1;
    }
    page.setValidationHandle(result, 0);
    QuietHost host;
    ResultTabs tabs(host, nullptr);

    std::vector<bench::Sample> handOver, fill;
    int handedRows = 0, filledRows = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        page.resetLinkCheckMarks();
        handOver.push_back(bench::measure([&] {
            page.updateResults(fileinfoclass::kQueueLinks);
            tabs.updateLinksTabImage(&page, 3);
            tabs.updateLinksResults(&page, 42);
        }));
        handedRows = tabs.linkList()->rowCount();
        forgetBuiltLinks(page);
        fill.push_back(bench::measure([&] { tabs.updateLinksResults(&page, 2); }));
        filledRows = tabs.linkList()->rowCount();
    }
    std::printf("%d links; %d rows after the check, %d after the fill\n", count, handedRows,
                filledRows);
    bench::printMedians("hand-over and refresh at completed", handOver);
    bench::printMedians("Links list fill after a validation", fill);
    std::printf("ratio (hand-over and refresh / list fill): %.2f\n",
                bench::medianWall(handOver) / bench::medianWall(fill));
    return handedRows == count && filledRows == count ? 0 : 1;
}
