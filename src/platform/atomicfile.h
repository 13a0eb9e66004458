#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

class PinnedFile;

// The one way files that the program writes over are written, so that a failed
// write never leaves a half-written file:
// - Replace writes a new file beside the target and renames it over the target
//   on commit; until then the old file stays as it was.
// - Append writes to the file itself and cuts it back to its old size when a
//   write fails or the writer is discarded.
// A target that exists but is not a regular file (a device, a pipe) is written
// directly; write errors are still reported by commit.
// A replaced file keeps what the rename would lose: a symbolic link stays a link (its target
// is written), the owner, group, mode, ACL and other extended attributes (those the process
// may set) carry over, and for documents (setKeepHardLinks) a
// file with other hard links is copied into in place on commit (its old content kept aside
// until the copy is whole). Files the program makes for itself in folders others may share
// (setReplaceName) get a new file at the name instead, whatever was there.
// A writer holds a lock on its temporary file, so the temporaries of writers
// that were killed can be told apart and are removed by the next Replace.
class AtomicFile
{
public:
    enum class Mode { Replace, Append };

    AtomicFile() = default;
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    // Discards what was written unless commit succeeded.
    ~AtomicFile();

    // path in UTF-8. False with errorNumber() set when it cannot be opened
    // (a missing folder, no write permission on an existing file ...). A file
    // that does not exist yet is made with newFileMode less the umask, its
    // temporary as well; an existing file keeps its mode.
    [[nodiscard]] bool open(const std::string &path, Mode mode, mode_t newFileMode = 0666);
    // Replace of a file the caller holds: the file named leafName in folder (a descriptor of
    // the folder, O_PATH will do, that the caller keeps open until commit or discard), which
    // was expected (its status as read). The temporary (".<leafName>.<random>.tmp") is made
    // beside it with expected's owner, group, attributes and mode, so that whatever moment the
    // writer stops at, what an exchange took out of the name is its owner's to read and remove;
    // where a user other than the file's owner and this process's user may write the folder,
    // in a folder of the file owner's alone made there for it (of that name, gone again after
    // commit or discard), so that no other user can take or replace it. Commit puts it in place
    // only while the name still is that very
    // file (device and inode) and that file is as it was read (size, modification and change
    // time: nobody wrote into it meanwhile), never through a symbolic link that took the name
    // meanwhile; with setKeepHardLinks a file of other hard links is written in place after the
    // same checks, made just before its first byte is written. Otherwise nothing is written,
    // and open or commit fail with ESTALE.
    [[nodiscard]] bool openHeld(int folder, const std::string &leafName,
                                const struct stat &expected);
    // openHeld: the bytes the file expected held when it was read (the caller keeps them until
    // commit or discard). The last look then compares them as well as the clock: a file system
    // that keeps whole seconds shows no change of time for an edit of the same size within the
    // second the file was read in.
    void setReadContent(std::string_view bytes)
    {
        m_readContent = bytes;
        m_hasReadContent = true;
    }
    // The stream to write to; null unless open.
    FILE *stream() const { return m_stream; }
    // Flushes and syncs what was written and puts it in place (a replaced file's
    // folder is synced too, unless turned off below). False with errorNumber() set
    // when any write failed; the target is then unchanged.
    [[nodiscard]] bool commit();
    // Drops what was written; the target keeps its old content.
    void discard();
    // Off: commit renames without syncing, for writers of many files that sync once at the
    // end. On by default.
    void setSyncOnCommit(bool sync) { m_sync = sync; }
    // Off: a Replace commit syncs the new file but not its folder, for a file whose older
    // version may come back after a crash (the rename not yet on disk) but that must never be
    // found half written. On by default.
    void setSyncFolderOnCommit(bool sync) { m_syncFolder = sync; }
    // Off: a Replace open leaves stale temporaries beside its target alone, for writers of
    // many files in one folder that remove them once (removeStaleTemporariesIn). On by default.
    void setRemoveStaleOnOpen(bool remove) { m_removeStale = remove; }
    // On: a Replace of a file with other hard links writes the file itself on commit, so every
    // name keeps seeing the new content (documents the user saves or a tool rewrites). Off by
    // default: the program's own files are replaced by a new file.
    void setKeepHardLinks(bool keep) { m_keepHardLinks = keep; }
    // On: Replace puts a new file of its own at the name itself: a symbolic link there is
    // replaced, never followed, and nothing of what was there (owner, mode, other names)
    // carries over. A folder at the name still fails. The folder is held once (HeldFolders)
    // and every name in it is taken beside that hold. Off by default.
    void setReplaceName(bool replace) { m_replaceName = replace; }
    // Replace only: puts what was written so far in place now and goes on writing to the file
    // at its name, so that readers see the rest as it comes (a log); from here on a failed
    // write is no longer undone. False with errorNumber() set when it could not be put in
    // place (the target is then unchanged and the writer closed).
    [[nodiscard]] bool publish();
    // The errno of the last failure; 0 when there was none.
    int errorNumber() const { return m_error; }
    // Where a failed commit in place could not put the old content back: the file (UTF-8)
    // that still holds it, left on disk; its name alone, beside the file, where the folder's
    // path cannot be told. Empty otherwise.
    const std::string &keptCopy() const { return m_keptCopy; }
    // A commit of openHeld exchanges the temporary with the name, and keeps the exchange only
    // when it took out the file expected, unchanged; no one but the file's owner and this
    // process's user reaching the temporary's name, what went in is the text written. Where the
    // file taken out was another than expected, it is put back while the text written still stands
    // at the name (TextLeftAtName where that failed: errorNumber() says why, and the name holds the
    // text written). ChangedSinceRead: the file expected was written in place since it was read
    // (its size, times or bytes moved), so nothing was written and it stays as it is.
    // NameChangedAfterWriting: the name was given another file after the exchange (as editors
    // save), or none; that stays, and the text written is wherever it was moved to
    // (writtenTextPlace()). What came out of the name goes where the text written went: nowhere
    // where that has no name left, else it is kept (keptCopy).
    enum class Exchange { None, NameChangedAfterWriting, TextLeftAtName, ChangedSinceRead };
    Exchange exchangeFault() const { return m_exchangeFault; }
    // After NameChangedAfterWriting: whether the text written still has a name (it was moved,
    // not replaced or removed), that name (a path in UTF-8; empty where it cannot be told), and
    // whether the name written held a file when it was last looked at.
    bool writtenTextKept() const { return m_writtenTextKept; }
    const std::string &writtenTextPlace() const { return m_writtenTextPlace; }
    bool nameHoldsAFile() const { return m_nameHoldsAFile; }

