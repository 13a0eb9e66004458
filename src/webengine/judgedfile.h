#pragma once

#include <QIODevice>
#include <QString>
#include <QUrl>

#include <functional>

#include <sys/stat.h>

class PinnedFile;

// The most bytes of a file the editor serves to a page (a document, a frame, a script, an
// image).
inline constexpr qint64 kMostServedBytes = qint64(256) << 20;

// Runs as a file a page named is judged, before a byte of it is read, on the thread judging it;
// tests change names there.
// None: nothing runs.
void setFileJudgedHook(std::function<void(const QUrl &address)> hook);
// Runs the hook (if any) for the file at address, judged now.
void runFileJudgedHook(const QUrl &address);

// Why a file a page named is not served.
enum class Refusal { None, NotFound, Denied };

// What accept is told of the file held at a path: the hold and where the file really lies.
using FileAcceptance = std::function<bool(const PinnedFile &held, const QString &realPath)>;

// Judges the file at path as JudgedFile::open does and opens it for reading: the descriptor
// (the caller's to close) and the file's status when it was judged; -1, with refusal set, when
// it is not served.
[[nodiscard]] int openJudgedFile(const QString &path, const FileAcceptance &accept,
                                 Refusal &refusal, struct stat &status);

// A regular file a page named, opened as it was judged and read through that descriptor: never
// more than its length at the judgement, whatever the file becomes meanwhile (it may grow, be
// turned into a pipe by name, or be replaced). Unbuffered; random access.
class JudgedFile : public QIODevice
{
public:
    JudgedFile() = default;
    explicit JudgedFile(QObject *parent) : QIODevice(parent) {}
    ~JudgedFile() override;

    // Holds the file at path when it is a regular one not reached through /proc, accept takes
    // it and it is not longer than kMostServedBytes; then opens it for reading. The hook runs
    // between the judgement and the opening.
    [[nodiscard]] Refusal open(const QString &path, const FileAcceptance &accept);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd = -1;       // owned
    qint64 m_length = 0; // as judged
    qint64 m_offset = 0; // of the next read
};

// Whether the file held is the regular file of a path not through /proc (a process's
// descriptors, its root or working folder lead to whatever it holds open: they name no file).
bool isServableFile(const PinnedFile &file);
// Whether the file's name (where it really lies) ends with one of the suffixes, in any case.
bool hasSuffixOf(const QString &path, std::initializer_list<QLatin1String> suffixes);
