#pragma once

#include "app/opaqueowner.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/strstoreexw.h"
#include "foundation/strstorew.h"
#include "model/documentfile.h"
#include "model/documentpath.h"
#include "model/editdocument.h"
#include "model/editorlinkstore.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class BatchWizardJobClass;
class DocumentTabBar;
class EditorLinkStoreSupport;
class EditorLinkStore_Loc;
class FileStoreW;
class fileinfoextraclass;
class msginfoclass;
class parserclass;

// The record of one open document, of a temporary document a tool builds, or of a snapshot
// kept for "undo last major change": its text (an edit document), where the text came from,
// its code pages and file kind, the result handle of its last check with the messages and
// links read from it, its temporary copies, and the result views of the main window that
// show it. Plain class; the operations live in files by topic:
// fileinfoclass.cpp (record), fileinfoclass_names.cpp (names and captions),
// fileinfoclass_result.cpp (validator result), fileinfoclass_messages.cpp (messages),
// fileinfoclass_links.cpp (links and their check), fileinfoclass_export.cpp (exports),
// fileinfoclass_load.cpp (load and save), fileinfoclass_scheme.cpp (file kind and scheme),
// fileinfoclass_tabs.cpp (tabs, modified state, snapshots).
class fileinfoclass
{
public:
    // flags
    static constexpr uint32_t kReusableTab = 0x1;
    static constexpr uint32_t kBrowserSource = 0x2;     // the text is the browser's page source
    static constexpr uint32_t kFromTemporaryFile = 0x8; // no source to reload from
    static constexpr uint32_t kDetectCodePageOnce = 0x10;
    static constexpr uint32_t kResultsChanged = 0x20; // the results tabs must be rebuilt
    // stateFlags
    static constexpr uint32_t kStateXhtml = 0x1;
    static constexpr uint32_t kStateOutputFilled = 0x2; // outputDocument holds job output
    // File kinds the record itself tests.
    static constexpr int32_t kKindHtml = 1;
    static constexpr int32_t kKindUndetermined = 7;
    static constexpr int32_t kKindCss = 11;
    static constexpr int32_t kKindJavaScript = 13;
    static constexpr int32_t kKindPhp = 33;
    // The tab colour that stands for the palette's button colour (a TColor system colour).
    static constexpr uint32_t kButtonFaceColour = 0xFF00000F;
    // The edit document's preparation when a record makes it.
    static constexpr uint32_t kPrepareMainDocument = 0x40;
    static constexpr uint32_t kPrepareOutputDocument = 0x1;

    // filearray: the document list (of one tab bar) that holds the record; null for
    // temporary records and snapshots.
    explicit fileinfoclass(PointerArrayManagerT<fileinfoclass> *filearray);
    fileinfoclass(const fileinfoclass &) = delete;
    fileinfoclass &operator=(const fileinfoclass &) = delete;
    // Frees everything the record owns, in a fixed order: Open Documents entry, snapshots,
    // results (the handle), output document, links and request, messages, edit document,
    // temporary copies; and takes the record out of the program's document lists.
    ~fileinfoclass();

    // Takes over the state of other, whose text a tool replaced (this is the new record,
    // other the old one that becomes its undo snapshot). Flags: 2 clear this record's
    // results instead of taking over other's handle; 4 no document list. -2 for a null
    // other, else 0.
    int copyFrom(fileinfoclass *other, uint32_t flags);

    // State tests.
    bool hasSource() const;
    bool isEditable() const;
    bool isHtmlKind() const;
    bool isCheckable() const;
    bool hasText() const;
    bool isWebDocument() const;
    bool isUnicodeCodePage() const;
    bool isRealFile() const { return isFile == 1; }

    // Names and captions (fileinfoclass_names.cpp).

