/*
 * Nests six kinds of construct 100000 deep and runs thirteen job codes over each on a thread with
 * a 1 MB stack, where code that recurses once per level would overflow and crash. constructs()
 * builds the texts and names the messages they must raise, runJob() turns one run into an Outcome,
 * and the test compares the two. A job may fail, but it has to say why.
 */
#include "vyxlibrary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A 1 MB stack leaves about 10 bytes for each of 100000 levels, too little for a function call per
// level.
constexpr int kDepth = 100000;

constexpr int32_t kHtml = 6;
constexpr int32_t kCss = 10;
constexpr int32_t kJavaScript = 14;
constexpr int32_t kConvert = 5;
constexpr int32_t kIdElementsTooDeep = 10003;
constexpr int32_t kIdBadSelector = 20017;
constexpr int32_t kIdCssTooDeep = 20018;
constexpr int32_t kIdScriptSyntax = 30001;

// Every job that reads a document (7 checks queued links, not a document).
const int32_t kJobs[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};

std::u16string repeat(std::u16string_view text, int times)
{
    std::u16string out;
    // The final size is known, for example 5 * 100000 units for "<div>", so the text is allocated
    // once. times must not be negative, as the cast would make it huge.
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::u16string page(const std::u16string &head, const std::u16string &body)
{
    return u"<!DOCTYPE html>\n<html><head><title>t</title>" + head + u"</head><body>\n" + body +
           u"\n</body></html>\n";
}

// One construct nested kDepth deep: as a page, and as the bare style sheet or script.
struct Construct
{
    const char *name;
    std::u16string page;
    // Empty here, or in script, means the construct has no such form; the test then gives that
    // checker the whole page.
    std::u16string styleSheet;
    std::u16string script;
    // Messages each check must give: (job, message id); job 6 runs with script checks on.
    std::vector<std::pair<int32_t, int32_t>> expected;
};

std::vector<Construct> constructs()
{
    std::vector<Construct> all;
    // Each level is closed again, here and in the other constructs, so the depth is the only
    // fault.
    all.push_back({"elements",
                   page(u"", repeat(u"<div>", kDepth) + u"x" + repeat(u"</div>", kDepth)),
                   u"",
                   u"",
                   {{kHtml, kIdElementsTooDeep}}});
    std::u16string atRules =
        repeat(u"@media screen{", kDepth) + u"p{color:red}" + repeat(u"}", kDepth);
    all.push_back({"at-rules",
                   page(u"<style>" + atRules + u"</style>", u"<p>x</p>"),
                   atRules,
                   u"",
                   {{kHtml, kIdCssTooDeep}, {kCss, kIdCssTooDeep}}});
    std::u16string blocks = repeat(u".a{", kDepth) + u"color:red" + repeat(u"}", kDepth);
    all.push_back({"blocks",
                   page(u"<style>" + blocks + u"</style>", u"<p>x</p>"),
                   blocks,
                   u"",
                   {{kHtml, kIdCssTooDeep}, {kCss, kIdCssTooDeep}}});
    // One text for two parsers: the brackets sit inside calc() in the style sheet and around a
    // number in the script, so the HTML job must give both messages.
    std::u16string brackets =
        u"p{width:calc(" + repeat(u"(", kDepth) + u"1px" + repeat(u")", kDepth) + u")}";
    std::u16string bracketScript =
        u"var a = " + repeat(u"(", kDepth) + u"1" + repeat(u")", kDepth) + u";";
    all.push_back({"brackets",
                   page(u"<style>" + brackets + u"</style>",
                        u"<p>x</p><script>" + bracketScript + u"</script>"),
                   brackets,
                   bracketScript,
                   {{kHtml, kIdCssTooDeep},
                    {kHtml, kIdScriptSyntax},
                    {kCss, kIdCssTooDeep},
                    {kJavaScript, kIdScriptSyntax}}});
    // Too much depth in a selector is expected as a bad selector, not as the message for nested
    // blocks.
    std::u16string selectors =
        u"p" + repeat(u":not(", kDepth) + u"a" + repeat(u")", kDepth) + u"{color:red}";
    all.push_back({"selectors",
                   page(u"<style>" + selectors + u"</style>", u"<p>x</p>"),
                   selectors,
                   u"",
                   {{kHtml, kIdBadSelector}, {kCss, kIdBadSelector}}});
    std::u16string script = u"var a = " + repeat(u"[", kDepth) + repeat(u"]", kDepth) + u";";
    all.push_back({"script",
                   page(u"", u"<p>x</p><script>" + script + u"</script>"),
                   u"",
                   script,
                   {{kHtml, kIdScriptSyntax}, {kJavaScript, kIdScriptSyntax}}});
    return all;
}

// Runs `work` on a thread whose stack is 1 MB, smaller than most callers' threads have.
void onSmallStack(const std::function<void()> &work)
{
    // The ASSERT macros return from the function they are in, which is why it returns void.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(1) << 20), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer, which a lambda without captures converts to;
    // the work itself travels as the argument.
    auto call = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, call, const_cast<std::function<void()> *>(&work)), 0);
    // Waiting is essential: the thread uses `work`, and through it the caller's locals, by
    // reference.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// What one run gave: the message ids, or the job's error text.
