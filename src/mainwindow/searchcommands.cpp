/*
 * Carries out the find and replace commands of the editor views. A command picks a view, takes the
 * search remembered for that view (or asks for one in the dialog), prepares the shared engine with
 * it and then either selects a match or hands replacements to the document. The engine keeps one
 * pattern and its last match for all views, so a search has to be prepared before it runs, and a
 * replacement expanded before the next match is sought. Search arguments and the search-or-replace
 * state belong to each view, while the dialog's options and histories are shared and are what gets
 * loaded and stored. Offsets are UTF-16 units of the document's text, except in the replace-all
 * that works on its UTF-8 bytes.
 */
#include "mainwindow/searchcommands.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/settingsregistry.h"
#include "app/ui/modaldialog.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/ui/windowcontrol.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "foundation/intstorew.h"
#include "foundation/qvregistryexw.h"
#include "foundation/stringarraystorew.h"
#include "mainwindow/actionregistry.h"
#include "mainwindow/mainstatusbar.h"
#include "mainwindow/replacementedit.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

using Services = MainWindowServices;
using O = SearchDialogOptions;
using Sci = QsciScintillaBase;

// Both lists are read and written under the current user's registry root, so a changed path leaves
// the lists already stored there unread.
constexpr const char16_t *kSearchStringsKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\SearchStrings";
constexpr const char16_t *kReplaceStringsKey =
    u"Software\\Brindlecote\\Tessaline v4\\Editor\\ReplaceStrings";

// The commands that work on documents wait for startup to complete; the menu toggles further down
// ask only isProgramRunning. That check comes first here because prg is dereferenced right after
// it.
bool started()
{
    return isProgramRunning() && prg->runtime->startupCompleted;
}

// The document's text in UTF-16, in one conversion; offsets are the document's.
QString documentText(const EditorView &view)
{
    const SciEditDocument *document = view.editDocument();
    if (document == nullptr)
        return QString();
    // utf8Text gives a view of the document's own bytes. The conversion copies them, so the
    // returned string stays as it was when the document is edited afterwards.
    const std::string_view utf8 = document->utf8Text();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Gives the string's units without copying them: the QString must outlive the view and stay
// unchanged while the view is used.
std::u16string_view units(const QString &text)
{
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                               size_t(text.size()));
}

// Offsets in UTF-16 units, as the engine takes them. The caret is held separately because it can
// be at either end of the selection; all three stay 0 for a view without a document.
struct Selection
{
    int32_t start = 0;
    int32_t end = 0;
    int32_t caret = 0;
};

Selection selectionOf(const EditorView &view)
{
    Selection selection;
    const SciEditDocument *document = view.editDocument();
    if (document == nullptr)
        return selection;
    // The control reports positions of its own; the document turns them into offsets of its text,
    // so they can be used on what documentText returns.
    selection.start = document->offsetOfViewPosition(view.SendScintilla(Sci::SCI_GETSELECTIONSTART));
    selection.end = document->offsetOfViewPosition(view.SendScintilla(Sci::SCI_GETSELECTIONEND));
    selection.caret = document->offsetOfViewPosition(view.SendScintilla(Sci::SCI_GETCURRENTPOS));
    return selection;
}

// The selected text of one line, or else the word at the cursor.
QString initialSearchText(EditorView &view)
{
    const QString selected = view.selectedText();
    // Only the first line is taken: a selection of "ab", a line break and "cd" gives "ab".
    if (!selected.isEmpty())
        return selected.section(QLatin1Char('\n'), 0, 0);
    // The last argument, 1, lets only word characters count. With the caret just behind a word
    // that word is still found; with no word character on either side, start and end are equal and
    // the text stays empty.
    const long position = view.SendScintilla(Sci::SCI_GETCURRENTPOS);
    const long start = view.SendScintilla(Sci::SCI_WORDSTARTPOSITION, position, 1L);
    const long end = view.SendScintilla(Sci::SCI_WORDENDPOSITION, position, 1L);
    if (end <= start)
        return QString();
    // The control writes a NUL behind the text it copies. It lands on the terminator QByteArray
    // keeps past its size, so end - start bytes are enough.
    QByteArray word(int(end - start), '\0');
    view.SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, word.data());
    return QString::fromUtf8(word);
}

// The noun brings its own leading space: 1 with " replacement" gives "1 replacement", and 0 or 2
// give "0 replacements" and "2 replacements".
std::u16string countText(int32_t count, const char16_t *noun)
{
    std::u16string text = QString::number(count).toStdU16String() + noun;
    if (count != 1)
        text += u"s";
    return text;
}

} // namespace

