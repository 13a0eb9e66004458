/*
 * Reads a file into an edit document and writes it back, remembering what the text alone does not
 * show: code page, byte-order mark and line-break style. Loading picks the code page, strips the
 * mark and notes the first line end before handing over the text; saving puts back the line ends,
 * then the mark. In the UTF-8 code page a SciEditDocument exchanges its text directly, while the
 * other cases go through UTF-16. Conversion is finished before the document or the file is
 * touched, so a failed one changes neither.
 */
#include "editor/documentfile.h"

#include "app/windows/uihelpers.h"
#include "editor/scieditdocument.h"
#include "foundation/errorstorew.h"
#include "foundation/filestorew.h"
#include "foundation/pagecharset.h"
#include "model/editdocument.h"
#include "platform/atomicfile.h"
#include "platform/codepage.h"
#include "platform/fileservices.h"
#include "platform/utf.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kReadFailed = 2024061601;
constexpr int kUnknownCodePage = 2024061602;
constexpr int kWriteFailed = 2024061603;
// How much of a file the UTF-16 test looks at.
constexpr size_t kUtf16SampleLength = 4096;

bool startsWith(const std::string &bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Text of ASCII characters in UTF-16 without a mark: nearly every high byte is zero and nearly
// no low byte is. 0 no, 1200 little-endian, 1201 big-endian.
int utf16WithoutMark(const std::string &bytes)
{
    const size_t size = std::min(bytes.size(), kUtf16SampleLength) & ~size_t(1);
    // UTF-16 text has an even number of bytes, and fewer than two characters are too little to
    // judge by.
    if (size < 4 || bytes.size() % 2 != 0)
        return 0;
    size_t evenZeros = 0;
    size_t oddZeros = 0;
    for (size_t i = 0; i < size; i += 2) {
        evenZeros += bytes[i] == 0;
        oddZeros += bytes[i + 1] == 0;
    }
    const size_t pairs = size / 2;
    // One side needs at least 90% zeros and the other may have at most 5%: a full sample of 2048
    // pairs needs 1844 and allows 102.
    if (oddZeros * 10 >= pairs * 9 && evenZeros * 20 <= pairs)
        return static_cast<int>(kCodePageUtf16Le);
    if (evenZeros * 10 >= pairs * 9 && oddZeros * 20 <= pairs)
        return static_cast<int>(kCodePageUtf16Be);
    return 0;
}

size_t byteOrderMarkLength(const std::string &bytes, int codePage)
{
    if (codePage == static_cast<int>(kCodePageUtf8))
        return startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    if (codePage == static_cast<int>(kCodePageUtf16Le))
        return startsWith(bytes, "\xFF\xFE") ? 2 : 0;
    if (codePage == static_cast<int>(kCodePageUtf16Be))
        return startsWith(bytes, "\xFE\xFF") ? 2 : 0;
    return 0;
}

// The style of the first line end; LF for a text without one.
template <class Text> LineBreakStyle firstLineBreak(const Text &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return LineBreakStyle::Lf;
        if (text[i] == '\r')
            return i + 1 < text.size() && text[i + 1] == '\n' ? LineBreakStyle::CrLf
                                                              : LineBreakStyle::Cr;
    }
    return LineBreakStyle::Lf;
}

template <class Text> Text withBreaks(const Text &text, LineBreakStyle style)
{
    // Expects LF as the only line end in the text: a CR already there is copied as it stands.
    if (style == LineBreakStyle::Lf)
        return text;
    Text out;
    out.reserve(text.size() + text.size() / 16);
    for (auto c : text) {
        if (c != '\n') {
            out += c;
            continue;
        }
        if (style == LineBreakStyle::CrLf) {
            out += '\r';
            out += '\n';
        } else {
            out += '\r';
        }
    }
    return out;
}

