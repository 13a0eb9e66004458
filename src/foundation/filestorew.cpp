/*
 * Implements the line list of a text file: adding, joining, searching, sorting and copying lines.
 * Added text goes through addLine, which splits it at line ends and hands the pieces to addPiece.
 * The third state slot links successive calls: while it is 1, the next piece extends the last line
 * instead of starting a new one. Fetching a line also moves the read cursor.
 */
#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "platform/charclass.h"
#include "platform/utf.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace {

// Shared by all stores in the process, hence atomic.
std::atomic<int> g_openRetryDelay{200};

} // namespace

FileStoreW::FileStoreW() : m_state(3, -1)
{
    m_state[2] = 0;
}

FileStoreW::~FileStoreW()
{
    delete m_errors;
}

void FileStoreW::setOpenRetryDelay(int milliseconds)
{
    g_openRetryDelay = std::max(milliseconds, 0);
}

int FileStoreW::openRetryDelay()
{
    return g_openRetryDelay;
}

ErrorStoreW &FileStoreW::errors()
{
    if (m_errors == nullptr)
        m_errors = new ErrorStoreW(0);
    return *m_errors;
}

FileStoreW &FileStoreW::operator=(const FileStoreW &other)
{
    if (&other == this)
        return *this;
    // clear() has to come first because it frees the old error record, and the state must be
    // assigned after appendLines, since addLine resets the open-line slot. The cursor is not
    // copied and stays at its cleared position.
    clear();
    appendLines(other);
    if (other.m_errors != nullptr)
        m_errors = new ErrorStoreW(*other.m_errors);
    m_name.assignFrom(other.m_name);
    m_state.assign(other.m_state);
    m_codePage = other.m_codePage;
    m_scratch = other.m_scratch;
    m_byteOrderMark = other.m_byteOrderMark;
    m_text = other.m_text;
    m_firstLineEnd = other.m_firstLineEnd;
    m_sniffMode = 0;
    return *this;
}

void FileStoreW::clear()
{
    m_name.setStringAndStringLength(u"", 0);
    m_text.clear(true);
    m_sniffMode = 0;
    m_state[0] = -1;
    m_state[1] = -1;
    m_state[2] = 0;
    m_cursor = SpecificLocationW(-1, 1, -1);
    deleteAll();
    delete m_errors;
    m_errors = nullptr;
    // This pointed into a line that deleteAll has just released.
    m_currentLine = nullptr;
    m_codePage = 0;
    m_byteOrderMark = 1;
    m_firstLineEnd = 0;
}

// Needs zero-terminated text. Looking at text[i + 1] stays within it because text[i] is not the
// terminator. In "\r\r\n" the first CR counts alone, with length 1.
int FileStoreW::findLineEnd(const char16_t *text, int *length)
{
    if (text == nullptr)
        return -1;
    for (int i = 0; text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        const char16_t next = text[i + 1];
        const bool pair = (c == u'\r' && next == u'\n') || (c == u'\n' && next == u'\r');
        if (length != nullptr)
            *length = pair ? 2 : 1;
        return i;
    }
    return -1;
}

void FileStoreW::addLine(StrStoreW **text, uint32_t flags)
{
    std::unique_ptr<StrStoreW> owned(text != nullptr ? *text : nullptr);
    if (text != nullptr)
        *text = nullptr;
    if (!owned)
        owned = std::make_unique<StrStoreW>();
    // Decoding comes before the split, so a decoded line end separates lines. The unescape flag is
    // dropped to avoid decoding twice: "&amp;lt;" must end as "&lt;", not "<".
    if (flags & kAddDecodeEntities) {
        owned->decodeEntities(nullptr, nullptr, 1);
        flags &= ~kAddUnescape;
    }
    if (flags & kAddCloseFirst)
        m_state[2] = 0;
    const std::u16string_view all = owned->view();
    if ((flags & kAddOpenUnlessLf) && (all.empty() || all.back() != u'\n'))
        flags |= kAddKeepOpen;

    // Empty text still passes one empty piece on. "a\r\nb\n" gives "a" and "b": after the second
    // piece position reaches the size, and the break prevents an extra empty line for the final
    // line end.
    size_t position = 0;
    bool first = true;
    for (;;) {
        int endLength = 0;
        const int found = findLineEnd(all.data() + position, &endLength);
        const size_t pieceLength = found < 0 ? all.size() - position : static_cast<size_t>(found);
        addPiece(all.data() + position, pieceLength, first, flags);
        first = false;
        if (found < 0)
            break;
        position += pieceLength + static_cast<size_t>(endLength);
        if (position >= all.size())
            break;
    }
    // Set only now, because addPiece reads the previous value to decide whether the first piece
    // continues the last line.
    m_state[2] = (flags & kAddKeepOpen) ? 1 : 0;
}

// Only the first piece of a call may continue an open line; later ones follow a line end. With
// kAddUnescape the piece is a view of m_scratch, valid until that is next changed, so it is copied
// into the line at once.
void FileStoreW::addPiece(const char16_t *text, size_t length, bool first, uint32_t flags)
{
    std::u16string_view piece(text, length);
    if (flags & kAddUnescape) {
        StrStoreW::unescapeHtml(m_scratch, piece, 1 | 2 | 4);
        piece = m_scratch.view();
    }
    StrStoreW *last = getInArray() > 0 ? getAt(getInArray() - 1) : nullptr;
    if (first && m_state[2] == 1 && last != nullptr) {
        // No space is added to an empty line or after an existing space.
        if ((flags & kAddSpaceJoin) && !last->isEmpty() &&
            last->getString()[last->getLength() - 1] != u' ')
            last->appendChar(u' ');
        last->append(piece);
        return;
    }
    add(new StrStoreW(piece));
}

