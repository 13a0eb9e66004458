#pragma once

#include "foundation/strstorew.h"
#include "model/fileinfoextraclass.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class BatchWizTargetClass;
class HttpTransfer;

// One slot of the program's HTTP client pool: a fresh client for one request and what the
// run needs to find, time out and reuse it. The client's events know their slot.
class QvHttpArrayClass
{
public:
    using Clock = std::chrono::steady_clock;

    // State bits.
    static constexpr uint32_t kNotHandedOut = 0x1;
    static constexpr uint32_t kTimedOut = 0x2;
    static constexpr uint32_t kAbortedByStop = 0x4; // the run was stopped while it ran
    static constexpr uint32_t kCompletionHandled = 0x8;
    static constexpr uint32_t kDone = 0x10;
    // A client that never reports back frees its index after this long.
    static constexpr auto kStuckAfter = std::chrono::seconds(300);

    // Makes the slot's client on the calling thread, which must run its event loop.
    QvHttpArrayClass();
    QvHttpArrayClass(const QvHttpArrayClass &) = delete;
    QvHttpArrayClass &operator=(const QvHttpArrayClass &) = delete;
    ~QvHttpArrayClass();

    // Detaches the client's receive stream and marks the slot done.
    void markRequestDone();
    // Hands the slot out: the start tick is now.
    void stampStart();
    double ageSeconds(Clock::time_point now) const;
    bool clientBusy() const;
    bool inFlight(Clock::time_point now) const;
    bool reusable(Clock::time_point now) const;

    std::unique_ptr<HttpTransfer> client;
    Clock::time_point startTick{};
    float timeoutAge = 0.0f; // seconds the request had run when the sweep timed it out
    uint32_t state = kNotHandedOut;
    std::unique_ptr<StrStoreW> currentUrl;   // the address of the request on the wire
    std::unique_ptr<StrStoreW> lastLocation; // the target of the last redirect
    BatchWizTargetClass *target = nullptr;   // not owned
};

// The slot a batch client belongs to; null for any other client.
QvHttpArrayClass *slotOfClient(HttpTransfer &client);

// The program's pool of HTTP client slots, used by the running job's control thread. The
// lock guards the slots while the time-out sweep reads and marks them.
class HttpSlotPool
{
public:
    static HttpSlotPool &program();

    // Replaces the slot at index (growing the pool), deleting the one there.
    void setAt(size_t index, std::unique_ptr<QvHttpArrayClass> slot);
    QvHttpArrayClass *at(size_t index) const;
    size_t size() const { return m_slots.size(); }
    // Deletes every slot. The clients belong to the thread that made them: that thread
    // calls this before it ends.
    void clear();

    std::recursive_mutex lock;

private:
    std::vector<std::unique_ptr<QvHttpArrayClass>> m_slots;
};

// Credentials kept for the addresses below a prefix.
class QvAuthStoreWithPath : public QvAuthStore
{
public:
    std::unique_ptr<StrStoreW> prefix; // null or empty: no address of any site
};

// The prefix that credentials given for a target's address cover: its folder, or the site's
// root when wholeSite is set. Empty when the text is no http or https address.
StrStoreW authPrefixFor(const StrStoreW &address, bool wholeSite);
// The user name and password written into an http or https address (user:password@host),
// decoded; false when it holds none.
[[nodiscard]] bool addressCredentials(const StrStoreW &address, StrStoreW &user,
                                      StrStoreW &password);
// Whether credentials kept for prefix may go to url (addressLiesBelowFolder).
bool authPrefixMatches(const StrStoreW &prefix, const StrStoreW &url);
// The Winsock numbers the retry rule knows for a libcurl failure (10053 a connection
// aborted, 10060 timed out, 10061 refused), else the libcurl code.
int downloadErrorCode(int curlCode);
