/*
 * Runs the HTTP side of a batch job. For each URL target not requested so far, a cycle takes a
 * slot from the program-wide pool, fills in address, credentials, proxy, body and cookies, and
 * starts the transfer. The client's events come back through the slot to its target, which follows
 * redirects, stores cookies, checks the media type and at the end queues the result, asks for a
 * repeat or gives up. Waits pump the event loop instead of sleeping, because completions arrive
 * while it runs. The slot's state bits, the job's count of downloads in flight and the
 * more-downloads flag tie these steps together.
 */
#include "batchjob/batchwizardjobclass.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/volatileclass.h"
#include "batchjob/batchdownloads.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/wizardoptions.h"
#include "foundation/addresstext.h"
#include "foundation/pathprocessorw.h"
#include "model/fileinfoextraclass.h"
#include "model/httpsettings.h"
#include "model/httptransfer.h"
#include "model/modelsettings.h"
#include "platform/charclass.h"
#include "platform/exception.h"
#include "platform/formatter.h"
#include "script/interpreterw.h"
#include "script/variablestore.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// The longest a stoppable wait goes on before it looks at the stop state again. acquireHttpSlot
// divides its pre-request wait by the same 200 written as a plain number, so the two must change
// together.
constexpr auto kWaitStep = std::chrono::milliseconds(200);
// Waits run the time-out sweep about once a second.
constexpr auto kSweepEvery = std::chrono::milliseconds(1000);
// Flags2 bit: redirects are logged as errors.
constexpr uint32_t kRedirectsAsErrors = 0x1;
// Flags2V45 bit: credentials cover the whole site, not only the target's folder.
constexpr uint32_t kCredentialsForWholeSite = 0x1;
// The library's global value asked once per program run before the first download.
constexpr int32_t kGlobalDownloadQuery = 16003;
// The one HTTP status that handleRequestFailure repeats for its own sake; a 404 or 503 needs one
// of the other reasons as well.
constexpr int kStatusServerError = 500;
// Winsock error numbers, compared with what downloadErrorCode returns. These three count as
// passing troubles that are worth another try.
constexpr int kAddressInUse = 10048;
constexpr int kConnectionAborted = 10053;
constexpr int kTimedOut = 10060;

// The flags of the redirect line when redirects are not errors: plain, important, notice.
constexpr uint32_t kRedirectLineFlags = 5121;

// Addresses go into log lines through this function, since one written as user:password@host would
// otherwise put its password into the log.
std::u16string shown(const StrStoreW &address)
{
    return inQuotes(withAddressPasswordHidden(address.view()));
}

// The client's events, handed to the slot's target on the control thread. A handler's
// exception is logged here: it must not unwind through libcurl or the event loop.
class DownloadEvents final : public HttpTransferEvents
{
public:
    // Keeps just the reference. The slot is still being constructed at this moment, so nothing of
    // it may be used here.
    explicit DownloadEvents(QvHttpArrayClass &slot) : m_slot(slot) {}
    QvHttpArrayClass &slot() { return m_slot; }

    void httpHeaderData(HttpTransfer &client) override
    {
        // The prefix ends up in front of the logged exception text and tells which handler failed;
        // handlers that number their own exceptions pass an empty one.
        guarded(u"2012122004: ", [&](Target &target) {
            if (target.webRequest != nullptr)
                target.webRequest->HttpCliHeaderData(client);
        });
    }
    void httpHeaderEnd(HttpTransfer &client) override
    {
        // The handler's result is dropped: when it refuses the media type it has already aborted
        // the client itself.
        guarded(u"2012122005: ", [&](Target &target) { target.HttpCliHeaderEnd(client); });
    }
    void httpCookie(HttpTransfer &client, std::u16string_view cookie) override
    {
        guarded(u"", [&](Target &target) { target.HttpCliCookie(client, cookie); });
    }
    void httpLocationChange(HttpTransfer &client) override
    {
        // The order matters. HttpCliLocationChange stores the new address in the slot, and
        // HttpCliRequestHeaderBegin then takes it from there to prepare the cookies. Swapped, the
        // redirected request would carry the cookies of the address before it.
        guarded(u"", [&](Target &target) {
            target.HttpCliLocationChange(client);
            target.HttpCliRequestHeaderBegin(client);
        });
    }
    void httpRequestDone(HttpTransfer &client, int errorCode) override
    {
        guarded(u"", [&](Target &target) { target.HttpCliRequestDone(client, errorCode); });
    }

private:
    // Runs one handler on the slot's current target. A null target means that none has been
    // assigned yet or that releaseHttpSlots has detached it, and the event is dropped.
    template <typename Work> void guarded(const char16_t *prefix, Work work)
    {
        Target *target = m_slot.target;
        if (target == nullptr)
            return;
        try {
            work(*target);
        } catch (const Exception &caught) {
            // The log belongs to the job, so for a target without one the exception ends here
            // without a line.
            if (target->job != nullptr) {
                StrStoreW line(prefix);
                StrStoreW::appendExceptionText(line, caught);
                target->job->addMessage(1, line.getString(), 0x83);
            }
        }
    }

    QvHttpArrayClass &m_slot; // owns the client that owns these events
};

// Null as long as there is no program object; callers then fall back to their own defaults.
batchwizclass *wizardSettings()
{
    return prg != nullptr ? prg->batchWizard : nullptr;
}

// For handlers that can't go on without a slot. The caller's text becomes the exception's message,
// so it should identify the place of the call.
QvHttpArrayClass &slotOf(HttpTransfer &client, const char16_t *missing)
{
    QvHttpArrayClass *slot = slotOfClient(client);
    if (slot == nullptr)
        throw Exception(missing);
    return *slot;
}

// The address of the current hop. HttpCliRequestHeaderBegin leaves currentUrl empty when there was
// no redirect, and the first call here then fills it from the client's settings.
const StrStoreW &slotAddress(QvHttpArrayClass &slot, HttpTransfer &client)
{
    if (!slot.currentUrl)
        slot.currentUrl = std::make_unique<StrStoreW>(client.settings().url);
    return *slot.currentUrl;
}

