#include "editor/scieditdocument.h"

#include "editor/editormarkers.h"
#include "editor/utf16positions.h"
#include "platform/allocation.h"
#include "platform/utf.h"

#include <QObject>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

using Sci = QsciScintillaBase;

// The notices the host control passes on: text inserted, about to be removed and removed.
constexpr unsigned long kHostModificationEvents =
    Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_MOD_BEFOREDELETE;

// The user's bookmarks are named with one digit; message marks share their list.
bool isNumberedBookmarkName(std::u16string_view name)
{
    return name.size() == 1 && name[0] >= u'0' && name[0] <= u'9';
}

// While a large change is made: every control showing the document would copy the changed
// text into its notice and convert it to UTF-16 (for accessibility), whether anyone listens
// or not, so their notices are held back. Keeping the UTF-16 line index up to date costs about
// as much per byte removed or inserted as building it again costs per byte of the text left:
// when at least half of the text changes, it is built again once, after the change; with
// IndexAfter::WhenIdle only once the window has had its turn (a tenth of a second for a million
// lines), or sooner by whoever needs it first (ensureUtf16LineIndex).
class QuietChange
{
public:
    enum class IndexAfter { Now, WhenIdle };
    QuietChange(QsciScintilla &host, const std::vector<QsciScintilla *> &views, bool mostOfText,
                IndexAfter indexAfter = IndexAfter::Now)
        : m_host(host), m_indexAfter(indexAfter),
          m_rebuildIndex(mostOfText && (host.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) &
                                        Sci::SC_LINECHARACTERINDEX_UTF16) != 0)
    {
        m_masks.emplace_back(&host, 0);
        for (QsciScintilla *view : views)
            m_masks.emplace_back(view, 0);
        for (auto &[control, mask] : m_masks) {
            mask = control->SendScintilla(Sci::SCI_GETMODEVENTMASK);
            control->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
        }
        if (m_rebuildIndex)
            host.SendScintilla(Sci::SCI_RELEASELINECHARACTERINDEX,
                               Sci::SC_LINECHARACTERINDEX_UTF16);
    }
    ~QuietChange()
    {
        if (m_rebuildIndex && m_indexAfter == IndexAfter::Now) {
            m_host.SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX,
                                 Sci::SC_LINECHARACTERINDEX_UTF16);
        } else if (m_rebuildIndex) {
            QsciScintilla *host = &m_host;
            QTimer::singleShot(0, host, [host] { ensureUtf16LineIndex(*host); });
        }
        for (const auto &[control, mask] : m_masks)
            control->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    }
    QuietChange(const QuietChange &) = delete;
    QuietChange &operator=(const QuietChange &) = delete;

private:
    QsciScintilla &m_host;
    const IndexAfter m_indexAfter;
    const bool m_rebuildIndex;
    std::vector<std::pair<QsciScintilla *, long>> m_masks;
};

// While most of the text changes: every view showing the document would bring its per-line
// display state (heights of wrapped lines, folds) up to date one line at a time, seconds for a
// million lines in a wrapped view. The views are set on an empty document meanwhile and back on
// theirs after; each keeps its top line, horizontal scroll and selection, moved as the change
// moves them (the control lays them out again from there, as after any large change).
class ViewsSetAside
{
public:
    ViewsSetAside(QsciScintilla &host, const std::vector<QsciScintilla *> &views, bool setAside)
        : m_host(host), m_document(host.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER))
    {
        if (!setAside)
            return;
        for (QsciScintilla *view : views) {
            if (view->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER) != m_document)
                continue;
            m_places.push_back(
                {view, view->SendScintilla(Sci::SCI_GETANCHOR),
                 view->SendScintilla(Sci::SCI_GETCURRENTPOS),
                 view->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                     view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE)),
                 view->SendScintilla(Sci::SCI_GETXOFFSET)});
        }
        if (m_places.empty())
            return;
        m_empty = host.SendScintillaPtrResult(Sci::SCI_CREATEDOCUMENT);
        for (const Place &place : m_places)
            place.view->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_empty);
    }
    ~ViewsSetAside()
    {
        if (m_empty == nullptr)
            return;
        const int64_t length = m_host.SendScintilla(Sci::SCI_GETLENGTH);
        const long lines = m_host.SendScintilla(Sci::SCI_GETLINECOUNT);
        const auto position = [&](int64_t p) {
            if (p > m_changeFrom)
                p = p >= m_changeTo ? p + m_insertedTo - m_changeTo : m_changeFrom;
            return std::clamp<int64_t>(p, 0, length);
        };
        const auto line = [&](long l) {
            if (l > m_firstLine)
                l = l > m_firstLine + m_removedBreaks ? l + m_insertedBreaks - m_removedBreaks
                                                      : std::min(l, m_firstLine + m_insertedBreaks);
            return std::clamp<long>(l, 0, lines - 1);
        };
        for (const Place &place : m_places) {
            QsciScintilla &view = *place.view;
            view.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_document);
            // Neither of these scrolls; the top line and the horizontal scroll come back after.
            view.SendScintilla(Sci::SCI_SETANCHOR,
                               static_cast<unsigned long>(position(place.anchor)));
            view.SendScintilla(Sci::SCI_SETCURRENTPOS,
                               static_cast<unsigned long>(position(place.caret)));
            view.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                               static_cast<unsigned long>(line(place.topLine)));
            view.SendScintilla(Sci::SCI_SETXOFFSET, static_cast<unsigned long>(place.xOffset));
        }
        m_host.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_empty);
    }
    ViewsSetAside(const ViewsSetAside &) = delete;
    ViewsSetAside &operator=(const ViewsSetAside &) = delete;

    // The change made: bytes changeFrom..changeTo (lines firstLine to firstLine + removedBreaks)
    // became changeFrom..insertedTo (insertedBreaks line breaks).
    void changed(int64_t changeFrom, int64_t changeTo, int64_t insertedTo, long firstLine,
                 long removedBreaks, long insertedBreaks)
    {
        m_changeFrom = changeFrom;
        m_changeTo = changeTo;
        m_insertedTo = insertedTo;
        m_firstLine = firstLine;
        m_removedBreaks = removedBreaks;
        m_insertedBreaks = insertedBreaks;
    }

private:
    struct Place
    {
        QsciScintilla *view;
        long anchor;
        long caret;
        long topLine; // a line of the text
        long xOffset;
    };
    QsciScintilla &m_host;
    void *const m_document;
    void *m_empty = nullptr;
    std::vector<Place> m_places;
    int64_t m_changeFrom = 0;
    int64_t m_changeTo = 0;
    int64_t m_insertedTo = 0;
    long m_firstLine = 0;
    long m_removedBreaks = 0;
    long m_insertedBreaks = 0;
};

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

