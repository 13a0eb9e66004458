#include "validator/linkchecker.h"

#include "foundation/qvurl.h"
#include "platform/charclass.h"
#include "platform/curlapi.h"
#include "platform/utf.h"
#include "validator/globals.h"
#include "validator/libraryglobals.h"
#include "validator/vyx_api.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace validator {

namespace {

constexpr int kPollMilliseconds = 100;
// Links settled without a transfer (files on disk, pages fetched before) per turn, so that a
// stop is seen between turns however many there are.
constexpr size_t kImmediateBatch = 256;

std::u16string lowerScheme(const std::u16string &url)
{
    size_t colon = url.find(u':');
    return colon == std::u16string::npos ? std::u16string()
                                         : toLowerAscii(std::u16string_view(url).substr(0, colon));
}

// "scheme://host:port" of an address: the unit of politeness.
std::string hostOf(const std::string &url)
{
    size_t start = url.find("://");
    if (start == std::string::npos)
        return url;
    size_t end = url.find_first_of("/?#", start + 3);
    return url.substr(0, end);
}

// The host name of a "scheme://host:port" text, lower case, without user and port: a name
// that cannot be resolved fails for every scheme and port.
std::string hostNameOf(const std::string &server)
{
    size_t start = server.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t at = server.rfind('@');
    if (at != std::string::npos && at >= start)
        start = at + 1;
    std::string name = server.substr(start);
    if (!name.empty() && name.front() == '[') // an IPv6 address keeps its colons
        name = name.substr(0, name.find(']') + 1);
    else if (size_t colon = name.rfind(':'); colon != std::string::npos)
        name.resize(colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

int32_t clamped(const ValueStore &values, int32_t id, int32_t fallback, int32_t low, int32_t high)
{
    return std::clamp(values.integer(id, fallback), low, high);
}

void post(bool wanted, const std::u16string &command)
{
    if (!wanted)
        return;
    if (VyxPostCommandCallback callback = postCommandService())
        callback(command.c_str());
}

// Adds the addresses of a list separated by commas, spaces around them trimmed: "a@b.org,"
// names one address. A comma inside a quoted local part ("a,b"@example.org) separates nothing.
void addAddresses(std::u16string_view list, std::vector<std::u16string_view> &addresses)
{
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size()) {
            if (quoted && list[i] == u'\\') {
                ++i; // the quoted pair's second character is taken as it is
                continue;
            }
            if (list[i] == u'"')
                quoted = !quoted;
            if (quoted || list[i] != u',')
                continue;
        }
        std::u16string_view address = list.substr(start, i - start);
        while (!address.empty() && address.front() == u' ')
            address.remove_prefix(1);
        while (!address.empty() && address.back() == u' ')
            address.remove_suffix(1);
        if (!address.empty())
            addresses.push_back(address);
        start = i + 1;
    }
}

// One @ outside a quoted local part ("not@me"@example.org), with a name before it and a domain
// after it; a quote left open is no address.
bool isWellFormedAddress(std::u16string_view address)
{
    bool quoted = false;
    size_t at = std::u16string_view::npos;
    for (size_t i = 0; i < address.size(); ++i) {
        if (quoted && address[i] == u'\\') {
            ++i;
        } else if (address[i] == u'"') {
            quoted = !quoted;
        } else if (!quoted && address[i] == u'@') {
            if (at != std::u16string_view::npos)
                return false;
            at = i;
        }
    }
    return !quoted && at != std::u16string_view::npos && at > 0 && at + 1 < address.size();
}

// What a mailto address names: the lists of addresses of its path and of its to=, cc= and bcc=
// fields ("mailto:?to=a@b.org"), each with its percent escapes decoded ("docs%40python.org"),
// and whether it has header fields at all ("mailto:?subject=Feedback").
struct MailAddress
{
    std::vector<std::u16string> lists;
    bool headerFields = false;
};

MailAddress parseMailAddress(const std::u16string &url)
{
    const size_t query = url.find(u'?');
    MailAddress mail;
    mail.lists.push_back(percentDecoded(
        url.substr(7, query == std::u16string::npos ? std::u16string::npos : query - 7)));
    if (query == std::u16string::npos)
        return mail;
    std::u16string_view fields = std::u16string_view(url).substr(query + 1);
    for (;;) {
        const size_t amp = fields.find(u'&');
        const std::u16string_view field = fields.substr(0, amp);
        const size_t equals = field.find(u'=');
        if (equals != std::u16string_view::npos && equals > 0) {
            mail.headerFields = true;
            const std::u16string name =
                toLowerAscii(percentDecoded(std::u16string(field.substr(0, equals))));
            if (name == u"to" || name == u"cc" || name == u"bcc")
                mail.lists.push_back(percentDecoded(std::u16string(field.substr(equals + 1))));
        }
        if (amp == std::u16string_view::npos)
            return mail;
        fields.remove_prefix(amp + 1);
    }
}

// An e-mail address is only judged by its form: trying it would send mail. Every address
// named is judged. A link with header fields but no address is whole ("mailto:?subject=x"
// opens a message whose address the reader writes); one with neither names nothing.
LinkVerdict mailVerdict(const std::u16string &url)
{
    const MailAddress mail = parseMailAddress(url);
    std::vector<std::u16string_view> addresses;
    for (const std::u16string &list : mail.lists)
        addAddresses(list, addresses);
    LinkVerdict verdict;
    if (addresses.empty()) {
        verdict.status = mail.headerFields ? vyx::kLinkGood : vyx::kLinkBad;
        verdict.text = mail.headerFields ? u"OK" : u"Bad e-mail address";
        verdict.comment = mail.headerFields
                              ? u"The link names no address: the mail program asks for one."
                              : u"The link names no address.";
        return verdict;
    }
    const bool good = std::all_of(addresses.begin(), addresses.end(), isWellFormedAddress);
    verdict.status = good ? vyx::kLinkGood : vyx::kLinkBad;
    verdict.text = good ? u"OK" : u"Bad e-mail address";
    verdict.comment = good ? u"Only the form of the address was checked."
                           : u"The address needs one @ with a name before and a domain after it.";
    return verdict;
}

} // namespace

