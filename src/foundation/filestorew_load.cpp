#include "foundation/filestorew.h"

#include "foundation/errorstorew.h"
#include "foundation/pagecharset.h"
#include "foundation/stringarena.h"
#include "platform/allocation.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/utf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kOpenAttempts = 5;
constexpr size_t kDetectionLength = 1023;
// The decoded text must fit a string (31-bit counts) with its terminator.
constexpr int64_t kMaxFileSize = 0x7FFFFFFD;
// A line is decoded straight into the arena when the block it starts in has at
// least this many units left; longer lines that do not fit are copied.
constexpr size_t kLineRoom = 256;

bool startsWith(const char *bytes, size_t size, std::string_view prefix)
{
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool startsWithNoCase(const char *text, std::string_view prefix)
{
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] == 0 || asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    }
    return true;
}

// The first occurrence in a zero-terminated byte text, ASCII letters folded.
const char *findNoCase(const char *text, std::string_view pattern)
{
    for (; *text != 0; ++text) {
        if (startsWithNoCase(text, pattern))
            return text;
    }
    return nullptr;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The code page of a label as the Encoding Standard gets it, or -1.
int labelCodePage(std::string_view label)
{
    const std::u16string wide(label.begin(), label.end());
    return StrStoreW::charsetToCodePage(wide.c_str());
}

bool knownCharset(const char *name, size_t length, int *codePage)
{
    const int found = labelCodePage(std::string_view(name, length));
    if (found < 0)
        return false;
    *codePage = found;
    return true;
}

bool detectXmlDeclaration(const char *text, int *codePage)
{
    const char *question = text + 5;
    while (*question != '?') {
        if (*question == 0 || *question == '\r' || *question == '\n' || *question == '>')
            return false;
        ++question;
    }
    if (question[1] != '>')
        return false;
    const std::string declaration(text, question);
    const char *encoding = findNoCase(declaration.c_str(), "encoding");
    if (encoding == nullptr)
        return false;
    const char *open = std::strpbrk(encoding, "\"'");
    const char *close = open != nullptr ? std::strchr(open + 1, *open) : nullptr;
    if (close == nullptr)
        return false;
    return knownCharset(open + 1, static_cast<size_t>(close - open - 1), codePage);
}

bool detectCssCharset(const char *text, int *codePage)
{
    if (std::strncmp(text, "@charset", 8) != 0)
        return false;
    const char *lineEnd = text + std::strcspn(text, "\r\n");
    const char *open = std::strchr(text, '"');
    if (open == nullptr || open >= lineEnd)
        return false;
    const char *close = std::strchr(open + 1, '"');
    if (close == nullptr || close >= lineEnd)
        return false;
    return knownCharset(open + 1, static_cast<size_t>(close - open - 1), codePage);
}

// How far HTML's prescan looks for a <meta> naming the encoding.
constexpr size_t kPrescanLength = 1024;

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The encoding a meta element's content attribute names after "charset", or -1.
int contentCharset(std::string_view content)
{
    // Values reach here lower-cased.
    size_t at = 0;
    for (;;) {
        at = content.find("charset", at);
        if (at == std::string_view::npos)
            return -1;
        at += 7;
        while (at < content.size() && isHtmlSpace(content[at]))
            ++at;
        if (at < content.size() && content[at] == '=')
            break;
    }
    ++at;
    while (at < content.size() && isHtmlSpace(content[at]))
        ++at;
    if (at >= content.size())
        return -1;
    if (content[at] == '"' || content[at] == '\'') {
        const size_t close = content.find(content[at], at + 1);
        return close == std::string_view::npos
                   ? -1
                   : labelCodePage(content.substr(at + 1, close - at - 1));
    }
    size_t end = at;
    while (end < content.size() && !isHtmlSpace(content[end]) && content[end] != ';')
        ++end;
    return labelCodePage(content.substr(at, end - at));
}

// HTML's prescan of a byte stream: reads the attributes of tags as the tokenizer would, so
// quoted values, spaces around '=' and comments are taken as a browser takes them.
class Prescan
{
public:
    explicit Prescan(std::string_view bytes) : m_bytes(bytes) {}

    int codePage()
    {
        while (m_at < m_bytes.size()) {
            const std::string_view rest = m_bytes.substr(m_at);
            if (rest.starts_with("<!--")) {
                const size_t close = m_bytes.find("-->", m_at + 2);
                m_at = close == std::string_view::npos ? m_bytes.size() : close + 3;
                continue;
            }
            if (rest.size() > 5 && startsWithNoCase(rest, "<meta") &&
                (isHtmlSpace(rest[5]) || rest[5] == '/')) {
                m_at += 5;
                const int found = meta();
                if (found >= 0)
                    return found;
                continue;
            }
            const size_t letter = rest.starts_with("</") ? 2 : 1;
            if (rest.size() > letter && rest[0] == '<' && isAsciiLetter(rest[letter])) {
                while (m_at < m_bytes.size() && !isHtmlSpace(m_bytes[m_at]) && m_bytes[m_at] != '>')
                    ++m_at;
                std::string name;
                std::string value;
                while (attribute(name, value)) {
                }
                ++m_at;
                continue;
            }
            if (rest.starts_with("<!") || rest.starts_with("</") || rest.starts_with("<?")) {
                const size_t close = m_bytes.find('>', m_at);
                m_at = close == std::string_view::npos ? m_bytes.size() : close + 1;
                continue;
            }
            ++m_at;
        }
        return -1;
    }

private:
    static bool startsWithNoCase(std::string_view text, std::string_view prefix)
    {
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (i >= text.size() || asciiLower(text[i]) != prefix[i])
                return false;
        }
        return true;
    }

    char at() const { return m_at < m_bytes.size() ? m_bytes[m_at] : '\0'; }
    bool ended() const { return m_at >= m_bytes.size(); }

    // The attributes of one <meta>; its encoding when they name one as a browser takes it.
    int meta()
    {
        std::vector<std::string> seen;
        bool gotPragma = false;
        int needPragma = -1; // -1 unknown, 0 no, 1 yes
        int charset = -1;
        bool charsetGiven = false;
        std::string name;
        std::string value;
        while (attribute(name, value)) {
            if (std::find(seen.begin(), seen.end(), name) != seen.end())
                continue;
            seen.push_back(name);
            if (name == "http-equiv") {
                gotPragma = gotPragma || value == "content-type";
            } else if (name == "content") {
                const int named = contentCharset(value);
                if (named >= 0 && !charsetGiven) {
                    charset = named;
                    charsetGiven = true;
                    needPragma = 1;
                }
            } else if (name == "charset") {
                // A charset attribute is taken even after a content attribute named one.
                charset = labelCodePage(value);
                charsetGiven = true;
                needPragma = 0;
            }
        }
        // A tag the prescan's bytes end in before its '>' names nothing.
        if (ended())
            return -1;
        ++m_at;
        if (needPragma < 0 || (needPragma == 1 && !gotPragma) || charset < 0)
            return -1;
        // A UTF-16 label in bytes read this far as ASCII cannot be right.
        if (charset == static_cast<int>(kCodePageUtf16Le) ||
            charset == static_cast<int>(kCodePageUtf16Be))
            return static_cast<int>(kCodePageUtf8);
        return charset == kCodePageUserDefined ? 1252 : charset;
    }

    // One attribute of a tag, name and value lower-cased; false at the tag's '>' or the end.
    bool attribute(std::string &name, std::string &value)
    {
        name.clear();
        value.clear();
        while (!ended() && (isHtmlSpace(at()) || at() == '/'))
            ++m_at;
        if (ended() || at() == '>')
            return false;
        for (;; ++m_at) {
            if (ended())
                return false;
            const char c = at();
            if (c == '=' && !name.empty())
                break;
            if (isHtmlSpace(c)) {
                while (!ended() && isHtmlSpace(at()))
                    ++m_at;
                if (at() != '=')
                    return !ended();
                break;
            }
            if (c == '/' || c == '>')
                return true;
            name.push_back(asciiLower(c));
        }
        ++m_at;
        while (!ended() && isHtmlSpace(at()))
            ++m_at;
        if (ended())
            return false;
        if (at() == '"' || at() == '\'') {
            const char quote = at();
            for (++m_at; !ended(); ++m_at) {
                if (at() == quote) {
                    ++m_at;
                    return true;
                }
                value.push_back(asciiLower(at()));
            }
            return false;
        }
        if (at() == '>')
            return true;
        for (; !ended(); ++m_at) {
            if (isHtmlSpace(at()) || at() == '>')
                return true;
            value.push_back(asciiLower(at()));
        }
        return false;
    }

    static constexpr int kCodePageUserDefined = 50000;
    std::string_view m_bytes;
    size_t m_at = 0;
};