// Skips holes, so later lines can get lower indexes than in other. If the last line here is open,
// the first copied line is joined to it, and a line containing line ends is split again.
void FileStoreW::appendLines(const FileStoreW &other)
{
    for (uint32_t i = 0; i < other.getCount(); ++i) {
        const StrStoreW *line = other.getAt(i);
        if (line == nullptr)
            continue;
        StrStoreW *copy = new StrStoreW(*line);
        addLine(&copy, 0);
    }
}

// The cursor moves even if the line does not exist. The returned text belongs to the line and must
// not be used after that line is deleted.
const char16_t *FileStoreW::getLine(int index, SpecificLocationW *location)
{
    m_state[1] = index + 1;
    m_cursor.line = index + 1;
    m_cursor.column = -1;
    if (location != nullptr)
        *location = m_cursor;
    const StrStoreW *line = index >= 0 ? getAt(static_cast<uint32_t>(index)) : nullptr;
    m_currentLine = line != nullptr ? line->getString() : nullptr;
    return m_currentLine;
}

int FileStoreW::getLineCount() const
{
    const int count = static_cast<int>(getCount());
    return (m_state[2] == 1 && count > 0) ? count - 1 : count;
}

bool FileStoreW::deleteLine(uint32_t index)
{
    if (index >= getCount())
        return false;
    return withCatchSite(u"20120817127", [&] { return remove(index); });
}

// Keeps the first occurrence of each line, and leaves empty lines and holes alone. The set holds
// views into kept lines only, because a failed insert stores nothing. After a removal i stays,
// counting on the next line to move into its place.
int FileStoreW::removeDuplicateLines()
{
    std::unordered_set<std::u16string_view> seen;
    int removed = 0;
    for (uint32_t i = 0; i < getCount();) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr || line->isEmpty() || seen.insert(line->view()).second) {
            ++i;
            continue;
        }
        if (!remove(i))
            break;
        ++removed;
    }
    return removed;
}

bool FileStoreW::hasNonBlankLine() const
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            continue;
        for (const char16_t c : line->view()) {
            if (!isAsciiSpace(c))
                return true;
        }
    }
    return false;
}

bool FileStoreW::containsLine(const StrStoreW &text) const
{
    for (uint32_t i = getCount(); i-- > 0;) {
        const StrStoreW *line = getAt(i);
        if (line != nullptr && line->view() == text.view())
            return true;
    }
    return false;
}

// Separators depend on lines written, not on the index, so holes add none. With flag 8 the first
// line follows the old text directly: "x" plus lines "a" and "b" gives "xa\nb".
const char16_t *FileStoreW::joinLines(StrStoreW &out, uint32_t flags) const
{
    if (!(flags & 8))
        out.setStringAndStringLength(u"", 0);
    const std::u16string_view separator = (flags & 2) ? u"\r\n" : u"\n";
    bool any = false;
    for (uint32_t i = 0; i < getCount(); ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            continue;
        if (any)
            out.append(separator);
        out.append(*line);
        any = true;
    }
    return (flags & 4) ? out.getString() : nullptr;
}

int FileStoreW::replaceInLines(const char16_t *find, const char16_t *replacement)
{
    int replaced = 0;
    for (uint32_t i = 0; i < getCount(); ++i) {
        if (StrStoreW *line = getAt(i))
            replaced += line->replaceAll(find, replacement, true, false);
    }
    return replaced;
}

void FileStoreW::trimLines()
{
    for (uint32_t i = 0; i < getCount(); ++i) {
        if (StrStoreW *line = getAt(i))
            line->trim(StrStoreW::kTrimBoth);
    }
}

void FileStoreW::sortAscending()
{
    sortLines(StrStoreW::StrStoreW_Ptr_Less_Case(), false);
}

void FileStoreW::sortDescending()
{
    sortLines(StrStoreW::StrStoreW_Ptr_Less_Case(), true);
}

void FileStoreW::sortAscendingNoCase()
{
    sortLines(StrStoreW::StrStoreW_Ptr_Less_NoCase(), false);
}

void FileStoreW::sortDescendingNoCase()
{
    sortLines(StrStoreW::StrStoreW_Ptr_Less_NoCase(), true);
}

template <class Less>
void FileStoreW::sortLines(Less less, bool descending)
{
    std::vector<StrStoreW *> lines;
    lines.reserve(getCount());
    for (uint32_t i = 0; i < getCount(); ++i)
        lines.push_back(getAt(i));
    // Holes of a sparse list sort last and stay holes.
    std::stable_partition(lines.begin(), lines.end(), [](StrStoreW *p) { return p != nullptr; });
    const auto used = std::find(lines.begin(), lines.end(), nullptr);
    if (descending)
        std::sort(lines.begin(), used, [&](StrStoreW *a, StrStoreW *b) { return less(b, a); });
    else
        std::sort(lines.begin(), used, less);
    for (uint32_t i = 0; i < lines.size(); ++i) {
        if (!setPointer(lines[i], i, false, kKeepSparse))
            break;
    }
}

// Queries by path without opening, so unreadable files and directories can succeed too. A size of
// 5368709120 bytes is reported as 1073741824.
bool getFileSize(const char16_t *name, uint32_t *size)
{
    if (size != nullptr)
        *size = 0;
    if (name == nullptr)
        return false;
    struct stat info{};
    if (::stat(utf16ToUtf8(name).c_str(), &info) != 0)
        return false;
    if (size != nullptr)
        *size = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) & 0xFFFFFFFFu);
    return true;
}
