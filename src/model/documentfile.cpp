#include "model/documentfile.h"

#include "foundation/filestorew.h"
#include "foundation/pagecharset.h"
#include "model/encodingnames.h"
#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/fileservices.h"
#include "platform/formatter.h"
#include "platform/utf.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t kUtf32Le = 12000;
constexpr int32_t kUtf32Be = 12001;
// Text is encoded and written in pieces of about this many UTF-16 units.
constexpr size_t kChunkUnits = size_t{1} << 20;
// Offsets of a document are 32-bit: its text must stay below that.
constexpr size_t kMaxTextUnits = std::numeric_limits<int32_t>::max() - 1;
// The unwritable characters a refused save names.
constexpr int kNamedCharacters = 4;

struct ByteOrderMark
{
    int32_t codePage;
    std::string_view bytes;
};

// UTF-32LE first: its mark begins with the UTF-16LE one.
constexpr ByteOrderMark kMarks[] = {
    {kUtf32Le, std::string_view("\xFF\xFE\0\0", 4)},
    {kUtf32Be, std::string_view("\0\0\xFE\xFF", 4)},
    {65001, "\xEF\xBB\xBF"},
    {1200, "\xFF\xFE"},
    {1201, "\xFE\xFF"},
};

std::string_view markOf(int32_t codePage)
{
    for (const ByteOrderMark &mark : kMarks)
        if (mark.codePage == codePage)
            return mark.bytes;
    return {};
}

// Converters that carry a state from one character to the next (escape sequences, shifts):
// their text is encoded in one piece, so the bytes are those of the whole text.
bool isStateful(int32_t codePage)
{
    return codePage == 65000 || codePage == 50220 || codePage == 52936;
}

// Code pages our own conversions read and write exactly, byte for byte.
bool isExactByConstruction(int32_t codePage)
{
    return codePage == 0 || codePage == 1252 || codePage == 65001 || codePage == 1200 ||
           codePage == 1201 || codePage == kUtf32Le || codePage == kUtf32Be;
}

std::u16string quotedPath(const std::string &path)
{
    return u"\"" + utf8ToUtf16(path) + u"\"";
}

// Why a file could not be read, in the words of the load messages.
std::u16string readFailureText(int error, ReadStep step)
{
    switch (step) {
    case ReadStep::Inspect:
        if (error == EISDIR)
            break;
        return u"not a regular file";
    case ReadStep::TooLarge:
        return u"the file is too large to edit";
    case ReadStep::Changed:
        return u"the file changed while it was read; it was not loaded";
    case ReadStep::Open:
    case ReadStep::Read:
        break;
    }
    return errnoText(error);
}

std::u16string encodingName(int32_t codePage)
{
    const char16_t *name = encodingNameOf(codePage == 0 ? 1252 : codePage);
    if (name != nullptr)
        return name;
    return formatText(u"code page %d", {codePage});
}

size_t g_fileSizeLimit = kMaxTextUnits;

// 1234567 as "1,234,567".
std::u16string groupedDigits(uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::u16string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += static_cast<char16_t>(digits[i]);
    }
    return out;
}

// 1-based line and column (UTF-16 units) of an offset of a text.
void positionOf(std::u16string_view text, size_t offset, int32_t &line, int32_t &column)
{
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    column = static_cast<int32_t>(offset - lineStart) + 1;
}

// Turns every line break of the text into one LF and notes what each was.
void normalizeLineEnds(std::u16string &text, LineBreakStyle fallback, DocumentFileText &out)
{
    out.lineBreakStyle = fallback;
    std::vector<uint8_t> ends;
    bool mixed = false;
    const size_t size = text.size();
    char16_t *units = text.data();
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c > u'\r' || (c != u'\r' && c != u'\n')) {
            units[kept++] = c;
            continue;
        }
        LineBreakStyle kind = LineBreakStyle::Lf;
        if (c == u'\r') {
            kind = LineBreakStyle::Cr;
            if (i + 1 < size && units[i + 1] == u'\n') {
                kind = LineBreakStyle::CrLf;
                ++i;
            }
        }
        units[kept++] = u'\n';
        mixed = mixed || (!ends.empty() && ends.front() != static_cast<uint8_t>(kind));
        ends.push_back(static_cast<uint8_t>(kind));
    }
    text.resize(kept);
    if (!ends.empty())
        out.lineBreakStyle = static_cast<LineBreakStyle>(ends.front());
    if (mixed)
        out.lineEnds = std::move(ends);
}

