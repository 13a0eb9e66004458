/*
 * Keeps the dialog's six remembered lists: fills them from storage, seeds empty ones, modernises
 * old agent lists and writes single lists back. OpenFromWebHistories only refers to lists that the
 * settings own, so a change made here is seen by everything else using those settings. Loading
 * comes first, because the defaults and the agent upgrade decide by the entry count and version
 * they find. The functions that add entries change memory only; keeping the result takes a call of
 * saveWebHistory. Five lists have a registry key, while passwords go through WebPasswordStore
 * instead.
 */
#include "results/openfromwebhistories.h"

#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/settings/webpasswordstore.h"
#include "foundation/addresstext.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "model/httpsettings.h"
#include "platform/registry.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char16_t *kAddressesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWeb";
constexpr const char16_t *kAgentsKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebAgents";
constexpr const char16_t *kPostDataKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebPOSTData";
constexpr const char16_t *kLanguagesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebAcceptLanguages";
constexpr const char16_t *kUserNamesKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\OpenFromWebUsernames";

// Each entry is put at the front in turn, so the last one here, "(not specified)", ends up heading
// the list and "de" closes it.
constexpr const char16_t *kDefaultLanguages[] = {
    u"de", u"en", u"en-ca", u"en-gb", u"en-us", u"es", u"it", u"ja", u"fr", u"pt", kNotSpecified,
};

// Added one by one at the front, so the list shows them the other way round; the program's
// own agent follows them and heads the list.
constexpr const char16_t *kDefaultAgents[] = {
    u"Mozilla/2.0 (compatible)",
    u"Mozilla/3.0 (compatible)",
    u"Mozilla/4.0 (compatible)",
    u"Mozilla/4.5 (compatible)",
    u"Mozilla/4.7 [en]",
    u"Mozilla/5.0 (compatible)",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.7.7) Gecko/20050414 Firefox/1.0.3",
    u"Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 "
    u"Firefox/1.5.0.4",
    u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2",
    u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) "
    u"Chrome/17.0.963.78 Safari/535.11",
    u"Mozilla/4.0 (compatible; MSIE 5.0; Windows XP) Opera 6.05  [en]",
    u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en) Opera 8.54",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; en) Opera 8.54",
    u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
    u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
    u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)",
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like "
    u"Gecko) Chrome/42.0.2311.109 Mobile Safari/537.36",
    u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like "
    u"Gecko) Version/8.0 Mobile/12D508 Safari/600.1.4",
    u"Mozilla/2.0 (compatible; MSIE 3.02; Windows CE; 240x320)",
};

// The first-start agents do not contain "(not specified)"; it reaches an agent list through this
// group.
constexpr const char16_t *kAgentsBefore90230[] = {
    kNotSpecified,
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; WOW64; Trident/4.0; SLCC1; .NET CLR "
    u"2.0.50727; Media Center PC 5.0; .NET CLR 3.5.30729; .NET CLR 3.0.30729)",
};
// All six also stand among the first-start agents, so appending them relies on the removal of
// equal entries to avoid duplicates.
constexpr const char16_t *kAgentsBefore110110[] = {
    u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2",
    u"Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.11 (KHTML, like Gecko) "
    u"Chrome/17.0.963.78 Safari/535.11",
    u"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.10.229 Version/11.60",
    u"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.0; Trident/4.0)",
    u"Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)",
    u"Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2; WOW64; Trident/6.0)",
};
constexpr const char16_t *kAgentsBefore131029[] = {
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; rv:24.0) Gecko/20100101 Firefox/24.0",
    u"Mozilla/5.0 (Windows NT 6.3; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/30.0.1599.101 Safari/537.36",
    u"Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (iPad; CPU OS 6_1_3 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) "
    u"Version/6.0 Mobile/10B329 Safari/8536.25",
    u"Mozilla/5.0 (Linux; Android 4.3; Nexus 7 Build/JSS15R) AppleWebKit/537.36 (KHTML, like "
    u"Gecko) Chrome/30.0.1599.92 Safari/537.36",
    u"Mozilla/5.0 (Windows NT 6.3; ARM; Trident/7.0; Touch; rv:11.0) like Gecko",
};
constexpr const char16_t *kAgentsBefore150209[] = {
    u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko",
    u"Mozilla/5.0 (Linux; Android 5.0.2; VS980 4G Build/LRX22G) AppleWebKit/537.36 (KHTML, like "
    u"Gecko) Chrome/42.0.2311.109 Mobile Safari/537.36",
    u"Mozilla/5.0 (iPod touch; CPU iPhone OS 8_2 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like "
    u"Gecko) Version/8.0 Mobile/12D508 Safari/600.1.4",
};

