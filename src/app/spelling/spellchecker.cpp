/*
 * Decides whether words are spelled correctly, suggests other spellings and keeps the user's own
 * words. A check looks in the user's and the ignored words first, then in the remembered verdicts,
 * and last in the dictionaries, which are loaded from disk when first needed. The public members
 * take m_mutex themselves, while loaded(), loadedAccepts() and load() expect the caller to hold
 * it, since the mutex is not recursive. Whatever changes the dictionaries must also clear
 * m_verdicts, or old answers would live on.
 */
#include "app/spelling/spellchecker.h"

#include "platform/atomicfile.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <hunspell.hxx>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool isRegularFile(const std::string &path)
{
    // stat() follows symbolic links, so a link to a regular file passes while a directory does
    // not.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool endsWith(const std::string &text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The word in the dictionary's encoding; false when the encoding cannot hold it.
bool encodeForDictionary(std::u16string_view word, const std::string &encoding, std::string &out)
{
    if (encoding.empty() || encoding == "UTF-8" || encoding == "utf-8") {
        out = utf16ToUtf8(word);
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(encoding.c_str(), &status);
    if (U_FAILURE(status))
        return false;
    // By default ICU puts a substitute in place of a character the encoding lacks, and a different
    // word would then be checked. Stopping turns that into a failure.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Leaves four bytes for each UTF-16 unit and four spare, 24 for a word of five. Should that
    // not do, ICU reports an overflow and the word counts as not encodable.
    out.assign(word.size() * 4 + 4, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           word.data(), static_cast<int32_t>(word.size()), &status);
    // Closed before the status is looked at, so that the failure path does not leak the converter.
    ucnv_close(converter);
    if (U_FAILURE(status))
        return false;
    out.resize(static_cast<size_t>(length));
    return true;
}

std::u16string decodeFromDictionary(const std::string &text, const std::string &encoding)
{
    if (encoding.empty() || encoding == "UTF-8" || encoding == "utf-8")
        return utf8ToUtf16(text);
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(encoding.c_str(), &status);
    // A failure here or in the conversion falls back to reading the bytes as UTF-8, so the caller
    // gets a text in either case.
    if (U_FAILURE(status))
        return utf8ToUtf16(text);
    std::u16string out(text.size() * 2 + 2, u'\0');
    const int32_t length =
        ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), text.data(),
                      static_cast<int32_t>(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return utf8ToUtf16(text);
    out.resize(static_cast<size_t>(length));
    return out;
}

bool hasDigit(std::u16string_view word)
{
    return std::any_of(word.begin(), word.end(), [](char16_t c) { return isDigitChar(c); });
}

bool looksLikeInternetAddress(std::u16string_view token)
{
    if (token.find(u"://") != std::u16string_view::npos ||
        token.find(u'@') != std::u16string_view::npos)
        return true;
    return token.size() > 4 && compareNoCaseN(token.data(), u"www.", 4) == 0;
}

} // namespace

std::string_view SpellChecker::engineVersion()
{
    return TESSALINE_HUNSPELL_VERSION;
}

// The order matters: load() takes the first folder that holds both files of a dictionary.
SpellChecker::SpellChecker()
    : m_folders{"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"}
{
}

SpellChecker::~SpellChecker() = default;

void SpellChecker::setDictionaryFolders(std::vector<std::string> folders)
{
    std::scoped_lock lock(m_mutex);
    m_folders = std::move(folders);
    // Destroys the Hunspell objects, so a pointer obtained from loaded() must not be kept beyond
    // the lock under which it was fetched.
    m_loaded.clear();
    m_verdicts.clear();
}

std::vector<std::u16string> SpellChecker::availableDictionaries() const
{
    std::vector<std::string> folders;
    {
        // Works on a copy, so that checks on other threads need not wait while the directories are
        // read.
        std::scoped_lock lock(m_mutex);
        folders = m_folders;
    }
    std::vector<std::u16string> names;
    for (const std::string &folder : folders) {
        DIR *listing = ::opendir(folder.c_str());
        if (listing == nullptr)
            continue;
        while (const dirent *entry = ::readdir(listing)) {
            std::string name = entry->d_name;
            if (!endsWith(name, ".dic"))
                continue;
            name.resize(name.size() - 4);
            if (isRegularFile(folder + "/" + name + ".aff") &&
                isRegularFile(folder + "/" + name + ".dic"))
                names.push_back(utf8ToUtf16(name));
        }
        ::closedir(listing);
    }
    // unique() drops neighbours only, hence the sort first. A dictionary found in two folders is
    // then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool SpellChecker::hasUsableDictionary()
{
    std::scoped_lock lock(m_mutex);
    // Asking loads dictionaries until one succeeds; they stay in m_loaded for the checks that
    // follow.
    for (const std::u16string &name : m_names)
        if (loaded(name) != nullptr)
            return true;
    return false;
}

void SpellChecker::setIgnoreRules(uint32_t rules)
{
    std::scoped_lock lock(m_mutex);
    // The verdicts can stay, because isWordAcceptable() does not look at the rules.
    m_rules = rules;
}

uint32_t SpellChecker::ignoreRules() const
{
    std::scoped_lock lock(m_mutex);
    return m_rules;
}

void SpellChecker::setOptions(uint32_t options)
{
    std::scoped_lock lock(m_mutex);
    m_options = options;
}

uint32_t SpellChecker::options() const
{
    std::scoped_lock lock(m_mutex);
    return m_options;
}

bool SpellChecker::isWordAcceptable(std::u16string_view word)
{
    if (word.empty())
        return false;
    std::scoped_lock lock(m_mutex);
    std::u16string key(word);
    // Looked up before the verdicts: a word once remembered as wrong passes as soon as it is added
    // or ignored, without clearing the cache.
    if (m_userWords.count(key) != 0 || m_ignoredWords.count(key) != 0)
        return true;
    if (const auto known = m_verdicts.find(key); known != m_verdicts.end())
        return known->second;
    bool accepted = false;
    // One accepting dictionary is enough, so a text may mix the languages of the list.
    for (const std::u16string &name : m_names) {
        if (loadedAccepts(name, word)) {
            accepted = true;
            break;
        }
    }
    // A page repeats its words: remembering verdicts spares Hunspell most of them.
    constexpr size_t kMostVerdicts = 200000;
    // When full, the cache is dropped as a whole and fills again from the words that follow.
    if (m_verdicts.size() >= kMostVerdicts)
        m_verdicts.clear();
    m_verdicts.emplace(std::move(key), accepted);
    return accepted;
}

std::vector<std::u16string> SpellChecker::suggestions(std::u16string_view word, size_t max)
{
    std::vector<std::u16string> found;
    if (word.empty() || word.size() > 100)
        return found;
    std::scoped_lock lock(m_mutex);
    for (const std::u16string &name : m_names) {
        Hunspell *dictionary = loaded(name);
        // Encoded anew for each dictionary, since their encodings may differ. One that cannot be
        // loaded or cannot hold the word is passed over.
        std::string encoded;
        if (!dictionary || !encodeForDictionary(word, dictionary->get_dict_encoding(), encoded))
            continue;
        const std::string encoding = dictionary->get_dict_encoding();
        for (const std::string &spelling : dictionary->suggest(encoded)) {
            if (found.size() >= max)
                break;
            found.push_back(decodeFromDictionary(spelling, encoding));
        }
        // Later dictionaries are asked only while nothing has been found, so suggestions of two
        // dictionaries are not mixed.
        if (!found.empty())
            break;
    }
    return found;
}

void SpellChecker::ignoreForRun(std::u16string_view word)
{
    if (word.empty())
        return;
    std::scoped_lock lock(m_mutex);
    // Kept apart from m_userWords, so saveUserWords() does not write these words to the file.
    m_ignoredWords.emplace(word);
}

bool SpellChecker::loadUserWords(const std::string &path)
{
    std::scoped_lock lock(m_mutex);
    m_userWords.clear();
    m_userWordsChanged = false;
    // Cleared first and set again only on success. After a failed load saveUserWords() finds no
    // path and so cannot overwrite a file whose words were not read.
    m_userWordsPath.clear();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        m_userWordsPath = path; // made by the first save
        return true;
    }
    // A list of words is small; anything else is no list of ours.
    constexpr off_t kLargestList = 16 * 1024 * 1024;
    if (!S_ISREG(info.st_mode) || info.st_size > kLargestList)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A failed open shows up here too, through the fail bit it leaves on the stream.
    if (!in.good() && !in.eof())
        return false;
    const std::string content = bytes.str();
    // The whole content is tested before the first word goes in, so a rejected file leaves the
    // list empty and not half filled.
    if (content.find('\0') != std::string::npos || validUtf8Length(content) != content.size())
        return false;
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        // Takes off the '\r' of a file with CRLF line ends, which would otherwise become part of
        // the word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            m_userWords.insert(utf8ToUtf16(line));
    }
    m_userWordsPath = path;
    return true;
}

