/*
 * Runs the commands on a whole target list: new, open, save, the recent lists menu and reopening
 * the last report. The open commands shown here go through openListFile and both save commands
 * through saveList, so that a list's name becomes the current one only in a few places. They share
 * the wizard options, which hold the current list file, the last one opened and the recent lists.
 * Steps that replace the targets first settle unsaved changes with querySaveTargetList, then
 * detach the model's rows, and only then touch the list.
 */
#include "batchwizard/tbatchwizardform.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/desktoplauncher.h"
#include "app/settings/batchwizclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/reportmanifest.h"
#include "batchjob/targetlistfile.h"
#include "batchjob/wizardoptions.h"
#include "batchwizard/recentlists.h"
#include "batchwizard/targetlistmodel.h"
#include "batchwizard/wizarddialogs.h"
#include "foundation/errorstorew.h"
#include "platform/utf.h"

#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QUrl>

namespace {

// Label and pattern alternate, separated by bars; the open and save dialogs share this text.
const QString kListFilter =
    QStringLiteral("Vyx Batch Wizard Target List (*.lst)|*.lst|All Files (*.*)|*.*");

// The dialog's start: the folder and name of the path, or the last folder opened.
void startDialogAt(FileDialogRequest &request, const StrStoreW &path, const batchwizclass &wizard)
{
    if (!path.isEmpty()) {
        const QFileInfo info(toQString(path));
        request.folder = info.absolutePath();
        request.fileName = info.fileName();
    } else {
        request.folder = toQString(wizard.LastOpenDirectory);
    }
}

// "lst" when the name has no extension.
QString withListExtension(const QString &file)
{
    // Only the part after the last slash is searched, so a dot in a folder name doesn't count:
    // "/a.b/site" becomes "/a.b/site.lst", while "site.txt" stays. Without a slash lastIndexOf
    // gives -1 and the whole text is the name.
    const QString name = file.mid(file.lastIndexOf(u'/') + 1);
    return name.contains(u'.') ? file : file + QStringLiteral(".lst");
}

} // namespace

// Does nothing during a run, or when the user backs out of the save question (answer 1).
void TBatchWizardForm::FileNewClick()
{
    if (isRunning() || querySaveTargetList(this) == 1)
        return;
    // The rows go in one step; the targets then find none to remove.
    m_model->detachAll();
    WizardTargetList &list = targetList();
    list.deleteAll();
    list.deleteCounters();
    syncListOptions(0x1);
    // With no current name, the next plain Save asks for one instead of overwriting the previous
    // list's file.
    if (batchwizclass *wizard = options())
        wizard->currentListFile.setString(u"");
    // Set after the deletions and the new options, so that the empty list counts as unchanged and
    // querySaveTargetList returns 0 for it without asking.
    list.setUnchanged(true);
    BatchWizardPageControl->setCurrentWidget(TargetSheet);
    updateWindowTitle(0);
    targetListChanged();
}

void TBatchWizardForm::FileOpenClick()
{
    (void)openListFile(nullptr, 1);
}

// Mode 1 asks for the file, mode 2 reloads the last list, mode 4 opens listFile. Returns -3 during
// a run, -2 when the last list was already reloaded, and 1 when there is nothing to open or the
// save question was cancelled. A failed read gives -1 in mode 4 only; otherwise the result is 0,
// as it is for a cancelled dialog.
int TBatchWizardForm::openListFile(const char16_t *listFile, int mode)
{
    if (isRunning())
        return -3;
    batchwizclass *wizard = options();
    if (wizard == nullptr || prg->runtime == nullptr)
        return 1;
    StrStoreW path;
    if (mode == 2) {
        if (windowFlags.load() & kWindowLastListReloaded)
            return -2;
        // Set before the name is looked at, so an empty name also uses up the one reload.
        windowFlags.fetch_or(kWindowLastListReloaded);
        wizard->currentListFile = wizard->LastOpenListFile;
        if (wizard->currentListFile.isEmpty())
            return 1;
        path = wizard->currentListFile;
    } else if (mode == 4) {
        if (listFile == nullptr || listFile[0] == 0)
            return 1;
        path.setString(listFile);
    }
    WindowControl busy(WindowControl::kScreenCursor, this);
    busy.setBusyCursor();
    // Asked before the file dialog and before any row is detached, so backing out here leaves the
    // targets as they are.
    if (querySaveTargetList(this) == 1)
        return 1;
    if (mode == 1) {
        FileDialogRequest request;
        request.title = QStringLiteral("Select Target List to Open");
        request.filters = fileDialogFilters(kListFilter);
        startDialogAt(request, wizard->currentListFile, *wizard);
        QStringList chosen;
        if (!wizardDialogs().chooseFiles(this, request, chosen) || chosen.first().isEmpty())
            return 0; // cancelled: the reader ran in spirit; nothing changes
        path = toStrStoreW(withListExtension(chosen.first()));
    }
    // The rows go in one step and come back from whichever list is open afterwards.
    m_model->detachAll();
    WizardTargetList &list = targetList();
    const int read = openTargetList(list, prg->runtime->listOptions, path, this);
    int result = 0;
    // Only a list that was read becomes the current and last one and enters the recent lists; a
    // failed read leaves those names alone.
    if (read == 0) {
        wizard->currentListFile = path;
        wizard->LastOpenListFile = path;
        addRecentList(wizard->recentLists, wizard->currentListFile);
        buildRecentListsMenu();
    } else if (mode == 4) {
        result = -1;
    }
    // Reading may leave no list options; syncListOptions(0) below copies them into the pages, so
    // they are made first.
    if (!prg->runtime->listOptions)
        prg->runtime->listOptions.make();
    // Done after a failed read too, since the rows were detached above and the view would
    // otherwise stay empty.
    m_model->setTargets(list);
    resortRows();
    if (read == 0)
        saveColumnWidths(kColumnsAfterLoad);
    updateWindowTitle(0);
    targetListChanged();
    updateStatusBar(nullptr, 1);
    syncListOptions(0);
    return result;
}