LinkCheckSettings linkCheckSettings(const ConfigurationObject *config)
{
    LinkCheckSettings settings;
    if (!config)
        return settings;
    const ValueStore &values = config->values;
    settings.offline = (values.flag(vyx::kCfgFlagsOffline) & vyx::kOfflineBit) != 0;
    settings.recheckBad = (values.flag(vyx::kCfgFlagsRecheckBadLinks) & 0x20) != 0;
    settings.fetch.timeoutSeconds = clamped(values, vyx::kCfgLinkTimeout, 30, 1, 600);
    settings.connections = clamped(values, vyx::kCfgLinkConnections, 16, 1, 64);
    settings.hostConnections = clamped(values, vyx::kCfgLinkHostConnections, 4, 1, 16);
    int32_t proxyMode = values.integer(vyx::kCfgProxyMode, 0x4);
    settings.fetch.systemProxy = (proxyMode & 0x4) != 0;
    if (!settings.fetch.systemProxy && (proxyMode & 0x1) != 0) {
        auto text = [&](int32_t id) {
            const std::u16string *value = values.text(id);
            return value ? utf16ToUtf8(*value) : std::string();
        };
        settings.fetch.proxy = text(vyx::kCfgProxyHost);
        if (!settings.fetch.proxy.empty() && !text(vyx::kCfgProxyPort).empty())
            settings.fetch.proxy += ":" + text(vyx::kCfgProxyPort);
        settings.fetch.proxyUser = text(vyx::kCfgProxyUser);
        settings.fetch.proxyPassword = text(vyx::kCfgProxyPassword);
    }
    return settings;
}

// The state of one check run, kept on the checker's thread.
class LinkChecker::Run
{
public:
    Run(LinkChecker &checker, const LinkCheckSettings &settings);
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    bool ready() const { return m_multi && m_share; }
    // Works until nothing waits or a stop; true when forced to end.
    bool work();

private:
    struct Active
    {
        std::unique_ptr<Fetch> fetch;
        std::u16string key;
        std::string host;
        std::vector<int32_t> waiting; // entry indexes
    };
    struct Immediate
    {
        int32_t index;
        std::u16string url;
        std::optional<LinkVerdict> known; // the verdict of its unreachable server
    };

