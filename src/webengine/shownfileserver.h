#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>

class QThread;
class ShownFileConnections;

// What a pass lets a page's engine load, judged as the file is served.
enum class ShownKind {
    Shown,  // an image, a style sheet, a sound or video: any regular file
    Script, // run: only a file named as a script
    Font,   // drawn: only a file named as a font; its answer names the document's origin
};

// Serves the files local pages show or run over HTTP, on 127.0.0.1 only, each through a pass
// the guard gives to one request of the engine: its answer to a page of ours is another site's
// (a canvas gets no pixels of an image, a script's errors say nothing, a CORS-mode request gets
// nothing but a font's). A pass names a path; as the request comes, the file there is judged
// (pinned without being followed into a pipe or device, regular, not through /proc, named as
// its kind asks, not longer than kMostServedBytes) and served from the descriptor opened then,
// never more than its length at that moment, and closed with the answer. Nothing is held
// between a pass and its request. A pass is spent by its first request; nothing but a GET of a
// live pass is answered, on a thread of the server's own.
class ShownFileServer
{
public:
    ShownFileServer();
    ~ShownFileServer();
    ShownFileServer(const ShownFileServer &) = delete;
    ShownFileServer &operator=(const ShownFileServer &) = delete;

    // The address at which the file at path (its address's path, fully encoded) is served
    // once, as kind, to a document of origin (for a font); empty when the server is not
    // listening.
    QUrl pass(const QString &encodedPath, ShownKind kind, const QString &origin = QString());
    // Whether the address is this server's.
    bool serves(const QUrl &address) const;
    // For an address of this server: whether it carries a pass not yet spent, given for kind;
    // and the path of the file it names after its pass (fully encoded; empty when it has none).
    bool isLivePass(const QUrl &address, ShownKind kind);
    static QString pathOf(const QUrl &address);

    struct Pass
    {
        QString path; // decoded
        ShownKind kind = ShownKind::Shown;
        QString origin;
    };
    // Spends the pass; false when there is none such (never given, or spent).
    bool takePass(const QByteArray &pass, Pass &taken);

private:
    QMutex m_lock; // passes are given on the engine's threads and spent on the server's
    QHash<QByteArray, Pass> m_passes;
    std::deque<QByteArray> m_passOrder; // oldest first, to bound those never used
    quint16 m_port = 0;
    std::unique_ptr<QThread> m_thread;
    ShownFileConnections *m_connections = nullptr; // lives on m_thread; deleted with it
};
