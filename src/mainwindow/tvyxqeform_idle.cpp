/*
 * Does the main window's work between user actions: it finishes the start in steps, runs queued
 * commands, greys out commands and menus, and saves lists on a timer. ApplicationEvents1Idle is
 * the hub. It goes through its stages in a fixed order and returns early when the program is
 * closing, when the queue is still shrinking or when there is no view to judge, so the later
 * stages are put off to another pass. The quit flags in prg->runtime->runState steer both the idle
 * pass and the timers, and m_idleCounter decides which startup step is due.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/addnewfiletabparmclass.h"
#include "app/prgclass.h"
#include "app/services/batchwizardservices.h"
#include "app/services/resultsservices.h"
#include "app/spelling/spellchecker.h"
#include "app/settings/prgconfigclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/startup/commandqueue.h"
#include "app/startup/idlescheduler.h"
#include "app/ui/taskdialog.h"
#include "app/volatileclass.h"
#include "editor/editorinstallation.h"
#include "editor/editorview.h"
#include "editor/editviewtext.h"
#include "editor/scieditdocument.h"
#include "foundation/pointerarraymanagert.h"
#include "foundation/qvregistryexw.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/commandenablement.h"
#include "mainwindow/recentlists.h"
#include "model/fileinfoclass.h"
#include "platform/charclass.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// The limit only has to lie above the last startup pass; beyond it the counter stands still.
constexpr uint32_t kIdleCounterLimit = 50;
constexpr uint32_t kLoadConfigurationPass = 2;
constexpr uint32_t kWelcomeTimerPass = 3;
constexpr int kCheckForUpdatesTick = 12; // one hour after the start
constexpr uint32_t kLongLineNotice = 0x400000; // TipFlags
constexpr uint32_t kFlags2AutomaticLinkCheck = 0x800000;

// The lock covers just this reading, so the count is a snapshot that another holder of the lock
// may change right afterwards.
uint32_t queuedCommandCount(volatileclass &state)
{
    std::scoped_lock lock(state.commandDataLock);
    return state.commandQueue.getInArray();
}

// Whether some line holds a character that is not white space; false without a document.
bool hasNonBlankText(const EditDocument *document)
{
    // The editor's documents are read in place, so a pass copies no line of a minified page.
    if (const auto *editor = dynamic_cast<const SciEditDocument *>(document)) {
        // The view points into the document's own text, so the document must not change while the
        // loop runs.
        const std::string_view text = editor->utf8Text();
        for (size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80) {
                if (!isSpaceChar(byte))
                    return true;
                continue;
            }
            // The lead byte gives the length of the sequence: 0xC3 means 2 bytes, 0xE2 means 3,
            // 0xF0 means 4. It is cut to what is left, so a sequence broken off at the end of the
            // text is not read past.
            const size_t length =
                std::min<size_t>(byte >= 0xf0 ? 4 : (byte >= 0xe0 ? 3 : 2), text.size() - i);
            // Only a non-ASCII character is decoded, and the loop ends at the first one that is
            // not white space, so ordinary text costs a few byte tests.
            const QString character = QString::fromUtf8(text.data() + i, qsizetype(length));
            if (character.isEmpty() || !isSpaceChar(character.at(0).unicode()))
                return true;
            // The loop's own ++i adds the last byte: a 3-byte character at offset 10 sets i to 12,
            // and the next round starts at 13.
            i += length - 1;
        }
        return false;
    }
    // Other kinds of document come here, and so does a null pointer, because dynamic_cast turns
    // null into null.
    return !isDocumentBlank(document);
}

// The view is read-only itself or shows a read-only document; true without a document.
bool isReadOnlyView(const EditorView &view)
{
    return view.isReadOnly() || view.editDocument() == nullptr || view.editDocument()->isReadOnly();
}

// Touches the action only when its state differs, as this runs for whole tables of commands on an
// idle pass; a null action is passed over.
void setEnabledOnChange(QAction *action, bool enabled)
{
    if (action != nullptr && action->isEnabled() != enabled)
        action->setEnabled(enabled);
}

} // namespace

// One idle pass. The order matters: quitting comes before everything else, startup before the
// queue, and the queue before the enabling of commands, which then sees the state the commands
// left behind.
void TVYXQEForm::ApplicationEvents1Idle()
{
    // Counted before the checks, so passes that do nothing are included.
    ++m_idlePasses;
    if (!isProgramRunning() || m_closing)
        return;
    volatileclass &state = *prg->runtime;
    if (state.runState & volatileclass::kQuitAtIdle) {
        closeForQuit();
        return;
    }
    if (!state.startupCompleted) {
        // A quit asked for during the start still runs the commands already queued, then closes
        // without ever finishing the startup.
        if (state.runState & volatileclass::kQuitRequested) {
            ProcessQueuedCommands();
            close();
            return;
        }
        FinishStartup();
    }
    // Stands ahead of the queue, so that the startup steps advance even on passes that return
    // early below.
    runStartupStep();

    // Progress is measured by comparing the counts. If 3 commands become 2, another pass is
    // requested and this one ends; if 3 stay 3, the pass carries on, so a queue that is stuck
    // cannot keep the commands from being updated.
    if (const uint32_t queued = queuedCommandCount(state); queued > 0) {
        ProcessQueuedCommands();
        // While the queue shrinks the next pass goes on with it; the rest of this one waits.
        if (queuedCommandCount(state) < queued) {
            m_idle->request();
            return;
        }
    }
    QWidget *control = focusWidget();
    if (control == nullptr)
        return;
    // The commands are judged for the focused editor, or for the active view when the focus is on
    // some other control; editorFocused keeps the two cases apart.
    EditorView *judged = qobject_cast<EditorView *>(control);
    const bool editorFocused = judged != nullptr;
    if (judged == nullptr)
        judged = activeEditView;
    if (judged == nullptr)
        return;
    enableCommands(*judged, editorFocused);
    UpdateInterface(0x800);
    if (ResultsServices *results = resultsServices();
        results != nullptr && (prg->interfaceSettings->Flags2V45 & kFlags2AutomaticLinkCheck))
        results->StartLinkCheck(6);
    UpdateInserters();
    checkLongLines();
    // Retired documents and closed progress windows are deleted only when the environment's
    // callback is set and agrees, at the very end, after the pass has finished with its views.
    if (idleEnvironment.cleanUpDue && idleEnvironment.cleanUpDue()) {
        DeleteRetiredDocuments();
        state.deleteClosedProgressWindows();
    }
}

// A loop level above 1 means that a nested event loop, such as a modal dialog's, is running on top
// of the main one. The modal windows are then refused and the close is left for later; kQuitAtIdle
// is not cleared here, so the next idle pass or Timer1Timer tries again.
void TVYXQEForm::closeForQuit()
{
    if (QThread::currentThread()->loopLevel() > 1) {
        refuseOpenModalWindows();
        return;
    }
    close();
}

void TVYXQEForm::runStartupStep()
{
    // Stopping at the limit also keeps the counter from wrapping round to 2 or 3 and running a
    // startup step twice.
    if (m_idleCounter >= kIdleCounterLimit)
        return;
    ++m_idleCounter;
    if (m_idleCounter == kLoadConfigurationPass)
        LoadConfigurationStep();
    else if (m_idleCounter == kWelcomeTimerPass)
        StartWelcomeTimer();
    else if (m_idleCounter == kQuickUpdateCheckPass)
        QuickUpdateCheck();
    // The steps must not wait for input that may not come; after the last one nothing asks.
    if (m_idleCounter < kQuickUpdateCheckPass && !m_closing)
        m_startupSteps.start();
}

// Works in two halves: first every fact the rules may need is gathered into one EnablementState,
// then the command and menu tables are evaluated against it. A new condition therefore needs a
// field filled here as well as a rule.
void TVYXQEForm::enableCommands(EditorView &judged, bool editorFocused)
{
    EnablementState s;
    s.editorFocused = editorFocused;
    s.judgedIsActive = &judged == activeEditView;
    s.hasSelection = judged.hasSelectedText();
    s.notBlank = hasNonBlankText(judged.editDocument());
    s.readOnly = isReadOnlyView(judged);
    s.pasteTextChecks = pasteTextChecks;
    // The clipboard is asked only when its answer can change the outcome.
    if (editorFocused && !s.readOnly && pasteTextChecks >= 3) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        s.clipboardHasText = data != nullptr && data->hasText();
    }
    s.allUnmodified = areAllDocumentsUnmodified(prg->runtime->documents.get());
    // Without a current document these fields keep the defaults of EnablementState.
    if (fileinfoclass *current = GetCurrentFileInfo()) {
        s.hasCurrentDocument = true;
        s.currentNotBlank = hasNonBlankText(current->editDocument.get());
        s.currentHasSource = current->hasSource();
        s.currentEditable = current->isEditable();
        s.hasUndoSnapshot = current->undoSnapshot != nullptr;
        s.hasRedoSnapshot = current->redoSnapshot != nullptr;
    }
    uint32_t spellState = 0;
    // The spell checker is tested first, so CanSpellCheck is not called while there is none.
    s.canSpellCheck = spellChecker() != nullptr && CanSpellCheck(activeEditView, 0x2, spellState);
    s.judgedCanUndo = judged.isUndoAvailable();
    s.judgedCanRedo = judged.isRedoAvailable();
    if (!s.judgedIsActive) {
        // A read-only view hands over to the active view; unlike a command, the pass neither
        // moves the focus nor complains in the status bar.
        EditorView *writable = isReadOnlyView(judged) ? activeEditView : &judged;
        // A view without a document passes this test, although isReadOnlyView calls such a view
        // read-only; so a judged view without a document hands over to the active view.
        if (writable != nullptr && !writable->isReadOnly() &&
            (writable->editDocument() == nullptr || !writable->editDocument()->isReadOnly())) {
            s.writableViewFound = true;
            s.writableViewCanUndo = writable->isUndoAvailable();
            s.writableViewCanRedo = writable->isRedoAvailable();
        }
    }

    for (const CommandEnablementRow &row : commandEnablementRows()) {
        // A rule may give no answer, and then the action keeps the state it has.
        const std::optional<bool> enabled = evaluateRule(row.rule, s);
        // A command without a handler stays disabled whatever its rule says.
        if (enabled && m_router.hasRoute(row.id))
            setEnabledOnChange(m_actions->action(row.id), *enabled);
    }
    if (ResultsServices *results = resultsServices())
        results->UpdateLinkCheckButtons();
    // Menus have no handler to look for, so the rule alone decides, provided that the menu exists.
    for (const MenuEnablementRow &row : menuEnablementRows()) {
        if (const std::optional<bool> enabled = evaluateRule(row.rule, s))
            if (QMenu *menu = m_actions->menu(row.id))
                setEnabledOnChange(menu->menuAction(), *enabled);
    }
}

void TVYXQEForm::checkLongLines()
{
    fileinfoclass *current = GetCurrentFileInfo();
    // Held by reference because ShowNotice is given the address of the flags along with the bit
    // that belongs to this notice.
    uint32_t &tipFlags = prg->interfaceSettings->TipFlags;
    if (current == nullptr || !(tipFlags & kLongLineNotice))
        return;
    bool computedNow = false;
    uint32_t longest = 0;
    int32_t line = 0;
    // The answer is kept with the document, so the notice comes when it is first worked out.
    if (!current->hasLongLines(&computedNow, &longest, &line) || !computedNow)
        return;
    StrStoreW name;
    StrStoreW text(u"*** IMPORTANT! ***\n\nThe current document (");
    text.append(current->getQuotedName(name, 1));
    text.append(u") contains line lengths that exceed the maximum line length that the syntax "
                u"highlighter parses.\n\nThis may result in problems with syntax highlighting "
                u"and spell checking with lines that exceed the maximum parse length.\n\n"
                u"The current setting is ");
    text.appendUnsigned(prg->interfaceSettings->EditorMaxLineLengthToParse);
    text.append(u" characters and this document contains at least one line (line #");
    text.appendInt(line);
    text.append(u") that is ");
    text.appendUnsigned(longest);
    text.append(u" characters.\n\nAny text on a line after the limit will appear as black text "
                u"and will not be syntax highlighted.\n\nTo increase or change the maximum "
                u"line length to parse, please see the 'Editor->Other Editor' options page in the "
                u"Editor Options.\n\nNOTE: This limit exists to increase editor performance.");
    ShowNotice(nullptr, text.getString(), &tipFlags, kLongLineNotice, 0);
}

// Tells whether a pass has something waiting: a queued command or either of the two quit flags. It
// may be asked before prg or its runtime exists and then answers false.
bool TVYXQEForm::hasIdleWork() const
{
    if (prg == nullptr || prg->runtime == nullptr)
        return false;
    return prg->runtime->hasQueuedCommands() ||
           (prg->runtime->runState & (volatileclass::kQuitAtIdle | volatileclass::kQuitRequested));
}

// A second way to closeForQuit, so that a pending quit does not depend on an idle pass coming
// along. Unlike hasIdleWork it looks at kQuitAtIdle alone.
void TVYXQEForm::Timer1Timer()
{
    if (isProgramRunning() && (prg->runtime->runState & volatileclass::kQuitAtIdle))
        closeForQuit();
}

void TVYXQEForm::FiveMinuteTimerTimer()
{
    if (!isProgramRunning())
        return;
    ++m_fiveMinuteTicks;
    interfaceclass &settings = *prg->interfaceSettings;
    QvRegistryExW &registry = sharedRegistry();
    // The results are joined with &=, which does not short-circuit, so the folders are still saved
    // when the files failed.
    bool saved = settings.recentFiles.saveToRegistry(&registry, RegistryRoot::CurrentUser,
                                                     kRecentFilesKey, kRecentListEntries, 0);
    saved &= settings.recentFolders.saveToRegistry(&registry, RegistryRoot::CurrentUser,
                                                   kRecentFoldersKey, kRecentListEntries, 0);
    SaveLastOpenFiles(2);
    SaveScratchPads(m_editor.context);
    if (BatchWizardServices *wizard = batchWizardServices())
        wizard->saveRecentTargetLists();
    // Search histories are written on every second tick only: 2, 4, 6 and so on.
    if (m_fiveMinuteTicks % 2 == 0)
        SaveSearchHistories();
    // Closing can fail as well, so its result counts towards the message below.
    saved &= registry.close();
    if (!saved)
        std::fprintf(stderr, "tessaline: the recent lists could not be saved\n");
    // Without an update server there is nothing to ask about.
    if (m_fiveMinuteTicks == kCheckForUpdatesTick && (prg->preferences->Flags40 & 0x8000000) &&
        !prg->interfaceSettings->UpdateServer.isEmpty() &&
        !(prg->runtime->runState & volatileclass::kQuietRun) && IsOpenFromWebDialogHidden())
        prg->runtime->postCommand(u"-CheckForUpdates", volatileclass::kCommandAppend);
}

// A dialog that does not exist counts as hidden, so the update check is held back only while the
// dialog is showing.
bool TVYXQEForm::IsOpenFromWebDialogHidden()
{
    return openFromWebDialog.isNull() || openFromWebDialog->isHidden();
}