// Returns 0 when the caller may go on and 1 when it must stop. The tests run left to right, so
// targetList() is reached only once a current list is known to exist.
int TBatchWizardForm::querySaveTargetList(QWidget *)
{
    if (prg == nullptr || prg->runtime == nullptr || !prg->runtime->currentTargetList ||
        targetList().isUnchanged())
        return 0;
    // The window may be hidden, and the question belongs to it.
    show();
    QvTDInfo extras(this);
    extras.flags |= QvTDInfo::kSaveSet;
    extras.SetUnsavedChangesFooter(1);
    const int answer = TaskMessageBox(this, nullptr, u"Tessaline: Save Batch Wizard Target List?",
                                      MB_SETFOREGROUND | MB_ICONQUESTION,
                                      u"Save the Batch Wizard target list?", &extras);
    if (answer == IDCANCEL)
        return 1;
    // This answer goes on without saving; any other answer except Cancel saves.
    if (answer == 101)
        return 0;
    FileSaveClick();
    // The list's own mark decides, as FileSaveClick returns nothing: a cancelled file dialog or a
    // failed write leaves the list changed, and the caller is stopped.
    return targetList().isUnchanged() ? 0 : 1;
}

namespace {

// The save command of both items: 0 saved, 1 cancelled or refused, negative a failure that
// has been shown.
int saveList(TBatchWizardForm &form, WizardTargetList &list, batchwizclass &wizard, bool saveAs)
{
    StrStoreW path = wizard.currentListFile;
    // A list that has no file yet turns a plain Save into Save As.
    if (saveAs || path.isEmpty()) {
        FileDialogRequest request;
        request.title = QStringLiteral("Save Target List As");
        request.filters = fileDialogFilters(kListFilter);
        startDialogAt(request, path, wizard);
        QString chosen;
        if (!wizardDialogs().chooseSaveFile(&form, request, chosen) || chosen.isEmpty())
            return 1;
        path = toStrStoreW(withListExtension(chosen));
    }
    // Brings what was edited on the option pages into the options before these are written with
    // the targets.
    form.syncListOptions(0x2);
    ErrorStoreW errors;
    // The wizard's current file is still the old name here, so the writer gets both the new path
    // and the previous one; the names move only after success.
    const int saved =
        saveTargetList(list, currentListOptions(), path, wizard.currentListFile, &form, &errors);
    if (saved == 0) {
        wizard.currentListFile = path;
        wizard.LastOpenListFile = path;
        return 0;
    }
    // A positive result is returned without this message; only a negative one is a failure to
    // report.
    if (saved < 0) {
        // A list that could not be written stays marked changed, and the user is told.
        StrStoreW text(u"An error occurred trying to save the target list \"");
        text.append(path);
        text.append(u"\".");
        if (errors.hasError()) {
            text.append(u" Error(s): ");
            text.append(errors.getText());
        }
        TaskMessageBox(&form, text.getString(), u"Tessaline: Cannot Save Target List",
                       MB_SETFOREGROUND | MB_ICONERROR, u"Can't save the target list.");
    }
    return saved;
}

} // namespace

void TBatchWizardForm::FileSaveClick()
{
    if (isRunning() || options() == nullptr)
        return;
    WindowControl busy(WindowControl::kScreenCursor, this);
    busy.setBusyCursor();
    if (saveList(*this, targetList(), *options(), false) == 0) {
        addRecentList(options()->recentLists, options()->currentListFile);
        buildRecentListsMenu();
        showBatchStatus(kStatusSaved);
    }
    // Refreshed whatever the outcome, since the attempt may have changed the options or the list's
    // state.
    updateWindowTitle(0);
    updateCommandStates();
}

