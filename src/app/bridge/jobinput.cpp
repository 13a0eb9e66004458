#include "app/bridge/jobinput.h"

#include "app/bridge/validatorcalls.h"
#include "app/bridge/validatorfunctions.h"
#include "foundation/filestorew.h"
#include "foundation/pagecharset.h"
#include "foundation/strstoreexw.h"
#include "foundation/stylesheetencoding.h"
#include "platform/charclass.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int kSystemCodePage = -1;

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
    size_t markLength = 0;
    const uint32_t marked =
        byteOrderMarkCodePage(std::string_view(bytes, static_cast<size_t>(size)), markLength);
    skip = static_cast<int64_t>(markLength);
    if (marked != 0)
        return static_cast<int>(marked);
    if (charset != nullptr) {
        const int named = StrStoreW::charsetToCodePage(charset);
        if (isReadable(named))
            return named;
    }
    const int64_t length = std::clamp<int64_t>(detectionLength, 0, size);
    const int declared = detectPageCharsetInBytes(
        std::string_view(bytes, static_cast<size_t>(size)), static_cast<size_t>(length));
    return isReadable(declared) ? declared : kSystemCodePage;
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

// Hands the text to the job as its lines, in codePage (set on the job when one is known). A
// final line break is kept, as reading the text from a file keeps it: it ends an unclosed
// string or comment there.
void feedText(StrStoreExW &text, int32_t job, int codePage)
{
    // Lines go to the job as zero-terminated texts: a NUL would cut its line, and a comment or
    // script open there would swallow the rest of the page. HTML reads it as U+FFFD and goes on.
    if (text.view().find(u'\0') != std::u16string_view::npos) {
        std::u16string whole(text.view());
        std::replace(whole.begin(), whole.end(), u'\0', u'\uFFFD');
        text.setStringAndStringLength(whole.data(), static_cast<int>(whole.size()));
    }
    vyxFn.VyxSetInteger(job, vyx::kJobInputSource, 2);
    vyxFn.VyxSetInteger(job, vyx::kJobStartInput, 0);
    if (codePage >= 0)
        SetJobCodePage(job, codePage);
    const std::u16string_view all = text.view();
    const bool finalBreak = !all.empty() && (all.back() == u'\n' || all.back() == u'\r');
    StrStoreW line;
    int breakKind = 0;
    while (text.getLine(line, breakKind) == 1)
        vyxFn.VyxSetStringW(job, vyx::kJobLine, line.getString());
    if (finalBreak)
        vyxFn.VyxSetStringW(job, vyx::kJobLine, u"");
}

// Hands the bytes after skip to the job decoded in codePage (kSystemCodePage: the system's).
void feedDecoded(const char *bytes, int64_t size, int32_t job, int codePage, int64_t skip)
{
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
    feedText(text, job, codePage);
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

bool FeedStyleSheetBytesToJob(const char *bytes, int64_t size, int32_t job,
                              const char16_t *charset, int32_t referrerCodePage)
{
    if (!canFeed(bytes, size, job))
        return false;
    std::u16string decoded;
    int32_t codePage = -1;
    if (!decodeStyleSheet(std::string_view(bytes, static_cast<size_t>(size)), charset,
                          referrerCodePage, decoded, codePage))
        return false;
    StrStoreExW text;
    text.setStringAndStringLength(decoded.data(), static_cast<int>(decoded.size()));
    feedText(text, job, codePage);
    return true;
}
