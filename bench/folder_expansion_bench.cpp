// Expands a generated tree of 100,000 files (pages, stylesheets, images and text files in
// nested folders, some named "_private" and "CVS") into the targets of a batch run, and `find`
// with the same name filters over the same tree, in alternating turns of one run; prints the
// medians and `ratio (expansion / find): X`.
//
// Usage: folder_expansion_bench [turns]   (default 5)
#include "app/prgclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "benchtiming.h"
#include "platform/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 100;    // top folders
constexpr int kSubfolders = 10;  // in each
constexpr int kFilesEach = 100;  // in each subfolder: 100,000 files

void touch(const std::string &path)
{
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file >= 0)
        ::close(file);
}

void makeTree(const std::string &root)
{
    static const char *const kKinds[] = {".html", ".htm", ".html", ".css", ".png",
                                         ".html", ".txt", ".html", ".gif", ".shtml"};
    for (int f = 0; f < kFolders; ++f) {
        const std::string top = root + "/section" + std::to_string(f);
        ::mkdir(top.c_str(), 0700);
        for (int s = 0; s < kSubfolders; ++s) {
            const std::string name = s == 3 ? "_private" : s == 7 ? "CVS" : "topic" + std::to_string(s);
            const std::string folder = top + "/" + name;
            ::mkdir(folder.c_str(), 0700);
            for (int i = 0; i < kFilesEach; ++i)
                touch(folder + "/page" + std::to_string(i) + kKinds[i % 10]);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int turns = argc > 1 ? std::atoi(argv[1]) : 5;
    if (turns <= 0) {
        std::fprintf(stderr, "usage: folder_expansion_bench [turns]\n");
        return 64;
    }
    char pattern[] = "/tmp/folder-expansion-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string root = pattern;
    makeTree(root);
    prgclass program;
    // The file kinds the expansion takes (HTML and CSS by the parser table's extensions), and
    // the folders it leaves out with the folder's option.
    const std::vector<std::string> find = {
        "find", root, "-type", "d", "(", "-name", "_*", "-o", "-iname", "cvs", ")", "-prune",
        "-o", "-type", "f", "(", "-iname", "*.html", "-o", "-iname", "*.htm", "-o", "-iname",
        "*.shtml", "-o", "-iname", "*.css", ")", "-print"};
    std::vector<bench::Sample> ours, theirs;
    size_t added = 0;
    for (int turn = 0; turn < turns; ++turn) {
        ours.push_back(bench::measure([&] {
            BatchWizardJobClass job;
            job.tool = BatchWizardJobClass::kToolValidate;
            job.maxTargets = 10000000;
            job.verboseOption = [] { return false; };
            BatchWizTargetClass *folder = nullptr;
            BatchWizardJobClass::addTarget(&job, job.targets.get(), utf8ToUtf16(root).c_str(),
                                           BatchWizardJobClass::kAddFolder |
                                               BatchWizardJobClass::kAddNoListView | 0x80,
                                           nullptr, &folder);
            folder->flags |= BatchWizTargetClass::kSubfolders | BatchWizTargetClass::kSkipUnderscoreFolders;
            job.expandFolderTargets();
            added = job.targets->getCount();
        }));
        bool ok = true;
        theirs.push_back(bench::runProgram(find, "/dev/null", ok));
        if (!ok) {
            std::fprintf(stderr, "find could not be run\n");
            return 1;
        }
    }
    std::printf("targets after expansion: %zu (with the folders)\n", added);
    bench::printMedians("folder expansion", ours);
    bench::printMedians("find with the same filters", theirs);
    std::printf("ratio (expansion / find): %.2f\n",
                bench::medianWall(ours) / bench::medianWall(theirs));
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