    // getFileName flags, applied in this order, each form replacing the result.
    static constexpr uint32_t kNameFolder = 0x800;
    static constexpr uint32_t kNamePathOrUrl = 0x200; // replaces the flags by 10
    static constexpr uint32_t kNameExtension = 0x80;
    static constexpr uint32_t kNameFileOrTempName = 0x40;
    static constexpr uint32_t kNameFilePart = 0x1;
    static constexpr uint32_t kNamePath = 0x2;
    static constexpr uint32_t kNameNoUntitled = 0x400; // with 0x2 or 0x1
    static constexpr uint32_t kNameUrl = 0x8;
    static constexpr uint32_t kNameFinalUrl = 0x20; // with 0x8: the redirected URL
    static constexpr uint32_t kNameTabCaption = 0x10;
    static constexpr uint32_t kNameNoModifiedMark = 0x100; // with 0x10
    // For the screen: a password written in an address is hidden (tab captions always are).
    static constexpr uint32_t kNameShown = 0x1000;
    // One of the document's names; out is emptied first. Returns out.
    StrStoreW &getFileName(StrStoreW &out, uint32_t flags) const;
    // Flags bit 1: "caption" [path or URL] for a web document, else "file name"; without
    // bit 1 empty. Returns out.
    StrStoreW &getQuotedName(StrStoreW &out, uint32_t flags) const;
    // The request's URL when there is one, else the path.
    const StrStoreW &getSourceName() const;
    // The request's final URL, else its URL, else the path.
    const StrStoreW &getFinalSourceName() const;
    // Flags: 1 " [name]", 2 append, 4 the actual code page (else the requested one),
    // 8 a full stop at the end in every case. Returns out.
    StrStoreW &getEncodingName(StrStoreW &out, uint32_t flags) const;
    // getString flags, each replacing the result in this order.
    static constexpr uint32_t kStringCounts = 0x1; // "%02de,%02dw"
    static constexpr uint32_t kStringUserName = 0x4;
    static constexpr uint32_t kStringPassword = 0x8; // never log it
    static constexpr uint32_t kStringUrl = 0x10;
    static constexpr uint32_t kStringLinkBase = 0x20;
    static constexpr uint32_t kStringNeverNull = 0x2;
    // A text of the document, valid until the next call; null when no flag gave one.
    const StrStoreW *getString(uint32_t flags);

    // Validator result (fileinfoclass_result.cpp).

    // The result handle of the last check; -1 when there is none, also when it was made by
    // a validator library that has since been released.
    int32_t validationHandle() const;
    // Binds the result handle of a finished check: the old results go, the new ones are
    // read when needed. Flags bit 2: keep a handle the record already has and free the new
    // one. A negative handle or the bound one changes nothing. Returns 0.
    int setValidationHandle(int32_t handle, uint32_t flags);
    // Empties the result views (flag 1), frees the handle unless flag 8, and rebuilds the
    // results tabs (flag 2; with 1 and 2 they are told the results are new). Returns what
    // the results tabs returned, else 0.
    int clearResults(uint32_t flags);
    // Flags bit 1: the link check done byte becomes value != 0. Returns 0.
    int setLinkCheckDone(int value, uint32_t flags);
    // Removes every line mark; flags bit 1 also clears the highlights of the editor views
    // that show the document. Returns 0.
    int clearLineMarks(uint32_t flags);

    // One number of the results; see the table of getwhat codes in fileinfoclass_result.cpp.
    // Counts of messages read the messages first. An unknown code shows an error box and
    // gives -1.
    int32_t getInteger(uint32_t what);
    // Source line (flags 1) or column (flags 2) of a line of the structure outline; -1
    // without a handle or another flag.
    int32_t getStructureItemPosition(int32_t index, uint32_t flags) const;
    // Takes a tool job's result: flags 4 leave the text alone (else the result's lines
    // replace it), 1 mark the document modified, 2 fill the output document from the
    // result's outline lines (once per result). Returns 0.
    int loadOutputDocument(int32_t handle, uint32_t flags);
    // Mode 1: lines becomes the result's text lines (string 12005 from index 0 until none).
    // -2 for a negative handle, -1 for null lines, else 0.
    int getResultTextLines(FileStoreW *lines, int32_t handle, int mode) const;
    // Tells a job the document's code page and, for a web document, the response headers.
    // Returns 0.
    int sendHttpHeaders(int32_t job);
    // After a validation, moves to the first message of the first results tab that has any;
    // clears kResultsChanged. Returns 0.
    int selectResultsTab(uint32_t flags);

    // Links (fileinfoclass_links.cpp).