    // The number of entries it looked at.
    size_t take(std::vector<Immediate> &immediate);
    void consider(int32_t index, std::vector<Immediate> &immediate);
    void settleImmediate(const std::vector<Immediate> &immediate);
    void complete(CURL *easy, CURLcode code);
    void progress();
    bool stopped(bool &forced) const;
    void noteUnreachable(CURL *easy, CURLcode code, const LinkVerdict &verdict);
    const LinkVerdict *unreachable(const std::string &server) const;

    LinkChecker &m_checker;
    LinkCheckSettings m_settings;
    CURLM *m_multi = nullptr;
    CURLSH *m_share = nullptr;
    uint64_t m_generation;
    std::unordered_map<CURL *, Active> m_active;
    std::unordered_map<std::u16string, CURL *> m_activeByKey;
    std::unordered_map<std::string, int32_t> m_hostLoad;
    // Entries parked until their server has a free connection, and the servers to look at.
    std::unordered_map<std::string, std::deque<int32_t>> m_hostWaiting;
    std::deque<std::string> m_readyHosts;
    size_t m_hostWaitingCount = 0;
    int32_t m_taken = 0;
    int32_t m_finished = 0;
    int32_t m_lastPercent = -1;
    // Servers whose name did not resolve (keyed by name) or that refused to connect (keyed by
    // "scheme://host:port") in this run: their other links get the same verdict at once, not a
    // lookup or a connection attempt each.
    std::unordered_map<std::string, LinkVerdict> m_unreachable;
};

LinkChecker::Run::Run(LinkChecker &checker, const LinkCheckSettings &settings)
    : m_checker(checker), m_settings(settings)
{
    const CurlApi &curl = curlApi();
    m_multi = curl.multi_init();
    m_share = curl.share_init();
    if (m_multi) {
        curl.multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(settings.hostConnections));
        curl.multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS,
                          static_cast<long>(settings.connections));
        curl.multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    }
    if (m_share) {
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    std::lock_guard<std::mutex> lock(checker.m_mutex);
    m_generation = checker.m_generation;
    checker.m_multi = m_multi;
}

LinkChecker::Run::~Run()
{
    {
        std::lock_guard<std::mutex> lock(m_checker.m_mutex);
        m_checker.m_multi = nullptr;
        for (auto &[easy, active] : m_active) {
            for (int32_t index : active.waiting) {
                if (m_generation == m_checker.m_generation)
                    m_checker.m_entries[static_cast<size_t>(index)].taken = false;
            }
        }
        if (m_generation == m_checker.m_generation) {
            for (auto &[host, waiting] : m_hostWaiting) {
                for (int32_t index : waiting)
                    m_checker.m_entries[static_cast<size_t>(index)].taken = false;
            }
        }
    }
    for (auto &[easy, active] : m_active)
        curlApi().multi_remove_handle(m_multi, easy);
    m_active.clear(); // each Fetch frees its easy handle
    if (m_multi)
        curlApi().multi_cleanup(m_multi);
    if (m_share)
        curlApi().share_cleanup(m_share);
}

bool LinkChecker::Run::stopped(bool &forced) const
{
    uint32_t flags = LibraryGlobals::instance().flags.load();
    forced = (flags & vyx::kForceShutdownBit) != 0;
    return forced || (flags & vyx::kStopLinkCheckBit) != 0;
}

