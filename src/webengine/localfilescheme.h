#pragma once

#include "webengine/judgedfile.h"
#include "webengine/shownfileserver.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class ShownFileServer;

// Local pages are shown under a scheme of our own instead of file:, its paths the file
// system's. The engine lets a file: page read every file the user can read, or, told not to,
// load none of its images; under this scheme each document has an origin of its own that
// reaches no other address, while what it names as its images, style sheets, scripts, media
// and fonts loads from disk. The preview's text is served from memory at an origin of its own
// that no file has, so that nothing is ever written beside the document and the text reaches
// no file by any name.
//
// What a page shows or runs must be the page's to show and never to read back, in whatever
// request mode the page asks for it. The engine answers every request for a scheme of ours as
// the page's own, but another site's answer to a no-CORS request is opaque to the page: so
// what a page shows or runs is served by the editor's own server on 127.0.0.1
// (ShownFileServer), at an address given to that one request, which answers a CORS-mode
// request with nothing but a font. The file a request is served is judged as its request comes
// and read through the descriptor opened then, never by its name again. The engine fails the
// network requests it has past some thousand outstanding, so all but fonts first wait at
// tessaline-file: (which refuses a CORS-mode request) until few enough passes are out.
//
// An address whose path holds an escaped slash is refused (its decoded path would climb out
// of a linked folder that its text stays in), so a path names one file. The editor reads what
// it serves in pieces as the engine asks, and never more than kMostServedBytes of a file, nor
// more than the file held when it was judged.
//
// A document's origin stands for the file it shows, never for its path's text: its host is
// given to the file first held at the path (its device, inode and birth), and a document at
// that host is served only while the path still leads to that file. A name turned meanwhile to
// another file gives another host, so a page that framed the name before reads nothing of the
// new file. A path through /proc (a process's open files) names no document.

inline constexpr char kLocalFileScheme[] = "tessaline-local";
// What local pages show or run (images, style sheets, scripts, media) waits here for a pass of
// the server: an origin that is no page's and takes no CORS-mode request.
inline constexpr char kShownFileScheme[] = "tessaline-file";

// Makes the scheme known to the engine; before its first profile is made. Once.
void registerLocalFileScheme();
// The other way to LocalFileGuard::documentAddress: tessaline-local://<any host>/a/b.html
// becomes file:///a/b.html.
QUrl fromLocalFileScheme(const QUrl &url);

class LocalFileGuard;

// Answers the scheme's requests: at the preview's own address the text set for it, else the
// regular file there while it is the file its host stands for.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    explicit LocalFileScheme(LocalFileGuard &guard);

    void requestStarted(QWebEngineUrlRequestJob *job) override;
    // The text shown in place of the file at path, at an origin of its own; an empty path: none
    // any more.
    void setPage(const QString &path, const QByteArray &bytes, const QByteArray &mimeType);
    // What a request for address (of kLocalFileScheme) gets: the text set for it, or the bytes
    // of the regular file there while it is the file its host stands for; false when there are
    // none, or more than kMostServedBytes.
    [[nodiscard]] bool read(const QUrl &address, QByteArray &bytes) const;

private:
    bool isPage(const QUrl &address) const;
    // Opens the regular file at address (of kLocalFileScheme) while it is the file its host
    // stands for and not too long.
    Refusal openDocument(const QUrl &address, JudgedFile &file) const;
    // Sends requests that wait on to their passes while few enough passes are out.
    void sendWaiting();

    LocalFileGuard &m_guard;
    std::deque<QPointer<QWebEngineUrlRequestJob>> m_waiting; // oldest first; null: gone
    QTimer m_turns;
    QByteArray m_bytes;
    QByteArray m_mimeType;
};

// Keeps web pages away from local files: only the scheme's own pages and the loads the
// program asks for reach the scheme (file: is out of a web page's reach in the same way). Gives
// each document of the scheme a host no other document has, its frames too, so nothing one
// stores is another's to see (and the profile goes with the run), and has what its pages show
// or run come from its server through a pass for that one request, while every other way to a
// file's bytes (requests, fetches, workers) is closed.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    LocalFileGuard();
    ~LocalFileGuard() override;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // file:///a/b.html?q#f becomes tessaline-local://<its host>/a/b.html?q#f; any other address
    // stays.
    QUrl documentAddress(const QUrl &url);
    // Whether host is the host of the file held at fd.
    bool hostShows(const QString &host, int fd);
    // The path whose document is the preview's text (see LocalFileScheme::setPage); empty: none.
    void setPagePath(const QString &path);
    QString pagePath();
    // The host of the document at path: the file held there has one of its own, the same each
    // time in this run, whatever name leads to it; the preview's text, and a path that holds no
    // file, have one of their own.
    QString hostOf(const QString &path);
    // An address at which the file at encodedPath is served once, as kind, while few enough
    // passes are out and (unless the request waited its turn) no request waits; full: not now.
    // Empty when none can be given.
    QUrl passIfRoom(const QString &encodedPath, ShownKind kind, bool waited, bool &full);
    // How many requests wait their turn at the hop.
    void setWaiting(size_t waiting);

private:
    // A file given a host, held (O_PATH) so that no other file takes its inode meanwhile.
    struct HeldDocument
    {
        QString key;
        int fd = -1;
    };

    std::unique_ptr<ShownFileServer> m_server;
    QMutex m_lock;                       // the engine may ask from more than one thread
    QString m_pagePath;                  // "." and ".." resolved
    QHash<QString, QString> m_hosts;     // the file (its identity) or "p" and a path -> host
    QHash<QString, QString> m_documents; // host -> the file's identity; empty: no file
    std::deque<HeldDocument> m_held;     // oldest first
    struct PassOut
    {
        QUrl address;
        ShownKind kind = ShownKind::Shown;
        qint64 given = 0; // ms since m_sinceStart
    };
    std::vector<PassOut> m_out; // passes out, not yet spent
    size_t m_waiting = 0;       // requests waiting their turn
    QElapsedTimer m_sinceStart;
    int m_madeHosts = 0;
};
