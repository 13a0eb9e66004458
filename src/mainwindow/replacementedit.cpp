#include "mainwindow/replacementedit.h"

#include "editor/scieditdocument.h"
#include "editor/utf16positions.h"
#include "model/editdocument.h"
#include "platform/utf.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>

#include <Qsci/qsciscintilla.h>

#include <exception>
#include <thread>

namespace {

using Sci = QsciScintillaBase;

// The text with its line breaks as the document keeps them: CR LF and lone CR become LF.
std::u16string withLfBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            out += text[i];
        else if (i + 1 == text.size() || text[i + 1] != u'\n')
            out += u'\n';
    }
    return out;
}

// The editor document keeps UTF-8: the stretch's new bytes are built once from its own bytes
// and set as one change, without the stretch ever being held in UTF-16. A megabyte-sized
// stretch otherwise went through four copies of twice its size. False, with nothing changed,
// when the offsets do not fit the text or the control refuses the change.
bool replaceStretchInUtf8(SciEditDocument &document,
                          const std::vector<SearchReplacement> &replacements)
{
    QsciScintilla &host = document.host();
    const std::string_view bytes = document.utf8Text();
    const size_t firstUnit = replacements.front().start;
    const size_t lastUnit = replacements.back().end;
    if (lastUnit > size_t(document.charCount()))
        return false;
    const int64_t firstPosition = positionOfUtf16Offset(host, int32_t(firstUnit));
    const int64_t lastPosition = positionOfUtf16Offset(host, int32_t(lastUnit));
    size_t unit = firstUnit;
    size_t byte = size_t(firstPosition);
    // Moves on to the unit, a character at a time (four-byte characters are two units).
    const auto advanceTo = [&](size_t target) {
        while (unit < target && byte < bytes.size()) {
            const auto lead = static_cast<unsigned char>(bytes[byte]);
            if (lead < 0x80) {
                ++byte;
                ++unit;
            } else {
                const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                byte += length;
                unit += length == 4 ? 2 : 1;
            }
        }
        return unit == target;
    };
    std::string out;
    out.reserve(size_t(lastPosition - firstPosition) + replacements.size());
    const std::u16string *previous = nullptr;
    std::string replacementBytes;
    for (const SearchReplacement &r : replacements) {
        const size_t kept = byte;
        if (!advanceTo(r.start))
            return false;
        out.append(bytes.substr(kept, byte - kept));
        // A replace-all mostly writes one text many times: converted once.
        if (previous == nullptr || *previous != r.replacement) {
            replacementBytes = utf16ToUtf8(withLfBreaks(r.replacement));
            previous = &r.replacement;
        }
        out += replacementBytes;
        if (!advanceTo(r.end))
            return false;
    }
    if (byte != size_t(lastPosition))
        return false;
    return document.replaceUtf8(firstPosition, lastPosition, out);
}

// The replacements in the editor document's bytes; false when an offset does not fit its text.
bool utf8EditsOf(SciEditDocument &document, const std::vector<SearchReplacement> &replacements,
                 std::vector<Utf8Edit> &edits)
{
    QsciScintilla &host = document.host();
    edits.reserve(replacements.size());
    for (const SearchReplacement &r : replacements) {
        if (r.end < r.start || r.end > size_t(document.charCount()))
            return false;
        edits.push_back({positionOfUtf16Offset(host, int32_t(r.start)),
                         positionOfUtf16Offset(host, int32_t(r.end)),
                         utf16ToUtf8(withLfBreaks(r.replacement))});
    }
    return true;
}

} // namespace

bool applyUtf8Replacements(SciEditDocument &document, const Utf8ReplacedStretch &found)
{
    if (found.count == 0)
        return true;
    if (found.count <= kSingleReplacementEditsLimit) {
        if (found.firstMatches.size() != found.count)
            return false;
        std::vector<Utf8Edit> edits;
        edits.reserve(found.count);
        for (const Utf8Replacement &r : found.firstMatches)
            edits.push_back({int64_t(r.start), int64_t(r.end), r.replacement});
        return document.replaceEachUtf8(edits);
    }
    if (document.isReadOnly())
        return false;
    CompoundEdit edit(document);
    return document.replaceUtf8(int64_t(found.first), int64_t(found.last), found.stretch);
}

