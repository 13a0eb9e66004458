#pragma once

#include "webengine/judgedfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;

// What a copy lets a page's engine load, judged as its request comes.
enum class ShownKind {
    Shown,  // an image, a style sheet, a sound or video: any regular file
    Script, // run: only a file named as a script
    Font,   // drawn: only a file named as a font
};

// The files local pages show or run reach the engine as file: addresses of copies: the
// engine's answers to a page of ours are then another origin's (a canvas gets no pixels of an
// image, a script's errors say nothing, a style sheet no rules), and as many load at once as
// from a file: page. Each copy is made, for one request, of the file as judged when the request
// came (pinned without being followed into a pipe or device, regular, not through /proc, named
// as its kind asks, not longer than kMostServedBytes), read through the descriptor opened then
// and never past its length then, into a folder of the editor's own that no other user may
// enter. Its name holds a pass, 128 random bits, that lets the engine's request for it through
// until the engine has opened it; then it goes (should the engine never come for it, it goes a
// while later), so nothing is kept for a page between its requests. A sound's or video's copy,
// which the engine reads part by part, stays while it is read, and serves every element of the
// page that names the same file unchanged. Every copy goes when another document is shown in
// the page it was made for. A style sheet's copy lies below its pass at the path of the file it
// was made of, so that what it names relative to its own address leads where it leads from the
// file. Copies are begun only while those kept take less than a bound, and none is made that
// would leave the file system they are in nearly full.
class ShownFileCopies : public QObject
{
public:
    // Where a copy lies, and how long.
    enum class Place {
        Flat,         // in the copies' folder, named by its pass and its file's extension
        FlatInParts,  // the same, for a sound or video, which the engine reads part by part,
                      // each asked for again at the copy's address: kept while it is read
        UnderItsPath, // below its pass, at its file's path (a style sheet)
    };

    // Makes the copies' folder in folder (empty or unusable: the system's temporary folder).
    explicit ShownFileCopies(const QString &folder);
    ~ShownFileCopies() override;
    ShownFileCopies(const ShownFileCopies &) = delete;
    ShownFileCopies &operator=(const ShownFileCopies &) = delete;

    // Judges the file at path (decoded, absolute) as kind and copies it for the page showing
    // the document page (its host): the copy's file: address, for one request; empty, with
    // refusal set, when there is none. Any thread.
    [[nodiscard]] QUrl copy(const QString &path, ShownKind kind, Place place, const QString &page,
                            Refusal &refusal);
    // The page now shows the document page (its host; empty: none of ours): the copies made
    // for any other go, and those made meanwhile for the one it showed before are not kept.
    // This object's thread.
    void pageShown(const QString &page);
    // Whether path lies in the copies' folder. Any thread.
    [[nodiscard]] bool holds(const QString &path) const;
    // For a path in the copies' folder: whether it is a copy of kind (read in parts, or not)
    // that the engine may open now: one it has not opened yet (it asks the guard again as it
    // turns to file: from the redirect), or a part of one read in parts. Any thread.
    [[nodiscard]] bool pass(const QString &path, ShownKind kind, bool inParts);
    // For a path in the copies' folder: the path of the file a copy there was made of, or a
    // style sheet's copy names relative to its own address; empty when it is none of those.
    // Any thread.
    [[nodiscard]] QString madeOf(const QString &path);
    // Whether another copy may be made, with copying others under way: few enough are made
    // and not yet opened by the engine, in count and in bytes. Any thread.
    [[nodiscard]] bool hasRoom(size_t copying);
    // Runs on this object's thread whenever copies went.
    void setGoneHook(std::function<void()> hook) { m_gone = std::move(hook); }

private:
    struct Copy
    {
        ShownKind kind = ShownKind::Shown;
        Place place = Place::Flat;
        QString path;          // of the copy
        QString madeOf;        // the path of its file
        QString page;          // the host of the document it was made for
        QByteArray shared;     // the file it holds, for one read in parts; empty for others
        QByteArray passFolder; // below its pass, encoded; empty for a flat one
        int watch = -1;        // on its folder, for one below its pass; -1: none
        qint64 made = 0;       // by m_clock
        qint64 spent = -1;     // when the engine was let through to it; -1: not yet
        qint64 used = 0;       // last let through or opened, for one read in parts
        qint64 bytes = 0;
    };

    // Removes the copies the engine opened, as the watches tell.
    void readWatches();
    // Removes the copies the engine did not come for or open within their time.
    void sweep();
    // Removes the copy under pass; m_lock held.
    void removeLocked(const QString &pass);
    // Removes the copies read in parts that were read least lately, while the copies take
    // more bytes than their bound; m_lock held.
    void makeRoomLocked();
    void copiesWent();

    QString m_folder;       // real path; made by the constructor, 0700; empty: none
    int m_watches = -1;     // inotify descriptor; owned
    int m_folderWatch = -1; // on m_folder, for the flat copies
    std::unique_ptr<QSocketNotifier> m_watchReady;
    QMutex m_lock; // copies are made on the scheme's threads and spent on the engine's
    QHash<QString, Copy> m_copies;       // by pass
    QHash<QByteArray, QString> m_shared; // Copy::shared -> pass
    QSet<QByteArray> m_sharing;          // Copy::shared of copies being made
    QWaitCondition m_shareMade;          // one of m_sharing was made, or was not
    QString m_page;                      // the document shown (see pageShown)
    QString m_pageBefore;                // the one shown before it
    QHash<int, QString> m_watched;       // watch -> pass, for the copies below their passes
    QHash<QString, QString> m_went;      // pass -> the path its flat copy was made of, the latest
    std::deque<QString> m_wentOrder;     // of m_went, oldest first
    qint64 m_bytes = 0;                  // of m_copies
    QElapsedTimer m_clock;
    QTimer m_sweeps;
    std::function<void()> m_gone;
};