    // updateLinkArray flags; other bits have no effect.
    static constexpr uint32_t kCountForce = 0x2;       // count even when the counts are current
    static constexpr uint32_t kCountWithoutPull = 0x8; // the caller has just pulled the results
    // Counts a list's links by status into its counters (good, bad, not checked, warning),
    // first pulling the library's check results. Without kCountForce only a built list that
    // was not counted since is counted. A null list does nothing; a null element throws.
    static void updateLinkArray(LinkLocationList *list, uint32_t flags);
    // The same over a batch job's shared records; job: the job they belong to.
    static void updateLinkArray(LinkRecordList *list, BatchWizardJobClass *job, uint32_t flags);
    // Pulls the library's check result of every link of the list.
    static void updateLinkArrayFromDLL(LinkLocationList *list);
    static void updateLinkArrayFromDLL(LinkRecordList *list, BatchWizardJobClass *job);
    // Lets every link of the document be queued for checking again; the number of occurrences.
    int resetLinkCheckMarks();

    // Exports (fileinfoclass_export.cpp).

    // Appends the links to the edit document of output (a document the caller opened). Flags:
    // 1 required, 2 bad links only, 0x20 as CSV. False when nothing could be written.
    bool exportLinksText(fileinfoclass *output, uint32_t flags);
    // The CSV form; flag 2 bad links only.
    bool exportLinksCsv(fileinfoclass *output, uint32_t flags);
    // Puts the messages on the clipboard. Flags: 1 required, 2 the library's XML lines,
    // 8 the current message only. Returns 0.
    int exportMessagesText(uint32_t flags);
    // "1. Error in line 3 at character 7: label and text" and two line feeds; without a number
    // and with one line feed for index -1. Empty for a null message.
    static void getMessageExportText(const msginfoclass *message, StrStoreW &out, int index);

    // Bookmarks of messages: the 1-based line of bookmark "mark" + number in the document,
    // -1 when there is none or it is no longer valid; flags bit 1 deletes it.
    static int32_t findMessageMark(EditDocument *document, int32_t markNumber, uint32_t flags);

    // Code page and saved state (3.105 and 3.108 operations the result needs).

    // Forced: the edit document's, the actual and the requested code page become codePage.
    // Otherwise only an unknown code page takes it (actual -1, the edit document's 0 or, as
    // new edit documents have here, 65001). Returns 0.
    int setCodePage(int32_t codePage, bool force);
    // The edit document's modified state becomes !saved; then refreshModifiedState.
    void setSaved(bool saved);
    // Refreshes the tab and the Open Documents entry when the unmodified state differs from
    // the one shown; returns the unmodified state.
    bool refreshModifiedState();

    // Validator messages (fileinfoclass_messages.cpp).

    // updateResults flags.
    static constexpr uint32_t kReadLinks = 0x1;
    static constexpr uint32_t kQueueLinks = 0x2;
    static constexpr uint32_t kReadMessages = 0x8;
    static constexpr uint32_t kKeepBuiltLinks = 0x10; // with 1: links already built stay
    static constexpr uint32_t kCountLinks = 0x20;     // with 1: count the links built
    static constexpr uint32_t kTestXhtml = 0x40;
    // Reads the results of the handle into the record, once per handle. Links (1): the
    // builder's result (EditorLinkStore::kBuilt ...). Queueing them (2): 1 without a handle,
    // -2 when there are no links to queue. Messages (8): 0; 3 when the messages were loaded
    // already; 4 without a handle; -1 when a message could not be allocated (the messages read
    // so far stay).
    int updateResults(uint32_t flags);
    // Flags bit 1: the message's line text becomes its line in decimal (empty when not
    // positive). -1 for a null message, else 0.
    int setMessageLineText(msginfoclass *message, uint32_t flags);
    // Recomputes the line marks from the messages: an error mark is never lowered, a warning
    // mark gives way only to an error mark. 3 when the messages are not loaded, else 0.
    int updateLineMarks();
    // Lines are 0-based. setLineMark replaces the line's mark; 1, or 0 when the line does
    // not exist. getLineMarkKind: 1 error, 2 warning, 3 comment, 0 none.
    int setLineMark(int32_t line, int32_t kind);
    int32_t getLineMarkKind(int32_t line) const;
    // Shows a message in the active editor view: details in the message pane, the editor
    // sheet brought forward, and (unless flags bit 1) the cursor on its bookmark with a
    // flash and its range selected or highlighted.
    void goToMessage(msginfoclass *message, uint32_t flags);

