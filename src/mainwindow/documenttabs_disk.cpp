/*
 * Keeps open documents in step with their files on disk. Watcher notices and ended holds merely
 * post a command, and the check that follows compares a document with its file, then reloads it or
 * keeps the text, by an earlier answer, by the DocChangeAction setting or by asking. A reload of
 * several documents goes through the list and either asks as each tab is selected or reloads
 * directly. The stages share an answer word, whose bits carry one choice over to later steps, and
 * a flag that stops a second question while one is on screen.
 */
#include "mainwindow/documenttabscontroller.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "mainwindow/fileproblems.h"
#include "mainwindow/statusoutput.h"
#include "mainwindow/statustext.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTabBar>

namespace {

// CheckForFileTimeChange flags.
constexpr uint32_t kCheckReportOnly = 0x1;
// Offers the "Reload All" button, but the answer is then just recorded in the answer word; this
// flag alone starts no further reloads.
constexpr uint32_t kCheckOfferReloadAll = 0x2;
// Offers the same button and also makes the check itself run ReloadAllDocuments once that button
// was chosen.
constexpr uint32_t kCheckGoOnWithAll = 0x4;
constexpr uint32_t kCheckOfferCancel = 0x10;
constexpr uint32_t kCheckOfferNoPrompts = 0x20;
// Takes effect only together with kCheckAllOnFocus in Flags5; otherwise the check clears it and
// looks at a single document.
constexpr uint32_t kCheckAllDocuments = 0x40;
// Answer-word bits.
constexpr uint32_t kAnswerReloadAll = 0x1;
constexpr uint32_t kAnswerReloadNone = 0x2;
constexpr uint32_t kAnswerCancelled = 0x4;
constexpr uint32_t kAnswerReloaded = 0x8;
// ReloadAllDocuments turns this answer into bit 0x1 of its selection flags, after which the
// remaining documents are reloaded directly.
constexpr uint32_t kAnswerNoPrompts = 0x10;
// ReloadDocument flags.
constexpr uint32_t kReloadOfferCancel = 0x1;
constexpr uint32_t kReloadRevalidateAsAll = 0x8;
// ReloadAllDocuments flags.
constexpr uint32_t kAllChangedOnly = 0x1;
// Raises the reported total by one after the loop: three reloads in the pass are shown as "4
// documents reloaded."
constexpr uint32_t kAllCountOneMore = 0x2;
constexpr uint32_t kAllAsk = 0x4;
// For a caller that switched tabs itself and will select the earlier one again; without it the
// pass restores the selection at its end.
constexpr uint32_t kAllKeepSelection = 0x8;
// The DocChangeAction setting.
constexpr int32_t kChangeAutoReload = 2;
// No question and no reload: the text is kept, marked as changed, and the file's new time is taken
// over.
constexpr int32_t kChangeIgnore = 3;
// interfaceclass Flags5: check every document when the window gets the focus.
constexpr uint32_t kCheckAllOnFocus = 0x8000;
constexpr uint32_t kEncodingPart = 11;
// Custom buttons are numbered in the order they are added, so the first one added gives this
// result and the second gives it plus one. kYes and kReload share the value because they belong to
// different boxes.
constexpr int kYes = kFirstCustomButtonResult;
constexpr int kReload = kFirstCustomButtonResult;
constexpr int kDontReload = kFirstCustomButtonResult + 1;
constexpr const char16_t *kChangesLostOnReload =
    u"The changes will be lost if the document is reloaded.";

std::u16string quotedName(const fileinfoclass &document)
{
    StrStoreW quoted;
    document.getQuotedName(quoted, 1);
    return std::u16string(quoted.view());
}

} // namespace

