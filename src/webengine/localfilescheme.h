#pragma once

#include "webengine/judgedfile.h"
#include "webengine/shownfileholds.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <deque>
#include <memory>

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
// the page's own, but its file: answers to no-CORS requests of our pages are another origin's,
// opaque to the page: so what a page shows or runs is the file judged for it, held open and
// reached at a file: address through /proc (ShownFileHolds). The engine would answer a
// CORS-mode request there as readable, so every such load first goes to tessaline-file:, where
// the engine refuses CORS-mode requests before they reach us (a font, always asked for in CORS
// mode, goes to tessaline-font:), and only there is the file judged and held. No port is opened
// and nothing else of the editor's is there for another program to reach.
//
// An address whose path holds an escaped slash is refused (its decoded path would climb out
// of a linked folder that its text stays in), so a path names one file. The editor reads what
// serves as a document in pieces as the engine asks, and never more than kMostServedBytes of a
// file, nor more than the file held when it was judged.
//
// A document's origin stands for the file it shows, never for its path's text: its host is
// given to the file first held at the path (its device, inode and birth), and a document at
// that host is served only while the path still leads to that file. A name turned meanwhile to
// another file gives another host, so a page that framed the name before reads nothing of the
// new file. A path through /proc (a process's open files) names no document.

inline constexpr char kLocalFileScheme[] = "tessaline-local";
// What local pages show or run (images, style sheets, scripts, media) goes here to be judged
// and held: an origin that is no page's and takes no CORS-mode request.
inline constexpr char kShownFileScheme[] = "tessaline-file";
// A font goes here to be judged: it is asked for in CORS mode, and drawn, never handed over.
inline constexpr char kShownFontScheme[] = "tessaline-font";

// Makes the schemes known to the engine; before its first profile is made. Once.
void registerLocalFileScheme();
// The other way to LocalFileGuard::documentAddress: tessaline-local://<any host>/a/b.html
// becomes file:///a/b.html.
QUrl fromLocalFileScheme(const QUrl &url);

class LocalFileGuard;

// Answers the schemes' requests: at the preview's own address the text set for it, else the
// regular file there while it is the file its host stands for; what a page shows or runs is
// judged and held, and the engine sent on to it.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    explicit LocalFileScheme(LocalFileGuard &guard);
    ~LocalFileScheme() override;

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
    // Has the files of the requests that wait judged and held, while few enough are held.
    void judgeWaiting();

    LocalFileGuard &m_guard;
    std::deque<QPointer<QWebEngineUrlRequestJob>> m_waiting; // oldest first; null: gone
    size_t m_judging = 0;                                    // files being judged
    // Files are judged off the engine's thread (a folder on the way may be slow to answer);
    // those under way are waited for on the way out, those not begun dropped.
    QThreadPool m_judges;
    QByteArray m_bytes;
    QByteArray m_mimeType;
};

// Keeps web pages away from local files: only the scheme's own pages and the loads the
// program asks for reach the scheme (file: is out of a web page's reach in the same way). Gives
// each document of the scheme a host no other document has, its frames too, so nothing one
// stores is another's to see (and the profile goes with the run), and has what its pages show
// or run come from the file judged for that request, while every other way to a file's bytes
// (requests, fetches, workers) is closed.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    // The links to files held go into a folder of their own in folder (see ShownFileHolds).
    explicit LocalFileGuard(const QString &folder);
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
    ShownFileHolds &shownFiles() { return m_shownFiles; }
    // The page's main frame shows address now: what was held for another document goes.
    void pageShown(const QUrl &address);
    // The method of the last document a page's main frame asked for (the answer to a form is
    // never asked for again). The engine has one page.
    QByteArray documentMethod();

private:
    // A file given a host, held (O_PATH) so that no other file takes its inode meanwhile.
    struct HeldDocument
    {
        QString key;
        int fd = -1;
    };

    ShownFileHolds m_shownFiles;
    QMutex m_lock;                       // the engine may ask from more than one thread
    QString m_pagePath;                  // "." and ".." resolved
    QHash<QString, QString> m_hosts;     // the file (its identity) or "p" and a path -> host
    QHash<QString, QString> m_documents; // host -> the file's identity; empty: no file
    std::deque<HeldDocument> m_held;     // oldest first
    int m_madeHosts = 0;
    QByteArray m_documentMethod = "GET";
};
