/*
 * Carries out editor commands on selected lines, tags and indentation, and reacts to typing with
 * end-tag completion. Menu commands arrive through the router table, pass guards for a running
 * program, a usable view and, where text changes, a writable one, and then call the text tools or
 * Scintilla. Typing arrives on a second path: an event filter sees a key press before the view
 * does, and a Scintilla signal follows once a character is in the text. Both halves of that path
 * share the form's typedText, a record of recent characters that decides whether a slash completes
 * an end tag. Menu indenting and the Tab key meet in indentLines.
 */
#include "mainwindow/selectioncommands.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "app/desktop/shellopen.h"
#include "app/etcclass.h"
#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/ui/qvtdinfo.h"
#include "app/ui/taskmessagebox.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "editor/editviewnavigation.h"
#include "editor/editviewtext.h"
#include "editor/scieditdocument.h"
#include "foundation/strstorew.h"
#include "mainwindow/markuptools.h"
#include "mainwindow/scintillaviewport.h"
#include "mainwindow/selectiontools.h"
#include "mainwindow/tvyxqeform.h"
#include "model/fileinfoclass.h"
#include "platform/formatter.h"
#include "validator/vyx_api.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr uint32_t kStatusDone = 4;
constexpr uint32_t kStatusFailed = 18;
constexpr uint32_t kSmartIndent = 0x4000000; // Flags4

} // namespace