// Called once a document was opened from its file and again after each successful reload, since a
// replaced file may have dropped out of the watcher. Untitled documents and those without a path
// are passed over.
void DocumentTabsController::watchFile(fileinfoclass *document)
{
    if (document == nullptr || !document->isRealFile() || document->path.isEmpty())
        return;
    if (m_watcher == nullptr) {
        // Created at the first file to watch. The form is its parent, so Qt deletes it with the
        // window, and as context of the connection the form also ends the notices.
        m_watcher = new QFileSystemWatcher(&m_form);
        QObject::connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_form,
                         [this](const QString &path) { fileChangedOnDisk(path); });
    }
    // A path it watches already is passed over by the watcher itself (looking it up here first
    // went through the whole list once more for every file opened).
    m_watcher->addPath(toQString(document->path));
}

// Ends the watch on a document's path unless another open document still needs it, because the
// watcher holds a path once, however many documents name it.
void DocumentTabsController::unwatchFile(fileinfoclass *document)
{
    if (m_watcher == nullptr || document == nullptr || document->path.isEmpty())
        return;
    const QString path = toQString(document->path);
    // Another open document may name the same file.
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    // The document itself may still be in the list, so it is skipped by pointer; paths are
    // compared as exact text.
    for (uint32_t i = 0; list != nullptr && i < list->getCount(); ++i) {
        const fileinfoclass *other = list->getAt(i);
        if (other != nullptr && other != document && other->path.view() == document->path.view())
            return;
    }
    m_watcher->removePath(path);
}

// Qt stops watching a file once it was removed or renamed, so a path that exists again is added
// anew before anything else is decided.
void DocumentTabsController::fileChangedOnDisk(const QString &path)
{
    // A file replaced by a save (ours or another program's) is a new file to watch.
    if (QFileInfo::exists(path) && !m_watcher->files().contains(path))
        m_watcher->addPath(path);
    // A notice that comes while the program is not running still renews the watch above, but posts
    // nothing.
    if (!isProgramRunning())
        return;
    // While the user works elsewhere the window's activation asks; here only an active
    // window does, through the idle pass, never from inside the notice.
    if (QApplication::activeWindow() == &m_form)
        prg->runtime->postCommand(u"-CheckForFileTimeChange", volatileclass::kCommandAppendUnique);
}

// Posts the check instead of running it, so it is usable from destructors and signal handlers. It
// needs no controller object, which lets the handlers in checkWaits call it without a capture.
void DocumentTabsController::checkLater()
{
    if (isProgramRunning())
        prg->runtime->postCommand(u"-CheckForFileTimeChange", volatileclass::kCommandAppendUnique);
}

// Puts off disk checks for as long as the object lives. Holds are counted, so they may be nested.
DocumentTabsController::ChangeCheckHold::ChangeCheckHold(DocumentTabsController &tabs)
    : m_tabs(tabs)
{
    ++m_tabs.m_changeCheckHolds;
}

// Only the end of the outermost hold posts a check, and only if one was turned away meanwhile.
// With two holds and a refused check, the inner end takes the count from 2 to 1 and returns; the
// outer one takes it to 0, clears the flag and posts once.
DocumentTabsController::ChangeCheckHold::~ChangeCheckHold()
{
    if (--m_tabs.m_changeCheckHolds > 0 || !m_tabs.m_changeCheckHeldBack)
        return;
    m_tabs.m_changeCheckHeldBack = false;
    checkLater();
}

// Tells whether a check has to wait, and sees to it that it is made up for: by the flag the last
// hold looks at, or by a signal from the modal box that is in the way.
bool DocumentTabsController::checkWaits()
{
    if (m_changeCheckHolds > 0) {
        m_changeCheckHeldBack = true;
        return true;
    }
    QWidget *box = QApplication::activeModalWidget();
    if (box == nullptr)
        return false;
    // Remembering the box keeps repeated checks under the same box from connecting again, which
    // would post one check for each of them when it closes.
    if (m_boxBeforeCheck != box) {
        m_boxBeforeCheck = box;
        // A dialog can be closed without being destroyed, so its finished signal is used; another
        // kind of modal widget has no such signal and is followed until it is destroyed.
        if (auto *dialog = qobject_cast<QDialog *>(box))
            QObject::connect(dialog, &QDialog::finished, &m_form, [] { checkLater(); });
        else
            QObject::connect(box, &QObject::destroyed, &m_form, [] { checkLater(); });
    }
    return true;
}