bool detectMetaCharset(const char *bytes, int *codePage)
{
    const int found = Prescan(std::string_view(bytes, strnlen(bytes, kPrescanLength))).codePage();
    if (found < 0)
        return false;
    *codePage = found;
    return true;
}

// What IsTextUnicode's signature, ASCII16 and null-byte tests say, with the
// three as they behave on the texts at hand: an even size of at least 2 bytes
// and a leading FF FE or any zero byte.
struct UnicodeTest
{
    bool passed = false;
    bool signature = false;
};

UnicodeTest testUnicode(const char *bytes, size_t size)
{
    UnicodeTest result;
    if (size < 2 || size % 2 != 0)
        return result;
    result.signature = startsWith(bytes, size, "\xFF\xFE");
    result.passed = result.signature || std::memchr(bytes, 0, size) != nullptr;
    return result;
}

// The first CR or LF in [p, end), or end. Four units at a time: lines are
// long and line ends few.
const char16_t *findLineBreak(const char16_t *p, const char16_t *end)
{
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kHighs = 0x8000800080008000ull;
    for (; end - p >= 4; p += 4) {
        uint64_t units;
        std::memcpy(&units, p, sizeof(units));
        const uint64_t lf = units ^ (kOnes * u'\n');
        const uint64_t cr = units ^ (kOnes * u'\r');
        if (((lf - kOnes) & ~lf & kHighs) != 0 || ((cr - kOnes) & ~cr & kHighs) != 0)
            break;
    }
    while (p < end && *p != u'\n' && *p != u'\r')
        ++p;
    return p;
}

