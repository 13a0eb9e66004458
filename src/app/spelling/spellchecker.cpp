#include "app/spelling/spellchecker.h"

#include "platform/charclass.h"
#include "platform/utf.h"

#include <hunspell.hxx>
#include <unicode/ucnv.h>

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace {

bool isRegularFile(const std::string &path)
{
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
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    out.assign(word.size() * 4 + 4, '\0');
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           word.data(), static_cast<int32_t>(word.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        return false;
    out.resize(static_cast<size_t>(length));
    return true;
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

SpellChecker::SpellChecker()
    : m_folders{"/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"}
{
}

SpellChecker::~SpellChecker() = default;

void SpellChecker::setDictionaryFolders(std::vector<std::string> folders)
{
    std::scoped_lock lock(m_mutex);
    m_folders = std::move(folders);
    m_loaded.clear();
}

void SpellChecker::setIgnoreRules(uint32_t rules)
{
    std::scoped_lock lock(m_mutex);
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
    for (const std::u16string &name : m_names) {
        if (loadedAccepts(name, word))
            return true;
    }
    return false;
}

bool SpellChecker::loadedAccepts(const std::u16string &name, std::u16string_view word)
{
    auto found = m_loaded.find(name);
    if (found == m_loaded.end())
        found = m_loaded.emplace(name, load(name)).first;
    Hunspell *dictionary = found->second.get();
    if (!dictionary)
        return false;
    std::string encoded;
    if (!encodeForDictionary(word, dictionary->get_dict_encoding(), encoded))
        return false;
    return dictionary->spell(encoded);
}

std::unique_ptr<Hunspell> SpellChecker::load(const std::u16string &name) const
{
    std::string base = utf16ToUtf8(name);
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
    m_names.clear();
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
    m_names.emplace_back(name);
    return static_cast<int>(m_names.size() - 1);
}

int SpellChecker::removeMainDictionary(std::u16string_view name)
{
    std::scoped_lock lock(m_mutex);
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return -1;
    const int index = static_cast<int>(found - m_names.begin());
    m_names.erase(found);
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
        showDialog = m_showDialog;
        save = m_save;
    }
    if (showDialog)
        showDialog();
    if (save)
        save();
    configurationChanged(1);
}

void SpellChecker::configurationChanged(int)
{
    std::scoped_lock lock(m_mutex);
    m_loaded.clear();
}