// Whether the address's extension ("/" ends the search) begins with "css".
bool cssExtension(const StrStoreW &address)
{
    const std::u16string_view text = address.view();
    // Searching for the dot and the slash together keeps a dot in a folder name from counting:
    // "/v1.css/list" stops at the slash and fails, while "/main.css?v=2" stops at the dot and
    // passes, because just the beginning is compared.
    const size_t dot = text.find_last_of(u"./");
    return dot != std::u16string_view::npos && text[dot] == u'.' &&
           startsWithNoCase(text.substr(dot + 1), u"css");
}

// Compares whole entries without regard to case or surrounding spaces. In "text/html, image/png"
// the second entry starts at index 10, loses its leading space and matches "IMAGE/PNG".
bool inCommaList(std::u16string_view list, std::u16string_view item)
{
    size_t start = 0;
    // Equality is allowed so that what follows a trailing comma is still looked at as an empty
    // entry. After the last entry start becomes size + 1, which ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(u',', start);
        if (end == std::u16string_view::npos)
            end = list.size();
        std::u16string_view entry = list.substr(start, end - start);
        while (!entry.empty() && entry.front() == u' ')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == u' ')
            entry.remove_suffix(1);
        // Equal length turns the prefix test into a full comparison, so "text/html" does not match
        // an item "text/htm".
        if (entry.size() == item.size() && startsWithNoCase(entry, item))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Slot, client and events form a ring: the slot owns the client, the client owns the events, and
// these refer back to the slot. A slot must therefore stay at its address for as long as its
// client lives, which is why slots are handled through unique_ptr.
QvHttpArrayClass::QvHttpArrayClass()
    : client(std::make_unique<HttpTransfer>(std::make_unique<DownloadEvents>(*this)))
{
}

// The way back from a client to its slot. It yields null for a client without events or with
// events of another class, so callers have to check or go through slotOf.
QvHttpArrayClass *slotOfClient(HttpTransfer &client)
{
    auto *events = dynamic_cast<DownloadEvents *>(client.events());
    return events != nullptr ? &events->slot() : nullptr;
}

// The event loop of the control thread.

void BatchWizardJobClass::pumpHttp(std::chrono::milliseconds limit, bool untilEvent)
{
    QEventLoop loop; // also gives a thread of its own making the event dispatcher it needs
    // A limit of zero handles what is already pending and returns without waiting.
    if (limit.count() <= 0) {
        loop.processEvents(QEventLoop::AllEvents);
        return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(limit);
    // pumpLoop names the loop that downloadFinished may end. The former value is put back
    // afterwards because waits can nest: a handler run by this loop may pump again. Without
    // untilEvent the outer loop stays registered and this wait runs until its timer fires.
    QEventLoop *outer = pumpLoop;
    if (untilEvent)
        pumpLoop = &loop;
    loop.exec();
    pumpLoop = outer;
}

// Waits for the given time in slices, so 450 ms become about 200, 200 and 50. With stoppable set,
// a stop ends the wait at the next slice; without it the full time passes.
void BatchWizardJobClass::waitPumping(std::chrono::milliseconds limit, bool stoppable)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (stoppable && isStopped())
            return;
        // The cast cuts off fractions, so a rest below one millisecond counts as zero and ends the
        // wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        pumpHttp(std::min(left, kWaitStep), false);
    }
}

// Wakes both kinds of waiters: threads blocked on downloadChanged, and the loop that pumpHttp
// registered for waiting until an event.
void BatchWizardJobClass::downloadFinished()
{
    downloadChanged.notify_all();
    if (pumpLoop != nullptr)
        pumpLoop->quit();
}

// Settles the limits once per job; later changes to the settings no longer reach it. Values the
// job already has win, and the wizard's settings or fixed defaults fill just the gaps.
void BatchWizardJobClass::readDownloadSettings()
{
    if (downloadSettingsRead)
        return;
    downloadSettingsRead = true;
    const batchwizclass *wizard = wizardSettings();
    // Zero means not set. At least 1 is enforced before the cast, because a negative setting would
    // turn into a huge unsigned limit.
    if (maxHttpRequests == 0)
        maxHttpRequests = static_cast<uint32_t>(
            std::max(1, wizard != nullptr ? wizard->MaxConcurrentHTTPRequests : 10));
    // Zero and negative both mean not set, and a setting of that kind becomes 60 seconds too. A
    // time-out of 0 would abort requests in the first sweep.
    if (downloadTimeoutSeconds <= 0) {
        const int32_t seconds = wizard != nullptr ? wizard->URLDownloadTimeout : 60;
        downloadTimeoutSeconds = seconds > 0 ? seconds : 60;
    }
    // Here 0 is a valid choice, no wait at all, so just a negative value counts as not set.
    if (preRequestWaitMs < 0)
        preRequestWaitMs = wizard != nullptr ? std::max(0, wizard->PreRequestWait_ms) : 0;
}

// The pool.

