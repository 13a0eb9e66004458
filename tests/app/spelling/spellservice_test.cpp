/*
 * Exercises the spelling service through its integer-coded callback: splitting a text into words,
 * testing and ignoring words, and managing the list of main dictionaries. A start operation hands
 * over the text, repeated fetches return one word each until an empty one, and an end operation
 * drops the text. The iteration belongs to the calling thread and works without a checker, while
 * the dictionary operations need a registered one. Tests that need a checker use the fixture, the
 * others run without.
 */
#include "app/spelling/spellchecker.h"
#include "app/spelling/spellservice.h"
#include "app/spelling/wordsplitter.h"
#include "validator/vyx_api.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kTest = 1;
constexpr int32_t kSetup = 2;
constexpr int32_t kIgnore = 4;
constexpr int32_t kStart = 8;
// This is kStart (8) plus 64, the bit that switches on the counters read with kJoiners and kOther.
constexpr int32_t kStartCounting = 72;
constexpr int32_t kEnd = 16;
constexpr int32_t kNext = 32;
constexpr int32_t kOther = 128;
constexpr int32_t kJoiners = 256;
constexpr int32_t kClear = 512;
constexpr int32_t kCount = 1024;
constexpr int32_t kAdd = 2048;
constexpr int32_t kRemove = 4096;
constexpr int32_t kContains = 8192;

bool haveEnglish()
{
    // The package may be absent on a machine, so checks that need its words are left out there
    // instead of failing.
    return std::ifstream("/usr/share/hunspell/en_US.dic").good();
}

std::u16string nextWord()
{
    // The result is the address of the word's text. Null means that no iteration is running and is
    // kept apart from the empty word that marks the end of the text.
    auto *word = reinterpret_cast<const char16_t *>(SpellServiceCallback(nullptr, kNext));
    return word ? std::u16string(word) : std::u16string(u"<null>");
}

std::vector<std::u16string> allWords(const char16_t *text)
{
    std::vector<std::u16string> words;
    EXPECT_EQ(SpellServiceCallback(text, kStart), 1);
    for (std::u16string word = nextWord(); !word.empty(); word = nextWord())
        words.push_back(word);
    SpellServiceCallback(nullptr, kEnd);
    return words;
}

// A spell checker registered for the test, with the American English dictionary.
class SpellServiceTest : public testing::Test
{
protected:
    SpellServiceTest() : m_registration(&checker)
    {
        // The result is the position in the list, 0 for the first dictionary.
        EXPECT_EQ(checker.addMainDictionary(SpellChecker::kDefaultDictionary), 0);
    }
    // The iteration is the service's own and outlives the checker, so it is ended here or the next
    // test on this thread would inherit it.
    ~SpellServiceTest() override { EndSpellIteration(); }

    SpellChecker checker;

private:
    // Declared after the checker, so it is destroyed first and the registered pointer never
    // outlives the object.
    ScopedServiceRegistration<SpellChecker> m_registration;
};

} // namespace

