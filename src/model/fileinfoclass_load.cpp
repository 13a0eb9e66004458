/*
 * Moves a document's text between disk and its editor object and keeps the record's code page,
 * byte-order mark and file stamp in step with it. Loading goes through loadDocumentFromFile, and
 * loadFile copies the outcome into the record; a web reload first fetches into a temporary file
 * and then takes the same path. saveFile either writes the document's file and refreshes the saved
 * state, loss record and stamp, or hands over to saveCopy, which leaves those three alone.
 * checkChangedOnDisk compares the stamp left by the last load or save with the file, so code that
 * writes that file must record the stamp afterwards.
 */
#include "model/fileinfoclass.h"

#include "app/prgclass.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/programfolders.h"
#include "app/volatileclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/windows/uihelpers.h"
#include "model/documentfile.h"
#include "model/encodingnames.h"
#include "model/fileinfoextraclass.h"
#include "model/flashlineclass.h"
#include "model/memoryeditdocument.h"
#include "model/modelsettings.h"
#include "platform/exception.h"
#include "platform/fileservices.h"
#include "platform/formatter.h"
#include "platform/utf.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Either bit sends saveFile to saveCopy, before the check for text that would be lost.
constexpr uint32_t kCopyFlags = fileinfoclass::kSaveTemporaryCopy | fileinfoclass::kSaveCopyToPath;
// Results cleared after loading browser source: views, handle, results tabs.
constexpr uint32_t kClearAfterSourceLoad = 19;
// Results cleared after a reload: views and handle.
constexpr uint32_t kClearAfterReload = 3;
// The numbers tried run from 0 to 9999; after that reserveCopyName gives up with EEXIST.
constexpr int kCopyNameAttempts = 10000;
// The body of a web reload, in the private temporary folder until it is loaded.
constexpr const char16_t *kReloadFileName = u"VyxReloadFromWeb.txt";

// Returns a temporary string, so a c_str() taken from it holds only within the same full
// expression, as in the stat, open and unlink calls here.
std::string utf8Path(const StrStoreW &path)
{
    return utf16ToUtf8(path.view());
}

std::u16string quoted(const StrStoreW &path)
{
    return u"\"" + std::u16string(path.view()) + u"\"";
}