    // What a writer of held files that was killed left in a folder.
    struct Leftover
    {
        // Its name in the folder: a temporary ".<page>.<random>.tmp", or a file in such a
        // folder ("<temporaries' folder>/<name>").
        std::string name;
        // Cleared: the name in the folder it is kept as now (".<page>.<random>.old"); empty
        // where it was removed or could not be moved (removed says which).
        std::string kept;
        bool removed = false; // it held nothing
    };
    enum class Leftovers { Tell, Clear };
    // The temporaries and temporaries' folders of openHeld that no writer holds any more in the
    // folder open as folder (O_PATH will do), beside the files whose names isTarget accepts.
    // Each may hold a text of the page owner's (what an exchange took out of the page's name)
    // as well as the writer's. Clear keeps each text beside its page as
    // ".<page>.<random>.old", removes what holds nothing and then an emptied temporaries'
    // folder; Tell changes nothing.
    static std::vector<Leftover>
    leftoversIn(int folder, const std::function<bool(std::string_view)> &isTarget, Leftovers what);
    // The temporary files beside target (path in UTF-8) that Replace writes
    // made, finished or not.
    static std::vector<std::string> temporariesOf(const std::string &target);
    // Removes those that no writer holds any more (left by a writer that was
    // killed); returns how many.
    static int removeStaleTemporaries(const std::string &target);
    // The same for every file of folder (UTF-8) whose name isTarget accepts, in one look at
    // the folder.
    static int removeStaleTemporariesIn(const std::string &folder,
                                        const std::function<bool(std::string_view)> &isTarget);

private:
    enum class Kind { None, Temporary, Appending, Direct };