std::string pathBytes(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

int detectFileCodePage(const std::string &bytes)
{
    // A label browsers read as nothing (the replacement encoding) is no encoding to edit in.
    const int declared = detectPageCharsetInBytes(bytes);
    if (declared >= 0 && isSupportedCodePage(static_cast<uint32_t>(declared)))
        return declared;
    // Must come before the UTF-8 test: ASCII text in UTF-16 consists of ASCII and zero bytes,
    // which are valid UTF-8 too.
    if (const int utf16 = utf16WithoutMark(bytes))
        return utf16;
    if (validUtf8Length(bytes) == bytes.size())
        return static_cast<int>(kCodePageUtf8);
    return static_cast<int>(ansiCodePage());
}

bool loadDocumentFile(const QString &path, int codePage, EditDocument &document, ErrorStoreW &error,
                      LoadedFileFacts *facts)
{
    std::string bytes;
    int readError = 0;
    ReadStep step = ReadStep::Open;
    if (!readWholeFile(pathBytes(path), bytes, readError, &step)) {
        StrStoreW text;
        FormatOpenError(text, path.toStdU16String().c_str(), readError, step);
        // The text goes in as an argument, since a percent sign in the path would otherwise be
        // read as part of the format.
        error.setError(kReadFailed, u"%s", text.getString());
        return false;
    }
    if (codePage < 0)
        codePage = detectFileCodePage(bytes);
    const size_t markLength = byteOrderMarkLength(bytes, codePage);
    // A view into bytes, so it is good only until bytes is changed or released.
    const std::string_view body = std::string_view(bytes).substr(markLength);
    auto *sci = dynamic_cast<SciEditDocument *>(&document);
    bool hasNul = false;
    LineBreakStyle breaks = LineBreakStyle::Lf;
    if (codePage == static_cast<int>(kCodePageUtf8) && sci != nullptr) {
        // The editor control keeps UTF-8: no round trip through UTF-16, and the line ends are
        // made LF in the file's own buffer rather than in a copy.
        hasNul = body.find('\0') != std::string_view::npos;
        // Must be noted before toLfBreaks, after which a CRLF file would look like an LF one.
        breaks = firstLineBreak(body);
        bytes.erase(0, markLength);
        toLfBreaks(bytes);
        sci->takeUtf8Text(std::move(bytes));
    } else {
        std::u16string text;
        if (codePage == static_cast<int>(kCodePageUtf8)) {
            text = utf8ToUtf16(body);
        } else if (!decodeFromCodePage(body, static_cast<uint32_t>(codePage), text)) {
            // Nothing has been stored in the document yet, so it keeps its old text and settings.
            error.setError(kUnknownCodePage, u"Code page %d cannot be read.", nullptr, nullptr,
                           codePage);
            return false;
        }
        // Looked for in the decoded text, because in a UTF-16 file the bytes of ordinary letters
        // include zeros.
        hasNul = text.find(u'\0') != std::u16string::npos;
        breaks = firstLineBreak(text);
        if (sci != nullptr) {
            // Swapping with an empty string frees the memory at once, so that the file's bytes,
            // the UTF-16 and the UTF-8 text are not all held together.
            std::string().swap(bytes);
            std::string utf8 = utf16ToUtf8(text);
            std::u16string().swap(text);
            sci->takeUtf8Text(std::move(utf8));
        } else
            document.setLines({text});
    }
    document.setCodePage(codePage);
    // The mark was cut from the text, so this flag is what lets a save write it again.
    document.setByteOrderMark(markLength > 0);
    document.setLineBreakStyle(breaks);
    if (facts != nullptr)
        facts->hasNulBytes = hasNul;
    return true;
}

bool saveDocumentFile(const QString &path, const EditDocument &document, ErrorStoreW &error)
{
    const int codePage = document.codePage();
    std::string bytes;
    if (codePage == static_cast<int>(kCodePageUtf8)) {
        const auto *sci = dynamic_cast<const SciEditDocument *>(&document);
        bytes = withBreaks(sci ? std::string(sci->utf8Text()) : utf16ToUtf8(document.text()),
                           document.lineBreakStyle());
        if (document.hasByteOrderMark())
            bytes.insert(0, "\xEF\xBB\xBF");
    } else {
        // Line ends are changed before encoding, while each is still one character; in UTF-16
        // bytes it would be two.
        const std::u16string text = withBreaks(document.text(), document.lineBreakStyle());
        // Encoding comes before the file is opened, so a code page that cannot be written leaves
        // the old file alone.
        if (!encodeToCodePage(text, static_cast<uint32_t>(codePage), bytes)) {
            error.setError(kUnknownCodePage, u"Code page %d cannot be written.", nullptr, nullptr,
                           codePage);
            return false;
        }
        if (document.hasByteOrderMark() && codePage == static_cast<int>(kCodePageUtf16Le))
            bytes.insert(0, "\xFF\xFE");
        else if (document.hasByteOrderMark() && codePage == static_cast<int>(kCodePageUtf16Be))
            bytes.insert(0, "\xFE\xFF");
    }
    AtomicFile file;
    file.setKeepHardLinks(true);
    // The steps stop at the first failure, so commit is reached only when fwrite has accepted
    // every byte.
    if (file.open(pathBytes(path), AtomicFile::Mode::Replace) &&
        std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) == bytes.size() && file.commit())
        return true;
    const std::u16string reason = errnoText(file.errorNumber()) + keptCopyNote(file);
    error.setError(kWriteFailed, u"Cannot write \"%s\": %s", path.toStdU16String().c_str(),
                   reason.c_str());
    return false;
}