size_t LinkChecker::Run::take(std::vector<Immediate> &immediate)
{
    size_t looked = 0;
    LinkChecker &c = m_checker;
    std::lock_guard<std::mutex> lock(c.m_mutex);
    if (m_generation != c.m_generation) { // the cache was reset under the running check
        m_generation = c.m_generation;
        for (auto &[easy, active] : m_active)
            active.waiting.clear();
        m_hostWaiting.clear();
        m_readyHosts.clear();
        m_hostWaitingCount = 0;
        m_taken = m_finished = 0;
        m_unreachable.clear();
    }
    // No more transfers than connections: one waiting inside libcurl would use up its time-out.
    while (m_active.size() < static_cast<size_t>(m_settings.connections) &&
           immediate.size() < kImmediateBatch) {
        if (!m_readyHosts.empty()) {
            std::string host = std::move(m_readyHosts.front());
            m_readyHosts.pop_front();
            std::deque<int32_t> &waiting = m_hostWaiting[host];
            if (waiting.empty() || m_hostLoad[host] >= m_settings.hostConnections)
                continue; // a finished transfer of the server makes it ready again
            int32_t index = waiting.front();
            waiting.pop_front();
            --m_hostWaitingCount;
            if (!waiting.empty())
                m_readyHosts.push_back(host); // looked at again after this one
            consider(index, immediate);
            ++looked;
        } else if (!c.m_pending.empty()) {
            int32_t index = c.m_pending.front();
            c.m_pending.pop_front();
            Entry &entry = c.m_entries[static_cast<size_t>(index)];
            entry.pending = false;
            if (entry.taken)
                continue;
            entry.taken = true;
            ++m_taken;
            consider(index, immediate);
            ++looked;
        } else {
            break;
        }
    }
    return looked;
}

// Settles a taken entry at once, joins it to the running transfer of its page, parks it
// until its server has a free connection, or starts its transfer. The checker's lock is held.
void LinkChecker::Run::consider(int32_t index, std::vector<Immediate> &immediate)
{
    LinkChecker &c = m_checker;
    Entry &entry = c.m_entries[static_cast<size_t>(index)];
    const bool web = isWebAddress(entry.url);
    size_t hash = entry.url.find(u'#');
    std::u16string key = entry.url.substr(0, hash);
    bool needBody =
        hash != std::u16string::npos && !isTopFragment(decodedFragment(entry.url.substr(hash + 1)));
    auto fetched = c.m_fetched.find(key);
    if (!web || m_settings.offline ||
        (fetched != c.m_fetched.end() &&
         (!needBody || fetched->second.haveBody || !fetched->second.elementAnchors))) {
        immediate.push_back({index, entry.url, std::nullopt});
        return;
    }
    auto running = m_activeByKey.find(key);
    if (running != m_activeByKey.end()) {
        m_active[running->second].waiting.push_back(index);
        return;
    }
    std::string url = utf16ToUtf8(key);
    std::string host = hostOf(url);
    if (const LinkVerdict *known = unreachable(host)) {
        immediate.push_back({index, entry.url, *known});
        return;
    }
    if (m_hostLoad[host] >= m_settings.hostConnections) {
        m_hostWaiting[host].push_back(index);
        ++m_hostWaitingCount;
        return;
    }
    RequestSettings request;
    request.user = utf16ToUtf8(entry.texts[0]);
    request.password = utf16ToUtf8(entry.texts[1]);
    request.agent = utf16ToUtf8(entry.texts[2]);
    request.language = utf16ToUtf8(entry.texts[3]);
    request.credentialsFolder = entry.texts[5];
    // A page that other queued links want anchors of is read whole at once.
    bool wantBody = needBody || c.m_anchorsWanted.count(key) != 0;
    auto fetch = std::make_unique<Fetch>(url, wantBody, request, m_settings.fetch, m_share);
    CURL *easy = fetch->handle();
    if (!easy || curlApi().multi_add_handle(m_multi, easy) != CURLM_OK) {
        LinkVerdict verdict;
        verdict.status = vyx::kLinkBad;
        verdict.text = u"Error";
        verdict.comment = u"The transfer could not be set up.";
        c.settle(entry, verdict, nullptr, u"");
        ++m_finished;
        return;
    }
    ++m_hostLoad[host];
    m_activeByKey[key] = easy;
    Active &active = m_active[easy];
    active.fetch = std::move(fetch);
    active.key = std::move(key);
    active.host = std::move(host);
    active.waiting.push_back(index);
}

