/*
 * Opens a document in a tab, from a file, as an untitled copy or empty, or brings forward the tab
 * that already shows the file. AddNewFileTab leads the way: it hands web addresses to a fetch,
 * makes the name absolute, looks for an open document, asks about doubtful files, loads the text,
 * and then adds the document to the list before giving it tabs. Until the list has taken the
 * document, a smart pointer owns it, so a failed load leaves nothing behind. The questions and the
 * load return 0 to go on, and other results are passed to the caller unchanged. The path index has
 * to hear of each change to the list or to a path.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorcalls.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "mainwindow/fileproblems.h"
#include "mainwindow/recentlists.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "editor/scieditdocument.h"
#include "foundation/commandarguments.h"
#include "model/fileinfoclass.h"
#include "model/fileinfoextraclass.h"
#include "platform/charclass.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Our own temporary files carry this marker in their names.
constexpr std::u16string_view kTemporaryFileMarker = u"/~vyx_";
// Extensions that are never text.
constexpr std::u16string_view kBinaryExtensions[] = {u"exe", u"dll", u"gif", u"png", u"bmp",
                                                     u"bin", u"dat", u"dsk", u"raw"};
// getFileKindFromPath results that may lead to a question. The unknown extension does so at all
// times, the missing one only while no type for such files is set.
constexpr int32_t kKindUnknownExtension = 7;
constexpr int32_t kKindNoExtension = 10;
constexpr uint32_t kEncodingPart = 11; // " [name]", appended, with a full stop
// UpdateInterface: the Open Documents caption that counts the documents.
constexpr uint32_t kInterfaceOpenDocumentsCaption = 0x10;
constexpr uint32_t kTryAgain = kFirstCustomButtonResult;
// interfaceclass Flags2V45: validate documents when opened.
constexpr uint32_t kValidateWhenOpened = 0x2;

// Takes what follows the last dot, so "a.tar.GZ" gives "gz"; a name without a dot gives an empty
// text.
QString lowerExtension(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// Compares exactly, so the extension must already be in lower case, as lowerExtension returns it.
bool isBinaryExtension(const QString &extension)
{
    for (std::u16string_view binary : kBinaryExtensions)
        if (extension == QString::fromStdU16String(std::u16string(binary)))
            return true;
    return false;
}

// Asks with the current main form as owner, so that these file-local helpers and the controller's
// questions need not pass a window along.
int ask(const std::u16string &content, const char16_t *caption, uint32_t type,
        const char16_t *instruction, QvTDInfo *extras)
{
    QWidget *owner = TVYXQEForm::current();
    return TaskMessageBox(owner, content.c_str(), caption, type, instruction, extras);
}

std::u16string quotedText(const QString &text)
{
    return u"\"" + text.toStdU16String() + u"\"";
}

// What the user should know of a text just loaded: NUL bytes, or lines shown in pieces.
const char16_t *loadNotice(const EditDocument *document)
{
    // A document without an editor, or with another kind of editor, gives a null pointer here and
    // so no notice.
    const auto *text = dynamic_cast<const SciEditDocument *>(document);
    if (text == nullptr)
        return nullptr;
    // Looks through the lines until the first NUL. This test comes first, so a file that also has
    // very long lines gets the notice about NUL bytes.
    for (int32_t line = 0; line < text->lineCount(); ++line)
        if (text->lineText(line).find(u'\0') != std::u16string_view::npos)
            return u"This file holds NUL bytes (binary content): they are shown and kept as "
                   u"they are when it is saved.";
    if (text->showsLongLinesInPieces())
        return u"This file has very long lines: they are shown in pieces, read-only, and kept "
               u"whole when it is saved.";
    return nullptr;
}

} // namespace

// Returns 0 to go on and 4 if the user says no. The marker starts with a slash, so it has to begin
// a part of the path: "C:/x/~vyx_1.txt" matches, "C:/x/a~vyx_1.txt" does not. This relies on the
// name having been cleaned to forward slashes.
int DocumentTabsController::askOwnTemporaryFile(const StrStoreW &name)
{
    if (name.view().find(kTemporaryFileMarker) == std::u16string_view::npos)
        return 0;
    const std::u16string content =
        u"This appears to be a Tessaline temporary file.\n\nThe file is " +
        quotedText(toQString(name)) + u".";
    const int answer = ask(content, u"Tessaline: Open this Document?", MB_YESNO | MB_ICONQUESTION,
                           u"Open this file anyway?", nullptr);
    return answer == IDNO ? 4 : 0;
}

// Returns 0 to open the file, 1 to leave it and 3 when the Batch Wizard takes it over. It may add
// kOpenAsHtml to the caller's flags, which later decides the document's kind.
int DocumentTabsController::askFileType(const StrStoreW &name, uint32_t &flags)
{
    const int32_t kind = getFileKindFromPath(name, nullptr, 0);
    // Missing preferences count as no type set, so a file without an extension then leads to the
    // question.
    const bool noExtensionType =
        prg->preferences != nullptr && !prg->preferences->NoExtensionFileTypeID.isEmpty();
    // Kind 7 always goes on to the questions. Kind 10 does so only if noExtensionType is false;
    // with a type set it returns 0 here, as recognized kinds do.
    if (kind != kKindUnknownExtension && !(kind == kKindNoExtension && !noExtensionType))
        return 0;
    const QString path = toQString(name);
    const QString extension = lowerExtension(path);
    const bool targetList = extension == QLatin1String("lst");
    if (targetList) {
        const int answer =
            ask(u"The file extension indicates that this may be a Batch Wizard target list.\n\n"
                u"Would you like to open this file in the Batch Wizard?",
                u"Tessaline: Open in Batch Wizard?", MB_YESNO | MB_ICONQUESTION,
                u"Open this file in the Batch Wizard?", nullptr);
        // The wizard is started by a posted command, and 3 keeps the file from opening in a tab as
        // well. After a No the method goes on to the general question below.
        if (answer == IDYES) {
            std::u16string command = u"-b0x";
            appendCommandArgument(command, path.toStdU16String());
            prg->runtime->postCommand(command.c_str(), volatileclass::kCommandAppend);
            return 3;
        }
    }
    // Browser cache names such as "page[1]" end in a bracket and so have no usable extension; they
    // are opened as HTML without a question.
    if (path.contains(QLatin1String("temporary internet files"), Qt::CaseInsensitive) &&
        path.endsWith(QLatin1Char(']'))) {
        flags |= kOpenAsHtml;
        return 0;
    }
    // These files cannot be opened from here at all: the box informs and offers no choice.
    if (isBinaryExtension(extension)) {
        QvTDInfo extras;
        extras.SetInfoFooter(u"The editor is designed for editing text-based files only.", 0);
        const std::u16string instruction =
            u"Cannot open files of type " + quotedText(extension) + u" in the editor.";
        ask(u"", u"Tessaline: Cannot Open in Editor", MB_OK | MB_ICONINFORMATION,
            instruction.c_str(), &extras);
        return 1;
    }
    std::u16string content;
    QvTDInfo extras;
    // For a target list the user has just been told what the extension means, so the text about an
    // unknown type is left out.
    if (!targetList) {
        content = u"The file " + quotedText(QFileInfo(path).fileName()) +
                  u" does not have a recognizable file type.\n\n";
        extras.SetInfoFooter(u"You can add your own recognizable file types using the 'File "
                             u"Types' page at 'Options->Editor Options' to avoid this message "
                             u"in the future.",
                             0);
    }
    content += u"Would you like to open this file in the editor anyway?";
    extras.verification().setString(u"Open 'File Types' options page");
    const int answer = ask(content, u"Tessaline: Open in Editor?", MB_YESNO | MB_ICONQUESTION,
                           u"Open in editor?", &extras);
    // The check box counts whatever button was pressed, so the options page can open after a No
    // too.
    if (extras.verificationState & 1)
        prg->runtime->postCommand(u"-EditorOptionsOpenFileTypesPage",
                                  volatileclass::kCommandAppend);
    // Anything but a plain Yes, closing the box included, leaves the file unopened.
    return answer == IDYES ? 0 : 1;
}

// Loads into the given document until it works or the user gives up. Returns 0 when loaded, 5 when
// the opening of several files is cancelled, and -6 for any other way out of the box. Only the
// result 5 comes with a text in status.
int DocumentTabsController::loadWithRetry(fileinfoclass &document, const StrStoreW &name,
                                          uint32_t flags, StrStoreW &status)
{
    const QString path = toQString(name);
    for (;;) {
        if (document.loadFile(name) == 0)
            return 0;
        m_form.ShowStatusText(openFailureText(path).getString(), StatusFlags::kError);
        std::u16string content =
            u"An error occurred trying to open " + quotedText(path) +
            u".\n\nThe document may not exist or it may have been renamed, deleted, moved, or "
            u"temporarily locked by an anti-virus program.";
        if (!document.lastError.isEmpty())
            content += u"\n\nMore info: " + std::u16string(document.lastError.view());
        // The flag alone is not enough: the name must still be in the list, or there would be
        // nothing to remove.
        const bool fromRecentList = (flags & kOpenFromRecentList) && recentFilesContain(name);
        QvTDInfo extras;
        extras.flags |= QvTDInfo::kRemoveOk | QvTDInfo::kAddCancel;
        extras.AddButton(u"&Try Again");
        int removeButton = -1;
        int cancelAllButton = -1;
        // Results follow the order of the buttons: with both optional ones, "Remove from List" is
        // kTryAgain + 1 and "Cancel Opening All" is kTryAgain + 2; without the first, the second
        // becomes kTryAgain + 1. A button not shown keeps -1.
        int next = kTryAgain + 1;
        if (fromRecentList) {
            extras.AddButton(u"&Remove from List");
            removeButton = next++;
        }
        if (flags & kOpenOneOfSeveral) {
            extras.AddButton(u"Cancel Opening &All");
            cancelAllButton = next++;
        }
        const int answer = ask(content, u"Tessaline: Error Opening File", MB_ICONQUESTION,
                               fromRecentList ? u"Can't open document from the recent files list."
                                              : u"Can't open document.",
                               &extras);
        // Tries again with the same document object; the error text and the recent list are looked
        // up anew if it fails once more.
        if (answer == kTryAgain)
            continue;
        // Stands for a plain cancel and also for removing the name from the list, since the
        // document was not opened in either case.
        int result = -6;
        if (answer == cancelAllButton) {
            status.setString(u"Cancelled opening all documents.");
            result = 5;
        } else if (answer == removeButton) {
            removeFromRecentFiles(name);
            // Rebuilt at once, so the menu no longer offers the name just removed.
            BuildRecentFilesMenu();
        }
        return result;
    }
}

// Closes the placeholder tab once a real document stands beside it. The bar must have exactly two
// tabs, the placeholder and the new one, and the first document in the list must carry
// kReusableTab.
void DocumentTabsController::closePlaceholderAfterOpen(int bar, uint32_t flags)
{
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    fileinfoclass *first = list != nullptr ? list->getAt(0) : nullptr;
    if (tabCount(bar) != 2 || first == nullptr || !(first->flags & fileinfoclass::kReusableTab))
        return;
    // An untouched placeholder is closed, with the quiet and no-preview wishes of the open
    // translated into the flags for closing.
    if (!first->editDocument || !first->editDocument->isModified()) {
        uint32_t close = kCloseNoStatus;
        if (flags & kOpenNoPreview)
            close |= kCloseNoPreview;
        if (flags & kOpenQuiet)
            close |= kCloseQuiet;
        CloseFileTab(bar, first, close);
    } else {
        // The user has typed in it, so it becomes an ordinary document and later opens leave it
        // alone.
        first->flags &= ~fileinfoclass::kReusableTab;
    }
}

// Apart from what a web fetch returns, 0 means that the document is open, whether new or already
// there. Positive results come from shutdown or from a user who declined, negative ones from
// failures and from giving up on a load.
int DocumentTabsController::AddNewFileTab(AddNewFileTabParmClass &request)
{
    if (isShuttingDown())
        return 3;
    // A local copy, so that askFileType can add a flag without changing the caller's request.
    uint32_t flags = request.openFlags;
    // Kept in the form because the steps after the open read it there, both for a document already
    // open and for a new one.
    m_form.focusEditorAfterOpen = (flags & kOpenNoFocus) ? 0 : 1;
    uint32_t selection = 0;
    if (flags & kOpenNoPreview)
        selection |= kSelectNoPreview;
    if (flags & kOpenQuiet)
        selection |= kSelectQuiet;
    if (flags & kOpenBrowserSource)
        selection |= kSelectNoEditorPage;

    // Web addresses and requests are fetched first and open when they have arrived.
    if (((flags & kOpenWebRequest) && request.request != nullptr) ||
        ((flags & kOpenWebNames) && (startsWithNoCase(request.fileName.view(), u"http:") ||
                                     startsWithNoCase(request.fileName.view(), u"https:"))))
        return fetchIntoNewTab(request);

    // Names are kept cleaned and absolute, as the document list compares them.
    StrStoreW name;
    // "C:/a/../b.txt" becomes "C:/b.txt", so one file written in two ways is found as the same
    // document. An empty name stays empty and leads to a new, empty document.
    if (!request.fileName.isEmpty())
        assignQString(name,
                      QDir::cleanPath(QFileInfo(toQString(request.fileName)).absoluteFilePath()));
    const bool named = !name.isEmpty();

    if (named) {
        // Asked before the search for an open document, so a refusal leaves the current tabs as
        // they are.
        if (const int declined = askOwnTemporaryFile(name); declined != 0)
            return declined;
        int bar = -1;
        if (fileinfoclass *open = FindOpenDocument(name, &bar)) {
            // With kOpenNotSelected the document that is already open stays in the background, and
            // this still counts as success.
            if (!(flags & kOpenNotSelected) &&
                selectTabInBar(bar, open, nullptr, selection | kSelectIfNotCurrent) < 0)
                return -3;
            if (m_form.focusEditorAfterOpen)
                focusActiveView();
            if (!(flags & kOpenQuiet)) {
                StrStoreW status(u"Already opened: ");
                StrStoreW quoted;
                status.append(open->getQuotedName(quoted, 1).view());
                open->getEncodingName(status, kEncodingPart);
                m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
            }
            // The caller gets the existing document, although nothing was created for this
            // request.
            if (request.result != nullptr)
                *request.result = open;
            return 0;
        }
        // Questions about the type of a file that cannot be read would be moot: the load
        // that follows says why it cannot.
        if (!(flags & kOpenNoTypeQuestions) && QFileInfo(toQString(name)).isFile())
            if (const int declined = askFileType(name, flags); declined != 0)
                return declined;
    }

    // Looked up only now, because the ways out above need no tab bar for a new tab.
    const int bar = resolveBar(request.tabBar);
    if (bar < 0)
        return ReportFunctionError(-8, u"AddNewFileTab", u"cannot get TabControl");
    PointerArrayManagerT<fileinfoclass> *list = documents(true);

    // Owned here until the list has taken it, so the returns before that destroy it.
    auto document = std::make_unique<fileinfoclass>(list);
    document->requestedCodePage = request.codePage;
    // A fetched page is read in the charset its server named before what it declares itself,
    // as a browser reads it.
    if ((flags & kOpenAttachPendingRequest) && request.request != nullptr)
        document->requestedCodePage = request.request->GetCodePage(request.codePage);
    // Given out before the load; if the load fails, it is set back to null below, as the document
    // is destroyed there.
    if (request.result != nullptr)
        *request.result = document.get();
    if (flags & kOpenBrowserSource)
        document->setBrowserSourceMode(true);
    if (flags & kOpenPlaceholder)
        document->flags |= fileinfoclass::kReusableTab;
    // HTML goes before JavaScript if both flags are set. This has to happen before the load and
    // before assignScheme.
    if (flags & kOpenAsHtml)
        document->subKind = fileinfoclass::kKindHtml;
    else if (flags & kOpenAsJavaScript)
        document->subKind = fileinfoclass::kKindJavaScript;

    if (named) {
        // An untitled copy takes just the text of the file and never its path, so the file itself
        // does not count as open.
        if (!(flags & kOpenUntitledCopy)) {
            // Whether the path index matches the list must be asked before the path is written;
            // the answer is handed on afterwards, so the index can tell this change from one it
            // missed.
            const bool indexed = m_paths.isCurrent(*list);
            document->path = name;
            m_paths.pathSetOutsideList(indexed);
            document->isFile = 1;
        }
        StrStoreW status;
        const int loaded = loadWithRetry(*document, name, flags, status);
        if (loaded != 0) {
            if (request.result != nullptr)
                *request.result = nullptr;
            document.reset();
            focusActiveView();
            // In red, as the reason it follows is: it says what became of the rest.
            if (!(flags & kOpenQuiet) && !status.isEmpty())
                m_form.ShowStatusText(status.getString(), StatusFlags::kError);
            return loaded;
        }
        // A fetched page takes its request along once it loaded (the request's media type
        // decides its kind); a page that did not load leaves the request to its fetch.
        if ((flags & kOpenAttachPendingRequest) && request.request != nullptr) {
            document->attachRequest(request.request, 1);
            // A kind found from the request replaces the one the flags set above; an undetermined
            // one leaves it alone.
            if (const int kind = document->request->GetFileKind();
                kind != fileinfoclass::kKindUndetermined)
                document->subKind = kind;
        }
        // The same order as for the path: ask first, then add to the list, then tell the index
        // whether it was current before.
        const bool indexed = m_paths.isCurrent(*list);
        if (list->add(document.get()) < 0)
            return ReportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
        m_paths.appended(*list, document.get(), indexed);
        // Given up only after the list has accepted the pointer. Earlier, a failed add would leak
        // the document; without it, the document would be deleted while the list still holds it.
        fileinfoclass *added = document.release();
        // An earlier file's error no longer applies, even while the status bar still holds it.
        m_form.ShowStatusText(nullptr, StatusFlags::kClear | StatusFlags::kError);
        // The path was never set for a copy, and it is cleared again here. The copy is not
        // watched, gets no file time and does not enter the recent files.
        if (flags & kOpenUntitledCopy) {
            added->isFile = 0;
            added->path.setString(u"");
            added->assignScheme();
            // Decides whether the copy starts as saved or as having unsaved changes.
            if (flags & kOpenMarkSaved)
                m_form.setFileSaved(added);
            else
                m_form.setFileChanged(added);
            status.setString(u"Opened");
        } else {
            added->isFile = 1;
            // Records the file's time as the basis that later checks for changes on disk compare
            // with.
            added->setFileTime(name);
            watchFile(added);
            m_form.setFileSaved(added);
            added->assignScheme();
            // The code page goes along with the name, so the entry holds how the file was asked to
            // be read.
            if (!(flags & kOpenNotRecent))
                AddToRecentFiles(name, added->requestedCodePage);
            status.setString(u"Opened ");
            StrStoreW quoted;
            status.append(added->getQuotedName(quoted, 1).view());
        }
        added->getEncodingName(status, kEncodingPart);
        if (!(flags & kOpenQuiet))
            m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
        // Comes after the "Opened" text and is shown for quiet opens too, since it concerns what
        // the user sees in the editor.
        if (const char16_t *notice = loadNotice(added->editDocument.get()))
            m_form.ShowStatusText(notice, StatusFlags::kNotice);
    } else {
        // Without a name there is nothing to load: the document gets its scheme, enters the list
        // and starts as saved.
        document->assignScheme();
        const bool indexed = m_paths.isCurrent(*list);
        if (list->add(document.get()) < 0)
            return ReportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
        m_paths.appended(*list, document.get(), indexed);
        m_form.setFileSaved(document.release());
    }
    // Both branches add at the end of the list, so the last entry is the new document. Nothing may
    // be added between there and here.
    fileinfoclass *added = list->getAt(list->getCount() - 1);

    if (addTabs(added) < 0)
        return ReportFunctionError(-11, u"AddNewFileTab", u"tabinfoclass::AddNewTabNew() failed");
    // A document opened in the background has its new tabs held instead of selected, and the
    // current one stays in view.
    if (flags & kOpenNotSelected)
        holdNewTabs(added);
    else if (selectTabInBar(bar, added, nullptr, selection) < 0)
        return -3;
    // A bar that got its first tab shows it in its view, also when the selection was for the
    // other bar or there was none.
    for (int each = 0; each < 2; ++each)
        if (tabCount(each) == 1)
            showInView(each, added);
    // Has to follow addTabs, as it counts on the new tab being the second one in the bar.
    closePlaceholderAfterOpen(bar, flags);
    m_form.UpdateInterface(kInterfaceOpenDocumentsCaption);
    // Validation on open, through the window's Validate command on the document just shown.
    if (!(flags & (kOpenNoValidation | kOpenBrowserSource)) &&
        (prg->interfaceSettings->Flags2V45 & kValidateWhenOpened) && added->isCheckable() &&
        currentDocument(bar) == added && bar == m_form.currentBar()) {
        // Paints right away, so the new document is visible while the validation runs.
        m_form.repaint();
        m_form.ToolsValidateClick();
    }
    // Before the start is complete or while the window is hidden, activating it would be out of
    // place, so the focus is left alone.
    if (hasStarted() && m_form.focusEditorAfterOpen && m_form.isVisible()) {
        m_form.activateWindow();
        focusActiveView();
    }
    return 0;
}
