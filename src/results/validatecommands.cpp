/*
 * Runs the validate commands of the main window for the current document, for the open checkable
 * documents in turn, or as a list handed to the batch wizard, and reports the counts. The click
 * handlers do nothing until startup has completed. ValidateIt sends the current document through
 * validateCurrent, which also updates the results pane, and other documents straight to the
 * replaceable m_validator. The outcome of a check travels in m_lastJobResult, not in the return
 * value of ValidateIt. ValidateAll handles events between documents, so it reads the document list
 * afresh each round and uses m_validatingAll to keep a second run out.
 */
#include "results/validatecommands.h"

#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/services/batchwizardservices.h"
#include "app/settings/interfaceclass.h"
#include "app/startup/startupservices.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "foundation/strstorew.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/documentjobs.h"
#include "model/fileinfoclass.h"
#include "results/resultspane.h"
#include "results/resultswindow.h"
#include "validator/vyx_api.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <stdexcept>

namespace {

constexpr uint32_t kFlags40ResultsShown = 0x400;
constexpr uint32_t kFlags3BeginnerMode = 0x800;
constexpr uint32_t kFlags4ValidateAllTotals = 0x800000;
constexpr uint32_t kTipBeginnerMode = 0x10;
constexpr uint32_t kTipBeginnerFull = 0x200000;
constexpr int kBeginnerNoticeAtCommand = 3;
constexpr uint32_t kJobOptionsBase = 0x40;
constexpr uint32_t kJobNoTotalsOption = 0x20;
constexpr uint32_t kJobReloadAllOption = 0x80;
// The limit itself does not count as many: 20 documents leave kJobReloadAllOption off, 21 set it.
constexpr uint32_t kReloadAllManyDocuments = 20;
// The answer TaskMessageBox gives for the help button added to the box about no checkable
// documents.
constexpr int kHelpButton = 100;

// Message counts of getInteger per results tab whose emptiness sends the user back to Main.
constexpr uint32_t kGroupedCount = 10;
constexpr uint32_t kAccessibilityCount = 11;
constexpr uint32_t kStylesCount = 12;

std::u16string decimal(int64_t value)
{
    // std::to_string yields only ASCII digits and a minus sign, so widening char by char is exact.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

void appendCount(std::u16string &text, int64_t count, const char16_t *noun)
{
    // Only a count of exactly 1 asks for the singular; 0 is passed on as 2, which gives "0
    // errors".
    text += decimal(count);
    text += u' ';
    text += StrStoreW::plural(noun, count == 1 ? 1 : 2).view();
}

int32_t libraryInteger(int32_t handle, int32_t id)
{
    // The pointer is null when the library function is not available, and the count then reads as
    // 0.
    return vyxFn.VyxGetIntegerEZ != nullptr ? vyxFn.VyxGetIntegerEZ(handle, id) : 0;
}

interfaceclass &settings()
{
    // Nothing is tested here, so callers must have passed isProgramRunning or hasStarted first.
    return *prg->interfaceSettings;
}

// While Validate All runs, the main window takes no mouse or key input except Esc, which
// stops the run after the document being checked; boxes and dialogs get their input as
// ever. The window still paints between documents.
class ValidateAllInputGate : public QObject
{
public:
    // Installed on the application rather than on the window, because a filter on the window alone
    // would not see the events sent to its child widgets.
    ValidateAllInputGate(QWidget &window, ValidateCommands &commands)
        : m_window(window), m_commands(commands)
    {
        qApp->installEventFilter(this);
    }
    ~ValidateAllInputGate() override { qApp->removeEventFilter(this); }
    ValidateAllInputGate(const ValidateAllInputGate &) = delete;
    ValidateAllInputGate &operator=(const ValidateAllInputGate &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A child widget reports the main window as its window(), so its input is held back too. A
        // dialog is a window of its own and passes, as do objects that are not widgets.
        if (widget == nullptr || widget->window() != &m_window)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_commands.stopValidateAll();
            // Esc is swallowed like the other keys, so nothing else in the window reacts to it.
            return true;
        case QEvent::ShortcutOverride:
            // Taken as a plain key, so no command of the window runs meanwhile.
            event->accept();
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            // Closing the window stops the run; the window closes when asked again.
            m_commands.stopValidateAll();
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    // Plain references are enough: the gate is a local of ValidateAll and ends before the form and
    // the commands do.
    QWidget &m_window;
    ValidateCommands &m_commands;
};

} // namespace

// Counts of 1, 0, 2 and 0 give "1 error, 0 warnings, 2 messages, 0 comments."
std::u16string validationSummaryText(const ValidationCounts &counts)
{
    std::u16string text;
    appendCount(text, counts.errors, u"error");
    text += u", ";
    appendCount(text, counts.warnings, u"warning");
    text += u", ";
    appendCount(text, counts.messages, u"message");
    text += u", ";
    appendCount(text, counts.comments, u"comment");
    text += u'.';
    return text;
}

std::u16string validateAllTotalsText(const ValidateAllTotals &totals)
{
    std::u16string text;
    // Each tail starts with its own space and follows the counted noun, so 3 validated documents
    // read "3 documents validated".
    const std::pair<int32_t, const char16_t *> documentLines[] = {
        {totals.validated, u" validated"},
        {totals.notValidated, u" can't be validated"},
        {totals.withErrors, u" with errors"},
        {totals.withWarnings, u" with warnings"}};
    for (const auto &[count, tail] : documentLines) {
        appendCount(text, count, u"document");
        text += tail;
        text += u'\n';
    }
    text += decimal(totals.errors) + u" total errors\n";
    text += decimal(totals.warnings) + u" total warnings";
    return text;
}

ValidateCommands::ValidateCommands(TVYXQEForm &form, ResultsWindow &window)
    : m_form(form), m_window(window), m_pane(window.pane())
{
    // Puts the default validator in place, so m_validator can be called from the start.
    setDocumentValidator({});
}

void ValidateCommands::setDocumentValidator(DocumentValidator validator)
{
    // An empty function stands for the default, ValidateDocument. m_validator is therefore never
    // empty, and its callers need no test before calling it.
    m_validator = validator ? std::move(validator) : DocumentValidator(&ValidateDocument);
}

bool ValidateCommands::hasStarted() const
{
    // The left test must come first, since it guards the access to prg->runtime.
    return isProgramRunning() && prg->runtime->startupCompleted;
}

void ValidateCommands::ToolsValidateClick()
{
    if (!hasStarted())
        return;
    ShowBeginnerValidateNotice();
    ValidateIt(nullptr, kCurrentDocument, -1);
}

// Works in two steps chosen by options: first the current document, then the given one. Returns -2
// when the program is not running, 1 when the current document was blank, and otherwise 0, even
// after a failed check. Callers that need the outcome read m_lastJobResult, where a negative value
// means failure.
int ValidateCommands::ValidateIt(fileinfoclass *document, uint32_t options, int32_t mode)
{
    if (!isProgramRunning())
        return -2;
    uint32_t jobOptions = kJobOptionsBase;
    if (options & kFromValidateAll)
        jobOptions |= kJobNoTotalsOption;
    const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
    if (m_form.reloadingAll && documents != nullptr &&
        documents->getCount() > kReloadAllManyDocuments)
        jobOptions |= kJobReloadAllOption;
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    if (options & kCurrentDocument) {
        // Starts out as failed, so a missing or blank document, which never reaches the validator,
        // does not leave the result of an earlier check behind for ValidateAll.
        m_lastJobResult = -1;
        if (current == nullptr)
            return 0;
        // A result other than 0 ends the call here, before a given document is looked at.
        if (int result = validateCurrent(options, jobOptions, mode); result != 0)
            return result;
    }
    if (!(options & kGivenDocument))
        return 0;
    if (document == nullptr)
        throw std::logic_error("TVYXQEForm::ValidateIt(): ficptr is NULL");
    // A document that is not current, or is to be checked quietly, goes straight to the validator
    // and leaves the results pane alone. The current one goes through ValidateIt again to have its
    // results shown; that inner call lacks kGivenDocument, so it goes only one level deep.
    if (document != current || (options & kQuietly))
        m_lastJobResult = m_validator(document, mode, jobOptions | kValidateNoSummary);
    else
        ValidateIt(nullptr,
                   (options & kKeepFocus) ? kCurrentDocument | kKeepFocus : kCurrentDocument, -1);
    return 0;
}

// Relies on ValidateIt having found a current document and a running program. Returns 1 for a
// blank document and 0 otherwise.
int ValidateCommands::validateCurrent(uint32_t options, uint32_t jobOptions, int32_t mode)
{
    fileinfoclass *current = m_form.GetCurrentFileInfo();
    if (isDocumentBlank(current->editDocument.get())) {
        const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
        // With no other document to turn to, the user is offered to open one; with several open,
        // the box only asks to choose another.
        if (documents != nullptr && documents->getInArray() <= 1) {
            const int answer = m_form.ShowMessageBox(
                u"The current document is empty and cannot be validated. Would you like to open "
                u"a document to validate now?",
                u"Tessaline: Open Document Now?", nullptr, u"Open a document now?",
                StatusOutput::kBoxYesNo);
            if (answer == IDYES)
                m_form.router().run(ActionId::FileOpen);
        } else {
            m_form.ShowMessageBox(u"Please select a different document, open a document, or "
                                  u"create a new document and try again.",
                                  u"Tessaline: Empty Document", nullptr,
                                  u"The current document is empty and cannot be validated.",
                                  StatusOutput::kBoxInformation);
        }
        return 1;
    }
    if (current->kind == fileinfoclass::kKindUndetermined)
        current->assignScheme();
    // The label is found by its object name, so renaming it would silently end these texts. Each
    // use allows for null.
    auto *panel =
        m_pane.sheet(ResultsSheet::Main)->findChild<QLabel *>(QStringLiteral("MessagesPanel"));
    if (panel != nullptr)
        panel->setText(QStringLiteral("Validating..."));
    m_lastJobResult = m_validator(current, mode, jobOptions);
    // Leaving here skips the refresh, so the pane keeps what it showed before.
    if (m_lastJobResult < 0) {
        if (panel != nullptr)
            panel->setText(QStringLiteral("A problem occurred."));
        return 0;
    }
    // The first check that succeeds brings up the results; later ones find the flag set and leave
    // the view options alone.
    if (!(settings().Flags40 & kFlags40ResultsShown)) {
        settings().Flags40 |= kFlags40ResultsShown;
        m_form.ApplyViewOptions(0);
        // As View > Results does: lines may be coloured now that the results show.
        m_form.UpdateMessageLineHighlighting();
    }
    m_window.RefreshResults(current, 4, options & kKeepFocus);
    const std::pair<ResultsSheet, uint32_t> treeCounts[] = {
        {ResultsSheet::Styles, kStylesCount},
        {ResultsSheet::Accessibility, kAccessibilityCount},
        {ResultsSheet::Grouped, kGroupedCount}};
    // Read once before the loop, so at most one pair matches. With the Styles tab active and a
    // styles count of 0, for example, the user lands on Main instead of an empty tab.
    const ResultsSheet active = m_pane.activeSheet();
    for (const auto &[sheet, count] : treeCounts)
        if (active == sheet && current->getInteger(count) == 0)
            m_pane.setActiveSheet(ResultsSheet::Main);
    return 0;
}

void ValidateCommands::ToolsValidateAllClick()
{
    if (hasStarted())
        ValidateAll();
}

bool ValidateCommands::keepGoing()
{
    // Paints what changed (the status text above all) and lets timers and posted work run;
    // a full repaint of the window per document would cost more than most checks.
    QCoreApplication::processEvents();
    // Read after the events are handled, because an Esc or a close request reaches the gate during
    // processEvents and sets the stop flag there. The program may also have ended in the meantime.
    return isProgramRunning() && !m_stopRequested;
}

void ValidateCommands::ValidateAll()
{
    // Work run by processEvents could ask for Validate All again; the flag turns that second call
    // away.
    if (!isProgramRunning() || m_validatingAll)
        return;
    ShowBeginnerValidateNotice();
    m_validatingAll = true;
    m_stopRequested = false;
    // Clears the flag on every way out, early returns and exceptions included. It is declared
    // before the gate, so the gate is removed first and the flag falls last.
    struct RunEnd
    {
        bool &running;
        ~RunEnd() { running = false; }
    } runEnd{m_validatingAll};
    const ValidateAllInputGate gate(m_form, *this);

    fileinfoclass *remembered = m_form.GetCurrentFileInfo();
    const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
    // Taken once, so documents added beyond this number during the run are not visited. If the
    // list shrinks from 5 to 3, the test inside the loop ends the run at index 3.
    const uint32_t count = documents != nullptr ? documents->getCount() : 0;
    const bool counting = settings().Flags4 & kFlags4ValidateAllTotals;
    ValidateAllTotals totals;
    for (uint32_t i = 0; i < count; ++i) {
        if (!keepGoing())
            break;
        // A reload offered on the way may have closed or replaced documents: look again.
        documents = prg->runtime->documents.get();
        if (documents == nullptr || i >= documents->getCount())
            break;
        fileinfoclass *document = documents->getAt(i);
        // A slot of the list can be null; it is passed over and counted nowhere.
        if (document == nullptr)
            continue;
        if (!document->isCheckable()) {
            ++totals.notValidated;
            continue;
        }
        if (document->checkChangedOnDisk(0) == 1) {
            // The changed document is made current first. Whatever is current afterwards is the
            // one to check, since a reload may have put a new object in place of the old pointer.
            m_form.selectTab(nullptr, document, 0x40000);
            document = m_form.GetCurrentFileInfo();
            if (document == nullptr || !isProgramRunning())
                continue;
        }
        int result = 0;
        // The document on screen takes the full way, so its results appear in the pane. Its
        // outcome comes from m_lastJobResult, because ValidateIt also returns 0 when the check
        // failed.
        if (document == m_form.GetCurrentFileInfo()) {
            ValidateIt(nullptr, kCurrentDocument | kFromValidateAll, -1);
            result = m_lastJobResult;
        } else {
            result = m_validator(document, -1, kValidateClear40000 | kValidateNoSummary);
        }
        if (!counting)
            continue;
        // A failed check leaves the old result in place: its counts are not this run's.
        if (result < 0) {
            ++totals.notValidated;
            continue;
        }
        // A document can count under both errors and warnings: one with 2 errors and 3 warnings
        // adds 1 to validated, withErrors and withWarnings, 2 to errors and 3 to warnings.
        ++totals.validated;
        if (const int32_t errors = document->getInteger(1); errors > 0) {
            ++totals.withErrors;
            totals.errors += errors;
        }
        if (const int32_t warnings = document->getInteger(2); warnings > 0) {
            ++totals.withWarnings;
            totals.warnings += warnings;
        }
    }
    if (!isProgramRunning())
        return;
    // The remembered document may have been replaced by a reload on the way.
    documents = prg->runtime->documents.get();
    // The remembered pointer is only compared, never followed, until containsPointer has found it
    // in the present list, because its document may be gone.
    if (remembered != nullptr && remembered != m_form.GetCurrentFileInfo() &&
        documents != nullptr && documents->containsPointer(remembered))
        m_form.selectTab(nullptr, remembered, 0);
    if (vyxFn.VyxSetInteger3 != nullptr)
        vyxFn.VyxSetInteger3(vyx::kGlobal16006, 1);
    // The last "Validating ..." text ends with the run, even within its hold time.
    m_form.ShowStatusText(nullptr, StatusFlags::kClear | StatusFlags::kError);
    // Must follow the clearing call above, which would otherwise wipe the summary from the status
    // bar.
    ShowValidationSummary();
    if (counting)
        showValidateAllTotals(totals);
}

void ValidateCommands::showValidateAllTotals(const ValidateAllTotals &totals)
{
    QvTDInfo extras(&m_form);
    extras.verification().setString(u"Show these results");
    // The box opens ticked, which takes both the flag and the state.
    extras.flags |= QvTDInfo::kVerificationChecked;
    extras.verificationState = 1;
    const std::u16string text = validateAllTotalsText(totals);
    TaskMessageBox(&m_form, text.c_str(), u"Tessaline: Validate All Results",
                   MB_ICONINFORMATION | MB_SETFOREGROUND, u"The 'validate all' results are...",
                   &extras);
    // Taking the tick away clears the setting that ValidateAll reads into counting, so later runs
    // neither count nor show this box.
    if (!(extras.verificationState & 1))
        settings().Flags4 &= ~kFlags4ValidateAllTotals;
}

void ValidateCommands::ToolsValidateWithBatchWizardClick()
{
    if (hasStarted())
        ValidateWithBatchWizard(kWizardCurrent);
}

void ValidateCommands::ToolsValidateAllWithBatchWizardClick()
{
    if (hasStarted())
        ValidateWithBatchWizard(kWizardAll);
}

void ValidateCommands::ValidateWithBatchWizard(int which)
{
    if (!isProgramRunning())
        return;
    PointerArrayManagerT<fileinfoclass> &handOver = prg->runtime->wizardDocuments.make();
    // Ownership is switched off before the list is emptied or filled: the pointers belong to the
    // open documents, and an owning list would delete them.
    handOver.setOwns(false);
    handOver.deleteAll();
    // The current document only has to have content; isCheckable is asked only when all documents
    // are collected.
    if (which == kWizardCurrent) {
        fileinfoclass *current = m_form.GetCurrentFileInfo();
        if (current != nullptr && !isDocumentBlank(current->editDocument.get()))
            handOver.add(current);
    } else if (const PointerArrayManagerT<fileinfoclass> *documents =
                   prg->runtime->documents.get()) {
        for (uint32_t i = 0; i < documents->getCount(); ++i) {
            fileinfoclass *document = documents->getAt(i);
            if (document != nullptr && document->isCheckable() &&
                !isDocumentBlank(document->editDocument.get()))
                handOver.add(document);
        }
    }
    if (handOver.getInArray() > 0) {
        ShowBatchWizard(&m_form, kWizardBringsTargets);
        // Asked for after ShowBatchWizard, and tested because there may be no wizard services even
        // then.
        if (BatchWizardServices *wizard = batchWizardServices())
            wizard->startProcessing(&handOver, 1);
        m_window.RefreshResults(nullptr, 4, 0);
        return;
    }
    QvTDInfo extras(&m_form);
    extras.AddButton(u"Batch Wizard &Help");
    extras.verification().setString(u"Open 'File Types' options page");
    const int answer = TaskMessageBox(
        &m_form,
        u"Normally, checkable documents are determined by the file extension and must not be "
        u"empty.\n\nYou may need to save a document with an appropriate extension or use the "
        u"'File Types' options page in the Editor Options to specify additional file "
        u"extensions so that a document is recognized as a checkable document.",
        u"Tessaline: No Checkable Document Types", MB_ICONINFORMATION, u"No checkable documents",
        &extras);
    if (answer == kHelpButton && vyxFn.VyxDisplayHelpW != nullptr)
        vyxFn.VyxDisplayHelpW(static_cast<intptr_t>(m_form.winId()), vyx::kHelpTopic,
                              u"wizard_main.htm", 0);
    // The tick is read whichever button closed the box, so both the help and the options page can
    // follow.
    if (extras.verificationState & 1)
        prg->runtime->postCommand(u"-EditorOptionsOpenFileTypesPage",
                                  volatileclass::kCommandAppend);
}

void ValidateCommands::RevalidateLastDocument1Click()
{
    if (hasStarted())
        RevalidateLastDocument();
}

void ValidateCommands::ValidateModeClick(int32_t mode)
{
    if (!hasStarted())
        return;
    // Mode 0 is the "Full" of the notice. m_fullNoticeShown keeps the notice to one attempt for
    // the life of this object.
    if ((settings().Flags3 & kFlags3BeginnerMode) && mode == 0 && !m_fullNoticeShown) {
        m_fullNoticeShown = true;
        m_form.ShowNotice(
            &m_form,
            u"Please note that \"beginner mode\" is currently enabled and \"Full\" has been "
            u"selected.\n\nBy disabling \"beginner mode\", the default validation mode will be "
            u"\"Full\" instead of \"Errors and warnings only\".\n\nTo toggle \"beginner mode\", "
            u"please choose 'Options->Beginner Mode'. See the 'Getting Started' documentation "
            u"('Help->Getting Started') for more information.",
            &settings().TipFlags, kTipBeginnerFull, 0);
    }
    // A link check is no validator run: it starts through the results services, shows the Links
    // tab and never reaches ValidateIt.
    if (mode == kLevelLinkCheck) {
        if (ResultsServices *results = resultsServices())
            results->StartLinkCheck(1 | 8);
        m_pane.setActiveSheet(ResultsSheet::Links);
        return;
    }
    ValidateIt(nullptr, kCurrentDocument, mode);
}

void ValidateCommands::ShowBeginnerValidateNotice()
{
    if (!isProgramRunning())
        return;
    ++m_validateCommands;
    // The count rises with beginner mode on or off, and the test is for equality. Turning the mode
    // on after the third command therefore no longer brings up this notice.
    if ((settings().Flags3 & kFlags3BeginnerMode) && m_validateCommands == kBeginnerNoticeAtCommand)
        m_form.ShowNotice(
            &m_form,
            u"Please note that \"beginner mode\" is enabled. This mode may reduce the number "
            u"of validator messages to show only the more important messages (like errors and "
            u"warnings) and may make other changes so that this program is easier to use (but "
            u"less powerful).\n\nTo toggle this mode, please choose 'Options->Beginner Mode'. "
            u"See the 'Getting Started' documentation ('Help->Getting Started') for more "
            u"information.",
            &settings().TipFlags, kTipBeginnerMode, 0);
}

// Returns 1 when the program is not running, 2 without a current document and 0 otherwise. An
// active Links tab takes precedence, so its link summary appears even when the document has
// validation results.
int ValidateCommands::ShowValidationSummary()
{
    if (!isProgramRunning())
        return 1;
    fileinfoclass *document = m_form.GetCurrentFileInfo();
    if (document == nullptr)
        return 2;
    const bool linksActive = m_pane.activeSheet() == ResultsSheet::Links;
    const int32_t handle = document->validationHandle();
    if (handle >= 0 && !linksActive) {
        // The values are assigned by position, so their order must match the fields of
        // ValidationCounts.
        const ValidationCounts counts{libraryInteger(handle, vyx::kResultErrors),
                                      libraryInteger(handle, vyx::kResultWarnings),
                                      libraryInteger(handle, vyx::kResultMessages),
                                      libraryInteger(handle, vyx::kResultComments)};
        const std::u16string text = validationSummaryText(counts);
        m_form.ShowStatusText(text.c_str(), StatusFlags::kProgress);
    } else if (linksActive) {
        m_window.resultTabs().updateLinkSummary(document, 1);
    } else {
        // A negative handle means there is no result to count, so an older summary is cleared
        // rather than left standing for this document.
        m_form.ShowStatusText(nullptr, StatusFlags::kClear);
    }
    return 0;
}