void SelectionCommands::bindCommands()
{
    using A = ActionId;
    // Handlers capture this, so they may run only while this object lives. Several ids can share
    // one action: the popup and the hidden indent commands both end in IndentBlock.
    const std::pair<ActionId, std::function<void()>> routes[] = {
        {A::EditorPopupRemoveAllBlankLines,
         [this] { runLineTool(A::EditorPopupRemoveAllBlankLines, TextTool::AllBlankLines); }},
        {A::EditorPopupRemoveExtraBlankLines,
         [this] { runLineTool(A::EditorPopupRemoveExtraBlankLines, TextTool::ExtraBlankLines); }},
        {A::EditorPopupRemoveEveryOtherLineBreak,
         [this] {
             runLineTool(A::EditorPopupRemoveEveryOtherLineBreak, TextTool::DoubleLineBreaks);
         }},
        {A::EditorPopupRemoveDuplicateLines,
         [this] { runLineTool(A::EditorPopupRemoveDuplicateLines, TextTool::DuplicateLines); }},
        {A::EditorPopupRemoveLineBreaks,
         [this] { runLineTool(A::EditorPopupRemoveLineBreaks, TextTool::JoinLines); }},
        {A::EditorPopupWhitespaceAtLineEnds,
         [this] { runLineTool(A::EditorPopupWhitespaceAtLineEnds, TextTool::LineEnds); }},
        {A::EditorPopupWhitespaceChars,
         [this] { runLineTool(A::EditorPopupWhitespaceChars, TextTool::Whitespace); }},
        {A::EditorPopupCapitalize,
         [this] { runLineTool(A::EditorPopupCapitalize, TextTool::Capitalize); }},
        {A::EditorPopupLowercase,
         [this] { runLineTool(A::EditorPopupLowercase, TextTool::Lowercase); }},
        {A::EditorPopupUppercase,
         [this] { runLineTool(A::EditorPopupUppercase, TextTool::Uppercase); }},
        {A::EditorPopupInvertCase,
         [this] { runLineTool(A::EditorPopupInvertCase, TextTool::InvertCase); }},
        {A::EditorPopupConvertToEntities,
         [this] { runLineTool(A::EditorPopupConvertToEntities, TextTool::Entities); }},
        {A::ConvertToReferences,
         [this] { runLineTool(A::ConvertToReferences, TextTool::AllReferences); }},
        {A::ConvertNonASCIIToReferences,
         [this] { runLineTool(A::ConvertNonASCIIToReferences, TextTool::NonAsciiReferences); }},
        {A::EditorPopupChangeReferencesToChars,
         [this] { runLineTool(A::EditorPopupChangeReferencesToChars, TextTool::ReferencesToChars); }},
        {A::EditorPopupRemoveTags,
         [this] { runLineTool(A::EditorPopupRemoveTags, TextTool::RemoveTags); }},
        {A::EditorPopupEncloseInLI, [this] { encloseClick(A::EditorPopupEncloseInLI, u"li"); }},
        {A::EditorPopupEncloseInP, [this] { encloseClick(A::EditorPopupEncloseInP, u"p"); }},
        {A::EditorPopupEncloseInCustomElement, [this] { EditorPopupEncloseInCustomElementClick(); }},
        {A::EditorPopupEndInBR, [this] { EncloseLines(u"br", kEncloseEndOnly); }},
        {A::EditPopupSortLinesCaseAscending,
         [this] { sortClick(A::EditPopupSortLinesCaseAscending, kSortCaseSensitive); }},
        {A::EditPopupSortLinesCaseDescending,
         [this] {
             // Sort flags combine as bits; without kSortCaseSensitive case is ignored, and without
             // kSortDescending the order is ascending, so 0 means ascending and ignoring case.
             sortClick(A::EditPopupSortLinesCaseDescending, kSortCaseSensitive | kSortDescending);
         }},
        {A::EditPopupSortLinesNoCaseAscending,
         [this] { sortClick(A::EditPopupSortLinesNoCaseAscending, 0); }},
        {A::EditPopupSortLinesNoCaseDescending,
         [this] { sortClick(A::EditPopupSortLinesNoCaseDescending, kSortDescending); }},
        {A::SearchFindMatchingTag, [this] { SearchFindMatchingTagClick(); }},
        {A::TagsInsertAutoEndTag, [this] { InsertAutoEndTag(A::TagsInsertAutoEndTag, 0); }},
        {A::EditDeleteLine, [this] { editorCommand(QsciScintillaBase::SCI_LINEDELETE); }},
        {A::EditDeleteToEndOfLine, [this] { editorCommand(QsciScintillaBase::SCI_DELLINERIGHT); }},
        {A::EditDeleteWordToLeft, [this] { editorCommand(QsciScintillaBase::SCI_DELWORDLEFT); }},
        {A::EditDeleteWordToRight, [this] { editorCommand(QsciScintillaBase::SCI_DELWORDRIGHT); }},
        {A::EditDuplicateLine, [this] { EditDuplicateLineClick(); }},
        {A::EditorPopupIndent, [this] { IndentBlock(false); }},
        {A::EditHiddenIndent, [this] { IndentBlock(false); }},
        {A::EditorPopupUnindent, [this] { IndentBlock(true); }},
        {A::EditHiddenUnindent, [this] { IndentBlock(true); }},
        {A::EditHiddenShiftTab, [this] { IndentBlock(true); }},
        {A::EditHiddenShiftPlusEnter, [this] { EditHiddenShiftPlusEnterClick(); }},
        {A::EditorPopupHelp, [] { OpenHelpPage(0, u"selected_text_processing.htm"); }},
    };
    for (const auto &[id, handler] : routes)
        m_form.router().route(id, handler);
}

// Works on the active view, not the focused widget, and needs a selection. The sender is kept so
// the command can be repeated.
void SelectionCommands::runLineTool(ActionId sender, TextTool tool)
{
    EditorView *view = m_form.activeEditView;
    if (!isProgramRunning() || view == nullptr || !view->hasSelectedText())
        return;
    // The selection is tested again after the writable check, so a tool never starts on a
    // selection that was lost during that call.
    if (!m_form.CheckWritableView(view, TVYXQEForm::kCheckWritableKeepFocus) ||
        !view->hasSelectedText())
        return;
    // Recorded only once the guards have passed, so a refused command does not become the one to
    // repeat.
    m_form.RecordRepeatableCommand(sender);
    ScintillaViewPort port(*view);
    // A tool that returns no status leaves the status text as it was.
    if (const std::optional<std::u16string> status = runTextTool(port, tool))
        m_form.ShowStatusText(status->c_str(), kStatusDone);
}