// Connects the actions to their handlers and sets runDialog, through which runSearchDialog shows
// its dialog. A runner assigned before bind is replaced here, so a different one has to be set
// afterwards.
void SearchCommands::bind()
{
    CommandRouter &router = m_form.router();
    router.route(ActionId::SearchFind, [this] { SearchFindClick(); });
    router.route(ActionId::SearchFindAgain, [this] { SearchFindAgainClick(); });
    router.route(ActionId::SearchFindPrevious, [this] { SearchFindPreviousClick(); });
    router.route(ActionId::SearchReplace, [this] { SearchReplaceClick(); });
    router.route(ActionId::SearchReplaceAllOpen, [this] { SearchReplaceAllOpenClick(); });
    router.route(ActionId::SearchDisplayContinueMessage,
                 [this] { SearchDisplayContinueMessageClick(); });
    router.route(ActionId::SearchExcludeWBSource, [this] { SearchExcludeWBSourceClick(); });
    router.route(ActionId::ViewLastReplaceAllOpenResults,
                 [this] { ViewLastReplaceAllOpenResultsClick(); });
    // The check marks are taken from the settings each time the menu opens, because the flags also
    // change elsewhere: the replace in all open documents clears one when its check box is
    // unticked.
    m_form.commands().onAboutToShow(MenuId::SearchReplaceInAllOptions, &m_form,
                                    [this] { SearchReplaceIInAllOptionsPopup(); });
    runDialog = [](FindReplaceDialog &dialog) { return RunModalDialog(dialog); };
}

// Null before startup has completed, and also when the focus is on something other than an editor
// view; the callers then do nothing.
EditorView *SearchCommands::commandView() const
{
    if (!started())
        return nullptr;
    return qobject_cast<EditorView *>(m_form.focusWidget());
}

// The bounds choice is not part of the arguments: replaceAll gets it separately, so a remembered
// search can be run again on a different range.
SearchCommands::SearchArgs SearchCommands::argsFromOptions(const std::u16string &text,
                                                           const std::u16string &replace) const
{
    SearchArgs args;
    args.text = text;
    args.replaceText = replace;
    args.options = searchOptions.options;
    args.direction = searchOptions.direction;
    args.start = searchOptions.start;
    return args;
}

// Compiles the text and options into the shared engine. Another view may have used the engine
// since, so the callers prepare again for each command instead of relying on an earlier call. An
// unusable pattern is reported here, and callers only need to stop on false.
bool SearchCommands::prepare(const SearchArgs &args)
{
    SearchSpec spec;
    spec.text = args.text;
    spec.caseSensitive = args.options & O::kCaseSensitive;
    spec.regularExpression = args.options & O::kRegexp;
    spec.substitute = args.options & O::kRegexpSubstitute;
    spec.wholeWords = args.options & O::kWholeWords;
    std::u16string error;
    if (m_engine.prepare(spec, error))
        return true;
    m_form.ShowMessageBox(error.c_str(), u"Tessaline: Invalid Search", nullptr,
                          u"The search text cannot be used.", Services::kBoxError);
    return false;
}

// The pattern goes first because the replacement is checked by the engine that prepare has just
// set up. Both checks come before any matching, so a bad replacement text stops the command with
// the document unchanged.
bool SearchCommands::prepareReplacement(const SearchArgs &args)
{
    if (!prepare(args))
        return false;
    std::u16string error;
    if (m_engine.checkReplacement(args.replaceText, error))
        return true;
    m_form.ShowMessageBox(error.c_str(), u"Tessaline: Invalid Replacement", nullptr,
                          u"The replacement text cannot be used.", Services::kBoxError);
    return false;
}

void SearchCommands::showLimitReached()
{
    m_form.ShowMessageBox(
        u"The regular expression needs too many steps to match here (it backtracks too much), "
        u"so the search stopped. Nothing was changed.",
        u"Tessaline: Search Stopped", nullptr, u"The search was stopped.", Services::kBoxError);
}

