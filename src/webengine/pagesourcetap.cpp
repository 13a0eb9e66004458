/*
 * Attaches a DevTools session to a web page and reads held documents through a script run in that
 * session. Control goes from startSession to frontendLoaded once the frontend document is in, then
 * to settle, which fixes the state and runs the waiting callbacks. The script reports by logging
 * random tokens, which the session page's console hook turns into queued calls of settle and
 * holdChanged. While a document is held, a timer runs checkHold, which may give up and load the
 * page again. Finally, take asks the script for the last body it kept.
 */
#include "webengine/pagesourcetap.h"

#include "webengine/randomname.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInterceptor>

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace {

// Covers both the frontend's load and the script's first answers; past it the session counts as
// failed, so callers of whenSettled are not left waiting.
constexpr int kStartLimitMilliseconds = 10000;
// A document held back longer, or while the program grew by more, is let go as it comes: a
// page that never ends (or is huge once decoded) would otherwise fill the memory, and a slow
// one would show nothing until its end.
int holdLimitMilliseconds = 10000;
// Three times 64 MiB is 192 MiB of growth, measured over the whole program and not the document
// alone.
constexpr qint64 kHoldGrowthLimit = 3 * PageSourceTap::kMaxBytes;
constexpr int kHoldCheckMilliseconds = 100;

// What the session's page runs. The engine's messages reach DevToolsAPI, long ones in chunks;
// ours go out through DevToolsHost. Every document held back is let go, whatever happens.
constexpr char kTapScript[] = R"JS(
(function (started, failed, holding, letGo, maxBytes) {
  'use strict';
  let next = 1;
  const pending = new Map();
  const send = (method, params, then) => {
    const id = next++;
    if (then)
      pending.set(id, then);
    DevToolsHost.sendMessageToEmbedder(JSON.stringify({id: 0, method: 'dispatchProtocolMessage',
        params: [JSON.stringify({id: id, method: method, params: params || {}})]}));
  };
  let mainFrame = '';
  let last = null;
  const header = (headers, name) => (headers || [])
      .filter(h => String(h.name).toLowerCase() === name).map(h => h.value).join(', ');
  const shownAsText = type => type.trim() === '' ||
      /^\s*(text\/[^;\s]+|application\/(xhtml\+xml|xml|json)|[^\/;\s]+\/[^;\s]+\+(xml|json))\s*(;|$)/i
          .test(type);
  const keep = (p, body, encoded) => {
    const base64 = encoded ? body : btoa(unescape(encodeURIComponent(body)));
    if (base64.length / 4 * 3 <= maxBytes)
      last = {url: p.request.url, body: base64};
  };
  // Addresses to load once more without holding them back.
  const unheld = new Set();
  window.tessalineUnhold = address => unheld.add(address);
  const paused = p => {
    const go = () => send('Fetch.continueRequest', {requestId: p.requestId});
    // A document that answers a form is not held back: it could not be fetched again.
    if (p.frameId !== mainFrame || p.responseErrorReason || p.request.method !== 'GET' ||
        unheld.delete(p.request.url))
      return go();
    const headers = p.responseHeaders;
    const status = p.responseStatusCode || 0;
    if (status >= 300 && status < 400 && header(headers, 'location') !== '')
      return go();
    last = null;
    if (/^\s*attachment/i.test(header(headers, 'content-disposition')) ||
        !shownAsText(header(headers, 'content-type')) ||
        Number(header(headers, 'content-length') || 0) > maxBytes)
      return go();
    // Should its body never end, the program loads it once more, without holding it back.
    console.log(holding + ' ' + p.request.url);
    send('Fetch.getResponseBody', {requestId: p.requestId}, answer => {
      try {
        if (answer.result)
          keep(p, answer.result.body, answer.result.base64Encoded);
      } finally {
        go();
        console.log(letGo);
      }
    });
  };
  const dispatch = text => {
    let message;
    try {
      message = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (message.id) {
      const then = pending.get(message.id);
      pending.delete(message.id);
      if (then)
        then(message);
    } else if (message.method === 'Fetch.requestPaused') {
      try {
        paused(message.params);
      } catch (e) {
        send('Fetch.continueRequest', {requestId: message.params.requestId});
      }
    }
  };
  let buffer = '';
  let wanted = 0;
  DevToolsAPI.dispatchMessage = dispatch;
  DevToolsAPI.dispatchMessageChunk = (chunk, size) => {
    if (size) {
      buffer = chunk;
      wanted = size;
    } else {
      buffer += chunk;
    }
    if (buffer.length >= wanted) {
      const whole = buffer;
      buffer = '';
      wanted = 0;
      dispatch(whole);
    }
  };
  window.tessalineTake = () => last ? [last.url, last.body] : null;
  const web = scheme => ({urlPattern: scheme + '://*', resourceType: 'Document',
                          requestStage: 'Response'});
  send('Page.getFrameTree', {}, tree => {
    mainFrame = tree.result ? tree.result.frameTree.frame.id : '';
    if (!mainFrame)
      return console.log(failed);
    send('Fetch.enable', {patterns: [web('http'), web('https')]},
         answer => console.log(answer.result ? started : failed));
  });
})
)JS";

// The program's resident size in bytes; 0 when it cannot be read.
qint64 residentBytes()
{
    // The first two fields of statm are the total and resident sizes in pages: 25600 resident
    // pages of 4096 bytes give 104857600 bytes. Both must parse, or the result is 0, which
    // checkHold takes as unknown and not as shrinkage.
    std::FILE *file = std::fopen("/proc/self/statm", "re");
    if (file == nullptr)
        return 0;
    long long total = 0;
    long long resident = 0;
    const bool read = std::fscanf(file, "%lld %lld", &total, &resident) == 2;
    std::fclose(file);
    return read ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

bool isFrontendAddress(const QUrl &address)
{
    return address.scheme() == QLatin1String("devtools");
}

} // namespace

// The session's page: it shows the engine's frontend document alone, whose own scripts never
// load (TapRequestFilter), so nothing but the tap's script runs beside the session.
class TapPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void(const QString &message)> consoleMessage;

protected:
    bool acceptNavigationRequest(const QUrl &address, NavigationType, bool mainFrame) override
    {
        // Frames inside the frontend are refused along with any address of another scheme, so the
        // session's page cannot be led to web content.
        return mainFrame && isFrontendAddress(address);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (consoleMessage)
            consoleMessage(message);
    }
};

