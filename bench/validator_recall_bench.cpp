// What the validator library finds against what `tidy -q -e` finds, on the same generated
// pages with faults planted at known lines (HTML5, a seeded generator: the same pages for the
// same seed). Per kind of fault it prints how many were planted and how many each found, a
// fault counting as found when a message of its kind names its line. The library runs as the
// batch runs it (job 6 reading the file, similar messages combined) and counts only what the
// user is shown by default: markup findings in the main list (no category), where a combined
// message names its repeats' lines too; style faults as styles messages. tidy does not check
// style sheets, so the style kinds stay out of the ratio. Pages without faults are counted
// apart: neither should report an error or warning on them.
//
// Usage: validator_recall_bench [pages] [seed] [folder to keep the pages in]
//        (defaults 1200, 1, a temporary folder removed at the end)
#include "validator/vyx_api.h"

#include "vyxbinding.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A linear congruential generator whose state wraps modulo 2^32. Every page comes from one stream,
// so adding, removing or reordering a call to `next` changes everything generated after it for the
// same seed.
struct Random
{
    unsigned state;
    unsigned next(unsigned range)
    {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the modulo. `range` must not be 0, since it is the divisor.
        return (state >> 8) % range;
    }
};

// The order carries meaning: `kKinds` is indexed by these values, and the markup kinds must all
// stand before the style kinds. `kClean` equals `kKindCount`, one past the end of every per-kind
// array, so it must never be used as an index.
enum Kind {
    kEntity,
    kMissingAlt,
    kMisnested,
    kDuplicateId,
    kStrayEndTag,
    kUnclosed,
    kUnknownAttribute,
    kUnknownElement,
    kCssProperty,
    kCssUnit,
    kCssColour,
    kCssKeyword,
    kKindCount,
    kClean = kKindCount
};
// Kinds from here on are style faults. `main` compares against this value to leave them out of the
// markup totals, so a new markup kind belongs above it in the enum.
constexpr int kFirstStyleKind = kCssProperty;

struct KindInfo
{
    const char *name;
    // A message reports the kind when its text contains at least one of these, compared byte for
    // byte.
    std::vector<const char *> patterns; // texts of the messages that report it
};

// One entry per `Kind`, in enum order. Some patterns serve two kinds: "missing </" stands under
// both misnested and unclosed element. That causes no mix-up, because a page holds faults of a
// single kind and its findings are matched against that kind alone.
const KindInfo kKinds[kKindCount] = {
    {"unknown entity", {"unknown entity", "doesn't end in ';'"}},
    {"missing alt", {"lacks \"alt\" attribute"}},
    {"misnested", {"replacing unexpected", "missing </", "discarding unexpected </"}},
    {"duplicate id", {"already defined"}},
    {"stray end tag", {"discarding unexpected </"}},
    {"unclosed element", {"missing </"}},
    {"unknown attribute", {"proprietary attribute"}},
    {"unknown element", {"is not recognized"}},
    {"css: unknown property", {"is not a known CSS property"}},
    {"css: length without unit", {"needs a unit"}},
    {"css: bad colour", {"is not a valid color"}},
    {"css: bad keyword", {"is not a valid value"}},
};

const char *const kWords[] = {"validation", "markup", "paragraph", "document", "element",
                              "caf\xC3\xA9",  "quick",  "brown",     "fox",      "lazy"};

std::string words(Random &random, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ' ';
        out += kWords[random.next(sizeof kWords / sizeof kWords[0])];
    }
    return out;
}

// Spends one draw on a choice. The list must not be empty, because its size becomes the range
// given to `next`.
std::string pick(Random &random, std::initializer_list<const char *> choices)
{
    return *(choices.begin() + random.next(static_cast<unsigned>(choices.size())));
}

