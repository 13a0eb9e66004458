/*
 * Edits the Batch Wizard's target list: targets are added from dialogs, dropped paths or a
 * command, and can be deleted, flagged, sorted, edited or sent to the editor. Additions go through
 * Job::addTarget() into targetList(), while the tree view shows its rows through m_model, so a
 * change has to reach both the list and the model. The methods that add, delete or flag targets do
 * nothing while a run is going, because the run uses the same list. Changes usually end with a
 * re-sort of the rows and a refresh of the count and command states.
 */
#include "batchwizard/tbatchwizardform.h"

#include "app/desktop/shellopen.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/batchwizclass.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/services/mainwindowservices.h"
#include "app/ui/modaldialog.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "app/windows/windowstate.h"
#include "batchjob/batchwizardjobclass.h"
#include "batchjob/batchwiztargetclass.h"
#include "batchjob/batchwizclass2.h"
#include "batchjob/targetorder.h"
#include "batchwizard/targetlistmodel.h"
#include "batchwizard/twizardpropertiesform.h"
#include "batchwizard/wizarddialogs.h"
#include "batchwizard/wizardtexts.h"
#include "foundation/addresstext.h"
#include "foundation/commandarguments.h"
#include "model/fileinfoextraclass.h"
#include "model/parserclass.h"
#include "platform/charclass.h"
#include "results/openfromwebform.h"

#include <QApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QTreeView>

namespace {

using Target = BatchWizTargetClass;
using Job = BatchWizardJobClass;

// Document kinds whose extensions make the Add Files filters.
constexpr int32_t kKindParsedHtml = 1;
constexpr int32_t kKindCss = 11;
constexpr int32_t kKindJavaScript = 13;

// First-show chooser results.
constexpr int kChooseFiles = 100;
// These values follow the order of the AddButton() calls in offerFirstShowChooser(), starting at
// 100. The two have to be changed together.
constexpr int kChooseFolder = 101;
constexpr int kChooseUrl = 102;
constexpr int kChooseOpenList = 103;
constexpr int kChooseHelp = 104;

// The first button added gives 100. Every other answer, Cancel included, leaves the targets alone.
constexpr int kDeleteButton = 100;

// The kind's extensions as dialog patterns: "css,scss" gives "css;*.scss".
QString patternsOfKind(int32_t kind)
{
    if (prg == nullptr || prg->runtime == nullptr || !prg->runtime->parserSchemes)
        return {};
    const ParserTable &table = *prg->runtime->parserSchemes.get();
    for (uint32_t i = 0; i < table.getCount(); ++i)
        if (const parserclass *row = table.getAt(i); row != nullptr && row->kind == kind) {
            QString list = toQString(row->extensions);
            // The first extension gets no "*." here, because the filter text in
            // TargetAddFilesClick() already ends in "*." where this list is joined on. Only the
            // first table row of the kind is used.
            return list.replace(u',', QStringLiteral(";*."));
        }
    return {};
}

// "/docs/a.html" gives "/docs". Only forward slashes are looked for, which is the form Qt uses for
// paths.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : path;
}

} // namespace

// Offers the usual first steps and passes the choice to the same handlers that the menu commands
// use, so their own checks still apply. Cancel does nothing.
void TBatchWizardForm::offerFirstShowChooser()
{
    QvTDInfo extras(this);
    extras.flags |= QvTDInfo::kCommandLinks | QvTDInfo::kAddCancel | QvTDInfo::kRemoveOk;
    extras.AddButton(u"Add &file target(s)");
    extras.AddButton(u"Add fol&der target");
    extras.AddButton(u"Add &URL target (http or https)");
    extras.AddButton(u"&Open an existing target list file");
    extras.AddButton(u"Open Batch Wizard &Help");
    switch (TaskMessageBox(this, nullptr, u"Tessaline: Batch Wizard",
                           MB_SETFOREGROUND | MB_ICONQUESTION, u"What would you like to do?",
                           &extras)) {
    case kChooseFiles:
        TargetAddFilesClick();
        break;
    case kChooseFolder:
        TargetAddFolderClick();
        break;
    case kChooseUrl:
        TargetAddURLClick();
        break;
    case kChooseOpenList:
        FileOpenClick();
        break;
    case kChooseHelp:
        showHelp(false);
        break;
    default:
        break;
    }
}