void LinkChecker::Run::settleImmediate(const std::vector<Immediate> &immediate)
{
    std::vector<LinkVerdict> verdicts(immediate.size());
    LocalLinkChecker local("", nullptr);
    for (size_t i = 0; i < immediate.size(); ++i) {
        const std::u16string &url = immediate[i].url;
        std::u16string scheme = lowerScheme(url);
        LinkVerdict &verdict = verdicts[i];
        if (immediate[i].known) {
            verdict = *immediate[i].known;
        } else if (scheme == u"file") {
            QvURL parsed;
            if (parsed.parseURL(url.c_str(), nullptr))
                verdict = local.check(parsed);
        } else if (scheme == u"mailto") {
            verdict = mailVerdict(url);
        } else if (!isWebAddress(url)) {
            verdict.text = u"Not checked (this kind of address)";
        } else if (m_settings.offline) {
            verdict.text = u"Not checked (offline mode)";
        } else {
            verdict.status = 0; // fetched before: settled from the kept result below
        }
    }
    LinkChecker &c = m_checker;
    std::lock_guard<std::mutex> lock(c.m_mutex);
    if (m_generation != c.m_generation)
        return;
    for (size_t i = 0; i < immediate.size(); ++i) {
        Entry &entry = c.m_entries[static_cast<size_t>(immediate[i].index)];
        size_t hash = entry.url.find(u'#');
        std::u16string fragment =
            hash == std::u16string::npos ? std::u16string() : entry.url.substr(hash + 1);
        if (verdicts[i].status == 0) {
            const FetchResult &fetched = c.m_fetched[entry.url.substr(0, hash)];
            c.settle(entry, fetched.verdict, &fetched, fragment);
        } else {
            c.settle(entry, verdicts[i], nullptr, u"");
        }
        ++m_finished;
    }
}

void LinkChecker::Run::complete(CURL *easy, CURLcode code)
{
    auto found = m_active.find(easy);
    if (found == m_active.end())
        return;
    Active &active = found->second;
    curlApi().multi_remove_handle(m_multi, easy);
    if (active.fetch->finish(code) && curlApi().multi_add_handle(m_multi, easy) == CURLM_OK)
        return; // runs again as GET
    noteUnreachable(easy, code, active.fetch->result().verdict);
    LinkChecker &c = m_checker;
    {
        std::lock_guard<std::mutex> lock(c.m_mutex);
        if (m_generation == c.m_generation) {
            const FetchResult &fetched = c.m_fetched[active.key] = active.fetch->result();
            for (int32_t index : active.waiting) {
                Entry &entry = c.m_entries[static_cast<size_t>(index)];
                size_t hash = entry.url.find(u'#');
                std::u16string fragment =
                    hash == std::u16string::npos ? std::u16string() : entry.url.substr(hash + 1);
                if (!fetched.haveBody && fetched.elementAnchors &&
                    fetched.verdict.status == vyx::kLinkGood &&
                    !isTopFragment(decodedFragment(fragment))) {
                    // Joined a HEAD while its page's anchors are wanted: fetch it again.
                    entry.taken = false;
                    entry.pending = true;
                    c.m_pending.push_front(index);
                    --m_taken;
                    continue;
                }
                c.settle(entry, fetched.verdict, &fetched, fragment);
                ++m_finished;
            }
            auto waiting = m_hostWaiting.find(active.host);
            if (waiting != m_hostWaiting.end() && !waiting->second.empty())
                m_readyHosts.push_back(active.host);
        }
    }
    --m_hostLoad[active.host];
    m_activeByKey.erase(active.key);
    m_active.erase(found);
}

void LinkChecker::Run::progress()
{
    size_t pending;
    {
        std::lock_guard<std::mutex> lock(m_checker.m_mutex);
        pending = m_checker.m_pending.size();
    }
    size_t total = static_cast<size_t>(m_taken) + pending + m_hostWaitingCount;
    int32_t percent = total == 0 ? 0 : static_cast<int32_t>(m_finished * 100 / total);
    percent = std::min(percent, 100);
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        post(m_settings.postProgress, u"-LinkCheckMessage " + utf8ToUtf16(std::to_string(percent)));
    }
}