SharedEnds sharedEnds(std::string_view before, std::string_view after)
{
    const size_t most = std::min(before.size(), after.size());
    size_t head = size_t(std::mismatch(before.begin(), before.begin() + most, after.begin()).first -
                         before.begin());
    // Never inside a character.
    while (head > 0 && ((head < before.size() && isContinuationByte(before[head])) ||
                        (head < after.size() && isContinuationByte(after[head]))))
        --head;
    size_t tail = size_t(
        std::mismatch(before.rbegin(), before.rbegin() + (most - head), after.rbegin()).first -
        before.rbegin());
    while (tail > 0 && (isContinuationByte(before[before.size() - tail]) ||
                        isContinuationByte(after[after.size() - tail])))
        --tail;
    return {head, tail};
}

namespace {

template <class Text> void lfBreaksInPlace(Text &text)
{
    using Unit = typename Text::value_type;
    size_t to = text.find(Unit('\r'));
    if (to == Text::npos)
        return;
    for (size_t from = to; from < text.size(); ++from) {
        if (text[from] != Unit('\r'))
            text[to++] = text[from];
        else if (from + 1 == text.size() || text[from + 1] != Unit('\n'))
            text[to++] = Unit('\n');
    }
    text.resize(to);
}

} // namespace

void toLfBreaks(std::string &text)
{
    lfBreaksInPlace(text);
}

void toLfBreaks(std::u16string &text)
{
    lfBreaksInPlace(text);
}

namespace {

bool hasLongLine(std::string_view text)
{
    for (size_t lineStart = 0;;) {
        const size_t found = text.find('\n', lineStart);
        const size_t lineEnd = found == std::string_view::npos ? text.size() : found;
        if (lineEnd - lineStart > size_t(SciEditDocument::kLongLineLimit))
            return true;
        if (found == std::string_view::npos)
            return false;
        lineStart = found + 1;
    }
}

// Where a line of text is cut: about kLongLinePiece bytes on, never inside a character.
size_t pieceEnd(std::string_view text, size_t from)
{
    size_t cut = from + SciEditDocument::kLongLinePiece;
    while (cut > from + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// One call for a whole text of megabytes takes transient memory of its size: in steps.
constexpr size_t kAppendStep = 1 << 20;

// Room the control keeps beyond a loaded text, or reading it as one piece would make it grow
// its buffers once more. Small texts get a small margin: a thousand open pages would otherwise
// hold 128 MB of it.
size_t loadSlack(size_t bytes)
{
    return std::min<size_t>(65536, 1024 + bytes / 8);
}

// Appends bytes in steps. The control makes room for all of its text and its style bytes at
// once, clearing it: for bytes the caller lets go (owned, their pages handed back step by
// step as they are appended) room is made for the first half first and for the rest once
// that half of the bytes is gone, so that bytes and control together stay at about two and a
// half bytes per byte, not three.
void appendInSteps(QsciScintilla &control, std::string_view bytes, bool owned)
{
    // Whole steps, so that no step goes past the room made.
    const size_t half = (bytes.size() / 2 + kAppendStep - 1) / kAppendStep * kAppendStep;
    const size_t firstRoom = owned ? std::min(half, bytes.size()) : bytes.size();
    bool roomForAll = firstRoom == bytes.size();
    // The first room is handed back when the second is made, not kept for reuse.
    std::optional<MappedLargeBlocks> mapped;
    if (!roomForAll)
        mapped.emplace(kAppendStep);
    control.SendScintilla(Sci::SCI_ALLOCATE, firstRoom + loadSlack(bytes.size()));
    for (size_t from = 0; from < bytes.size(); from += kAppendStep) {
        if (!roomForAll && from >= firstRoom) {
            control.SendScintilla(Sci::SCI_ALLOCATE, bytes.size() + loadSlack(bytes.size()));
            roomForAll = true;
        }
        const std::string_view step = bytes.substr(from, kAppendStep);
        control.SendScintilla(Sci::SCI_APPENDTEXT, step.size(), step.data());
        if (owned)
            releasePages(const_cast<char *>(step.data()),
                         const_cast<char *>(step.data() + step.size()));
    }
}

struct FreeBlock
{
    void operator()(char *block) const { qvFree(block); }
};

// The UTF-8 of text (utf8Length bytes) in a block of its own, the UTF-16 handed back step by
// step as it is converted: the two are never held whole side by side. Null when no memory.
std::unique_ptr<char, FreeBlock> utf8InSteps(std::u16string &text, size_t utf8Length)
{
    std::unique_ptr<char, FreeBlock> out(static_cast<char *>(qvMalloc(utf8Length)));
    if (!out)
        return out;
    // A step may take one unit more (a surrogate pair kept whole); three bytes per unit.
    std::string step((kAppendStep + 1) * 3, '\0');
    const size_t size = text.size();
    size_t written = 0;
    for (size_t from = 0; from < size;) {
        size_t to = std::min(size, from + kAppendStep);
        // A surrogate pair stays whole.
        if (to < size && U16_IS_LEAD(text[to - 1]) && U16_IS_TRAIL(text[to]))
            ++to;
        const size_t bytes =
            utf16ToUtf8(std::u16string_view(text).substr(from, to - from), step.data());
        std::copy_n(step.data(), bytes, out.get() + written);
        written += bytes;
        releasePages(text.data() + from, text.data() + to);
        from = to;
    }
    std::u16string().swap(text);
    return out;
}

} // namespace

// The views' read-only copy of a text whose long lines are cut into pieces. Its Scintilla
// document is made without style bytes (a QsciDocument always has them), shown by the hidden
// host and handed to the views by pointer.
struct SciEditDocument::Pieces
{
    Pieces();
    ~Pieces();
    Pieces(const Pieces &) = delete;
    Pieces &operator=(const Pieces &) = delete;

    QsciScintilla host;                 // hidden; shows document
    void *document = nullptr;           // one reference of ours
    void *hostDocument = nullptr;       // the host's own, kept for its end
    // Text positions before which a cut was made, ascending; the break of cut i stands at
    // textPositions[i] + i in the copy.
    std::vector<int64_t> textPositions;

    // How many breaks of cuts stand before a position of the copy.
    size_t breaksBefore(int64_t copyPosition) const
    {
        size_t low = 0, high = textPositions.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (textPositions[middle] + int64_t(middle) < copyPosition)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
};

SciEditDocument::Pieces::Pieces()
{
    hostDocument = host.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
    host.SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, hostDocument);
    document = reinterpret_cast<void *>(host.SendScintilla(
        Sci::SCI_CREATEDOCUMENT, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    host.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    // Code page and line ends belong to the document.
    host.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    host.SendScintilla(Sci::SCI_SETEOLMODE, static_cast<unsigned long>(Sci::SC_EOL_LF));
    // Nobody listens to the host; its notices would copy every text it is given.
    host.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
}

SciEditDocument::Pieces::~Pieces()
{
    // The host ends on its own document, as QScintilla expects; views still showing the copy
    // keep it until they show another.
    host.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, hostDocument);
    host.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, hostDocument);
    host.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, document);
}

// The host control's notices, and the document's own client that mirrors its line marks.
class SciEditDocument::HostNotices : public QObject, public EditDocumentClient
{
public:
    explicit HostNotices(SciEditDocument &document) : m_document(document) {}