// A file's bytes read into the upper half of a text of one unit per byte (bytes views them):
// UTF-8 and single-byte text decode in place into the same buffer, so the bytes and their
// text are not held side by side. False with error and step set as readWholeFile's.
bool readIntoTextBuffer(const std::string &path, size_t limit, std::u16string &text,
                        std::string_view &bytes, struct stat &status, int &error, ReadStep &step)
{
    const int fd = openRegularFile(path, status, error, &step);
    if (fd < 0)
        return false;
    const uint64_t size = status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
    bool read = false;
    if (size > limit) {
        error = EFBIG;
        step = ReadStep::TooLarge;
    } else if (size == 0) {
        // Files of the kernel's own have no size until read; they are small.
        std::string small;
        read = readOpenFile(fd, status, small, error, &step, limit);
        if (read) {
            text.assign(small.size(), u'\0');
            char *upper = reinterpret_cast<char *>(text.data()) + small.size();
            std::copy(small.begin(), small.end(), upper);
            bytes = std::string_view(upper, small.size());
        }
    } else {
        text.assign(static_cast<size_t>(size), u'\0');
        char *upper = reinterpret_cast<char *>(text.data()) + size;
        read = readOpenFileExactly(fd, upper, static_cast<size_t>(size), error, &step);
        bytes = std::string_view(upper, static_cast<size_t>(size));
    }
    ::close(fd);
    if (!read) {
        std::u16string().swap(text);
        bytes = {};
    }
    return read;
}

// A character of a text that a code page cannot hold, where it is first met.
struct Unwritable
{
    char32_t character;
    int32_t line;   // 1-based
    int32_t column; // 1-based, UTF-16 units
};

bool canWrite(char32_t character, int32_t codePage, std::unordered_map<char32_t, bool> &known)
{
    auto found = known.find(character);
    if (found != known.end())
        return found->second;
    std::u16string text;
    if (U_IS_SURROGATE(character)) {
        text.push_back(static_cast<char16_t>(character));
    } else if (character > 0xFFFF) {
        text.push_back(U16_LEAD(character));
        text.push_back(U16_TRAIL(character));
    } else {
        text.push_back(static_cast<char16_t>(character));
    }
    std::string bytes;
    CodecFaults faults;
    bool ok = encodeToCodePage(text, static_cast<uint32_t>(codePage), bytes, &faults) &&
              faults.count == 0;
    // A converter may write a character as the bytes of another: saved so, the file reads back
    // changed.
    if (ok && !isExactByConstruction(codePage) &&
        !encodedBytesReadBack(static_cast<uint32_t>(codePage))) {
        std::u16string back;
        ok = decodeFromCodePage(bytes, static_cast<uint32_t>(codePage), back) && back == text;
    }
    known.emplace(character, ok);
    return ok;
}

// Compares the bytes of a file read whole with those a save would write. A decoder may read two
// byte forms as one character: nothing was lost, but a save writes the form the code page
// writes. A character the code page writes as no bytes that read back as it would be changed by
// a save: it is counted, never passed for another byte form. The offset of the first is returned
// (CodecFaults::npos for none).
size_t compareWithSavedBytes(const std::string &bytes, int32_t codePage, std::u16string_view text,
                             UndecodedText &undecoded)
{
    std::string again;
    CodecFaults unwritten;
    const auto page = static_cast<uint32_t>(codePage);
    if (!encodeToCodePage(text, page, again, &unwritten) || again == bytes)
        return CodecFaults::npos;
    std::u16string back;
    if (unwritten.count == 0 &&
        (encodedBytesReadBack(page) || (decodeFromCodePage(again, page, back) && back == text))) {
        undecoded.otherByteForms = true;
        return CodecFaults::npos;
    }
    std::unordered_map<char32_t, bool> known;
    size_t first = CodecFaults::npos;
    for (int32_t i = 0, length = static_cast<int32_t>(text.size()); i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        if (c < 0x80 || canWrite(static_cast<char32_t>(c), codePage, known))
            continue;
        if (undecoded.notWrittenBack++ == 0)
            first = static_cast<size_t>(start);
    }
    return first;
}