    // Load, reload and save (fileinfoclass_load.cpp).

    // The names of the record's generated copies begin so, as the program's other temporary
    // files' names do.
    static constexpr std::u16string_view kTemporaryNamePrefix = u"~vyx_";
    // saveFile flags.
    static constexpr uint32_t kSaveTemporaryCopy = 0x1; // to the generated preview copy
    static constexpr uint32_t kSaveCopyToPath = 0x2;    // a copy to the given path
    // Write even what would be lost: characters the code page cannot hold become '?', and
    // bytes of the file that did not read in its code page are written as they read now.
    static constexpr uint32_t kSaveAcceptLoss = 0x100;
    // saveFile result: nothing was written because text would be lost (lastError says
    // which); saving again with kSaveAcceptLoss writes it anyway.
    static constexpr int kSaveWouldLoseText = -4;

    // Loads the file into the edit document in the requested code page, or the detected one
    // when that is -1 or kDetectCodePageOnce is set (which is then cleared). 0, or -1 with
    // lastError set.
    int loadFile(const StrStoreW &fromPath);
    // 1 reloaded from the file, 2 from the web, 0 nothing to reload from, -1 the file could not
    // be loaded, -2 the web reload failed.
    int reload();
    // saveFile to the path with the requested code page and BOM; on success
    // adoptRequestedCodePage. Returns what saveFile returned.
    int save();
    // Saves (no copy flag: toPath is the document's file) or writes a copy. 0; -1 failed
    // (lastError; a failed copy also shows the "Save Failed" box); -2 no edit document; -3
    // kSaveCopyToPath without a path; kSaveWouldLoseText. A failed save changes nothing.
    int saveFile(const StrStoreW *toPath, int32_t codePage, bool bom, uint32_t saveFlags);
    // A requested code page (>= 0) becomes the actual one when that is unknown.
    void adoptRequestedCodePage();
    // Takes over the request (newRequest becomes null), freeing the record's own. Flags: 1 the
    // base URL becomes the request's URL; 2 keep the requested code page (else the response's
    // charset decides).
    void attachRequest(fileinfoextraclass *&newRequest, uint32_t attachFlags);
    // Records the time, size and identity of the file the path leads to; when they cannot be
    // read, says so in a box and forgets them.
    void setFileTime(const StrStoreW &fromPath);
    // 1 changed, 0 unchanged or no file, 2 the file is gone, -1 unknown. Flags bit 1: a gone
    // file is acted upon once (time and size forgotten, the document marked modified).
    int checkChangedOnDisk(uint32_t checkFlags);
    // What the record knows of the file its path leads to, as recorded when it was read or
    // saved; nothing (not valid, all 0) for a file it has not met.
    struct KnownFile
    {
        bool valid = false;
        int64_t time = 0; // last-write time, nanoseconds since the epoch
        uint32_t size = 0;
        uint64_t device = 0;
        uint64_t inode = 0;
    };
    KnownFile knownFile() const;
    void setKnownFile(const KnownFile &known);
    // For a record coming back into the list in other's place (a major change undone or
    // redone): the text changes, the file it is saved to and its encoding do not. Takes the
    // other's path (or none), source, copy path and code pages, and the time and size it
    // knows of its file, so the editor's own writes made while this record was away are not
    // taken for another program's.
    void takeFileOf(const fileinfoclass &other);
    // Whether a line is longer than EditorMaxLineLengthToParse, computed once for the life of
    // the record. Outputs (each may be null): whether it was computed now, the longest line's
    // length and its 1-based number (0 when the answer was cached).
    bool hasLongLines(bool *computedNow, uint32_t *longest, int32_t *line);

    // File kind and scheme (fileinfoclass_scheme.cpp).