    void marksChanged(EditDocument &, int list) override
    {
        if (list == EditDocument::kLineMarks)
            m_document.mirrorLineMarks();
        else
            m_document.mirrorBookmarks();
    }
    // One line mark at a time, so that marking many lines costs one step per line.
    void markAdded(EditDocument &, int list, const EditMark &added,
                   const EditMark *replaced) override
    {
        if (list != EditDocument::kLineMarks) {
            if (isNumberedBookmarkName(added.name))
                m_document.mirrorBookmarks();
            return;
        }
        if (replaced != nullptr)
            m_document.unmirrorLineMark(*replaced);
        m_document.mirrorLineMark(added);
    }
    void markRemoved(EditDocument &, int list, const EditMark &removed) override
    {
        if (list == EditDocument::kLineMarks)
            m_document.unmirrorLineMark(removed);
        else if (isNumberedBookmarkName(removed.name))
            m_document.mirrorBookmarks();
    }

private:
    SciEditDocument &m_document;
};

SciEditDocument::SciEditDocument()
    : m_host(std::make_unique<QsciScintilla>()), m_notices(std::make_unique<HostNotices>(*this))
{
    QsciScintilla &host = *m_host;
    host.setUtf8(true);
    host.setEolMode(QsciScintilla::EolUnix);
    host.SendScintilla(Sci::SCI_SETMODEVENTMASK,
                       Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_MOD_BEFOREDELETE);
    ensureUtf16LineIndex(host);
    QObject::connect(
        &host, &QsciScintillaBase::SCN_MODIFIED, m_notices.get(),
        [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
            if (m_loading)
                return;
            if (type & Sci::SC_MOD_BEFOREDELETE)
                aboutToRemove(position, length);
            if (type & Sci::SC_MOD_DELETETEXT)
                textRemoved();
            if (type & Sci::SC_MOD_INSERTTEXT)
                textInserted(position, length);
        });
    QObject::connect(&host, &QsciScintillaBase::SCN_SAVEPOINTREACHED, m_notices.get(),
                     [this] { updateModified(); });
    QObject::connect(&host, &QsciScintillaBase::SCN_SAVEPOINTLEFT, m_notices.get(),
                     [this] { updateModified(); });
    addClient(m_notices.get());
}

SciEditDocument::~SciEditDocument()
{
    removeClient(m_notices.get());
    // The notices go first: the host's end must not reach a half-destroyed document.
    m_notices.reset();
    // The host ends on its own document, as QScintilla expects; views still showing the plain
    // text keep it until they show another.
    if (m_plainDocument != nullptr) {
        m_host->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_hostOwnDocument);
        m_host->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_hostOwnDocument);
        m_host->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_plainDocument);
    }
    m_host.reset();
}

int32_t SciEditDocument::lineCount() const
{
    if (m_charCount == 0)
        return 0;
    return static_cast<int32_t>(m_host->SendScintilla(Sci::SCI_GETLINECOUNT));
}

std::u16string SciEditDocument::lineText(int32_t line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    const long start = m_host->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = m_host->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    const auto *bytes = reinterpret_cast<const char *>(
        m_host->SendScintilla(Sci::SCI_GETRANGEPOINTER, start, end - start));
    return utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(end - start)));
}

int32_t SciEditDocument::lineLength(int32_t line) const
{
    const int32_t lines = lineCount();
    if (line < 0 || line >= lines)
        return 0;
    const int32_t start = utf16LineStart(*m_host, line);
    if (line + 1 == lines)
        return m_charCount - start;
    return utf16LineStart(*m_host, line + 1) - 1 - start;
}

int32_t SciEditDocument::lineStart(int32_t line) const
{
    if (line < 0 || line >= std::max(lineCount(), 1))
        return -1;
    return utf16LineStart(*m_host, line);
}

int32_t SciEditDocument::lineOfOffset(int32_t offset) const
{
    if (offset < 0 || offset > m_charCount)
        return -1;
    ensureUtf16LineIndex(*m_host);
    return static_cast<int32_t>(m_host->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, offset,
                                                      Sci::SC_LINECHARACTERINDEX_UTF16));
}

template <class Edit> bool SciEditDocument::edit(Edit change)
{
    // Each edit is an undo step of its own unless a compound edit is open: Scintilla would
    // merge adjacent insertions otherwise.
    m_host->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    change();
    m_host->SendScintilla(Sci::SCI_ENDUNDOACTION);
    updateModified();
    return true;
}

bool SciEditDocument::insertText(int32_t offset, std::u16string_view text)
{
    if (isReadOnly() || offset < 0 || offset > m_charCount)
        return false;
    if (text.empty())
        return true;
    if (text.size() > static_cast<size_t>(INT32_MAX - m_charCount))
        return false;
    std::u16string normalized;
    normalized.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            normalized += text[i];
        else if (i + 1 == text.size() || text[i + 1] != u'\n')
            normalized += u'\n';
    }
    const std::string bytes = utf16ToUtf8(normalized);
    const int64_t position = positionOfUtf16Offset(*m_host, offset);
    return edit([&] {
        m_host->SendScintilla(Sci::SCI_SETTARGETRANGE, position, position);
        m_host->SendScintilla(Sci::SCI_REPLACETARGET, bytes.size(), bytes.data());
    });
}

bool SciEditDocument::removeText(int32_t offset, int32_t length)
{
    if (isReadOnly() || offset < 0 || offset > m_charCount || length < 0 ||
        length > m_charCount - offset)
        return false;
    if (length == 0)
        return true;
    const int64_t from = positionOfUtf16Offset(*m_host, offset);
    const int64_t to = positionOfUtf16Offset(*m_host, offset + length);
    return edit([&] { m_host->SendScintilla(Sci::SCI_DELETERANGE, from, to - from); });
}