// Gives the document's state against its file as the check uses it: 1 changed, 2 gone, 3 there but
// unreadable. State 3 is added here when the path exists, a file time was known and the file
// cannot be read.
int DocumentTabsController::diskStateOf(fileinfoclass &document)
{
    const QString path = toQString(document.path);
    // Read before the call below, so the decision rests on what was known on entry. A document
    // without a valid file time is never turned into state 3 here.
    const bool wasKnown = document.fileTimeValid;
    const int state = document.checkChangedOnDisk(1);
    if (state == 2 || !wasKnown || !QFileInfo::exists(path) || isReadableFile(path))
        return state;
    // Replaced by a folder or made unreadable: reported once, as a gone file is, and then
    // forgotten until the document is saved or reloaded.
    document.fileTimeValid = false;
    document.fileTime = 0;
    document.fileSize = 0;
    // With no readable file behind it, the text in memory must count as unsaved, also after an
    // undo.
    document.markEveryStateChanged();
    return 3;
}

// State 2 gets the text for a missing file; any other state gets the reason that openFailureText
// finds for the path. The box has just an OK button, so there is no answer to pass on.
void DocumentTabsController::reportUnreadable(fileinfoclass &document, int state)
{
    std::u16string content = u"Warning! Document " + quotedName(document);
    if (state == 2) {
        content += u" appears to no longer exist.\n\nIt may have been deleted, renamed, moved.\n\n"
                   u"If this is a document on a networked drive then the network connection "
                   u"may have failed.";
    } else {
        content += u" can no longer be read.\n\n";
        content += openFailureText(toQString(document.path)).view();
    }
    TaskMessageBox(&m_form, content.c_str(), u"Tessaline: Warning", MB_OK | MB_ICONWARNING,
                   u"Warning! Document gone.");
}