// How a line ends at stop: kind 1 CR, 2 LF, 3 CR LF (0 at the end of the
// text), and the units or bytes the line end takes.
struct LineBreak
{
    int kind = 0;
    int length = 0;
};

template <class Unit> LineBreak lineBreakAt(const Unit *stop, const Unit *end)
{
    if (stop == end)
        return {};
    if (*stop == '\r')
        return (stop + 1 < end && stop[1] == '\n') ? LineBreak{3, 2} : LineBreak{1, 1};
    return {2, 1};
}

// The first byte c in [p, end), or end.
const char *findByte(const char *p, const char *end, char c)
{
    const void *found = std::memchr(p, c, static_cast<size_t>(end - p));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

std::u16string decodeUtf16(const char *bytes, size_t size, bool bigEndian)
{
    std::u16string out(size / 2, u'\0');
    const auto *raw = reinterpret_cast<const unsigned char *>(bytes);
    size_t length = 0;
    for (; length < out.size(); ++length) {
        const unsigned char a = raw[2 * length];
        const unsigned char b = raw[2 * length + 1];
        const char16_t unit = bigEndian ? static_cast<char16_t>((a << 8) | b)
                                        : static_cast<char16_t>((b << 8) | a);
        if (unit == 0)
            break;
        out[length] = unit;
    }
    out.resize(length);
    return out;
}

} // namespace

int FileStoreW::loadFileEx(const char16_t *name, const char16_t *mode, int codePage,
                           uint32_t flags)
{
    if (name == nullptr)
        return kLoadFailed;
    std::u16string fileName(name);
    // A quoted name loses its quotes, nested ones too; a lone opening quote stays.
    while (fileName.size() >= 2 && fileName.front() == u'"' && fileName.back() == u'"')
        fileName = fileName.substr(1, fileName.size() - 2);
    const std::string path = utf16ToUtf8(fileName);
    const std::string openMode = utf16ToUtf8(mode != nullptr ? mode : u"rb");
    const int attempts = (flags & kLoadRetryOpen) ? kOpenAttempts : 1;
    FILE *file = nullptr;
    int error = 0;
    int attempt = 0;
    while (attempt < attempts && file == nullptr) {
        if (attempt++ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(openRetryDelay()));
        file = std::fopen(path.c_str(), openMode.c_str());
        error = errno;
        struct stat info{};
        if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
            std::fclose(file);
            file = nullptr;
            error = EISDIR;
        }
    }
    if (file == nullptr) {
        StrStoreW message(u"loadFileEx() can't open \"");
        message.append(std::u16string_view(fileName));
        message.append(u"\" in ");
        message.appendInt(attempt);
        message.append(u" try(ies); _wfopen_s() error ");
        message.appendInt(error);
        errors().setError(2006040600, message.getString());
        return kLoadFailed;
    }
    const int result = loadOpenFile(file, true, codePage, flags);
    m_name.setStringAndStringLength(fileName.data(), static_cast<int>(fileName.size()));
    return result;
}