void SciEditDocument::setLines(const std::vector<std::u16string> &lines)
{
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += u'\n';
        joined += lines[i];
    }
    takeUtf8Text(utf16ToUtf8(joined));
}

void SciEditDocument::setText(std::u16string_view text)
{
    // Straight to the control's UTF-8, without a copy per line and a joined one.
    takeUtf8Text(utf16ToUtf8(text));
}

void SciEditDocument::takeText(std::u16string &&text)
{
    std::u16string taken = std::move(text);
    toLfBreaks(taken);
    const size_t length = utf8LengthOf(taken);
    std::unique_ptr<char, FreeBlock> utf8 = utf8InSteps(taken, length);
    if (!utf8)
        throw std::bad_alloc();
    const std::string_view bytes(utf8.get(), length);
    loadWith(hasLongLine(bytes), [&](QsciScintilla &host) {
        appendInSteps(host, bytes, true);
        utf8.reset();
    });
}

void SciEditDocument::setUtf8Text(std::string_view utf8)
{
    // Bad sequences become U+FFFD first, which counts one unit here as in the text read back.
    if (validUtf8Length(utf8) != utf8.size() || utf8.find('\r') != std::string_view::npos) {
        takeUtf8Text(std::string(utf8));
        return;
    }
    loadWith(hasLongLine(utf8), [utf8](QsciScintilla &host) { appendInSteps(host, utf8, false); });
}

void SciEditDocument::takeUtf8Text(std::string &&utf8)
{
    std::string bytes = std::move(utf8);
    if (validUtf8Length(bytes) != bytes.size())
        bytes = utf16ToUtf8(utf8ToUtf16(bytes));
    toLfBreaks(bytes);
    loadWith(hasLongLine(bytes), [&bytes](QsciScintilla &host) {
        appendInSteps(host, bytes, true);
        std::string().swap(bytes);
    });
}

void SciEditDocument::loadWith(bool longLines, const std::function<void(QsciScintilla &)> &fill)
{
    const int32_t oldCount = m_charCount;
    const bool readOnly = isReadOnly();
    QsciScintilla &host = *m_host;
    m_loading = true;
    // No notices while loading: the control would copy the whole text into each of them.
    host.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    // Text that is never coloured needs no style bytes.
    const bool switched = longLines != (m_plainDocument != nullptr);
    if (switched)
        useStyleBytes(!longLines);
    host.SendScintilla(Sci::SCI_SETREADONLY, 0);
    // A load is no edit: nothing of it may stay in the undo history (nor its memory).
    host.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
    host.SendScintilla(Sci::SCI_CLEARALL);
    // Kept up to date, the UTF-16 line index would count the whole line each step goes into,
    // copying it: a one-line text of megabytes took minutes and a copy of itself. Built afresh
    // once the bytes are let go.
    int indexReferences = 0;
    for (; (host.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16) &&
           indexReferences < 16;
         ++indexReferences)
        host.SendScintilla(Sci::SCI_RELEASELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    fill(host);
    host.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1);
    host.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    host.SendScintilla(Sci::SCI_SETSAVEPOINT);
    host.SendScintilla(Sci::SCI_SETREADONLY, readOnly ? 1 : 0);
    host.SendScintilla(Sci::SCI_SETMODEVENTMASK, kHostModificationEvents);
    m_loading = false;
    for (int reference = 0; reference < std::max(indexReferences, 1); ++reference)
        host.SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    m_quietStep.reset();
    m_charCount = countedUnits();
    m_longestLine = -1;
    m_forcedModified = false;
    showLongLinesInPieces(longLines);
    ensurePiecesCurrent();
    // The marks stood on the document the text left (with the pieces, they are on the copy).
    if (switched && !m_pieces)
        mirrorLineMarks();
    notifyTextReplaced(oldCount, m_charCount);
    updateModified();
}

void SciEditDocument::useStyleBytes(bool styled)
{
    QsciScintilla &host = *m_host;
    if (styled) {
        host.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_hostOwnDocument);
        host.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_hostOwnDocument);
        // Views still showing the plain text keep it until they show another.
        host.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, m_plainDocument);
        m_plainDocument = nullptr;
        m_hostOwnDocument = nullptr;
    } else {
        // A fresh QsciDocument: the old text's buffers go with the last view that shows it,
        // instead of staying with the host (a document's buffers never shrink).
        host.setDocument(QsciDocument());
        m_hostOwnDocument = host.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
        host.SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, m_hostOwnDocument);
        m_plainDocument = reinterpret_cast<void *>(host.SendScintilla(
            Sci::SCI_CREATEDOCUMENT, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
        host.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, m_plainDocument);
    }
    // Code page, line ends and the line index belong to the document.
    host.SendScintilla(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
    host.SendScintilla(Sci::SCI_SETEOLMODE, static_cast<unsigned long>(Sci::SC_EOL_LF));
    ensureUtf16LineIndex(host);
}