// Returns 0 when nothing changed, the check was put off or the text was kept, 1 for a change in a
// report-only call, 2 when a reload was chosen, and 3 during shutdown. The answer word works both
// ways: bits already set in it can settle the question, and the user's choice is added to it.
int DocumentTabsController::CheckForFileTimeChange(fileinfoclass *document, uint32_t flags,
                                                   uint32_t *answers)
{
    if (isShuttingDown())
        return 3;
    // A report-only call is not put off, as its caller needs the state now. While
    // m_askingAboutChange is set the box on screen may be this check's own, so no later check is
    // arranged; the test further down turns the call away.
    if (!(flags & kCheckReportOnly) && !m_askingAboutChange && checkWaits())
        return 0;
    uint32_t ownAnswers = 0;
    // Without a word from the caller the answers go into a local one, which starts empty and is
    // dropped on return.
    uint32_t &answer = answers != nullptr ? *answers : ownAnswers;
    const int bar = std::max(m_form.currentBar(), 0);
    fileinfoclass *current = currentDocument(bar);
    fileinfoclass *checked = nullptr;
    int state = 0;
    // The search stops at the first changed document, which becomes the one asked about; further
    // changed ones are left to ReloadAllDocuments at the end.
    if ((flags & kCheckAllDocuments) && (prg->interfaceSettings->Flags5 & kCheckAllOnFocus)) {
        const PointerArrayManagerT<fileinfoclass> *list = documents(false);
        for (uint32_t i = 0; list != nullptr && i < list->getCount() && state != 1; ++i) {
            fileinfoclass *each = list->getAt(i);
            if (each == nullptr || !each->isRealFile())
                continue;
            checked = each;
            state = diskStateOf(*each);
            // Every file that went is reported, not only when it is the last one looked at.
            if (state == 2 || state == 3)
                reportUnreadable(*each, state);
        }
        // Gone and unreadable files were reported inside the loop, so without a changed document
        // nothing is left to do.
        if (state != 1)
            return 0;
    } else {
        // Cleared so that the later tests for the Cancel button and the pass over the other
        // documents treat this as a check of one document.
        flags &= ~kCheckAllDocuments;
        checked = document != nullptr ? document : current;
        if (checked == nullptr || !checked->isRealFile())
            return 0;
        state = diskStateOf(*checked);
        if (state == 2 || state == 3) {
            reportUnreadable(*checked, state);
            return 0;
        }
    }
    if (state != 1)
        return 0;
    if (flags & kCheckReportOnly)
        return 1;
    // The question's own event loop can lead back here; a nested call must not put a second box on
    // top of the first.
    if (m_askingAboutChange)
        return 0;

    bool reload = false;
    bool cancelled = false;
    bool allChoice = false;
    bool noPrompts = false;
    bool selectedForQuestion = false;
    const int32_t action = prg->preferences->DocChangeAction;
    // An earlier answer goes before the setting, and the setting before the question. A word that
    // holds 0x1 therefore reloads without asking even where the setting says to ignore changes.
    if (answer & kAnswerReloadAll) {
        reload = true;
    } else if (answer & kAnswerReloadNone) {
        reload = false;
    } else if (action == kChangeAutoReload) {
        reload = true;
        // When all documents are checked, automatic reloading has to cover the others too, so the
        // pass at the end runs without asking.
        noPrompts = (flags & kCheckAllDocuments) != 0;
    } else if (action != kChangeIgnore) {
        QvTDInfo extras;
        extras.flags |= QvTDInfo::kRemoveOk;
        extras.AddButton(u"&Yes");
        extras.AddButton(u"&No");
        int reloadAllButton = -1;
        int noPromptsButton = -1;
        // Yes and No take the first two results, so optional buttons start at kYes + 2. With both
        // offered, "Reload All" is kYes + 2 and the one without prompts kYes + 3; if the first is
        // missing, the second moves up to kYes + 2. A button that is not shown keeps -1.
        int next = kYes + 2;
        // When all documents are checked, a plain Yes or No already goes on to the rest, so this
        // button would add nothing.
        if ((flags & (kCheckOfferReloadAll | kCheckGoOnWithAll)) && !(flags & kCheckAllDocuments)) {
            extras.AddButton(u"Reload &All");
            reloadAllButton = next++;
        }
        if (flags & kCheckOfferNoPrompts) {
            extras.AddButton(u"Reload All (No &Prompts)");
            noPromptsButton = next++;
        }
        if (flags & (kCheckOfferCancel | kCheckAllDocuments))
            extras.flags |= QvTDInfo::kAddCancel;
        // Brings the document in question to the front; the flag makes the end of the method go
        // back to the tab that was current.
        if (checked != current) {
            selectTabInBar(bar, checked, nullptr, kSelectNested | kSelectNoPreview | 0x1);
            selectedForQuestion = true;
        }
        std::u16string content =
            u"Document " + quotedName(*checked) + u" has changed on disk. Reload?";
        // Enter must not throw away what the user typed.
        if (checked->editDocument && checked->editDocument->isModified()) {
            content += u"\n\nThis document also has unsaved changes. If you reload, then your "
                       u"changes will be lost.";
            extras.SetWarningFooter(kChangesLostOnReload, 0);
            extras.defaultButton = kYes + 1;
        }
        m_askingAboutChange = true;
        const int chosen = TaskMessageBox(&m_form, content.c_str(), u"Tessaline: Reload Document?",
                                          MB_ICONQUESTION, u"Reload document?", &extras);
        m_askingAboutChange = false;
        if (chosen == kYes) {
            reload = true;
        } else if (chosen == reloadAllButton) {
            reload = allChoice = true;
            answer |= kAnswerReloadAll;
        } else if (chosen == noPromptsButton) {
            reload = allChoice = noPrompts = true;
            answer |= kAnswerReloadAll | kAnswerNoPrompts;
        } else if (chosen != kYes + 1) {
            // Cancel or closing the box. The file time is not taken over in this case, so the next
            // check finds the same change again.
            cancelled = true;
            answer |= kAnswerCancelled;
        }
    }

    int result = 0;
    if (reload) {
        result = 2;
        answer |= kAnswerReloaded;
        // Its "Lose changes and reload" is part of the same question.
        m_askingAboutChange = true;
        ReloadDocument(checked, selectedForQuestion ? kReloadRevalidateAsAll : 0);
        // Has to be down before the pass below, or checks made during that pass would be turned
        // away.
        m_askingAboutChange = false;
    } else {
        // The text kept is not the file's: closing it asks, and no undo makes it unchanged.
        checked->markEveryStateChanged();
        // The same change is not reported again.
        if (!cancelled)
            checked->setFileTime(checked->path);
    }
    // When all documents are checked, the pass follows Yes and No alike and just a cancel prevents
    // it. For a single document it needs an "all" answer and kCheckGoOnWithAll. noPrompts leaves
    // out kAllAsk, so the others are then reloaded directly.
    if (!cancelled && ((flags & kCheckAllDocuments) || (allChoice && (flags & kCheckGoOnWithAll))))
        ReloadAllDocuments((noPrompts ? kAllChangedOnly | kAllCountOneMore
                                      : kAllChangedOnly | kAllCountOneMore | kAllAsk) |
                           (selectedForQuestion ? kAllKeepSelection : 0));
    if (selectedForQuestion && current != nullptr)
        selectTabInBar(bar, current, nullptr, kSelectNested | 0x1);
    return result;
}

