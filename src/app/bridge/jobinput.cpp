#include "app/bridge/jobinput.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "foundation/filestorew.h"
#include "foundation/strstoreexw.h"
#include "platform/charclass.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int kSystemCodePage = -1;
// How far into a style sheet its "@charset" rule is looked for.
constexpr int64_t kStyleSheetCharsetLength = 1024;

bool startsWith(const char *bytes, int64_t size, const char *mark, int64_t markLength)
{
    return size >= markLength && std::memcmp(bytes, mark, static_cast<size_t>(markLength)) == 0;
}

// The code page a byte-order mark at the start names, and its length in skip; -1 (skip 0)
// without one.
int byteOrderMark(const char *bytes, int64_t size, int64_t &skip)
{
    skip = 0;
    if (startsWith(bytes, size, "\xEF\xBB\xBF", 3)) {
        skip = 3;
        return static_cast<int>(kCodePageUtf8);
    }
    if (startsWith(bytes, size, "\xFF\xFE", 2) || startsWith(bytes, size, "\xFE\xFF", 2)) {
        skip = 2;
        return static_cast<int>(bytes[0] == '\xFF' ? kCodePageUtf16Le : kCodePageUtf16Be);
    }
    return -1;
}

// Whether a label's code page is one the bytes can be read in (the replacement encoding reads
// them as nothing).
bool isReadable(int codePage)
{
    return codePage == static_cast<int>(kCodePageReplacement) ||
           (codePage >= 0 && isSupportedCodePage(static_cast<uint32_t>(codePage)));
}

// The code page of a page's bytes as browsers decide it, and how many leading bytes (a
// byte-order mark) to skip: the mark, the charset the server named (an unknown one is passed
// over), what the page declares, else the system code page.
int chooseCodePage(const char *bytes, int64_t size, const char16_t *charset, int detectionLength,
                   int64_t &skip)
{
    if (const int marked = byteOrderMark(bytes, size, skip); marked >= 0)
        return marked;
    if (charset != nullptr) {
        const int named = StrStoreW::charsetToCodePage(charset);
        if (isReadable(named))
            return named;
    }
    // The detector reads a zero-terminated text; the bytes need not be one.
    const int64_t length = std::clamp<int64_t>(detectionLength, 0, size);
    const std::string head(bytes, static_cast<size_t>(length));
    const int declared = detectPageCharsetInBuffer(head.c_str());
    return isReadable(declared) ? declared : kSystemCodePage;
}

bool isUtf16Or32(int codePage)
{
    return codePage == static_cast<int>(kCodePageUtf16Le) ||
           codePage == static_cast<int>(kCodePageUtf16Be) || codePage == 12000 ||
           codePage == 12001;
}

// A style sheet's code page as CSS decides it: its byte-order mark, the charset the server
// named, its "@charset" (a UTF-16 one in 8-bit bytes means UTF-8), the encoding of the page
// that links it, else UTF-8; never the system code page by default.
int chooseStyleSheetCodePage(const char *bytes, int64_t size, const char16_t *charset,
                             int32_t referrerCodePage, int64_t &skip)
{
    if (const int marked = byteOrderMark(bytes, size, skip); marked >= 0)
        return marked;
    if (charset != nullptr) {
        const int named = StrStoreW::charsetToCodePage(charset);
        if (named >= 0 && isSupportedCodePage(static_cast<uint32_t>(named)))
            return named;
    }
    const int64_t length = std::min<int64_t>(kStyleSheetCharsetLength, size);
    const std::string head(bytes, static_cast<size_t>(length));
    const int declared = detectCharsetInBuffer(head.c_str(), 0);
    if (declared >= 0 && isSupportedCodePage(static_cast<uint32_t>(declared)))
        return isUtf16Or32(declared) ? static_cast<int>(kCodePageUtf8) : declared;
    if (referrerCodePage > 0 && isSupportedCodePage(static_cast<uint32_t>(referrerCodePage)))
        return isUtf16Or32(referrerCodePage) ? static_cast<int>(kCodePageUtf8) : referrerCodePage;
    return static_cast<int>(kCodePageUtf8);
}

// UTF-16 of either byte order, read from the caller's bytes without changing them; an odd
// last byte is dropped.
void decodeUtf16(const char *bytes, int64_t size, bool bigEndian, StrStoreW &text)
{
    std::u16string units(static_cast<size_t>(size / 2), u'\0');
    const auto *data = reinterpret_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < units.size(); ++i) {
        const unsigned first = data[2 * i];
        const unsigned second = data[2 * i + 1];
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    text.setStringAndStringLength(units.data(), static_cast<int>(units.size()));
}

// Hands the bytes after skip to the job decoded in codePage (kSystemCodePage: the system's).
void feedDecoded(const char *bytes, int64_t size, int32_t job, int codePage, int64_t skip)
{
    vyxFn.VyxSetInteger(job, vyx::kJobInputSource, 2);
    vyxFn.VyxSetInteger(job, vyx::kJobStartInput, 0);
    const char *body = bytes + skip;
    const int64_t bodySize = size - skip;
    StrStoreExW text;
    if (codePage == static_cast<int>(kCodePageReplacement))
        text.setString(bodySize > 0 ? u"\uFFFD" : u"");
    else if (codePage == kSystemCodePage)
        text.setStringFromCodePage(body, bodySize, ansiCodePage());
    else if (codePage == static_cast<int>(kCodePageUtf16Le) ||
             codePage == static_cast<int>(kCodePageUtf16Be))
        decodeUtf16(body, bodySize, codePage == static_cast<int>(kCodePageUtf16Be), text);
    else
        text.setStringFromCodePage(body, bodySize, static_cast<uint32_t>(codePage));
    if (codePage >= 0)
        SetJobCodePage(job, codePage);

    StrStoreW line;
    int breakKind = 0;
    while (text.getLine(line, breakKind) == 1)
        vyxFn.VyxSetStringW(job, vyx::kJobLine, line.getString());
}

// The text types count in int; no download the program takes comes near that.
bool canFeed(const char *bytes, int64_t size, int32_t job)
{
    return bytes != nullptr && size >= 0 && size <= std::numeric_limits<int32_t>::max() &&
           job >= 0 && vyxFn.VyxSetInteger != nullptr && vyxFn.VyxSetStringW != nullptr;
}

} // namespace

int32_t FeedBytesToJob(const char *bytes, int64_t size, int32_t job, const char16_t *charset,
                       int detectionLength)
{
    if (!canFeed(bytes, size, job))
        return kSystemCodePage;
    int64_t skip = 0;
    const int codePage = chooseCodePage(bytes, size, charset, detectionLength, skip);
    feedDecoded(bytes, size, job, codePage, skip);
    return codePage;
}

void FeedStyleSheetBytesToJob(const char *bytes, int64_t size, int32_t job,
                              const char16_t *charset, int32_t referrerCodePage)
{
    if (!canFeed(bytes, size, job))
        return;
    int64_t skip = 0;
    const int codePage = chooseStyleSheetCodePage(bytes, size, charset, referrerCodePage, skip);
    feedDecoded(bytes, size, job, codePage, skip);
}