// What stat tells of the file a path leads to now, links followed.
struct FileStamp
{
    int64_t time = 0; // last write, nanoseconds since the epoch
    // Holds the low 32 bits of the size: 4294967301 bytes are stored as 5. Here it serves to
    // notice a change, not as a length.
    uint32_t size = 0;
    // Inode numbers are unique only within one device, so the two are compared together.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// False for a path that leads to no file or to a folder.
bool readFileStamp(const StrStoreW &path, FileStamp &stamp)
{
    struct stat info
    {
    };
    // On failure stamp is left untouched, so a fresh one keeps its zeros. recordFileTime stores
    // those, and checkChangedOnDisk reads a zero time and size as no file on record.
    if (path.isEmpty() || ::stat(utf8Path(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    // Seconds are widened to 64 bits before the multiplication: 1700000000 s and 250 ns give
    // 1700000000000000250.
    stamp.time = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = static_cast<uint32_t>(info.st_size);
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return true;
}

// Only a missing file or path component counts as gone. Another error, such as a folder that may
// not be searched, tells nothing about the file and gives false. A link whose target is missing
// counts as gone, because stat follows links.
bool fileIsGone(const StrStoreW &path)
{
    struct stat info
    {
    };
    return ::stat(utf8Path(path).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// Takes a free name for a copy by creating it; its content is written over it later.
bool reserveName(const StrStoreW &name)
{
    // O_EXCL makes test and creation one step: open fails with EEXIST if anything has the name, so
    // another process cannot slip in between. Mode 0600 keeps the copy readable by its owner
    // alone.
    const int fd = ::open(utf8Path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Nothing else is called after the failed open, because reserveCopyName reads its errno.
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// folder/~vyx__name, then folder/~vyx_<n>_name, created so that no other file is ever taken
// over; empty when none could be had, with failure the errno value of the last try (EEXIST:
// every name was taken).
StrStoreW reserveCopyName(const StrStoreW &documentName, int &failure)
{
    failure = EEXIST;
    StrStoreW folder(documentName);
    folder.removeLastPathComponent(1);
    const std::u16string_view full = documentName.view();
    const size_t slash = full.rfind(u'/');
    const std::u16string name(slash == std::u16string_view::npos ? full : full.substr(slash + 1));
    // For page.html the names are the prefix followed by _page.html, then 1_page.html, 2_page.html
    // and so on.
    for (int n = 0; n < kCopyNameAttempts; ++n) {
        std::u16string file(fileinfoclass::kTemporaryNamePrefix);
        if (n > 0)
            file += formatText(u"%d", {n});
        file += u"_" + name;
        StrStoreW candidate;
        appendFileName(candidate, folder, file.c_str());
        if (reserveName(candidate))
            return candidate;
        failure = errno;
        // Only a taken name is worth another number; a missing permission or a full disk would
        // fail the same way for the next one.
        if (failure != EEXIST)
            break;
    }
    return StrStoreW();
}

// Explains a refused save by one of two losses. Bytes that could not be read at load (count above
// 0) take precedence; with count at 0 the message tells of characters that were read but have no
// way back into the encoding.
std::u16string undecodedMessage(const StrStoreW &path, const UndecodedText &undecoded)
{
    const char16_t *named = encodingNameOf(undecoded.codePage);
    const std::u16string_view encoding = named != nullptr ? named : u"the chosen encoding";
    const std::u16string name = quoted(path);
    if (undecoded.count == 0) {
        // Read whole, yet some characters have no bytes in the encoding that read back as them.
        return formatText(
            u"cannot save %s: %d character%s read from the file cannot be written back in %s "
            u"(the first at line %d, column %d); saving would write others in their place. "
            u"Choose an encoding that holds them, such as Unicode (UTF-8), or save anyway; the "
            u"file was not changed",
            {std::u16string_view(name), static_cast<long long>(undecoded.notWrittenBack),
             undecoded.notWrittenBack == 1 ? u"" : u"s", encoding, undecoded.notWrittenLine,
             undecoded.notWrittenColumn});
    }
    std::u16string where;
    if (undecoded.line > 0)
        where =
            formatText(u" (the first at line %d, column %d)", {undecoded.line, undecoded.column});
    return formatText(u"cannot save %s: %d byte sequence%s of the file could not be read as %s%s "
                      u"and show as replacement characters; saving would write those in their "
                      u"place. Reopen the file in the encoding it was written in, or save anyway "
                      u"to replace them; the file was not changed",
                      {std::u16string_view(name), static_cast<long long>(undecoded.count),
                       undecoded.count == 1 ? u"" : u"s", encoding, std::u16string_view(where)});
}

// What a save that wrote some characters in another byte form than the file had them tells:
// the text is the same, the bytes are not.
std::u16string otherByteFormsNote(const StrStoreW &path, int32_t codePage)
{
    const char16_t *encoding = encodingNameOf(codePage);
    // The string from quoted lives until the end of this expression, so the view of it stays valid
    // while formatText runs.
    return formatText(
        u"Saved %s: some characters the file held in another byte form of %s were written in "
        u"the form %s writes them; the text is unchanged",
        {std::u16string_view(quoted(path)), encoding != nullptr ? encoding : u"its encoding",
         encoding != nullptr ? encoding : u"it"});
}

void setText(StrStoreW &out, std::u16string_view text)
{
    out.setString(u"");
    out.append(text);
}

// Keeps what is already there: "a" followed by "b" reads "a, b".
void appendError(StrStoreW &lastError, std::u16string_view message)
{
    if (!lastError.isEmpty())
        lastError.append(u", ");
    lastError.append(message);
}

} // namespace

// A setting other than 2 or 3, 0 included, gives CR LF. The result is handed to readDocumentFile
// at load and is the style written for a text that did not come from a file.
LineBreakStyle preferredLineBreakStyle()
{
    switch (modelPreferences().SaveFileFormat) {
    case 2:
        return LineBreakStyle::Lf;
    case 3:
        return LineBreakStyle::Cr;
    default:
        return LineBreakStyle::CrLf;
    }
}

// Returns 0 when loaded, -1 when reading failed, -2 without a document and -3 without a file.
// errorText is filled only for -1, so the caller has to word the other two itself. undecoded is
// written only on success.
int loadDocumentFromFile(const StrStoreW &path, EditDocument *document, int32_t codePage,
                         StrStoreW &errorText, UndecodedText *undecoded)
{
    if (document == nullptr)
        return -2;
    // Tested before beginDocumentLoad, so a missing file leaves the document, its flash lines and
    // the window as they were.
    if (path.isEmpty() || fileIsGone(path))
        return -3;
    MainWindowServices *main = mainWindowServices();
    if (main != nullptr)
        main->beginDocumentLoad(document);
    if (prg != nullptr && prg->runtime != nullptr)
        removeFlashLinesOfDocument(prg->runtime->flashes.get(), document);
    int result = 0;
    try {
        DocumentFileText text;
        std::u16string error;
        if (readDocumentFile(utf8Path(path), codePage, preferredLineBreakStyle(), text, error)) {
            // The file has been read whole into a local before the document is touched, so a
            // failed read keeps the old text. The line ends come last because they belong to the
            // text just taken; an empty list means the single style covers the text.
            document->takeText(std::move(text.text));
            document->setCodePage(text.codePage);
            document->setByteOrderMark(text.byteOrderMark);
            document->setLineBreakStyle(text.lineBreakStyle);
            if (!text.lineEnds.empty())
                (void)document->setLineEnds(std::move(text.lineEnds));
            if (undecoded != nullptr)
                *undecoded = text.undecoded;
        } else {
            setText(errorText, error);
            result = -1;
        }
    } catch (const std::bad_alloc &) {
        setText(errorText, u"cannot load " + quoted(path) + u": not enough memory");
        result = -1;
    } catch (const Exception &caught) {
        setText(errorText, caught.message());
        result = -1;
    }
    // Pairs with beginDocumentLoad. The exceptions caught above end in a result of -1 instead of
    // leaving the function, so this call follows them too.
    if (main != nullptr)
        main->endDocumentLoad(document);
    return result;
}

// Returns 0 or -1. Until the load has succeeded only lastError and the detection flag change, so
// after a failure the record still describes the text that is in the editor.
int fileinfoclass::loadFile(const StrStoreW &fromPath)
{
    lastError.setString(u"");
    int32_t codePage = requestedCodePage;
    // The flag is used up before the load, even if that fails; -1 takes the place of the requested
    // code page for this one load.
    if (flags & kDetectCodePageOnce) {
        codePage = -1;
        flags &= ~kDetectCodePageOnce;
    }
    UndecodedText found;
    const int loaded =
        loadDocumentFromFile(fromPath, editDocument.get(), codePage, lastError, &found);
    if (loaded != 0) {
        // Results -2 and -3 come without a text: -3 is worded as a missing file, -2 as an invalid
        // argument.
        if (lastError.isEmpty())
            setText(lastError, u"cannot load " + quoted(fromPath) + u": " +
                                   errnoText(loaded == -3 ? ENOENT : EINVAL));
        return -1;
    }
    // The requested values are overwritten with those the load arrived at, so the next save writes
    // the file in the encoding it was read in.
    requestedCodePage = actualCodePage = editDocument->codePage();
    requestedBom = actualBom = editDocument->hasByteOrderMark();
    undecoded = found;
    lineEndsFromFile = true;
    setSaved(true);
    setFileTime(fromPath);
    if (isBrowserSource())
        clearResults(kClearAfterSourceLoad);
    return 0;
}

// Returns 1 after reading the file, 2 after a web fetch, 0 when there is neither a file nor a
// request URL, -1 when the file failed and -2 when the web did. A real file takes precedence over
// the URL. Results are cleared for 0 as well and kept only after a failure.
int fileinfoclass::reload()
{
    int result = 0;
    if (isRealFile()) {
        result = loadFile(path) == 0 ? 1 : -1;
    } else if (hasRequestUrl()) {
        result = reloadFromWeb();
    }
    if (result >= 0)
        clearResults(kClearAfterReload);
    return result;
}

// Needs a request, which reload makes sure of through hasRequestUrl. The body goes to a temporary
// file so that loadFile can decode it like any other; the file is removed on success, on failure
// and after a caught exception.
int fileinfoclass::reloadFromWeb()
{
    lastError.setString(u"");
    const StrStoreW folder = documentTemporaryFolder();
    if (folder.isEmpty()) {
        setText(lastError, u"cannot reload from the web: there is no temporary folder");
        return -2;
    }
    StrStoreW received;
    appendFileName(received, folder, kReloadFileName);
    // attachRequest deletes and replaces the member, so this pointer may be stale after the wait.
    // Comparing it with the member tells whether it may still be used.
    fileinfoextraclass *const fetching = request;
    int result = -2;
    try {
        fetching->receiveFile = received;
        // Assigned rather than or-ed in: a done or failed bit left by an earlier fetch would
        // otherwise be taken for the outcome of this one.
        fetching->state = fileinfoextraclass::kWaiting;
        // The fetch has shown its own failure box. What a failed, cancelled or refused fetch
        // leaves in the file is an error page or nothing: the document stays as it was.
        // Nothing of the request is read when it went away during the wait.
        constexpr uint32_t kNotReceived = fileinfoextraclass::kCancelled |
                                          fileinfoextraclass::kRefusedBinary |
                                          fileinfoextraclass::kFailed;
        // The order of the terms matters: the comparison with the member has to precede the reads
        // of state.
        const bool fetched = fetching->OpenFromWeb() == 0 && request == fetching &&
                             (fetching->state & fileinfoextraclass::kDone) &&
                             !(fetching->state & kNotReceived);
        if (!fetched) {
            setText(lastError, u"cannot reload from the web: the page could not be fetched; "
                               u"the document is unchanged");
        } else {
            requestedCodePage = fetching->GetCodePage(requestedCodePage);
            adoptRequestedCodePage();
            // If this fails, result stays -2 and lastError keeps the text loadFile gave it.
            if (loadFile(received) == 0)
                result = 2;
        }
    } catch (const std::bad_alloc &) {
        setText(lastError, u"cannot reload from the web: not enough memory");
    } catch (const Exception &caught) {
        setText(lastError, caught.message());
    }
    ::unlink(utf8Path(received).c_str());
    return result;
}

LineBreakStyle fileinfoclass::lineBreakStyleToWrite() const
{
    // Line ends that came from the file stay as they were; a new text takes the preference.
    if (lineEndsFromFile && editDocument)
        return editDocument->lineBreakStyle();
    return preferredLineBreakStyle();
}

// Writes to the record's own path with the requested encoding, which becomes the actual one only
// after the write succeeded.
int fileinfoclass::save()
{
    const int result = saveFile(&path.text(), requestedCodePage, requestedBom, 0);
    if (result == 0)
        adoptRequestedCodePage();
    return result;
}

// Returns 0 when written, -1 on failure, -2 without a document, -3 for a copy to a path that was
// not given, and kSaveWouldLoseText when characters would be lost and the caller did not accept
// that. State changes that mark the document as saved wait until the write has succeeded.
int fileinfoclass::saveFile(const StrStoreW *toPath, int32_t codePage, bool bom, uint32_t saveFlags)
{
    if (!editDocument)
        return -2;
    lastError.setString(u"");
    // writeDocumentFile gets no style as an argument, so it is set on the document first, for
    // copies too.
    editDocument->setLineBreakStyle(lineBreakStyleToWrite());
    if (saveFlags & kCopyFlags)
        return saveCopy(toPath, codePage, bom, saveFlags);

    if (toPath == nullptr || toPath->isEmpty()) {
        appendError(lastError, u"cannot save a document that has no file name");
        return -1;
    }
    saveNote.clear();
    const bool acceptLoss = (saveFlags & kSaveAcceptLoss) != 0;
    // This loss dates from the load: the editor already holds replacement characters, so the
    // writer could not notice it. Refusing here comes before the file is opened.
    if (undecoded.losesText() && !acceptLoss) {
        appendError(lastError, undecodedMessage(*toPath, undecoded));
        return kSaveWouldLoseText;
    }
    // Without a code page the platform's own text form is written: UTF-8 without a mark.
    const bool mark = codePage >= 0 && bom;
    std::u16string error;
    DocumentWrite written = DocumentWrite::Failed;
    // written starts as Failed, so running out of memory ends in the failure branch below with its
    // own message.
    try {
        written = writeDocumentFile(utf8Path(*toPath), *editDocument, codePage, mark,
                                    acceptLoss ? UnwritableCharacters::WriteQuestionMarks
                                               : UnwritableCharacters::Refuse,
                                    error);
    } catch (const std::bad_alloc &) {
        error = u"cannot save " + quoted(*toPath) + u": not enough memory";
    }
    if (written != DocumentWrite::Written) {
        appendError(lastError, error);
        return written == DocumentWrite::Refused ? kSaveWouldLoseText : -1;
    }
    setSaved(true);
    setBrowserSourceMode(false);
    flags &= ~kFromTemporaryFile;
    // Has to be read before undecoded is reset below. The note fits only when the code page is
    // unchanged; in another one the bytes are expected to differ.
    if (undecoded.otherByteForms && codePage == undecoded.codePage)
        saveNote = otherByteFormsNote(*toPath, codePage);
    // The file now holds what the editor holds, so an old loss must not refuse the next save.
    undecoded = UndecodedText{};
    // From now on the style just written is kept, even if the preference changes later.
    lineEndsFromFile = true;
    // Without a fresh stamp checkChangedOnDisk would report this save as a change made by someone
    // else. A failing stat stays silent here, whereas setFileTime shows a box.
    recordFileTime(*toPath);
    return 0;
}

// Writes either a temporary copy, under a name made here unless the caller gives one, or a copy to
// the caller's path; the temporary kind wins when both flags are set. Failures after the path
// check are shown in a box and added to lastError.
int fileinfoclass::saveCopy(const StrStoreW *toPath, int32_t codePage, bool bom, uint32_t saveFlags)
{
    const bool generated = (saveFlags & kSaveTemporaryCopy) != 0;
    StrStoreW target;
    StrStoreW *reserved = nullptr; // the copy name made here, while its file is a placeholder
    int reserveFailure = 0;
    if (generated) {
        // The previous copy goes first, even when the caller names the new target; otherwise its
        // file would stay behind and still hold the first free name.
        removeOwnCopy(tempCopyPath);
        if (toPath != nullptr && !toPath->isEmpty()) {
            target = *toPath;
        } else {
            StrStoreW documentName;
            getFileName(documentName, kNameFileOrTempName);
            target = reserveCopyName(documentName, reserveFailure);
            tempCopyPath = target;
            // Set only for a name made here, so that a failed write never removes a file at a path
            // the caller chose.
            reserved = &tempCopyPath;
        }
    } else {
        if (toPath == nullptr || toPath->isEmpty())
            return -3;
        target = *toPath;
    }
    // TODO(#30): run the library's document job 16 on a browser copy when the options ask.
    std::u16string error;
    DocumentWrite written = DocumentWrite::Failed;
    // The empty target decides, not the errno alone: if the first name was taken and the second
    // was free, reserveFailure is still EEXIST although the name was had.
    if (target.isEmpty() && reserveFailure == EEXIST) {
        error = u"cannot find a free name for a copy of " + quoted(path);
    } else if (target.isEmpty()) {
        error = u"cannot create a copy of " + quoted(path) + u" in its folder: " +
                errnoText(reserveFailure);
    } else {
        // A preview copy may show '?' for what the code page cannot hold; a copy the user asked
        // for is refused instead, as a save is.
        const UnwritableCharacters unwritable = (generated || (saveFlags & kSaveAcceptLoss))
                                                    ? UnwritableCharacters::WriteQuestionMarks
                                                    : UnwritableCharacters::Refuse;
        // Without a code page a copy is UTF-8 with a byte-order mark.
        try {
            // With code page -1 the mark is written even if bom is false, unlike in saveFile; with
            // a code page given, bom decides.
            written =
                writeDocumentFile(utf8Path(target), *editDocument, codePage < 0 ? 65001 : codePage,
                                  codePage < 0 || bom, unwritable, error);
        } catch (const std::bad_alloc &) {
            error = u"cannot save " + quoted(target) + u": not enough memory";
        }
    }
    if (written == DocumentWrite::Written)
        return 0;
    // Removes the empty or partly written placeholder and empties tempCopyPath, so the record does
    // not point to a copy that was never finished.
    if (reserved != nullptr)
        removeOwnCopy(*reserved);
    MainWindowServices *main = mainWindowServices();
    if (main != nullptr) {
        StrStoreW text;
        QvTDInfo extras;
        // A copy refused for its text is no matter of the disk: no hint about access rights.
        QvTDInfo *hint = written == DocumentWrite::Refused ? nullptr : &extras;
        const Exception caught(error);
        // Without a target there is no copy name to show, so the document's own path stands in the
        // box.
        const std::u16string name = quoted(target.isEmpty() ? path.text() : target);
        FormatSaveError(text, name.c_str(), hint, &caught);
        main->ShowMessageBox(text.getString(), u"Tessaline: Save Failed", hint, u"Can't save.",
                             MainWindowServices::kBoxError);
    }
    appendError(lastError, error);
    return written == DocumentWrite::Refused ? kSaveWouldLoseText : -1;
}

void fileinfoclass::removeOwnCopy(StrStoreW &copy)
{
    // Only a copy name the record made itself; never the document's own file.
    if (!copy.isEmpty() && copy.view() != path.view() && copy.view() != copyPath.view())
        ::unlink(utf8Path(copy).c_str());
    // Emptied even when nothing was unlinked, so a second call does nothing.
    copy.setString(u"");
}

// Fills in an actual code page that is still unknown and leaves a known one alone: requested 65001
// with actual -1 gives 65001, with actual 1252 it stays 1252. The mark follows the code page.
void fileinfoclass::adoptRequestedCodePage()
{
    if (requestedCodePage >= 0 && actualCodePage < 0) {
        actualCodePage = requestedCodePage;
        actualBom = requestedBom;
    }
}

// Takes ownership: the old request is deleted and the caller's pointer set to null. The new
// request must not be the one already held, since that is deleted first. Passing null just drops
// the old one.
void fileinfoclass::attachRequest(fileinfoextraclass *&newRequest, uint32_t attachFlags)
{
    delete request;
    request = newRequest;
    newRequest = nullptr;
    if (request == nullptr)
        return;
    // Bit 1 takes over the base URL and bit 2 keeps the code page as it is: 0 takes only the code
    // page, 1 both, 2 neither and 3 only the URL.
    if (attachFlags & 1)
        baseUrl = request->URL;
    if (!(attachFlags & 2))
        requestedCodePage = request->GetCodePage(requestedCodePage);
}

// Overwrites the whole stamp even on failure, leaving zeros and an invalid mark, so that no older
// file's values remain to be compared.
bool fileinfoclass::recordFileTime(const StrStoreW &fromPath)
{
    FileStamp stamp;
    fileTimeValid = readFileStamp(fromPath, stamp);
    fileTime = stamp.time;
    fileSize = stamp.size;
    fileDevice = stamp.device;
    fileInode = stamp.inode;
    return fileTimeValid;
}

// For use after a load, when the file has just been read and a failing stat is worth telling the
// user.
void fileinfoclass::setFileTime(const StrStoreW &fromPath)
{
    if (recordFileTime(fromPath))
        return;
    if (MainWindowServices *main = mainWindowServices())
        main->ShowMessageBox(u"fileinfoclass::setFileTime() failed", nullptr, nullptr, nullptr,
                             MainWindowServices::kBoxError);
}

fileinfoclass::KnownFile fileinfoclass::knownFile() const
{
    return {fileTimeValid, fileTime, fileSize, fileDevice, fileInode};
}

// Puts back a stamp taken with knownFile without asking the disk, so a change made since it was
// recorded is still noticed.
void fileinfoclass::setKnownFile(const KnownFile &known)
{
    fileTimeValid = known.valid;
    fileTime = known.time;
    fileSize = known.size;
    fileDevice = known.device;
    fileInode = known.inode;
}

// Makes this record stand for the other's file and encoding. The text and tempCopyPath are not
// taken over.
void fileinfoclass::takeFileOf(const fileinfoclass &other)
{
    path = other.path;
    isFile = other.isFile;
    setKnownFile(other.knownFile());
    copyPath = other.copyPath;
    constexpr uint32_t kSourceFlags = kReusableTab | kFromTemporaryFile;
    // Clears the two bits here before taking the other's, so a bit the other lacks does not
    // survive; the remaining flags stay this record's own.
    flags = (flags & ~kSourceFlags) | (other.flags & kSourceFlags);
    setBrowserSourceMode(other.isBrowserSource());
    requestedCodePage = other.requestedCodePage;
    requestedBom = other.requestedBom;
    actualCodePage = other.actualCodePage;
    actualBom = other.actualBom;
    if (editDocument && other.editDocument) {
        editDocument->setCodePage(other.editDocument->codePage());
        editDocument->setByteOrderMark(other.editDocument->hasByteOrderMark());
    }
}

// Returns 0 when unchanged or not a real file, 1 when changed, 2 when gone and -1 when it cannot
// tell. Bit 1 of checkFlags makes the record act on a missing file instead of just reporting it.
int fileinfoclass::checkChangedOnDisk(uint32_t checkFlags)
{
    if (!isRealFile())
        return 0;
    const bool actOnGone = (checkFlags & 1) != 0;
    const bool gone = fileIsGone(path);
    // Without a valid stamp there is nothing to compare. A missing file that is to be acted on
    // needs no comparison and goes on.
    if (!fileTimeValid && !(actOnGone && gone))
        return -1;
    if (!gone) {
        FileStamp now;
        // Something has the name, but it cannot be examined or is a folder.
        if (!readFileStamp(path, now))
            return -1;
        // Another file under the name (a link turned elsewhere, a file moved over it) is a
        // change even when its time and size are the recorded ones.
        return (now.time != fileTime || now.size != fileSize || now.device != fileDevice ||
                now.inode != fileInode)
                   ? 1
                   : 0;
    }
    if (!actOnGone)
        return 2;
    // A zero stamp means the loss was already dealt with: the first acting call returns 2 and
    // clears the stamp, the next returns 0.
    if (fileTime == 0 && fileSize == 0)
        return 0;
    // If the file comes back, the check answers -1 until a load or save records a new stamp.
    fileTimeValid = false;
    fileTime = 0;
    fileSize = 0;
    markEveryStateChanged();
    return 2;
}

// The verdict is cached in longLines, where a negative value means not computed. From the cache,
// longest and line come back as 0, so a caller has to look at computedNow before using them.
// Without a document the answer is false, and that is cached too.
bool fileinfoclass::hasLongLines(bool *computedNow, uint32_t *longest, int32_t *line)
{
    if (longest != nullptr)
        *longest = 0;
    if (line != nullptr)
        *line = 0;
    if (longLines >= 0) {
        if (computedNow != nullptr)
            *computedNow = false;
        return longLines != 0;
    }
    const uint32_t limit = modelInterfaceSettings().EditorMaxLineLengthToParse;
    bool found = false;
    uint32_t longestLength = 0;
    int32_t longestLine = 0;
    const int32_t lines = editDocument ? editDocument->lineCount() : 0;
    for (int32_t i = 0; i < lines; ++i) {
        const auto length = static_cast<uint32_t>(editDocument->lineLength(i));
        found = found || length > limit;
        if (length > longestLength) {
            longestLength = length;
            longestLine = i + 1;
        }
    }
    longLines = found ? 1 : 0;
    if (computedNow != nullptr)
        *computedNow = true;
    if (longest != nullptr)
        *longest = longestLength;
    if (line != nullptr)
        *line = longestLine;
    return found;
}