void LinkChecker::Run::noteUnreachable(CURL *easy, CURLcode code, const LinkVerdict &verdict)
{
    // Not a time-out: curl cannot tell one before connecting from one on a kept-alive
    // connection (both say no connect time), and one slow page says nothing of the server.
    if (code != CURLE_COULDNT_RESOLVE_HOST && code != CURLE_COULDNT_CONNECT)
        return;
    // The server that failed: after a redirect, the one redirected to.
    char *failed = nullptr;
    if (curlApi().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &failed) != CURLE_OK || !failed)
        return;
    const std::string server = hostOf(failed);
    LinkVerdict repeated = verdict;
    repeated.comment = joinedSentences(
        verdict.comment, code == CURLE_COULDNT_RESOLVE_HOST
                             ? u"The name did not resolve for an earlier link in this check; it "
                               u"was not looked up again."
                             : u"The server could not be reached for an earlier link in this "
                               u"check; it was not tried again.");
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        m_unreachable.emplace("name " + hostNameOf(server), std::move(repeated));
    else
        m_unreachable.emplace(server, std::move(repeated));
}

const LinkVerdict *LinkChecker::Run::unreachable(const std::string &server) const
{
    if (m_unreachable.empty())
        return nullptr;
    auto found = m_unreachable.find(server);
    if (found == m_unreachable.end())
        found = m_unreachable.find("name " + hostNameOf(server));
    return found == m_unreachable.end() ? nullptr : &found->second;
}

bool LinkChecker::Run::work()
{
    bool forced = false;
    while (!stopped(forced)) {
        std::vector<Immediate> immediate;
        size_t looked = take(immediate);
        if (!immediate.empty())
            settleImmediate(immediate);
        int running = 0;
        curlApi().multi_perform(m_multi, &running);
        int left = 0;
        size_t completed = 0;
        while (CURLMsg *message = curlApi().multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                complete(message->easy_handle, message->data.result);
                ++completed;
            }
        }
        progress();
        {
            // Deciding to end and saying so under one lock: a start in between either finds
            // this run taking its links or finds it ended and starts another.
            std::lock_guard<std::mutex> lock(m_checker.m_mutex);
            if (m_checker.m_pending.empty() && m_active.empty() && m_hostWaitingCount == 0) {
                m_checker.m_running = false;
                break;
            }
        }
        if (looked > 0 || completed > 0)
            continue; // more may be taken at once
        curlApi().multi_poll(m_multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    return forced;
}

LinkChecker::LinkChecker()
{
    // Made first, so it outlives the checker's thread. libcurl is set up by the first run
    // that makes a handle, not here: asking how many links were checked needs no network.
    LibraryGlobals::instance();
}

LinkChecker &LinkChecker::instance()
{
    static LinkChecker checker;
    return checker;
}

LinkChecker::~LinkChecker()
{
    // The library is being unloaded or the program ends: no thread may outlive the code.
    LibraryGlobals::instance().flags.fetch_or(vyx::kForceShutdownBit);
    wake();
    std::lock_guard<std::mutex> lock(m_startMutex);
    if (m_thread.joinable())
        m_thread.join();
}

int32_t LinkChecker::queue(const std::u16string &url)
{
    if (url.empty())
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto [found, added] = m_index.emplace(url, static_cast<int32_t>(m_entries.size()));
    if (!added)
        return found->second;
    size_t hash = url.find(u'#');
    if (hash != std::u16string::npos && !isTopFragment(decodedFragment(url.substr(hash + 1))))
        m_anchorsWanted.insert(url.substr(0, hash));
    Entry entry;
    entry.url = url;
    entry.pending = true;
    m_entries.push_back(std::move(entry));
    m_pending.push_back(found->second);
    if (m_multi) // a running check takes it at once
        curlApi().multi_wakeup(static_cast<CURLM *>(m_multi));
    return found->second;
}

bool LinkChecker::setRequestText(int32_t index, int32_t id, const std::u16string &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size() || id < vyx::kQueueUser ||
        id > vyx::kQueueCredentialsFolder)
        return false;
    m_entries[static_cast<size_t>(index)].texts[id - vyx::kQueueUser] = text;
    return true;
}