// A line meant to draw no message, used as the filling of every page. `number` is the line's index
// in the body, which keeps the "s" ids unique within a page, and they cannot clash with the "dup"
// ids of planted duplicates. The inline style and the valid references are there to show up false
// reports.
std::string cleanLine(Random &random, int number)
{
    switch (random.next(6)) {
    case 0:
        return "<p>" + words(random, 8) + "</p>";
    case 1:
        return "<ul><li>" + words(random, 4) + "</li><li>" + words(random, 3) + "</li></ul>";
    case 2:
        return "<h2 id=\"s" + std::to_string(number) + "\">" + words(random, 3) + "</h2>";
    case 3:
        return "<table><tr><td>" + words(random, 2) + "</td><td>" + words(random, 2) +
               "</td></tr></table>";
    case 4:
        return "<p>" + words(random, 3) + " <a href=\"page" + std::to_string(number) +
               ".html\">next</a> &amp; &copy; &#x41; &nbsp;</p>";
    default:
        return "<p><img src=\"pic" + std::to_string(number) + ".png\" alt=\"pic\"> " +
               words(random, 3) + " <span style=\"color: #336; margin: 0 auto\">x</span></p>";
    }
}

// One line holding one fault of the kind; `id` names a duplicate's first holder.
std::string faultLine(Random &random, Kind kind, const std::string &id)
{
    const std::string text = words(random, 3);
    switch (kind) {
    case kEntity: {
        // The choices mix unknown names, a malformed numeric reference and one with no semicolon.
        // The switch below puts the reference into running text, a list item or an attribute
        // value, always on the same single line.
        std::string reference = pick(random, {"&foo;", "&copyy;", "&#xZZ;", "&bogus ", "&nbspp;",
                                              "&eacutee;"});
        switch (random.next(3)) {
        case 0:
            return "<p>" + text + " " + reference + " " + text + "</p>";
        case 1:
            return "<ul><li>" + text + " " + reference + "</li></ul>";
        default:
            return "<p title=\"a " + reference + " b\">" + text + "</p>";
        }
    }
    case kMissingAlt:
        return "<p>" + text + " <img src=\"photo" + std::to_string(random.next(100)) +
               ".png\"></p>";
    case kMisnested: {
        // The outer and inner names come from separate lists, so they always differ and the end
        // tags really cross, as in "<b><i>text</b></i>".
        std::string outer = pick(random, {"b", "em", "strong"});
        std::string inner = pick(random, {"i", "code", "span"});
        return "<p><" + outer + "><" + inner + ">" + text + "</" + outer + "></" + inner +
               "></p>";
    }
    case kDuplicateId:
        return "<p id=\"" + id + "\">" + text + "</p>";
    case kStrayEndTag:
        // None of these elements is opened on the line, so the end tag has nothing to close.
        return "<p>" + text + "</" + pick(random, {"span", "em", "b", "div"}) + "> more</p>";
    case kUnclosed: {
        std::string inner = pick(random, {"span", "em", "strong", "code"});
        return "<div><" + inner + ">" + text + "</div>";
    }
    case kUnknownAttribute:
        return "<p " + pick(random, {"foo", "colour", "sizee", "onclik"}) + "=\"1\">" + text +
               "</p>";
    case kUnknownElement: {
        std::string name = pick(random, {"foo", "blink2", "widget", "mytag"});
        return "<p><" + name + ">" + text + "</" + name + "></p>";
    }
    case kCssProperty:
        return "<p style=\"" + pick(random, {"colr", "widht", "marign"}) + ": 1px\">" + text +
               "</p>";
    case kCssUnit:
        // The number runs from 2 to 51. Zero has to stay out, because a CSS length of 0 is valid
        // without a unit.
        return "<p style=\"" + pick(random, {"width", "margin-left", "height"}) + ": " +
               std::to_string(2 + random.next(50)) + "\">" + text + "</p>";
    case kCssColour:
        // Two digits, five digits and non-hexadecimal letters: none of them forms a CSS hex
        // colour.
        return "<p style=\"color: " + pick(random, {"#12", "#abcd5", "#ggg"}) + "\">" + text +
               "</p>";
    case kCssKeyword:
        return "<p style=\"display: " + pick(random, {"blok", "inlin", "flexx"}) + "\">" + text +
               "</p>";
    default:
        return "<p>" + text + "</p>";
    }
}

