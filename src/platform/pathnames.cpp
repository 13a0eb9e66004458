/*
 * Carries file names between the system's bytes and UTF-16 without losing bytes that are not
 * UTF-8, makes names printable on one line, and takes paths apart as text. Such a byte travels as
 * a lone low surrogate, and nameByteAt alone decides which units are such bytes, so turning back,
 * printing and the control character test agree. Only absolutePath asks the system anything, and
 * then just for the working folder.
 */
#include "platform/pathnames.h"

#include "platform/utf.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <filesystem>

namespace {

constexpr char16_t kByteBase = 0xDC00; // U+DC80-U+DCFF stand for the bytes 0x80-0xFF

bool isByteUnit(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

void appendHex(std::u16string &out, const char16_t *prefix, unsigned value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    out += prefix;
    // The highest digit comes first and zeros are kept: 0x85 with four digits is "0085".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

} // namespace

std::u16string pathToUtf16(std::string_view bytes)
{
    // A well-formed name takes the plain conversion, and the loop below serves only names with an
    // ill-formed sequence.
    if (validUtf8Length(bytes) == bytes.size())
        return utf8ToUtf16(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past the character or the ill-formed sequence, and makes c negative for the
        // latter.
        U8_NEXT(data, i, length, c);
        if (c < 0) {
            // Each byte of the ill-formed sequence on its own.
            for (int32_t k = start; k < i; ++k)
                out += static_cast<char16_t>(kByteBase + data[k]);
        } else if (c <= 0xFFFF) {
            out += static_cast<char16_t>(c);
        } else {
            out += U16_LEAD(c);
            out += U16_TRAIL(c);
        }
    }
    return out;
}

int nameByteAt(std::u16string_view name, size_t index)
{
    // A byte unit after a lead surrogate is the pair's second half, not a byte.
    if (index >= name.size() || !isByteUnit(name[index]) ||
        (index > 0 && name[index - 1] >= 0xD800 && name[index - 1] <= 0xDBFF))
        return -1;
    return name[index] - kByteBase;
}

std::string pathToBytes(std::u16string_view path)
{
    // The first unit not yet written. Units between two bytes are converted as one run, which
    // keeps surrogate pairs whole: "a", U+DCFF, "b" gives "a", the byte 0xFF, "b".
    size_t from = 0;
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        const int byte = nameByteAt(path, i);
        if (byte < 0)
            continue;
        out += utf16ToUtf8(path.substr(from, i - from));
        out += static_cast<char>(byte);
        from = i + 1;
    }
    // After any byte unit, from is at least 1, so 0 means that there was none.
    if (from == 0)
        return utf16ToUtf8(path);
    out += utf16ToUtf8(path.substr(from));
    return out;
}

std::u16string printablePath(std::string_view bytes)
{
    return printableName(pathToUtf16(bytes));
}

namespace {

// C0 and C1 controls, DEL and the line and paragraph separators: what can break a line.
bool isControlCharacter(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

bool holdsControlCharacter(std::u16string_view name)
{
    // A byte such as 0x85 is held as U+DC85 and does not count, while a real U+0085 does.
    for (size_t i = 0; i < name.size(); ++i)
        if (nameByteAt(name, i) < 0 && isControlCharacter(name[i]))
            return true;
    return false;
}

std::u16string printableName(std::u16string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (const int byte = nameByteAt(name, i); byte >= 0)
            appendHex(out, u"\\x", byte, 2);
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u'\t')
            out += u"\\t";
        else if (c < 0x20 || c == 0x7F)
            appendHex(out, u"\\x", c, 2);
        else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            appendHex(out, u"\\u", c, 4);
        else
            out += c;
    }
    return out;
}

std::string absolutePath(const std::string &path)
{
    std::filesystem::path whole(path);
    if (whole.is_relative()) {
        std::error_code noFolder;
        // The system's bytes: a name that is not UTF-8 never becomes its U+FFFD twin.
        const std::filesystem::path here = std::filesystem::current_path(noFolder);
        if (noFolder)
            return path;
        whole = here / whole;
    }
    // Works on the text alone: "/a/link/.." becomes "/a" even where the link leads elsewhere.
    std::string normal = whole.lexically_normal().string();
    // The normal form can keep a slash at its end, and the size test spares the root's own.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string folderOfPath(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the slash is at 0, and the part before it would be empty rather than the root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOfPath(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
