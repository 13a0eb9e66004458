#include "editor/scieditdocument.h"

#include "editor/editormarkers.h"
#include "editor/utf16positions.h"
#include "platform/utf.h"

#include <QObject>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <climits>

namespace {

using Sci = QsciScintillaBase;

// CR LF and lone CR become LF; the bytes are UTF-8, whose multi-byte forms hold no CR.
std::string withLfBreaks(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            out += bytes[i];
            continue;
        }
        out += '\n';
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    return out;
}

// Valid UTF-8 is stored as it is; anything else goes through UTF-16, so that bad sequences
// become U+FFFD, which counts one unit in the document as it does in the text it reads back.
std::string wellFormed(std::string_view bytes)
{
    if (validUtf8Length(bytes) == bytes.size())
        return std::string(bytes);
    return utf16ToUtf8(utf8ToUtf16(bytes));
}

} // namespace

// The host control's notices, and the document's own client that mirrors its line marks.
class SciEditDocument::HostNotices : public QObject, public EditDocumentClient
{
public:
    explicit HostNotices(SciEditDocument &document) : m_document(document) {}

    void marksChanged(EditDocument &, int list) override
    {
        if (list == EditDocument::kLineMarks)
            m_document.mirrorLineMarks();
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
    const std::string bytes = withLfBreaks(utf16ToUtf8(text));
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
    setUtf8Text(utf16ToUtf8(joined));
}

void SciEditDocument::setUtf8Text(std::string_view utf8)
{
    std::string normalized = wellFormed(utf8);
    if (normalized.find('\r') != std::string::npos)
        normalized = withLfBreaks(normalized);
    const int32_t oldCount = m_charCount;
    const bool readOnly = isReadOnly();
    QsciScintilla &host = *m_host;
    m_loading = true;
    host.SendScintilla(Sci::SCI_SETREADONLY, 0);
    // A load is no edit: nothing of it may stay in the undo history (nor its memory).
    host.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0);
    host.SendScintilla(Sci::SCI_CLEARALL);
    host.SendScintilla(Sci::SCI_APPENDTEXT, normalized.size(), normalized.data());
    host.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1);
    host.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    host.SendScintilla(Sci::SCI_SETSAVEPOINT);
    host.SendScintilla(Sci::SCI_SETREADONLY, readOnly ? 1 : 0);
    m_loading = false;
    const int64_t lastLine = host.SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
    const int64_t total =
        utf16LineStart(host, lastLine) +
        int64_t(utf16UnitsBetween(host, host.SendScintilla(Sci::SCI_POSITIONFROMLINE, lastLine),
                                  host.SendScintilla(Sci::SCI_GETLENGTH)));
    m_charCount = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    m_longestLine = -1;
    m_forcedModified = false;
    notifyTextReplaced(oldCount, m_charCount);
    updateModified();
}

std::string_view SciEditDocument::utf8Text() const
{
    const auto *bytes =
        reinterpret_cast<const char *>(m_host->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
    return std::string_view(bytes, static_cast<size_t>(m_host->SendScintilla(Sci::SCI_GETLENGTH)));
}

int32_t SciEditDocument::longestLineLength() const
{
    if (m_longestLine < 0) {
        int32_t longest = 0;
        const int32_t lines = lineCount();
        for (int32_t line = 0; line < lines; ++line)
            longest = std::max(longest, lineLength(line));
        m_longestLine = longest;
    }
    return m_longestLine;
}

void SciEditDocument::beginCompoundEdit()
{
    ++m_compoundDepth;
    m_host->SendScintilla(Sci::SCI_BEGINUNDOACTION);
}

void SciEditDocument::endCompoundEdit()
{
    if (m_compoundDepth == 0)
        return;
    --m_compoundDepth;
    m_host->SendScintilla(Sci::SCI_ENDUNDOACTION);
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

void SciEditDocument::textInserted(int64_t position, int64_t length)
{
    const int32_t units = utf16UnitsBetween(*m_host, position, position + length);
    const int32_t offset = utf16OffsetOfPosition(*m_host, position);
    m_charCount += units;
    m_longestLine = -1;
    notifyInserted(offset, units);
    // Text typed into a marked line takes the line's text colour.
    const long first = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, position);
    const long last = m_host->SendScintilla(Sci::SCI_LINEFROMPOSITION, position + length);
    for (long line = first; line <= last; ++line) {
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
    m_charCount -= m_pendingRemovalUnits;
    m_longestLine = -1;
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
    QsciScintilla &host = *m_host;
    const long length = host.SendScintilla(Sci::SCI_GETLENGTH);
    for (int kind = EditorMarkers::kLineMarkFirst; kind <= EditorMarkers::kLineMarkLast; ++kind) {
        host.SendScintilla(Sci::SCI_MARKERDELETEALL, kind);
        host.SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kTextFirst - 1 + kind);
        host.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0, length);
    }
    for (const EditMark &mark : marks(kLineMarks)) {
        if (!mark.valid || mark.data <= 0)
            continue;
        const int kind =
            static_cast<int>(std::min<intptr_t>(mark.data, EditorMarkers::kLineMarkLast));
        const long line =
            host.SendScintilla(Sci::SCI_LINEFROMPOSITION, positionOfUtf16Offset(host, mark.offset));
        host.SendScintilla(Sci::SCI_MARKERADD, line, kind);
        colourMarkedLine(line, kind);
    }
}

void SciEditDocument::colourMarkedLine(int64_t line, int kind)
{
    const long start = m_host->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = m_host->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    m_host->SendScintilla(Sci::SCI_SETINDICATORCURRENT, EditorMarkers::kTextFirst - 1 + kind);
    m_host->SendScintilla(Sci::SCI_INDICATORFILLRANGE, start, end - start);
}