int32_t SciEditDocument::countedUnits() const
{
    QsciScintilla &host = *m_host;
    const int64_t lastLine = host.SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
    const int64_t total =
        utf16LineStart(host, lastLine) +
        int64_t(utf16UnitsBetween(host, host.SendScintilla(Sci::SCI_POSITIONFROMLINE, lastLine),
                                  host.SendScintilla(Sci::SCI_GETLENGTH)));
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void SciEditDocument::recountAndReload()
{
    const int32_t oldCount = m_charCount;
    m_charCount = countedUnits();
    m_longestLine = -1;
    showLongLinesInPieces(hasLongLine(utf8Text()));
    notifyTextReplaced(oldCount, m_charCount);
    for (QsciScintilla *view : std::vector<QsciScintilla *>(m_views)) {
        emit view->textChanged();
        emit view->linesChanged();
    }
}

std::string_view SciEditDocument::utf8Text() const
{
    const auto *bytes =
        reinterpret_cast<const char *>(m_host->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return std::string_view(bytes, static_cast<size_t>(m_host->SendScintilla(Sci::SCI_GETLENGTH)));
}

bool SciEditDocument::replaceUtf8(int64_t from, int64_t to, std::string_view bytes)
{
    QsciScintilla &host = *m_host;
    const int64_t length = host.SendScintilla(Sci::SCI_GETLENGTH);
    if (isReadOnly() || from < 0 || to < from || to > length ||
        int64_t(bytes.size()) > int64_t(INT32_MAX) - (length - (to - from)))
        return false;
    if (from == to && bytes.empty())
        return true;
    const SharedEnds unchanged =
        sharedEnds(utf8Text().substr(size_t(from), size_t(to - from)), bytes);
    const int64_t changeFrom = from + int64_t(unchanged.head);
    const int64_t changeTo = to - int64_t(unchanged.tail);
    const int32_t offset = utf16OffsetOfPosition(host, changeFrom);
    const int32_t removedUnits = utf16UnitsBetween(host, changeFrom, changeTo);
    const long firstLine = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeFrom);
    const long removedBreaks = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeTo) - firstLine;
    const int64_t insertedBytes = int64_t(bytes.size() - unchanged.head - unchanged.tail);
    // The step stands alone when nothing else changed in the compound edit before it; any
    // change after it forgets it again.
    const bool ownStep = m_compoundDepth == 0 || m_changesInStep == 0;
    const bool mostOfText = 2 * (to - from) >= length;
    {
        ViewsSetAside aside(host, m_views, mostOfText);
        QuietChange quiet(host, m_views, mostOfText, QuietChange::IndexAfter::WhenIdle);
        edit([&] {
            host.SendScintilla(Sci::SCI_SETTARGETRANGE, from, to);
            host.SendScintilla(Sci::SCI_REPLACETARGET, bytes.size(), bytes.data());
        });
        aside.changed(changeFrom, changeTo, changeFrom + insertedBytes, firstLine, removedBreaks,
                      host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeFrom + insertedBytes) -
                          firstLine);
    }
    ++m_changesInStep;
    m_quietStep.reset();
    if (host.SendScintilla(Sci::SCI_GETLENGTH) != length - (to - from) + int64_t(bytes.size()))
        return false;
    if (ownStep)
        m_quietStep = QuietStep{from, to - from, int64_t(bytes.size()), unchanged, false};
    quietlyReplaced(changeFrom, offset, removedUnits, removedBreaks, insertedBytes,
                    from == 0 && to == length);
    return true;
}

bool SciEditDocument::replaceEachUtf8(const std::vector<Utf8Edit> &edits)
{
    QsciScintilla &host = *m_host;
    const int64_t length = host.SendScintilla(Sci::SCI_GETLENGTH);
    if (isReadOnly())
        return false;
    int64_t growth = 0;
    int64_t previousEnd = 0;
    for (const Utf8Edit &edit : edits) {
        if (edit.from < previousEnd || edit.to < edit.from || edit.to > length)
            return false;
        previousEnd = edit.to;
        growth += int64_t(edit.bytes.size()) - (edit.to - edit.from);
    }
    if (edits.empty())
        return true;
    if (length + growth > int64_t(INT32_MAX))
        return false;
    bool linesChanged = false;
    {
        QuietChange quiet(host, m_views, false);
        beginCompoundEdit();
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
            const SharedEnds unchanged = sharedEnds(
                utf8Text().substr(size_t(edit->from), size_t(edit->to - edit->from)), edit->bytes);
            const int64_t changeFrom = edit->from + int64_t(unchanged.head);
            const int64_t changeTo = edit->to - int64_t(unchanged.tail);
            const int32_t offset = utf16OffsetOfPosition(host, changeFrom);
            const int32_t removedUnits = utf16UnitsBetween(host, changeFrom, changeTo);
            const long removedBreaks = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeTo) -
                                       host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeFrom);
            const auto insertedBytes =
                int64_t(edit->bytes.size() - unchanged.head - unchanged.tail);
            host.SendScintilla(Sci::SCI_SETTARGETRANGE, changeFrom, changeTo);
            host.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(insertedBytes),
                               edit->bytes.data() + unchanged.head);
            m_quietStep.reset();
            // As many as the control's undo history holds: a removal and an insertion.
            m_changesInStep += int(changeTo > changeFrom) + int(insertedBytes > 0);
            const long insertedBreaks = tellClientsOfReplaced(changeFrom, offset, removedUnits,
                                                              removedBreaks, insertedBytes, false);
            linesChanged = linesChanged || insertedBreaks != removedBreaks;
        }
        endCompoundEdit();
    }
    updateModified();
    tellViewsOfChange(linesChanged);
    return true;
}

void SciEditDocument::quietlyReplaced(int64_t from, int32_t offset, int32_t removedUnits,
                                      long removedBreaks, int64_t insertedBytes, bool wholeText)
{
    const long insertedBreaks =
        tellClientsOfReplaced(from, offset, removedUnits, removedBreaks, insertedBytes, wholeText);
    tellViewsOfChange(insertedBreaks != removedBreaks);
}

long SciEditDocument::tellClientsOfReplaced(int64_t from, int32_t offset, int32_t removedUnits,
                                            long removedBreaks, int64_t insertedBytes,
                                            bool wholeText)
{
    QsciScintilla &host = *m_host;
    const int64_t end = from + insertedBytes;
    const int32_t insertedUnits = unitsOfInserted(from, end);
    const long insertedBreaks = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, end) -
                                host.SendScintilla(Sci::SCI_LINEFROMPOSITION, from);
    m_charCount += insertedUnits - removedUnits;
    m_longestLine = -1;
    if (m_pieces || hasLongLineBetween(from, end))
        showLongLinesInPieces(true);
    notifyStretchReplaced(offset, removedUnits, insertedUnits, int32_t(removedBreaks),
                          int32_t(insertedBreaks));
    if (m_pieces) {
        // The pieces are cut anew and their marks with them.
    } else if (wholeText) {
        mirrorLineMarks();
    } else {
        colourMarkedLinesBetween(from, end);
    }
    return insertedBreaks;
}

void SciEditDocument::tellViewsOfChange(bool linesChanged)
{
    for (QsciScintilla *view : std::vector<QsciScintilla *>(m_views)) {
        emit view->textChanged();
        if (linesChanged)
            emit view->linesChanged();
    }
}

int32_t SciEditDocument::unitsOfInserted(int64_t from, int64_t end) const
{
    QsciScintilla &host = *m_host;
    if (end - from > kLongLineLimit &&
        !(host.SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & Sci::SC_LINECHARACTERINDEX_UTF16)) {
        // The index is built again later: valid UTF-8 is counted here (every byte but a
        // continuation byte is a character, those of four bytes two units).
        const std::string_view bytes = utf8Text().substr(size_t(from), size_t(end - from));
        if (validUtf8Length(bytes) == bytes.size()) {
            int64_t units = 0;
            for (const char byte : bytes) {
                const auto value = static_cast<unsigned char>(byte);
                units += int((value & 0xC0) != 0x80) + int(value >= 0xF0);
            }
            return static_cast<int32_t>(std::min<int64_t>(units, INT32_MAX));
        }
    }
    return utf16UnitsBetween(host, from, end);
}