HttpTransfer *BatchWizardJobClass::acquireHttpSlot(uint32_t limit)
{
    HttpSlotPool &pool = HttpSlotPool::program();
    // With a limit of 0 the search below would have no place to look at and could not find a slot.
    limit = std::max<uint32_t>(limit, 1);
    QvHttpArrayClass *slot = nullptr;
    try {
        bool announced = false;
        while (slot == nullptr) {
            // Completions that are already pending get handled first, so that the slots they free
            // are found in this very round.
            pumpHttp(std::chrono::milliseconds(0), false);
            const auto now = Clock::now();
            for (uint32_t i = 0; i < limit && slot == nullptr; ++i) {
                QvHttpArrayClass *old = pool.at(i);
                // A finished slot is not used again as it is. A new one takes its place, so no
                // state bit, target or redirect address of the earlier request carries over.
                if (old == nullptr || old->reusable(now)) {
                    auto fresh = std::make_unique<QvHttpArrayClass>();
                    // The plain pointer is taken before ownership moves to the pool; afterwards
                    // fresh is empty.
                    slot = fresh.get();
                    pool.setAt(i, std::move(fresh));
                }
            }
            if (slot != nullptr)
                break;
            // A stopped run requests nothing more.
            if (isStopped())
                return nullptr;
            try {
                // The flag lives outside the loop, so the notice appears once per call however
                // many rounds the wait takes.
                if (!announced && isMessageLevelShown(2))
                    addMessage(2,
                               formatText(u"Maximum concurrent HTTP request limit reached (%u). "
                                          u"Waiting for one or more previous requests to "
                                          u"complete...",
                                          {limit})
                                   .c_str(),
                               kLinePlain);
                announced = true;
                auto lastSweep = Clock::now();
                // Pumps at least once per round, which keeps the outer loop from spinning when the
                // count is below the limit but no slot is reusable. A fallen count does not tell
                // which slot became free, so the outer loop searches again.
                do {
                    pumpHttp(kWaitStep, true);
                    if (Clock::now() - lastSweep >= kSweepEvery) {
                        // Without this sweep, requests that hang could hold all the slots and the
                        // wait would have no end.
                        abortTimedOutHttpRequests(0x1);
                        lastSweep = Clock::now();
                    }
                } while (downloadsInFlight.load() >= static_cast<int32_t>(limit) && !isStopped());
            } catch (const Exception &caught) {
                StrStoreW line(u"2012113003: ");
                StrStoreW::appendExceptionText(line, caught);
                addMessage(1, line.getString(), 0x83);
                // The text collects a number at each level: the outer handler puts 2012113000 in
                // front of this one, logs the longer line and throws again.
                throw Exception(line.view());
            }
        }
        slot->stampStart();
        if (preRequestWaitMs > 0) {
            try {
                if (isMessageLevelShown(3))
                    addMessage(3,
                               formatText(u"Waiting %d milliseconds before next URL request...",
                                          {preRequestWaitMs})
                                   .c_str(),
                               kLinePlain);
                // For 1500 ms there are 7 steps of 200 ms, with a time-out sweep after the fifth,
                // and the wait after the loop covers the remaining 100 ms.
                int32_t steps = preRequestWaitMs / 200;
                int32_t taken = 0;
                while (steps > 0 && !isStopped()) {
                    waitPumping(kWaitStep, false);
                    --steps;
                    if (++taken % 5 == 0)
                        abortTimedOutHttpRequests(0x1);
                }
                waitPumping(std::chrono::milliseconds(preRequestWaitMs - 200 * taken), false);
            } catch (const Exception &caught) {
                StrStoreW line(u"2012113002: ");
                StrStoreW::appendExceptionText(line, caught);
                addMessage(1, line.getString(), 0x83);
                throw Exception(line.view());
            }
        }
    } catch (const Exception &caught) {
        StrStoreW line(u"2012113000: ");
        StrStoreW::appendExceptionText(line, caught);
        addMessage(1, line.getString(), 0x83);
        throw Exception(line.view());
    }
    // The pool keeps the slot and with it the client. The caller gets a borrowed pointer and finds
    // the slot again through slotOfClient.
    return slot->client.get();
}

// Mode bit 0x1 picks requests older than the time-out and 0x2 those still in flight at whatever
// age; with both set the first applies. The reason is marked in the slot before the abort, because
// HttpCliRequestDone reads it to choose between a retry and a plain notice.
void BatchWizardJobClass::abortTimedOutHttpRequests(uint32_t mode)
{
    // A sweep can come before a cycle has read the settings, and both the time-out and the slot
    // limit are needed here.
    readDownloadSettings();
    HttpSlotPool &pool = HttpSlotPool::program();
    std::vector<HttpTransfer *> collected;
    {
        std::lock_guard guard(pool.lock);
        const auto now = Clock::now();
        // Slots are taken from the places below maxHttpRequests, so a pool that is larger need not
        // be searched further.
        const size_t count = std::min<size_t>(maxHttpRequests, pool.size());
        for (size_t i = 0; i < count; ++i) {
            QvHttpArrayClass *slot = pool.at(i);
            if (slot == nullptr || !slot->client || !slot->inFlight(now))
                continue;
            if (mode & 0x1) {
                const double age = slot->ageSeconds(now);
                if (age > downloadTimeoutSeconds) {
                    slot->state |= QvHttpArrayClass::kTimedOut;
                    // Kept for the message in HttpCliRequestDone, which states after how many
                    // seconds the request was given up.
                    slot->timeoutAge = static_cast<float>(age);
                    collected.push_back(slot->client.get());
                }
            } else if (mode & 0x2) {
                slot->state |= QvHttpArrayClass::kAbortedByStop;
                collected.push_back(slot->client.get());
            }
        }
    }
    // Aborting reports the completion, which touches the slots: outside the lock.
    for (HttpTransfer *client : collected)
        client->abort();
    // Whatever the aborts left in the event queue is handled before the caller goes on.
    pumpHttp(std::chrono::milliseconds(0), false);
}

void BatchWizardJobClass::abortHttpRequestsInFlight()
{
    // Read once, so that the number in the message and its singular or plural agree even if a
    // request completes meanwhile.
    const int32_t inFlight = downloadsInFlight.load();
    if (inFlight <= 0)
        return;
    addMessage(1,
               (formatText(u"Aborting %d HTTP ", {inFlight}) + pluralText(u"request", inFlight) +
                u" already in progress...")
                   .c_str(),
               kLinePlain);
    abortTimedOutHttpRequests(0x2);
}

// Detaches this job's targets before it clears the pool: an event that a client still raises while
// being taken apart finds a null target and is dropped. Slots whose target belongs to another job
// keep it.
void BatchWizardJobClass::releaseHttpSlots()
{
    HttpSlotPool &pool = HttpSlotPool::program();
    {
        std::lock_guard guard(pool.lock);
        for (size_t i = 0; i < pool.size(); ++i)
            if (QvHttpArrayClass *slot = pool.at(i);
                slot != nullptr && slot->target != nullptr && slot->target->job == this)
                slot->target = nullptr; // no event of this run reaches its targets any more
    }
    pool.clear();
}

// A download cycle.

