#include "app/startup/startupservices.h"

#include "app/bridge/validatorfunctions.h"
#include "platform/curlapi.h"
#include "validator/vyx_api.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

// The HTTPS services of the core, apart from the start-up windows: a run without windows
// (the batch command) downloads through them too.

namespace {

std::atomic<int> s_httpsAnswer = -1;

// One TLS session cache for every HTTPS client of the program; the share
// interface asks for these locks because clients run on several threads.
class SharedTlsContext
{
public:
    SharedTlsContext()
    {
        const CurlApi &curl = curlApi(); // sets libcurl up for the program
        m_share = curl.share_init();
        curl.share_setopt(m_share, CURLSHOPT_LOCKFUNC, &SharedTlsContext::lock);
        curl.share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &SharedTlsContext::unlock);
        curl.share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl.share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    SharedTlsContext(const SharedTlsContext &) = delete;
    SharedTlsContext &operator=(const SharedTlsContext &) = delete;
    ~SharedTlsContext() { curlApi().share_cleanup(m_share); }

    CURLSH *share() const { return m_share; }

private:
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<SharedTlsContext *>(self)->m_locks[data % kLocks].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<SharedTlsContext *>(self)->m_locks[data % kLocks].unlock();
    }

    static constexpr int kLocks = CURL_LOCK_DATA_LAST;
    CURLSH *m_share = nullptr; // owned
    std::mutex m_locks[kLocks];
};

} // namespace

CURLSH *GetSharedSslContext()
{
    static std::once_flag once;
    static std::unique_ptr<SharedTlsContext> context;
    std::call_once(once, [] { context = std::make_unique<SharedTlsContext>(); });
    return context->share();
}

bool IsHttpsAvailable()
{
    int answer = s_httpsAnswer.load();
    if (answer < 0) {
        // Not loaded yet: no answer to keep for the rest of the run.
        if (vyxFn.VyxGetInteger3EZ == nullptr)
            return false;
        answer = std::max(vyxFn.VyxGetInteger3EZ(vyx::kGlobalHttpsAvailable), 0);
        s_httpsAnswer = answer;
    }
    return answer != 0;
}

void resetHttpsAvailability()
{
    s_httpsAnswer = -1;
}
