/*
 * Checks how a spell checker keeps the user's own words: through a file from one checker to the
 * next, or only for the run when the file cannot be taken. Each file test works in its own
 * temporary folder and goes through load, add and save in that order. The last test needs the
 * installed English dictionary and is skipped without it.
 */
#include "app/spelling/spellchecker.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Opening the file is the whole check: good() is false when the stream could not open it.
bool haveEnglish()
{
    return std::ifstream("/usr/share/hunspell/en_US.dic").good();
}

} // namespace

TEST(SpellCheckerUserWords, AreKeptAcrossCheckers)
{
    QTemporaryDir folder;
    // Nothing creates this file before the first load, so that load meets a missing file.
    const std::string path = folder.filePath(QStringLiteral("userwords.dic")).toStdString();
    {
        SpellChecker checker;
        ASSERT_TRUE(checker.loadUserWords(path)) << "a missing file is an empty list";
        EXPECT_FALSE(checker.isWordAcceptable(u"Tessalinex"));
        EXPECT_TRUE(checker.addUserWord(u"Tessalinex"));
        // Adding a word twice returns false the second time, and the word stays accepted.
        EXPECT_FALSE(checker.addUserWord(u"Tessalinex"));
        EXPECT_TRUE(checker.isWordAcceptable(u"Tessalinex"));
        ASSERT_TRUE(checker.saveUserWords());
    }
    // The first checker is gone by now, so the word can only come from the file.
    SpellChecker again;
    ASSERT_TRUE(again.loadUserWords(path));
    EXPECT_TRUE(again.isWordAcceptable(u"Tessalinex"));
    EXPECT_TRUE(again.userWordsKept());
}

TEST(SpellCheckerUserWords, BadFilesAreNotKeptAndNotOverwritten)
{
    QTemporaryDir folder;
    const std::string garbage = folder.filePath(QStringLiteral("garbage.dic")).toStdString();
    // The length 7 counts four letters, the zero byte and two more bytes; without it the string
    // would end at the zero, after "word".
    std::ofstream(garbage, std::ios::binary) << std::string("word\0\xff\xfe", 7);
    const std::string badUtf8 = folder.filePath(QStringLiteral("latin1.dic")).toStdString();
    // In UTF-8 the byte e9 must be followed by continuation bytes; a newline follows here, so the
    // text is invalid.
    std::ofstream(badUtf8, std::ios::binary) << "caf\xe9\n";
    const std::string directory = folder.filePath(QStringLiteral("adir")).toStdString();
    std::filesystem::create_directory(directory);
    for (const std::string &path : {garbage, badUtf8, directory}) {
        SCOPED_TRACE(path);
        SpellChecker checker;
        EXPECT_FALSE(checker.loadUserWords(path));
        EXPECT_FALSE(checker.userWordsKept());
        EXPECT_TRUE(checker.addUserWord(u"stillknown"));
        EXPECT_TRUE(checker.isWordAcceptable(u"stillknown")) << "known for the run";
        // Saving after a failed load must return false, or the one added word would replace the
        // contents the checker could not read.
        EXPECT_FALSE(checker.saveUserWords());
    }
    std::ifstream in(garbage, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("word\0\xff\xfe", 7));
}

TEST(SpellCheckerUserWords, IgnoreAllAndSuggestions)
{
    if (!haveEnglish())
        GTEST_SKIP() << "hunspell-en-us is not installed";
    SpellChecker checker;
    checker.addMainDictionary(SpellChecker::kDefaultDictionary);
    EXPECT_TRUE(checker.hasUsableDictionary());
    EXPECT_FALSE(checker.isWordAcceptable(u"wrld"));
    checker.ignoreForRun(u"wrld");
    EXPECT_TRUE(checker.isWordAcceptable(u"wrld"));
    const std::vector<std::u16string> offered = checker.suggestions(u"helo");
    EXPECT_NE(std::find(offered.begin(), offered.end(), u"hello"), offered.end());
    EXPECT_TRUE(checker.suggestions(std::u16string(5000, u'q')).empty());
    const std::vector<std::u16string> names = checker.availableDictionaries();
    EXPECT_NE(std::find(names.begin(), names.end(), u"en_US"), names.end());

    // A separate checker is needed, as the first already holds a usable dictionary.
    SpellChecker none;
    none.addMainDictionary(u"xx_NOPE");
    EXPECT_FALSE(none.hasUsableDictionary());
}