bool SciEditDocument::replayQuietStep(QsciScintilla &view, bool redo)
{
    QsciScintilla &host = *m_host;
    // Only on the text itself, with the step next in line both ways.
    if (!m_quietStep || m_quietStep->undone != redo || isReadOnly() || m_pieces ||
        view.SendScintilla(Sci::SCI_GETDOCPOINTER) != host.SendScintilla(Sci::SCI_GETDOCPOINTER) ||
        host.SendScintilla(redo ? Sci::SCI_CANREDO : Sci::SCI_CANUNDO) == 0)
        return false;
    const QuietStep step = *m_quietStep;
    if (step.manyChanges) {
        replayManyChanges(view, redo);
        return true;
    }
    const int64_t shownBytes = redo ? step.removedBytes : step.insertedBytes;
    const int64_t comingBytes = redo ? step.insertedBytes : step.removedBytes;
    const int64_t length = host.SendScintilla(Sci::SCI_GETLENGTH);
    const int64_t from = step.from;
    if (from + shownBytes > length)
        return false;
    // Clients hear of the bytes that differ only, as when the step was made.
    const int64_t unchangedBytes = int64_t(step.unchanged.head + step.unchanged.tail);
    const int64_t changeFrom = from + int64_t(step.unchanged.head);
    const int64_t changeTo = from + shownBytes - int64_t(step.unchanged.tail);
    const int32_t offset = utf16OffsetOfPosition(host, changeFrom);
    const int32_t removedUnits = utf16UnitsBetween(host, changeFrom, changeTo);
    const long firstLine = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeFrom);
    const long removedBreaks = host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeTo) - firstLine;
    const int64_t insertedBytes = comingBytes - unchangedBytes;
    const bool mostOfText = 2 * std::max(shownBytes, comingBytes) >= length;
    bool undoneInHost = false;
    {
        ViewsSetAside aside(host, m_views, mostOfText);
        QuietChange quiet(host, m_views, mostOfText, QuietChange::IndexAfter::WhenIdle);
        // The view undoes unless it was set aside; the control that undoes places its caret.
        undoneInHost = view.SendScintilla(Sci::SCI_GETDOCPOINTER) !=
                       host.SendScintilla(Sci::SCI_GETDOCPOINTER);
        QsciScintilla &undoing = undoneInHost ? host : view;
        if (redo)
            undoing.QsciScintilla::redo();
        else
            undoing.QsciScintilla::undo();
        aside.changed(changeFrom, changeTo, changeFrom + insertedBytes, firstLine, removedBreaks,
                      host.SendScintilla(Sci::SCI_LINEFROMPOSITION, changeFrom + insertedBytes) -
                          firstLine);
    }
    updateModified();
    if (host.SendScintilla(Sci::SCI_GETLENGTH) != length - shownBytes + comingBytes) {
        // Not the step it was taken for: every client starts again from the whole text.
        m_quietStep.reset();
        recountAndReload();
        return true;
    }
    if (undoneInHost && &view != &host) {
        // Where the control's own undo leaves its caret, and in sight.
        const long caret = host.SendScintilla(Sci::SCI_GETCURRENTPOS);
        view.SendScintilla(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(caret));
        view.SendScintilla(Sci::SCI_SCROLLCARET);
    }
    m_quietStep->undone = !redo;
    quietlyReplaced(changeFrom, offset, removedUnits, removedBreaks, insertedBytes,
                    from == 0 && shownBytes == length);
    return true;
}

void SciEditDocument::replayManyChanges(QsciScintilla &view, bool redo)
{
    QsciScintilla &host = *m_host;
    const std::string before(utf8Text());
    {
        QuietChange quiet(host, m_views, false);
        if (redo)
            view.QsciScintilla::redo();
        else
            view.QsciScintilla::undo();
    }
    updateModified();
    const std::string_view after = utf8Text();
    const SharedEnds unchanged = sharedEnds(before, after);
    const std::string_view removed = std::string_view(before).substr(
        unchanged.head, before.size() - unchanged.head - unchanged.tail);
    const int64_t changeFrom = int64_t(unchanged.head);
    const int64_t insertedBytes = int64_t(after.size() - unchanged.head - unchanged.tail);
    // The text before the stretch is as it was: its offset is the same in both.
    const int32_t offset = utf16OffsetOfPosition(host, changeFrom);
    const auto removedUnits = int32_t(utf8ToUtf16(removed).size());
    const long removedBreaks = long(std::count(removed.begin(), removed.end(), '\n'));
    m_quietStep->undone = !redo;
    quietlyReplaced(changeFrom, offset, removedUnits, removedBreaks, insertedBytes,
                    removed.size() == before.size());
}

