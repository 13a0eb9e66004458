/*
 * Writes the stored lines to a stream or a file in a chosen code page, with an optional byte order
 * mark. The two path-based savers check the code page, open an AtomicFile, send its stream through
 * writeFileEx and writeLines, and commit only if that succeeded; otherwise they discard the output
 * and report the error. Flags travel along the whole path, except that the request to delete the
 * lines is held back until the commit is done.
 */
#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/fileservices.h"
#include "platform/utf.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kSaveOpenAttempts = 5;
constexpr int32_t kCannotOpenForWriting = 2011072604;
constexpr int32_t kUnsupportedCodePage = 2011072605;
constexpr int32_t kWriteFailed = 2011072606;
constexpr uint32_t kAppend = 4;
// Empties the line store, but only after a successful write.
constexpr uint32_t kDeleteLinesAfter = 0x80;

// Turns UTF-16 units into bytes of either order.
class Utf16Bytes
{
public:
    // The result refers to the member buffer, so the next call overwrites it. For U+20AC the bytes
    // are 20 AC in big-endian order and AC 20 otherwise.
    const std::string &convert(std::u16string_view text, bool bigEndian)
    {
        m_bytes.resize(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            const char high = static_cast<char>(text[i] >> 8);
            const char low = static_cast<char>(text[i] & 0xFF);
            m_bytes[2 * i] = bigEndian ? high : low;
            m_bytes[2 * i + 1] = bigEndian ? low : high;
        }
        return m_bytes;
    }

private:
    std::string m_bytes; // reused from line to line
};

// A reusable byte buffer of the conversions of StrStoreW.
struct ByteBuffer
{
    ByteBuffer() = default;
    // Copying is disabled because two owners would both delete[] the same array.
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ~ByteBuffer() { delete[] data; }

    char *data = nullptr; // owned (new[])
    int size = 0;
};

bool writeBytes(FILE *file, const char *bytes, size_t count)
{
    // The zero test comes first, so an empty buffer whose pointer is still null never reaches
    // fwrite.
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

bool writeBytes(FILE *file, const std::string &bytes)
{
    return writeBytes(file, bytes.data(), bytes.size());
}

// A negative code page means "use the record's", provided that one is not negative as well: (-1,
// 65001) gives 65001, (0, 65001) stays 0 and (-1, -1) stays -1.
int effectiveCodePage(int codePage, int recordCodePage)
{
    if (codePage < 0 && recordCodePage >= 0)
        return recordCodePage;
    return codePage;
}

bool canWriteCodePage(int codePage)
{
    // Zero and negative values pass without a lookup, which also keeps a negative number from
    // being cast to a huge unsigned one.
    return codePage <= 0 || isSupportedCodePage(static_cast<uint32_t>(codePage));
}

void quoted(StrStoreW &out, const StrStoreW &text)
{
    out.appendChar(u'"');
    out.append(text);
    out.appendChar(u'"');
}

StrStoreW unsupportedMessage(const StrStoreW &path, int codePage)
{
    StrStoreW message(u"cannot save ");
    quoted(message, path);
    message.append(u" in codepage ");
    message.appendInt(codePage);
    message.append(u", which is not supported; the file was not changed");
    return message;
}

StrStoreW writeFailedMessage(const StrStoreW &path, int errorNumber)
{
    StrStoreW message(u"cannot write ");
    quoted(message, path);
    message.append(u": ");
    // EIO stands in when no error number was recorded, so the message doesn't describe error 0.
    message.append(std::u16string_view(errnoText(errorNumber != 0 ? errorNumber : EIO)));
    message.append(u"; the file was not changed");
    return message;
}

} // namespace

int FileStoreW::writeFileEx(FILE *file, int codePage, int bom, const char16_t *lineEnd,
                            uint32_t flags)
{
    // Needed before writeLines, which builds a string view from this pointer and cannot take null.
    if (lineEnd == nullptr)
        lineEnd = u"\r\n";
    codePage = effectiveCodePage(codePage, m_codePage);
    if (!canWriteCodePage(codePage)) {
        StrStoreW message(u"codepage ");
        message.appendInt(codePage);
        message.append(u" is not supported for writing");
        errors().setError(kUnsupportedCodePage, message.getString());
        return -1;
    }
    // A positive bom forces the mark, 0 suppresses it, and a negative one follows m_byteOrderMark.
    const bool markOn = bom > 0 || (bom != 0 && m_byteOrderMark != 0);
    // Appending never writes a mark, since it would land in the middle of existing text.
    const bool mark = codePage > 0 && !(flags & kAppend) && markOn;
    const int result = writeLines(file, codePage, mark, lineEnd);
    if (result == 0 && (flags & kDeleteLinesAfter))
        deleteAll();
    return result;
}