// Decodes the body of a file (after its mark), which lies in the upper half of text's buffer
// (readIntoTextBuffer), into text. Code page 0 is UTF-8 when that reads exactly, else
// windows-1252, which reads every byte. notWritten receives the offset of the first character
// read whole that a save would not write back (CodecFaults::npos for none).
bool decodeBody(std::string_view body, int32_t &codePage, std::u16string &text, CodecFaults &faults,
                UndecodedText &undecoded, size_t &notWritten)
{
    notWritten = CodecFaults::npos;
    if (codePage == 0)
        codePage = validUtf8Length(body) == body.size() ? 65001 : 1252;
    if (codePage == 65001 || codePage == 1252) {
        const size_t units = codePage == 65001 ? utf8ToUtf16(body, text.data(), &faults)
                                               : decodeWindows1252(body, text.data());
        text.resize(units);
        return true;
    }
    // Other converters write elsewhere: the bytes move out of the text's buffer first.
    const std::string bytes(body);
    std::u16string().swap(text);
    if (!decodeFromCodePage(bytes, static_cast<uint32_t>(codePage), text, &faults))
        return false;
    if (faults.count == 0 && !isExactByConstruction(codePage))
        notWritten = compareWithSavedBytes(bytes, codePage, text, undecoded);
    return true;
}

// The code page the text declares (XML declaration, "@charset", meta element); 0 for none.
int32_t declaredCodePage(std::string_view bytes)
{
    const int declared = detectPageCharsetInBytes(bytes);
    // A label browsers read as nothing (the replacement encoding) is no encoding to edit in.
    return declared > 0 && isSupportedCodePage(static_cast<uint32_t>(declared)) ? declared : 0;
}

std::u16string_view lineEndText(uint8_t kind)
{
    switch (static_cast<LineBreakStyle>(kind)) {
    case LineBreakStyle::Cr:
        return u"\r";
    case LineBreakStyle::CrLf:
        return u"\r\n";
    default:
        return u"\n";
    }
}

// Whether the last character of pair, which the code page cannot write alone, is written with
// the one before it (Big5 writes a letter and a combining mark it reads from one pair so).
bool writtenWithTheOneBefore(std::u16string_view pair, uint32_t codePage)
{
    std::string bytes;
    CodecFaults faults;
    std::u16string back;
    return encodeToCodePage(pair, codePage, bytes, &faults) && faults.count == 0 &&
           (encodedBytesReadBack(codePage) ||
            (decodeFromCodePage(bytes, codePage, back) && back == pair));
}

// Every character of the document the code page cannot hold: the first few distinct ones
// with their first place, and how many there are in all.
std::vector<Unwritable> findUnwritable(const EditDocument &document, int32_t codePage,
                                       int64_t &total)
{
    std::vector<Unwritable> named;
    std::unordered_map<char32_t, bool> known;
    total = 0;
    const int32_t lines = document.lineCount();
    for (int32_t line = 0; line < lines; ++line) {
        const std::u16string text = document.lineText(line);
        const int32_t length = static_cast<int32_t>(text.size());
        int32_t previous = 0;
        for (int32_t i = 0; i < length;) {
            const int32_t start = i;
            UChar32 c;
            U16_NEXT(text.data(), i, length, c);
            const bool written =
                c < 0x80 || canWrite(static_cast<char32_t>(c), codePage, known) ||
                (start > 0 &&
                 writtenWithTheOneBefore(std::u16string_view(text).substr(previous, i - previous),
                                         static_cast<uint32_t>(codePage)));
            previous = start;
            if (written)
                continue;
            ++total;
            bool seen = false;
            for (const Unwritable &u : named)
                seen = seen || u.character == static_cast<char32_t>(c);
            if (!seen && static_cast<int>(named.size()) < kNamedCharacters)
                named.push_back({static_cast<char32_t>(c), line + 1, start + 1});
        }
    }
    return named;
}

