#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Hunspell;

// The editor's spell checker: a list of main dictionaries checked with Hunspell, and the
// ignore rules that decide which words are never reported. The validator library reaches it
// from the threads that run its jobs, so every member is guarded by m_mutex.
class SpellChecker
{
public:
    // Ignore rules.
    static constexpr uint32_t kIgnoreUpperCase = 0x1;         // "HTML", "CSS"
    static constexpr uint32_t kIgnoreWithDigits = 0x2;        // "h1", "utf8", "2024"
    static constexpr uint32_t kIgnoreMixedCase = 0x4;         // "JavaScript", "iPhone"
    static constexpr uint32_t kIgnoreInternetAddresses = 0x8; // words of URLs and mail addresses
    static constexpr uint32_t kDefaultIgnoreRules =
        kIgnoreUpperCase | kIgnoreWithDigits | kIgnoreInternetAddresses;

    // Options of the checker itself.
    static constexpr uint32_t kLiveSpelling = 0x1; // underline misspelled words while typing
    static constexpr uint32_t kDualCaps = 0x400;   // "HEllo" is corrected to "Hello"
    static constexpr uint32_t kDefaultOptions = kLiveSpelling;

    // The dictionary a new configuration starts with.
    static constexpr std::u16string_view kDefaultDictionary = u"en_US";

    SpellChecker();
    // The version of the spelling engine the program was built with.
    static std::string_view engineVersion();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;
    ~SpellChecker();

    // The names of the dictionaries in the folders (each a .dic with its .aff), sorted.
    std::vector<std::u16string> availableDictionaries() const;
    // Whether one of the main dictionaries can be loaded.
    bool hasUsableDictionary();
    // Folders searched for a dictionary given by name ("en_US" finds en_US.aff and en_US.dic).
    void setDictionaryFolders(std::vector<std::string> folders);
    void setIgnoreRules(uint32_t rules);
    uint32_t ignoreRules() const;
    void setOptions(uint32_t options);
    uint32_t options() const;

    // True when one of the main dictionaries, the user's words or the words ignored for the run
    // hold the word. Verdicts are remembered until the dictionaries or the word lists change.
    bool isWordAcceptable(std::u16string_view word);
    // Up to max spellings the first main dictionary that has any offers, best first.
    std::vector<std::u16string> suggestions(std::u16string_view word, size_t max = 12);
    // Ignore All: the word passes until the program ends.
    void ignoreForRun(std::u16string_view word);

    // The user's own words, kept in a file of one UTF-8 word per line.
    // Reads the file (a missing one is an empty list); false when it is there but cannot be
    // read or is not such a list: the words are then not kept (saving does nothing).
    [[nodiscard]] bool loadUserWords(const std::string &path);
    // Adds a word to the user's list; false for an empty word or one that is already there.
    bool addUserWord(std::u16string_view word);
    // Writes the list when it changed since the last load or save; false when it could not.
    [[nodiscard]] bool saveUserWords();
    // Whether the user's words reach their file.
    bool userWordsKept() const;
    // The rules applied while a text is split into words: the word is never handed out.
    bool isIgnoredBeforeCheck(std::u16string_view word, std::u16string_view token) const;
    // The rules applied to a word the dictionaries did not accept.
    bool isIgnoredAfterCheck(std::u16string_view word) const;

    // The main dictionaries: names as above, or absolute paths of .dic files.
    void clearMainDictionaries();
    int mainDictionaryCount() const;
    // The new entry's index; -1 for an empty name.
    int addMainDictionary(std::u16string_view name);
    // The former index; -1 when the name is not in the list.
    int removeMainDictionary(std::u16string_view name);
    bool hasMainDictionary(std::u16string_view name) const;
    // False when the index is outside the list.
    [[nodiscard]] bool mainDictionaryName(int index, std::u16string &name) const;

    // The set-up dialog and the store of the configuration belong to the main window, which
    // installs them; without them the set-up does nothing.
    void setSetupHandlers(std::function<void()> showDialog, std::function<void()> save);
    // Shows the set-up dialog, saves the configuration and applies it. User-interface thread.
    void runSetupDialog();
    // Dictionaries are loaded again on the next check.
    void configurationChanged(int reason);

private:
    bool loadedAccepts(const std::u16string &name, std::u16string_view word);
    Hunspell *loaded(const std::u16string &name);
    std::unique_ptr<Hunspell> load(const std::u16string &name) const;

    mutable std::mutex m_mutex; // guards every member below
    std::vector<std::string> m_folders;
    std::vector<std::u16string> m_names;
    std::map<std::u16string, std::unique_ptr<Hunspell>> m_loaded; // null: could not be loaded
    uint32_t m_rules = kDefaultIgnoreRules;
    uint32_t m_options = kDefaultOptions;
    std::unordered_map<std::u16string, bool> m_verdicts; // of the main dictionaries
    std::unordered_set<std::u16string> m_userWords;
    std::unordered_set<std::u16string> m_ignoredWords; // for the run
    std::string m_userWordsPath;  // UTF-8; empty: the words are not kept
    bool m_userWordsChanged = false;
    std::function<void()> m_showDialog;
    std::function<void()> m_save;
};

// The program's spell checker; null when there is none.
inline SpellChecker *spellChecker()
{
    return ServiceRegistration<SpellChecker>::get();
}