void BatchWizardJobClass::initiateHTTPDownloads()
{
    readDownloadSettings();
    // The byte budget applies to one cycle, not to the whole run, so the count starts again here.
    downloadBytes = 0;
    // Cleared before the loop because the loop can set it again: by the budget, by a pause, or by
    // a failed request whose completion is handled while the loop pumps and which is to be
    // repeated.
    jobFlags.fetch_and(~kJobMoreDownloads);
    if (targets == nullptr)
        return;
    const uint32_t count = targets->getCount();
    uint32_t started = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Target *target = targets->getAt(i);
        // The requested mark carries over between cycles. handleRequestFailure removes it from
        // targets worth another try, so a later cycle picks up those and the ones not reached
        // before.
        if (target == nullptr || !target->isUrl() || (target->flags & Target::kDownloadRequested))
            continue;
        // Completions handled here add to downloadBytes and may change the stop or pause state, so
        // the checks below see current values.
        pumpHttp(std::chrono::milliseconds(0), false);
        // Checked between requests, so those already under way can carry the total past the
        // budget. With a budget of 1000000, a count of exactly 1000000 still goes on and 1000001
        // ends the cycle.
        if (downloadBytes > downloadByteBudget) {
            addMessage(1,
                       formatText(u"Download limit of %u bytes reached. Remaining HTTP "
                                  u"downloads will be completed later.",
                                  {static_cast<unsigned long long>(downloadByteBudget)})
                           .c_str(),
                       kLinePlain);
            jobFlags.fetch_or(kJobMoreDownloads);
            break;
        }
        // A pause asks for another cycle through the flag; the stop below does not, since nothing
        // is to follow it.
        if (isPaused()) {
            jobFlags.fetch_or(kJobMoreDownloads);
            break;
        }
        if (isStopped()) {
            addMessage(1, nullptr, kLineAbortNotice);
            break;
        }
        // Set before the steps that can fail, so that a target given up below is not taken again
        // in the next cycle.
        target->flags |= Target::kDownloadRequested;
        fileinfoextraclass *request = target->webRequest;
        if (request == nullptr) {
            addMessage(1, u"Error 2011032406: fiecptr is NULL", kLinePlain | kLineError);
            continue;
        }
        request->ClearResponse();
        // A fragment is not part of an HTTP request: "page.htm#top" is requested as "page.htm",
        // while URL keeps the full form.
        PathProcessorW::stripFragment(request->requestUrl, request->URL.getString());
        if (startsWithNoCase(request->requestUrl.view(), u"https") && !checkHttpsAvailable(*target))
            continue;
        // On a repeat the buffer still holds what the earlier try received. It is emptied so that
        // those bytes neither mix with the new body nor count toward the budget.
        if (request->receivedData != nullptr)
            request->receivedData->clear();
        else
            request->receivedData = new QByteArray();
        bool skipped = false;
        uint32_t lineFlags = kLinePlain;
        StrStoreW extra;
        HttpTransfer *client = setupHttpRequest(*target, &skipped, &lineFlags, extra);
        if (skipped)
            continue;
        // Null comes from acquireHttpSlot when the run was stopped while the slots were taken, so
        // the remaining targets are left alone.
        if (client == nullptr)
            break;
        // Stopped during the wait before a repeated request: it is not sent.
        if (isStopped()) {
            // The slot is taken but no transfer started, so no completion will release it; that is
            // done by hand. downloadsInFlight has not been raised yet and needs no correction.
            if (QvHttpArrayClass *slot = slotOfClient(*client))
                slot->markRequestDone();
            addMessage(1, nullptr, kLineAbortNotice);
            break;
        }
        // Form data decides the method: with it the request is a POST, without it a GET.
        const bool post = request->formData != nullptr;
        if (post ? client->post() : client->get()) {
            // Raised for transfers that did start. HttpCliRequestDone lowers it once for each, and
            // acquireHttpSlot relies on that balance to know when to search again.
            ++downloadsInFlight;
            if (started == 0)
                addMessage(1, u"Initiating HTTP downloads for URL targets...", kLinePlain);
            ++started;
            std::u16string line = u"Requested";
            // failedRequests counts earlier failures, so after one of them the line reads "Try
            // #2".
            if (target->failedRequests > 0)
                line += formatText(u" (Try #%d)", {target->failedRequests + 1});
            if (optionFlags & kVerboseOption) {
                const StrStoreW &user = client->settings().username;
                line += user.isEmpty() ? std::u16string(u" (with no username/password)")
                                       : u" (with username " + inQuotes(user.view()) + u")";
            }
            line += u": " + shown(client->settings().url) + u"." + std::u16string(extra.view());
            addMessage(1, line.c_str(), lineFlags);
        } else {
            // A transfer that does not start is not repeated. The target is marked as failed here
            // and its slot released directly, instead of through HttpCliRequestDone.
            std::u16string line =
                u"2015041300: Exception: " + std::u16string(client->reasonPhrase().view()) +
                formatText(u"; StatusCode: %d, ReasonPhrase: ", {client->statusCode()}) +
                inQuotes(client->reasonPhrase().view()) + u". This target will not be processed.";
            addMessage(1, line.c_str(), kLinePlain | kLineError);
            target->flags &= ~Target::kProcess;
            target->typeFlags.fetch_or(Target::kTypeFailed);
            countFailedDownload();
            if (QvHttpArrayClass *slot = slotOfClient(*client))
                slot->markRequestDone();
        }
    }
    if (started > 0)
        addMessage(1,
                   (formatText(u"Initiated a total of %u URL ", {started}) +
                    (started == 1 ? u"download." : u"downloads."))
                       .c_str(),
                   kLinePlain);
}

// On false the target has already been reported, marked as failed and counted, so the caller just
// moves on to the next one.
bool BatchWizardJobClass::checkHttpsAvailable(BatchWizTargetClass &target)
{
    if (IsHttpsAvailable())
        return true;
    const StrStoreW &address =
        target.webRequest != nullptr ? target.webRequest->requestUrl : target.text;
    addMessage(1,
               (u"Cannot open " + shown(address) +
                u" because the required encryption libraries do not appear to be available. "
                u"See the documentation for how to obtain the required libraries needed for "
                u"HTTPS support.")
                   .c_str(),
               kLinePlain | kLineError);
    target.flags &= ~Target::kProcess;
    target.typeFlags.fetch_or(Target::kTypeFailed);
    countFailedDownload();
    return false;
}