    // Clears what the last commit told (errorNumber, keptCopy, exchangeFault ...).
    void resetOutcome();
    bool openTemporary(const std::string &target);
    // openHeld's target opened for writing in place, checked to be the file expected; -1 with
    // errno set (ESTALE: another file has the name).
    int openHeldTarget() const;
    // Exchanges the finished temporary with the held name and keeps the exchange only when it
    // took out the file expected; false with errno set (the temporary then removed).
    bool commitHeld();
    // After commitHeld's exchange: keeps it, or drops the text written and leaves at the name
    // what belongs there; false with errno set when the text was dropped.
    bool judgeExchange(const struct stat &fresh, int freshFd);
    // Puts what came out of the page's name back while the text written (fresh) stands there,
    // each newer file the name was given meanwhile back in turn, until what the name was given
    // last stands there; what came out for good goes where the text written went. False where
    // an exchange failed (the name then holds what the last one left).
    bool undoExchange(const struct stat &fresh, int freshFd);
    // Whether the file named name in at, which is the file expected, still holds the bytes
    // read (true where none were given, or it cannot be opened to tell).
    bool holdsReadContent(int at, const char *name) const;
    // Notes where the text written (open as freshFd) lies now that the name holds another file
    // or none, and what the name held.
    void noteWrittenTextMoved(int freshFd, bool nameHoldsAFile);
    // Whether openHeld opened this writer.
    bool holdsFile() const;
    // openHeld: gives the file open as fd the page's owner, group, attributes and mode.
    void takeOnPage(int fd) const;
    // openHeld: makes the folder of the page owner's alone that its temporaries are made in.
    bool makePrivateFolder(const std::string &leafName);
    // Removes that folder where it is empty (a kept copy that could not leave it keeps it).
    void removePrivateFolder();
    // The folder the temporaries' names are in: openHeld's own, else as m_folder says.
    int temporaryFolder() const;
    // openHeld: keeps the file at the temporary's name (in the temporaries' folder) beside the
    // page as keptCopy() instead of removing it.
    void keepTemporary(const std::string &temporary);
    // A temporary's name removed, in the held folder for openHeld.
    void removeTemporary(const std::string &temporary) const;
    // Renames the temporary to the target, syncing the folder where asked; false with errno set.
    bool renameIntoPlace() const;
    // Replace with setReplaceName: the temporary beside the name itself.
    bool openForNewName(const std::string &path);
    // Copies the finished temporary into the target itself (a file with other hard links).
    bool commitInPlace();
    bool fail(int error);

    FILE *m_stream = nullptr; // owned
    Kind m_kind = Kind::None;
    std::string m_target;    // the file put in place on commit (openHeld: its leaf name)
    std::string m_temporary; // the temporary file while Kind::Temporary (openHeld: its name)
    int m_folder = -1;       // not owned; openHeld's folder, or m_heldFolder's; -1 otherwise
    int m_privateFolder = -1;  // owned; openHeld: the folder its temporaries are made in; -1
                               // where they are made beside the file
    std::string m_privateName; // that folder's name in m_folder
    // setReplaceName: the hold of the folder the new file is put in.
    std::shared_ptr<const PinnedFile> m_heldFolder;
    // openHeld: the file the name must still be, with its size and times as it was read.
    struct stat m_expected
    {
    };
    std::string_view m_readContent; // see setReadContent(); not owned
    bool m_hasReadContent = false;
    std::string m_keptCopy;   // see keptCopy()
    bool m_writtenTextKept = false; // see writtenTextKept()
    std::string m_writtenTextPlace; // see writtenTextPlace()
    bool m_nameHoldsAFile = true;   // see nameHoldsAFile()
    off_t m_originalSize = 0; // size before appending
    mode_t m_newFileMode = 0666;
    int m_error = 0;
    bool m_sync = true;
    bool m_syncFolder = true;
    bool m_removeStale = true;
    bool m_keepHardLinks = false;
    bool m_replaceName = false;
    bool m_inPlace = false; // Replace: the target has other hard links that are kept
    // See exchangeFault().
    Exchange m_exchangeFault = Exchange::None;
};

// For a failure message: " The old content is kept in \"<name>\"." where file kept a copy
// (keptCopy; " ... kept beside it as ..." for a name alone), else empty.
std::u16string keptCopyNote(const AtomicFile &file);
