/*
 * Saves documents from the tab bars, from one tab up to all tabs of both bars. The work meets in
 * SaveFileTab, which either writes the file directly or first gets a name through askSaveName and
 * then calls itself with changed flags to do the writing. State passes between the two calls in
 * the document itself: its path, copy path and code pages are set before the inner call, and a
 * failed inner call has them put back where needed. Results run through all levels as 0 for done
 * or nothing to do, 1 for cancelled and negative for failure.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "app/windows/uihelpers.h"
#include "mainwindow/browserpreviewport.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>

namespace {

// These bits combine in the flags of SaveFileTab. Some come from the caller; kSaveToCopyPath and
// kSaveAfterSaveAs are also set by SaveFileTab for its inner call, where they are written as plain
// hex masks, so a renumbered bit must be changed there too.
constexpr uint32_t kSaveAs = 0x1;
constexpr uint32_t kSaveIfChanged = 0x2;
constexpr uint32_t kSaveNoDiskQuestion = 0x4;
constexpr uint32_t kSaveSkipReadOnly = 0x8;
constexpr uint32_t kSaveCopy = 0x10;
constexpr uint32_t kSaveToCopyPath = 0x20;
constexpr uint32_t kSaveEncodingDialog = 0x40;
constexpr uint32_t kSaveAfterSaveAs = 0x80;
constexpr uint32_t kEncodingPart = 11;
constexpr uint32_t kActualEncodingPart = 15;

// A document without an editDocument counts as unchanged, so a save with kSaveIfChanged passes it
// by.
bool isChanged(const fileinfoclass &document)
{
    return document.editDocument && document.editDocument->isModified();
}

bool isReadOnly(const fileinfoclass &document)
{
    return document.editDocument && document.editDocument->isReadOnly();
}

QString folderOf(const QString &path)
{
    // "/a/b.html" gives "/a". A file in the root, "/b.html", has its slash at 0 and gives "/"
    // rather than an empty text; a bare name gives an empty text.
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    return slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
}

std::u16string quotedText(const QString &text)
{
    return u"\"" + text.toStdU16String() + u"\"";
}

} // namespace

// Takes ownership of the dialogs. askSaveName calls through the pointer without a check, so it
// must be set before a name is asked for.
void DocumentTabsController::setFileDialogs(std::unique_ptr<FileDialogs> dialogs)
{
    m_fileDialogs = std::move(dialogs);
}

// Asks until a usable name is found or the user cancels. Returns 0 with the name filled in, or 1
// with the name untouched. Nothing is written to disk here.
int DocumentTabsController::askSaveName(fileinfoclass &document, uint32_t flags,
                                        const StrStoreW *folder, StrStoreW &name)
{
    interfaceclass &settings = *prg->interfaceSettings;
    const bool copy = (flags & kSaveCopy) != 0;
    selectTabInBar(-1, &document, nullptr, kSelectIfNotCurrent);
    FileDialogRequest request;
    request.title = copy ? QStringLiteral("Save Copy/Backup As") : QStringLiteral("Save As");
    request.filters = fileDialogFilters(toQString(settings.openDialogFilter));
    // The stored filter index counts from 1 and the request's from 0: a stored 3 becomes 2, and a
    // stored 0 is held at 0 instead of going to -1. The plain dialog's choice is stored with 1
    // added back.
    request.filterIndex = std::max(settings.defaultFilterIndex - 1, 0);
    const QString ownPath = toQString(document.path);
    // A document with a file starts from its own name, and a folder given by the caller wins over
    // its own folder. Other documents start without a name in LastSaveFileFolder, where
    // SaveFileTab has already put the caller's folder.
    if (document.isRealFile() && !ownPath.isEmpty()) {
        request.fileName = QFileInfo(ownPath).fileName();
        request.folder =
            (folder != nullptr && !folder->isEmpty()) ? toQString(*folder) : folderOf(ownPath);
    } else {
        request.folder = toQString(settings.LastSaveFileFolder);
    }
    const bool withEncoding = (flags & kSaveEncodingDialog) != 0;
    // A name that is refused goes back into the request before the next round, so the dialog
    // reopens on what the user last chose.
    for (;;) {
        QString chosen;
        int filterIndex = request.filterIndex;
        if (withEncoding) {
            TFileEncodingDlg &dialog = encodingDialog();
            dialog.setWindowTitle(copy ? QStringLiteral("Save Copy/Backup with Encoding")
                                       : QStringLiteral("Save File with Encoding"));
            chosen = request.fileName.isEmpty() ? request.folder
                                                : QDir(request.folder).filePath(request.fileName);
            // A copy uses the actual pair, which SaveFileTab later passes to saveFile; a Save As
            // uses the requested pair. The dialog works on locals, so cancelling it leaves both
            // pairs as they were.
            int32_t &codePage = copy ? document.actualCodePage : document.requestedCodePage;
            bool &signature = copy ? document.actualBom : document.requestedBom;
            int32_t chosenCodePage = codePage;
            bool chosenSignature = signature;
            if (!dialog.ExecuteSave(request, chosen, chosenCodePage, chosenSignature))
                return 1;
            codePage = chosenCodePage;
            signature = chosenSignature;
        } else {
            if (!m_fileDialogs->save(&m_form, request, chosen, filterIndex))
                return 1;
            settings.defaultFilterIndex = filterIndex + 1;
            request.filterIndex = filterIndex;
        }
        if (chosen.isEmpty())
            continue;
        chosen = QFileInfo(chosen).absoluteFilePath();
        // The extension must be added before the checks below, so that they test the name that
        // will be written. "notes" becomes "notes.css" for a CSS-like text, otherwise it gets the
        // default extension, or "html" if that is empty. "a.txt" stays as it is.
        if (QFileInfo(chosen).suffix().isEmpty()) {
            QString extension = document.looksLikeCss()
                                    ? QStringLiteral("css")
                                    : toQString(prg->preferences->DefaultFileExtension);
            if (extension.isEmpty())
                extension = QStringLiteral("html");
            chosen += QLatin1Char('.') + extension;
        }
        StrStoreW candidate;
        assignQString(candidate, chosen);
        fileinfoclass *open = FindOpenDocument(candidate, nullptr);
        // Save As may name the document's own file, but a copy may not: it would land on a file
        // that is open in the editor.
        if (open != nullptr && (copy || open != &document)) {
            QvTDInfo extras;
            extras.SetInfoFooter(u"Please choose another filename or first close the open "
                                 u"document with the same filename.",
                                 0);
            const std::u16string text =
                std::u16string(u"Cannot save") + (copy ? u" copy/backup" : u"") + u" as " +
                quotedText(chosen) + u" because that document is open in the editor.";
            if (TaskMessageBox(&m_form, text.c_str(), u"Tessaline: Cannot Save",
                               MB_OKCANCEL | MB_ICONINFORMATION, u"Can't save document.",
                               &extras) == IDCANCEL)
                return 1;
            request.fileName = QFileInfo(chosen).fileName();
            request.folder = folderOf(chosen);
            continue;
        }
        // Saving onto the document's own file needs no overwrite question. The paths are compared
        // as text, after the chosen one was made absolute.
        const bool ownFile = document.isRealFile() && chosen == ownPath;
        if (QFileInfo::exists(chosen) && !ownFile) {
            QvTDInfo extras;
            extras.SetWarningFooter(
                u"If overwritten, then the contents of the overwritten file will be lost.", 0);
            const std::u16string text =
                u"Document " + quotedText(chosen) + u" already exists.\n\nOverwrite it?";
            const int answer =
                TaskMessageBox(&m_form, text.c_str(), u"Tessaline: Document Already Exists",
                               MB_YESNOCANCEL | MB_ICONWARNING, u"Overwrite document?", &extras);
            if (answer == IDCANCEL)
                return 1;
            // No is not a cancel: it leads back to the dialog, while Yes falls through and accepts
            // the name.
            if (answer != IDYES) {
                request.fileName = QFileInfo(chosen).fileName();
                request.folder = folderOf(chosen);
                continue;
            }
        }
        name = candidate;
        return 0;
    }
}

// Saves one document; a null document means the current one of the bar. The order of the branches
// matters: a copy to copyPath is tested first, then the need for a name, and a plain save comes
// last.
int DocumentTabsController::SaveFileTab(int bar, fileinfoclass *document, uint32_t flags,
                                        const StrStoreW *folder)
{
    if (isShuttingDown())
        return -5;
    bar = resolveBar(bar);
    if (bar < 0)
        return ReportFunctionError(-3, u"SaveFileTab", u"cannot get TabControl");
    if (document == nullptr)
        document = currentDocument(bar);
    if (document == nullptr)
        return ReportFunctionError(-1, u"SaveFileTab", u"ficptr is NULL, bad index?");
    // Shift asks for the encoding dialog of the user's own command, never of the save that
    // command goes on with: with Shift still held (Ctrl+Shift+S), that save asked again and
    // again until the stack ran out.
    if ((flags & kSaveEncodingDialog) ||
        (!(flags & (kSaveAfterSaveAs | kSaveToCopyPath)) &&
         TriggeringInput::shiftHeld()))
        flags |= kSaveEncodingDialog | kSaveAs;
    // A copy needs a name too, so it takes the Save As branch. The added bit also skips the
    // question about changes on disk, as the document's own file is not overwritten.
    if (flags & kSaveCopy)
        flags |= kSaveAs;
    interfaceclass &settings = *prg->interfaceSettings;
    if (folder != nullptr && !folder->isEmpty())
        settings.LastSaveFileFolder = *folder;
    // This folder is where the dialog opens for a document that has no file yet.
    if (settings.LastSaveFileFolder.isEmpty())
        settings.LastSaveFileFolder = settings.SelectedFolder;
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    if (findTab(bar, document) < 0)
        return ReportFunctionError(-7, u"SaveFileTab", u"tabindex<0");

    // Stays 0 for a document that is left alone, so Save All counts it as done and goes on.
    int result = 0;
    // An unchanged untitled text has nothing to lose either: Save All asks no name for it.
    const bool leaveAlone = ((flags & kSaveIfChanged) && !isChanged(*document)) ||
                            ((flags & kSaveSkipReadOnly) && isReadOnly(*document));
    if (!leaveAlone) {
        if (!(flags & (kSaveNoDiskQuestion | kSaveAs)) && document->isRealFile() &&
            QFileInfo::exists(toQString(document->path)) && document->checkChangedOnDisk(0) == 1) {
            StrStoreW quoted;
            const std::u16string text =
                std::u16string(document->getQuotedName(quoted, 1).view()) +
                u" has changed on disk. Are you sure that you want to save this file and "
                u"overwrite the changes on disk?";
            QvTDInfo extras;
            extras.flags |= QvTDInfo::kRemoveOk;
            // The order of the buttons carries meaning: Save is added first and the test below
            // looks for the first custom result. Closing the box or choosing the second button
            // cancels the save.
            extras.AddButton(u"&Save");
            extras.AddButton(u"Do&n't Save");
            if (TaskMessageBox(&m_form, text.c_str(), u"Tessaline: Overwrite Changes?",
                               MB_ICONQUESTION, u"Overwrite changes on disk?",
                               &extras) != kFirstCustomButtonResult)
                return 1;
        }
        if (flags & kSaveToCopyPath) {
            // Writes to copyPath with the actual code page and signature; the document's own path
            // plays no part, so this also works for an untitled text.
            const int saved =
                document->saveFile(&document->copyPath, document->actualCodePage,
                                   document->actualBom, fileinfoclass::kSaveCopyToPath);
            StrStoreW status(saved == 0 ? u"Saved copy to \"" : u"Error saving copy to \"");
            status.append(document->copyPath.view());
            status.append(u"\"");
            if (saved == 0) {
                document->getEncodingName(status, kActualEncodingPart);
                m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
            } else {
                status.append(u".");
                m_form.ShowStatusText(status.getString(), StatusFlags::kError);
                result = -6;
            }
        } else if (!document->isRealFile() || (flags & kSaveAs)) {
            // The dialog stores the code page chosen in the document; a save that fails keeps
            // the one its file is in, which the reopen list and the next save go by.
            const int32_t requestedCodePage = document->requestedCodePage;
            const bool requestedBom = document->requestedBom;
            const int32_t actualCodePage = document->actualCodePage;
            const bool actualBom = document->actualBom;
            StrStoreW name;
            if (askSaveName(*document, flags, folder, name) != 0) {
                result = 1;
            } else if (flags & kSaveCopy) {
                document->copyPath = name;
                // Clears kSaveAs, kSaveCopy and kSaveEncodingDialog and sets kSaveNoDiskQuestion
                // and kSaveToCopyPath: 0x51 becomes 0x24. The inner call then goes straight to the
                // copy branch and asks nothing more.
                result = SaveFileTab(bar, document, (flags & ~0x51u) | 0x24u, nullptr);
            } else {
                // A Save As that fails leaves the document where it was.
                unwatchFile(document);
                const StrStoreW oldPath = document->path;
                const int32_t oldIsFile = document->isFile;
                // What is known of the old file says nothing of the new name: a check for changes
                // on disk made while the save runs (its error box lets the window's queued work
                // run) called a name that never held a file gone.
                const fileinfoclass::KnownFile oldFile = document->knownFile();
                document->setKnownFile({});
                document->path = name;
                // The inner call must see a real file, or it would enter this branch again and ask
                // for another name.
                document->isFile = 1;
                assignQString(settings.LastSaveFileFolder, folderOf(toQString(name)));
                // Clears kSaveAs and kSaveEncodingDialog and sets kSaveNoDiskQuestion and
                // kSaveAfterSaveAs: 0x41 becomes 0x84. The overwrite question was already answered
                // in askSaveName.
                result = SaveFileTab(bar, document, (flags & ~0x41u) | 0x84u, nullptr);
                if (result == 0) {
                    // Done only after the file is written, so a failed Save As adds no entry to
                    // the recent files.
                    AddToRecentFiles(name, document->requestedCodePage);
                    document->assignScheme();
                } else {
                    document->path = oldPath;
                    document->isFile = oldIsFile;
                    document->setKnownFile(oldFile);
                    watchFile(document);
                }
                m_form.UpdateTitle(-1, nullptr);
            }
            if (result < 0) {
                document->requestedCodePage = requestedCodePage;
                document->requestedBom = requestedBom;
                document->actualCodePage = actualCodePage;
                document->actualBom = actualBom;
            }
        } else if (const int saved = document->save(); saved == 0) {
            m_form.setFileSaved(document);
            // The save put a new file in the old one's place.
            watchFile(document);
            // Clears this one bit and leaves the document's other flags as they are.
            document->flags &= ~fileinfoclass::kReusableTab;
            // A note left by the save takes the place of the usual "Saved" message, which would
            // otherwise hide it.
            if (!document->saveNote.empty()) {
                m_form.ShowStatusText(document->saveNote.c_str(), StatusFlags::kNotice);
            } else {
                StrStoreW status(u"Saved ");
                StrStoreW quoted;
                status.append(document->getQuotedName(quoted, 1).view());
                document->getEncodingName(status, kEncodingPart);
                m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
            }
            m_form.UpdateTitle(-1, nullptr);
        } else {
            // A refusal wrote nothing: the document stays as changed as it was.
            if (saved != fileinfoclass::kSaveWouldLoseText)
                m_form.setFileChanged(document);
            // For a Save As, this negative result tells the outer call to restore the old path and
            // code pages.
            result = -6;
            StrStoreW quoted;
            document->getQuotedName(quoted, 1);
            QvTDInfo extras;
            StrStoreW text;
            // Text the encoding cannot hold is no matter of the disk: no hint about access rights.
            FormatSaveError(text, quoted.getString(),
                            saved == fileinfoclass::kSaveWouldLoseText ? nullptr : &extras,
                            nullptr);
            if (!document->lastError.isEmpty()) {
                text.append(u"\n\nMore info: ");
                text.append(document->lastError.view());
            }
            m_form.ShowMessageBox(text.getString(), u"Tessaline: Error", &extras,
                                  u"Can't save document.", 0x1);
        }
    }
    // A copy changes nothing the tab shows. After a Save As the tab is updated by both calls; the
    // outer one matters after a failure, when the old path is back.
    if (!(flags & (kSaveCopy | kSaveToCopyPath)) && UpdateTab(bar, document) < 0)
        return -2;
    refreshBrowserAfterSave(document, result, flags);
    // The 1 seen here comes from askSaveName; declining to overwrite changes on disk has already
    // returned above.
    if (result == 1)
        m_form.ShowStatusText(u"Save cancelled.", StatusFlags::kProgress);
    return result;
}

// Shows the saved text in the preview when the saved document is the one previewed and the
// settings ask for it.
void DocumentTabsController::refreshBrowserAfterSave(fileinfoclass *document, int result,
                                                     uint32_t flags)
{
    BrowserPreviewPort *browser = m_form.browserPreview;
    const interfaceclass *settings = prg->interfaceSettings;
    constexpr uint32_t kPreviewMode = 0x40000;       // Flags2V45
    constexpr uint32_t kRefreshWhenSaved = 0x200000; // Flags2V45
    // The inner save of a Save As is passed over through 0x80, so the refresh happens once, from
    // the outer call. Both bits of Flags2V45 must be set: the masked value has to be 0x240000, and
    // 0x40000 alone is not enough.
    if (browser == nullptr || settings == nullptr || result < 0 || result == 1 ||
        (flags & (kSaveCopy | kSaveToCopyPath | 0x80)) ||
        document != browser->previewedDocument() ||
        (document->flags & fileinfoclass::kBrowserSource) ||
        !(settings->Flags40 & InterfaceFlags40::kWebBrowser) ||
        (settings->Flags2V45 & (kPreviewMode | kRefreshWhenSaved)) !=
            (kPreviewMode | kRefreshWhenSaved))
        return;
    // Navigation comes first. Only when it reports the page as already shown is an explicit
    // refresh needed to bring in the new text.
    if (browser->NavigateWebBrowser(nullptr, 0x10f) == BrowserPreviewPort::kNavAlreadyShown &&
        browser->IsWebBrowserShowing())
        browser->RefreshWebBrowser(0);
}

int DocumentTabsController::SaveTabAtIndex(int bar, int index, uint32_t flags,
                                           const StrStoreW *folder)
{
    bar = resolveBar(bar);
    if (bar < 0)
        return ReportFunctionError(-3, u"SaveFileTab", u"cannot get TabControl");
    // A negative index stands for the bar's current tab.
    if (index < 0)
        index = tabBar(bar)->currentIndex();
    fileinfoclass *document = tabDocument(bar, index);
    if (document == nullptr)
        return ReportFunctionError(-1, u"SaveFileTab", u"ficptr is NULL, bad index?");
    return SaveFileTab(bar, document, flags, folder);
}

// Stops at the first cancel or failure, so later tabs stay unsaved while earlier ones are already
// written. A cancel is kept apart as 1; every failed save becomes -3.
int DocumentTabsController::SaveAllTabFiles(int bar)
{
    if (isShuttingDown())
        return -4;
    if (documents(false) == nullptr)
        return ReportFunctionError(-2, u"SaveAllTabFiles", u"filearray is NULL");
    for (int index = 0; index < tabCount(bar); ++index) {
        const int saved = SaveTabAtIndex(bar, index, kSaveIfChanged | kSaveSkipReadOnly, nullptr);
        if (saved == 1)
            return 1;
        if (saved < 0)
            return -3;
    }
    return 0;
}

// Saves bar 0 and then bar 1, and skips the second if the first was cancelled or failed. Negative
// results of either become -1.
int DocumentTabsController::SaveALLFiles()
{
    if (isShuttingDown())
        return -3;
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    const int bar = std::max(m_form.currentBar(), 0);
    // Kept because asking for a name brings that document's tab to the front. It is selected again
    // at the end, also after a cancel or a failure.
    fileinfoclass *current = currentDocument(bar);
    int result = 0;
    for (int each = 0; each < 2 && result == 0; ++each) {
        const int saved = SaveAllTabFiles(each);
        if (saved < 0)
            result = -1;
        else if (saved == 1)
            result = 1;
    }
    if (current != nullptr)
        selectTabInBar(bar, current, nullptr, kSelectIfNotCurrent);
    return result;
}
