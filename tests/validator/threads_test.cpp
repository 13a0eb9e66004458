/*
 * Checks that the library gives the same answers when many threads use it at once, and that it
 * works with a spell-check service supplied by the host. The fake service keeps one unlocked
 * iteration in a global and counts overlapping starts, so a failure to serialise shows up as a
 * number. Tests that register a service clear the pointer again at their end, because the setting
 * belongs to the library and a later test expects no service. Thread tests gather failures in
 * atomics and assert on them after the joins.
 */
#include "vyxlibrary.h"

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// A spell-check service like the editor's: one word iteration for the whole program and no
// lock, so the library must serialise iterations.
struct FakeSpeller
{
    std::u16string text;
    size_t position = 0;
    std::u16string word;
    bool active = false;
    // Starts that came while another iteration was open. This and the next counter are atomic
    // because they must stay correct in just the case where serialising fails.
    std::atomic<int> overlaps{0};
    std::atomic<int> inside{0};
};

// Global because the service is called with a text and an operation only, so nothing else could
// lead it to its state.
FakeSpeller g_speller;

// ASCII letters only, so an apostrophe or accented letter ends a word: "don't" is read as "don"
// and "t".
bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Operation 8 opens an iteration over a text, 32 returns the next word, and 16 closes it.
// Operation 1 judges a single word without touching the iteration: 0 for the two misspellings it
// knows, 1 for anything else, including null, which is taken as an empty word.
intptr_t spellService(const char16_t *text, int32_t operation)
{
    FakeSpeller &s = g_speller;
    switch (operation) {
    case 8:
        // fetch_add returns the count before the addition, so anything but 0 means another
        // iteration has not been closed yet.
        if (s.inside.fetch_add(1) != 0)
            ++s.overlaps;
        s.text = text ? text : u"";
        s.position = 0;
        s.active = true;
        return 1;
    case 16:
        s.active = false;
        s.inside.fetch_sub(1);
        return 0;
    case 32: {
        if (!s.active)
            return 0;
        // Skips to the next letter, then takes the run of letters. For "teh end" the calls give
        // "teh" (position 3), "end" (position 7), then an empty string, which is how the end of
        // the text shows.
        while (s.position < s.text.size() && !isLetter(s.text[s.position]))
            ++s.position;
        size_t start = s.position;
        while (s.position < s.text.size() && isLetter(s.text[s.position]))
            ++s.position;
        s.word = s.text.substr(start, s.position - start);
        // The pointer leads into the shared word and holds only until the next operation 32
        // replaces it.
        return reinterpret_cast<intptr_t>(s.word.c_str());
    }
    case 1: {
        std::u16string word = text ? text : u"";
        return word == u"teh" || word == u"recieve" ? 0 : 1;
    }
    default:
        return 0;
    }
}

struct Sample
{
    int32_t code;
    std::u16string document;
};

// The spelling sample must stay last: the test below looks for "teh" in the last expected result.
std::vector<Sample> samples()
{
    return {
        {6, u"<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n<foo>x</foo>\n"
            u"<p>a &bogus; <b><i>b</b></i></p>\n<img src=x>\n</body></html>"},
        {6, u"<html><body><table><tr><td>x</table><p style=\"colr: 1\">y</body>"},
        {10, u"p { colour: red; width: 12; }\n@foo x;\nh1 { color: #12; \n"},
        {14, u"var a = 1;\nfunction f( { }\n"},
        {1, u"<P CLASS=X>One</P>"},
        {11, u"<td width=50 height=20>"},
        {13, u"<p>a<p>b"},
        {3, u"<h1>x &amp; y</h1>"},
        {9, u"<p>I will recieve teh the letter.</p>\n<p>Nothing wrong here.</p>"},
    };
}

// Everything a caller reads from one run, as text.
std::string runAndDescribe(const Sample &sample, int32_t config)
{
    Job job(sample.code);
    job.setDocument(sample.document);
    int32_t result = job.run(config);
    // A failure becomes text too, so a run that fails on one thread but not in the serial pass
    // counts as a mismatch.
    if (result < 0)
        return "failed " + std::to_string(result);
    VyxLibrary &lib = vyxLib();
    std::string out = describe(readMessages(result));
    int32_t lines = lib.VyxGetIntegerEZ(result, vyx::kResultOutputLines);
    for (int32_t i = 0; i < lines; ++i)
        out += u8(lib.VyxGetString2W(result, vyx::kResultOutputLine, i)) + "\n";
    for (int32_t id : {6000, 6001, 6003, 6007, 6008, 6009, 6020})
        out += std::to_string(lib.VyxGetIntegerEZ(result, id)) + " ";
    lib.VyxFreeHandle(result, 0);
    return out;
}