void SelectionCommands::sortClick(ActionId sender, uint32_t flags)
{
    EditorView *view = m_form.activeEditView;
    if (!isProgramRunning() || view == nullptr || !view->hasSelectedText() ||
        !m_form.CheckWritableView(view, TVYXQEForm::kCheckWritableKeepFocus))
        return;
    m_form.RecordRepeatableCommand(sender);
    SortSelectedLines(view, flags);
}

// Records the command here because EncloseLines doesn't know its sender; the br route calls
// EncloseLines directly and records nothing.
void SelectionCommands::encloseClick(ActionId sender, std::u16string_view name)
{
    m_form.RecordRepeatableCommand(sender);
    EncloseLines(name, 0);
}

// Shared by the li, p, custom element and br commands. The kEncloseEndOnly bit in mode asks for a
// tag at the line's end only, as br needs; 0 encloses each line.
void SelectionCommands::EncloseLines(std::u16string_view name, uint32_t mode)
{
    EditorView *view = m_form.activeEditView;
    if (!isProgramRunning() || view == nullptr || !view->hasSelectedText() ||
        !m_form.CheckWritableView(view, TVYXQEForm::kCheckWritableKeepFocus))
        return;
    const bool endOnly = mode & kEncloseEndOnly;
    // The document type matters only for the end-only form, so for li or p the document isn't
    // examined and xhtml stays false.
    const bool xhtml = endOnly && isXhtmlDocument(view->editDocument());
    ScintillaViewPort port(*view);
    if (const std::optional<std::u16string> status =
            encloseSelectedLines(port, name, endOnly, xhtml))
        m_form.ShowStatusText(status->c_str(), kStatusDone);
}

// Asks for a name, starting from the one accepted last, and hands it to EncloseLines, which does
// the checks on view and selection after the dialog has closed.
void SelectionCommands::EditorPopupEncloseInCustomElementClick()
{
    m_form.RecordRepeatableCommand(ActionId::EditorPopupEncloseInCustomElement);
    QvTDInfo extras;
    extras.inputType = QvTDInfo::kInputEdit;
    extras.input().setString(lastCustomElement.c_str());
    const int answer = TaskMessageBox(
        &m_form,
        u"Please enter the element name. Each selected line will be enclosed with this "
        u"element's start and end tags.\n\nDo not enter the '<' and '>' characters. For example, "
        u"for the \"span\" element, enter only \"span\" without the quotes.\n",
        u"Tessaline: Specify Element Name", MB_OKCANCEL | MB_ICONQUESTION,
        u"What element do you want to enclose each line in?", &extras);
    if (answer != IDOK) {
        m_form.ShowStatusText(u"Cancelled.", kStatusDone);
        return;
    }
    // Stored only after OK, so cancelling keeps the earlier name for the next dialog.
    lastCustomElement = extras.input().view();
    EncloseLines(lastCustomElement, 0);
}

// Moves the caret without changing text, hence no writable check. The message is shown whether or
// not a match exists; only the status kind differs.
void SelectionCommands::SearchFindMatchingTagClick()
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || view->editDocument() == nullptr)
        return;
    const CursorPosition caret = GetCursorColumnLine(view);
    const MatchingTag match = findMatchingTag(*view->editDocument(), caret.line, caret.column);
    m_form.ShowStatusText(match.message.c_str(), match.found ? kStatusDone : kStatusFailed);
    if (match.found)
        GoToLineColumn(view, match.line, match.column, kGoFlash);
}