std::u16string describe(const Unwritable &u)
{
    std::u16string out;
    if (!U_IS_SURROGATE(u.character)) {
        out += u'"';
        if (u.character > 0xFFFF) {
            out.push_back(U16_LEAD(u.character));
            out.push_back(U16_TRAIL(u.character));
        } else {
            out.push_back(static_cast<char16_t>(u.character));
        }
        out += u"\" ";
    }
    out += formatText(u"(U+%04X) at line %d, column %d",
                      {static_cast<unsigned>(u.character), u.line, u.column});
    return out;
}

std::u16string unwritableMessage(const std::string &path, const EditDocument &document,
                                 int32_t codePage)
{
    int64_t total = 0;
    const std::vector<Unwritable> named = findUnwritable(document, codePage, total);
    std::u16string list;
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0)
            list += i + 1 == named.size() && static_cast<int64_t>(named.size()) == total ? u" and "
                                                                                         : u", ";
        list += describe(named[i]);
    }
    if (static_cast<int64_t>(named.size()) < total)
        list += u" ...";
    const std::u16string name = quotedPath(path);
    const std::u16string encoding = encodingName(codePage);
    return formatText(u"cannot save %s in %s: it cannot hold %d character%s of the text: %s. "
                      u"Choose an encoding that holds them, such as Unicode (UTF-8); the file "
                      u"was not changed",
                      {std::u16string_view(name), std::u16string_view(encoding),
                       static_cast<long long>(total), total == 1 ? u"" : u"s",
                       std::u16string_view(list)});
}

// Hands the encoded pieces of a text to a sink (a file, memory) and keeps count of what the
// code page cannot hold.
class EncodedWriter
{
public:
    // Takes the next bytes; false when they could not be kept (errno then says why).
    using Sink = std::function<bool(std::string_view bytes)>;

    EncodedWriter(Sink sink, int32_t codePage) : m_sink(std::move(sink)), m_codePage(codePage) {}

    [[nodiscard]] bool writeBytes(std::string_view bytes)
    {
        if (!bytes.empty() && !m_sink(bytes)) {
            m_error = errno;
            return false;
        }
        return true;
    }
    [[nodiscard]] bool flush(std::u16string &text)
    {
        const size_t faultsBefore = m_faults.count;
        const bool encoded =
            encodeToCodePage(text, static_cast<uint32_t>(m_codePage), m_bytes, &m_faults);
        if (encoded && m_faults.count == faultsBefore && !isExactByConstruction(m_codePage) &&
            !encodedBytesReadBack(static_cast<uint32_t>(m_codePage)))
            countCharactersNotReadBack(text);
        text.clear();
        return encoded && writeBytes(m_bytes);
    }
    size_t faults() const { return m_faults.count; }
    int error() const { return m_error; }

private:
    // Counts the characters of text whose bytes read back as another character: the code page
    // cannot hold them either.
    void countCharactersNotReadBack(std::u16string_view text)
    {
        if (decodeFromCodePage(m_bytes, static_cast<uint32_t>(m_codePage), m_back) &&
            m_back == text)
            return;
        for (int32_t i = 0, length = static_cast<int32_t>(text.size()); i < length;) {
            const int32_t start = i;
            UChar32 c;
            U16_NEXT(text.data(), i, length, c);
            if (c >= 0x80 && !canWrite(static_cast<char32_t>(c), m_codePage, m_known))
                m_faults.add(static_cast<size_t>(start));
        }
    }