    // The file kind, determined first when it is 0 (flag 1) or 7 (flag 2); an undetermined kind
    // reads as the sub-kind when that is set.
    int32_t getFileKind(uint32_t kindFlags);
    // Chooses the file kind and gives the edit document its scheme and word characters.
    void assignScheme();
    // Whether the first line that says either way says CSS.
    bool looksLikeCss() const;
    // Appends the lines to file (flag 1: the first 25 at most). 0; -1 without an edit
    // document; -2 for a negative line count.
    int copyLinesToFile(FileStoreW &file, uint32_t copyFlags) const;
    // The description of the scheme of the document's kind, else "Unknown".
    const StrStoreW &getFileTypeName();

    // Tabs, modified state and snapshots (fileinfoclass_tabs.cpp).

    // The tab's colour: the record's own, or the colour of the last result when tabs are
    // coloured by result.
    uint32_t getTabColor() const;
    void setBrowserSourceMode(bool on);
    // Flags: 1 the base URL follows the browser's URL; 2 the request's URL becomes the URL.
    // Returns 0.
    int setBrowserUrl(const char16_t *url, uint32_t urlFlags);
    // 1 the state flags (XHTML test refreshed), 2 the line count, 3 1 with a result handle,
    // 4 the filter level; -1 for other types.
    int32_t getInfo(int type);
    // Type 4 sets the document's filter level. Returns 0.
    int setInfo(int32_t value, int type);
    // The document's filter level, or the program-wide one when one level serves all; -1.
    int32_t getFilterLevel() const;
    // Called on the record that holds the changed text, with the record of the text before
    // (its description may be null). Keeps three snapshots below this record.
    void setUndoSnapshot(fileinfoclass *previous, const char16_t *description); // takes ownership
    // After "undo last major change" on this record: undone holds the undone text. Returns 0.
    int setRedoSnapshot(fileinfoclass *undone); // takes ownership
    // Undo or redo of a major change has just put this record's text in the tab.
    void markSwappedIn();
    // The file now holds this record's text, so no snapshot's text is the saved one any more.
    void markSnapshotsChanged();
    // The file no longer holds the text last saved or read (it went, or another program wrote
    // it and this text was kept): this record and every snapshot are changed, and undoing back
    // to the text last saved leaves the record changed.
    void markEveryStateChanged();
    // Whether undo or redo put the text in the tab and the user has not changed it since.
    bool unchangedSinceSwappedIn() const;