// One batch of agents together with the version that first included it.
struct AgentGroup
{
    int32_t below; // appended to lists stored below this version
    const char16_t *const *agents;
    size_t count;
};

// Sorted by rising version, so batches are appended oldest first. A list stored at 100000 skips
// the first group and receives the other three. The last bound equals kAgentListVersion, which
// means every list that needs upgrading gets at least that group.
constexpr AgentGroup kAgentGroups[] = {
    {90230, kAgentsBefore90230, std::size(kAgentsBefore90230)},
    {110110, kAgentsBefore110110, std::size(kAgentsBefore110110)},
    {131029, kAgentsBefore131029, std::size(kAgentsBefore131029)},
    {kAgentListVersion, kAgentsBefore150209, std::size(kAgentsBefore150209)},
};

// Recognises a list by its address, not its contents, so a copy of a list has no key. The password
// list deliberately falls through to nullptr as well, which keeps it from being written under a
// registry key.
const char16_t *registryKeyOf(const OpenFromWebHistories &lists, const StringArrayStoreW &list)
{
    if (&list == &lists.addresses)
        return kAddressesKey;
    if (&list == &lists.agents)
        return kAgentsKey;
    if (&list == &lists.postData)
        return kPostDataKey;
    if (&list == &lists.languages)
        return kLanguagesKey;
    if (&list == &lists.userNames)
        return kUserNamesKey;
    return nullptr;
}

void dropOverlongEntries(StringArrayStoreW &list)
{
    // The index moves on only when an entry stays: after a removal the next entry has slid into
    // the same position and would otherwise be skipped. An entry of exactly 16384 units is kept.
    for (uint32_t i = 0; i < list.getInArray();) {
        if (list.entry(i)->text().getLength() > kMaxHistoryEntryLength)
            list.remove(i);
        else
            ++i;
    }
}

void loadFromSettingsFile(StringArrayStoreW &list, const char16_t *key)
{
    // A list that cannot be read is simply empty and gets its defaults.
    (void)list.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -1, 0);
    dropOverlongEntries(list);
}

void loadPasswords(StringArrayStoreW &passwords)
{
    (void)WebPasswordStore::loadPasswords(passwords);
    // Overlong entries go before the count is cut, so they do not take places from usable
    // passwords. A negative maximum means the list has no limit and nothing is cut.
    dropOverlongEntries(passwords);
    if (passwords.getMaximumCount() >= 0)
        (void)passwords.deleteFrom(static_cast<uint32_t>(passwords.getMaximumCount()));
}

// Without kAppend the text goes to the front. An equal entry is removed first, with case
// respected, so adding a text again moves it up rather than doubling it.
void addAtFront(StringArrayStoreW &list, const char16_t *text)
{
    (void)list.addStringEx2(text, StringArrayStoreW::kPtrText, nullptr,
                            StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive);
}

} // namespace

OpenFromWebHistories::OpenFromWebHistories(interfaceclass &settings)
    : addresses(settings.openFromWebAddresses), agents(settings.openFromWebUserAgents),
      postData(settings.openFromWebPostData), languages(settings.openFromWebAcceptLanguages),
      userNames(settings.openFromWebUserNames), passwords(settings.openFromWebPasswords)
{
}

