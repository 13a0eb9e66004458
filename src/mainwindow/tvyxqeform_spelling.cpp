/*
 * Runs spell checks on command and keeps live spelling in step with its setting.
 * QvSpellCheckInForm chooses a view, asks CanSpellCheck about it and hands it to runSpellCheck,
 * which takes the user through the findings in a dialog; for all tabs it calls itself once per
 * tab. The live spelling state lives both in Flags3 and in the checker's options, and
 * applyLiveSpelling copies it from the former to the latter, the menu item and the two
 * LiveSpelling objects. installSpelling loads the checker's configuration and the user's own
 * words.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/interfaceflags3.h"
#include "app/spelling/spellchecker.h"
#include "app/ui/modaldialog.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/livespelling.h"
#include "mainwindow/spellcheckdialog.h"
#include "mainwindow/spellcheckrun.h"
#include "mainwindow/spellingoptions.h"
#include "model/fileinfoclass.h"
#include "model/tabinfoclass.h"
#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>

namespace {

using Sci = QsciScintillaBase;

// The checker's options for the length of one check, put back on every path.
class SpellOptionsScope
{
public:
    // Saves the options and switches kDualCaps off. Scopes may nest, as in a check of all tabs:
    // the inner one saves and restores options that already lack the bit, and the outermost brings
    // back the original value.
    explicit SpellOptionsScope(SpellChecker &checker)
        : m_checker(checker), m_saved(checker.options())
    {
        checker.setOptions(m_saved & ~SpellChecker::kDualCaps);
    }
    ~SpellOptionsScope() { m_checker.setOptions(m_saved); }
    SpellOptionsScope(const SpellOptionsScope &) = delete;
    SpellOptionsScope &operator=(const SpellOptionsScope &) = delete;

private:
    SpellChecker &m_checker;
    uint32_t m_saved;
};

} // namespace

void TVYXQEForm::bindSpellingCommands()
{
    m_router.route(ActionId::ToolsSpellCheck, [this] { QvSpellCheckInForm(kSpellOneDocument); });
    m_router.route(ActionId::ToolsSpellCheckAll, [this] { QvSpellCheckInForm(kSpellAllTabs); });
    m_router.route(ActionId::EditorPopupSpellCheck,
                   [this] { QvSpellCheckInForm(kSpellOneDocument | kSpellSelection); });
    m_router.route(ActionId::OptionsLiveSpell, [this] { OptionsLiveSpellClick(); });
    m_router.route(ActionId::OptionsSpellChecker, [this] { OptionsSpellCheckerClick(); });
}

// Prefers the focused view when it is a different one from the active editor and its text can be
// edited. If a read only view has the focus, the active editor is returned instead, which may be
// null.
EditorView *TVYXQEForm::GetSpellCheckView()
{
    auto *focused = qobject_cast<EditorView *>(QApplication::focusWidget());
    if (focused == nullptr || focused == activeEditView || focused->isReadOnly() ||
        focused->editDocument() == nullptr || focused->editDocument()->isReadOnly())
        return activeEditView;
    return focused;
}

// The state always describes the view passed in. With bit 0x2 the answer is about the view
// GetSpellCheckView picks, so the two can concern different views; the inner call passes 0x1 and
// therefore goes no deeper.
bool TVYXQEForm::CanSpellCheck(EditorView *view, uint32_t flags, uint32_t &state)
{
    // Blank and read only can both be set. Without a document the state stays 0 and the answer is
    // still false, which the caller turns into its general message.
    state = 0;
    const EditDocument *document = view != nullptr ? view->editDocument() : nullptr;
    if (document != nullptr) {
        if (isDocumentBlank(document))
            state |= kSpellStateBlank;
        if (document->isReadOnly() || view->isReadOnly())
            state |= kSpellStateReadOnly;
    }
    if (flags & 0x2) {
        if (EditorView *checked = GetSpellCheckView()) {
            uint32_t ignored = 0;
            return CanSpellCheck(checked, 0x1, ignored);
        }
    }
    return document != nullptr && state == 0;
}

// Returns 2 while the program is not ready, -4 without a checker, -3 without a tab bar, and 0
// otherwise, also when the check was refused or cancelled; a missing tab record returns what
// ReportFunctionError gives. So 0 does not mean that the text was checked to its end.
int TVYXQEForm::QvSpellCheckInForm(uint32_t mode)
{
    if (!isProgramRunning() || QCoreApplication::closingDown() || !prg->runtime->startupCompleted)
        return 2;
    SpellChecker *checker = spellChecker();
    if (checker == nullptr)
        return -4;
    const SpellOptionsScope options(*checker);
    if (mode & kSpellAllTabs) {
        QTabBar *bar = getCurrentTabControl();
        if (bar == nullptr)
            return -3;
        const PointerArrayManagerT<tabinfoclass> *bars = prg->runtime->tabBars.get();
        // The sign is tested before the cast, because -1 as an unsigned index would become
        // 4294967295.
        tabinfoclass *record = bars != nullptr && currentBar() >= 0
                                   ? bars->getAt(static_cast<uint32_t>(currentBar()))
                                   : nullptr;
        if (record == nullptr)
            return ReportFunctionError(-1, u"QvSpellCheckInForm", u"tabinfo is NULL");
        const int count = bar->count();
        for (int tab = 0; tab < count; ++tab) {
            selectTabWithIndex(record, tab, 2);
            const bool last = tab == count - 1;
            // Only the last tab's check may show the closing message. With three tabs, tabs 0 and
            // 1 run with kSpellNoEndMessage and tab 2 without it.
            QvSpellCheckInForm(last ? kSpellOneDocument : (kSpellOneDocument | kSpellNoEndMessage));
            // Cancelling ends one tab's check only; the question decides about the rest. It is not
            // asked after the last tab, where nothing remains to cancel.
            if (m_spellCheckCancelled && !last &&
                ShowMessageBox(u"Cancel all remaining spell checks?",
                               u"Tessaline: Cancel Remaining Spell Checks?", nullptr,
                               u"Cancel spell checks?", kBoxYesNo) == IDYES)
                break;
        }
        return 0;
    }
    // Reset here, past the branch for all tabs, so that the loop there reads the outcome of the
    // tab it has just checked.
    m_spellCheckCancelled = false;
    EditorView *view = GetSpellCheckView();
    uint32_t state = 0;
    if (!CanSpellCheck(view, 0x1, state)) {
        // Blank is tested first, so an empty read only document is reported as empty.
        const char16_t *why = (state & kSpellStateBlank)      ? u"Can't spell check an empty document."
                              : (state & kSpellStateReadOnly) ? u"Can't spell check a read only document."
                                                              : u"Can't spell check this document.";
        ShowMessageBox(nullptr, u"Tessaline: Cannot Spell Check", nullptr, why, kBoxError);
        return 0;
    }
    if (view == nullptr)
        return -4;
    runSpellCheck(*view, *checker, mode);
    return 0;
}

void TVYXQEForm::runSpellCheck(EditorView &view, SpellChecker &checker, uint32_t mode)
{
    // Followed without a check: the caller has already had CanSpellCheck confirm that the view has
    // a document.
    SciEditDocument &document = *view.editDocument();
    if (!checker.hasUsableDictionary()) {
        ShowMessageBox(u"No spelling dictionary could be loaded. Install the Debian package "
                       u"\"hunspell-en-us\" (or the hunspell dictionary of your language).",
                       u"Tessaline: No Dictionary", nullptr, u"No spelling dictionary.", kBoxError);
        return;
    }
    // These values go to the run unchanged when the check is not limited to a selection.
    int32_t start = 0;
    int32_t end = -1;
    if (mode & kSpellSelection) {
        ShowStatusText(u"Beginning spell check for selected text only...", 0);
        // Scintilla's positions count bytes of its own text, while the run works with document
        // offsets, so both ends are converted.
        start = document.offsetOfViewPosition(view.SendScintilla(Sci::SCI_GETSELECTIONSTART));
        end = document.offsetOfViewPosition(view.SendScintilla(Sci::SCI_GETSELECTIONEND));
    } else {
        ShowStatusText(u"Beginning smart spell check...", 0);
    }
    SpellCheckRun run(document, checker, start, end);
    // The dialog opens only if there is a first finding. Without one, m_spellCheckCancelled stays
    // false and the closing message says complete.
    if (run.findNext()) {
        SpellCheckDialog dialog(this, run, checker, [&view, &document](int32_t offset, int32_t length) {
            // The end is converted as a whole offset, because length counts document offsets and
            // cannot simply be added to a view position. The captured references hold, as the
            // dialog is modal and ends within this block.
            view.SendScintilla(Sci::SCI_SETSEL, document.viewPositionOfOffset(offset),
                               static_cast<long>(document.viewPositionOfOffset(offset + length)));
            view.ensureCursorVisible();
        });
        m_spellCheckCancelled = RunModalDialog(dialog) != QDialog::Accepted;
    }
    // Runs after a cancelled check too, so words added before the cancel are still saved.
    AddictSpellCompleteCheck();
    if (!(mode & kSpellNoEndMessage))
        ShowMessageBox(m_spellCheckCancelled ? u"The spell check was cancelled."
                                             : u"The spell check is complete.",
                       u"Tessaline: Spell Check", nullptr, nullptr, kBoxInformation);
}

void TVYXQEForm::AddictSpellCompleteCheck()
{
    SpellChecker *checker = spellChecker();
    if (checker == nullptr)
        return;
    // The save stands first in the condition on purpose: it is tried after every check, and
    // m_userWordsWarned silences only the message. With the operands swapped, saving would stop
    // after the first warning.
    if (!checker->saveUserWords() && !m_userWordsWarned) {
        // Said once a run: the check itself goes on without them.
        m_userWordsWarned = true;
        ShowMessageBox(u"The words you add to the dictionary cannot be kept: the file of your "
                       u"own words cannot be read or written. They are known until the program "
                       u"ends.",
                       u"Tessaline: User Dictionary", nullptr, nullptr, kBoxError);
    }
}

void TVYXQEForm::OptionsLiveSpellClick()
{
    if (!isProgramRunning())
        return;
    // Flips the setting alone; the LiveSpelling step then runs applyLiveSpelling, which passes it
    // on to the checker and the menu item.
    prg->interfaceSettings->Flags3 ^= InterfaceFlags3::kLiveSpelling;
    UpdateInterface(static_cast<uint32_t>(InterfaceStep::LiveSpelling));
}

void TVYXQEForm::OptionsSpellCheckerClick()
{
    SpellChecker *checker = spellChecker();
    if (!isProgramRunning() || checker == nullptr)
        return;
    uint32_t &flags3 = prg->interfaceSettings->Flags3;
    const uint32_t options = checker->options();
    // The setting goes into the checker before the options window opens and is read back from it
    // afterwards. Without this first copy, an outdated option in the checker would overwrite
    // Flags3 below, even if the user changed nothing.
    checker->setOptions((flags3 & InterfaceFlags3::kLiveSpelling)
                            ? (options | SpellChecker::kLiveSpelling)
                            : (options & ~SpellChecker::kLiveSpelling));
    if (vyxFn.VyxSpellCheckW != nullptr)
        (void)vyxFn.VyxSpellCheckW(static_cast<intptr_t>(winId()), vyx::kSpellOptionsWindow,
                                   nullptr, 0);
    const bool live = checker->options() & SpellChecker::kLiveSpelling;
    flags3 = live ? (flags3 | InterfaceFlags3::kLiveSpelling)
                  : (flags3 & ~InterfaceFlags3::kLiveSpelling);
    UpdateInterface(static_cast<uint32_t>(InterfaceStep::LiveSpelling));
}

void TVYXQEForm::applyLiveSpelling()
{
    const bool on = prg->interfaceSettings->Flags3 & InterfaceFlags3::kLiveSpelling;
    if (SpellChecker *checker = spellChecker()) {
        const uint32_t options = checker->options();
        // Only the live spelling bit is changed; the checker's other options keep their values.
        checker->setOptions(on ? (options | SpellChecker::kLiveSpelling)
                               : (options & ~SpellChecker::kLiveSpelling));
    }
    if (QAction *item = m_actions->action(ActionId::OptionsLiveSpell))
        item->setChecked(on);
    for (int bar = 0; bar < 2; ++bar) {
        // Each editor view gets its LiveSpelling object the first time this runs, even when the
        // setting is off, and keeps it from then on.
        if (m_liveSpelling[bar] == nullptr)
            m_liveSpelling[bar] = new LiveSpelling(*editView(bar));
        // The setting alone is not enough: without a checker it stays off, although the menu item
        // shows the setting.
        m_liveSpelling[bar]->setEnabled(on && spellChecker() != nullptr);
    }
}

void TVYXQEForm::installSpelling()
{
    SpellChecker *checker = spellChecker();
    if (checker == nullptr)
        return;
    loadSpellingConfiguration(*checker);
    // Without a user data folder no list is loaded, since the path would have nothing to start
    // from.
    if (prg != nullptr && !prg->globalConfig.userDataFolder.isEmpty()) {
        // A list that cannot be read is reported after the first check, which goes on.
        (void)checker->loadUserWords(utf16ToUtf8(prg->globalConfig.userDataFolder.view()) +
                                     "/userwords.dic");
    }
    // Both handlers keep the checker's pointer and the first also keeps this window, so the window
    // must still exist whenever the checker calls for its setup.
    checker->setSetupHandlers(
        [this, checker] {
            SpellingOptionsDialog dialog(this, *checker);
            RunModalDialog(dialog);
        },
        [checker] { (void)saveSpellingConfiguration(*checker); });
}