    Sink m_sink;
    int32_t m_codePage;
    std::string m_bytes;  // reused from piece to piece
    std::u16string m_back; // the bytes read back, likewise
    std::unordered_map<char32_t, bool> m_known;
    CodecFaults m_faults;
    int m_error = 0;
};

enum class Encoded { Done, Failed, Unwritable };

// Encodes the document's text with its line breaks, the mark first when asked, piece by piece
// through writer. With Refuse it stops at the first piece the code page cannot hold all of.
Encoded encodeDocumentText(const EditDocument &document, EncodedWriter &writer, int32_t codePage,
                           bool byteOrderMark, UnwritableCharacters unwritable)
{
    if (byteOrderMark && !writer.writeBytes(markOf(codePage)))
        return Encoded::Failed;
    const std::vector<uint8_t> &ends = document.lineEnds();
    const uint8_t style = static_cast<uint8_t>(document.lineBreakStyle());
    const int32_t lines = document.lineCount();
    const size_t pieceUnits =
        isStateful(codePage) ? std::numeric_limits<size_t>::max() : kChunkUnits;
    std::u16string piece;
    for (int32_t line = 0; line < lines; ++line) {
        piece += document.lineText(line);
        if (line + 1 < lines) {
            const uint8_t kind =
                static_cast<size_t>(line) < ends.size() && ends[line] != 0 ? ends[line] : style;
            piece += lineEndText(kind);
        }
        if ((piece.size() >= pieceUnits || line + 1 == lines) && !writer.flush(piece))
            return Encoded::Failed;
        if (writer.faults() > 0 && unwritable == UnwritableCharacters::Refuse)
            return Encoded::Unwritable;
    }
    return Encoded::Done;
}

} // namespace

int32_t codePageOfByteOrderMark(std::string_view bytes, int32_t preferred, size_t *markLength)
{
    if (markLength != nullptr)
        *markLength = 0;
    // A UTF-16LE text that begins with U+0000 looks like a UTF-32LE mark; the code page asked
    // for decides.
    if (preferred == 1200 && bytes.substr(0, 2) == markOf(1200)) {
        if (markLength != nullptr)
            *markLength = 2;
        return 1200;
    }
    for (const ByteOrderMark &mark : kMarks) {
        if (bytes.substr(0, mark.bytes.size()) == mark.bytes) {
            if (markLength != nullptr)
                *markLength = mark.bytes.size();
            return mark.codePage;
        }
    }
    return 0;
}

size_t documentFileSizeLimit()
{
    return g_fileSizeLimit;
}

void setDocumentFileSizeLimit(size_t bytes)
{
    g_fileSizeLimit = bytes == 0 ? kMaxTextUnits : std::min(bytes, kMaxTextUnits);
}