void loadWebHistories(OpenFromWebHistories &lists)
{
    loadFromSettingsFile(lists.addresses, kAddressesKey);
    // Addresses kept by earlier versions may hold a password: it goes from the file too.
    if (removeAddressPasswords(lists.addresses))
        (void)saveWebHistory(lists, lists.addresses);
    loadFromSettingsFile(lists.agents, kAgentsKey);
    loadFromSettingsFile(lists.postData, kPostDataKey);
    loadFromSettingsFile(lists.languages, kLanguagesKey);
    loadCredentialHistories(lists);
}

void loadCredentialHistories(OpenFromWebHistories &lists)
{
    loadFromSettingsFile(lists.userNames, kUserNamesKey);
    loadPasswords(lists.passwords);
}

bool saveWebHistory(OpenFromWebHistories &lists, StringArrayStoreW &list)
{
    // Passwords must be caught before the key lookup, which knows no key for them. A list that is
    // not one of the six gives a null key and so false, with nothing written.
    if (&list == &lists.passwords)
        return WebPasswordStore::savePasswords(list);
    const char16_t *key = registryKeyOf(lists, list);
    return key != nullptr &&
           list.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -1, 0);
}

int addToWebHistory(StringArrayStoreW &list, const StrStoreW &text)
{
    // The same limit as on loading, so a text accepted here is not dropped for its length at the
    // next load.
    if (text.isEmpty() || text.getLength() > kMaxHistoryEntryLength)
        return 1;
    return list.addStringEx2(&text, StringArrayStoreW::kPtrStore, nullptr,
                             StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive);
}

// Each list is judged on its own: one emptied by the user is seeded again while the others keep
// their entries.
void addWebHistoryDefaults(OpenFromWebHistories &lists)
{
    if (lists.languages.getInArray() == 0) {
        for (const char16_t *language : kDefaultLanguages)
            addAtFront(lists.languages, language);
        lists.languages.setVersion(kLanguageListVersion);
    }
    // Unlike the other two lists, the agents get no version here. Whether upgradeAgentList then
    // appends its groups depends on the version the list already carries.
    if (lists.agents.getInArray() == 0) {
        for (const char16_t *agent : kDefaultAgents)
            addAtFront(lists.agents, agent);
        StrStoreW own;
        addAtFront(lists.agents,
                   getUserAgentText(own, kAgentVersionForm | kAgentEditionForm).getString());
    }
    if (lists.postData.getInArray() == 0) {
        addAtFront(lists.postData, kNoPostData);
        lists.postData.setVersion(kPostDataListVersion);
    }
}

bool upgradeAgentList(StringArrayStoreW &agents)
{
    const int32_t version = agents.getVersion();
    // A list from a newer version is left alone too, so its version number is not lowered.
    if (version >= kAgentListVersion)
        return false;
    // The newest agents should fit: room at the end for most of them (the 110110 group has
    // always been left to replace entries it repeats).
    const int32_t maximum = agents.getMaximumCount();
    if (maximum >= 0) {
        // These numbers mirror the group sizes: 3 for the last group, 2 for the one below 90230
        // and 6 for the one below 131029. A list at version 100000 with a maximum of 30 needs 3 +
        // 6 = 9 places, so entries from index 21 on are removed. Changing a group's size means
        // changing its number here. The lower bound of 0 matters for a small maximum: 5 - 9 is
        // negative and would turn into a huge index when cast to unsigned.
        int32_t room = 3;
        if (version < 90230)
            room += 2;
        if (version < 131029)
            room += 6;
        (void)agents.deleteFrom(static_cast<uint32_t>(std::max(0, maximum - room)));
    }
    for (const AgentGroup &group : kAgentGroups) {
        if (version >= group.below)
            continue;
        for (size_t i = 0; i < group.count; ++i)
            (void)agents.addStringEx2(group.agents[i], StringArrayStoreW::kPtrText, nullptr,
                                      StringArrayStoreW::kAppend | StringArrayStoreW::kRemoveEqual |
                                          StringArrayStoreW::kCaseSensitive);
    }
    // Marks the list as current; without this the next call would cut its end and append the
    // groups again. The stored copy keeps the old version until the caller saves.
    agents.setVersion(kAgentListVersion);
    return true;
}
