#pragma once

#include "validator/handletable.h"
#include "validator/linkfetch.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace validator {

// What a check run takes from the configuration when it starts.
struct LinkCheckSettings
{
    FetchSettings fetch;
    bool offline = false;    // web addresses are left unchecked
    bool recheckBad = false; // addresses found bad before are fetched again
    int32_t connections = 16;
    int32_t hostConnections = 4;
    bool postProgress = false; // the job named the editor's window: progress goes there
};

// Reads them from a configuration (null: the defaults); the caller holds its lock.
LinkCheckSettings linkCheckSettings(const ConfigurationObject *config);

// The library's background link checker. Addresses are queued once each, however many pages
// link them; a page is fetched once for all the fragments linked into it. One thread of its
// own checks what waits, through one libcurl multi handle, while callers read the results.
// Stop and forced stop end the thread within a poll interval; unloading the library joins it.
class LinkChecker
{
public:
    struct Outcome
    {
        int32_t status = vyx::kLinkNotChecked;
        int32_t bytes = 0;
        std::u16string statusText; // empty while not checked
        std::u16string comment;
        std::u16string mediaType;
    };

    static LinkChecker &instance();
    ~LinkChecker();
    LinkChecker(const LinkChecker &) = delete;
    LinkChecker &operator=(const LinkChecker &) = delete;

    // The queue index of an address (the same for the same text); -1 for an empty text.
    int32_t queue(const std::u16string &url);
    // Link-queue values 28000-28004 of a queued address; false for a bad index or id.
    [[nodiscard]] bool setRequestText(int32_t index, int32_t id, const std::u16string &text);
    [[nodiscard]] bool setLinkFlags(int32_t index, uint32_t bits, bool on);
    // Forgets every queued address and result.
    void reset();
    int32_t queuedCount() const;
    int32_t checkedCount() const;
    int32_t runningThreads() const { return m_threads.load(); }
    // Checks what waits on the checker's thread; a running check takes the new addresses.
    [[nodiscard]] bool start(const LinkCheckSettings &settings, std::u16string &error);
    // Makes the thread look at the stop flags at once.
    void wake();
    // False when the address was never queued.
    [[nodiscard]] bool outcome(const std::u16string &url, Outcome &out) const;

private:
    struct Entry
    {
        std::u16string url;
        std::u16string texts[6]; // 28000-28005
        uint32_t flags = 0;      // 39000
        bool done = false;       // counted as checked
        bool pending = false;    // waits in m_pending
        bool taken = false;      // a run works on it
        Outcome outcome;
    };
    class Run;
    friend class Run;

    LinkChecker();
    void run(LinkCheckSettings settings);
    void settle(Entry &entry, const LinkVerdict &verdict, const FetchResult *fetched,
                const std::u16string &fragment);

    mutable std::mutex m_mutex; // guards everything below but the atomic and the thread
    std::vector<Entry> m_entries;
    std::unordered_map<std::u16string, int32_t> m_index;
    std::deque<int32_t> m_pending;
    std::unordered_map<std::u16string, FetchResult> m_fetched; // by address without fragment
    std::unordered_set<std::u16string> m_anchorsWanted; // pages some queued link has an anchor in
    uint64_t m_generation = 0;                          // grows with every reset
    int32_t m_doneCount = 0;
    bool m_running = false;
    void *m_multi = nullptr; // the running check's multi handle, for waking it

    std::mutex m_startMutex; // serialises start and the destructor around m_thread
    std::thread m_thread;
    std::atomic<int32_t> m_threads{0};
};

} // namespace validator
