/*
 * Carries out document commands: opening files through a dialog or from a template, closing
 * validated documents, copying a path, showing a file's folder, and offering recent folders.
 * Opening fills an AddNewFileTabParmClass for each file and leaves the rest to AddNewFileTab;
 * closing goes through CloseTabAtIndex. LastOpenFileFolder in the shared settings carries the
 * folder from one open dialog to the next. The recent-folder entries lead back into the open
 * dialog or a save, and the open files of bar 0 can be stored in the registry.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/triggeringinput.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "platform/registry.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/fileencodingdialog.h"
#include "mainwindow/filedialogs.h"
#include "mainwindow/recentlists.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include <algorithm>

namespace {

constexpr uint32_t kRecentMenuEntries = 15;
constexpr char16_t kLastOpenFilesKey[] =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\LastOpenFiles";
// Options Flags40: reopen the documents open at the last shutdown.
constexpr uint32_t kOptionsReopenDocuments = 0x400000;
// ShowOpenDialog flags.
constexpr uint32_t kOpenDialogEncoding = 0x1;
constexpr uint32_t kOpenDialogFromRecentList = 0x4;
// AddNewFileTab flags of a new document from a template: an untitled copy marked saved, not a
// recent file, not validated, no type question.
constexpr uint32_t kTemplateOpenFlags = 0xc49;
// TipFlags bits of the template notices.
constexpr uint32_t kNoticeHtml5Recommended = 0x1000;
constexpr uint32_t kNoticeHtml5Library = 0x800000;

// Only forward slashes count, as in Qt paths. "/docs/a.html" gives "/docs", "/a.html" gives "/",
// and a bare name gives an empty string.
QString folderOf(const QString &path)
{
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    return slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
}

// "notes" becomes "notes.html" when no default is set. The dot is added here, so the setting has
// to hold the extension without one.
QString withDefaultExtension(const QString &path)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    QString extension = toQString(prg->preferences->DefaultFileExtension);
    if (extension.isEmpty())
        extension = QStringLiteral("html");
    return path + QLatin1Char('.') + extension;
}

} // namespace

TFileEncodingDlg &DocumentTabsController::encodingDialog()
{
    // Made at first use and then kept for later calls.
    if (m_encodingDialog == nullptr)
        m_encodingDialog = new TFileEncodingDlg(&m_form, *m_fileDialogs);
    return *m_encodingDialog;
}

void DocumentTabsController::ShowOpenDialog(bool withEncoding, const StrStoreW *folder,
                                            uint32_t flags, int32_t codePage, const StrStoreW *file)
{
    if (!hasStarted())
        return;
    interfaceclass &settings = *prg->interfaceSettings;
    // The flag, the argument or a held Shift key each lead to the dialog with the encoding choice.
    const bool useEncoding = (flags & kOpenDialogEncoding) || withEncoding || TriggeringInput::shiftHeld();
    // The start folder comes from the given file first, then from the given folder, then from the
    // last open, and at last from SelectedFolder.
    if (file != nullptr && !file->isEmpty())
        assignQString(settings.LastOpenFileFolder, folderOf(toQString(*file)));
    else if (folder != nullptr && !folder->isEmpty())
        settings.LastOpenFileFolder = *folder;
    if (settings.LastOpenFileFolder.isEmpty())
        settings.LastOpenFileFolder = settings.SelectedFolder;

    FileDialogRequest request;
    request.title = QStringLiteral("Select File or Files to Open");
    request.folder = toQString(settings.LastOpenFileFolder);
    request.filters = fileDialogFilters(toQString(settings.openDialogFilter));
    // The setting counts filters from 1, the request from 0: a stored 3 becomes 2, and a stored 0
    // stays at 0 instead of turning negative. One is added again when the choice is stored.
    request.filterIndex = std::max(settings.defaultFilterIndex - 1, 0);
    request.multiple = true;
    QStringList files;
    if (file != nullptr && !file->isEmpty()) {
        request.fileName = toQString(*file);
        files.append(request.fileName);
    }
    int filterIndex = request.filterIndex;
    bool chosen = false;
    if (useEncoding) {
        TFileEncodingDlg &dialog = encodingDialog();
        dialog.setWindowTitle(QStringLiteral("Open File with Encoding"));
        QString pathText;
        bool autodetect = false;
        chosen = dialog.ExecuteOpen(request, files, pathText, codePage, autodetect);
        // Autodetection overrides any code page the caller gave; -1 is also what the recent-folder
        // entries pass when none is wanted.
        if (autodetect)
            codePage = -1;
        // One file: what the path box says, as the user may have typed it.
        if (chosen && files.size() <= 1 && !pathText.isEmpty())
            files = QStringList{pathText};
    } else {
        chosen = m_fileDialogs->open(&m_form, request, files, filterIndex);
        // Stored before the cancel test, so the filter is remembered even when no file was chosen.
        settings.defaultFilterIndex = filterIndex + 1;
    }
    if (!chosen || files.isEmpty())
        return;
    WindowControl wait(WindowControl::kScreenCursor, nullptr);
    wait.setBusyCursor();
    showLastEditorSheet();
    // Remembered from the first file before any is opened, so the next dialog starts there even if
    // opening fails.
    assignQString(settings.LastOpenFileFolder,
                  folderOf(QFileInfo(files.first()).absoluteFilePath()));
    for (int i = 0; i < files.size(); ++i) {
        // The extension is added before the file is looked for, so the name tested, shown in the
        // question and created is the same one.
        const QString path = withDefaultExtension(QFileInfo(files.at(i)).absoluteFilePath());
        uint32_t openFlags = 0;
        if (!QFileInfo::exists(path)) {
            const std::u16string content = u"Cannot open the file \"" + path.toStdU16String() +
                                           u"\".\n\nThe file may not exist. Do you want to "
                                           u"create this file?";
            // Declining skips this file alone; the others chosen are still opened.
            if (TaskMessageBox(&m_form, content.c_str(), u"Tessaline: Can't Open File",
                               MB_YESNO | MB_ICONQUESTION, u"Can't open file. Create it?") != IDYES)
                continue;
            QFile created(path);
            // NewOnly lets the creation fail if the file has appeared since the test, so existing
            // content is never truncated. The file object goes out of scope, and so closes the
            // file, before the tab is opened.
            if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                StrStoreW reason(u"Cannot create \"");
                reason.append(path.toStdU16String());
                reason.append(u"\": ");
                reason.append(created.errorString().toStdU16String());
                m_form.ShowStatusText(reason.getString(), StatusFlags::kError);
                continue;
            }
            // The file was just created empty, so there is nothing to validate.
            openFlags |= kOpenNoValidation;
        }
        // Only the last file is selected and previewed, which spares the work for the ones before
        // it. With three files, the first two get all three flags and the third just
        // kOpenOneOfSeveral; a single file gets none of them.
        if (i + 1 < files.size())
            openFlags |= kOpenNoPreview | kOpenNotSelected | kOpenOneOfSeveral;
        else if (files.size() > 1)
            openFlags |= kOpenOneOfSeveral;
        if (flags & kOpenDialogFromRecentList)
            openFlags |= kOpenFromRecentList;
        AddNewFileTabParmClass open;
        assignQString(open.fileName, path);
        open.codePage = codePage;
        open.openFlags = openFlags;
        // A result of 5 gives up the remaining files; other results, failures included, let the
        // loop go on.
        if (AddNewFileTab(open) == 5)
            break;
    }
}

void DocumentTabsController::FileCloseCompleteClick()
{
    if (!hasStarted())
        return;
    // Kept to restore the selection at the end, as the closes below run without reselection.
    fileinfoclass *current = GetCurrentFileInfo();
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    int closed = 0;
    int validated = 0;
    bool cancelled = false;
    // Goes from the end of the list to the start, because each close takes a document out of it.
    // Without a list the loop does not run.
    for (int index = list != nullptr ? static_cast<int>(list->getCount()) - 1 : -1;
         index >= 0 && !cancelled; --index) {
        fileinfoclass *document = list->getAt(static_cast<uint32_t>(index));
        // Documents with a negative handle are passed over and not counted as validated.
        if (document == nullptr || document->validationHandle() < 0)
            continue;
        ++validated;
        // A nonzero value keeps the document open, though it still counts as validated in the
        // status text.
        if (document->getInteger(0x1000) != 0)
            continue;
        const bool wasCurrent = document == current;
        const int result =
            CloseTabAtIndex(0, findTab(0, document), kCloseOfferCancel | kCloseNoReselection);
        // A 1 comes from Cancel or from a save that did not go through. It ends the loop, while
        // documents closed so far stay closed.
        if (result == 1) {
            cancelled = true;
        } else if (result == 0 || result == 3) {
            ++closed;
            // The record is gone after the close, so the pointer must not reach the selection
            // below.
            if (wasCurrent)
                current = nullptr;
        }
    }
    // The selection is made once for the whole run: the earlier document if it is still open,
    // otherwise the first tab.
    if (current != nullptr)
        selectTabInBar(0, current, nullptr, 0);
    else
        selectTabWithIndexInBar(0, 0, nullptr, 0);
    StrStoreW status;
    status.appendUnsigned(static_cast<uint32_t>(closed));
    status.append(closed == 1 ? u" document closed." : u" documents closed.");
    if (cancelled) {
        status.append(u" Operation cancelled by user.");
    } else {
        status.append(u" ");
        // The number of validated documents is given only after a full run; after a cancel the
        // loop has not seen them all.
        status.appendUnsigned(static_cast<uint32_t>(validated));
        status.append(validated == 1 ? u" document validated." : u" documents validated.");
    }
    m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
}

void DocumentTabsController::NewFromTemplate(const QString &file)
{
    // Cuts only from the last dot, so "HTML 4.01 Strict.txt" gives "HTML 4.01 Strict" and the
    // version can still be recognized below.
    const QString caption = QFileInfo(file).completeBaseName();
    uint32_t flags = kTemplateOpenFlags;
    interfaceclass &settings = *prg->interfaceSettings;
    // The tests exclude each other and the first match wins, so a caption that names an HTML
    // version is not opened as JavaScript even if it holds that word too.
    if (caption.contains(QLatin1String("XHTML 1")) || caption.contains(QLatin1String("HTML 4"))) {
        m_form.ShowNotice(&m_form,
                          u"We recommend that new documents use HTML5, but be careful when using "
                          u"the parts of HTML5 that are not yet stable and well-supported.\n\n"
                          u"Using HTML5 should improve document structure and compatibility.",
                          &settings.TipFlags, kNoticeHtml5Recommended, 0);
    } else if (caption.contains(QLatin1String("HTML 5")) ||
               caption.contains(QLatin1String("HTML5"))) {
        // The text comes through a function pointer that may be unset and may itself return null.
        // In both cases the notice is empty and is not shown, and the template opens all the same.
        if (settings.TipFlags & kNoticeHtml5Library) {
            const char16_t *text = vyxFn.VyxGetString3W ? vyxFn.VyxGetString3W(17013) : nullptr;
            const StrStoreW notice(text != nullptr ? text : u"");
            if (!notice.isEmpty())
                m_form.ShowNotice(&m_form, notice.getString(), &settings.TipFlags,
                                  kNoticeHtml5Library, 0);
        }
    } else if (caption.contains(QLatin1String("JavaScript"))) {
        flags |= kOpenAsJavaScript;
    }
    // The template's own path goes in as the file name; the flags are what make the result an
    // untitled copy instead of the template opened for editing.
    AddNewFileTabParmClass request;
    assignQString(request.fileName, file);
    request.openFlags = flags;
    AddNewFileTab(request);
}

void DocumentTabsController::ShowTemplateHelp()
{
    const volatileclass &runtime = *prg->runtime;
    QvTDInfo extras;
    extras.SetInfoFooter(u"If a new template is added, then Tessaline must be restarted or the "
                         u"Refresh menu option chosen so that the new template becomes available.",
                         0);
    // Both folders are read from the runtime at each call, so the text names the ones in use.
    std::u16string text = u"New current-user document templates are stored in the \"" +
                          std::u16string(runtime.userTemplatesFolder.view()) +
                          u"\" folder. New all-user document templates are stored in the \"" +
                          std::u16string(runtime.templatesFolder.view()) +
                          u"\" folder. The existing templates may be edited or new ones may be "
                          u"created by creating new *.txt files in the appropriate folder.\n\n"
                          u"Current-user templates are listed before all-user templates, each "
                          u"sorted alphabetically by file name. A file name ending in '-' "
                          u"(\"MyNewTemplate-.txt\") places a separator where the name before "
                          u"the '-' would be sorted.";
    m_form.ShowMessageBox(text.c_str(), u"Tessaline: New Document Template Help", &extras,
                          u"Information about adding and editing templates.", 0x2);
}

void DocumentTabsController::CopyPathToClipboard(fileinfoclass *document)
{
    if (document == nullptr)
        return;
    StrStoreW path;
    document->getFileName(path, 0x40a);
    // Without a path the clipboard keeps what it held, and the user hears and reads why.
    if (path.isEmpty()) {
        m_form.ShowStatusText(u"Path NOT copied. Is a full path available?",
                              StatusFlags::kError | StatusFlags::kBeep);
        return;
    }
    m_form.setClipboardText(path.getString());
    m_form.ShowStatusText(u"Path copied.", StatusFlags::kProgress);
}

void DocumentTabsController::OpenFileLocation(fileinfoclass *document)
{
    if (document == nullptr)
        return;
    StrStoreW path;
    // Asks for the same form of the name as CopyPathToClipboard, so both commands agree on which
    // documents have a path.
    document->getFileName(path, 0x40a);
    const QString local = toQString(path);
    if (local.isEmpty()) {
        m_form.ShowStatusText(u"Can't get the path. Is a full path available?",
                              StatusFlags::kError | StatusFlags::kBeep);
        return;
    }
    // A local file: an absolute path (a web address or a bare name is not one).
    if (!document->isRealFile() || !QDir::isAbsolutePath(local)) {
        m_form.ShowStatusText(u"Not a local file.", StatusFlags::kError | StatusFlags::kBeep);
        return;
    }
    // The folder is opened, not the file: for "/docs/a.html" the launcher gets "/docs". As the
    // path is absolute here, the folder is not empty.
    const QString folder = folderOf(local);
    if (!desktopLauncher().openUrl(QUrl::fromLocalFile(folder))) {
        const std::u16string status = u"Could not open \"" + folder.toStdU16String() +
                                      u"\": no program to show it could be started.";
        m_form.ShowStatusText(status.c_str(), StatusFlags::kError | StatusFlags::kBeep);
        return;
    }
    const std::u16string status = u"Opened \"" + folder.toStdU16String() + u"\".";
    m_form.ShowStatusText(status.c_str(), 0);
}

void DocumentTabsController::MainFileSubmenuPopup()
{
    // A negative current bar is taken as bar 0, since currentDocument expects 0 or 1.
    fileinfoclass *document = currentDocument(std::max(m_form.currentBar(), 0));
    // The state follows the current document and has to be set anew when that changes. It is
    // looser than the tests in OpenFileLocation, which also wants an absolute path, so the command
    // can still report that there is none.
    if (QAction *action = m_form.commands().action(ActionId::FileOpenFileLocation))
        action->setEnabled(document != nullptr && document->isRealFile() &&
                           !document->path.isEmpty() && !document->isWebDocument());
}

void DocumentTabsController::BuildRecentFoldersMenu(bool forSaving)
{
    const ActionRegistry::SlotPlace place = m_form.commands().dynamicSlot(
        forSaving ? DynamicSlot::SaveToRecentFolders : DynamicSlot::RecentFolders);
    QList<QPointer<QAction>> &items = forSaving ? m_saveFolderItems : m_openFolderItems;
    // The old entries go before the early return below, so a missing list leaves no outdated
    // folders in the menu. The list holds QPointers: an action already destroyed with its menu
    // reads as null, and deleting null does nothing.
    for (QAction *old : std::as_const(items))
        delete old;
    items.clear();
    const StringArrayStoreW *folders = recentFoldersList();
    if (place.menu == nullptr || folders == nullptr)
        return;
    QStringList sorted;
    for (uint32_t i = 0; i < folders->getInArray(); ++i)
        if (const StringArrayStoreObject *entry = folders->entry(i))
            sorted.append(toQString(entry->text()));
    // Shown in the order of their names without case; told apart by their exact names.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // Each action goes directly before the same fixed one, so the entries stand in the order of
    // the calls. Adding it to items is what lets the next build remove it.
    auto insert = [&](QAction *action) {
        place.menu->insertAction(place.before, action);
        items.append(action);
    };
    // The limit applies after sorting: of 20 folders, the first 15 by name are shown.
    for (int i = 0; i < sorted.size() && i < static_cast<int>(kRecentMenuEntries); ++i) {
        const QString folder = sorted.at(i);
        auto *item = new QAction(folder, place.menu);
        item->setStatusTip(QStringLiteral("%1 \"%2\".")
                               .arg(forSaving ? QStringLiteral("Save to folder")
                                              : QStringLiteral("Open from folder"),
                                    folder));
        // The folder is captured by value, because the sorted list ends with this function and the
        // stored list may change before the click. With the item as context, the connection ends
        // when the item is deleted.
        QObject::connect(item, &QAction::triggered, item, [this, folder, forSaving] {
            StrStoreW path;
            assignQString(path, folder);
            if (forSaving)
                SaveTabAtIndex(-1, -1, 0x1, &path);
            else
                ShowOpenDialog(false, &path, 0, -1, nullptr);
        });
        insert(item);
    }
    // The separator and the clear command appear only below at least one folder. They are kept in
    // items too, so they vanish with the folders at the next build.
    if (!items.isEmpty()) {
        auto *line = new QAction(place.menu);
        line->setSeparator(true);
        insert(line);
        auto *clear = new QAction(QStringLiteral("Clear Recent Folders List"), place.menu);
        clear->setStatusTip(QStringLiteral("Clear all entries in the recent folders list."));
        QObject::connect(clear, &QAction::triggered, clear, [this] { ClearRecentFoldersList(); });
        insert(clear);
    }
}

void DocumentTabsController::ClearRecentFoldersList()
{
    StringArrayStoreW *folders = recentFoldersList();
    if (folders == nullptr)
        return;
    // Anything but Yes keeps the list, closing the box included.
    if (TaskMessageBox(&m_form, u"Are you sure you want to clear the recent folder list?",
                       u"Tessaline: Clear List?", MB_YESNO | MB_ICONQUESTION,
                       u"Are you sure?") != IDYES) {
        m_form.ShowStatusText(u"Clear cancelled.", 0);
        return;
    }
    // Empties the list only; the menu entries are replaced when BuildRecentFoldersMenu runs again.
    folders->deleteAll();
    m_form.ShowStatusText(u"Recent folder list cleared.", 0);
}

void DocumentTabsController::SaveLastOpenFiles(int)
{
    // With the option off, the list stored earlier is left as it is.
    if (!(prg->preferences->Flags40 & kOptionsReopenDocuments))
        return;
    auto files = std::make_unique<StringArrayStoreW>();
    // Follows the tabs of bar 0, so the files are stored in the order the user sees.
    for (int index = 0; index < tabCount(0); ++index) {
        const fileinfoclass *document = tabDocument(0, index);
        // Documents without a file of their own, such as untitled ones, could not be opened again
        // by path and are left out.
        if (document == nullptr || !document->isRealFile() || document->path.isEmpty())
            continue;
        int added = -1;
        files->addStringEx2(&document->path.text(), StringArrayStoreW::kPtrStore, &added,
                            StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut);
        // Stored only if a code page was asked for. The index stays at -1 when the list took no
        // entry, and then there is nothing to attach the number to.
        if (added >= 0 && document->requestedCodePage > 0)
            files->setInt(static_cast<uint32_t>(added), 0, document->requestedCodePage);
    }
    // Spares the registry a write when neither files nor code pages differ from the last list
    // stored in this run.
    if (m_lastOpenFilesSaved && m_lastOpenFilesSaved->equals(*files))
        return;
    // The list is remembered only after a successful write, so a failed one is tried again at the
    // next call.
    if (files->saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, kLastOpenFilesKey, -2,
                              0))
        m_lastOpenFilesSaved = std::move(files);
}