bool SpellChecker::addUserWord(std::u16string_view word)
{
    // The file holds one word per line, so a word with a line break would come back as two.
    if (word.empty() || word.find_first_of(u"\r\n") != std::u16string_view::npos)
        return false;
    std::scoped_lock lock(m_mutex);
    // The set itself tells whether the word is new; a repeated one leaves the changed flag as it
    // was. Without a path the word still counts for checks.
    if (!m_userWords.emplace(word).second)
        return false;
    m_userWordsChanged = true;
    return true;
}

bool SpellChecker::saveUserWords()
{
    std::scoped_lock lock(m_mutex);
    if (m_userWordsPath.empty())
        return false;
    if (!m_userWordsChanged)
        return true;
    std::vector<std::string> words;
    words.reserve(m_userWords.size());
    for (const std::u16string &word : m_userWords)
        words.push_back(utf16ToUtf8(word));
    // The set has no fixed order; sorting gives the same words the same file each time.
    std::sort(words.begin(), words.end());
    // The error is not needed: if the folder is missing after this, opening the file fails and is
    // reported.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_userWordsPath).parent_path(),
                                        ignored);
    AtomicFile file;
    if (!file.open(m_userWordsPath, AtomicFile::Mode::Replace, 0600))
        return false;
    for (const std::string &word : words)
        std::fprintf(file.stream(), "%s\n", word.c_str());
    if (!file.commit())
        return false;
    // Reset only after the commit, so a failed save is tried again by the next call.
    m_userWordsChanged = false;
    return true;
}