int FileStoreW::loadOpenFile(FILE *file, bool close, int codePage, uint32_t flags)
{
    const int sniffMode = m_sniffMode;
    clear();
    m_sniffMode = sniffMode;
    bool linesCut = false;
    const int result = readWholeFile(file, codePage, flags & 0x17, &linesCut);
    if (result == 1 && !linesCut)
        splitIntoLines();
    if (close)
        std::fclose(file);
    if (result != 1) {
        // Clear again, but keep the message for the caller.
        ErrorStoreW *kept = m_errors;
        m_errors = nullptr;
        clear();
        m_errors = kept;
        m_sniffMode = sniffMode;
        return kLoadFailed;
    }
    return 1;
}

int FileStoreW::loadWholeFile(FILE *file, int codePage, uint32_t flags)
{
    return readWholeFile(file, codePage, flags, nullptr);
}

int FileStoreW::readWholeFile(FILE *file, int codePage, uint32_t flags, bool *linesCut)
{
    auto fail = [this](int code, const char16_t *message) {
        errors().setError(code, message);
        return kLoadFailed;
    };
    if (file == nullptr || fseeko(file, 0, SEEK_END) != 0)
        return fail(2006040601, u"fseek() failed in loadWholeFile()");
    const off_t size = ftello(file);
    if (size < 0)
        return fail(2006040602, u"ftell() failed in loadWholeFile()");
    if (size == 0) {
        m_text.clear(false);
        m_state[0] = 0;
        return 1;
    }
    if (fseeko(file, 0, SEEK_SET) != 0)
        return fail(2006040603, u"fseek() failed in loadWholeFile()");
    if (size > kMaxFileSize)
        return fail(2006040605, u"new char[] failed in loadWholeFile()");
    const size_t count = static_cast<size_t>(size);
    // One buffer of count + 2 units: the bytes and two zero bytes are read into
    // its upper half, so UTF-8 can be decoded in place into its lower part.
    UnitBuffer units(static_cast<char16_t *>(qvMalloc((count + 2) * sizeof(char16_t))));
    if (!units)
        return fail(2006040605, u"new char[] failed in loadWholeFile()");
    prefaultForWriting(units.get(), (count + 2) * sizeof(char16_t));
    char *bytes = reinterpret_cast<char *>(units.get()) + count + 2;
    if (std::fread(bytes, 1, count, file) != count)
        return fail(2006040604, u"fread() failed in loadWholeFile()");
    bytes[count] = 0;
    bytes[count + 1] = 0;
    const char *data = bytes;

    int cp = 0;
    bool decided = false;
    bool signature = false;
    if (codePage >= 0) {
        cp = codePage;
        if (cp == static_cast<int>(kCodePageUtf8)) {
            m_byteOrderMark = startsWith(data, count, "\xEF\xBB\xBF") ? 1 : 0;
            decided = true;
        }
    } else if ((flags & kLoadDetectCharset) && detectCharset(data, &cp, m_sniffMode)) {
        // A label read as nothing (the replacement encoding) leaves the bytes to the tests below.
        decided = isSupportedCodePage(static_cast<uint32_t>(cp));
        cp = decided ? cp : 0;
    }
    if (!decided) {
        if (!(flags & kLoadNoUnicodeTest)) {
            const UnicodeTest test = testUnicode(data, count);
            if (test.passed) {
                cp = static_cast<int>(kCodePageUtf16Le);
                signature = test.signature;
                m_byteOrderMark = signature ? 1 : 0;
            }
        }
        if (cp == static_cast<int>(kCodePageUtf16Le) && startsWith(data, count, "\xFE\xFF")) {
            cp = static_cast<int>(kCodePageUtf16Be);
            m_byteOrderMark = 1;
        }
        if (cp == 0 && startsWith(data, count, "\xEF\xBB\xBF")) {
            cp = static_cast<int>(kCodePageUtf8);
            m_byteOrderMark = 1;
        }
        if (cp == 0 && (flags & kLoadPreferUtf8))
            cp = static_cast<int>(kCodePageUtf8);
    }
    if (cp == static_cast<int>(kCodePageUtf8)) {
        // Collapsing CR CR LF changes the text after decoding, so lines are cut then.
        const bool cut = linesCut != nullptr && !(flags & kLoadCollapseCrCrLf);
        decodeUtf8InPlace(std::move(units), data, count, cut);
        if (cut)
            *linesCut = true;
        m_state[0] = static_cast<int32_t>(m_text.getLength());
    } else if (cp == 0 && ansiCodePage() == 1252) {
        // One unit a byte: decoded in place too, so a large file never takes more than its
        // units' room while it is read.
        decodeAnsiInPlace(std::move(units), data, count);
        m_state[0] = static_cast<int32_t>(m_text.getLength());
    } else if (decodeBytes(data, count, cp, signature) != 1) {
        return kLoadFailed;
    }
    m_codePage = cp;
    if (flags & kLoadCollapseCrCrLf)
        m_text.replaceAll(u"\r\r\n", u"\r", true, false);
    return 1;
}

