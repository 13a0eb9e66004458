#pragma once

#include "webengine/judgedfile.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <utility>

// What a hold lets a page's engine load, judged as its request comes.
enum class ShownKind {
    Shown,  // an image, a style sheet, a sound or video: any regular file
    Script, // run: only a file named as a script
    Font,   // drawn: only a file named as a font
};

// The files local pages show or run reach the engine at file: addresses: its answers to a page
// of ours are then another origin's (a canvas gets no pixels of an image, a script's errors say
// nothing, a style sheet no rules), and as many load at once as from a file: page. Each file is
// judged as its request comes (pinned without being followed into a pipe or device, regular,
// not through /proc, named as its kind asks, not longer than kMostServedBytes) and held open
// until the engine has opened it; the engine is sent to a symbolic link to /proc/self/fd/<that
// descriptor>, in a folder of the editor's own that no other user may enter. The engine's loads
// run in this process, so it opens the very file judged, whatever its name leads to by then,
// and reads it as it reads a file: page's files: nothing is copied or written, and another
// program that opens a link reaches its own descriptors, never ours. The links are reached
// through descriptors of their folders (/proc/self/fd/<folder>/...), so no path of the editor's
// reaches a page.
//
// One file, under any number of names, is held once. Each address handed out lets one request
// through (its fragment is a pass of its own), as the engine follows the hop there. A style
// sheet's names resolve against its address, but none keeps its fragment ("#f" replaces it, ""
// drops it), so no pass reaches a page; a name of the sheet the page asks for goes the way of
// any other, in whatever mode, through the hop. A sound's or
// video's address, which the engine asks for again for each part it reads, lets requests for
// media through while its page is shown, each judging its name again, which must still lead
// to the file first judged. A link goes a minute after the engine came for it, or a moment
// after while other files wait for room (a minute when it does not come), and with its page,
// so the holds give their room back as fast as the engine opens them. A style sheet's link lies at
// its file's real path in one tree, so that what it names relative to its address leads where it
// leads from the file, a climb past "/" too; the tree's folders are shared by the links below them
// and go with the last. A descriptor is closed only a while after its last link went, so that an
// open of a link under way meets the file judged, never another given its number. Holds take at
// most a third of the open-file limit: the engine needs the rest.
class ShownFileHolds : public QObject
{
public:
    // Where a link lies, and how long.
    enum class Place {
        Flat,         // in the folder, named by its pass and its file's extension
        FlatInParts,  // the same, for a sound or video, which the engine reads part by part,
                      // each asked for again at the link's address while its page shows
        UnderItsPath, // at its file's real path in the tree (a style sheet)
    };

    // Makes the links' folder in folder (empty or unusable: the system's temporary folder).
    explicit ShownFileHolds(const QString &folder);
    ~ShownFileHolds() override;
    ShownFileHolds(const ShownFileHolds &) = delete;
    ShownFileHolds &operator=(const ShownFileHolds &) = delete;

    // Judges the file at path (decoded, absolute) as kind and holds it for the page showing the
    // document page (its host): the file: address the engine is to load it from; empty, with
    // refusal set, when there is none. Any thread.
    [[nodiscard]] QUrl hold(const QString &path, ShownKind kind, Place place, const QString &page,
                            Refusal &refusal);
    // The page now shows the document page (its host; empty: none of ours): what was held for
    // any other goes, and what is held meanwhile for the one it showed before is not kept.
    // This object's thread.
    void pageShown(const QString &page);
    // Whether path (a real path) lies in the links' folder. Any thread.
    [[nodiscard]] bool holds(const QString &path) const;
    // For an address below /proc: whether it is one handed out for a request of kind, to be
    // placed so, that the engine may open now, the file it stands for no longer than is
    // served; a pass of its is spent so. A sound's or video's file is judged again. Any thread.
    [[nodiscard]] bool pass(const QUrl &address, ShownKind kind, Place place);
    // For an address path below /proc that pass refused: the path from "/" that it names (what
    // a style sheet names relative to its link, a climb past "/" included); empty when it names
    // nothing (the links' own folder). Any thread.
    [[nodiscard]] QString namedFrom(const QString &path);
    // Whether another file may be held, with judging others under way. Any thread.
    [[nodiscard]] bool hasRoom(size_t judging);
    // Runs on this object's thread whenever holds went.
    void setGoneHook(std::function<void()> hook) { m_gone = std::move(hook); }

private:
    // A file held open, and how many links stand for it.
    struct Held
    {
        int fd = -1; // owned
        int links = 0;
    };
    struct Link
    {
        ShownKind kind = ShownKind::Shown;
        Place place = Place::Flat;
        QString page;     // the host of the document it was made for (or last handed out to)
        QByteArray held;  // its file's key in m_held
        QByteArray key;   // its key in m_linkOf
        QByteArray entry; // below the folder: its name, or "t" and its file's real path
        qint64 used = 0;  // by m_clock: made, or let through last
        QHash<QString, qint64> passes; // handed out, not yet spent, and when (not for media)
    };
    // What a sound's or video's address stands for while its page is shown.
    struct Medium
    {
        QString path; // as the page named it
        QString page;
        QByteArray held; // the file first judged
        QByteArray entry;
    };

    // Holds the file judged at fd (its key held) behind a new link at entry; m_lock held. The
    // link's address, or empty.
    QString linkLocked(Link link, int fd, const QByteArray &held, const QByteArray &entry,
                       const QString &address);
    // The address of link (at address) for one more request: its pass, unless it is a sound's
    // or video's; m_lock held.
    QUrl handedOutLocked(Link &link, const QString &address);
    // Whether the folders of a tree entry are there, counted; m_lock held.
    bool makeFoldersLocked(const QByteArray &entry);
    // One use less of the folders of a tree entry; those left empty go. m_lock held.
    void releaseFoldersLocked(const QByteArray &entry);
    // Judges the medium at address again and links it anew; m_lock held, released meanwhile.
    bool linkMediumAgainLocked(QMutexLocker<QMutex> &lock, const QString &address);
    // Removes the links the engine has opened or not come for within their time, and closes
    // the descriptors let go long enough ago.
    void sweep();
    // Removes the link at address; m_lock held.
    void removeLocked(const QString &address);
    // The descriptor goes once no open of a link to it can be under way; m_lock held.
    void closeLaterLocked(int fd);
    void startSweeps();
    void holdsWent();

    QString m_folder;      // real path; made by the constructor, 0700; empty: none
    int m_folderFd = -1;   // O_PATH; owned; -1: no link can be made or followed
    QString m_folderPath;  // "/proc/self/fd/<m_folderFd>"
    int m_treeFd = -1;     // O_PATH of its "t", where style sheets lie at their real paths
    mutable QMutex m_lock; // holds are made on the scheme's threads and let through on others
    QHash<QByteArray, Held> m_held;               // file identity -> its hold
    QHash<QString, Link> m_links;                 // address path -> its link
    QHash<QByteArray, QString> m_linkOf;          // page, file, kind, place, name -> address path
    QHash<QString, Medium> m_media;               // address path -> a sound or video
    QHash<QByteArray, int> m_folderUses;          // tree folder -> the links below it
    std::deque<std::pair<int, qint64>> m_closing; // let go (by m_clock), oldest first
    size_t m_mostDescriptors = 0;                 // of holds and those closing; 0: not known
    bool m_roomWanted = false;                    // the last file asked for found none
    QString m_page;                               // the document shown (see pageShown)
    QString m_pageBefore;                         // the one shown before it
    QElapsedTimer m_clock;
    QTimer m_sweeps;
    std::function<void()> m_gone;
};