// Lets through a main frame request for a devtools address and blocks the rest, including the
// scripts that the frontend document itself names. That leaves DevToolsAPI for the tap's script to
// fill in.
class TapRequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
            !isFrontendAddress(info.requestUrl()))
            info.block(true);
    }
};

PageSourceTap::PageSourceTap(QWebEngineProfile *profile, QWebEnginePage *inspected)
    : m_profile(profile), m_inspected(inspected), m_filter(std::make_unique<TapRequestFilter>())
{
    // The limits are looked at only on these ticks, so a hold can outlast its limit by about one
    // interval.
    m_holdCheck.setInterval(kHoldCheckMilliseconds);
    connect(&m_holdCheck, &QTimer::timeout, this, &PageSourceTap::checkHold);
    startSession();
}

PageSourceTap::~PageSourceTap()
{
    endSession();
}

void PageSourceTap::startSession()
{
    m_state = State::Starting;
    // Drawn before the page exists, since the console hook compares against them and
    // frontendLoaded later hands the same four to the script.
    m_tokens = Tokens{randomName("tessaline-tap-on-"), randomName("tessaline-tap-failed-"),
                      randomName("tessaline-tap-holds-"), randomName("tessaline-tap-let-go-")};
    m_page = new TapPage(m_profile);
    // The filter and the console hook must be in place before setDevToolsPage below, which is what
    // starts the frontend's load.
    m_page->setUrlRequestInterceptor(m_filter.get());
    const Tokens tokens = m_tokens;
    m_page->consoleMessage = [this, tokens](const QString &message) {
        // Handled from the event loop: the page must not go inside its own call.
        if (message == tokens.started || message == tokens.failed) {
            const State state = message == tokens.started ? State::Taking : State::Failed;
            QTimer::singleShot(0, this, [this, state] { settle(state); });
        } else if (message.startsWith(tokens.holding + QLatin1Char(' '))) {
            // The message is the token, one space and the address: a holding token has 20
            // characters of prefix and 32 digits, so the address starts at index 53.
            const QUrl address(message.mid(tokens.holding.size() + 1));
            QTimer::singleShot(0, this, [this, address] { holdChanged(true, address); });
        } else if (message == tokens.letGo) {
            QTimer::singleShot(0, this, [this] { holdChanged(false, QUrl()); });
        }
    };
    connect(m_page, &QWebEnginePage::loadFinished, this, &PageSourceTap::frontendLoaded,
            Qt::QueuedConnection);
    // A session whose script is gone would hold every document back for good: it ends.
    connect(
        m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { settle(State::Failed); },
        Qt::QueuedConnection);
    // Checking the state first makes this timer harmless to a session that started in time, as
    // settle would otherwise accept a change from Taking to Failed.
    QTimer::singleShot(kStartLimitMilliseconds, this, [this] {
        if (m_state == State::Starting)
            settle(State::Failed);
    });
    m_inspected->setDevToolsPage(m_page);
}

// Runs on failure and on destruction, and may run twice: the exchange leaves m_page null, so the
// second call finds nothing to detach or delete. Calls already queued for holdChanged see that
// null and return.
void PageSourceTap::endSession()
{
    m_holdCheck.stop();
    m_holds = 0;
    // Ending the session lets every document it holds go on as it comes.
    if (m_inspected != nullptr && m_page != nullptr && m_inspected->devToolsPage() == m_page)
        m_inspected->setDevToolsPage(nullptr);
    delete std::exchange(m_page, nullptr);
}