struct Page
{
    std::string text;
    Kind kind = kClean;
    // Line numbers in the file, counted from 1, one for each fault really planted and in no
    // particular order. Empty for a clean page.
    std::vector<int> faultLines;
};

// Must equal the number of newlines in the head text that `generatePage` writes. If a line is
// added there without changing this, every expected fault line is off and both checkers seem to
// miss the faults.
const int kHeadLines = 6; // the lines before the first body line

// Fills a body with clean lines, then overwrites one to three of them with faults of the given
// kind. Each body entry must stay free of newlines, since its index gives its line number in the
// file.
Page generatePage(Random &random, Kind kind)
{
    Page page;
    page.kind = kind;
    std::vector<std::string> body;
    const int count = 20 + static_cast<int>(random.next(40));
    for (int i = 0; i < count; ++i)
        body.push_back(cleanLine(random, i));
    const int faults = kind == kClean ? 0 : 1 + static_cast<int>(random.next(3));
    // Body indexes already taken, by a fault or by the first holder of a duplicated id.
    std::set<int> used;
    for (int f = 0; f < faults; ++f) {
        // Ranges from 1 to `count` - 1, so index `at` - 1 always exists for the first holder of an
        // id.
        int at = 1 + static_cast<int>(random.next(static_cast<unsigned>(count - 1)));
        // A draw that lands on a taken line is dropped, not repeated, so a page can get fewer
        // faults than drawn, though never none, as the first draw always fits. For duplicate ids
        // the line before must be free too, or the new holder would overwrite an earlier fault.
        if (!used.insert(at).second || (kind == kDuplicateId && used.count(at - 1)))
            continue;
        std::string id = "dup" + std::to_string(f);
        if (kind == kDuplicateId) { // the first holder of the id comes just before
            body[at - 1] = "<p id=\"" + id + "\">" + words(random, 2) + "</p>";
            used.insert(at - 1);
        }
        body[at] = faultLine(random, kind, id);
        page.faultLines.push_back(kHeadLines + 1 + at);
    }
    page.text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                "<title>Page</title>\n</head><body>\n";
    for (const std::string &line : body)
        page.text += line + "\n";
    page.text += "</body>\n</html>\n";
    return page;
}

// A message as each checker reported it: its text and every line it names.
struct Finding
{
    std::string text;
    std::vector<int> lines;
    // 1 is an error and 2 a warning, for both checkers. `main` tests these two values on clean
    // pages.
    int type = 0;
};

// `kind` must be a real fault kind, since `kClean` would read past the table. `foundFaults` keeps
// to this because a clean page has no fault lines to look up.
bool matches(const Finding &finding, Kind kind)
{
    for (const char *pattern : kKinds[kind].patterns)
        if (finding.text.find(pattern) != std::string::npos)
            return true;
    return false;
}

