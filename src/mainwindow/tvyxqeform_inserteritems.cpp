/*
 * Carries out what a click on an inserter bar's item asks for: running a shell command, hiding,
 * editing or reloading the inserter, or inserting text at the caret. ExecuteInserterItem is the
 * entry and tries these in that order; only the shell command can be followed by an insertion. It
 * also records the item in m_repeatLast, whose raw pointer must be cleared before a reload frees
 * the items. Text is prepared here, with the caret mark, placeholder and XHTML endings, and then
 * handed to InsertText.
 */
#include "mainwindow/tvyxqeform.h"

#include "app/addnewfiletabparmclass.h"
#include "app/bridge/validatorfunctions.h"
#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/settings/interfaceclass.h"
#include "app/volatileclass.h"
#include "editor/editorview.h"
#include "foundation/pathprocessorw.h"
#include "mainwindow/textinsertion.h"
#include "model/fileinfoclass.h"
#include "model/insertercommand.h"
#include "model/inserterclass.h"
#include "model/ticlass.h"
#include "validator/vyx_api.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr uint32_t kItemNewLine = 0x1;
constexpr uint32_t kItemKeepCase = 0x2;
constexpr uint32_t kItemShellOnly = ticlass::kSeparator; // never clicked: a separator
constexpr uint32_t kItemHidesInserter = 0x8;
constexpr uint32_t kItemKeepCaseInXhtml = 0x20;
constexpr uint32_t kItemXhtmlEmptyElements = 0x40;
constexpr uint32_t kItemBlankBefore = 0x80;
constexpr uint32_t kItemSwitchToUtf8 = 0x100;
constexpr int32_t kUtf8 = 65001;

// A null pointer gives an empty string, so callers need no test of their own.
std::u16string textOf(const StrStoreW *text)
{
    return text == nullptr ? std::u16string() : std::u16string(text->getString(), text->getLength());
}

void replaceAll(std::u16string &text, std::u16string_view from, std::u16string_view to,
                bool &replaced)
{
    // The search goes on behind the inserted text, so a replacement that contains the sought text
    // is not found again. The sought text must not be empty. The flag is only ever set, so the
    // caller has to start it at false.
    for (size_t at = text.find(from); at != std::u16string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        replaced = true;
    }
}

// " />" in place of the last ">" of the text; false when it has none.
bool closeEmptyElement(std::u16string &text)
{
    const size_t at = text.rfind(u'>');
    if (at == std::u16string::npos)
        return false;
    // Turns "<br>" into "<br />".
    text.replace(at, 1, u" />");
    return true;
}

// The selection's first line as a full name, resolved against the document's own; false
// when it cannot be.
bool fullNameOfSelection(std::u16string text, const StrStoreW &base, StrStoreW &out)
{
    // Cut at the first line break of either kind: "a.css\r\nb.css" leaves "a.css".
    if (const size_t cr = text.find(u'\r'); cr != std::u16string::npos)
        text.resize(cr);
    if (const size_t lf = text.find(u'\n'); lf != std::u16string::npos)
        text.resize(lf);
    // A text with a scheme is complete already and is accepted before the base is looked at, so it
    // works in a document without a name too.
    if (PathProcessorW::hasScheme(text.c_str())) {
        out.setString(text.c_str());
        return true;
    }
    if (base.isEmpty())
        return false;
    std::u16string baseText(base.getString(), base.getLength());
    // "/x" in a local page is relative to the site's root folder, when the library knows it.
    const bool localBase = baseText.starts_with(u"/") && !baseText.starts_with(u"//");
    if (localBase && text.starts_with(u"/") && !text.starts_with(u"//") &&
        vyxFn.VyxGetString5W != nullptr) {
        // If the root is "/srv/site", the text "/img/a.png" becomes "./img/a.png" and the base
        // "/srv/site/". The closing slash matters because the base's file part is dropped below;
        // without it "site" would be taken for a file.
        const char16_t *root = vyxFn.VyxGetString5W(vyx::kDocumentRoot, baseText.c_str());
        if (root != nullptr && root[0] != 0) {
            baseText = root;
            if (!baseText.ends_with(u"/"))
                baseText += u'/';
            text.insert(0, u".");
        }
    }
    // The base decides the separator, and both kinds in the text are converted to it before the
    // two are joined.
    const bool backslashes = baseText.find(u'\\') != std::u16string::npos;
    for (char16_t &c : text)
        if (c == u'/' || c == u'\\')
            c = backslashes ? u'\\' : u'/';
    return PathProcessorW::resolveRelativePath(
               out, baseText.c_str(), text.c_str(),
               PathProcessorW::kDetectSeparator | PathProcessorW::kDropBaseFile) == 0 &&
           !out.isEmpty();
}

} // namespace