// Works as FileSaveClick does, but always asks for the name. After success the chosen file is the
// current one, so a later plain Save writes there.
void TBatchWizardForm::FileSaveAsClick()
{
    if (isRunning() || options() == nullptr)
        return;
    WindowControl busy(WindowControl::kScreenCursor, this);
    busy.setBusyCursor();
    if (saveList(*this, targetList(), *options(), true) == 0) {
        addRecentList(options()->recentLists, options()->currentListFile);
        buildRecentListsMenu();
        showBatchStatus(kStatusSaved);
    }
    updateWindowTitle(0);
    updateCommandStates();
}

void TBatchWizardForm::buildRecentListsMenu()
{
    // Cleared before the options are checked, so without options the menu ends up empty rather
    // than outdated.
    RecentListsMenu->clear();
    batchwizclass *wizard = options();
    if (wizard == nullptr)
        return;
    int added = 0;
    const StringArrayStoreW &lists = wizard->recentLists;
    // The limit counts positions in the stored list, not items shown, so a skipped empty entry
    // still uses one up.
    for (uint32_t i = 0; i < lists.getInArray() && i < static_cast<uint32_t>(kRecentListsShown);
         ++i) {
        const StringArrayStoreObject *entry = lists.entry(i);
        if (entry == nullptr || entry->text().isEmpty())
            continue;
        const QString path = toQString(entry->text());
        QAction *item = RecentListsMenu->addAction(path);
        item->setStatusTip(QStringLiteral("Open \"%1\".").arg(path));
        // The item keeps its position in recentLists, not in the menu: with the second of three
        // entries empty, the two items carry 0 and 2, which is what openRecentList looks up.
        item->setData(static_cast<int>(i));
        connect(item, &QAction::triggered, this,
                [this, i] { openRecentList(static_cast<int>(i)); });
        ++added;
    }
    if (added > 0) {
        RecentListsMenu->addSeparator();
        QAction *clear = RecentListsMenu->addAction(QStringLiteral("Clear Recent List"));
        clear->setObjectName(QStringLiteral("ClearRecentLists"));
        connect(clear, &QAction::triggered, this, [this] { clearRecentLists(); });
    }
}

void TBatchWizardForm::openRecentList(int index)
{
    batchwizclass *wizard = options();
    // The index dates from when the menu was built, so it is checked against the list as it is
    // now.
    if (wizard == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= wizard->recentLists.getInArray())
        return;
    // Held as a separate string because openListFile changes recentLists through addRecentList
    // while it runs.
    const StrStoreW path = wizard->recentLists.entry(static_cast<uint32_t>(index))->text();
    (void)openListFile(path.getString(), 4);
}

void TBatchWizardForm::clearRecentLists()
{
    if (batchwizclass *wizard = options())
        wizard->recentLists.deleteAll();
    buildRecentListsMenu();
    setStatusText(QStringLiteral("List cleared."));
}

void TBatchWizardForm::showReportFile(const QString &file)
{
    (void)desktopLauncher().openUrl(QUrl::fromLocalFile(file));
}

// Opens the report only if it exists as a file and passes the identity check below; otherwise the
// user is told which of the two failed.
void TBatchWizardForm::FileReopenLastReportClick()
{
    batchwizclass *wizard = options();
    if (wizard == nullptr)
        return;
    const StrStoreW report =
        getOptionString(*wizard, currentListOptions(), kOptionReportFile | kOptionListOverride);
    if (QFileInfo(toQString(report)).isFile()) {
        // Shown only while its name leads to the report written: the one this session's last
        // run put there, else a page its report's own list names.
        const std::string path = utf16ToUtf8(report.view());
        // For this run's own path the device and inode decide alone: if another file has taken the
        // name, the result is false and the manifest is not consulted. Any other path depends on
        // the manifest.
        const bool written =
            path == wizard->writtenReportPath
                ? pathLeadsTo(path, wizard->writtenReportDevice, wizard->writtenReportInode)
                : ReportManifest::leadsToListedPage(path);
        if (written) {
            showReportFile(toQString(report));
            return;
        }
        TaskMessageBox(this, reportNotOpenedText(report.view()).c_str(),
                       u"Tessaline: Report Not Opened", MB_SETFOREGROUND | MB_ICONWARNING,
                       u"Can't open report file.");
        return;
    }
    wizard->setString(report.getString(), batchwizclass::kSetLastReportFile);
    StrStoreW text(u"The report file \"");
    text.append(report);
    text.append(u"\" no longer exists so it can't be opened.");
    TaskMessageBox(this, text.getString(), u"Tessaline: Report File Does Not Exist",
                   MB_SETFOREGROUND | MB_ICONINFORMATION, u"Can't open report file.");
    updateCommandStates();
}