// Searches the whole text from an offset with the pattern already prepared, and selects the match.
// The selection is also how the match gets back to the caller: replaceNext reads its bounds with
// selectionOf. False covers both no match and a reached limit, the latter already reported to the
// user.
bool SearchCommands::findFrom(EditorView &view, const SearchArgs &args, int32_t from)
{
    const QString text = documentText(view);
    size_t start = 0;
    size_t end = 0;
    // Direction 0 is forward, anything else backward. A negative offset is raised to 0 first,
    // since as a size_t it would become a huge one.
    const SearchEngine::Result result =
        args.direction == 0 ? m_engine.findForward(units(text), size_t(std::max(from, 0)), start, end)
                            : m_engine.findBackward(units(text), size_t(std::max(from, 0)), start,
                                                    end);
    if (result == SearchEngine::Result::LimitReached) {
        showLimitReached();
        return false;
    }
    if (result == SearchEngine::Result::NotFound)
        return false;
    // A backward search leaves the caret at the match's start, to go on from there.
    if (args.direction == 0)
        m_form.selectRange(&view, int32_t(start), int32_t(end));
    else
        m_form.selectRange(&view, int32_t(end), int32_t(start));
    view.ensureCursorVisible();
    return true;
}

// Arguments and state are remembered before anything can fail, so Find Again repeats this search
// even when it found nothing.
bool SearchCommands::searchFirst(EditorView &view, const SearchArgs &args)
{
    ViewSearch &search = viewSearch(view);
    search.args = args;
    search.state = State::InSearch;
    if (args.text.empty() || !prepare(args))
        return false;
    // From the cursor, the search starts at the far edge of the selection in its direction, so a
    // selected match is not found again. With start set it begins at the document's edge instead:
    // offset 0 forward, the end of the text backward.
    const Selection selection = selectionOf(view);
    int32_t from = args.direction == 0 ? selection.end : selection.start;
    if (args.start != 0)
        from = args.direction == 0 ? 0 : view.editDocument()->charCount();
    return findFrom(view, args, from);
}

bool SearchCommands::searchNext(EditorView &view, bool reversed)
{
    // A copy, so that reversing the direction below holds for this one search and the view's
    // remembered direction stays.
    SearchArgs args = viewSearch(view).args;
    if (args.text.empty() || !prepare(args))
        return false;
    if (reversed)
        args.direction = args.direction == 0 ? 1 : 0;
    // With a match selected at 10 to 13, a forward search goes on from 13 and a backward one from
    // 10.
    const Selection selection = selectionOf(view);
    return findFrom(view, args, args.direction == 0 ? selection.end : selection.start);
}

