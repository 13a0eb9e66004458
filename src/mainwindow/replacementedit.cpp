#include "mainwindow/replacementedit.h"

#include "model/editdocument.h"

bool applyReplacements(EditDocument &document, const std::vector<SearchReplacement> &replacements)
{
    if (replacements.empty())
        return true;
    if (document.isReadOnly())
        return false;
    bool done = true;
    bool changed = false; // the step holds an edit, so undoing it undoes only this step
    const auto remove = [&](size_t start, size_t end) {
        if (end == start)
            return true;
        if (!document.removeText(int32_t(start), int32_t(end - start)))
            return false;
        changed = true;
        return true;
    };
    const auto insert = [&](size_t at, std::u16string_view text) {
        if (text.empty())
            return true;
        if (!document.insertText(int32_t(at), text))
            return false;
        changed = true;
        return true;
    };
    {
        CompoundEdit edit(document);
        if (replacements.size() <= kSingleReplacementEditsLimit) {
            // From the back, so the offsets in front stay valid.
            for (auto r = replacements.rbegin(); r != replacements.rend() && done; ++r)
                done = remove(r->start, r->end) && insert(r->start, r->replacement);
        } else {
            const size_t first = replacements.front().start;
            const size_t last = replacements.back().end;
            const std::u16string stretch =
                document.textRange(int32_t(first), int32_t(last - first));
            std::vector<SearchReplacement> shifted = replacements;
            for (SearchReplacement &r : shifted) {
                r.start -= first;
                r.end -= first;
            }
            done = remove(first, last) && insert(first, SearchEngine::applied(stretch, shifted));
        }
    }
    if (!done && changed)
        document.undo();
    return done;
}