// To be called once for each target that is given up. It takes countsLock itself.
void BatchWizardJobClass::countFailedDownload()
{
    std::lock_guard lock(countsLock);
    ++problemCount;
}

// Takes a slot and prepares its client; sending is left to the caller. The order counts: the
// address must be set before the cookies are looked up for it, and the slot needs its target
// before the request goes out. Returns null when no slot was given because of a stop. Exceptions
// are logged and passed on.
HttpTransfer *BatchWizardJobClass::setupHttpRequest(BatchWizTargetClass &target, bool *skipped,
                                                    uint32_t *lineFlags, StrStoreW &lineExtra)
{
    try {
        *skipped = false;
        HttpTransfer *client = acquireHttpSlot(maxHttpRequests);
        if (client == nullptr)
            return nullptr;
        QvHttpArrayClass *slot = slotOfClient(*client);
        fileinfoextraclass *request = target.webRequest;
        if (request != nullptr)
            client->setReceiveBuffer(request->receivedData);
        lineExtra.setString(u"");
        if (request == nullptr)
            throw Exception(u"2012113005: a.fiecptr is NULL");
        HttpRequestSettings &settings = client->settings();
        try {
            StrStoreW address(request->requestUrl);
            if (address.containsChar(u' ')) {
                // Works on a copy, so requestUrl keeps its spaces: "a b.htm" goes out as
                // "a%20b.htm". The note is handed back for the caller to add to its "Requested"
                // line.
                address.replaceAll(u" ", u"%20", true, false);
                *lineFlags |= kLineImportant;
                lineExtra.setString(u" IMPORTANT: Encoded one or more space characters as %20 "
                                    u"(URLs cannot contain spaces).");
            }
            settings.url = address;
            settings.agent = request->userAgent != nullptr ? *request->userAgent : StrStoreW();
            settings.referer = request->referer;
            // No Accept-Language: a batch download does not send the request's language.
            applyStoredAuth(request, target.text);
            // applyStoredAuth has just set or cleared this flag, so it tells whether a stored
            // entry covers the target. The lookup uses the target's own text, the same form that
            // addAuthForPath derives its prefixes from.
            if (request->flags & fileinfoextraclass::kSendCredentials) {
                settings.username =
                    request->credentials != nullptr ? request->credentials->userName : StrStoreW();
                settings.password =
                    request->credentials != nullptr ? request->credentials->password : StrStoreW();
                // Each redirect is judged by the same rule as the first address.
                const QvAuthStoreWithPath *entry = findAuthForUrl(target.text);
                settings.credentialsFolder =
                    entry != nullptr && entry->prefix != nullptr ? *entry->prefix : StrStoreW();
            }
            setHttpProxy(client, prg != nullptr && prg->runtime != nullptr
                                     ? prg->runtime->configHandle
                                     : -1);
            settings.http10 = (request->flags & fileinfoextraclass::kHttp10) != 0;
            settings.maxBodyBytes = maxDownloadBytes;
        } catch (const Exception &caught) {
            StrStoreW line(u"2012113006: ");
            StrStoreW::appendExceptionText(line, caught);
            addMessage(1, line.getString(), 0x83);
            throw;
        }
        setHttpPostData(client, request->formData, 0);
        if (slot == nullptr)
            throw Exception(u"2011041100: qvptr is NULL");
        // From here on the client's events reach the target; before this, guarded dropped them.
        slot->target = &target;
        // For the first request this is called directly; after redirects httpLocationChange calls
        // it. The slot is new and has no redirect address, so the cookies are those for
        // settings.url.
        target.HttpCliRequestHeaderBegin(*client);
        static std::once_flag queried;
        // The static flag is shared by all jobs of the program, so the call is not repeated for
        // each job. The value it returns is not used.
        std::call_once(queried, [] {
            int32_t unused = 0;
            if (vyxFn.VyxGetInteger3 != nullptr)
                vyxFn.VyxGetInteger3(kGlobalDownloadQuery, &unused);
        });
        // The pause grows with the failures: one unit before the second try, two before the third.
        // A stop cuts it short, which is why the caller checks for one before sending.
        if (target.failedRequests > 0)
            waitPumping(retryWaitUnit * target.failedRequests, true);
        return client;
    } catch (const Exception &caught) {
        StrStoreW line(u"2012111901: ");
        StrStoreW::appendExceptionText(line, caught);
        addMessage(1, line.getString(), 0x83);
        throw;
    }
}

// Cookies.

void BatchWizardJobClass::prepareRequestCookies(HttpTransfer &client, BatchWizTargetClass *target)
{
    try {
        QvHttpArrayClass &slot = slotOf(client, u"2012122003");
        // Before a redirect this is the address from the settings, later the one
        // HttpCliRequestHeaderBegin took over from the slot.
        const StrStoreW url(slotAddress(slot, client));
        char16_t *cookies =
            vyxFn.VyxGetCookies != nullptr ? vyxFn.VyxGetCookies(url.getString()) : nullptr;
        StrStoreW header;
        if (cookies != nullptr) {
            header.setString(cookies);
            if (functionsLoaded.load()) {
                // Held from setting the hook's variables until its results are read. They are
                // shared by name, so another hook running in between could overwrite them.
                std::lock_guard lock(interpreterLock);
                if (hookDefined(u"onCookieSending", &hookIndexCookieSending) &&
                    runCookieHook(u"onCookieSending", &hookIndexCookieSending, u"ocs", header, url,
                                  target)) {
                    // A hook that changes nothing leaves ocs_accept at 1 and ocs_data as it was,
                    // so the cookies go out unaltered. With 0 the request is sent without cookies.
                    if (readHookResult(u"ocs_accept") != 0) {
                        VariableStore *data = scriptVariable(u"ocs_data", false);
                        header =
                            data != nullptr && !data->isUndefined() ? data->getText() : StrStoreW();
                    } else {
                        header.setString(u"");
                    }
                }
            }
        }
        // Assigned even when there are no cookies. After a redirect the settings still hold those
        // of the previous address, which must not go to the new one.
        client.settings().cookie = header;
        // The string came from the library and goes back through its own release function, once
        // header has been filled and the hook is done.
        if (cookies != nullptr && vyxFn.VyxFreeObject != nullptr)
            vyxFn.VyxFreeObject(cookies);
    } catch (const Exception &caught) {
        StrStoreW line(u"2012112802: ");
        StrStoreW::appendExceptionText(line, caught);
        addMessage(1, line.getString(), 0x83);
        throw;
    }
}