// Finds a match, asks about it if wanted, replaces it and selects the next one. Each call thus
// handles one match, and Find Again carries on by calling it again. The arguments come from the
// view, so they have to be stored there first.
bool SearchCommands::replaceNext(EditorView &view)
{
    ViewSearch &search = viewSearch(view);
    search.state = State::InReplace;
    const SearchArgs args = search.args;
    if (args.text.empty() || !prepareReplacement(args))
        return false;
    const Selection selection = selectionOf(view);
    // The match at (or after) the cursor: a match already selected is the one replaced.
    const int32_t from = args.direction == 0 ? selection.start : selection.end;
    if (!findFrom(view, args, from))
        return false;
    // findFrom has selected the match, so the selection now holds its bounds.
    const Selection found = selectionOf(view);
    if (args.options & O::kConfirmReplace) {
        const int answer = TaskMessageBox(&m_form, u"Replace this occurrence?",
                                          u"Tessaline: Confirm Replace", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        // The refused match is passed over by selecting the next one; the following call then
        // offers that one.
        if (answer == IDNO)
            return findFrom(view, args, args.direction == 0 ? found.end : found.start);
    }
    // expand is given no offsets: it relies on the match findFrom left in the engine. Another
    // search or prepare in between would take that match away.
    const QString text = documentText(view);
    const std::u16string replacement = m_engine.expand(units(text), args.replaceText);
    if (!apply(view, {{size_t(found.start), size_t(found.end), replacement}}))
        return false;
    // A forward search goes on behind the inserted text, so a replacement that contains the search
    // text is not matched again. A match at 10 replaced by five units continues from 15; a
    // backward search continues from 10.
    const int32_t after = found.start + int32_t(replacement.size());
    prepare(args);
    // With no further match the caret is put where the search would have gone on. The result is
    // still true, because a replacement was made.
    if (!findFrom(view, args, args.direction == 0 ? after : found.start))
        m_form.moveCursorTo(&view, args.direction == 0 ? after : found.start);
    return true;
}

// Returns the number of replacements, 0 when nothing matched, or -1 when the run ended without
// making any: a text that cannot be used, a limit reached, a stop by the user or a refused edit.
// The view's lastReplacements stays 0 in those cases.
int SearchCommands::replaceAll(EditorView &view, const SearchArgs &args, int bounds)
{
    ViewSearch &search = viewSearch(view);
    search.args = args;
    search.state = State::InReplace;
    search.lastReplacements = 0;
    SciEditDocument *document = view.editDocument();
    if (document == nullptr || !prepareReplacement(args))
        return -1;
    const Selection selection = selectionOf(view);
    size_t from = 0;
    size_t to = size_t(document->charCount());
    // Bounds 1 limits the range to the selection. Otherwise a search from the cursor moves one end
    // of the range to the caret: in a text of 100 units with the caret at 40, forward covers 40 to
    // 100 and backward 0 to 40. With start set the whole text is taken.
    if (bounds == 1) {
        from = size_t(selection.start);
        to = size_t(selection.end);
    } else if (args.start == 0) {
        (args.direction == 0 ? from : to) = size_t(selection.caret);
    }
    WindowControl busy(WindowControl::kScreenCursor, &m_form);
    busy.setBusyCursor();
    // Without questions the matches are replaced as found, in the document's own bytes.
    if (!(args.options & O::kConfirmReplace) && m_engine.canReplaceInUtf8()) {
        const int replaced = replaceAllInUtf8(*document, args, from, to);
        search.lastReplacements = std::max(replaced, 0);
        return replaced;
    }
    // This way is for replacements that need a question, or patterns the engine cannot run on
    // UTF-8. All matches are collected as offsets into this one copy of the text, so they hold
    // only as long as the document is not edited.
    const QString text = documentText(view);
    std::vector<SearchReplacement> replacements;
    SearchEngine::Result result = SearchEngine::Result::NotFound;
    const auto match = [&] {
        result =
            m_engine.collectReplacements(units(text), from, to, args.replaceText, replacements);
    };
    // Above 1048576 units the matching runs on a thread of its own. It reads the converted copy,
    // not the document, and with no Esc handler passed the user's input is held back until it
    // ends.
    if (size_t(text.size()) <= kMatchBesideTheWindow)
        match();
    else
        runBesideTheWindow(match);
    if (result == SearchEngine::Result::LimitReached) {
        showLimitReached();
        return -1;
    }
    if (args.options & O::kConfirmReplace) {
        std::vector<SearchReplacement> confirmed;
        // The loop only selects matches and edits nothing, which keeps the offsets of the later
        // ones valid. Cancel ends the questions, but the matches already confirmed are still
        // replaced below.
        for (SearchReplacement &r : replacements) {
            m_form.selectRange(&view, int32_t(r.start), int32_t(r.end));
            view.ensureCursorVisible();
            const int answer =
                TaskMessageBox(&m_form, u"Replace this occurrence?", u"Tessaline: Confirm Replace",
                               MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                break;
            if (answer == IDYES)
                confirmed.push_back(std::move(r));
        }
        replacements = std::move(confirmed);
    }
    // An empty list skips the edit and counts as 0 replacements, not as a failure.
    if (!replacements.empty() && !apply(view, replacements))
        return -1;
    search.lastReplacements = int32_t(replacements.size());
    return search.lastReplacements;
}

// Turns the range into byte positions and runs the replace-all on the document's bytes. Limit,
// stop and refusal all come back as -1; m_replaceAllCancelled tells a stop by the user apart,
// which the replace in all open documents needs to know whether to go on.
int SearchCommands::replaceAllInUtf8(SciEditDocument &document, const SearchArgs &args,
                                     size_t from, size_t to)
{
    const int64_t fromByte = positionOfUtf16Offset(document.host(), int32_t(from));
    const int64_t toByte = positionOfUtf16Offset(document.host(), int32_t(to));
    // A long replace-all says how far it has come while the window goes on painting. The text
    // goes straight to the status bar's label and away after: it takes no part in which of the
    // program's status texts are shown or held back.
    ReplaceAllProgress progress;
    // Its timeouts arrive through the event loop that runs while the matching is on its own
    // thread. A text small enough to be matched directly runs no such loop, so the label is left
    // alone for it.
    QTimer telling;
    QLabel *label = m_form.statusBarItems().StatusTextStatusBarLabel;
    const QString shownBefore = label != nullptr ? label->text() : QString();
    QString told;
    if (label != nullptr && document.utf8Text().size() > kMatchBesideTheWindow) {
        // At least 1, since the percentage divides by it and the range can be empty.
        const size_t span = size_t(std::max<int64_t>(toByte - fromByte, 1));
        const auto tell = [&, span] {
            // The position counts from the start of the text, so the part before the range is
            // taken off. With a range of 4000000 bytes from 1000000, position 2000000 shows 25%. A
            // relaxed read is enough, as the number is only displayed.
            const size_t passed = progress.position.load(std::memory_order_relaxed);
            const size_t done = passed > size_t(fromByte) ? passed - size_t(fromByte) : 0;
            told = QStringLiteral("Replacing... %1% (Esc stops)")
                       .arg(qulonglong(std::min<size_t>(done * 100 / span, 100)));
            label->setText(told);
        };
        // Shown once at the start, as the timer first fires after 100 milliseconds.
        tell();
        // The label is the connection's context, so the handler is no longer called once the label
        // is gone.
        QObject::connect(&telling, &QTimer::timeout, label, tell);
        telling.start(100);
    }
    size_t count = 0;
    // Cleared for each run, so that an earlier stop is not taken for one of this run.
    m_replaceAllCancelled = false;
    const ReplaceAllEnd end = replaceAllInEditorDocument(
        document, m_engine, size_t(fromByte), size_t(toByte), args.replaceText, count, &progress);
    // Stopped before told and progress go out of scope, which the handler uses by reference.
    telling.stop();
    // The earlier text is put back only if the label still shows the last progress text; a status
    // text set by something else meanwhile stays.
    if (label != nullptr && !told.isEmpty() && label->text() == told)
        label->setText(shownBefore);
    switch (end) {
    case ReplaceAllEnd::LimitReached:
        showLimitReached();
        return -1;
    case ReplaceAllEnd::Cancelled:
        m_replaceAllCancelled = true;
        return -1;
    case ReplaceAllEnd::Refused:
        return -1;
    case ReplaceAllEnd::NothingFound:
    case ReplaceAllEnd::Replaced:
        break;
    }
    return int(std::min<size_t>(count, INT_MAX));
}

// The offsets must belong to the document's present text, in order and without overlap, so the
// list has to be applied before any other edit.
bool SearchCommands::apply(EditorView &view, const std::vector<SearchReplacement> &replacements)
{
    return view.editDocument() != nullptr && applyReplacements(*view.editDocument(), replacements);
}

// Shows the dialog and runs the action chosen in it. A replace-all that ends with -1 is returned
// as kCancelled, while one that matched nothing is kFound with a count of 0, so the caller reports
// the count instead of a text not found.
int SearchCommands::runSearchDialog(EditorView &view, bool replace, const QString &caption)
{
    FindReplaceDialog dialog(&m_form,
                             replace ? FindReplaceDialog::Mode::Replace : FindReplaceDialog::Mode::Find,
                             caption, searchOptions, initialSearchText(view));
    // -1 means that no replace-all was completed; only the ReplaceAll branch below sets a count.
    // Callers use this to tell a single replacement from a replace-all.
    searchOptions.lastReplacements = -1;
    if (runDialog(dialog) != QDialog::Accepted || dialog.action() == FindReplaceDialog::Action::None)
        return kCancelled;
    dialog.storeInto(searchOptions);
    const SearchArgs args = argsFromOptions(dialog.searchText().toStdU16String(),
                                            dialog.replaceText().toStdU16String());
    // Needed for replaceNext, which takes its arguments from the view; searchFirst and replaceAll
    // store theirs themselves.
    viewSearch(view).args = args;
    switch (dialog.action()) {
    case FindReplaceDialog::Action::Find:
        return searchFirst(view, args) ? kFound : kNotFound;
    case FindReplaceDialog::Action::Replace:
        return replaceNext(view) ? kFound : kNotFound;
    case FindReplaceDialog::Action::ReplaceAll: {
        searchOptions.replaceAllChosen = 1;
        const int count = replaceAll(view, args, searchOptions.bounds);
        if (count < 0)
            return kCancelled;
        searchOptions.lastReplacements = count;
        return kFound;
    }
    case FindReplaceDialog::Action::None:
        break;
    }
    return kCancelled;
}

int SearchCommands::ShowSearchNotFound(EditorView &view, int result)
{
    if (result != kNotFound)
        return 0;
    const std::u16string text =
        u"Search string '" + viewSearch(view).args.text + u"' not found";
    m_form.ShowMessageBox(text.c_str(), u"Tessaline: Not Found", nullptr,
                          u"Search string not found.", Services::kBoxInformation);
    return 0;
}

// Lets Find Again in the other edit view continue the same search. The state goes along with the
// arguments, so the other view also knows whether to search or to replace.
void SearchCommands::CopySearchArgsToOtherView(EditorView &view)
{
    EditorView *other = &view == m_form.editView(0) ? m_form.editView(1) : m_form.editView(0);
    if (other == nullptr || other == &view)
        return;
    const ViewSearch &mine = viewSearch(view);
    ViewSearch &theirs = viewSearch(*other);
    const SearchArgs &a = mine.args;
    const SearchArgs &b = theirs.args;
    if (a.text != b.text || a.replaceText != b.replaceText || a.options != b.options ||
        a.direction != b.direction) {
        theirs.args = a;
        theirs.state = mine.state;
    }
}

void SearchCommands::SearchFindClick()
{
    EditorView *view = commandView();
    if (view == nullptr)
        return;
    const int result = runSearchDialog(*view, false, QStringLiteral("Find Text"));
    ShowSearchNotFound(*view, result);
    if (result != kCancelled)
        CopySearchArgsToOtherView(*view);
}

// Repeats what the view did last: after a replace command this replaces another match and so
// changes the document. A view that has a text but no state yet starts with a first search.
void SearchCommands::SearchFindAgainClick()
{
    EditorView *view = commandView();
    if (view == nullptr)
        return;
    ViewSearch &search = viewSearch(*view);
    bool found = false;
    switch (search.state) {
    case State::InSearch:
        found = searchNext(*view);
        break;
    case State::InReplace:
        found = replaceNext(*view);
        break;
    case State::Nothing:
        if (search.args.text.empty()) {
            // A search the view ran for another command (the links list) goes on.
            if (view->lastSearch() && !view->lastSearch()->text.isEmpty())
                view->searchNext();
            return;
        }
        found = searchFirst(*view, search.args);
        break;
    }
    if (!found && !search.args.text.empty())
        m_form.ShowStatusText((u"Search string '" + search.args.text + u"' not found").c_str(), 0);
}

// Searches against the remembered direction, so after a backward search it moves forward.
void SearchCommands::SearchFindPreviousClick()
{
    EditorView *view = commandView();
    if (view == nullptr)
        return;
    const std::u16string &text = viewSearch(*view).args.text;
    if (!text.empty() && !searchNext(*view, true))
        m_form.ShowStatusText((u"Search string '" + text + u"' not found").c_str(), 0);
}

void SearchCommands::SearchReplaceClick()
{
    EditorView *view = commandView();
    if (view == nullptr || !m_form.CheckWritableView(view))
        return;
    const int result = runSearchDialog(*view, true, QStringLiteral("Replace Text"));
    if (result == kNotFound) {
        ShowSearchNotFound(*view, result);
        return;
    }
    // Also reached when a replace-all was chosen but ended without a result, for example stopped
    // with Esc.
    if (result == kCancelled) {
        m_form.ShowStatusText(u"Replace cancelled.", 0);
        return;
    }
    CopySearchArgsToOtherView(*view);
    // Negative after a single replacement, whose outcome shows in the editor itself; only a
    // replace-all reports a count.
    const int32_t count = searchOptions.lastReplacements;
    if (count < 0)
        return;
    const std::u16string text = countText(count, u" replacement") + u" made.";
    if (count > 0)
        m_form.ShowMessageBox(text.c_str(), u"Tessaline: Replace Results", nullptr,
                              u"Replace results.", Services::kBoxInformation);
    else
        m_form.ShowStatusText(text.c_str(), 0);
}

// Goes through the tabs in order, making each one current so that activeEditView shows its
// document. The first document visited gets the dialog; the later ones are replaced with the
// arguments it left, without showing it again.
void SearchCommands::SearchReplaceAllOpenClick()
{
    if (!started() || m_form.activeEditView == nullptr)
        return;
    m_form.ShowStatusText(u"NOTE: Replacing in all open documents.", 0);
    fileinfoclass *remembered = m_form.GetCurrentFileInfo();
    const PointerArrayManagerT<fileinfoclass> *documents = prg->runtime->documents.get();
    const int total = documents != nullptr ? int(documents->getCount()) : 0;
    QvTDInfo extras(&m_form);
    extras.verification().setString(u"Show these continue/result messages");
    extras.flags |= QvTDInfo::kVerificationChecked;
    interfaceclass &settings = *prg->interfaceSettings;
    int32_t replacedTotal = 0;
    int withReplacements = 0;
    int visited = 0;
    bool cancelled = false;
    // Every document takes the texts the dialog ran with (the histories leave out an empty
    // replacement, so an older one would be taken from there).
    SearchArgs args;
    for (int i = 0; i < total; ++i) {
        m_form.selectTabWithIndex(nullptr, i, 0x40006);
        fileinfoclass *document = m_form.GetCurrentFileInfo();
        EditorView *view = m_form.activeEditView;
        if (document == nullptr || view == nullptr)
            continue;
        // An excluded document does not count as visited, so the dialog moves on to the first
        // document that is not excluded.
        if ((settings.Flags4 & kExcludeWBSource) && (document->flags & fileinfoclass::kBrowserSource))
            continue;
        // Presets for the dialog: the whole text, forward. Later documents run with the arguments
        // kept from the first and always with bounds 0, so a selection in them does not limit the
        // range.
        searchOptions.start = 1;
        searchOptions.direction = 0;
        searchOptions.bounds = 0;
        int32_t count = 0;
        if (visited == 0) {
            const int result = runSearchDialog(*view, true, QStringLiteral("Replace Text"));
            cancelled = result == kCancelled;
            // The -1 that stands for no completed replace-all must not lower the total.
            count = std::max(searchOptions.lastReplacements, 0);
            args = viewSearch(*view).args;
        } else {
            // Cleared here too, because replaceAll can return before it reaches the code that
            // clears it. A document that refuses the edit gives -1 without this flag, counts as 0,
            // and the loop goes on to the next one.
            m_replaceAllCancelled = false;
            count = std::max(replaceAll(*view, args, 0), 0);
            cancelled = m_replaceAllCancelled;
        }
        replacedTotal += count;
        if (count != 0)
            ++withReplacements;
        ++visited;
        StrStoreW name;
        document->getFileName(name, fileinfoclass::kNameTabCaption | fileinfoclass::kNameNoModifiedMark);
        std::u16string line = countText(count, u" replacement") + u" made in \"" +
                              std::u16string(name.view()) + u"\".";
        m_form.ShowStatusText(line.c_str(), 0);
        if (cancelled) {
            m_form.ShowStatusText(u"Replace in all open documents cancelled.", 0);
            break;
        }
        // With the messages switched off the loop continues without asking.
        if (!(settings.Flags3 & kDisplayContinueMessage))
            continue;
        int answer = IDYES;
        extras.verificationState = 1;
        if (i + 1 < total) {
            line += u"\n\nContinue to next document?";
            answer = TaskMessageBox(&m_form, line.c_str(), u"Tessaline: Continue to Next Document?",
                                    MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND,
                                    u"Continue to next document?", &extras);
        } else {
            TaskMessageBox(&m_form, line.c_str(), u"Tessaline: Last Document Replace Results",
                           MB_OK | MB_ICONINFORMATION, u"Last document replace results...", &extras);
        }
        // Unticking the box turns the messages off in the settings, so the remaining documents are
        // done without questions. This applies whichever button closed the message.
        if (!(extras.verificationState & 1))
            settings.Flags3 &= ~kDisplayContinueMessage;
        // Answering No only ends the loop; unlike a cancelled run it still gives the summary
        // below.
        if (answer == IDNO)
            break;
    }
    // A cancelled run keeps the results of the previous one, which
    // ViewLastReplaceAllOpenResultsClick goes on showing.
    if (!cancelled) {
        // The count without replacements is taken from all open documents, so it includes those
        // excluded or not reached: with 5 open, 1 excluded and 2 changed it says 3.
        std::u16string summary = countText(total, u" open document") + u"\n" +
                                 countText(visited, u" visited document") + u"\n" +
                                 countText(withReplacements, u" document") + u" with replacements\n" +
                                 countText(total - withReplacements, u" document") +
                                 u" with no replacements\n" +
                                 countText(replacedTotal, u" total replacement");
        lastReplaceAllOpenResults.setString(summary.c_str());
        showSummary(u"The replace results are...");
    }
    // Returns to the document that was current at the start, after a cancelled run as well.
    m_form.selectTab(nullptr, remembered, 6);
}

void SearchCommands::showSummary(const char16_t *instruction)
{
    m_form.ShowMessageBox(lastReplaceAllOpenResults.getString(), u"Tessaline: Replace Results",
                          nullptr, instruction, Services::kBoxInformation | Services::kBoxNoStatus);
}

void SearchCommands::ViewLastReplaceAllOpenResultsClick()
{
    if (!started())
        return;
    if (!lastReplaceAllOpenResults.isEmpty()) {
        showSummary(u"Replace results.");
        return;
    }
    m_form.ShowMessageBox(u"No results available.", u"Tessaline: Not Available", nullptr,
                          u"No results available.", Services::kBoxInformation);
}

void SearchCommands::SearchReplaceIInAllOptionsPopup()
{
    if (!isProgramRunning())
        return;
    const interfaceclass &settings = *prg->interfaceSettings;
    m_form.commands().action(ActionId::SearchDisplayContinueMessage)
        ->setChecked(settings.Flags3 & kDisplayContinueMessage);
    m_form.commands().action(ActionId::SearchExcludeWBSource)
        ->setChecked(settings.Flags4 & kExcludeWBSource);
}

void SearchCommands::SearchDisplayContinueMessageClick()
{
    if (!isProgramRunning())
        return;
    // Flips this one bit and leaves the other flags alone. The marks are then set from the
    // settings, so the menu shows the stored value.
    prg->interfaceSettings->Flags3 ^= kDisplayContinueMessage;
    SearchReplaceIInAllOptionsPopup();
}

void SearchCommands::SearchExcludeWBSourceClick()
{
    if (!isProgramRunning())
        return;
    prg->interfaceSettings->Flags4 ^= kExcludeWBSource;
    SearchReplaceIInAllOptionsPopup();
}

void SearchCommands::LoadSearchHistories()
{
    const std::pair<const char16_t *, std::vector<std::u16string> *> lists[] = {
        {kSearchStringsKey, &searchOptions.searchHistory},
        {kReplaceStringsKey, &searchOptions.replaceHistory},
    };
    for (const auto &[key, history] : lists) {
        StringArrayStoreW stored;
        // A value that cannot be read is skipped; the rest still loads.
        (void)stored.loadFromRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0);
        stored.copyToArray(*history);
    }
    // Set even when a list could not be read. Until then SaveSearchHistories does nothing, so a
    // run that never loaded the histories does not overwrite the stored ones with empty lists.
    searchHistoriesLoaded = true;
}

void SearchCommands::SaveSearchHistories()
{
    if (!searchHistoriesLoaded)
        return;
    const std::pair<const char16_t *, const std::vector<std::u16string> *> lists[] = {
        {kSearchStringsKey, &searchOptions.searchHistory},
        {kReplaceStringsKey, &searchOptions.replaceHistory},
    };
    for (const auto &[key, history] : lists) {
        // Only the first kHistoryLimit entries are stored, or all of them if there are fewer. The
        // cut is made on a copy, so the lists in memory keep their length.
        std::vector<std::u16string> kept(
            history->begin(), history->begin() + std::min<size_t>(history->size(), O::kHistoryLimit));
        StringArrayStoreW stored;
        stored.setFromArray(kept);
        (void)stored.saveToRegistry(&sharedRegistry(), RegistryRoot::CurrentUser, key, -2, 0);
    }
}

// Reads the four numbers in the order storeDialogOptions writes them: direction, start, bounds,
// options. With fewer than four stored, the present options stay as they are.
void SearchCommands::loadDialogOptions()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    IntStoreW values;
    if (prg->interfaceSettings->EditorSearchDlgOptions.getIntList(values) <= 3)
        return;
    // Anything but 0 becomes 1, as the search code compares bounds with exactly 1.
    searchOptions.direction = values[0] != 0 ? 1 : 0;
    searchOptions.start = values[1] != 0 ? 1 : 0;
    searchOptions.bounds = values[2] != 0 ? 1 : 0;
    // Keeps the low five bits and drops the others: a stored 37 becomes 5.
    searchOptions.options = uint32_t(values[3]) & 0x1F;
}

void SearchCommands::storeDialogOptions()
{
    if (prg == nullptr || prg->interfaceSettings == nullptr)
        return;
    IntStoreW values;
    // loadDialogOptions reads by position, so a new value belongs at the end of this list.
    for (int32_t value : {searchOptions.direction, searchOptions.start, searchOptions.bounds,
                          int32_t(searchOptions.options)})
        values.append(value);
    prg->interfaceSettings->EditorSearchDlgOptions.setIntList(values);
}
