#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebEnginePage;
class QWebEngineProfile;
class TapPage;
class TapRequestFilter;

// The bytes of each web document the engine loads into a page's main frame, as its server sent
// them, taken from the engine's own load: a page that forbids storing (or one whose GET does
// something) is never fetched again for its source. An inspector session held inside the program
// (no port, nothing another user can reach) holds each such document back until its body is
// read, then lets it go on as it came. A document of a type not shown as text, one saying it is
// longer than kMaxBytes, a download and the answer to a form are let go untouched. One whose
// body takes too long or grows the program too much (a page that never ends) is loaded once
// more without being held back.
class PageSourceTap : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // How long a document may be held back (tests shorten it); gives the limit it replaced.
    static int setHoldLimit(int milliseconds);

    // inspected: the page whose documents are taken; both outlive the tap.
    PageSourceTap(QWebEngineProfile *profile, QWebEnginePage *inspected);
    ~PageSourceTap() override;

    // Whether documents are taken from now on: false until the session has started, and again
    // once it failed.
    bool isTaking() const { return m_state == State::Taking; }
    // Whether the session has started or never will.
    bool isSettled() const { return m_state != State::Starting; }
    // Calls then once the session has started or could not start; at once when either is so.
    void whenSettled(std::function<void()> then);
    // The bytes of the last document the main frame got, when it was the one at address (its
    // fragment aside); none for another, or for one the engine had without a load of its own
    // (a page kept from an earlier visit). Called back from the event loop.
    void take(const QUrl &address, std::function<void(std::optional<QByteArray>)> done);

private:
    enum class State { Starting, Taking, Failed };
    // What the script logs, names no page knows: the session is on, or could not start; a
    // document is held back, or let go.
    struct Tokens
    {
        QString started;
        QString failed;
        QString holding;
        QString letGo;
    };
    void startSession();
    void endSession();
    // The session's frontend page has loaded: the script that answers the engine goes in.
    void frontendLoaded(bool ok);
    void settle(State state);
    void holdChanged(bool holding, const QUrl &address);
    // Ends a hold that lasted too long or grew the program too much.
    void checkHold();

    QWebEngineProfile *m_profile;
    QPointer<QWebEnginePage> m_inspected;
    std::unique_ptr<TapRequestFilter> m_filter; // outlives the page
    TapPage *m_page = nullptr;                  // owned; the session's, none once it failed
    State m_state = State::Starting;
    Tokens m_tokens;
    std::vector<std::function<void()>> m_waiting;
    int m_holds = 0; // documents held back now
    QTimer m_holdCheck;
    QElapsedTimer m_holdClock;   // since the first of them was held
    qint64 m_residentAtHold = 0; // the program's size then
    QUrl m_heldAddress;          // of the last document held
};