void TVYXQEForm::ExecuteInserterItem(inserterclass &inserter, ticlass &item)
{
    if (!isProgramRunning() || prg->runtime->shuttingDown || m_closing ||
        inserter.toolbar == nullptr)
        return;
    // Puts the bar's own caption back, as ShowInserterItemHint may have replaced it with an item's
    // hint.
    inserter.toolbar->setCaption(textOf(&inserter.caption));
    // Must be worked out before the record is reset on the next line. The comparison is by
    // address, so it means the very same item and not one with equal text.
    const bool sameAsLast = m_repeatLast.kind == 0 && m_repeatLast.item == &item;
    m_repeatLast = RepeatLastRecord{};
    m_repeatLast.kind = 0;
    m_repeatLast.inserterType = inserter.type;
    m_repeatLast.item = &item;
    // An index of -1 stands for an inserter without a list of items.
    m_repeatLast.itemIndex = inserter.items != nullptr ? inserter.items->findPointer(&item) : -1;
    if (sameAsLast)
        offerF4Notice();

    // Does not end the method: an item can both start a command and insert text, unless the flag
    // tested next is set.
    if (item.extra != nullptr && item.extra->shellexecute != nullptr &&
        !item.extra->shellexecute->isEmpty())
        RunInserterCommand(item);
    if (item.flags & kItemShellOnly)
        return;
    if (item.flags & kItemHidesInserter) {
        InserterCommand(inserter.type, kInserterHide);
        return;
    }
    if (item.command == ticlass::kEditConfiguration ||
        item.command == ticlass::kReloadConfiguration) {
        // A reload frees the items, so item may be a dangling reference after this call and the
        // method has to return at once.
        InserterCommand(inserter.type, item.command);
        return;
    }
    if (item.command > 0 || item.inserttext == nullptr || item.inserttext->isEmpty())
        return;

    const bool xhtml = isCurrentDocumentXhtml();
    // These bits are passed to InsertText unchanged, so their values here must stay equal to those
    // of its options.
    uint32_t options = item.flags & (kItemNewLine | kItemKeepCase | kItemBlankBefore);
    if ((item.flags & kItemKeepCaseInXhtml) && xhtml)
        options |= kInsertKeepCase;
    std::u16string text = textOf(item.inserttext);
    // The extra text goes in front of the item's text and only while Shift is held; without a
    // shiftHeld callback it is left out.
    if (item.shiftprependtext != nullptr && !item.shiftprependtext->isEmpty() &&
        idleEnvironment.shiftHeld && idleEnvironment.shiftHeld())
        text = textOf(item.shiftprependtext) + text;
    // The text goes to the editor that has the focus. With the focus elsewhere nothing is
    // inserted, though a shell command above has already run.
    auto *view = qobject_cast<EditorView *>(focusWidget());
    if (view == nullptr)
        return;
    if (item.flags & kItemSwitchToUtf8) {
        if (fileinfoclass *document = GetCurrentFileInfo()) {
            document->setCodePage(kUtf8, true);
            if (document->editDocument)
                document->editDocument->setByteOrderMark(false);
        }
    }
    // Without a selection a line of its own gets a placeholder, which the backspace after
    // the insertion takes away again, so that auto-indent has a line to keep.
    bool placeholder = false;
    if (!view->hasSelectedText()) {
        // A line holding just a tab and the caret mark, "\t|\r\b", becomes "\tx|\r\b". The plain
        // form without the tab is tried only if this one was not found.
        replaceAll(text, u"\t|\r\b", u"\tx|\r\b", placeholder);
        if (!placeholder)
            replaceAll(text, u"\r|\r", u"\rx|\r", placeholder);
    }
    const bool emptyElements = (item.flags & kItemXhtmlEmptyElements) && xhtml;
    // The first "|" marks the caret and is removed: "<b>|</b>" is split into "<b>" before the
    // caret and "</b>" after it.
    const size_t caret = text.find(u'|');
    if (caret == std::u16string::npos) {
        if (emptyElements)
            closeEmptyElement(text);
        InsertText(text, u"", options, nullptr);
    } else {
        std::u16string start = text.substr(0, caret);
        std::u16string end = text.substr(caret + 1);
        // The tag to close is the last one, so the part after the caret is tried first. For <img
        // src="|"> that part is "> with its quote, and it gains the " />"; the start is changed
        // only if the end has no ">".
        if (emptyElements && !closeEmptyElement(end))
            closeEmptyElement(start);
        // The backspace is asked for only when a placeholder went in; otherwise it would delete a
        // character of the user's text.
        InsertText(start, end, options | (placeholder ? kInsertBackspaceAfter : 0), &item);
    }
    activateWindow();
}