void TBatchWizardForm::TargetAddFilesClick()
{
    if (isRunning() || options() == nullptr)
        return;
    batchwizclass &wizard = *options();
    // The text alternates names and patterns, separated by bars. Each "*." before a
    // patternsOfKind() call completes the first extension of that kind.
    const QString settingsFilter =
        QStringLiteral("All Files (*.*)|*.*|CSS Documents (*.css)|*.") + patternsOfKind(kKindCss) +
        QStringLiteral("|HTML Parsed Documents (*.htm,*.html,*.asp,*.php,more)|*.") +
        patternsOfKind(kKindParsedHtml) + QStringLiteral("|JavaScript Documents (*.js)|*.") +
        patternsOfKind(kKindJavaScript);
    FileDialogRequest request;
    request.title = QStringLiteral("Select File Targets to Add");
    request.folder = toQString(wizard.LastAddFilesDirectory);
    request.filters = fileDialogFilters(settingsFilter);
    request.filterIndex = 2;
    request.multiple = true;
    QStringList files;
    if (wizardDialogs().chooseFiles(this, request, files)) {
        WindowControl busy(WindowControl::kScreenCursor, this);
        busy.setBusyCursor();
        // first() needs a non-empty list, so this relies on chooseFiles() returning true only with
        // at least one file. The folder is kept as the starting point for the next time the dialog
        // opens.
        wizard.LastAddFilesDirectory = toStrStoreW(folderOf(files.first()));
        addPathTargets(files, Job::kAddFile | Job::kAddDuplicateBox);
    }
    targetListChanged();
}

void TBatchWizardForm::TargetAddFolderClick()
{
    if (isRunning() || options() == nullptr)
        return;
    batchwizclass &wizard = *options();
    QString folder;
    if (wizardDialogs().chooseFolder(this, QStringLiteral("Select Folder Target to Add"),
                                     toQString(wizard.LastAddDirectory), folder) &&
        !folder.isEmpty()) {
        // Stored only after a real choice, so a cancelled dialog keeps the folder remembered
        // before.
        wizard.LastAddDirectory = toStrStoreW(folder);
        (void)Job::addTarget(nullptr, &targetList(), toStrStoreW(folder).getString(),
                             Job::kAddFolder | Job::kAddDuplicateBox | Job::kAddAutoSubfolders,
                             this);
    }
    targetListChanged();
}