bool SpellChecker::userWordsKept() const
{
    std::scoped_lock lock(m_mutex);
    return !m_userWordsPath.empty();
}

Hunspell *SpellChecker::loaded(const std::u16string &name)
{
    auto found = m_loaded.find(name);
    // A null result is stored as well. A dictionary that cannot be loaded is thus not searched for
    // on disk at each word, but only after m_loaded has been cleared.
    if (found == m_loaded.end())
        found = m_loaded.emplace(name, load(name)).first;
    return found->second.get();
}

bool SpellChecker::loadedAccepts(const std::u16string &name, std::u16string_view word)
{
    Hunspell *dictionary = loaded(name);
    if (!dictionary)
        return false;
    std::string encoded;
    // A word the encoding cannot hold is refused by this dictionary only; the caller goes on with
    // the next one.
    if (!encodeForDictionary(word, dictionary->get_dict_encoding(), encoded))
        return false;
    return dictionary->spell(encoded);
}

std::unique_ptr<Hunspell> SpellChecker::load(const std::u16string &name) const
{
    std::string base = utf16ToUtf8(name);
    // Either file may be named: "/x/en_US.dic" becomes "/x/en_US", from which both paths are built
    // below.
    if (endsWith(base, ".dic") || endsWith(base, ".aff"))
        base.resize(base.size() - 4);
    std::vector<std::string> candidates;
    if (!base.empty() && base.front() == '/') {
        candidates.push_back(base);
    } else if (!base.empty() && base.find('/') == std::string::npos && base != "." &&
               base != "..") {
        // A bare name only: a name from a configuration never reaches outside the folders.
        for (const std::string &folder : m_folders)
            candidates.push_back(folder + "/" + base);
    }
    for (const std::string &candidate : candidates) {
        const std::string aff = candidate + ".aff";
        const std::string dic = candidate + ".dic";
        if (isRegularFile(aff) && isRegularFile(dic))
            return std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
    }
    return nullptr;
}

