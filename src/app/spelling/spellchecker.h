#pragma once

#include "app/services/serviceregistration.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;
    ~SpellChecker();

    // Folders searched for a dictionary given by name ("en_US" finds en_US.aff and en_US.dic).
    void setDictionaryFolders(std::vector<std::string> folders);
    void setIgnoreRules(uint32_t rules);
    uint32_t ignoreRules() const;
    void setOptions(uint32_t options);
    uint32_t options() const;

    // True when one of the main dictionaries knows the word.
    bool isWordAcceptable(std::u16string_view word);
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
    std::unique_ptr<Hunspell> load(const std::u16string &name) const;

    mutable std::mutex m_mutex; // guards every member below
    std::vector<std::string> m_folders;
    std::vector<std::u16string> m_names;
    std::map<std::u16string, std::unique_ptr<Hunspell>> m_loaded; // null: could not be loaded
    uint32_t m_rules = kDefaultIgnoreRules;
    uint32_t m_options = kDefaultOptions;
    std::function<void()> m_showDialog;
    std::function<void()> m_save;
};

// The program's spell checker; null when there is none.
inline SpellChecker *spellChecker()
{
    return ServiceRegistration<SpellChecker>::get();
}