bool LinkChecker::setLinkFlags(int32_t index, uint32_t bits, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return false;
    uint32_t &flags = m_entries[static_cast<size_t>(index)].flags;
    flags = on ? (flags | bits) : (flags & ~bits);
    return true;
}

void LinkChecker::reset()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_index.clear();
        m_pending.clear();
        m_fetched.clear();
        m_anchorsWanted.clear();
        m_doneCount = 0;
        ++m_generation;
    }
    wake();
}

int32_t LinkChecker::queuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int32_t>(m_entries.size());
}

int32_t LinkChecker::checkedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_doneCount;
}

void LinkChecker::wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_multi)
        curlApi().multi_wakeup(static_cast<CURLM *>(m_multi));
}

bool LinkChecker::outcome(const std::u16string &url, Outcome &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_index.find(url);
    if (found == m_index.end())
        return false;
    out = m_entries[static_cast<size_t>(found->second)].outcome;
    return true;
}

void LinkChecker::settle(Entry &entry, const LinkVerdict &verdict, const FetchResult *fetched,
                         const std::u16string &fragment)
{
    Outcome &outcome = entry.outcome;
    outcome.status = verdict.status;
    outcome.statusText = verdict.text;
    outcome.comment = verdict.comment;
    outcome.bytes = fetched ? fetched->bytes : 0;
    outcome.mediaType = fetched ? fetched->mediaType : std::u16string();
    std::u16string anchor = decodedFragment(fragment);
    const bool svgView = fetched && isSvgViewFragment(anchor) &&
                         startsWithNoCase(fetched->mediaType, u"image/svg+xml");
    if (fetched && fetched->haveBody && fetched->anchors && !isTopFragment(anchor) && !svgView &&
        verdict.status != vyx::kLinkBad && fetched->anchors->count(anchor) == 0) {
        outcome.status = fetched->truncated ? vyx::kLinkWarning : vyx::kLinkBad;
        outcome.statusText = fetched->truncated ? u"Anchor not checked" : u"Anchor not found";
        outcome.comment = missingAnchorComment(anchor, fetched->truncated);
    }
    entry.taken = false;
    bool counted = outcome.status != vyx::kLinkNotChecked;
    if (counted != entry.done)
        m_doneCount += counted ? 1 : -1;
    entry.done = counted;
}

bool LinkChecker::start(const LinkCheckSettings &settings, std::u16string &error)
{
    std::lock_guard<std::mutex> startLock(m_startMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running)
            return true; // the running check takes what was queued since
    }
    if (m_thread.joinable())
        m_thread.join(); // the last run has ended
    LibraryGlobals::instance().flags.fetch_and(~vyx::kStopLinkCheckBit);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            Entry &entry = m_entries[i];
            bool again = entry.outcome.status == vyx::kLinkNotChecked ||
                         (settings.recheckBad && entry.outcome.status == vyx::kLinkBad);
            if (!again || entry.pending || entry.taken)
                continue;
            if (entry.outcome.status == vyx::kLinkBad)
                m_fetched.erase(entry.url.substr(0, entry.url.find(u'#')));
            entry.pending = true;
            m_pending.push_back(static_cast<int32_t>(i));
        }
        m_running = true;
    }
    m_threads.store(1);
    try {
        m_thread = std::thread(&LinkChecker::run, this, settings);
    } catch (const std::system_error &) {
        m_threads.store(0);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        error = u"The link checker's thread could not be started.";
        return false;
    }
    return true;
}

void LinkChecker::run(LinkCheckSettings settings)
{
    bool forced = false;
    try {
        Run run(*this, settings);
        if (run.ready())
            forced = run.work();
    } catch (...) {
        // Nothing may leave the thread; what was not checked stays unchecked.
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    // The count drops before the editor hears of the end, so its buttons follow at once; the
    // thread is still joined before the library goes.
    m_threads.store(0);
    if (!forced) {
        try {
            post(settings.postProgress, u"-LinkCheckMessage 101");
        } catch (...) {
        }
    }
}

} // namespace validator