// Called by the menu command with its id, and by LMDEditCharTyped with no sender and
// kAutoEndTagSlashTyped when a slash follows "<".
void SelectionCommands::InsertAutoEndTag(std::optional<ActionId> sender, uint32_t mode)
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || view->editDocument() == nullptr)
        return;
    const CursorPosition caret = GetCursorColumnLine(view);
    const int32_t handle = editorConfigHandle();
    // Tells findAutoEndTag which elements take an end tag. With no configuration handle or no
    // validator function, each name is accepted, so completion still works without the validator.
    const auto takesEndTag = [handle](std::u16string_view name) {
        if (handle < 0 || vyxFn.VyxGetInteger4EZW == nullptr)
            return true;
        const std::u16string element(name);
        return vyxFn.VyxGetInteger4EZW(handle, vyx::kCfgTakesEndTag, element.c_str()) != 0;
    };
    const AutoEndTag found = findAutoEndTag(*view->editDocument(), caret.line, caret.column,
                                            mode & kAutoEndTagSlashTyped, takesEndTag);
    if (!found.found) {
        m_form.ShowStatusText(found.message.c_str(), kStatusFailed);
        return;
    }
    // When the slash was typed, "</" is already in the text and only the rest is added: for the
    // name div, "div>" instead of "</div>".
    m_form.InsertCommandText(sender, (found.slashTyped ? u"" : u"</") + found.name + u">", u"", 0);
}

void SelectionCommands::editorCommand(unsigned int message)
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || !m_form.CheckWritableView(view))
        return;
    ScintillaViewPort port(*view);
    view->SendScintilla(message);
}

// Inserts the copy above the current line rather than below, which also works on a last line that
// has no line break. With the line "abc" starting at offset 10 and the caret at 12, "abc" and a
// break go in at 10 and the caret returns to 12, now in the upper copy.
void SelectionCommands::EditDuplicateLineClick()
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || view->editDocument() == nullptr ||
        !m_form.CheckWritableView(view))
        return;
    ScintillaViewPort port(*view);
    const int32_t caret = port.caretOffset();
    const int32_t lineStart = port.lineStartOfOffset(caret);
    const int32_t line = GetCursorLine(view);
    std::u16string copy = view->editDocument()->lineText(line);
    copy += u'\n';
    // The selection is emptied at the line's start first, so replaceSelection inserts and
    // overwrites nothing.
    port.setSelection(lineStart, lineStart);
    port.replaceSelection(copy);
    port.setSelection(caret, caret);
}

// The menu route to indentLines. LMDEditKeyPress reads the same smart indent flag for Tab, so the
// two must stay in step.
void SelectionCommands::IndentBlock(bool unindent)
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || !m_form.CheckWritableView(view))
        return;
    const bool smart = prg->interfaceSettings != nullptr &&
                       (prg->interfaceSettings->Flags4 & kSmartIndent);
    indentLines(*view, unindent, smart);
}

void SelectionCommands::EditHiddenShiftPlusEnterClick()
{
    auto *view = focusedEditorView();
    if (!isProgramRunning() || view == nullptr || !m_form.CheckWritableView(view))
        return;
    ScintillaViewPort port(*view);
    port.newLine();
}

namespace {

constexpr uint32_t kCompleteOnGreaterThan = 0x400;   // Flags3
constexpr uint32_t kCompleteOnSlash = 0x10000000;     // Flags4

// Lets LMDEditKeyPress ignore a modifier pressed alone. Such a press carries no text and would
// otherwise clear typedText, so where "/" needs Shift, the "<" before it would be forgotten and
// the end tag not completed.
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

} // namespace

// Hooks are attached to the views that exist at this moment; a bar whose editView is null gets
// none here.
SelectionCommands::SelectionCommands(TVYXQEForm &form) : QObject(&form), m_form(form)
{
    bindCommands();
    for (int bar = 0; bar < 2; ++bar)
        if (EditorView *view = m_form.editView(bar))
            attachTypingHooks(*view);
}

// Null when nothing has the focus or the focused widget isn't an editor, so callers must test the
// result.
EditorView *SelectionCommands::focusedEditorView() const
{
    return qobject_cast<EditorView *>(m_form.focusWidget());
}