// Passes a received cookie to the library's store, after the script hook has had the chance to
// refuse it or to change its text and address.
void BatchWizardJobClass::storeReceivedCookie(HttpTransfer &client, BatchWizTargetClass *target,
                                              std::u16string_view cookie)
{
    QvHttpArrayClass &slot = slotOf(client, u"2012122001");
    // Filed under the address that set it: after a redirect, not the first one.
    StrStoreW url(client.hopUrl().isEmpty() ? slotAddress(slot, client) : client.hopUrl());
    StrStoreW data(cookie);
    if (functionsLoaded.load()) {
        std::lock_guard lock(interpreterLock);
        if (hookDefined(u"onCookieReceived", &hookIndexCookieReceived) &&
            runCookieHook(u"onCookieReceived", &hookIndexCookieReceived, u"ocr", data, url,
                          target)) {
            // A refused cookie is dropped altogether; nothing is stored.
            if (readHookResult(u"ocr_accept") == 0)
                return;
            VariableStore *newData = scriptVariable(u"ocr_data", false);
            VariableStore *newUrl = scriptVariable(u"ocr_url", false);
            // The hook may have rewritten both values, so both are read back. Left untouched, they
            // are the ones runCookieHook put in.
            data = newData != nullptr ? newData->getText() : StrStoreW();
            url = newUrl != nullptr ? newUrl->getText() : StrStoreW();
        }
    }
    if (vyxFn.VyxSetCookie != nullptr)
        vyxFn.VyxSetCookie(data.getString(), url.getString());
}

bool BatchWizardJobClass::runCookieHook(const char16_t *name, int32_t *cachedIndex,
                                        std::u16string_view prefix, const StrStoreW &data,
                                        const StrStoreW &url, BatchWizTargetClass *target)
{
    // The inputs are the scripts' from here on; what the caller reads out after is its own.
    const auto counted = interpreter->countedScope();
    const std::u16string stem(prefix);
    // The prefix forms the names: "ocs" gives ocs_accept, ocs_data and ocs_url. Accept starts at
    // 1, so a hook that ignores it lets the cookie through. The caller has to hold interpreterLock
    // during this call and while it reads the results.
    scriptVariable(stem + u"_accept", true)->setInt(1);
    scriptVariable(stem + u"_data", true)->setString(data);
    scriptVariable(stem + u"_url", true)->setString(url);
    return runHook(name, cachedIndex, target, 0);
}

// Credentials.

void BatchWizardJobClass::rememberTargetAuth(BatchWizTargetClass &target)
{
    // Credentials set on the request go before those written in the address. Missing ones are
    // stored as an empty name and password.
    if (target.usesCredentials()) {
        const QvAuthStore *credentials = target.webRequest->credentials;
        addAuthForPath(credentials != nullptr ? credentials->userName : StrStoreW(),
                       credentials != nullptr ? credentials->password : StrStoreW(), target);
        return;
    }
    // Written into the address (user:password@host), they cover its folder all the same: the
    // pages it links there ask for them too.
    StrStoreW user;
    StrStoreW password;
    if (addressCredentials(target.text, user, password))
        addAuthForPath(user, password, target);
}

void BatchWizardJobClass::addAuthForPath(const StrStoreW &user, const StrStoreW &password,
                                         const BatchWizTargetClass &target)
{
    const bool wholeSite = (modelInterfaceSettings().Flags2V45 & kCredentialsForWholeSite) != 0;
    // The prefix is the range the credentials are valid for: the target's folder, or the whole
    // site if the setting asks for it.
    const StrStoreW prefix = authPrefixFor(target.text, wholeSite);
    // The first entry for a prefix stays. Another target in the same range adds nothing, even with
    // a different name or password. Prefixes are compared without regard to case, and a missing
    // prefix equals an empty one.
    for (const auto &entry : authList) {
        const bool same = prefix.isEmpty()
                              ? entry->prefix == nullptr || entry->prefix->isEmpty()
                              : entry->prefix != nullptr && entry->prefix->isEqualNoCase(prefix);
        if (same)
            return;
    }
    auto entry = std::make_unique<QvAuthStoreWithPath>();
    entry->userName = user;
    entry->password = password;
    // Without a prefix the pointer stays null, and findAuthForUrl passes over such an entry, so it
    // is not applied to addresses.
    if (!prefix.isEmpty())
        entry->prefix = std::make_unique<StrStoreW>(prefix);
    authList.push_back(std::move(entry));
}

// Entries are tried in the order they were added and the first match wins, not the longest prefix.
// The result points into authList, which keeps ownership.
QvAuthStoreWithPath *BatchWizardJobClass::findAuthForUrl(const StrStoreW &url)
{
    for (const auto &entry : authList)
        if (entry->prefix != nullptr && authPrefixMatches(*entry->prefix, url))
            return entry.get();
    return nullptr;
}

// Makes the request agree with authList. The list decides alone: without a matching entry the send
// flag is cleared even if it was set before, and with one the stored name and password replace the
// request's own.
void BatchWizardJobClass::applyStoredAuth(fileinfoextraclass *request, const StrStoreW &url)
{
    if (request == nullptr)
        return;
    const QvAuthStoreWithPath *entry = findAuthForUrl(url);
    if (entry == nullptr) {
        request->flags &= ~fileinfoextraclass::kSendCredentials;
        return;
    }
    if (request->credentials == nullptr)
        request->credentials = new QvAuthStore();
    if (request->credentials->userName.view() != entry->userName.view())
        request->credentials->userName = entry->userName;
    if (request->credentials->password.view() != entry->password.view())
        request->credentials->password = entry->password;
    request->flags |= fileinfoextraclass::kSendCredentials;
}

