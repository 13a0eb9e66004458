#pragma once

#include "webengine/judgedfile.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <deque>
#include <functional>

// Local pages are shown under a scheme of our own instead of file:, its paths the file
// system's. The engine lets a file: page read every file the user can read, or, told not to,
// load none of its images; under this scheme each document has an origin of its own that
// reaches no other address, while what it names as its images, style sheets, scripts and frames
// loads from disk. The preview's text is served from memory at an origin of its own that no
// file has, so that nothing is ever written beside the document and the text reaches no file
// by any name.
//
// What a page shows or runs must be the page's to show and never to read back, in whatever
// request mode the page asks for it. This engine has one loader whose answers a page cannot
// read, file:'s for a request in no-CORS mode, but it answers a CORS-mode request of a page
// that may load local files as the page's own; and it answers every request for a scheme of
// ours as the page's own, except that a scheme without CORS refuses a CORS-mode request of
// another origin. So what a page shows goes through tessaline-file:, which refuses every
// CORS-mode request, and a no-CORS one is sent on to file: with a pass the guard lets through
// once. A request the page makes for file: itself goes the same way. Fonts, which are asked for
// in CORS mode and give a page nothing of their bytes, load from file: when named as fonts.
//
// The file a request is judged by is the file opened: an address whose path holds an escaped
// slash is refused (its decoded path would climb out of a linked folder that its text stays
// in), so a path names one file, which is held once and read through that hold. The editor
// reads what it serves in pieces as the engine asks, and serves no file of more than
// kMostServedBytes.
//
// A document's origin stands for the file it shows, never for its path's text: its host is
// given to the file first held at the path (its device, inode and, where kept, birth; the file
// is held while it has its host, so its inode goes to no other file meanwhile), and a document at
// that host is served only while the path still leads to that file. A name turned meanwhile to
// another file gives another host, so a page that framed the name before reads nothing of the
// new file. A path through /proc (a process's open files) names no document.

inline constexpr char kLocalFileScheme[] = "tessaline-local";
// What local pages show or run (images, style sheets, scripts, media) is asked for here: an
// origin that is no page's and takes no CORS-mode request.
inline constexpr char kShownFileScheme[] = "tessaline-file";
// Makes the schemes known to the engine; before its first profile is made. Once.
void registerLocalFileScheme();
// The other way to LocalFileGuard::documentAddress: tessaline-local://<any host>/a/b.html (or
// tessaline-file:) becomes file:///a/b.html.
QUrl fromLocalFileScheme(const QUrl &url);

class LocalFileGuard;

// Answers both schemes' requests: at the preview's own address the text set for it, else the
// regular file there; what a page shows goes on to file: with a pass of the guard, a script
// (only a file named as one) through the descriptor opened as it was judged.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    explicit LocalFileScheme(LocalFileGuard &guard) : m_guard(guard) {}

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

    LocalFileGuard &m_guard;
    QByteArray m_bytes;
    QByteArray m_mimeType;
};

// Keeps web pages away from local files: only the scheme's own pages and the loads the
// program asks for reach the schemes (file: is out of a web page's reach in the same way). Gives
// each document of the scheme a host no other document has, its frames too, so nothing one
// stores is another's to see (and the profile goes with the run), has what its pages show or run
// come through tessaline-file:, and lets a request reach file: only with a pass (see above) or as
// a font, while every other way to a file's bytes (requests, fetches, workers) is closed.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    ~LocalFileGuard() override;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // file:///a/b.html?q#f becomes tessaline-local://<its host>/a/b.html?q#f; any other address
    // stays.
    QUrl documentAddress(const QUrl &url);
    // The file: address of path with a pass for one request (script: one for a script).
    QUrl passToFile(const QString &path, bool script = false);
    // The file: address of the script file open at fd (which the guard takes) with a pass: file:
    // opens the descriptor, held until the page after the one loading now starts; empty when
    // too many are held.
    QUrl passToScript(int fd);
    // Whether host is the host of the file held at fd.
    bool hostShows(const QString &host, int fd);
    // The path whose document is the preview's text (see LocalFileScheme::setPage); empty: none.
    void setPagePath(const QString &path);
    QString pagePath();
    // The host of the document at path: the file held there has one of its own, the same each
    // time in this run, whatever name leads to it; the preview's text, and a path that holds no
    // file, have one of their own.
    QString hostOf(const QString &path);

private:
    // Whether the address carries a pass given for it, and whether for a script; the pass is
    // spent.
    bool takePass(const QUrl &address, bool &script);
    // A page starts loading: the scripts held for the pages before the one it replaces go.
    void releaseScripts();

    struct Pass
    {
        QString path; // of the file: address it is for
        bool script = false;
    };
    struct HeldScript
    {
        int fd = -1;
        int page = 0; // the count of pages when it was held
    };
    // A file given a host, held (O_PATH) so that no other file takes its inode meanwhile.
    struct HeldDocument
    {
        QString key;
        int fd = -1;
    };

    QMutex m_lock;                       // the engine may ask from more than one thread
    QString m_pagePath;                  // "." and ".." resolved
    QHash<QString, QString> m_hosts;     // the file (its identity) or "p" and a path -> host
    QHash<QString, QString> m_documents; // host -> the file's identity; empty: no file
    QHash<QString, Pass> m_passes;       // pass -> what it is for
    std::deque<QString> m_passOrder;     // oldest first, to bound those never used
    std::deque<HeldScript> m_scripts;    // oldest first
    std::deque<HeldDocument> m_held;     // oldest first
    int m_madeHosts = 0;
    int m_pages = 0;                     // main-frame loads so far
};