void TVYXQEForm::ShowInserterItemHint(inserterclass &inserter, const ticlass *item)
{
    if (inserter.toolbar == nullptr)
        return;
    // A null item, meaning that none is pointed at, brings the bar's caption back; an item without
    // a hint gives an empty caption.
    inserter.toolbar->setCaption(item != nullptr ? textOf(item->hint)
                                                 : textOf(&inserter.caption));
}

// Edits, reloads or hides the inserter of the given type. It returns 0 on every path, so the
// result does not tell whether anything was done.
int TVYXQEForm::InserterCommand(int32_t type, int what)
{
    if (!isProgramRunning() || prg->runtime->shuttingDown)
        return 0;
    inserterclass *inserter = findInserterByType(&makeInserters(*prg->runtime), type, 1);
    if (inserter == nullptr)
        return 0;
    if (what == kInserterEdit) {
        openInserterConfiguration(*inserter);
    } else if (what == kInserterReload) {
        // The reload frees the items; F4 must not reach one of them.
        m_repeatLast = RepeatLastRecord{};
        // The old bar is destroyed before the items are loaded anew, because its buttons belong to
        // items the reload frees.
        inserter->Update2(inserterclass::kDestroyBar);
        inserter->Update2(inserterclass::kLoadAndShow);
    } else if (what == kInserterHide) {
        // The type doubles as the inserter's bit in the flags: hiding type 0x2 turns 0x3 into 0x1.
        // Without clearing it, the next UpdateInserters would still find the inserter switched on.
        if (prg->interfaceSettings != nullptr)
            prg->interfaceSettings->TextInserterFlags &= ~uint32_t(type);
        inserter->Update2(inserterclass::kHideBar);
        UpdateViewButtons();
        activateWindow();
    }
    return 0;
}

void TVYXQEForm::openInserterConfiguration(inserterclass &inserter)
{
    // The user edits a copy of his own; the shipped file is only read while he has none.
    const QString file = toQString(inserter.configurationFile);
    if (!QFileInfo::exists(file) && !inserter.shippedConfigurationFile.isEmpty()) {
        // QFile::copy creates no folders, so the path has to exist first. It does not overwrite a
        // file either, so a user's copy survives.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::copy(toQString(inserter.shippedConfigurationFile), file);
    }
    AddNewFileTabParmClass request;
    request.fileName.assignFrom(inserter.configurationFile);
    request.codePage = -1;
    AddNewFileTab(request);
}

void TVYXQEForm::RunInserterCommand(const ticlass &item)
{
    if (item.extra == nullptr)
        return;
    fileinfoclass *document = GetCurrentFileInfo();
    // Each placeholder holds either a value or the words saying why there is none, so an item that
    // does not use %2 need not fail for lack of a selection.
    InserterPlaceholder documentName;
    documentName.missing = u"used %1 but no current document";
    if (document != nullptr)
        documentName.value = &document->getSourceName();
    InserterPlaceholder selection;
    // Declared outside the branch because selection.value points at it until the launch has been
    // built.
    StrStoreW selectionName;
    auto *view = qobject_cast<EditorView *>(focusWidget());
    if (view == nullptr || document == nullptr) {
        selection.missing = u"used %2 but no current document to get selected text from";
    } else {
        const QString selected = view->selectedText();
        if (fullNameOfSelection(std::u16string(reinterpret_cast<const char16_t *>(selected.utf16()),
                                               size_t(selected.size())),
                                document->getSourceName(), selectionName))
            selection.value = &selectionName;
        else
            selection.missing = u"used %2 but can't calculate full path";
    }
    InserterLaunch launch;
    StrStoreW problem;
    // Two things can go wrong and each has its own message: the command cannot be put together, or
    // it was put together but did not start.
    if (!buildInserterLaunch(*item.extra, documentName, selection, launch, problem)) {
        StrStoreW text(u"shellexecute failed; reason: ");
        text.append(problem);
        ShowStatusText(text.getString(), 18);
        return;
    }
    if (!startInserterLaunch(launch)) {
        // Nothing started: there is no return value to give, as the desktop has none.
        StrStoreW text(u"ShellExecute() failed with return value of 0. Does \"");
        text.append(toStrStoreW(launch.target));
        text.append(u"\" exist?");
        ShowStatusText(text.getString(), 18);
    }
}