void SciEditDocument::attachView(QsciScintilla *view)
{
    if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void SciEditDocument::detachView(QsciScintilla *view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

int32_t SciEditDocument::longestLineLength() const
{
    if (m_longestLine >= 0)
        return m_longestLine;
    // A line has no more UTF-16 units than UTF-8 bytes: only lines with more bytes than the
    // longest so far are counted.
    const std::string_view text = utf8Text();
    int32_t longest = 0;
    for (size_t lineStart = 0;;) {
        const size_t found = text.find('\n', lineStart);
        const size_t lineEnd = found == std::string_view::npos ? text.size() : found;
        if (lineEnd - lineStart > size_t(longest))
            longest =
                std::max(longest, utf16UnitsBetween(*m_host, int64_t(lineStart), int64_t(lineEnd)));
        if (found == std::string_view::npos)
            break;
        lineStart = found + 1;
    }
    m_longestLine = longest;
    return longest;
}

void SciEditDocument::beginCompoundEdit()
{
    if (m_compoundDepth == 0)
        m_changesInStep = 0;
    ++m_compoundDepth;
    m_host->SendScintilla(Sci::SCI_BEGINUNDOACTION);
}

void SciEditDocument::endCompoundEdit()
{
    if (m_compoundDepth == 0)
        return;
    --m_compoundDepth;
    m_host->SendScintilla(Sci::SCI_ENDUNDOACTION);
    // Any change after it forgets it again.
    if (m_compoundDepth == 0 && m_changesInStep >= kQuietStepChanges) {
        m_quietStep = QuietStep();
        m_quietStep->manyChanges = true;
    }
}

bool SciEditDocument::canUndo() const
{
    return m_host->SendScintilla(Sci::SCI_CANUNDO) != 0;
}

bool SciEditDocument::undo()
{
    if (isReadOnly() || !canUndo())
        return false;
    m_host->SendScintilla(Sci::SCI_UNDO);
    updateModified();
    return true;
}

void SciEditDocument::clearUndoHistory()
{
    // Emptying the history also makes the present text the saved one.
    m_forcedModified = isModified();
    m_quietStep.reset();
    m_host->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    updateModified();
}

bool SciEditDocument::isModified() const
{
    return m_forcedModified || m_host->SendScintilla(Sci::SCI_GETMODIFY) != 0;
}

void SciEditDocument::setModified(bool modified)
{
    m_forcedModified = modified;
    if (!modified)
        m_host->SendScintilla(Sci::SCI_SETSAVEPOINT);
    updateModified();
}

bool SciEditDocument::isReadOnly() const
{
    return m_host->SendScintilla(Sci::SCI_GETREADONLY) != 0;
}

void SciEditDocument::setReadOnly(bool readOnly)
{
    m_host->SendScintilla(Sci::SCI_SETREADONLY, readOnly ? 1 : 0);
}

QsciDocument SciEditDocument::sciDocument() const
{
    return m_host->document();
}

void *SciEditDocument::piecesSciDocument() const
{
    ensurePiecesCurrent();
    return m_pieces ? m_pieces->document : nullptr;
}

QsciScintilla &SciEditDocument::shownHost() const
{
    ensurePiecesCurrent();
    return m_pieces ? m_pieces->host : *m_host;
}

int64_t SciEditDocument::viewPositionOfOffset(int32_t offset) const
{
    const int64_t position = positionOfUtf16Offset(*m_host, offset);
    ensurePiecesCurrent();
    if (!m_pieces)
        return position;
    const std::vector<int64_t> &cuts = m_pieces->textPositions;
    return position + (std::upper_bound(cuts.begin(), cuts.end(), position) - cuts.begin());
}

int32_t SciEditDocument::offsetOfViewPosition(int64_t position) const
{
    ensurePiecesCurrent();
    if (m_pieces) {
        position -= int64_t(m_pieces->breaksBefore(position));
    }
    return utf16OffsetOfPosition(*m_host, position);
}

bool SciEditDocument::hasLongLineBetween(int64_t from, int64_t to) const
{
    // One pass over the bytes of the lines: a message per line costs more than the text.
    const long first = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, from);
    const long last = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, to);
    const long start = m_host->SendScintilla(Sci::SCI_POSITIONFROMLINE, first);
    const long end = m_host->SendScintilla(Sci::SCI_POSITIONFROMLINE, last) +
                     m_host->SendScintilla(Sci::SCI_LINELENGTH, last);
    if (end <= start)
        return false;
    const auto *bytes = reinterpret_cast<const char *>(
        m_host->SendScintilla(Sci::SCI_GETRANGEPOINTER, start, end - start));
    if (bytes == nullptr)
        return false;
    const std::string_view text(bytes, size_t(end - start));
    for (size_t lineStart = 0; lineStart < text.size();) {
        const size_t lf = text.find('\n', lineStart);
        // A line's length counts its line break, as the control counts it.
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        if (int64_t(next - lineStart) > kLongLineLimit)
            return true;
        lineStart = next;
    }
    return false;
}

void SciEditDocument::ensurePiecesCurrent() const
{
    if (m_piecesStale && m_pieces)
        const_cast<SciEditDocument *>(this)->updatePieces();
}

void SciEditDocument::showLongLinesInPieces(bool inPieces)
{
    if (!inPieces) {
        m_pieces.reset();
        m_piecesStale = false;
        return;
    }
    if (!m_pieces)
        m_pieces = std::make_unique<Pieces>();
    // Many edits in a row cut the pieces once, when the views next need them.
    if (!m_piecesStale)
        QMetaObject::invokeMethod(
            m_notices.get(), [this] { ensurePiecesCurrent(); }, Qt::QueuedConnection);
    m_piecesStale = true;
}

void SciEditDocument::updatePieces()
{
    m_piecesStale = false;
    const std::string_view text = utf8Text();
    std::vector<int64_t> textPositions;
    // No more cuts than this (a cut backs off at most three bytes to a character's start).
    textPositions.reserve(text.size() / size_t(kLongLinePiece - 4) + 1);
    for (size_t lineStart = 0;;) {
        const size_t found = text.find('\n', lineStart);
        const size_t lineEnd = found == std::string_view::npos ? text.size() : found;
        if (lineEnd - lineStart > size_t(kLongLineLimit)) {
            for (size_t from = lineStart; lineEnd - from > size_t(kLongLinePiece);) {
                from = pieceEnd(text, from);
                textPositions.push_back(int64_t(from));
            }
        }
        if (found == std::string_view::npos)
            break;
        lineStart = found + 1;
    }
    m_pieces->textPositions = std::move(textPositions);
    QsciScintilla &copyHost = m_pieces->host;
    const std::vector<int64_t> &cuts = m_pieces->textPositions;
    {
        // The views showing the copy would each copy the new text into a notice.
        QuietChange quiet(copyHost, m_views, true);
        copyHost.SendScintilla(Sci::SCI_SETREADONLY, 0);
        copyHost.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
        // Without margin texts, lines coming in take no room for them.
        copyHost.SendScintilla(Sci::SCI_MARGINTEXTCLEARALL);
        copyHost.SendScintilla(Sci::SCI_CLEARALL);
        copyHost.SendScintilla(Sci::SCI_ALLOCATE, text.size() + cuts.size() + 65536);
        // Cut as it goes in, through a buffer of one step: no second copy of the whole text.
        std::string step;
        step.reserve(kAppendStep);
        const auto put = [&](std::string_view bytes) {
            while (!bytes.empty()) {
                const size_t length = std::min(bytes.size(), kAppendStep - step.size());
                step.append(bytes.substr(0, length));
                bytes.remove_prefix(length);
                if (step.size() == kAppendStep) {
                    copyHost.SendScintilla(Sci::SCI_APPENDTEXT, step.size(), step.data());
                    step.clear();
                }
            }
        };
        size_t taken = 0;
        for (int64_t cut : cuts) {
            put(text.substr(taken, size_t(cut) - taken));
            put("\n");
            taken = size_t(cut);
        }
        put(text.substr(taken));
        if (!step.empty())
            copyHost.SendScintilla(Sci::SCI_APPENDTEXT, step.size(), step.data());
        copyHost.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
        copyHost.SendScintilla(Sci::SCI_SETREADONLY, 1);
    }
    // What the views showing the copy would have said had their notices run.
    for (QsciScintilla *view : std::vector<QsciScintilla *>(m_views)) {
        if (view->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER) != m_pieces->document)
            continue;
        emit view->textChanged();
        emit view->linesChanged();
    }
    ensureUtf16LineIndex(copyHost);
    // The views number the lines of the text, not the pieces: a piece that goes on a line
    // shows no number.
    const long copyLines = copyHost.SendScintilla(Sci::SCI_GETLINECOUNT);
    long textLine = 0;
    size_t nextCut = 0; // the first cut whose break is not before the line
    for (long line = 0; line < copyLines; ++line) {
        const int64_t start = copyHost.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        while (nextCut < cuts.size() && cuts[nextCut] + int64_t(nextCut) < start - 1)
            ++nextCut;
        const bool goesOn = line > 0 && nextCut < cuts.size() &&
                            cuts[nextCut] + int64_t(nextCut) == start - 1;
        // The copy was filled afresh: its lines have no margin text yet.
        if (goesOn)
            continue;
        ++textLine;
        const QByteArray label = QByteArray::number(qlonglong(textLine));
        copyHost.SendScintilla(Sci::SCI_MARGINSETTEXT, line, label.constData());
        copyHost.SendScintilla(Sci::SCI_MARGINSETSTYLE, line, Sci::STYLE_LINENUMBER);
    }
    mirrorLineMarks();
}

