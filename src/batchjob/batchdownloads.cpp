#include "batchjob/batchdownloads.h"

#include "app/qstringadapter.h"
#include "foundation/addresstext.h"
#include "model/httptransfer.h"

#include <QUrl>

#include <curl/curl.h>

namespace {

// The Winsock numbers of the failures the retry rule names.
constexpr int kConnectionAborted = 10053;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;

QUrl httpUrl(const StrStoreW &text)
{
    const QUrl url(toQString(text), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

} // namespace

QvHttpArrayClass::~QvHttpArrayClass() = default;

void QvHttpArrayClass::markRequestDone()
{
    if (client)
        client->closeReceiveStream();
    state |= kDone;
}

void QvHttpArrayClass::stampStart()
{
    if (!(state & kNotHandedOut))
        return;
    state &= ~kNotHandedOut;
    startTick = Clock::now();
}

double QvHttpArrayClass::ageSeconds(Clock::time_point now) const
{
    return std::chrono::duration<double>(now - startTick).count();
}

bool QvHttpArrayClass::clientBusy() const
{
    return client && !client->isReady();
}

bool QvHttpArrayClass::inFlight(Clock::time_point now) const
{
    if (state & kNotHandedOut)
        return false;
    if (!(state & kDone))
        return true;
    return clientBusy() && now - startTick < kStuckAfter;
}

bool QvHttpArrayClass::reusable(Clock::time_point now) const
{
    if (!(state & kDone))
        return false;
    return !clientBusy() || now - startTick > kStuckAfter;
}

HttpSlotPool &HttpSlotPool::program()
{
    static HttpSlotPool pool;
    return pool;
}

void HttpSlotPool::setAt(size_t index, std::unique_ptr<QvHttpArrayClass> slot)
{
    std::lock_guard guard(lock);
    if (index >= m_slots.size())
        m_slots.resize(index + 1);
    m_slots[index] = std::move(slot);
}

QvHttpArrayClass *HttpSlotPool::at(size_t index) const
{
    return index < m_slots.size() ? m_slots[index].get() : nullptr;
}

void HttpSlotPool::clear()
{
    std::vector<std::unique_ptr<QvHttpArrayClass>> gone;
    {
        std::lock_guard guard(lock);
        gone.swap(m_slots);
    }
    // Deleted outside the lock: a client being deleted ends its transfer.
}

StrStoreW authPrefixFor(const StrStoreW &address, bool wholeSite)
{
    QUrl url = httpUrl(address);
    if (url.isEmpty())
        return StrStoreW();
    url.setUserInfo(QString()); // the prefix says where, not who
    url.setQuery(QString());
    url.setFragment(QString());
    url = url.resolved(QUrl(wholeSite ? QStringLiteral("/") : QStringLiteral("./")));
    return toStrStoreW(url.toString());
}

bool addressCredentials(const StrStoreW &address, StrStoreW &user, StrStoreW &password)
{
    const QUrl url = httpUrl(address);
    if (url.isEmpty() || url.userInfo().isEmpty())
        return false;
    user = toStrStoreW(url.userName(QUrl::FullyDecoded));
    password = toStrStoreW(url.password(QUrl::FullyDecoded));
    return true;
}

bool authPrefixMatches(const StrStoreW &prefix, const StrStoreW &url)
{
    // A prefix names an origin; without one it would hand the credentials to any site.
    return addressLiesBelowFolder(url.view(), prefix.view());
}

int downloadErrorCode(int curlCode)
{
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK:
        return kConnectionAborted;
    case CURLE_OPERATION_TIMEDOUT:
        return kTimedOut;
    case CURLE_COULDNT_CONNECT:
        return kConnectionRefused;
    default:
        return curlCode;
    }
}