struct Outcome
{
    // Negative until a job has run, so an untouched Outcome counts as a failure.
    int32_t result = -1;
    bool toolFailed = false;
    std::u16string errorText;
    std::vector<int32_t> ids;
};

Outcome runJob(int32_t code, const std::u16string &text, int32_t config, const std::string &file)
{
    Outcome outcome;
    Job job(code);
    if (code == kConvert) {
        // The unnamed stream is destroyed at the end of this statement, so the file is complete
        // before the job opens it. Each call replaces the previous text.
        std::ofstream(file, std::ios::binary) << utf16ToUtf8(text);
        job.setFile(file);
    } else {
        job.setDocument(text);
    }
    outcome.result = job.run(config);
    // Taken before the early return, so that a refused job keeps its reason too.
    outcome.errorText = job.errorText();
    if (outcome.result < 0)
        return outcome;
    VyxLibrary &lib = vyxLib();
    outcome.toolFailed =
        (lib.VyxGetFlag(outcome.result, vyx::kResultErrorFlags, vyx::kJobErrorBit) > 0);
    for (const ReadMessage &message : readMessages(outcome.result))
        outcome.ids.push_back(message.id);
    lib.VyxFreeHandle(outcome.result, 0);
    return outcome;
}

bool has(const Outcome &outcome, int32_t id)
{
    return std::find(outcome.ids.begin(), outcome.ids.end(), id) != outcome.ids.end();
}

TEST(DeepNesting, EveryJobOnEveryConstructOnASmallStack)
{
    VyxLibrary &lib = vyxLib();
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    // Turns on the script checks that the HTML job needs to give the expected kIdScriptSyntax.
    lib.VyxSetFlag(config, vyx::kCfgFlagsJavaScriptLint, 0x10000, 1);
    char folder[] = "/tmp/vyxdeepXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/page.html";
    for (const Construct &construct : constructs()) {
        SCOPED_TRACE(construct.name);
        // Capturing by reference is sound because onSmallStack waits for the thread. The jobs for
        // one construct run one after another on the same small stack.
        onSmallStack([&] {
            for (int32_t code : kJobs) {
                SCOPED_TRACE(code);
                // The CSS and JavaScript checkers get the bare text if there is one. For "script",
                // job 10 finds no style sheet and gets the page, while job 14 gets the script. All
                // choices are existing strings, so the reference copies nothing.
                const std::u16string &text =
                    code == kCss && !construct.styleSheet.empty()      ? construct.styleSheet
                    : code == kJavaScript && !construct.script.empty() ? construct.script
                                                                       : construct.page;
                Outcome outcome = runJob(code, text, config, file);
                // Either a result, or a failure that says why; and a tool that could not do its
                // work says why too.
                if (outcome.result < 0 || outcome.toolFailed) {
                    EXPECT_FALSE(outcome.errorText.empty());
                }
                // Goes through all pairs, as a job can have several: "brackets" lists kHtml twice.
                // Messages beyond those listed are allowed.
                for (const auto &[job, id] : construct.expected) {
                    if (job == code) {
                        EXPECT_TRUE(has(outcome, id)) << "message " << id;
                    }
                }
                // Made a std::string to compare text, not addresses. These two tools must give up
                // on the deep elements and mention the nesting as the reason.
                if (std::string(construct.name) == "elements" && (code == 12 || code == 13)) {
                    EXPECT_TRUE(outcome.toolFailed);
                    EXPECT_NE(u8(outcome.errorText.c_str()).find("nested"), std::string::npos);
                }
            }
        });
    }
    // The page goes before its folder, which rmdir removes only when empty, and the configuration
    // is freed once no job uses it.
    std::remove(file.c_str());
    rmdir(folder);
    lib.VyxFreeHandle(config, 0);
}

} // namespace