// Narrows text for searching only: each UTF-16 unit outside ASCII becomes one '?', and a null
// pointer gives an empty string.
std::string utf8(const char16_t *text)
{
    std::string out;
    for (; text && *text; ++text) // the patterns are ASCII
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

// The library, as the batch runs it; only what the user is shown by default.
std::vector<Finding> libraryFindings(VyxBinding &library, int32_t config, const std::string &path)
{
    std::vector<Finding> findings;
    const int32_t job = library.VyxGetNewHandle(vyx::kHandleJob);
    std::u16string name(path.begin(), path.end());
    library.VyxSetInteger(job, vyx::kJobCode, 6);
    library.VyxSetStringW(job, vyx::kJobName, name.c_str());
    library.VyxSetInteger(job, vyx::kJobInputSource, 1);
    library.VyxSetFlag(job, vyx::kJobOptions, vyx::kOptFileBit2, 1);
    // Repeats of a message are folded into one, which lists the other places at the end of its
    // text. Those places are read back below, otherwise each folded repeat would count as missed.
    library.VyxSetFlag(job, vyx::kJobOptions2, vyx::kOpt2CombineSimilar, 1);
    const int32_t result = library.VyxRunJob(0, config, job, 0);
    // A negative result means the job failed. The list then stays empty, the same as for a page
    // with no messages.
    if (result >= 0) {
        const int32_t count = library.VyxGetIntegerEZ(result, vyx::kResultMessageCount);
        // Messages are numbered from 1, so the loop includes `count`.
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t flags = library.VyxGetInteger2EZ(result, vyx::kMsgFlags, i);
            const std::string category =
                utf8(library.VyxGetString2W(result, vyx::kResultCategory, i));
            // Bit 0 marks a styles message. Such a message is kept even with a category, because
            // the style kinds are counted from these.
            const bool styles = (flags & 0x1) != 0;
            if (!category.empty() && !styles)
                continue; // grouped away from the main list
            Finding finding;
            finding.type = library.VyxGetInteger2EZ(result, vyx::kMsgType, i);
            finding.text = utf8(library.VyxGetString2W(result, vyx::kResultMessageText, i));
            finding.lines.push_back(library.VyxGetInteger2EZ(result, vyx::kMsgLine, i));
            // A combined message: " (also at 12:5, 30:5)".
            size_t also = finding.text.rfind(" (also at ");
            if (also != std::string::npos) {
                // The marker is 10 characters long, so `p` lands on the first digit. For "12:5,
                // 30:5)" the loop reads 12, skips ":5" to the comma, steps over the comma and
                // space, reads 30, then stops at the bracket. Columns are ignored.
                const char *p = finding.text.c_str() + also + 10;
                while (*p >= '0' && *p <= '9') {
                    char *end = nullptr;
                    finding.lines.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                    p = end;
                    while (*p && *p != ',' && *p != ')')
                        ++p;
                    if (*p == ',')
                        p += 2;
                    else
                        break;
                }
            }
            findings.push_back(std::move(finding));
        }
        library.VyxFreeHandle(result, 0);
    }
    library.VyxFreeHandle(job, 0);
    return findings;
}

// `tidy -q -e` on the page: "line 12 column 5 - Warning: text".
std::vector<Finding> tidyFindings(const std::string &path, bool &ran)
{
    std::vector<Finding> findings;
    // tidy writes its diagnostics to standard error, while `popen` captures only standard output,
    // hence the redirection.
    std::string command = "tidy -q -e '" + path + "' 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    ran = pipe != nullptr;
    if (!pipe)
        return findings;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        int line = 0;
        int column = 0;
        char level[32] = {};
        int used = 0;
        if (std::sscanf(buffer, "line %d column %d - %31[A-Za-z]:%n", &line, &column, level,
                        &used) < 3)
            continue;
        Finding finding;
        finding.type = std::string(level) == "Error" ? 1 : 2;
        finding.text = buffer + used;
        finding.lines.push_back(line);
        findings.push_back(std::move(finding));
    }
    const int status = pclose(pipe);
    // tidy exits with 0, 1 for warnings or 2 for errors, all of which are finished checks. A shell
    // that cannot find tidy exits with 127, which clears `ran`.
    ran = ran && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 2;
    return findings;
}