void SciEditDocument::textInserted(int64_t position, int64_t length)
{
    m_quietStep.reset();
    ++m_changesInStep;
    const int32_t units = utf16UnitsBetween(*m_host, position, position + length);
    const int32_t offset = utf16OffsetOfPosition(*m_host, position);
    m_charCount += units;
    m_longestLine = -1;
    if (m_pieces || hasLongLineBetween(position, position + length))
        showLongLinesInPieces(true);
    notifyInserted(offset, units);
    if (!m_pieces)
        colourMarkedLinesBetween(position, position + length);
}

void SciEditDocument::colourMarkedLinesBetween(int64_t from, int64_t to)
{
    const long first = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, from);
    const long last = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, to);
    int lineMarks = 0;
    for (int kind = EditorMarkers::kLineMarkFirst; kind <= EditorMarkers::kLineMarkLast; ++kind)
        lineMarks |= 1 << kind;
    // Only the marked lines are visited: a long insertion has few of them, if any.
    for (long line = m_host->SendScintilla(Sci::SCI_MARKERNEXT, first, lineMarks);
         line >= 0 && line <= last;
         line = m_host->SendScintilla(Sci::SCI_MARKERNEXT, line + 1, lineMarks)) {
        const long markers = m_host->SendScintilla(Sci::SCI_MARKERGET, line);
        for (int kind = EditorMarkers::kLineMarkFirst; kind <= EditorMarkers::kLineMarkLast;
             ++kind) {
            if (markers & (1 << kind))
                colourMarkedLine(line, kind);
        }
    }
}

void SciEditDocument::aboutToRemove(int64_t position, int64_t length)
{
    m_pendingRemovalOffset = utf16OffsetOfPosition(*m_host, position);
    m_pendingRemovalUnits = utf16UnitsBetween(*m_host, position, position + length);
}

void SciEditDocument::textRemoved()
{
    m_quietStep.reset();
    ++m_changesInStep;
    m_charCount -= m_pendingRemovalUnits;
    m_longestLine = -1;
    if (m_pieces)
        showLongLinesInPieces(true);
    notifyRemoved(m_pendingRemovalOffset, m_pendingRemovalUnits);
}

void SciEditDocument::updateModified()
{
    const bool modified = isModified();
    if (modified == m_shownModified)
        return;
    m_shownModified = modified;
    notifyModifiedChanged();
}

void SciEditDocument::mirrorLineMarks()
{
    QsciScintilla &host = shownHost();
    const long length = host.SendScintilla(Sci::SCI_GETLENGTH);
    for (int kind = EditorMarkers::kLineMarkFirst; kind <= EditorMarkers::kLineMarkLast; ++kind) {
        host.SendScintilla(Sci::SCI_MARKERDELETEALL, kind);
        host.SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kTextFirst - 1 + kind);
        host.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0, length);
    }
    for (const EditMark &mark : marks(kLineMarks))
        mirrorLineMark(mark);
    mirrorBookmarks();
}

void SciEditDocument::mirrorBookmarks()
{
    QsciScintilla &host = shownHost();
    host.SendScintilla(Sci::SCI_MARKERDELETEALL, EditorMarkers::kBookmark);
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        const EditMark *mark = findMark(kBookmarks, std::u16string_view(&digit, 1));
        if (mark == nullptr || !mark->valid)
            continue;
        const long line =
            host.SendScintilla(Sci::SCI_LINEFROMPOSITION, viewPositionOfOffset(mark->offset));
        host.SendScintilla(Sci::SCI_MARKERADD, line, EditorMarkers::kBookmark);
    }
}

int SciEditDocument::lineMarkKind(const EditMark &mark)
{
    return mark.valid && mark.data > 0
               ? static_cast<int>(std::min<intptr_t>(mark.data, EditorMarkers::kLineMarkLast))
               : 0;
}

void SciEditDocument::mirrorLineMark(const EditMark &mark)
{
    const int kind = lineMarkKind(mark);
    if (kind == 0)
        return;
    QsciScintilla &host = shownHost();
    const long line =
        host.SendScintilla(Sci::SCI_LINEFROMPOSITION, viewPositionOfOffset(mark.offset));
    host.SendScintilla(Sci::SCI_MARKERADD, line, kind);
    colourMarkedLine(line, kind);
}

void SciEditDocument::unmirrorLineMark(const EditMark &mark)
{
    const int kind = lineMarkKind(mark);
    if (kind == 0)
        return;
    QsciScintilla &host = shownHost();
    const long line =
        host.SendScintilla(Sci::SCI_LINEFROMPOSITION, viewPositionOfOffset(mark.offset));
    host.SendScintilla(Sci::SCI_MARKERDELETE, line, kind);
    // Another mark of the kind may have come onto the line with an edit: it keeps the colour.
    if (host.SendScintilla(Sci::SCI_MARKERGET, line) & (1L << kind))
        return;
    const long start = host.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = host.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    host.SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kTextFirst - 1 + kind);
    host.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, start, end - start);
}

void SciEditDocument::colourMarkedLine(int64_t line, int kind)
{
    QsciScintilla &host = shownHost();
    const long start = host.SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = host.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    host.SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kTextFirst - 1 + kind);
    host.SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, end - start);
}