// Used after a reload was declined or failed. If the file still matches, the document's own
// modified state is left alone.
void DocumentTabsController::keptOverItsFile(fileinfoclass &document)
{
    // The file holds another text, or none: closing asks, and no undo makes the text unchanged.
    if (document.checkChangedOnDisk(0) > 0)
        document.markEveryStateChanged();
}

// Returns 0 once a reload was tried, also when it failed and the error was shown, 1 for no
// document, 2 without a source, 3 for "Don't Reload", 4 for a cancel and 5 for browser source.
// ReloadAllDocuments stops at 4, so 3 and 4 must stay distinct.
int DocumentTabsController::ReloadDocument(fileinfoclass *document, uint32_t flags)
{
    if (document == nullptr)
        return 1;
    if (!document->hasSource()) {
        TaskMessageBox(&m_form, u"This document cannot be reloaded.", u"Tessaline: Can't Reload",
                       MB_OK | MB_ICONWARNING, u"Can't reload document.");
        return 2;
    }
    if (document->flags & fileinfoclass::kBrowserSource) {
        m_form.ShowStatusText(u"Reloading/refreshing source from the integrated web browser.", 0);
        return 5;
    }
    if (document->editDocument && document->editDocument->isModified()) {
        // Shows the text that would be lost before asking about it.
        selectTabInBar(-1, document, nullptr, kSelectNested | 0x7);
        QvTDInfo extras;
        extras.flags |= QvTDInfo::kRemoveOk;
        if (flags & kReloadOfferCancel)
            extras.flags |= QvTDInfo::kAddCancel;
        extras.AddButton(u"&Reload");
        extras.AddButton(u"Do&n't Reload");
        extras.defaultButton = kReload;
        extras.SetWarningFooter(kChangesLostOnReload, 0);
        const std::u16string content = u"Lose changes and reload " + quotedName(*document) + u"?";
        const int chosen = TaskMessageBox(&m_form, content.c_str(), u"Tessaline: Reload Document?",
                                          MB_ICONQUESTION, u"Reload document?", &extras);
        // Only the explicit "Don't Reload" gives 3. Cancel and closing the box both give 4, which
        // ends a reload of several documents.
        if (chosen != kReload) {
            keptOverItsFile(*document);
            return chosen == kDontReload ? 3 : 4;
        }
    }
    // Asked before the reload, because what counts is whether the old text had been validated.
    const bool wasValidated = document->validationHandle() >= 0;
    const int reloaded = document->reload();
    if (reloaded < 0) {
        keptOverItsFile(*document);
        std::u16string text = u"Error reloading " + quotedName(*document) + u".";
        text += reloaded == -2 ? u" Could not reload from the web."
                               : u" The document may have been renamed, deleted, or moved.";
        if (!document->lastError.isEmpty())
            text += u"\n\nMore info: " + std::u16string(document->lastError.view());
        m_form.ShowMessageBox(text.c_str(), u"Tessaline: Error", nullptr, u"Can't reload document.",
                              0x1);
    } else {
        watchFile(document);
        const bool readOnly = document->editDocument && document->editDocument->isReadOnly();
        m_form.UpdateStatusBar(StatusOutput::kChooseState, true, readOnly);
        // ToolsValidateClick takes no document and works on the current one, so a document
        // reloaded in the background is not validated again.
        if (wasValidated && (prg->interfaceSettings->Flags2V45 & 0x20000000) &&
            document == GetCurrentFileInfo())
            m_form.ToolsValidateClick();
        StrStoreW status(u"Reloaded ");
        status.append(quotedName(*document));
        document->getEncodingName(status, kEncodingPart);
        m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
        updateTabs(document);
    }
    m_form.UpdateTitle(-1, nullptr);
    return 0;
}