void TBatchWizardForm::TargetAddURLClick()
{
    if (isRunning() || prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    std::unique_ptr<fileinfoextraclass> request;
    {
        // The dialog lives only in this block. The request is built while its fields still exist,
        // and the dialog is gone before the notice or the boxes of addTarget() can appear.
        TOpenFromWebForm dialog(this, *prg->interfaceSettings);
        dialog.ModeFlags |= TOpenFromWebForm::kModeBatchTarget;
        if (RunModalDialog(dialog) == QDialog::Accepted)
            request = dialog.buildRequest();
    }
    if (request != nullptr) {
        if (compareNoCaseN(request->URL.getString(), u"https", 5) == 0 && !IsHttpsAvailable())
            if (MainWindowServices *main = mainWindowServices())
                main->ShowNotice(
                    this,
                    u"HTTPS is supported in the Batch Wizard with the required encryption "
                    u"libraries but the libraries do not appear to be available. See the "
                    u"documentation for how to obtain the required libraries needed for HTTPS "
                    u"support.",
                    &prg->interfaceSettings->TipFlags, 0x8000, 0);
        (void)Job::addTarget(nullptr, &targetList(), request.release(),
                             Job::kAddWebRequest | Job::kAddDuplicateBox | Job::kAddAskProperties,
                             this);
    }
    targetListChanged();
}

void TBatchWizardForm::addDroppedPaths(const QStringList &paths)
{
    if (isRunning() || paths.isEmpty())
        return;
    WindowControl busy(WindowControl::kScreenCursor, this);
    busy.setBusyCursor();
    BringFormToFront(this, kFrontShow | kFrontActivate);
    // A single dropped .lst file is opened as a target list. Dropped together with other files, it
    // is added as a target like the rest.
    if (paths.size() == 1 && paths.first().endsWith(QStringLiteral(".lst"), Qt::CaseInsensitive)) {
        (void)openListFile(toStrStoreW(paths.first()).getString(), 4);
    } else {
        setStatusText(QStringLiteral("Adding targets from list of %1 dropped files.")
                          .arg(paths.size()));
        // The kind of each target is worked out from its path here, since a drop can mix files and
        // folders. Unlike the Add dialogs, a drop does not ask for the duplicate box.
        addPathTargets(paths, Job::kAddKindFromText | Job::kAddAutoSubfolders);
    }
    targetListChanged();
}

// Returns -3 when a run is going or the text is empty, 0 when the target was added or was already
// in the list, and -1 for any other outcome. Text that is not an http address is added as a folder
// with subfolders or whatever addTarget() makes of it under that flag.
int TBatchWizardForm::addCommandTarget(const char16_t *target)
{
    if (isRunning() || target == nullptr || target[0] == 0)
        return -3;
    // The open list keeps what it holds (nothing to ask about); one already there stays.
    const bool address = isHttpAddress(target);
    const int added = Job::addTarget(nullptr, &targetList(), target,
                                     address ? Job::kAddUrl : Job::kAddFolderWithSubfolders, this);
    resortRows();
    targetListChanged();
    return added == Job::kAdded || added == Job::kDuplicate ? 0 : -1;
}

void TBatchWizardForm::setListOption(ListOption option, const char16_t *value)
{
    if (isRunning() || value == nullptr || prg == nullptr || prg->runtime == nullptr)
        return;
    // The options are dereferenced just below, so this relies on syncListOptions(0x1) having
    // created them when there were none.
    if (prg->runtime->listOptions.get() == nullptr)
        syncListOptions(0x1);
    batchwizclass2 &options = *prg->runtime->listOptions.get();
    switch (option) {
    case ListOption::ReportFile:
        options.setString(batchwizclass2::kReportFile, value);
        break;
    case ListOption::StyleSheetFile:
        options.setString(batchwizclass2::kStyleSheetFile, value);
        break;
    case ListOption::FooterFile:
        options.setString(batchwizclass2::kFooterFile, value);
        break;
    case ListOption::FunctionsFiles:
        // Compared first, so that setting the same files again does not mark the target list as
        // changed. This option needs the explicit mark because it is written straight to its
        // field, not through options.setString().
        if (options.userFunctionsFiles.view() != value) {
            options.userFunctionsFiles.setString(value);
            targetList().setUnchanged(false);
        }
        break;
    }
    // The pages show it, and a start (which reads the pages) keeps it.
    syncListOptions(0);
    targetListChanged();
}

void TBatchWizardForm::addPathTargets(const QStringList &paths, uint32_t flags)
{
    // Rows are appended as they come and sorted once at the end.
    m_suspendSort = true;
    for (const QString &path : paths)
        (void)Job::addTarget(nullptr, &targetList(), toStrStoreW(path).getString(), flags, this);
    m_suspendSort = false;
    resortRows();
}

void TBatchWizardForm::TargetDeleteClick()
{
    if (!isTargetPageActive() || isRunning())
        return;
    // A snapshot of target pointers, in use until the deletion below. The messages, the row to
    // select afterwards and the removal all work from this same set.
    const std::vector<Target *> selection = selectedTargets();
    if (selection.empty()) {
        TaskMessageBox(this, u"You must first select the targets to delete.",
                       u"Tessaline: First Select Targets to Delete",
                       MB_SETFOREGROUND | MB_ICONERROR, u"Please select targets to delete.");
        return;
    }
    QvTDInfo extras(this);
    extras.flags |= QvTDInfo::kAddCancel | QvTDInfo::kRemoveOk;
    extras.SetWarningFooter(u"This operation cannot be undone.", 0);
    extras.AddButton(u"&Delete");
    extras.AddButton(u"Do&n't Delete");
    const QString count = QString::number(selection.size());
    const bool one = selection.size() == 1;
    const StrStoreW caption = toStrStoreW(
        one ? QStringLiteral("Tessaline: Delete Selected Target?")
            : QStringLiteral("Tessaline: Delete %1 Selected Targets?").arg(count));
    const StrStoreW instruction =
        toStrStoreW(one ? QStringLiteral("Delete selected target?")
                        : QStringLiteral("Delete the %1 selected targets?").arg(count));
    const StrStoreW text = toStrStoreW(
        one ? QStringLiteral("Are you sure that you want to delete the selected target?")
            : QStringLiteral("Are you sure that you want to delete the %1 selected targets? "
                             "This operation cannot be undone.")
                  .arg(count));
    if (TaskMessageBox(this, text.getString(), caption.getString(),
                       MB_SETFOREGROUND | MB_ICONQUESTION, instruction.getString(),
                       &extras) != kDeleteButton)
        return;
    // The row has to be looked up while the target is still in the model, as it decides which row
    // is selected after the deletion.
    const int first = m_model->rowOf(selection.front());
    // The rows go before the targets, so the model never refers to a target that deleteTargets()
    // has already removed. The pointers in the selection must not be used after that call.
    m_model->removeRowsOf(selection);
    (void)deleteTargets(targetList(), selection);
    targetList().setUnchanged(false);
    const int rows = m_model->rowCount();
    // Selects what moved into the gap, or the last row. With 10 rows, deleting row 3 leaves 9 and
    // selects row 3 again, the former row 4; deleting rows 7 to 9 leaves 7 and selects row 6. An
    // empty list selects nothing.
    if (rows > 0)
        selectRow(first < rows ? first : rows - 1);
    targetListChanged();
}

void TBatchWizardForm::selectRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // Selects the whole row and drops the former selection. The current index is then set with
    // NoUpdate, so moving the keyboard position does not change the selection just made.
    TargetListView->selectionModel()->select(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    TargetListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    TargetListView->scrollTo(index);
}

void TBatchWizardForm::setTargetFlags(uint32_t bits)
{
    if (isRunning())
        return;
    const int32_t state = options() != nullptr ? options()->sortState : 33;
    // The leading :: picks the free function; without it the name would find this method. The sort
    // state goes in so that the result can tell whether the rows need sorting again as well as
    // redrawing.
    const FlagEdit edit = ::setTargetFlags(targetList(), selectedTargets(), bits, state);
    if (!edit.changed)
        return;
    m_model->allRowsChanged();
    if (edit.resort)
        resortRows();
    updateCommandStates();
}

void TBatchWizardForm::setProcessOnAll(bool on)
{
    if (isRunning())
        return;
    const int32_t state = options() != nullptr ? options()->sortState : 33;
    // No selection is passed: the edit covers the whole list. As in setTargetFlags(), nothing is
    // redrawn when no target changed.
    const FlagEdit edit = ::setProcessOnAll(targetList(), on, state);
    if (!edit.changed)
        return;
    m_model->allRowsChanged();
    if (edit.resort)
        resortRows();
    updateCommandStates();
}

void TBatchWizardForm::openSelectionInEditor()
{
    if (prg == nullptr || prg->runtime == nullptr)
        return;
    // The main window is brought up before the commands are posted, so the user sees the documents
    // open there.
    if (QWidget *main = parentWidget())
        BringFormToFront(main, kFrontUnminimize | kFrontKeepRestore);
    // The editor opens them from its command queue, as files handed over by another program.
    for (Target *target : selectedTargets()) {
        // Only files and URLs can be opened as documents, so folders and other kinds in a mixed
        // selection are passed over.
        if (!target->isFile() && !target->isUrl())
            continue;
        std::u16string command;
        // A URL target is sent as its effective address, a file as its stored text. The view may
        // point into a temporary, which is valid here because it lasts until the whole statement
        // ends. Each target becomes a command of its own.
        appendCommandArgument(command, (target->isUrl() ? target->getEffectiveTarget()
                                                        : target->text)
                                           .view());
        prg->runtime->postCommand(command.c_str(), volatileclass::kCommandAppend);
    }
}

void TBatchWizardForm::TargetPropertiesClick()
{
    // With several targets selected, only the first one is edited.
    const std::vector<Target *> selection = selectedTargets();
    if (selection.empty()) {
        TaskMessageBox(this,
                       u"There are no selected targets. Please select a target before trying to "
                       u"view its properties.",
                       u"Tessaline: No Selected Targets", MB_SETFOREGROUND | MB_ICONINFORMATION,
                       u"Please select a target.");
        return;
    }
    (void)editTargetProperties(*selection.front(), 0);
}

// Returns 0 when the dialog was accepted and 1 when the user cancelled, either here or in the
// question before it. Bit 0x1 of the mode opens the follow-links page; only both low bits together
// ask about crawling first. Answering No still opens the dialog, without switching the option on.
int TBatchWizardForm::editTargetProperties(Target &target, uint32_t mode)
{
    bool followLinks = false;
    if ((mode & 0x3) == 0x3) {
        const int answer = TaskMessageBox(
            this,
            u"If you want to spider or crawl this target, then we'll automatically enable the "
            u"'Follow links' option for you.",
            u"Tessaline: Edit Properties?", MB_SETFOREGROUND | MB_ICONQUESTION | MB_YESNOCANCEL,
            u"Do you want to spider (crawl) this target?");
        if (answer == IDCANCEL)
            return 1;
        followLinks = answer == IDYES;
    }
    // The dialog is made once and reused, with this window as its parent and so its owner.
    if (propertiesDialog == nullptr)
        propertiesDialog = new TWizardPropertiesForm(this);
    if (mode & 0x1) {
        propertiesDialog->openMode |= TWizardPropertiesForm::kOpenFollowLinksPage;
        if (followLinks)
            propertiesDialog->openMode |= TWizardPropertiesForm::kSwitchFollowLinksOn;
    }
    // Target and mode have to be in place before FormShow() and the modal run, so that both work
    // on this target.
    propertiesDialog->target = &target;
    propertiesDialog->FormShow();
    const int result = RunModalDialog(*propertiesDialog);
    // The dialog outlives this call, so the pointer is cleared on every outcome. Otherwise it
    // could keep pointing at a target that is deleted later.
    propertiesDialog->target = nullptr;
    if (result != QDialog::Accepted)
        return 1;
    if (!propertiesDialog->targetChanged)
        return 0;
    // A changed text may move the target in the list's order.
    WizardTargetList &list = targetList();
    // The same object is taken out and put back at its sorted place, so detachAt() must leave the
    // target itself alive. A target that is not in the list gives a negative index and is not
    // inserted.
    if (const int index = list.findPointer(&target); index >= 0) {
        list.detachAt(static_cast<uint32_t>(index));
        list.addPointer(&target, compareTargetsForList);
    }
    list.setUnchanged(false);
    // A target that has no row in the view yet needs no redraw or sort here.
    if (m_model->rowOf(&target) >= 0) {
        m_model->rowChanged(target);
        resortRows();
    }
    updateCommandStates();
    return 0;
}

void TBatchWizardForm::sortByColumn(int column)
{
    if (options() == nullptr)
        return;
    // An empty result means that this click does not change the order, so the stored state and the
    // rows stay as they are.
    if (const std::optional<int32_t> state = nextSortState(options()->sortState, column)) {
        options()->sortState = *state;
        resortRows();
    }
    showBatchStatus(kStatusCount);
}

void TBatchWizardForm::TargetSelectAllClick()
{
    if (BatchWizardPageControl->currentWidget() == BatchProgressSheet) {
        // The log is found by its object name and called through Qt's meta-object system. Neither
        // is checked at compile time: renaming the widget, or making selectAll(bool) no longer
        // invokable, would silently turn the command off on this page.
        if (auto *log = BatchProgressSheet->findChild<QWidget *>(
                QStringLiteral("LMDBatchProgressEdit")))
            QMetaObject::invokeMethod(log, "selectAll", Q_ARG(bool, true));
        return;
    }
    BatchWizardPageControl->setCurrentWidget(TargetSheet);
    SafeSetFocus(TargetListView);
    TargetListView->selectAll();
}

void TBatchWizardForm::saveColumnWidths(uint32_t bits)
{
    const int columns = TargetListModel::kColumnCount;
    QHeaderView *header = TargetListView->header();
    // Brings the list up to one entry per column. The filler -1 means that no width is known, and
    // since only widths above 0 are applied, such a column keeps its present size.
    while (columnWidths.getCount() < static_cast<uint32_t>(columns))
        columnWidths.append(-1);
    // Remembering only reads the header into columnWidths and changes nothing on screen.
    if (bits & kColumnsRemember) {
        for (int column = 0; column < columns; ++column)
            columnWidths[column] = header->sectionSize(column);
        return;
    }
    // After a load, the user's option decides between fitting the columns to their contents and
    // restoring widths. Without options, restoring is chosen.
    if (bits & kColumnsAfterLoad)
        bits |= (options() != nullptr && (options()->Flags40 & kOptionAutoSizeOnLoad))
                    ? kColumnsAutoSize
                    : kColumnsRestore;
    for (int column = 0; column < columns; ++column) {
        if (const int width = header->sectionSize(column); width > 0)
            columnWidths[column] = width;
        if (bits & kColumnsAutoSize)
            TargetListView->resizeColumnToContents(column);
        else if ((bits & kColumnsRestore) && columnWidths[column] > 0)
            header->resizeSection(column, columnWidths[column]);
    }
}

void TBatchWizardForm::showHelp(bool tips)
{
    if (tips) {
        (void)OpenHelpPage(0, u"wizard_tips.htm");
        return;
    }
    // The tab index is used directly as a WizardPage, so the order of the tabs has to match the
    // order of that enumeration, or the wrong help topic opens.
    const auto page = static_cast<WizardPage>(BatchWizardPageControl->currentIndex());
    (void)OpenHelpPage(0, helpTopicFor(page));
}

// Refreshes only what is shown. It does not mark the list as changed; code that alters targets
// directly calls setUnchanged(false) itself.
void TBatchWizardForm::targetListChanged()
{
    showBatchStatus(kStatusCount);
    updateCommandStates();
}