// A serial pass records the expected text of each sample; then 8 threads repeat the 9 samples 6
// times, 432 runs in all, sharing one configuration handle.
TEST(Threads, ManyJobsAtOnceGiveTheSameResultsAsOneAtATime)
{
    VyxLibrary &lib = vyxLib();
    lib.VyxSetPointer(vyx::kPointerSpellService, reinterpret_cast<intptr_t>(&spellService));
    int32_t config = lib.VyxGetNewHandle(vyx::kHandleConfiguration);
    lib.VyxSetFlag(config, vyx::kCfgFlagsRepeatedWords, 0x21, 1); // spelling in validations too
    const std::vector<Sample> all = samples();
    std::vector<std::string> expected;
    for (const Sample &sample : all)
        expected.push_back(runAndDescribe(sample, config));
    // Guards against a baseline without spelling results, which the threads could match while
    // proving nothing about the speller.
    EXPECT_NE(expected.back().find("teh"), std::string::npos) << expected.back();

    const int kThreads = 8;
    const int kRounds = 6;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < all.size(); ++k) {
                    // Each thread starts at a different sample, so different job codes run side by
                    // side: thread 3 at k = 7 takes (7 + 3) % 9 = 1.
                    size_t i = (k + static_cast<size_t>(t)) % all.size();
                    if (runAndDescribe(all[i], config) != expected[i])
                        ++mismatches;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(g_speller.overlaps.load(), 0);
    lib.VyxSetPointer(vyx::kPointerSpellService, 0);
    lib.VyxFreeHandle(config, 0);
}

TEST(Threads, HandlesMadeOnOneThreadAreReadOnAnother)
{
    VyxLibrary &lib = vyxLib();
    int32_t result = -1;
    std::thread worker([&] {
        Job job(6);
        job.setDocument(u"<p><foo>x</foo></p>");
        result = job.run();
    });
    // The join also makes the worker's write to the plain result variable visible here. By now the
    // Job object is gone, so the result has to outlive it.
    worker.join();
    ASSERT_GE(result, 0);
    EXPECT_GT(lib.VyxGetIntegerEZ(result, vyx::kResultMessageCount), 0);
    EXPECT_EQ(lib.VyxFreeHandle(result, 0), 0);
}