void FileStoreW::UnitFree::operator()(char16_t *units) const
{
    qvFree(units);
}

void FileStoreW::decodeUtf8InPlace(UnitBuffer buffer, const char *bytes, size_t size,
                                   bool cutLines)
{
    // Each unit written ends before the bytes not yet read, as no byte gives
    // more than one unit and the bytes start count + 2 bytes in.
    const size_t offset = startsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;
    // Like the other decoders, stop at the first U+0000 (a string holds none);
    // in UTF-8 only a zero byte decodes to it.
    const char *from = bytes + offset;
    char16_t *units = buffer.get();
    size_t length = 0;
    if (cutLines) {
        length = decodeUtf8Lines(from, bytes + size, units);
    } else {
        const char *end = findByte(from, bytes + size, 0);
        length = utf8ToUtf16(std::string_view(from, static_cast<size_t>(end - from)), units);
    }
    adoptDecoded(std::move(buffer), length);
}

void FileStoreW::decodeAnsiInPlace(UnitBuffer buffer, const char *bytes, size_t size)
{
    // Stops at the first zero byte, as the code page decoders do.
    const char *end = findByte(bytes, bytes + size, 0);
    const size_t length =
        decodeWindows1252(std::string_view(bytes, static_cast<size_t>(end - bytes)), buffer.get());
    adoptDecoded(std::move(buffer), length);
}

void FileStoreW::adoptDecoded(UnitBuffer buffer, size_t length)
{
    buffer.get()[length] = 0;
    char16_t *raw = buffer.release();
    char16_t *fitted = static_cast<char16_t *>(qvRealloc(raw, (length + 1) * sizeof(char16_t)));
    if (fitted == nullptr)
        fitted = raw; // keeping the larger buffer is fine
    m_text.dropLocations();
    m_text.adoptBuffer(fitted, static_cast<int>(length));
}

int FileStoreW::decodeBytes(const char *bytes, size_t size, int codePage, bool signature)
{
    m_text.dropLocations();
    if (codePage == 0) {
        const size_t length = std::strlen(bytes);
        m_text.setStringFromCodePage(bytes, static_cast<int64_t>(length), kCodePageAnsi);
        m_state[0] = static_cast<int32_t>(length);
        return 1;
    }
    if (codePage == static_cast<int>(kCodePageUtf16Le) ||
        codePage == static_cast<int>(kCodePageUtf16Be)) {
        const bool bigEndian = codePage == static_cast<int>(kCodePageUtf16Be);
        const bool skip = bigEndian ? startsWith(bytes, size, "\xFE\xFF")
                                    : (signature || startsWith(bytes, size, "\xFF\xFE"));
        const size_t offset = skip ? 2 : 0;
        const std::u16string text = decodeUtf16(bytes + offset, size - offset, bigEndian);
        m_text.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        m_state[0] = static_cast<int32_t>((size - offset) / 2);
        return 1;
    }
    const int decoded = m_text.setStringFromCodePage(bytes, static_cast<int64_t>(size),
                                                     static_cast<uint32_t>(codePage));
    const size_t zero = m_text.view().find(u'\0');
    if (zero != std::u16string_view::npos)
        m_text.setStringAndStringLength(m_text.getString(), static_cast<int>(zero));
    m_state[0] = static_cast<int32_t>(m_text.getLength());
    if (decoded < 0) {
        StrStoreW message(u"setStringFromCodePage() failed in loadWholeFile(), unsupported codepage ");
        message.appendInt(codePage);
        message.appendChar(u'?');
        errors().setError(2012072400, message.getString());
        return kLoadFailed;
    }
    return 1;
}