// Goes through the documents that have a source, optionally just the changed ones, and ends with a
// count in the status bar. It either calls ReloadDocument itself or lets the tab selection ask and
// report back through the answer word.
void DocumentTabsController::ReloadAllDocuments(uint32_t flags)
{
    if (!hasStarted())
        return;
    const int bar = std::max(m_form.currentBar(), 0);
    fileinfoclass *current = currentDocument(bar);
    // Bit 0x1 decides the way of working: 0x7 has it, so each document is reloaded directly;
    // 0x608006 lacks it, so selecting the tab does the asking.
    uint32_t selection = ((flags & kAllChangedOnly) && (flags & kAllAsk)) ? 0x608006u : 0x7u;
    reloadingAll = true;
    int count = 0;
    bool cancelled = false;
    const PointerArrayManagerT<fileinfoclass> *list = documents(false);
    for (uint32_t i = 0; list != nullptr && i < list->getCount() && !cancelled; ++i) {
        fileinfoclass *document = list->getAt(i);
        if (document == nullptr || !document->hasSource())
            continue;
        // State 1 is required, so a file that has gone is skipped here rather than reloaded.
        if ((flags & kAllChangedOnly) && document->checkChangedOnDisk(0) != 1)
            continue;
        uint32_t answer = 0;
        // Without bit 0x1 the question and the reload take place inside this call, and the answer
        // tells what came of them.
        selectTabWithIndexInBar(bar, findTab(bar, document), &answer, selection);
        if (selection & kCheckReportOnly) {
            // Offers Cancel, so that unsaved changes in one document give the user a way to stop
            // the whole pass.
            const int reloaded = ReloadDocument(document, kReloadOfferCancel);
            if (reloaded == 4)
                cancelled = true;
            else if (reloaded == 0)
                ++count;
        } else if (answer & kAnswerCancelled) {
            cancelled = true;
        } else {
            if (answer & kAnswerReloaded)
                ++count;
            if (answer & kAnswerNoPrompts)
                selection |= kCheckReportOnly;
        }
    }
    reloadingAll = false;
    if (!(flags & kAllKeepSelection) && current != nullptr)
        selectTabInBar(bar, current, nullptr, kSelectNested | 0x6);
    if (flags & kAllCountOneMore)
        ++count;
    StrStoreW status;
    status.appendUnsigned(static_cast<uint32_t>(count));
    status.append(count == 1 ? u" document reloaded." : u" documents reloaded.");
    if (cancelled)
        status.append(u" Operation cancelled by user.");
    m_form.ShowStatusText(status.getString(), StatusFlags::kProgress);
}