bool SpellChecker::isIgnoredBeforeCheck(std::u16string_view word, std::u16string_view token) const
{
    std::scoped_lock lock(m_mutex);
    if ((m_rules & kIgnoreWithDigits) && hasDigit(word))
        return true;
    return (m_rules & kIgnoreInternetAddresses) && looksLikeInternetAddress(token);
}

bool SpellChecker::isIgnoredAfterCheck(std::u16string_view word) const
{
    std::scoped_lock lock(m_mutex);
    if ((m_rules & kIgnoreWithDigits) && hasDigit(word))
        return true;
    if ((m_rules & kIgnoreInternetAddresses) && looksLikeInternetAddress(word))
        return true;
    int letters = 0;
    int upper = 0;
    bool upperAfterFirst = false;
    // Only letters are counted. "HTML" gives 4 of 4 capitals and is ignored as upper case, while a
    // single "A" is not. "iPhone" has 1 of 6, at index 1, and counts as mixed; "Hello" has its
    // capital at index 0 and does not.
    for (size_t i = 0; i < word.size(); ++i) {
        if (!isAlphaChar(word[i]))
            continue;
        ++letters;
        if (isUpperChar(word[i])) {
            ++upper;
            upperAfterFirst = upperAfterFirst || i > 0;
        }
    }
    if ((m_rules & kIgnoreUpperCase) && letters > 1 && upper == letters)
        return true;
    return (m_rules & kIgnoreMixedCase) && upperAfterFirst && upper < letters;
}

void SpellChecker::clearMainDictionaries()
{
    std::scoped_lock lock(m_mutex);
    // Drops the names but not the loaded dictionaries, so a name added again needs no second load.
    // Adding and removing work the same way.
    m_names.clear();
    m_verdicts.clear();
}

int SpellChecker::mainDictionaryCount() const
{
    std::scoped_lock lock(m_mutex);
    return static_cast<int>(m_names.size());
}

int SpellChecker::addMainDictionary(std::u16string_view name)
{
    if (name.empty())
        return -1;
    std::scoped_lock lock(m_mutex);
    if (m_names.size() >= static_cast<size_t>(INT_MAX))
        return -1;
    // Neither looks for the files nor for an equal name: a dictionary that does not exist takes an
    // index too, and a name can be listed twice.
    m_names.emplace_back(name);
    m_verdicts.clear();
    return static_cast<int>(m_names.size() - 1);
}

int SpellChecker::removeMainDictionary(std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return -1;
    const int index = static_cast<int>(found - m_names.begin());
    // Entries behind this one move down by one, so indexes obtained earlier no longer fit. Of
    // equal names the first goes.
    m_names.erase(found);
    m_verdicts.clear();
    return index;
}

bool SpellChecker::hasMainDictionary(std::u16string_view name) const
{
    std::scoped_lock lock(m_mutex);
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

bool SpellChecker::mainDictionaryName(int index, std::u16string &name) const
{
    std::scoped_lock lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_names.size())
        return false;
    // Copied under the lock, so the caller's name stays valid when the list changes; on failure it
    // is left untouched.
    name = m_names[static_cast<size_t>(index)];
    return true;
}

void SpellChecker::setSetupHandlers(std::function<void()> showDialog, std::function<void()> save)
{
    std::scoped_lock lock(m_mutex);
    m_showDialog = std::move(showDialog);
    m_save = std::move(save);
}

void SpellChecker::runSetupDialog()
{
    std::function<void()> showDialog;
    std::function<void()> save;
    {
        // The dialog changes the checker through its public members: no lock while it shows.
        std::scoped_lock lock(m_mutex);
        // The copies also keep both handlers alive if setSetupHandlers() replaces them while the
        // dialog is open.
        showDialog = m_showDialog;
        save = m_save;
    }
    if (showDialog)
        showDialog();
    if (save)
        save();
    // Comes after the lock above is released, as it takes the lock itself. It runs without
    // handlers too.
    configurationChanged(1);
}

// The reason makes no difference: all dictionaries and verdicts go, while names, rules and word
// lists stay.
void SpellChecker::configurationChanged(int)
{
    std::scoped_lock lock(m_mutex);
    m_loaded.clear();
    m_verdicts.clear();
}