    StrStoreW baseUrl;           // base of the document's relative links
    StrStoreW tempCopyPath;      // the last preview copy; deleted with the record
    StrStoreW scratch;           // the text getString returns
    StrStoreW copyPath;          // where "save a copy" writes
    int32_t actualCodePage = -1; // of the last read or write; -1 unknown
    bool actualBom = false;
    int32_t isFile = 0; // 1: the document has a path on disk
    // The text; shared with the views that show it. Its owner() is this record.
    std::shared_ptr<EditDocument> editDocument;
    StrStoreW markName; // scratch for the name of a line mark
    // Result views of the main window bound to the record (opaque here; not owned).
    QPointer<QObject> resultsListView;
    std::shared_ptr<EditDocument> outputDocument; // the output lines of the last tool job
    QPointer<QObject> tagCountListView;
    QPointer<QObject> linksListView;
    QPointer<QObject> resultLinesListView;
    int32_t kind = 0;        // file kind; 0 not yet determined
    uint32_t stateFlags = 0; // kState...
    uint32_t flags = 0;      // k... flags above
    // Owned. The messages read from the handle; its byte flag is "loaded", its counters the
    // message counters.
    PointerArrayManagerExT<msginfoclass> *messages = nullptr;
    PointerArrayManagerT<fileinfoclass> *filearray = nullptr; // not owned; null: temporary
    OpaqueOwner<LinkLocationList> links;                      // null until built
    OpaqueOwner<EditorLinkStoreSupport> linkSupport;          // the link store's pools
    int32_t subKind = 0;                                      // overrides an undetermined kind
    uint32_t messagesSort = 0;
    int32_t tagCountSort = 3;
    uint32_t linksSort = 33;
    PointerArrayManagerT<StrStoreExW> *categories = nullptr; // owned; sorted without case
    fileinfoclass *undoSnapshot = nullptr;                   // owned
    fileinfoclass *redoSnapshot = nullptr;                   // owned
    StrStoreW majorChangeDescription;
    int32_t lineMessagesLine = -1;  // caret line last shown in the line-messages pane
    uint32_t resultFlags = 0;       // flag word 3002 of the last result
    int32_t requestedCodePage = -1; // -1: detect
    bool requestedBom = false;
    msginfoclass *currentMessage = nullptr; // not owned; last shown by goToMessage
    StrStoreW lastError;                    // of the last load or save
    uint32_t linkCount = 0;
    fileinfoextraclass *request = nullptr; // owned; the web request; null for files
    int64_t fileTime = 0;                  // last-write time, nanoseconds since the epoch
    bool fileTimeValid = false;
    uint32_t fileSize = 0;
    uint64_t fileDevice = 0; // with fileInode: the file the path led to when the time was recorded
    uint64_t fileInode = 0;
    int32_t filterLevel = -1;  // -1: the program-wide one
    bool linkCheckDone = true; // no automatic link check due for the current results
    int32_t modifiedShown = -1;
    DocumentPath path;      // empty for untitled and web documents
    int32_t longLines = -1; // cached hasLongLines: -1 not computed
    uint32_t tabColour = kButtonFaceColour;
    // Bytes of the loaded file that did not read in its code page; a save refuses
    // (kSaveWouldLoseText) while there are any, unless told to accept the loss.
    UndecodedText undecoded;
    // What the last successful save has to tell in place of a plain "Saved" (characters written
    // in another byte form than the file had them); empty when nothing.
    std::u16string saveNote;
    // The line ends came from the file (a load or a save): a save keeps them. Other texts are
    // saved with the SaveFileFormat preference.
    bool lineEndsFromFile = false;
    // The line-break style the next save writes: the file's own, or the preference's.
    LineBreakStyle lineBreakStyleToWrite() const;

private:
    bool isBrowserSource() const { return (flags & kBrowserSource) != 0; }
    bool hasRequestUrl() const;
    // saveFile's copy modes.
    int saveCopy(const StrStoreW *toPath, int32_t codePage, bool bom, uint32_t saveFlags);
    // Fetches the request again, waiting, into the temporary folder and loads that; 2, or -2
    // with lastError set and the document unchanged.
    int reloadFromWeb();
    // setFileTime without the box; false when nothing could be read.
    bool recordFileTime(const StrStoreW &fromPath);
    // Deletes a copy the record wrote (never the document's own file) and forgets its name.
    void removeOwnCopy(StrStoreW &copy);
    // Whether record is this one or one of its undo snapshots.
    bool holdsInChain(const fileinfoclass *record) const;
    // The text's changeCount when undo or redo put it in the tab; -1 when they did not.
    int64_t m_changesWhenSwappedIn = -1;
    // Frees a handle only when the library that made it is still the loaded one.
    void freeValidationHandle();
    void deleteTemporaryCopies();
    void detachFromProgramLists();
    void tabCaption(StrStoreW &out) const;
    // Result integer of the handle; -1 without one.
    int32_t resultInteger(int32_t id) const;
    // Length of the result's "links" array; 0 without a handle or without the array.
    int32_t linksInResult() const;
    const StrStoreW *linkResolutionBase();
    // Message counter i after reading the messages; -1 without a handle or counters.
    int32_t messageCounter(uint32_t i);
    // Link counter i, the links built and counted first when they are not built; -1 without
    // a handle or counters.
    int32_t linkCounter(uint32_t i);
    // The link part of updateResults (flags 1, 2, 0x10, 0x20).
    int readLinks(uint32_t what);
    int readMessages();
    // Adds the category to the sorted list (without case) or ORs the group kind into it.
    void noteCategory(const StrStoreW &category, int32_t groupKind);

    const uint32_t m_serial;         // names the record's temporary file
    int32_t m_validationHandle = -1; // owned; freed by clearResults
    uint32_t m_handleGeneration = 0; // the library load that made the handle
};

// Passes the document's lines to a job: 5003 = 0, the line-break style (5011) when a record
// is given, then one 8002 per line. False at the first call the library refuses, so the
// caller can fail the job rather than check part of the text.
[[nodiscard]] bool sendDocumentLines(EditDocument *document, int32_t job, fileinfoclass *record);