// Handles made, used and freed on many threads at once: no two live handles share a number,
// each finds the object it was made for, and the count of live handles comes back to where it
// began.
TEST(Threads, HandlesMadeAndFreedOnManyThreadsStayDistinct)
{
    VyxLibrary &lib = vyxLib();
    // Compared as a difference, since handles from elsewhere may already be live.
    const int32_t before = lib.VyxGetNumberOfHandles();
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    constexpr int kHeld = 4; // handles a thread holds at once
    std::mutex liveMutex;
    std::set<int32_t> live;
    std::atomic<int> refused{0}, duplicates{0}, wrongObjects{0}, notFreed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                int32_t handles[kHeld];
                for (int i = 0; i < kHeld; ++i) {
                    handles[i] = lib.VyxGetNewHandle(vyx::kHandleJob);
                    if (handles[i] < 0) {
                        ++refused;
                        continue;
                    }
                    {
                        std::lock_guard<std::mutex> lock(liveMutex);
                        if (!live.insert(handles[i]).second)
                            ++duplicates;
                    }
                    // Tags each handle with a number unique in the whole test, from 0 to (7 * 2000
                    // + 1999) * 4 + 3 = 63999. The read below starts from -1, which is no tag.
                    lib.VyxSetInteger(handles[i], vyx::kJobCode, (t * kRounds + round) * kHeld + i);
                }
                for (int i = 0; i < kHeld; ++i) {
                    if (handles[i] < 0)
                        continue;
                    int32_t tag = -1;
                    if (lib.VyxGetInteger(handles[i], vyx::kJobCode, &tag) != 0 ||
                        tag != (t * kRounds + round) * kHeld + i)
                        ++wrongObjects;
                    {
                        // Erase before freeing. Once freed, the number may be given to another
                        // thread at once, whose insert would then meet the stale entry and report
                        // a false duplicate.
                        std::lock_guard<std::mutex> lock(liveMutex);
                        live.erase(handles[i]);
                    }
                    if (lib.VyxFreeHandle(handles[i], 0) != 0)
                        ++notFreed;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(duplicates.load(), 0);
    EXPECT_EQ(wrongObjects.load(), 0);
    EXPECT_EQ(notFreed.load(), 0);
    EXPECT_EQ(lib.VyxGetNumberOfHandles(), before);
}

// The HTML engine, left to itself, sets the process locale from the environment for each
// document it creates: validating threads race inside setlocale, the host's "1.5" turns into
// "1,5", and the engine speaks the environment's language. Run in a process of its own, as
// the environment is changed.
TEST(Threads, ValidationLeavesTheProcessLocaleAndTheMessageLanguageAlone)
{
    // This style runs the test program afresh for the child instead of carrying on from a fork of
    // a process that may have had threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the locale is still "C" and the doctype message is in
    // English. setlocale with a null locale just queries. The text on stderr is there to explain a
    // failure.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "fr_FR.UTF-8", 1);
            std::setlocale(LC_ALL, "C");
            std::string messages = describe(checkDocument(6, u"<p>x</p>"));
            const char *locale = std::setlocale(LC_ALL, nullptr);
            bool kept = locale && std::strcmp(locale, "C") == 0;
            bool english = messages.find("missing <!DOCTYPE> declaration") != std::string::npos;
            std::fprintf(stderr, "locale %s\n%s", locale ? locale : "(none)", messages.c_str());
            std::exit(kept && english ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

int32_t g_jobBeingRun = -1;
std::u16string g_nameSeen;

// A service that reads the running job while the library works on it.
intptr_t readingService(const char16_t *text, int32_t operation)
{
    if (operation == 8) {
        const char16_t *name = vyxLib().VyxGetStringW(g_jobBeingRun, vyx::kJobName);
        g_nameSeen = name ? name : u"(none)";
    }
    return spellService(text, operation);
}

TEST(Spelling, TheServiceMayCallBackIntoTheLibrary)
{
    VyxLibrary &lib = vyxLib();
    lib.VyxSetPointer(vyx::kPointerSpellService, reinterpret_cast<intptr_t>(&readingService));
    Job job(9);
    job.setDocument(u"<p>teh end</p>");
    // Must be set before run, as the service uses it during the run.
    g_jobBeingRun = job.handle();
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    EXPECT_EQ(g_nameSeen, u"test.html");
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultMisspellings), 1);
    lib.VyxFreeHandle(result, 0);
    lib.VyxSetPointer(vyx::kPointerSpellService, 0);
}

TEST(Spelling, WordsGoToTheEditorsService)
{
    VyxLibrary &lib = vyxLib();
    Job job(9);
    job.setDocument(u"<p>I will recieve it</p>");
    int32_t result = job.run();
    ASSERT_GE(result, 0);
    // Without a service: nothing is counted, and the result says why.
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultMisspellings), 0);
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultMessageCount), 1);
    lib.VyxFreeHandle(result, 0);

    lib.VyxSetPointer(vyx::kPointerSpellService, reinterpret_cast<intptr_t>(&spellService));
    Job second(9);
    // Only "recieve" may count as misspelled: "teh" stands in an attribute and in a script. "the
    // the" is the one repeated word.
    second.setDocument(u"<p title=\"teh\">I will <b>recieve</b> the the &amp; letter</p>\n"
                       u"<script>teh()</script>");
    result = second.run();
    ASSERT_GE(result, 0);
    std::vector<ReadMessage> messages = readMessages(result);
    SCOPED_TRACE(describe(messages));
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultMisspellings), 1);
    EXPECT_EQ(lib.VyxGetIntegerEZ(result, vyx::kResultRepeatedWords), 1);
    ASSERT_TRUE(hasMessage(messages, 40001, 1));
    for (const ReadMessage &message : messages) {
        if (message.id == 40001) {
            EXPECT_EQ(message.column, 26);
        }
    }
    lib.VyxFreeHandle(result, 0);
    lib.VyxSetPointer(vyx::kPointerSpellService, 0);
}

} // namespace