// Returning true keeps the key from the view; false lets it be handled as usual.
bool SelectionCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        if (auto *view = qobject_cast<EditorView *>(watched))
            return LMDEditKeyPress(*view, *static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

// Call once per view: a second connection would run LMDEditCharTyped twice for each character and
// append it to typedText twice.
void SelectionCommands::attachTypingHooks(EditorView &view)
{
    view.installEventFilter(this);
    connect(&view, &QsciScintillaBase::SCN_CHARADDED, this,
            [this, &view](int character) { LMDEditCharTyped(view, character); });
}

// Returns true only for a Tab it has used for indenting. Otherwise it just keeps typedText in step
// with the key and lets the view act.
bool SelectionCommands::LMDEditKeyPress(EditorView &view, const QKeyEvent &event)
{
    if (view.typingHooksSuspended() || isModifierKey(event.key()))
        return false;
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    if (tab && view.hasSelectedText() && !(event.modifiers() & Qt::ControlModifier)) {
        m_form.typedText.setString(u"");
        EditorView *target = &view;
        if (m_form.CheckWritableView(target, TVYXQEForm::kCheckWritableKeepFocus)) {
            // Shift+Tab can come as Backtab or as Tab with the Shift modifier, and both unindent.
            const bool unindent = event.key() == Qt::Key_Backtab ||
                                  (event.modifiers() & Qt::ShiftModifier);
            const bool smart = prg->interfaceSettings != nullptr &&
                               (prg->interfaceSettings->Flags4 & kSmartIndent);
            indentLines(*target, unindent, smart);
        }
        // Consumed even when the view isn't writable, so Tab with a selection never reaches the
        // view's own handling.
        return true;
    }
    // Mirrors the deletion of one character: after "<a", Backspace leaves "<", and a slash typed
    // next still completes. With a modifier it falls through to the test below, which clears the
    // record.
    if (event.key() == Qt::Key_Backspace && event.modifiers() == Qt::NoModifier) {
        if (m_form.typedText.getLength() > 0)
            m_form.typedText.removeLast(1);
        return false;
    }
    // Characters reach the hooks as they are added; any other command forgets what was typed.
    const QString text = event.text();
    // Arrow keys have no text and Enter gives an unprintable character, so both clear the record,
    // as do Ctrl and Alt combinations.
    const bool character = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!character)
        m_form.typedText.setString(u"");
    return false;
}

// Runs after the character is in the document but before it joins typedText, so the record's last
// character is the one typed before this one.
void SelectionCommands::LMDEditCharTyped(EditorView &view, int character)
{
    if (!isProgramRunning() || view.typingHooksSuspended() || character <= 0)
        return;
    const interfaceclass *settings = prg->interfaceSettings;
    if (character == u'/' && settings != nullptr && (settings->Flags4 & kCompleteOnSlash)) {
        QWidget *active = m_form.focusWidget();
        if (active == nullptr)
            return;
        // The focused widget must be an editor because InsertAutoEndTag works on the focused view,
        // not on the view passed here.
        if (qobject_cast<EditorView *>(active) != nullptr && m_form.typedText.getLength() > 0 &&
            m_form.typedText.view().back() == u'<')
            InsertAutoEndTag(std::nullopt, kAutoEndTagSlashTyped);
    } else if (character == u'>' && settings != nullptr &&
               (settings->Flags3 & kCompleteOnGreaterThan)) {
        completeEndTag(view);
    }
    // One char16_t can't hold a character beyond U+FFFF, so those are not recorded.
    if (character < 0x10000) {
        const char16_t typed[2] = {char16_t(character), 0};
        m_form.typedText.append(typed);
    }
}