int FileStoreW::writeLines(FILE *file, int codePage, bool mark, const char16_t *lineEnd)
{
    if (file == nullptr)
        return -2;
    const std::u16string_view end(lineEnd);
    bool written = true;
    if (mark) {
        // The mark must precede all lines. A code page other than these three gets none, even when
        // mark is true.
        if (codePage == static_cast<int>(kCodePageUtf16Le))
            written = writeBytes(file, "\xFF\xFE", 2);
        else if (codePage == static_cast<int>(kCodePageUtf16Be))
            written = writeBytes(file, "\xFE\xFF", 2);
        else if (codePage == static_cast<int>(kCodePageUtf8))
            written = writeBytes(file, "\xEF\xBB\xBF", 3);
    }
    const bool utf16 = codePage == static_cast<int>(kCodePageUtf16Le) ||
                       codePage == static_cast<int>(kCodePageUtf16Be);
    const bool bigEndian = codePage == static_cast<int>(kCodePageUtf16Be);
    const bool utf8 = codePage == static_cast<int>(kCodePageUtf8);
    // A code page still negative here, because the record had none either, is converted as 0.
    const int byteCodePage = codePage < 0 ? 0 : codePage;

    Utf16Bytes units;
    ByteBuffer buffer;
    std::string endBytes;
    // The line end is encoded once, in the same encoding as the lines, and reused for each of
    // them.
    if (utf16) {
        endBytes = units.convert(end, bigEndian);
    } else if (utf8) {
        endBytes = utf16ToUtf8(end);
    } else if (!encodeToCodePage(end, static_cast<uint32_t>(byteCodePage), endBytes)) {
        endBytes.clear();
    }

    // Testing written in the condition ends the loop at the first failed write.
    for (uint32_t i = 0; i < getCount() && written; ++i) {
        const StrStoreW *line = getAt(i);
        if (line == nullptr)
            throw Exception(u"FileStoreW::writeFileEx(): line is NULL");
        const int length = static_cast<int>(line->getLength());
        if (utf16) {
            written = writeBytes(file, units.convert(line->view(), bigEndian));
        } else if (utf8) {
            const int count = StrStoreW::convertUnicodeToUtf8(line->getString(), &buffer.data,
                                                              &buffer.size, length, 0);
            written = writeBytes(file, buffer.data, static_cast<size_t>(count));
        } else {
            const int count = StrStoreW::convertWideCharToMultiByte(
                line->getString(), &buffer.data, byteCodePage, &buffer.size, length, 0);
            written = count <= 0 || writeBytes(file, buffer.data, static_cast<size_t>(count));
        }
        // The end follows the last line too: "a" and "b" with "\n" give "a\nb\n".
        written = written && writeBytes(file, endBytes);
    }
    // A full disk or a closed stream shows only here or at the flush.
    if (!written || std::fflush(file) != 0 || std::ferror(file)) {
        errors().setError(kWriteFailed, u"write error in writeFileEx()");
        return -2;
    }
    return 0;
}