// The client's events.

void BatchWizTargetClass::HttpCliRequestHeaderBegin(HttpTransfer &client)
{
    // Runs before the first request and after each redirect. It makes currentUrl the redirect's
    // address, or empties it so that slotAddress falls back to the settings, and then has the
    // cookies for that address prepared.
    try {
        QvHttpArrayClass &slot = slotOf(client, u"qvptr is NULL");
        if (slot.lastLocation)
            slot.currentUrl = std::make_unique<StrStoreW>(*slot.lastLocation);
        else
            slot.currentUrl.reset();
        if (job != nullptr)
            job->prepareRequestCookies(client, this);
    } catch (const Exception &caught) {
        StrStoreW line(u"2012122000: ");
        StrStoreW::appendExceptionText(line, caught);
        throw Exception(line.view());
    }
}

// Hands the cookie on to the job, which owns the script hook and the access to the store; without
// a job it is dropped.
void BatchWizTargetClass::HttpCliCookie(HttpTransfer &client, std::u16string_view cookie)
{
    try {
        if (job != nullptr)
            job->storeReceivedCookie(client, this, cookie);
    } catch (const Exception &caught) {
        StrStoreW line(u"2012122002: ");
        StrStoreW::appendExceptionText(line, caught);
        throw Exception(line.view());
    }
}

void BatchWizTargetClass::HttpCliLocationChange(HttpTransfer &client)
{
    try {
        QvHttpArrayClass &slot = slotOf(client, u"2012121900");
        if (webRequest == nullptr)
            return;
        webRequest->SetLocation(&client);
        StrStoreW line(u"The request for ");
        // lastLocation still holds the previous hop here. For A to B to C the first line names A
        // and B, and the second names B, as a previous redirect, and C.
        if (slot.lastLocation)
            line.append(shown(*slot.lastLocation) + u" (a previous redirect)");
        else
            line.append(shown(client.settings().url));
        line.append(u" was redirected to " + shown(client.location()) + u".");
        appendParentInfo(line);
        if (job != nullptr)
            job->addMessage(1, line.getString(),
                            (job->optionFlags2 & kRedirectsAsErrors)
                                ? Job::kLinePlain | Job::kLineError
                                : kRedirectLineFlags);
        // Stored after the line is built, which needs the old value, and before
        // HttpCliRequestHeaderBegin, which reads the new one.
        slot.lastLocation = std::make_unique<StrStoreW>(client.location());
        flags |= kRedirected;
    } catch (const Exception &caught) {
        StrStoreW line(u"2012120758: ");
        StrStoreW::appendExceptionText(line, caught);
        throw Exception(line.view());
    }
}

// Decides, once the headers are in, whether the body is worth loading. True lets the transfer go
// on; false means it has been aborted because its media type is not on the list.
bool BatchWizTargetClass::HttpCliHeaderEnd(HttpTransfer &client)
{
    if (webRequest != nullptr)
        webRequest->TakeContentType(client);
    // Error answers pass through, so that they are later reported as failures and not as pages
    // skipped for their type.
    if (!(typeFlags.load() & kTypeCheckMediaType) || client.statusCode() >= 400)
        return true;
    const batchwizclass2 *list = currentListOptions();
    if (list != nullptr && (list->optionWord & batchwizclass2::kNoLinkMediaTypeCheck))
        return true;
    if (webRequest == nullptr || webRequest->mediaType == nullptr)
        return true;
    const StrStoreW &type = *webRequest->mediaType;
    // The target's own list goes before the wizard's default list.
    const StrStoreW *types = mediaTypes;
    if (types == nullptr && wizardSettings() != nullptr)
        types = &wizardSettings()->FollowLinksDefaultMIMETypes;
    // Without a type or without a list there is nothing to judge by, and the download goes on. It
    // is refused if a known type is missing from a list that has entries.
    if (type.isEmpty() || types == nullptr || types->isEmpty() ||
        inCommaList(types->view(), type.view()))
        return true;
    // Must be set before the abort below: HttpCliRequestDone looks at the skipped bit to tell this
    // wanted abort from a failure, which would be reported and perhaps repeated.
    typeFlags.fetch_or(kTypeAbortedForMediaType | kTypeSkippedForMediaType);
    flags |= kProcessed;
    if (job != nullptr)
        ++job->mediaSkippedCount;
    delete reportPart;
    reportPart = nullptr;
    client.abort();
    return false;
}