// Expects the caret just behind the ">" that was added. For "<b>" at the start of a line, the
// caret is 3 and before becomes "<b"; if b is among the runtime's endTagNames, its end tag goes in
// at 3.
void SelectionCommands::completeEndTag(EditorView &view)
{
    ScintillaViewPort port(view);
    const int32_t caret = port.caretOffset();
    const int32_t lineStart = port.lineStartOfOffset(caret);
    if (caret - lineStart < 1)
        return;
    const std::u16string before = port.textRange(lineStart, caret - lineStart - 1);
    const std::optional<std::u16string> endTag =
        endTagCompletion(before, [](std::u16string_view name) {
            const std::u16string element(name);
            return FindEndTagCompletionName(&prg->runtime->endTagNames, element.c_str()) !=
                   nullptr;
        });
    if (!endTag)
        return;
    port.replaceSelection(*endTag);
    // Puts the caret back between the start tag and the new end tag, ready for the content.
    port.setSelection(caret, caret);
}

// Shifts the lines the selection touches by one common delta, in columns. With no selection it
// takes the caret's line, even with the caret at its start, since a line is dropped from the end
// only when last is beyond first.
void SelectionCommands::indentLines(EditorView &view, bool unindent, bool smart)
{
    using Sci = QsciScintillaBase;
    const long start = view.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = view.SendScintilla(Sci::SCI_GETSELECTIONEND);
    const long first = view.SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    long last = view.SendScintilla(Sci::SCI_LINEFROMPOSITION, end);
    // A selection that ends at a line's start leaves that line alone.
    if (last > first && view.SendScintilla(Sci::SCI_POSITIONFROMLINE, last) == end)
        --last;
    // An indent size of 0 falls back to the tab width, and the result is at least 1: indent 0 with
    // tab width 8 gives 8.
    const long width = std::max(1L, long(view.SendScintilla(Sci::SCI_GETINDENT)) > 0
                                        ? long(view.SendScintilla(Sci::SCI_GETINDENT))
                                        : long(view.SendScintilla(Sci::SCI_GETTABWIDTH)));
    // Only the first line is compared with the lines above; the others move by the same delta and
    // so keep their relative depth.
    const long current = view.SendScintilla(Sci::SCI_GETLINEINDENTATION, first);
    long delta = unindent ? -width : width;
    if (smart) {
        // To the indentation of the lines above: the next deeper one indenting, the next
        // shallower one unindenting.
        for (long line = first - 1; line >= 0; --line) {
            // Empty lines say nothing about depth and are passed over; a line holding only spaces
            // still counts.
            if (view.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line) ==
                view.SendScintilla(Sci::SCI_POSITIONFROMLINE, line))
                continue;
            // With the first line at 8 and lines at 8 and then 4 above it, unindenting passes the
            // 8 and takes 4, so delta is -4.
            const long above = view.SendScintilla(Sci::SCI_GETLINEINDENTATION, line);
            if (!unindent && above > current) {
                delta = above - current;
                break;
            }
            if (unindent && above < current) {
                delta = above - current;
                break;
            }
            // Indenting looks no further than the nearest line with text; if that isn't deeper,
            // delta stays one width. Unindenting goes on upwards, and keeps minus one width if no
            // shallower line turns up.
            if (!unindent)
                break;
        }
    }
    ScintillaViewPort port(view);
    // Groups the changes to all lines so that one undo takes them back.
    view.beginUndoAction();
    for (long line = first; line <= last; ++line) {
        const long indentation = view.SendScintilla(Sci::SCI_GETLINEINDENTATION, line);
        // Stops at column 0: a line at 2 with delta -4 becomes 0, which can flatten differences
        // between shallow lines.
        view.SendScintilla(Sci::SCI_SETLINEINDENTATION, line, std::max(0L, indentation + delta));
    }
    view.endUndoAction();
    // Selects the changed lines whole, without the last line's break, so that the following line
    // isn't drawn in when the command is repeated.
    view.SendScintilla(Sci::SCI_SETSEL, view.SendScintilla(Sci::SCI_POSITIONFROMLINE, first),
                       view.SendScintilla(Sci::SCI_GETLINEENDPOSITION, last));
}
