/*
 * Rebuilds a document's bookmarks from its message records in one pass. Each record that gets a
 * bookmark also gets that bookmark's number, so the list and the text can find each other. The old
 * bookmarks are cleared first, and the line marks are refreshed once at the end.
 */
#include "results/messagebookmarks.h"

#include "model/editdocument.h"
#include "model/fileinfoclass.h"
#include "model/msginfoclass.h"
#include "platform/formatter.h"

#include <algorithm>

int placeMessageBookmarks(fileinfoclass *document, bool &warningShown, void (*warnAfterLimit)())
{
    if (document == nullptr || !document->editDocument)
        return -8;
    EditDocument &text = *document->editDocument;
    text.clearMarks(EditDocument::kBookmarks);
    int32_t n = 0;
    const uint32_t count = document->messages ? document->messages->getInArray() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        msginfoclass *message = document->messages->getAt(i);
        if (message == nullptr)
            continue;
        if (n > kBookmarkWarningAfter && !warningShown) {
            warningShown = true;
            if (warnAfterLimit)
                warnAfterLimit();
        }
        // A message keeps a number only with its own bookmark: a number without one would
        // lead to the next message's bookmark.
        message->markNumber = -1;
        if (message->line <= 0 || n > kMaxMessageBookmark)
            continue;
        const int32_t line = message->line - 1;
        int32_t offset = text.lineStart(line);
        if (offset < 0)
            continue;
        // The column counts from 1 and may lie past the line's end. With a line start of 40, a
        // length of 10 and column 25, the offset is 40 + min(24, 10) = 50.
        if (message->charPosition > 0)
            offset += std::min(message->charPosition - 1, text.lineLength(line));
        if (text.addMark(EditDocument::kBookmarks, formatText(u"mark%d", {n}), offset,
                         reinterpret_cast<intptr_t>(message))) {
            // The number advances only when the mark was added, so the numbers in use have no
            // gaps.
            message->markNumber = n;
            ++n;
        }
    }
    document->updateLineMarks();
    return 0;
}
