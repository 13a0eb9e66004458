#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <deque>
#include <functional>
#include <memory>

#include <sys/stat.h>

// Local pages are shown under a scheme of our own instead of file:, its paths the file
// system's. The engine lets a file: page read every file the user can read, or, told not to,
// load none of its images; under this scheme each document has an origin of its own that
// reaches no other address, while what it names as its images, style sheets, scripts and frames
// loads from disk. The preview's text is served from memory at its document's own address, so
// that nothing is ever written beside the document.
//
// What a page shows or runs must be the page's to show and never to read back, in whatever
// request mode the page asks for it. This engine has one loader whose answers a page cannot
// read, file:'s for a request in no-CORS mode, but it answers a CORS-mode request of a page
// that may load local files as the page's own; and it answers every request for a scheme of
// ours as the page's own, except that a scheme without CORS refuses a CORS-mode request of
// another origin. So what a page shows goes through tessaline-file:, which refuses every
// CORS-mode request, and a no-CORS one is sent on to file: with a pass the guard lets through
// once. A request the page makes for file: itself goes the same way. Fonts, which are asked for
// in CORS mode and give a page nothing of their bytes, load from file: or here when named as
// fonts.
//
// The file a request is judged by is the file opened: an address whose path holds an escaped
// slash is refused (its decoded path would climb out of a linked folder that its text stays
// in), so a path names one file, which is held once and read through that hold.
//
// A document's origin stands for the file it shows, never for its path's text: its host is
// given to the file first held at the path (its device and inode), and a document at that host
// is served only while the path still leads to that file. A name turned meanwhile to another
// file gives another host, so a page that framed the name before reads nothing of the new
// file. A path through /proc (a process's open files) names no document.

inline constexpr char kLocalFileScheme[] = "tessaline-local";
// What local pages show or run (images, style sheets, scripts, media) is asked for here: an
// origin that is no page's and takes no CORS-mode request.
inline constexpr char kShownFileScheme[] = "tessaline-file";

// Runs as a request with a pass is let reach file:, before the engine opens the file; tests
// change names there. None: nothing runs.
void setPassTakenHook(std::function<void(const QUrl &address)> hook);

// Makes the schemes known to the engine; before its first profile is made. Once.
void registerLocalFileScheme();
// The other way to LocalFileGuard::documentAddress: tessaline-local://<any host>/a/b.html (or
// tessaline-file:) becomes file:///a/b.html.
QUrl fromLocalFileScheme(const QUrl &url);

class LocalFileGuard;
class PinnedFile;

// Answers both schemes' requests: at a page's own address the page text set for its path, else
// the regular file there; what a page shows goes on to file: with a pass of the guard.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    explicit LocalFileScheme(LocalFileGuard &guard) : m_guard(guard) {}

    void requestStarted(QWebEngineUrlRequestJob *job) override;
    // The text a request for path gets in place of the file; an empty path: none any more.
    void setPage(const QString &path, const QByteArray &bytes, const QByteArray &mimeType);
    // What a request for address (of kLocalFileScheme) gets: the text set for its path, or the
    // bytes of the regular file there while it is the file its host stands for; false when
    // there are none.
    [[nodiscard]] bool read(const QUrl &address, QByteArray &bytes) const;

private:
    bool hasPage(const QString &path) const;
    // A copy of the held script file (realPath: where it lies) in a folder of the engine's own,
    // named as a script of its kind; false when it could not be made.
    bool copyScript(const PinnedFile &file, const QString &realPath, QString &copy);

    LocalFileGuard &m_guard;
    std::unique_ptr<QTemporaryDir> m_scripts; // made with the first copy; goes with its copies
    std::deque<QString> m_copies;             // oldest first, to bound them
    QString m_path; // "." and ".." resolved; empty: no text set
    QByteArray m_bytes;
    QByteArray m_mimeType;
};

// Keeps web pages away from local files: only the scheme's own pages and the loads the
// program asks for reach the schemes (file: is out of a web page's reach in the same way). Gives
// each document of the scheme a host no other document has, its frames too, so nothing one
// stores is another's to see (and the profile goes with the run), has what its pages show or run
// come through tessaline-file:, and lets a request reach file: only with a pass (see above) or as
// a font, while every other way to a file's bytes (requests, fetches, workers) is closed. Of the
// files a pass lets through, only those named as scripts run.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // file:///a/b.html?q#f becomes tessaline-local://<its host>/a/b.html?q#f; any other address
    // stays.
    QUrl documentAddress(const QUrl &url);
    // The file: address of path with a pass for one request; realPath: where the file held
    // there lies, which the request is judged by.
    // script: path is a copy of a script file judged, the only file a pass lets run.
    QUrl passToFile(const QString &path, const QString &realPath, bool script = false);
    // Whether host is the host of the file of that status (its device and inode).
    bool hostShows(const QString &host, const struct stat &status);

private:
    // The host of the document at path: the file held there has one of its own, the same each
    // time in this run, whatever name leads to it; a path that holds no file has one for the
    // text set for it.
    QString hostOf(const QString &path);
    // Whether the address carries a pass given for it, and then the real path given with it;
    // the pass is spent.
    bool takePass(const QUrl &address, QString &realPath, bool &script);

    struct Pass
    {
        QString path;     // of the file: address it is for
        QString realPath; // where the file there lay when the pass was given
        bool script = false;
    };

    // What a host stands for.
    struct Document
    {
        bool isFile = false; // else a path that held no file: it shows no file
        dev_t device = 0;
        ino_t inode = 0;
    };

    QMutex m_lock;                       // the engine may ask from more than one thread
    QHash<QString, QString> m_hosts;     // the file ("f<device>:<inode>") or path -> host
    QHash<QString, Document> m_documents; // host -> what it stands for
    QHash<QString, Pass> m_passes;   // pass -> what it is for
    std::deque<QString> m_passOrder; // oldest first, to bound those never used
};