size_t FileStoreW::decodeUtf8Lines(const char *bytes, const char *end, char16_t *units)
{
    // One pass over the bytes: each unit is decoded once and stored both into
    // the whole text and into the line's place in the arena, line ends and the
    // first zero byte (where the text stops) found on the way. A line that
    // outgrows the room left in the arena's block is copied from the text.
    deleteAll();
    m_firstLineEnd = 0;
    StringArena arena;
    const auto *p = reinterpret_cast<const uint8_t *>(bytes);
    const auto *stop = reinterpret_cast<const uint8_t *>(end);
    size_t used = 0;      // units of the whole text
    size_t lineStart = 0; // the current line's first unit in the text
    size_t room = 0;
    char16_t *line = arena.room(kLineRoom, &room); // null once the line does not fit
    bool first = true;
    auto endLine = [&](int breakKind) {
        const size_t length = used - lineStart;
        if (first)
            m_firstLineEnd = breakKind;
        first = false;
        std::unique_ptr<StrStoreW> text;
        if (line != nullptr && length < room) {
            line[length] = 0;
            // The object is allocated before the buffer is taken (new's order), so a failure
            // leaves nothing taken.
            text.reset(new StrStoreW(arena.take(length + 1), static_cast<uint32_t>(length), arena));
        } else {
            text = std::make_unique<StrStoreW>(std::u16string_view(units + lineStart, length),
                                               arena);
        }
        add(text.get());
        text.release();
    };
    while (p < stop) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are ASCII other than CR, LF and NUL.
        const __m128i zero = _mm_setzero_si128();
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        while (stop - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)),
                _mm_cmpeq_epi8(chunk, zero));
            const unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(special) | _mm_movemask_epi8(chunk));
            // All sixteen units are stored, the ones past an event too (they are
            // written again later). When the bytes are decoded in place, that
            // must not reach bytes not yet read; it cannot while all sixteen are
            // consumed, nor while the units trail the bytes by 32 or more.
            if (mask != 0 && reinterpret_cast<uintptr_t>(units + used + 16) >
                                 reinterpret_cast<uintptr_t>(p))
                break;
            const __m128i low = _mm_unpacklo_epi8(chunk, zero);
            const __m128i high = _mm_unpackhi_epi8(chunk, zero);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(units + used), low);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(units + used + 8), high);
            const size_t inLine = used - lineStart;
            if (line != nullptr && inLine + 16 <= room) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(line + inLine), low);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(line + inLine + 8), high);
            } else {
                line = nullptr;
            }
            if (mask == 0) {
                p += 16;
                used += 16;
                continue;
            }
            const unsigned ordinary = static_cast<unsigned>(__builtin_ctz(mask));
            p += ordinary;
            used += ordinary;
            break;
        }
        if (p == stop)
            break;
#endif
        const uint8_t c = *p;
        const size_t inLine = used - lineStart;
        if (c >= 0x80) {
            // Line ends and NUL are ASCII, and ASCII never continues a sequence:
            // the run of non-ASCII bytes decodes on its own.
            const uint8_t *runEnd = p + 1;
            while (runEnd < stop && *runEnd >= 0x80)
                ++runEnd;
            const size_t decoded = utf8ToUtf16(
                std::string_view(reinterpret_cast<const char *>(p),
                                 static_cast<size_t>(runEnd - p)),
                units + used);
            if (line != nullptr && inLine + decoded < room)
                std::memcpy(line + inLine, units + used, decoded * sizeof(char16_t));
            else
                line = nullptr;
            used += decoded;
            p = runEnd;
            continue;
        }
        if (c == 0)
            break; // like the other decoders: the text stops at U+0000
        if (c == '\n' || c == '\r') {
            const bool pair = c == '\r' && p + 1 < stop && p[1] == '\n';
            endLine(c == '\n' ? 2 : (pair ? 3 : 1));
            units[used++] = c;
            if (pair)
                units[used++] = u'\n';
            p += pair ? 2 : 1;
            lineStart = used;
            line = arena.room(kLineRoom, &room);
            continue;
        }
        units[used++] = c;
        if (line != nullptr && inLine + 1 < room)
            line[inLine] = c;
        else
            line = nullptr;
        ++p;
    }
    if (used > lineStart)
        endLine(0);
    return used;
}

