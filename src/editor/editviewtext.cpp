/*
 * Sorts the selected lines of a view and writes modified scratch pads to their files. A sort takes
 * the selection out of the control as UTF-8, sorts it as UTF-16 lines and puts it back over the
 * same selection, then reports the count in the status bar. Saving uses the pads of the context
 * and the file names of the preferences.
 */
#include "editor/editviewtext.h"

#include "app/prgclass.h"
#include "app/qstringadapter.h"
#include "app/services/mainwindowservices.h"
#include "app/settings/prgconfigclass.h"
#include "app/volatileclass.h"
#include "editor/documentfile.h"
#include "editor/editorview.h"
#include "editor/editviewsetup.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "platform/utf.h"

namespace {

// The modified flag is cleared only after a successful save, so a pad that could not be written is
// tried again at the next call.
void saveScratchPad(const std::shared_ptr<SciEditDocument> &pad, const StrStoreW &file)
{
    if (!pad || !pad->isModified() || file.isEmpty())
        return;
    ErrorStoreW error;
    if (saveDocumentFile(toQString(file), *pad, error))
        pad->setModified(false);
}

} // namespace

void SortSelectedLines(EditorView *view, uint32_t flags)
{
    // A read-only view would refuse the sorted lines after saying they were sorted.
    if (view == nullptr || !view->hasSelectedText() || view->isReadOnly())
        return;
    // Read by length, so a NUL byte does not end the text.
    const long start = view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // The pointer leads into the control's own buffer and holds only until the text changes, so
    // the bytes are converted to a separate string at once.
    const auto *bytes = reinterpret_cast<const char *>(
        view->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, start, end - start));
    const std::u16string selected = utf8ToUtf16(std::string_view(bytes, size_t(end - start)));
    // The documents keep LF breaks only.
    const bool endedWithBreak = !selected.empty() && selected.back() == u'\n';
    FileStoreW lines;
    auto *text = new StrStoreW(std::u16string_view(selected));
    lines.addLine(&text, 0); // takes the text
    if (flags & kSortCaseSensitive) {
        if (flags & kSortDescending)
            lines.sortDescending();
        else
            lines.sortAscending();
    } else if (flags & kSortDescending) {
        lines.sortDescendingNoCase();
    } else {
        lines.sortAscendingNoCase();
    }
    StrStoreW sorted;
    lines.joinLines(sorted, 0);
    // Puts back the break that closed the selection; without it the last sorted line would run
    // into the line after the selection.
    if (endedWithBreak)
        sorted.appendChar(u'\n');
    const std::string replacement = utf16ToUtf8(sorted.view());
    // The selection has not moved since it was read, so the target covers exactly the old lines.
    // The length is passed along, so a NUL byte does not cut the replacement short.
    view->SendScintilla(QsciScintillaBase::SCI_TARGETFROMSELECTION);
    view->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, replacement.size(),
                        replacement.data());
    const int count = lines.getLineCount();
    StrStoreW status;
    status.appendInt(count);
    status.append(StrStoreW::plural(u" line", count));
    status.append(u" sorted.");
    if (MainWindowServices *window = mainWindowServices())
        window->ShowStatusText(status.getString(), MainWindowServices::kStatusProgress);
}

void SaveScratchPads(const EditViewContext &context)
{
    if (prg == nullptr || prg->preferences == nullptr || prg->runtime == nullptr)
        return;
    const prgconfigclass &preferences = *prg->preferences;
    // Both the option and the loaded state are needed: saving pads that were not loaded could
    // overwrite the files with text that did not come from them.
    if (!(preferences.Flags40 & 0x800000) ||
        !(prg->runtime->runState & volatileclass::kScratchPadsLoaded))
        return;
    saveScratchPad(context.scratchPad1, preferences.ScratchPad1FileV150);
    saveScratchPad(context.scratchPad2, preferences.ScratchPad2FileV150);
}
