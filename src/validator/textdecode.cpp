#include "validator/textdecode.h"

#include "foundation/filestorew.h"
#include "platform/codepage.h"
#include "platform/fileservices.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace validator {

namespace {

// Returns the byte length of a valid UTF-8 sequence at `pos`, or 0 when it is not valid.
size_t validUtf8Length(std::string_view bytes, size_t pos)
{
    auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char c = b(pos);
    size_t need;
    uint32_t min;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        min = 0x10000;
    } else {
        return 0;
    }
    uint32_t value = c & (0x3F >> need);
    for (size_t i = 1; i <= need; ++i) {
        if (pos + i >= bytes.size() || (b(pos + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b(pos + i) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return need + 1;
}

// The 1-based line of the first invalid UTF-8 byte, 0 when every byte is valid.
int32_t firstInvalidUtf8Line(std::string_view bytes)
{
    int32_t line = 1;
    size_t pos = 0;
    while (pos < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[pos]);
        if (c < 0x80) {
            if (c == '\n')
                ++line;
            ++pos;
            continue;
        }
        size_t length = validUtf8Length(bytes, pos);
        if (length == 0)
            return line;
        pos += length;
    }
    return 0;
}

// The charset the document declares (XML declaration, @charset, meta), by the foundation's
// detection, read as browsers do: Latin-1 and ASCII labels mean windows-1252, and a UTF-16
// label in a file without a byte-order mark cannot be right, so it means UTF-8.
uint32_t declaredCodePage(std::string_view body)
{
    std::string head(body.substr(0, 1023)); // the detection reads up to a zero byte
    int codePage = detectCharsetInBuffer(head.c_str(), 0);
    if (codePage < 0)
        codePage = detectCharsetInBuffer(head.c_str(), 1);
    if (codePage == 28591 || codePage == 20127)
        return 1252;
    if (codePage == 1200 || codePage == 1201 || codePage == 12000 || codePage == 12001)
        return 65001;
    return codePage > 0 ? static_cast<uint32_t>(codePage) : 0;
}

} // namespace

DecodedText decodeDocumentBytes(std::string_view bytes)
{
    DecodedText result;
    std::string_view body = bytes;
    uint32_t codePage = 0;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        codePage = 65001;
        body = bytes.substr(3);
        result.bom = true;
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        codePage = 1200;
        body = bytes.substr(2);
        result.bom = true;
    } else if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        codePage = 1201;
        body = bytes.substr(2);
        result.bom = true;
    }
    if (codePage == 0) {
        codePage = declaredCodePage(body);
        if (codePage != 0 && !isSupportedCodePage(codePage))
            codePage = 0;
    }
    bool eightBit = codePage != 1200 && codePage != 1201;
    if (eightBit && std::memchr(body.data(), 0, body.size()) != nullptr)
        result.binary = true;
    if (codePage == 0) {
        int32_t invalid = firstInvalidUtf8Line(body);
        codePage = invalid == 0 ? 65001 : ansiCodePage();
    } else if (codePage == 65001) {
        result.firstInvalidUtf8Line = firstInvalidUtf8Line(body);
    }
    result.codePage = codePage;
    if (codePage == 65001) {
        result.text = utf8ToUtf16(body);
    } else if (!decodeFromCodePage(body, codePage, result.text)) {
        result.codePage = ansiCodePage();
        (void)decodeFromCodePage(body, result.codePage, result.text);
    }
    return result;
}

std::vector<std::u16string> splitLines(std::u16string_view text, int32_t *lineBreakStyle)
{
    std::vector<std::u16string> lines;
    int32_t style = 0;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                if (style == 0)
                    style = 3;
                i += 2;
            } else {
                if (style == 0)
                    style = c == u'\n' ? 2 : 1;
                ++i;
            }
            start = i;
        } else {
            ++i;
        }
    }
    // A final line break leaves an empty last line, so joining the lines gives the text back.
    lines.emplace_back(text.substr(start));
    if (lineBreakStyle)
        *lineBreakStyle = style;
    return lines;
}

bool readFileBytes(const std::string &path, std::string &bytes, std::u16string &error)
{
    int code = 0;
    ReadStep step = ReadStep::Read;
    if (readWholeFile(path, bytes, code, &step))
        return true;
    if (step == ReadStep::Inspect)
        error = u"\"" + utf8ToUtf16(path) + u"\" is not a regular file.";
    else
        error = u"The file \"" + utf8ToUtf16(path) +
                (step == ReadStep::Open ? u"\" could not be opened: " : u"\" could not be read: ") +
                errnoText(code);
    return false;
}

bool writeFileAtomically(const std::string &path, std::string_view bytes, std::u16string &error)
{
    std::string temp = path + ".vyxtmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = u"A temporary file next to \"" + utf8ToUtf16(path) + u"\" could not be created: " +
                errnoText(errno);
        return false;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        (void)::fchmod(fd, info.st_mode & 07777);
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(put);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    int savedErrno = errno;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = u"The file \"" + utf8ToUtf16(path) + u"\" could not be written: " +
                errnoText(savedErrno);
    }
    return ok;
}

std::string encodeDocument(std::u16string_view text, uint32_t codePage, bool bom)
{
    std::string out;
    if (codePage == 65001 || codePage == 0) {
        out = utf16ToUtf8(text);
        if (bom)
            out.insert(0, "\xEF\xBB\xBF");
        return out;
    }
    if (!encodeToCodePage(text, codePage, out))
        out = utf16ToUtf8(text);
    if (bom && codePage == 1200)
        out.insert(0, "\xFF\xFE");
    else if (bom && codePage == 1201)
        out.insert(0, "\xFE\xFF");
    return out;
}

} // namespace validator
