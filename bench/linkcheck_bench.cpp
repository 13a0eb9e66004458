// Checks every link of a generated local site, anchors included, through the validator library
// (job 8 per page, the file read by the library, local links and anchors checked on disk, as
// the batch engine does it), and the same site with the `linkchecker` program, with its
// anchor check on and then off, each in its fastest setting (one thread). Prints pages per
// second, the broken links each found (every page that links a broken target counts once per
// link) and the ratios.
//
// Usage: linkcheck_bench [pages]   (default 300)
#include "validator/vyx_api.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Random
{
    unsigned state = 4711;
    unsigned next(unsigned range)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    }
};

constexpr int kSections = 6;

struct Site
{
    std::string folder;
    int pages = 0;
    long links = 0;
    long brokenFiles = 0;   // links to files that do not exist
    long brokenAnchors = 0; // links to anchors that do not exist
};

std::string pageName(int page)
{
    return "p" + std::to_string(page) + ".html";
}

// Page i has sections s0..s5 and about forty links: to other pages and their sections, to
// the shared style sheet and image, one in 25 to a missing page and one in 25 to a missing
// section.
std::string generatePage(Random &random, Site &site, int page)
{
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Page " +
        std::to_string(page) +
        "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body>\n"
        "<p><img src=\"logo.png\" alt=\"logo\"> <a href=\"index.html\">Home</a></p>\n";
    site.links += 3;
    for (int section = 0; section < kSections; ++section) {
        html += "<h2 id=\"s" + std::to_string(section) + "\">Section " + std::to_string(section) +
                "</h2>\n<p>Some text about the subject of this "
                "section, long enough to look like a real page.</p>\n<ul>\n";
        for (int i = 0; i < 6; ++i) {
            std::string target;
            unsigned kind = random.next(25);
            if (kind == 0) {
                target = "missing" + std::to_string(random.next(100)) + ".html";
                ++site.brokenFiles;
            } else if (kind == 1) {
                target =
                    pageName(static_cast<int>(random.next(static_cast<unsigned>(site.pages)))) +
                    "#gone" + std::to_string(random.next(10));
                ++site.brokenAnchors;
            } else if (kind < 12) {
                target =
                    pageName(static_cast<int>(random.next(static_cast<unsigned>(site.pages)))) +
                    "#s" + std::to_string(random.next(kSections));
            } else if (kind < 14) {
                target = "#s" + std::to_string(random.next(kSections));
            } else {
                target = pageName(static_cast<int>(random.next(static_cast<unsigned>(site.pages))));
            }
            html += "  <li><a href=\"" + target + "\">link " + std::to_string(i) + "</a></li>\n";
            ++site.links;
        }
        html += "</ul>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

bool generateSite(Site &site)
{
    char pattern[] = "/tmp/tessaline-linkcheck-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    site.folder = pattern;
    // linkchecker, run as root, drops to the user nobody, who must read the site.
    chmod(site.folder.c_str(), 0755);
    Random random;
    std::string index = "<!DOCTYPE html>\n<html><head><title>Index</title></head><body>\n";
    for (int page = 0; page < site.pages; ++page)
        index += "<a href=\"" + pageName(page) + "\">" + std::to_string(page) + "</a>\n";
    index += "</body></html>\n";
    site.links += site.pages;
    if (!writeFile(site.folder + "/index.html", index) ||
        !writeFile(site.folder + "/style.css", "body { margin: 0 }\n") ||
        !writeFile(site.folder + "/logo.png", std::string("\x89PNG\r\n\x1a\n", 8)))
        return false;
    for (int page = 0; page < site.pages; ++page) {
        if (!writeFile(site.folder + "/" + pageName(page), generatePage(random, site, page)))
            return false;
    }
    return true;
}

struct Library
{
    VyxGetNewHandleFn getNewHandle = nullptr;
    VyxFreeHandleFn freeHandle = nullptr;
    VyxSetIntegerFn setInteger = nullptr;
    VyxSetFlagFn setFlag = nullptr;
    VyxSetStringWFn setString = nullptr;
    VyxRunJobFn runJob = nullptr;
    VyxGetInteger4EZWFn namedIndex = nullptr;
    VyxGetInteger2EZFn getInteger2 = nullptr;
    VyxGetInteger7EZFn element = nullptr;

    bool bind(void *module)
    {
        auto get = [&](const char *name) { return dlsym(module, name); };
        getNewHandle = reinterpret_cast<VyxGetNewHandleFn>(get("VyxGetNewHandle"));
        freeHandle = reinterpret_cast<VyxFreeHandleFn>(get("VyxFreeHandle"));
        setInteger = reinterpret_cast<VyxSetIntegerFn>(get("VyxSetInteger"));
        setFlag = reinterpret_cast<VyxSetFlagFn>(get("VyxSetFlag"));
        setString = reinterpret_cast<VyxSetStringWFn>(get("VyxSetStringW"));
        runJob = reinterpret_cast<VyxRunJobFn>(get("VyxRunJob"));
        namedIndex = reinterpret_cast<VyxGetInteger4EZWFn>(get("VyxGetInteger4EZW"));
        getInteger2 = reinterpret_cast<VyxGetInteger2EZFn>(get("VyxGetInteger2EZ"));
        element = reinterpret_cast<VyxGetInteger7EZFn>(get("VyxGetInteger7EZ"));
        return getNewHandle && freeHandle && setInteger && setFlag && setString && runJob &&
               namedIndex && getInteger2 && element;
    }
};

// Every page through job 8; counts the links whose local status is bad.
long checkWithLibrary(const Library &lib, const Site &site, long &links, int &failures)
{
    long broken = 0;
    std::vector<std::string> files{site.folder + "/index.html"};
    for (int page = 0; page < site.pages; ++page)
        files.push_back(site.folder + "/" + pageName(page));
    int config = lib.getNewHandle(vyx::kHandleConfiguration);
    for (const std::string &file : files) {
        int job = lib.getNewHandle(vyx::kHandleJob);
        std::u16string name(file.begin(), file.end());
        lib.setInteger(job, vyx::kJobCode, static_cast<int32_t>(vyx::JobCode::ExtractLinks));
        lib.setInteger(job, vyx::kJobInputSource, 1);
        lib.setFlag(job, vyx::kJobOptions, vyx::kOptFileBit2, 1);
        lib.setString(job, vyx::kJobName, name.c_str());
        int result = lib.runJob(0, config, job, 0);
        lib.freeHandle(job, 0);
        if (result < 0) {
            ++failures;
            continue;
        }
        int all = lib.namedIndex(result, vyx::kNamedIndex, u"links");
        int status = lib.namedIndex(result, vyx::kNamedIndex, u"links_statusint_loc");
        int count = lib.getInteger2(result, vyx::kArrayLength, all);
        links += count;
        for (int i = 0; i < count; ++i) {
            if ((lib.element(result, vyx::kNamedElementInteger, status, i) & 0xFF) == 3)
                ++broken;
        }
        lib.freeHandle(result, 0);
    }
    lib.freeHandle(config, 0);
    return broken;
}

// Runs linkchecker over the site and counts its broken links: errors, and with the anchor
// check the anchors it did not find (it reports those as warnings). It runs on one thread, its
// fastest setting over local files: with its default of ten threads its anchor check took
// several times as long.
long checkWithLinkchecker(const Site &site, bool anchors, bool &ran)
{
    std::string config = site.folder + "/linkcheckerrc";
    writeFile(config, anchors ? "[AnchorCheck]\n" : "\n");
    std::string output = site.folder + "/linkchecker.csv";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "linkchecker", configOption = "--config", noStatus = "--no-status",
                format = "-o", csv = "csv", threadsOption = "-t", threads = "1",
                start = "file://" + site.folder + "/index.html";
    char *argv[] = {program.data(),       configOption.data(), config.data(),
                    noStatus.data(),      format.data(),       csv.data(),
                    threadsOption.data(), threads.data(),      start.data(),
                    nullptr};
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "linkchecker", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // linkchecker ends with 1 when it found errors: a finished check all the same.
    ran = spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
          WEXITSTATUS(status) <= 1;
    std::ifstream in(output);
    std::string line;
    long broken = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("urlname;", 0) == 0)
            continue;
        if (line.find(";False;") != std::string::npos ||
            line.find("not found") != std::string::npos)
            ++broken;
    }
    return broken;
}

} // namespace