// Counts planted lines, not messages: several matching messages on one line make one hit, and
// matches on other lines add nothing. The result never exceeds the number of planted faults.
int foundFaults(const std::vector<Finding> &findings, const Page &page)
{
    int found = 0;
    for (int line : page.faultLines) {
        bool hit = false;
        for (const Finding &finding : findings) {
            if (!matches(finding, page.kind))
                continue;
            for (int named : finding.lines)
                hit = hit || named == line;
        }
        found += hit ? 1 : 0;
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    const int pages = argc > 1 ? std::atoi(argv[1]) : 1200;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
    const bool keep = argc > 3;
    VyxBinding library;
    if (!library.load(VYX_LIBRARY_PATH)) {
        std::fprintf(stderr, "the validator library could not be loaded\n");
        return 1;
    }
    const int32_t config = library.VyxGetNewHandle(vyx::kHandleConfiguration);
    namespace fs = std::filesystem;
    // The process id in the temporary name keeps runs going on at the same time out of each
    // other's folder. A folder named by the user is left in place at the end.
    const fs::path folder =
        keep ? fs::path(argv[3])
             : fs::temp_directory_path() / ("validator_recall_" + std::to_string(getpid()));
    fs::create_directories(folder);

    Random random{seed};
    int planted[kKindCount] = {};
    int ours[kKindCount] = {};
    int tidy[kKindCount] = {};
    int cleanPages = 0;
    int oursNoisyClean = 0;
    int tidyNoisyClean = 0;
    bool tidyRan = true;
    for (int i = 0; i < pages; ++i) {
        // Every kind in turn, and a page without faults after each round.
        const Kind kind = static_cast<Kind>(i % (kKindCount + 1));
        Page page = generatePage(random, kind);
        const std::string path = (folder / ("page" + std::to_string(i) + ".html")).string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before either checker opens it.
        std::ofstream(path, std::ios::binary) << page.text;
        const std::vector<Finding> mine = libraryFindings(library, config, path);
        bool ran = false;
        const std::vector<Finding> theirs = tidyFindings(path, ran);
        tidyRan = tidyRan && ran;
        if (kind == kClean) {
            ++cleanPages;
            auto noisy = [](const std::vector<Finding> &findings) {
                for (const Finding &finding : findings)
                    if (finding.type == 1 || finding.type == 2)
                        return true;
                return false;
            };
            oursNoisyClean += noisy(mine) ? 1 : 0;
            tidyNoisyClean += noisy(theirs) ? 1 : 0;
            // Must skip the counting below, where `kClean` would index past the arrays.
            continue;
        }
        // Uses the faults really planted, since `generatePage` may drop some of its draws.
        planted[kind] += static_cast<int>(page.faultLines.size());
        ours[kind] += foundFaults(mine, page);
        tidy[kind] += foundFaults(theirs, page);
    }
    library.VyxFreeHandle(config, 0);
    if (!keep)
        fs::remove_all(folder);

    std::printf("%d generated pages (seed %u), faults found on their lines\n", pages, seed);
    std::printf("%-26s %8s %22s\n", "kind", "planted", "ours found / tidy found");
    int plantedHtml = 0;
    int oursHtml = 0;
    int tidyHtml = 0;
    for (int kind = 0; kind < kKindCount; ++kind) {
        auto percent = [&](int found) {
            return planted[kind] > 0 ? 100.0 * found / planted[kind] : 0.0;
        };
        std::printf("%-26s %8d %10d / %-10d (%5.1f%% / %5.1f%%)%s\n", kKinds[kind].name,
                    planted[kind], ours[kind], tidy[kind], percent(ours[kind]),
                    percent(tidy[kind]), kind >= kFirstStyleKind ? "  tidy checks no CSS" : "");
        if (kind < kFirstStyleKind) {
            plantedHtml += planted[kind];
            oursHtml += ours[kind];
            tidyHtml += tidy[kind];
        }
    }
    std::printf("clean pages with an error or warning: ours %d / tidy %d of %d\n", oursNoisyClean,
                tidyNoisyClean, cleanPages);
    if (!tidyRan)
        std::printf("tidy did not run on every page\n");
    // Both recalls share one denominator, so their ratio is that of the found counts: with 300
    // planted, 285 found against 270 gives 0.95 / 0.90, printed as 1.056. The guards avoid
    // dividing by zero when nothing was planted or tidy found nothing.
    const double ourRecall = plantedHtml > 0 ? double(oursHtml) / plantedHtml : 0.0;
    const double tidyRecall = plantedHtml > 0 ? double(tidyHtml) / plantedHtml : 0.0;
    std::printf("markup faults: ours %.1f%%, tidy %.1f%% of %d\n", 100 * ourRecall,
                100 * tidyRecall, plantedHtml);
    std::printf("ratio (our recall / tidy recall): %.3f\n",
                tidyRecall > 0 ? ourRecall / tidyRecall : 0.0);
    // The exit status tells only whether tidy ran on every page. A low recall does not make the
    // run fail.
    return tidyRan ? 0 : 1;
}