// Queues the links of the list that are not local and not queued before with the library's
// link checker. job: the batch job whose links they are (it may refuse some and gives the
// credentials); null for a document, whose own credentials go with the links that have them.
void submitLinksToChecker(LinkLocationList *list, BatchWizardJobClass *job);
// submitLinksToChecker in two steps, for lists whose records other threads share: marks one
// link to queue (under the caller's lock on the records); true when it is to be queued, ...
bool takeLinkToSubmit(EditorLinkStore_Main *link, BatchWizardJobClass *job);
// ... then queues the links taken with the library's checker (no lock needed: they are marked).
void queueTakenLinks(const std::vector<EditorLinkStore_Main *> &links, BatchWizardJobClass *job);
// resetLinkCheckMarks for every document of the list; the occurrences visited.
int resetAllLinkCheckMarks(PointerArrayManagerT<fileinfoclass> *documents);
// Starts the library's link check of everything queued (for the batch run; no progress is
// posted). Flags: 8 and 0x20 the job's link-check options, 2, 4 and 0x10 the run mode.
// 0 started, 2 a check still runs, -1 no job handle, -2 job refused, -3 run failed.
int runLinkCheckJob(uint32_t flags);

// Drops the record's reference to an edit document; the views that still show it keep it
// alive. The reference becomes null.
void releaseEditDocument(std::shared_ptr<EditDocument> &document);
// Deletes the undo and redo snapshots of every record of the list (at shutdown).
void freeMajorChangeSnapshots(PointerArrayManagerT<fileinfoclass> *documents);

// The folder of the records' temporary files: the program's private one (empty when there is
// none) (fileinfoclass_names.cpp).
StrStoreW documentTemporaryFolder();

// Load (fileinfoclass_load.cpp).

// Loads a file into an edit document in codePage (< 0: detected from the file; a text
// without a declared encoding reads as UTF-8 when it is valid UTF-8, else windows-1252). The
// editor view that shows the document keeps its place. 0; -1 with errorText set; -2 no edit
// document; -3 no such file. undecoded (may be null) receives what did not read exactly.
int loadDocumentFromFile(const StrStoreW &path, EditDocument *document, int32_t codePage,
                         StrStoreW &errorText, UndecodedText *undecoded = nullptr);
// The line-break style of the SaveFileFormat preference (1 CR LF, 2 LF, 3 CR, other CR LF).
LineBreakStyle preferredLineBreakStyle();

// File kinds (fileinfoclass_scheme.cpp).

// The kind of a path by its extension (a trailing language code such as ".en" skipped): the
// first row of the table, not hidden, that lists it (row receives it), 7 when none does.
// Without an extension: 10, or with flags bit 1 the kind of the NoExtensionFileTypeID row
// (-1 when there is none). Flags bit 2: the path may be a URL.
int32_t getFileKindFromPath(const StrStoreW &path, parserclass **row, uint32_t kindFlags);
// Kind from the first 25 lines: 1 HTML, 11 CSS, 13 JavaScript, -1 none of these.
int32_t guessKindFromContent(const fileinfoclass &document);
// Whether line 1 or 2 begins with "<!doctype" (any case) and names "xhtml".
bool isXhtmlDocument(const EditDocument *document);

// Lookups and refreshes over document lists and tab bars (fileinfoclass_tabs.cpp).

// The index of the tab that carries the record (the current index for a null record); -1.
int findTabOfDocument(const DocumentTabBar *tabBar, const fileinfoclass *document);
// The record of the tab at index (-1: the current tab); null when there is none.
fileinfoclass *getDocumentOfTab(const DocumentTabBar *tabBar, int index);
// The record of the list whose edit document it is; only with flags bit 1, else null.
fileinfoclass *findDocumentByEditDocument(const PointerArrayManagerT<fileinfoclass> *documents,
                                          const EditDocument *document, uint32_t findFlags);
// False as soon as one record's edit document is modified; true for a null or empty list.
bool areAllDocumentsUnmodified(const PointerArrayManagerT<fileinfoclass> *documents);
// True when the document or its lines are missing or no line holds other than white space.
bool isDocumentBlank(const EditDocument *document);
// For every record: flags 0 assigns the scheme again; bits 1 and 4 apply the maximum line
// length to parse; bit 2 renews the line marks and then refreshes the editors.
void updateAllDocuments(PointerArrayManagerT<fileinfoclass> *documents, uint32_t updateFlags);