int main(int argc, char **argv)
{
    Site site;
    // Small enough that linkchecker's anchor check ends within a minute on a busy machine; the
    // rates compared are per page.
    site.pages = argc > 1 ? std::atoi(argv[1]) : 300;
    if (site.pages <= 0)
        return 1;
    void *module = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    Library lib;
    if (!module || !lib.bind(module)) {
        std::fprintf(stderr, "cannot load the library: %s\n",
                     module ? "missing export" : dlerror());
        return 1;
    }
    if (!generateSite(site)) {
        std::fprintf(stderr, "cannot write the site\n");
        return 1;
    }
    const int pages = site.pages + 1; // with the index page
    const long planted = site.brokenFiles + site.brokenAnchors;
    std::printf("site: %d pages, %ld links, %ld broken (%ld missing files, %ld missing anchors)\n",
                pages, site.links, planted, site.brokenFiles, site.brokenAnchors);

    long links = 0;
    int failures = 0;
    auto started = Clock::now();
    long libraryBroken = checkWithLibrary(lib, site, links, failures);
    double librarySeconds = std::chrono::duration<double>(Clock::now() - started).count();

    bool ranWith = false;
    started = Clock::now();
    long withBroken = checkWithLinkchecker(site, true, ranWith);
    double withSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    bool ranWithout = false;
    started = Clock::now();
    long withoutBroken = checkWithLinkchecker(site, false, ranWithout);
    double withoutSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::filesystem::remove_all(site.folder);

    double libraryRate = pages / librarySeconds;
    double withRate = pages / withSeconds;
    double withoutRate = pages / withoutSeconds;
    std::printf("library (job 8, anchors checked)  %9.1f pages/s  %ld links read, %ld broken "
                "found%s\n",
                libraryRate, links, libraryBroken, failures ? ", some pages failed" : "");
    std::printf("linkchecker -t 1, anchor check on %9.1f pages/s  %ld broken found%s\n", withRate,
                withBroken, ranWith ? "" : " (did not run to its end)");
    std::printf("linkchecker -t 1, anchor check off%9.1f pages/s  %ld broken found%s\n",
                withoutRate, withoutBroken, ranWithout ? "" : " (did not run to its end)");
    std::printf("ratio (library / linkchecker without anchors): %.1f\n", libraryRate / withoutRate);
    std::printf("ratio (library / linkchecker with anchors): %.1f (goal >= 20)\n",
                libraryRate / withRate);
    return failures == 0 && libraryBroken == planted && ranWith && ranWithout ? 0 : 1;
}