TEST(SpellService, WithoutSpellCheckerEveryCheckerOperationGivesItsFallback)
{
    ASSERT_EQ(spellChecker(), nullptr);
    struct Case
    {
        int32_t operation;
        intptr_t expected;
    };
    // Removal answers -1, the same as for a name that is not in the list; the others answer 0. The
    // operation 3 is not taken as 1 and 2 combined, and unknown or negative numbers give 0 as
    // well.
    const Case cases[] = {{kTest, 0},  {kSetup, 0}, {kIgnore, 0},  {kClear, 0},
                          {kCount, 0}, {kAdd, 0},   {kRemove, -1}, {kContains, 0},
                          {3, 0},      {99999, 0},  {-1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(SpellServiceCallback(u"en_US", c.operation), c.expected);
    }
    EXPECT_EQ(MainDictionaryNameCallback(1, 0), nullptr);
    // The splitter is the service's own and works without a checker.
    EXPECT_EQ(allWords(u"one two"), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST(SpellService, NextWordBeforeAnyStartIsNull)
{
    // An earlier test on this thread may have left an iteration open, which would make the first
    // fetch return a word.
    EndSpellIteration();
    EXPECT_EQ(SpellServiceCallback(nullptr, kNext), 0);
    SpellServiceCallback(u"word", kStart);
    EXPECT_EQ(SpellServiceCallback(nullptr, kEnd), 0);
    EXPECT_EQ(SpellServiceCallback(nullptr, kNext), 0);
}

TEST(SpellService, SplitsAtAmpersandsUnderscoresAndHyphensAndKeepsApostrophes)
{
    EXPECT_EQ(allWords(u"AT&T fish&chips  snake_case well-known don't \"quoted\", end."),
              (std::vector<std::u16string>{u"AT", u"T", u"fish", u"chips", u"snake", u"case",
                                           u"well", u"known", u"don't", u"quoted", u"end"}));
    EXPECT_TRUE(allWords(u"").empty());
    EXPECT_TRUE(allWords(nullptr).empty());
    EXPECT_TRUE(allWords(u" -- ... ").empty());
    // A new start replaces the text and begins again.
    SpellServiceCallback(u"first text", kStart);
    EXPECT_EQ(nextWord(), u"first");
    SpellServiceCallback(u"second", kStart);
    EXPECT_EQ(nextWord(), u"second");
    EXPECT_EQ(nextWord(), u"");
    EXPECT_EQ(nextWord(), u""); // stays at the end
}

TEST(SpellService, CountersFollowJoinersAndOtherCharactersOfEachFetch)
{
    ASSERT_EQ(SpellServiceCallback(u"re-use snake__case x-y, v2 z\t-w", kStartCounting), 1);
    struct Case
    {
        std::u16string word;
        intptr_t joinersBefore; // joiners since white space when the fetch began
        intptr_t others;        // hyphens, underscores, digits, punctuation of this fetch
    };
    // The rows depend on each other, as all are fetched from one running iteration. For "case" the
    // two underscores before it count as joiners, but they were passed by the fetch of "snake" and
    // so count as its other characters.
    const Case cases[] = {
        {u"re", 0, 1},    // "re-"
        {u"use", 1, 0},   // "use "
        {u"snake", 0, 2}, // "snake__"
        {u"case", 2, 0},  // "case "
        {u"x", 0, 1},     // "x-"
        {u"y", 1, 1},     // "y, "
        {u"v2", 0, 1},    // "v2 ": without a checker nothing skips words with digits
        {u"z", 0, 1},     // "z\t-": the tab resets, the hyphen after it counts
        {u"w", 1, 0},     {u"", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
        EXPECT_EQ(nextWord(), c.word);
        EXPECT_EQ(SpellServiceCallback(nullptr, kJoiners), c.joinersBefore);
        EXPECT_EQ(SpellServiceCallback(nullptr, kOther), c.others);
    }
}

TEST(SpellService, WithoutCountersTheCountersStayZero)
{
    // With counting on, the fetch of "b" would report one joiner before it and one other character
    // after it.
    SpellServiceCallback(u"a-b-c", kStart);
    EXPECT_EQ(nextWord(), u"a");
    EXPECT_EQ(nextWord(), u"b");
    EXPECT_EQ(SpellServiceCallback(nullptr, kJoiners), 0);
    EXPECT_EQ(SpellServiceCallback(nullptr, kOther), 0);
}

TEST_F(SpellServiceTest, TestsWordsWithTheEnglishDictionary)
{
    if (!haveEnglish())
        GTEST_SKIP() << "hunspell-en-us is not installed";
    struct Case
    {
        const char16_t *word;
        intptr_t accepted;
    };
    // Null and empty words are refused, not accepted as harmless.
    const Case cases[] = {{u"hello", 1},  {u"Hello", 1}, {u"helo", 0},      {u"don't", 1},
                          {u"colour", 0}, {u"color", 1}, {u"", 0},          {nullptr, 0},
                          {u"naïve", 0},  {u"xqzv", 0},  {u"validating", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word ? std::u16string(c.word).size() : 999);
        EXPECT_EQ(SpellServiceCallback(c.word, kTest), c.accepted);
    }
    // With no dictionary left, even a correct word is unknown.
    checker.clearMainDictionaries();
    EXPECT_EQ(SpellServiceCallback(u"hello", kTest), 0);
}

// Words reach a dictionary in its own encoding; one that cannot hold a word does not know it.
TEST_F(SpellServiceTest, DictionaryInALatinEncoding)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile aff(folder.filePath(QStringLiteral("fr_test.aff")));
    ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
    aff.write("SET ISO8859-1\n");
    aff.close();
    QFile dic(folder.filePath(QStringLiteral("fr_test.dic")));
    ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
    // The first line is the number of words. The bytes e9 and e7 are é and ç in ISO 8859-1, so the
    // words match only if the checker converts them to that encoding.
    dic.write("2\ncaf\xe9\ngar\xe7on\n");
    dic.close();
    // The English dictionary is taken out so that it cannot answer for the test one, which is then
    // found by its bare name in the temporary folder.
    checker.clearMainDictionaries();
    checker.setDictionaryFolders({folder.path().toStdString()});
    checker.addMainDictionary(u"fr_test");
    EXPECT_EQ(SpellServiceCallback(u"café", kTest), 1);
    EXPECT_EQ(SpellServiceCallback(u"garçon", kTest), 1);
    EXPECT_EQ(SpellServiceCallback(u"cafe", kTest), 0);
    EXPECT_EQ(SpellServiceCallback(u"東京", kTest), 0);
}

TEST_F(SpellServiceTest, IgnoreRulesBeforeAndAfterTheCheck)
{
    struct Case
    {
        const char16_t *word;
        intptr_t ignored;
    };
    // By default words in capitals, words with digits and parts of addresses are ignored. A single
    // capital such as "A" is not, and neither is mixed case.
    const Case cases[] = {{u"HTML", 1},        {u"A", 0},         {u"h1", 1},
                          {u"2024", 1},        {u"word", 0},      {u"JavaScript", 0},
                          {u"www.example", 1}, {u"me@example", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::u16string(c.word).size());
        EXPECT_EQ(SpellServiceCallback(c.word, kIgnore), c.ignored);
    }
    // Setting the rules replaces them and does not add to them, which is why "HTML" is no longer
    // ignored.
    checker.setIgnoreRules(SpellChecker::kIgnoreMixedCase);
    EXPECT_EQ(SpellServiceCallback(u"JavaScript", kIgnore), 1);
    EXPECT_EQ(SpellServiceCallback(u"HTML", kIgnore), 0);
    checker.setIgnoreRules(SpellChecker::kDefaultIgnoreRules);

    // Words with digits and the words of addresses never leave the splitter.
    EXPECT_EQ(allWords(u"see h1 and http://example.com/page or me@mail.org, 42 times"),
              (std::vector<std::u16string>{u"see", u"and", u"or", u"times"}));
}

TEST_F(SpellServiceTest, MainDictionaryList)
{
    EXPECT_EQ(SpellServiceCallback(nullptr, kCount), 1);
    // Adding returns the position of the new entry, counted from 0, and -1 for an empty name.
    EXPECT_EQ(SpellServiceCallback(u"de_DE", kAdd), 1);
    EXPECT_EQ(SpellServiceCallback(u"/opt/dicts/fr.dic", kAdd), 2);
    EXPECT_EQ(SpellServiceCallback(u"", kAdd), -1);
    EXPECT_EQ(SpellServiceCallback(u"de_DE", kContains), 1);
    EXPECT_EQ(SpellServiceCallback(u"DE_de", kContains), 0);

    const char16_t *name = MainDictionaryNameCallback(1, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"de_DE");
    EXPECT_EQ(MainDictionaryNameCallback(2, 0), nullptr);
    // Three names are in the list, so the last valid position is 2.
    EXPECT_EQ(MainDictionaryNameCallback(1, 3), nullptr);
    EXPECT_EQ(MainDictionaryNameCallback(1, -1), nullptr);

    EXPECT_EQ(SpellServiceCallback(u"nl_NL", kRemove), -1);
    EXPECT_EQ(SpellServiceCallback(nullptr, kCount), 3);
    // Removal returns the position the entry had. Later entries move up, so the path ending in
    // fr.dic goes from 2 to 1.
    EXPECT_EQ(SpellServiceCallback(u"de_DE", kRemove), 1);
    EXPECT_EQ(SpellServiceCallback(nullptr, kCount), 2);
    EXPECT_EQ(std::u16string(MainDictionaryNameCallback(1, 1)), u"/opt/dicts/fr.dic");
    EXPECT_EQ(SpellServiceCallback(nullptr, kClear), 0);
    EXPECT_EQ(SpellServiceCallback(nullptr, kCount), 0);
}

TEST_F(SpellServiceTest, DictionaryNamesStayInsideTheDictionaryFolders)
{
    checker.clearMainDictionaries();
    // A relative name with a slash could lead out of the dictionary folders, so it loads nothing.
    // The absolute path further down is accepted.
    checker.addMainDictionary(u"../hunspell/en_US");
    checker.addMainDictionary(u"sub/en_US");
    EXPECT_EQ(SpellServiceCallback(u"hello", kTest), 0);
    if (!haveEnglish())
        return;
    checker.addMainDictionary(u"/usr/share/hunspell/en_US.dic");
    EXPECT_EQ(SpellServiceCallback(u"hello", kTest), 1);
}

TEST_F(SpellServiceTest, SetupRunsOnTheInterfaceThreadOnly)
{
    int shown = 0;
    int saved = 0;
    checker.setSetupHandlers([&] { ++shown; }, [&] { ++saved; });
    // The worker gets the same 0 as the main thread, so only the two counts tell whether the
    // handlers ran. Joining it first makes the counts safe to read.
    std::thread worker([] { EXPECT_EQ(SpellServiceCallback(nullptr, kSetup), 0); });
    worker.join();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(SpellServiceCallback(nullptr, kSetup), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(saved, 1);
}

// Two jobs on two threads split their texts at the same time; each sees only its own words.
TEST_F(SpellServiceTest, IterationsOfTwoThreadsDoNotMix)
{
    const std::u16string texts[2] = {u"alpha beta gamma delta", u"one two three four"};
    std::vector<std::u16string> seen[2];
    std::barrier step(2);
    auto run = [&](int which) {
        SpellServiceCallback(texts[which].c_str(), kStartCounting);
        step.arrive_and_wait(); // both iterations started before either fetches
        // Four words and the empty one at the end make five fetches.
        for (int i = 0; i < 5; ++i) {
            seen[which].push_back(nextWord());
            // The answer does not matter here: the call puts both threads on the shared checker
            // between their fetches.
            SpellServiceCallback(seen[which].back().c_str(), kTest);
            // Keeps the threads in step, so their fetches alternate closely instead of one text
            // being finished before the other begins.
            step.arrive_and_wait();
        }
        SpellServiceCallback(nullptr, kEnd);
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(seen[0], (std::vector<std::u16string>{u"alpha", u"beta", u"gamma", u"delta", u""}));
    EXPECT_EQ(seen[1], (std::vector<std::u16string>{u"one", u"two", u"three", u"four", u""}));
}

TEST(WordSplitter, ObserverSeesEveryCharacterOnce)
{
    auto splitter = WordSplitter::create();
    ASSERT_NE(splitter, nullptr);
    const std::u16string text = u"  Grüße, 東京 x_y!  ";
    ASSERT_TRUE(splitter->setText(text));
    std::u16string examined;
    std::vector<std::u16string> words;
    auto observe = [&](char16_t c) { examined += c; };
    for (auto word = splitter->next({}, observe); !word.empty(); word = splitter->next({}, observe))
        words.emplace_back(word);
    // Spaces and punctuation are included, so equality shows that no character was skipped or seen
    // twice between two fetches.
    EXPECT_EQ(examined, text);
    EXPECT_EQ(words, (std::vector<std::u16string>{u"Grüße", u"東京", u"x", u"y"}));
}