bool applyReplacements(EditDocument &document, const std::vector<SearchReplacement> &replacements)
{
    if (replacements.empty())
        return true;
    if (document.isReadOnly())
        return false;
    if (auto *editor = dynamic_cast<SciEditDocument *>(&document)) {
        if (replacements.size() <= kSingleReplacementEditsLimit) {
            std::vector<Utf8Edit> edits;
            return utf8EditsOf(*editor, replacements, edits) && editor->replaceEachUtf8(edits);
        }
        CompoundEdit edit(document);
        return replaceStretchInUtf8(*editor, replacements);
    }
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
    const auto insert = [&](size_t at, std::u16string_view inserted) {
        if (inserted.empty())
            return true;
        if (!document.insertText(int32_t(at), inserted))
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
            // The stretch with its replacements made, built once and set as one change.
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

namespace {

// Drops the user's input while work runs beside the window (closing it too); Esc asks the work
// to stop.
class InputHeldOff : public QObject
{
public:
    explicit InputHeldOff(const std::function<void()> &onEscape) : m_onEscape(onEscape) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_onEscape();
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            // The window stays until the work is done.
            return event->spontaneous();
        default:
            return false;
        }
    }

private:
    const std::function<void()> &m_onEscape;
};

} // namespace

void runBesideTheWindow(const std::function<void()> &work, const std::function<void()> &onEscape)
{
    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (onEscape) {
        InputHeldOff heldOff(onEscape);
        QCoreApplication::instance()->installEventFilter(&heldOff);
        waiting.exec();
        QCoreApplication::instance()->removeEventFilter(&heldOff);
    } else {
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

ReplaceAllEnd replaceAllInEditorDocument(SciEditDocument &document, SearchEngine &engine,
                                         size_t from, size_t to, std::u16string_view replacement,
                                         size_t &count, ReplaceAllProgress *progress)
{
    count = 0;
    Utf8ReplacedStretch found;
    SearchEngine::Result result = SearchEngine::Result::NotFound;
    // The stretch is the whole range: a change of all of the text is the quickest to make.
    const auto match = [&](std::string_view text) {
        result = engine.replaceInUtf8(text, from, to, replacement, kSingleReplacementEditsLimit,
                                      found, SearchEngine::Stretch::WholeRange, progress);
    };
    const std::string_view text = document.utf8Text();
    if (text.size() <= kMatchBesideTheWindow) {
        match(text);
    } else {
        // The matching reads a copy: the window's events may change the document meanwhile.
        const std::string copy(text);
        const std::function<void()> stop = [progress] {
            if (progress != nullptr)
                progress->cancelled = true;
        };
        runBesideTheWindow([&] { match(copy); },
                           progress != nullptr ? stop : std::function<void()>());
        // Esc while the window waited stops the replace-all, also when the matching was done.
        if (progress != nullptr && progress->cancelled)
            result = SearchEngine::Result::Cancelled;
        if (result != SearchEngine::Result::Cancelled && document.utf8Text() != copy)
            match(document.utf8Text());
    }
    switch (result) {
    case SearchEngine::Result::LimitReached:
        return ReplaceAllEnd::LimitReached;
    case SearchEngine::Result::Cancelled:
        return ReplaceAllEnd::Cancelled;
    case SearchEngine::Result::NotFound:
        return ReplaceAllEnd::NothingFound;
    case SearchEngine::Result::Found:
        break;
    }
    if (!applyUtf8Replacements(document, found))
        return ReplaceAllEnd::Refused;
    count = found.count;
    return ReplaceAllEnd::Replaced;
}
