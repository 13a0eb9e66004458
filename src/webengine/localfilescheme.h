#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

// Local pages are shown under a scheme of our own instead of file:, its paths the file
// system's. The engine lets a file: page read every file the user can read, or, told not to,
// load none of its images; under this scheme each document has an origin of its own that
// reaches no other address, while what it names as its images, style sheets, scripts and frames
// loads from disk. The preview's text is served from memory at its document's own address, so
// that nothing is ever written beside the document.

inline constexpr char kLocalFileScheme[] = "tessaline-local";

// Makes the scheme known to the engine; before its first profile is made. Once.
void registerLocalFileScheme();
// file:///a/b.html?q#f becomes tessaline-local://local/a/b.html?q#f (the guard gives the
// document its own host); any other address stays.
QUrl toLocalFileScheme(const QUrl &url);
// The other way: tessaline-local://<any host>/a/b.html becomes file:///a/b.html.
QUrl fromLocalFileScheme(const QUrl &url);

// Answers the scheme's requests: the page text set for a path, else the regular file there.
class LocalFileScheme : public QWebEngineUrlSchemeHandler
{
public:
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    // The text a request for path gets in place of the file; an empty path: none any more.
    void setPage(const QString &path, const QByteArray &bytes, const QByteArray &mimeType);
    // What a request for path gets: the text set for it, or the bytes of the regular file
    // there; false when there are none.
    [[nodiscard]] bool read(const QString &path, QByteArray &bytes) const;

private:
    bool hasPage(const QString &path) const;

    QString m_path; // "." and ".." resolved; empty: no text set
    QByteArray m_bytes;
    QByteArray m_mimeType;
};

// Keeps web pages away from local files: only the scheme's own pages and the loads the
// program asks for reach the scheme (file: is out of a web page's reach in the same way). Gives
// each document of the scheme a host of its own, and has what its pages show or run come from
// file:, which the engine takes as another origin's, while every other way to a file's bytes
// (requests, fetches, workers) is closed.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QSet<QString> m_freshHosts; // given to a document's load, not yet taken
    quint64 m_documents = 0;
};