void FileStoreW::splitIntoLines()
{
    deleteAll();
    m_firstLineEnd = 0;
    StringArena arena;
    const char16_t *text = m_text.getString();
    const char16_t *end = text + m_text.getLength();
    for (const char16_t *p = text; p < end;) {
        const char16_t *stop = findLineBreak(p, end);
        const LineBreak lineBreak = lineBreakAt(stop, end);
        addSplitLine(std::u16string_view(p, static_cast<size_t>(stop - p)), p == text,
                     lineBreak.kind, arena);
        p = stop + lineBreak.length;
    }
    m_text.setReadCursor(0);
}

void FileStoreW::addSplitLine(std::u16string_view text, bool first, int breakKind,
                              StringArena &arena)
{
    if (first)
        m_firstLineEnd = breakKind;
    auto line = std::make_unique<StrStoreW>(text, arena);
    add(line.get());
    line.release();
}

bool detectCharset(const char *bytes, int *codePage, int sniffMode)
{
    if (bytes == nullptr || codePage == nullptr)
        return false;
    const size_t available = std::strlen(bytes);
    if (startsWith(bytes, available, "\xEF\xBB\xBF")) {
        *codePage = static_cast<int>(kCodePageUtf8);
        return true;
    }
    // The marks of UTF-16 hold no zero byte, so strlen covers them.
    if (startsWith(bytes, available, "\xFF\xFE")) {
        *codePage = static_cast<int>(kCodePageUtf16Le);
        return true;
    }
    if (startsWith(bytes, available, "\xFE\xFF")) {
        *codePage = static_cast<int>(kCodePageUtf16Be);
        return true;
    }
    const char *text = bytes;
    while (*text != 0 && isCSpace(*text))
        ++text;
    // A declaration without an encoding leaves the page to its <meta>.
    if (std::strncmp(text, "<?xml", 5) == 0 && detectXmlDeclaration(text, codePage))
        return true;
    const bool markup = startsWithNoCase(text, "<!DOCTYPE ") || startsWithNoCase(text, "<html") ||
                        startsWithNoCase(text, "<?php");
    if (sniffMode != 1 && !markup)
        return detectCssCharset(text, codePage);
    return detectMetaCharset(bytes, codePage);
}

int detectCharsetInBuffer(const char *bytes, int sniffMode)
{
    int codePage = -1;
    return detectCharset(bytes, &codePage, sniffMode) ? codePage : -1;
}

int detectPageCharsetInBuffer(const char *bytes)
{
    int codePage = detectCharsetInBuffer(bytes, 0);
    if (codePage < 0)
        codePage = detectCharsetInBuffer(bytes, 1);
    const bool utf16 = codePage == static_cast<int>(kCodePageUtf16Le) ||
                       codePage == static_cast<int>(kCodePageUtf16Be);
    // A UTF-16 declaration read from 8-bit bytes cannot be right: they are UTF-8.
    if (utf16 && !startsWith(bytes, std::strlen(bytes), "\xFF\xFE") &&
        !startsWith(bytes, std::strlen(bytes), "\xFE\xFF"))
        return static_cast<int>(kCodePageUtf8);
    return codePage;
}

int detectPageCharsetInBytes(std::string_view bytes, size_t length)
{
    std::string head(bytes.substr(0, std::min(length, kPrescanLength)));
    // The detection reads a zero-terminated text; a NUL is a byte like any other to the
    // prescan, and 0x01 is one it treats the same.
    std::replace(head.begin(), head.end(), '\0', '\x01');
    return detectPageCharsetInBuffer(head.c_str());
}

int detectCharsetOfFile(const char16_t *name, int sniffMode)
{
    if (name == nullptr || name[0] == 0)
        return -1;
    FILE *file = std::fopen(utf16ToUtf8(name).c_str(), "rb");
    if (file == nullptr)
        return -1;
    char head[kDetectionLength + 1];
    const size_t read = std::fread(head, 1, kDetectionLength, file);
    std::fclose(file);
    head[read] = 0;
    return detectCharsetInBuffer(head, sniffMode);
}