// Returns 0 on success and -1 on each reported failure. The lines are left in place unless the
// save succeeded and the flags ask for deletion.
int FileStoreW::saveFile(const StrStoreW &path, int codePage, int bom, const char16_t *lineEnd,
                         uint32_t flags)
{
    const char16_t *mode = (flags & kAppend) ? u"ab" : u"wb";
    const int effective = effectiveCodePage(codePage, m_codePage);
    if (!canWriteCodePage(effective)) {
        // Refused before opening, so the old file stays as it was.
        errors().setError(kUnsupportedCodePage, unsupportedMessage(path, effective).getString());
        return -1;
    }
    AtomicFile out;
    const std::string target = utf16ToUtf8(path.view());
    const AtomicFile::Mode openMode =
        (flags & kAppend) ? AtomicFile::Mode::Append : AtomicFile::Mode::Replace;
    bool opened = false;
    // Up to five tries, with a pause before each one but the first, so a file that is briefly
    // unavailable may still open.
    for (int attempt = 0; attempt < kSaveOpenAttempts && !opened; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(openRetryDelay()));
        opened = out.open(target, openMode);
    }
    if (!opened) {
        StrStoreW message(u"cannot open ");
        quoted(message, path);
        message.append(u" for writing with mode \"");
        message.append(mode);
        message.append(u"\"; is there a write permission problem?");
        errors().setError(kCannotOpenForWriting, message.getString());
        return -1;
    }
    // The delete flag is masked out because writeFileEx would empty the store before the commit,
    // and a failed commit would then lose the lines.
    const int written =
        writeFileEx(out.stream(), codePage, bom, lineEnd, flags & ~kDeleteLinesAfter);
    // Read at once, since later calls such as discard() may change errno.
    const int writeError = errno;
    if (written != 0 || !out.commit()) {
        // If the writing succeeded, it was the commit that failed, and its own error number
        // applies.
        const int error = written != 0 ? writeError : out.errorNumber();
        out.discard();
        errors().setError(kWriteFailed, writeFailedMessage(path, error).getString());
        return -1;
    }
    if (flags & kDeleteLinesAfter)
        deleteAll();
    return 0;
}

// Starts from the record's code page and lets the flags override it. Of bits 1, 2, 8 and 0x10 the
// first one set in that order wins, so 9 gives UTF-16LE, not UTF-8.
int FileStoreW::streamCodePage(uint32_t flags) const
{
    int codePage = m_codePage;
    if ((flags & 0x20) && codePage == 0)
        codePage = static_cast<int>(kCodePageUtf8);
    if (flags & 1)
        codePage = static_cast<int>(kCodePageUtf16Le);
    else if (flags & 2)
        codePage = 0;
    else if (flags & 8)
        codePage = static_cast<int>(kCodePageUtf8);
    else if (flags & 0x10)
        codePage = static_cast<int>(kCodePageUtf16Be);
    // Bit 0x40 only replaces a code page that is still 0. Bit 0x20 has already turned 0 into
    // UTF-8, so it takes precedence, and bit 2 keeps 0 as an explicit choice.
    if ((flags & 0x40) && codePage == 0 && !(flags & 2))
        codePage = static_cast<int>(kCodePageUtf16Le);
    return codePage;
}

int FileStoreW::writeToStream(FILE *file, const char16_t *lineEnd, uint32_t flags)
{
    // Bit 0x100 switches the mark off; without it, -1 leaves the choice to m_byteOrderMark. The
    // mask below then drops that bit but keeps the append and delete bits.
    const int bom = (flags & 0x100) ? 0 : -1;
    return writeFileEx(file, streamCodePage(flags), bom, lineEnd, flags & 0xFF);
}

// Opens just once, unlike saveFile. Returns -1 if the code page is refused or the file does not
// open, and -2 if writing or committing fails.
int FileStoreW::writeFile(const StrStoreW &path, const char16_t *lineEnd, uint32_t flags)
{
    const int codePage = effectiveCodePage(streamCodePage(flags), m_codePage);
    if (!canWriteCodePage(codePage)) {
        // Refused before opening, so the old file stays as it was.
        errors().setError(kUnsupportedCodePage, unsupportedMessage(path, codePage).getString());
        return -1;
    }
    AtomicFile out;
    const AtomicFile::Mode mode =
        (flags & kAppend) ? AtomicFile::Mode::Append : AtomicFile::Mode::Replace;
    if (!out.open(utf16ToUtf8(path.view()), mode))
        return -1;
    // Deletion again waits for the commit, while bit 0x100 still passes through to writeToStream.
    const int result = writeToStream(out.stream(), lineEnd, flags & ~kDeleteLinesAfter);
    const int writeError = errno;
    if (result != 0 || !out.commit()) {
        const int error = result != 0 ? writeError : out.errorNumber();
        out.discard();
        errors().setError(kWriteFailed, writeFailedMessage(path, error).getString());
        return -2;
    }
    if (flags & kDeleteLinesAfter)
        deleteAll();
    return 0;
}