bool readDocumentFile(const std::string &path, int32_t codePage, LineBreakStyle breakStyle,
                      DocumentFileText &out, std::u16string &error)
{
    out = DocumentFileText{};
    std::u16string text;
    std::string_view bytes;
    int readError = 0;
    struct stat status = {};
    ReadStep step = ReadStep::Read;
    const size_t limit = documentFileSizeLimit();
    if (!readIntoTextBuffer(path, limit, text, bytes, status, readError, step)) {
        if (step == ReadStep::TooLarge) {
            error = formatText(u"cannot read %s: the file is too large to edit: it has %s bytes, "
                               u"more than the %s bytes a document can hold; nothing was read "
                               u"or changed",
                               {std::u16string_view(quotedPath(path)),
                                std::u16string_view(groupedDigits(uint64_t(status.st_size))),
                                std::u16string_view(groupedDigits(limit))});
            return false;
        }
        error = u"cannot read " + quotedPath(path) + u": " + readFailureText(readError, step);
        return false;
    }
    size_t markLength = 0;
    int32_t used = codePageOfByteOrderMark(bytes, codePage, &markLength);
    out.byteOrderMark = used != 0;
    if (!out.byteOrderMark)
        used = codePage < 0 ? declaredCodePage(bytes) : codePage;
    if (used != 0 && !isSupportedCodePage(static_cast<uint32_t>(used))) {
        error = formatText(u"cannot read %s: code page %d is not supported",
                           {std::u16string_view(quotedPath(path)), used});
        return false;
    }
    const std::string_view body = bytes.substr(markLength);
    CodecFaults faults;
    size_t notWritten = CodecFaults::npos;
    if (!decodeBody(body, used, text, faults, out.undecoded, notWritten)) {
        error = formatText(u"cannot read %s in code page %d",
                           {std::u16string_view(quotedPath(path)), used});
        return false;
    }
    if (text.size() > kMaxTextUnits) {
        error = u"cannot read " + quotedPath(path) + u": the file is too large to edit";
        return false;
    }
    out.codePage = used;
    out.undecoded.count = static_cast<int64_t>(faults.count);
    out.undecoded.codePage = used;
    if (faults.count > 0 && faults.firstOffset != CodecFaults::npos)
        positionOf(text, faults.firstOffset, out.undecoded.line, out.undecoded.column);
    if (notWritten != CodecFaults::npos)
        positionOf(text, notWritten, out.undecoded.notWrittenLine, out.undecoded.notWrittenColumn);
    normalizeLineEnds(text, breakStyle, out);
    out.text = std::move(text);
    return true;
}

bool encodeDocument(const EditDocument &document, int32_t codePage, bool byteOrderMark,
                    std::string &bytes, std::u16string &error)
{
    if (codePage < 0)
        codePage = 65001;
    if (codePage != 0 && !isSupportedCodePage(static_cast<uint32_t>(codePage))) {
        error = formatText(u"code page %d is not supported", {codePage});
        return false;
    }
    bytes.clear();
    EncodedWriter writer(
        [&bytes](std::string_view piece) {
            bytes += piece;
            return true;
        },
        codePage);
    if (encodeDocumentText(document, writer, codePage, byteOrderMark,
                           UnwritableCharacters::WriteQuestionMarks) != Encoded::Done) {
        error = formatText(u"the text cannot be encoded in code page %d", {codePage});
        return false;
    }
    return true;
}

DocumentWrite writeDocumentFile(const std::string &path, const EditDocument &document,
                                int32_t codePage, bool byteOrderMark,
                                UnwritableCharacters unwritable, std::u16string &error)
{
    if (codePage < 0)
        codePage = 65001;
    if (codePage != 0 && !isSupportedCodePage(static_cast<uint32_t>(codePage))) {
        error = formatText(u"cannot save %s in code page %d, which is not supported; the file "
                           u"was not changed",
                           {std::u16string_view(quotedPath(path)), codePage});
        return DocumentWrite::Failed;
    }
    AtomicFile file;
    file.setKeepHardLinks(true);
    if (!file.open(path, AtomicFile::Mode::Replace)) {
        error = u"cannot save " + quotedPath(path) + u": " + errnoText(file.errorNumber()) +
                u"; the file was not changed";
        return DocumentWrite::Failed;
    }
    EncodedWriter writer(
        [&file](std::string_view bytes) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size();
        },
        codePage);
    const Encoded encoded =
        encodeDocumentText(document, writer, codePage, byteOrderMark, unwritable);
    if (encoded == Encoded::Unwritable) {
        file.discard();
        error = unwritableMessage(path, document, codePage);
        return DocumentWrite::Refused;
    }
    if (encoded == Encoded::Failed || !file.commit()) {
        const int code = encoded == Encoded::Failed ? writer.error() : file.errorNumber();
        file.discard();
        // Where the old content could not be put back, saying so beats "not changed".
        error = u"cannot save " + quotedPath(path) + u": " + errnoText(code != 0 ? code : EIO) +
                (file.keptCopy().empty() ? u"; the file was not changed"
                                         : std::u16string(u".") + keptCopyNote(file));
        return DocumentWrite::Failed;
    }
    return DocumentWrite::Written;
}
