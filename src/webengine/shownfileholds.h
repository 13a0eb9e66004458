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
// from then on; the engine is sent to a symbolic link to /proc/self/fd/<that descriptor>, in a
// folder of the editor's own that no other user may enter. The engine's loads run in this
// process, so it opens the very file judged, whatever its name leads to by then, and reads it
// as it reads a file: page's files, as much of it and as often as it needs: nothing is copied
// or written, and another program that opens a link reaches its own descriptors, never ours.
// The links are reached through descriptors of their folders (/proc/self/fd/<folder>/...), so
// no path of the editor's reaches a page.
//
// One file, under any number of names, is held once for a page. Each address handed out lets
// one request through (its query is a pass of its own), as the engine follows the hop there:
// an address a page learns afterwards (a style sheet's, from what it names) is spent, so the
// page's own request for it, in whatever mode, goes the way of any other through the hop. A
// sound's or video's address, which the engine asks for again for each part it reads, lets
// requests for media through while its page is shown. A link goes a minute after the engine
// last came for it, and with its page; a sound's or video's, and a style sheet's, whose
// relative names lead on from it, stay while their page is shown. A style sheet's link lies at
// its file's path in a folder of its own, so that what it names relative to its address leads
// where it leads from the file, a climb past "/" too. A descriptor is closed only a while after
// its last link went, so that an open of a link under way meets the file judged, never another
// given its number. Holds take at most a third of the open-file limit: the engine needs the
// rest.
class ShownFileHolds : public QObject
{
public:
    // Where a link lies, and how long.
    enum class Place {
        Flat,         // in the folder, named by its pass and its file's extension
        FlatInParts,  // the same, for a sound or video, which the engine reads part by part,
                      // each asked for again at the link's address: kept while its page shows
        UnderItsPath, // at its file's path in a folder of its own (a style sheet): kept so too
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
    // served; a pass of its is spent so. Any thread.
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
    // A file held open for a page, and how many links stand for it.
    struct Held
    {
        int fd = -1; // owned
        int links = 0;
    };
    struct Link
    {
        ShownKind kind = ShownKind::Shown;
        Place place = Place::Flat;
        QString page;      // the host of the document it was made for
        QByteArray held;   // its file's key in m_held
        QByteArray key;    // its key in m_linkOf
        QByteArray entry;  // below the folder: its name, or its pass and its file's path
        int folderFd = -1; // a style sheet's folder of its own (O_PATH); owned
        qint64 used = 0;   // by m_clock: made, handed out or let through last
        QHash<QString, qint64> passes; // handed out, not yet spent, and when (not for media)
    };

    // The address of link (at address) for one more request: its pass, unless it is a sound's
    // or video's; m_lock held.
    QUrl handedOutLocked(Link &link, const QString &address);
    // Makes the link for a file held at fd; m_lock held. Its address, or empty.
    QString makeLinkLocked(Link &link, int fd, const QString &path);
    // Removes the links the engine has not come for within their time, and closes the
    // descriptors let go long enough ago.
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
    mutable QMutex m_lock; // holds are made on the scheme's threads and let through on others
    QHash<QByteArray, Held> m_held;               // page and file identity -> its hold
    QHash<QString, Link> m_links;                 // address path -> its link
    QHash<QByteArray, QString> m_linkOf;          // page, file, kind, place, name -> address path
    QHash<int, QString> m_sheetFolders;           // Link::folderFd -> address path
    std::deque<std::pair<int, qint64>> m_closing; // let go (by m_clock), oldest first
    size_t m_mostDescriptors = 0; // of holds, sheets' folders and those closing; 0: not known
    QString m_page;               // the document shown (see pageShown)
    QString m_pageBefore;         // the one shown before it
    QElapsedTimer m_clock;
    QTimer m_sweeps;
    std::function<void()> m_gone;
};