void PageSourceTap::frontendLoaded(bool ok)
{
    // A load that finishes after the session settled must not put the script in, whether the
    // session failed or already runs it.
    if (m_state != State::Starting || m_page == nullptr)
        return;
    if (!ok) {
        settle(State::Failed);
        return;
    }
    // Plain quotes are enough here because the tokens consist of letters, hyphens and hexadecimal
    // digits, with nothing to escape.
    const auto quoted = [](const QString &text) {
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    };
    // kTapScript is a function in parentheses, so appending the arguments calls it at once: the
    // four tokens in the order of its parameters, then 67108864 for maxBytes.
    const QString script =
        QLatin1String(kTapScript) + QLatin1Char('(') +
        QStringList{quoted(m_tokens.started), quoted(m_tokens.failed), quoted(m_tokens.holding),
                    quoted(m_tokens.letGo), QString::number(kMaxBytes)}
            .join(QLatin1String(", ")) +
        QLatin1Char(')');
    m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void PageSourceTap::settle(State state)
{
    // Starting settles either way; a session on may still fail; a failed one stays so.
    if (m_state != State::Starting && !(m_state == State::Taking && state == State::Failed))
        return;
    // The state is set, and a failed session ended, before the callbacks run, so they see the
    // final answer from isTaking. Taking the list out first means each one runs once.
    m_state = state;
    if (state == State::Failed)
        endSession();
    for (std::function<void()> &then : std::exchange(m_waiting, {}))
        then();
}

void PageSourceTap::holdChanged(bool holding, const QUrl &address)
{
    if (m_page == nullptr)
        return;
    // Clamped because checkHold sets the count to 0 while the script may still log that the
    // document was let go; that late message would otherwise make it -1 and hide the next hold.
    m_holds = std::max(0, m_holds + (holding ? 1 : -1));
    if (holding)
        m_heldAddress = address;
    if (m_holds == 0) {
        m_holdCheck.stop();
    } else if (holding && m_holds == 1) {
        // Started only when the count goes from 0 to 1. With holds beginning at 0 and 4000 ms that
        // overlap, the limit of 10000 ms still counts from the first.
        m_holdClock.start();
        m_residentAtHold = residentBytes();
        m_holdCheck.start();
    }
}

void PageSourceTap::checkHold()
{
    if (m_page == nullptr)
        return;
    const qint64 resident = residentBytes();
    // Either limit alone ends the hold. An unreadable size skips the growth test and leaves only
    // the time limit.
    if (!m_holdClock.hasExpired(holdLimitMilliseconds) &&
        (resident == 0 || resident - m_residentAtHold <= kHoldGrowthLimit))
        return;
    // Stopping the load is what ends the read (and frees what it took); the page then comes
    // again as it comes, and its source is the engine's save.
    m_holdCheck.stop();
    m_holds = 0;
    // Copied because another hold may replace m_heldAddress before the script answers.
    const QUrl address = m_heldAddress;
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{address.toString(QUrl::FullyEncoded)})
                              .toJson(QJsonDocument::Compact));
    const QPointer<PageSourceTap> self(this);
    // The reload waits for this call's answer: loaded earlier, the document could arrive before
    // its address is in the unheld set and be held back again. The script removes the address on
    // first use, so later loads are held as usual.
    m_page->runJavaScript(QStringLiteral("tessalineUnhold(%1[0])").arg(quoted),
                          QWebEngineScript::MainWorld, [self, address](const QVariant &) {
                              if (self == nullptr || self->m_inspected == nullptr)
                                  return;
                              self->m_inspected->triggerAction(QWebEnginePage::Stop);
                              self->m_inspected->load(address);
                          });
}

int PageSourceTap::setHoldLimit(int milliseconds)
{
    // The limit is shared by all taps and read at each check, so a change also applies to a hold
    // already under way.
    return std::exchange(holdLimitMilliseconds, milliseconds);
}

void PageSourceTap::whenSettled(std::function<void()> then)
{
    // Stored callbacks run in the order they were added; those still stored when the tap is
    // destroyed are dropped without being called.
    if (m_state == State::Starting)
        m_waiting.push_back(std::move(then));
    else
        then();
}

void PageSourceTap::take(const QUrl &address, std::function<void(std::optional<QByteArray>)> done)
{
    if (!isTaking() || m_page == nullptr) {
        // Even this immediate refusal goes through the event loop, so done never runs inside take.
        // With the tap as context, it is not called once the tap is gone.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    const QPointer<PageSourceTap> self(this);
    m_page->runJavaScript(QStringLiteral("tessalineTake()"), QWebEngineScript::MainWorld,
                          [self, address, done = std::move(done)](const QVariant &result) {
                              if (self == nullptr)
                                  return;
                              const QVariantList taken = result.toList();
                              if (taken.size() != 2 ||
                                  QUrl(taken.at(0).toString()).adjusted(QUrl::RemoveFragment) !=
                                      address.adjusted(QUrl::RemoveFragment)) {
                                  done(std::nullopt);
                                  return;
                              }
                              done(QByteArray::fromBase64(taken.at(1).toString().toLatin1()));
                          });
}