void BatchWizTargetClass::HttpCliRequestDone(HttpTransfer &client, int errorCode)
{
    try {
        QvHttpArrayClass &slot = slotOf(client, u"2005092101 qvptr is NULL");
        const auto now = Clock::now();
        // A completion can be reported more than once, for instance around an abort. The mark
        // makes sure that downloadsInFlight is lowered and the target dealt with a single time.
        if (slot.state & QvHttpArrayClass::kCompletionHandled)
            return;
        // A slot already marked done is passed over, unless its client is still busy and its start
        // lies less than kStuckAfter back.
        if ((slot.state & QvHttpArrayClass::kDone) &&
            !(slot.clientBusy() && now - slot.startTick < QvHttpArrayClass::kStuckAfter))
            return;
        slot.state |= QvHttpArrayClass::kCompletionHandled;
        if (job == nullptr)
            throw Exception(u"BatchWizTargetClass::HttpCliRequestDone(): bwtptr is NULL");
        --job->downloadsInFlight;
        // Closed before the size of the received data is read or the target is queued.
        client.closeReceiveStream();
        const StrStoreW &address = client.settings().url;
        // The error code is checked as well: a request that finished properly despite the stop
        // mark is treated as a normal result.
        if ((slot.state & QvHttpArrayClass::kAbortedByStop) && errorCode != 0) {
            // Not the page's fault, and not to be tried again: the run ends without it.
            StrStoreW line(u"The request for " + shown(address) +
                           u" was aborted because processing was stopped. This target was not "
                           u"checked.");
            appendParentInfo(line);
            job->addMessage(1, line.getString(), Job::kLinePlain);
        } else if (slot.state & QvHttpArrayClass::kTimedOut) {
            // Goes by the mark alone, so a request that was timed out counts as failed even if the
            // error code is 0.
            handleRequestFailure(client,
                                 StrStoreW(u"A timeout occurred (in " +
                                           formatFixed(slot.timeoutAge, 1) +
                                           u"s) for the request " + shown(address) + u"."),
                                 errorCode);
        } else {
            const int status = client.statusCode();
            // 301 is left out although it is below 400. With no error code, 200 and 304 succeed,
            // while 301 and 404 go to handleRequestFailure.
            const bool success = errorCode == 0 && status >= 0 && status <= 399 && status != 301;
            if (success) {
                // Bodies of successful requests count toward the cycle's byte budget; those of
                // failed ones do not.
                if (webRequest != nullptr && webRequest->receivedData != nullptr)
                    job->downloadBytes += static_cast<uint64_t>(webRequest->receivedData->size());
                if (webRequest != nullptr)
                    webRequest->TakeContentType(client);
                if (job->isMessageLevelShown(2))
                    job->addMessage(2,
                                    (u"Completed request for " + shown(address) +
                                     formatText(u". Status: %d, Reason: ", {status}) +
                                     std::u16string(client.reasonPhrase().view()) + u".")
                                        .c_str(),
                                    Job::kLinePlain);
                // Prefixes are compared because the header may carry parameters, as in "text/css;
                // charset=utf-8". HTML needs no mark, and text/plain counts as a style sheet if
                // the address ends that way.
                const std::u16string_view type = client.contentType().view();
                if (!startsWithNoCase(type, u"text/html")) {
                    static const char16_t *const kScriptTypes[] = {
                        u"application/javascript",   u"application/ecmascript",
                        u"application/x-javascript", u"text/ecmascript",
                        u"text/javascript",          u"text/jscript"};
                    if (startsWithNoCase(type, u"text/css"))
                        typeFlags.fetch_or(kTypeCss);
                    else if (std::any_of(std::begin(kScriptTypes), std::end(kScriptTypes),
                                         [&](const char16_t *prefix) {
                                             return startsWithNoCase(type, prefix);
                                         }))
                        typeFlags.fetch_or(kTypeJavaScript);
                    else if (startsWithNoCase(type, u"text/plain") && cssExtension(address))
                        typeFlags.fetch_or(kTypeCss);
                }
                // A finished download does not by itself make a target ready; the job decides that
                // before it goes into the queue.
                if (job->isTargetReady(this))
                    job->queueForDLL(this, false);
            } else if (!(typeFlags.load() & kTypeSkippedForMediaType)) {
                // An abort made by HttpCliHeaderEnd over the media type does not get here, so it
                // causes neither an error line nor a retry.
                handleRequestFailure(
                    client,
                    StrStoreW(u"An error occurred for the request " + shown(address) + u"."),
                    errorCode);
            }
        }
        // Comes after the failure handling, which still reads the state bits, and before the
        // waiters are woken, since acquireHttpSlot then searches for a reusable slot at once.
        slot.markRequestDone();
        job->downloadFinished();
    } catch (const Exception &caught) {
        StrStoreW line(u"2012113008: ");
        StrStoreW::appendExceptionText(line, caught);
        throw Exception(line.view());
    }
}

// Completes the message and decides between another try and giving up. The target is not requested
// again here; that is left to the next download cycle.
void BatchWizTargetClass::handleRequestFailure(HttpTransfer &client, StrStoreW message,
                                               int errorCode)
{
    try {
        QvHttpArrayClass &slot = slotOf(client, u"2012122001");
        // Stays at 255, the highest limit a uint8_t can hold, so the count can't fall below the
        // limit again and start new tries.
        if (failedRequests < 255)
            ++failedRequests;
        const uint32_t tries = failedRequests;
        const bool timedOut = (slot.state & QvHttpArrayClass::kTimedOut) != 0;
        // For a time-out the client was aborted from here, so its own phrase would not give the
        // real cause.
        StrStoreW reason(timedOut ? StrStoreW(u"Connection aborted due to timeout")
                                  : client.reasonPhrase());
        const int code = errorCode == 0 ? 0 : downloadErrorCode(errorCode);
        const int status = client.statusCode();
        message.append(formatText(u" Failed Count: %u, Error: %d, Status: %d, Reason: ",
                                  {tries, code, status}) +
                       std::u16string(reason.view()) + u".");
        const uint8_t limit = job != nullptr ? job->retryLimit : 3;
        // The limit counts tries, not repeats. With 3, the first and second failures lead to a
        // repeat and the third gives up. Other failures, such as a 404 with no error code, give up
        // the first time.
        const bool retry =
            tries < limit &&
            (code == kAddressInUse || code == kConnectionAborted || code == kTimedOut ||
             status == kStatusServerError ||
             StrStoreW::findNoCase(reason.getString(), u"Connection timed out") >= 0 || timedOut);
        if (retry) {
            message.append(formatText(u" Will retry up to %u times.", {limit}));
            appendParentInfo(message);
            if (job != nullptr) {
                job->addMessage(1, message.getString(), 0x43);
                // Works together with the mark removed below: this flag asks for another cycle,
                // and the cleared kDownloadRequested lets that cycle pick the target. One without
                // the other would bring no retry.
                job->jobFlags.fetch_or(Job::kJobMoreDownloads);
            }
            flags &= ~kDownloadRequested;
        } else {
            message.append(formatText(u" This target will not be processed (tried %u ", {tries}) +
                           (tries == 1 ? u"time)." : u"times)."));
            appendParentInfo(message);
            if (job != nullptr)
                job->addMessage(1, message.getString(), Job::kLinePlain | Job::kLineError);
            // kDownloadRequested stays set, so later cycles pass the target over; without kProcess
            // and with the failed mark it counts as finished with an error.
            flags &= ~kProcess;
            typeFlags.fetch_or(kTypeFailed);
            if (job != nullptr)
                job->countFailedDownload();
        }
    } catch (const Exception &caught) {
        StrStoreW line(u"2012113007: ");
        StrStoreW::appendExceptionText(line, caught);
        throw Exception(line.view());
    }
}
