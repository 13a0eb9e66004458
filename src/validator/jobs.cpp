#include "validator/jobs.h"

#include "foundation/stylesheetencoding.h"
#include "platform/charclass.h"
#include "platform/codepage.h"
#include "platform/pathnames.h"
#include "platform/utf.h"
#include "validator/csscheck.h"
#include "validator/htmlcheck.h"
#include "validator/jscheck.h"
#include "validator/largestack.h"
#include "validator/markupscan.h"
#include "validator/resultlinks.h"
#include "validator/spelling.h"
#include "validator/structure.h"
#include "validator/textdecode.h"
#include "validator/texttools.h"
#include "validator/vyx_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>

namespace validator {

namespace {

// The file buffer of this thread, kept for the next file: reading a page then takes no fresh
// memory, which for large blocks the system maps in (and takes back) page by page.
thread_local std::string t_spareFileBytes;
constexpr size_t kKeptFileBytes = size_t(8) << 20;

class FileBytes
{
public:
    FileBytes() { m_bytes.swap(t_spareFileBytes); }
    ~FileBytes()
    {
        if (m_bytes.capacity() > kKeptFileBytes)
            return;
        m_bytes.clear();
        m_bytes.swap(t_spareFileBytes);
    }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    std::string &bytes() { return m_bytes; }
    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

struct Input
{
    // The job's lines, locked for the run; null for a file, whose lines the job splits from
    // the text when they are asked for.
    const std::vector<std::u16string> *lines = nullptr;
    std::u16string text; // the lines joined with '\n'
    FileBytes file;      // a file as read
    // The text in UTF-8 as the file holds it, when the engine can take the bytes as they are;
    // empty otherwise.
    std::string_view utf8;
    int32_t codePage = -1;
    uint32_t declaredCodePage = 0; // file jobs: the charset the document declares
    bool utf8Bytes = false;        // file jobs: the bytes read as UTF-8
    bool bom = false;
    bool fromFile = false;
    // file jobs read from a descriptor: the file's status as it was read
    struct stat asRead
    {
    };
    std::string path;
    int32_t lineBreak = 2;
    bool binary = false;
    int32_t invalidUtf8Line = 0;
    size_t bodyOffset = 0; // file jobs: where the text starts in the bytes
};

std::u16string joinLines(const std::vector<std::u16string> &lines)
{
    size_t size = 0;
    for (const std::u16string &line : lines)
        size += line.size() + 1;
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.push_back(u'\n');
        text += lines[i];
    }
    return text;
}

bool isFileJob(const JobObject &job)
{
    int32_t source = job.values.integer(vyx::kJobInputSource, 0);
    if (source == 1)
        return true;
    if (source == 2)
        return false;
    return (job.values.flag(vyx::kJobOptions) & vyx::kOptFileBit2) != 0 && !job.hasLines() &&
           !job.values.hasInt(vyx::kJobStartInput);
}

bool hasLoneCarriageReturn(std::string_view bytes)
{
    for (size_t at = bytes.find('\r'); at != std::string_view::npos;
         at = bytes.find('\r', at + 1)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '\n')
            return true;
    }
    return false;
}

int32_t readInput(JobObject &job, Input &input, std::u16string &errorText)
{
    input.fromFile = isFileJob(job);
    if (!input.fromFile) {
        input.lines = &job.lines();
        input.codePage = job.values.integer(vyx::kJobCodePage, -1);
        int32_t style = job.values.integer(vyx::kJobLineBreaks, 2);
        input.lineBreak = style >= 1 && style <= 3 ? style : 2;
        input.text = joinLines(job.lines());
        return 0;
    }
    const std::u16string *name = job.values.text(vyx::kJobName);
    if (!name || name->empty()) {
        errorText = u"No file was named for the job (string 8000).";
        return kRunInputUnreadable;
    }
    input.path = pathToBytes(*name); // a name that is not UTF-8 keeps its bytes
    std::string &bytes = input.file.bytes();
    const int32_t descriptor = job.values.integer(vyx::kJobFileDescriptor, -1);
    bool changed = false;
    if (descriptor >= 0
            ? !readOpenFileBytes(descriptor, input.path, bytes, errorText, &input.asRead, &changed)
            : !readFileBytes(input.path, bytes, errorText))
        return changed ? vyx::kRunFileChanged : kRunInputUnreadable;
    if (job.values.integer(vyx::kJobCode, 0) == static_cast<int32_t>(vyx::JobCode::ExtractLinks) &&
        job.values.integer(vyx::kJobLinkSource, vyx::kLinkSourceMarkup) ==
            vyx::kLinkSourceStyleSheet) {
        // A style sheet's links are read as a browser reads the sheet, whatever its bytes hold.
        std::u16string text;
        if (!decodeStyleSheet(bytes, nullptr, job.values.integer(vyx::kJobCodePage, -1), text,
                              input.codePage)) {
            errorText = u"No text could be read from the style sheet in its encoding.";
            return kRunInputUnreadable;
        }
        input.bom = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                    bytes.starts_with("\xFE\xFF");
        input.text = normalizeLineBreaks(std::move(text), input.lineBreak);
        return 0;
    }
    DecodedText decoded = decodeDocumentBytes(bytes);
    input.codePage = static_cast<int32_t>(decoded.codePage);
    input.declaredCodePage = decoded.declaredCodePage;
    input.utf8Bytes = decoded.utf8Bytes;
    input.bom = decoded.bom;
    input.binary = decoded.binary;
    input.invalidUtf8Line = decoded.firstInvalidUtf8Line;
    input.bodyOffset = decoded.bodyOffset;
    std::string_view body = std::string_view(bytes).substr(decoded.bodyOffset);
    // The engine counts columns wrongly after a lone CR; such text goes to it with LF breaks.
    if (decoded.codePage == 65001 && decoded.firstInvalidUtf8Line == 0 && !decoded.binary &&
        !(decoded.carriageReturns && hasLoneCarriageReturn(body)))
        input.utf8 = body;
    if (decoded.carriageReturns)
        input.text = normalizeLineBreaks(std::move(decoded.text), input.lineBreak);
    else
        input.text = std::move(decoded.text); // LF breaks already, or none: both read as LF
    return 0;
}

// A UTF-8 file with bytes that are not UTF-8: its links are read from a text that keeps those
// bytes (as U+DC80-U+DCFF, as file names keep them), so that a link written with such a byte
// names the file of that name rather than one with U+FFFD in its place.
std::shared_ptr<const std::u16string> linkTextKeepingBytes(Input &input)
{
    int32_t lineBreak = 2;
    return std::make_shared<const std::u16string>(normalizeLineBreaks(
        pathToUtf16(std::string_view(input.file.bytes()).substr(input.bodyOffset)), lineBreak));
}

Message libraryMessage(int32_t type, int32_t line, int32_t id, std::u16string text)
{
    Message message;
    message.type = type;
    message.line = line;
    message.column = line > 0 ? 1 : 0;
    message.length = line > 0 ? 1 : 0;
    message.id = id;
    message.text = std::move(text);
    message.canDisable = 0;
    return message;
}

bool isBlankText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return isSpaceChar(c); });
}

bool isAsciiGraphic(char16_t c)
{
    return c > u' ' && c < 0x7F;
}

// Whether the text shows it was read in the encoding it is in. Markup and style sheets are
// written in ASCII, so text read right holds ASCII graphic characters. UTF-16 read in the wrong
// byte order turns that ASCII into U+2100-U+7E00 and gives ASCII only for the few characters
// with a zero low byte (U+3000 is '0', U+4E00 'N'): there the ASCII must outnumber them.
bool holdsReadText(std::u16string_view text, int32_t codePage)
{
    if (codePage != static_cast<int32_t>(kCodePageUtf16Le) &&
        codePage != static_cast<int32_t>(kCodePageUtf16Be))
        return std::any_of(text.begin(), text.end(), isAsciiGraphic);
    size_t ascii = 0;
    size_t swappedAscii = 0;
    for (const char16_t c : text) {
        if (isAsciiGraphic(c))
            ++ascii;
        else if ((c & 0xFF) == 0 && isAsciiGraphic(static_cast<char16_t>(c >> 8)))
            ++swappedAscii;
    }
    return ascii > swappedAscii;
}

// Why no text could be read from bytes the library decoded (a file, or bytes fed to it), or
// empty when some could: a page read in an encoding it is not in (or in one read as nothing)
// holds no markup, and checking it would find it clean.
std::u16string unreadableReason(const JobObject &job, const Input &input)
{
    if (!input.fromFile && job.values.integer(vyx::kJobInputSource, 0) != 2)
        return {};
    if (isBlankText(input.text) || holdsReadText(input.text, input.codePage))
        return {};
    if (input.codePage == static_cast<int32_t>(kCodePageReplacement))
        return u"No text could be read from it, so it was not checked: the encoding it is labelled "
               u"with is one browsers read as nothing (the replacement encoding).";
    const uint32_t codePage =
        input.codePage < 0 ? ansiCodePage() : static_cast<uint32_t>(input.codePage);
    return u"No text could be read from it, so it was not checked: read as " +
           codePageLabel(codePage) +
           u", it holds no character of markup: it is not in that encoding.";
}

bool isJavaScriptType(std::u16string_view value)
{
    std::u16string type = toLowerAscii(value);
    return type.empty() || type == u"text/javascript" || type == u"application/javascript" ||
           type == u"application/ecmascript" || type == u"text/ecmascript" || type == u"javascript";
}

// A "<?php" or "<?PHP" block, in the UTF-8 bytes where the job has them (searched with memchr)
// or in the text. "?" is far rarer than "<" in markup, so the search is for it.
template <class Char> bool holdsPhp(std::basic_string_view<Char> text)
{
    for (size_t at = text.find(Char('?'), 1); at != std::basic_string_view<Char>::npos;
         at = text.find(Char('?'), at + 1)) {
        if (text[at - 1] != Char('<') || text.size() - at < 4)
            continue;
        Char p = text[at + 1];
        Char h = text[at + 2];
        Char q = text[at + 3];
        if ((p == Char('p') && h == Char('h') && q == Char('p')) ||
            (p == Char('P') && h == Char('H') && q == Char('P')))
            return true;
    }
    return false;
}

// Style sheets and scripts inside markup.
void checkEmbedded(std::u16string_view text, const LineIndex &lines, const CheckSettings &settings,
                   Deadline &deadline, std::vector<Message> &messages)
{
    MarkupScanner scanner(text);
    MarkupToken token;
    std::u16string lowered;
    enum class Raw { Other, Style, Script } openRaw = Raw::Other;
    bool scriptIsJs = false;
    while (scanner.next(token) && !deadline.passed()) {
        if (token.kind == TokenKind::StartTag) {
            std::u16string_view name = scanner.lowerName(token, lowered);
            openRaw = name == u"style" ? Raw::Style : name == u"script" ? Raw::Script : Raw::Other;
            scriptIsJs = true;
            for (const MarkupAttribute &attribute : token.attributes) {
                std::u16string_view attributeName =
                    text.substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart);
                if (attribute.hasValue && settings.cssChecks &&
                    equalsNoCaseAscii(attributeName, u"style"))
                    checkCss(text, attribute.valueStart, attribute.valueEnd, true, lines, deadline,
                             messages);
                if (openRaw == Raw::Script &&
                    (equalsNoCaseAscii(attributeName, u"src") ||
                     (equalsNoCaseAscii(attributeName, u"type") &&
                      !isJavaScriptType(text.substr(attribute.valueStart,
                                                    attribute.valueEnd - attribute.valueStart)))))
                    scriptIsJs = false;
            }
        } else if (token.kind == TokenKind::RawText) {
            if (openRaw == Raw::Style && settings.cssChecks) {
                checkCss(text, token.start, token.end, false, lines, deadline, messages);
            } else if (openRaw == Raw::Script && scriptIsJs && settings.scriptChecks &&
                       !isBlankText(text.substr(token.start, token.end - token.start))) {
                int32_t line;
                int32_t column;
                lines.position(token.start, line, column);
                checkJavaScript(text.substr(token.start, token.end - token.start), line, column,
                                messages);
            }
        }
    }
}

constexpr size_t kMaxListedPlaces = 50;

// Folds the repeats of a message (same type and text) into its first occurrence, which lists
// where the others stand (the first fifty): the page is not flooded, and no finding loses its
// place.
std::vector<Message> combineRepeats(std::vector<Message> messages)
{
    // Where the repeats of one combined message stand.
    struct Places
    {
        std::u16string list;
        std::pair<int32_t, int32_t> last; // line and column of the latest one
        size_t count = 0;                 // places in the list
    };
    std::map<std::pair<int32_t, std::u16string>, size_t> first;
    std::vector<Message> combined;
    std::vector<Places> places; // one per combined message
    for (Message &message : messages) {
        auto key = std::make_pair(message.type, message.text);
        auto found = first.find(key);
        if (found == first.end()) {
            first.emplace(std::move(key), combined.size());
            places.push_back({{}, {message.line, message.column}, 0});
            combined.push_back(std::move(message));
            continue;
        }
        ++combined[found->second].repeats;
        Places &where = places[found->second];
        // The engine may say the same thing twice at one place; that place is listed once.
        const std::pair<int32_t, int32_t> place(message.line, message.column);
        if (message.line < 1 || place == where.last)
            continue;
        where.last = place;
        // A page with thousands of repeats would otherwise make one endless row.
        if (where.count > kMaxListedPlaces)
            continue;
        if (where.count++ == kMaxListedPlaces) {
            where.list += u", ...";
            continue;
        }
        where.list += where.list.empty() ? u" (also at " : u", ";
        std::string text = std::to_string(message.line);
        if (message.column >= 1) // as the reports show a place without a column
            text += ":" + std::to_string(message.column);
        where.list += utf8ToUtf16(text);
    }
    for (size_t i = 0; i < combined.size(); ++i) {
        if (!places[i].list.empty())
            combined[i].text += places[i].list + u")";
    }
    return combined;
}

// Applies the user's choices to the messages, orders them and counts them.
void finishMessages(ResultObject &result, std::vector<Message> messages,
                    const CheckSettings &settings, const JobObject &job)
{
    int32_t level = job.values.integer(vyx::kJobFilterLevel, 0);
    uint32_t options = job.values.flag(vyx::kJobOptions);
    bool beginner = (options & vyx::kOptBeginnerMode) != 0;
    bool combine = (job.values.flag(vyx::kJobOptions2) & vyx::kOpt2CombineSimilar) != 0;
    std::vector<Message> kept;
    kept.reserve(messages.size());
    for (Message &message : messages) {
        auto overridden = settings.typeOverrides.find(message.id);
        if (overridden != settings.typeOverrides.end())
            message.type = overridden->second;
        if (message.canDisable) {
            if (settings.disabledIds.count(message.id) != 0)
                continue;
            if (message.programFlag > 0 && settings.disabledIds.count(-message.programFlag) != 0)
                continue;
            if (message.programFlag2 > 0 && settings.disabledIds.count(-message.programFlag2) != 0)
                continue;
            if (message.hasExactText && !settings.disabledTexts.empty() &&
                settings.disabledTexts.count(foldKey(message.exactText)) != 0)
                continue;
        }
        int32_t type = message.type;
        if (level == kModeErrorsOnly && type != 1)
            continue;
        if (level == kModeErrorsAndWarnings && type != 1 && type != 2)
            continue;
        if (level == kModeNoComments && type == 4)
            continue;
        if (beginner && type != 1 && type != 2)
            continue;
        kept.push_back(std::move(message));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Message &a, const Message &b) {
        int32_t lineA = a.line > 0 ? a.line : INT_MAX;
        int32_t lineB = b.line > 0 ? b.line : INT_MAX;
        return lineA != lineB ? lineA < lineB : a.column < b.column;
    });
    if (combine)
        kept = combineRepeats(std::move(kept));
    int32_t byType[5] = {0, 0, 0, 0, 0};
    // Occurrences: a combined message stands for itself and each of its repeats.
    for (const Message &message : kept) {
        if (message.type >= 1 && message.type <= 4)
            byType[message.type] += 1 + message.repeats;
    }
    result.messages = std::move(kept);
    ValueStore &values = result.values;
    values.setInteger(vyx::kResultErrors, byType[1]);
    values.setInteger(vyx::kResultWarnings, byType[2]);
    values.setInteger(vyx::kResultMessages, byType[3]);
    values.setInteger(vyx::kResultComments, byType[4]);
    values.setInteger(vyx::kResultMessageCount, static_cast<int32_t>(result.messages.size()));
}

std::u16string typeName(int32_t type)
{
    switch (type) {
    case 1:
        return u"Error";
    case 2:
        return u"Warning";
    case 3:
        return u"Message";
    case 4:
        return u"Comment";
    default:
        return u"Other";
    }
}

std::u16string escapeXml(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

void buildXmlLines(ResultObject &result, const std::u16string &documentName)
{
    auto decimal = [](int32_t value) { return utf8ToUtf16(std::to_string(value)); };
    result.xmlLines.push_back(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    result.xmlLines.push_back(u"<messages document=\"" + escapeXml(documentName) + u"\">");
    for (const Message &message : result.messages) {
        result.xmlLines.push_back(u"<message type=\"" + typeName(message.type) + u"\" line=\"" +
                                  decimal(message.line) + u"\" char=\"" + decimal(message.column) +
                                  u"\" id=\"" + decimal(message.id) + u"\" category=\"" +
                                  escapeXml(message.category) + u"\">" + escapeXml(message.text) +
                                  u"</message>");
    }
    result.xmlLines.push_back(u"</messages>");
}

// A charset declaration that the page's bytes (or, for an editor document, the encoding it is
// kept in) contradict: browsers follow the declaration and show the text wrongly.
void checkDeclaredCharset(const Input &input, std::vector<Message> &messages)
{
    uint32_t declared = input.declaredCodePage;
    std::u16string found;
    if (input.fromFile) {
        if (declared == 0 || declared == 65001 || !input.utf8Bytes)
            return;
        found = u"its bytes are UTF-8";
    } else {
        std::string head = utf16ToUtf8(std::u16string_view(input.text).substr(0, 1023));
        declared = declaredCodePage(head);
        if (declared == 0 || input.codePage <= 0 ||
            static_cast<uint32_t>(input.codePage) == declared)
            return;
        // A UTF-16 declaration names a page kept in UTF-16 rightly: browsers read such a
        // page by its byte-order mark.
        const bool keptAsUtf16 = input.codePage == 1200 || input.codePage == 1201;
        if (keptAsUtf16 && declaresUtf16(head))
            return;
        found = u"it is encoded as " + codePageLabel(static_cast<uint32_t>(input.codePage));
    }
    std::u16string_view head = std::u16string_view(input.text).substr(0, 1023);
    int32_t line = 0;
    std::u16string label = declaredCharsetLabel(head, line);
    if (label.empty())
        label = codePageLabel(declared);
    Message message =
        libraryMessage(static_cast<int32_t>(vyx::MessageType::Warning), line, kIdCharsetMismatch,
                       u"The document declares the character set \"" + label + u"\", but " + found +
                           u": browsers will show its non-ASCII characters wrongly.");
    message.category = u"Characters and encoding";
    messages.push_back(std::move(message));
}

// The engine's view of the markup, then the style sheets and scripts inside it.
void validateMarkup(const Input &input, const LineIndex &lines, const CheckSettings &settings,
                    Deadline &deadline, ResultObject &result, std::vector<Message> &messages)
{
    EngineEnd end = EngineEnd::Finished;
    if (settings.tidyMessages) {
        std::string converted;
        if (input.utf8.empty())
            converted = utf16ToUtf8(input.text);
        EngineDocument document(input.text, input.utf8.empty() ? converted : input.utf8);
        runWithLargeStack(
            [&] { end = checkHtmlMarkup(document, lines, settings, deadline, messages); },
            document.stackNeeded());
    }
    if (end != EngineEnd::TimeUp) {
        checkEmbedded(input.text, lines, settings, deadline, messages);
        result.deferred.structure = true;
    }
    if (end == EngineEnd::TimeUp || deadline.expired())
        messages.push_back(engineEndMessage(EngineEnd::TimeUp, deadline));
    else if (end != EngineEnd::Finished)
        messages.push_back(engineEndMessage(end, deadline));
}

// A style sheet's links are found as its validation finds them, whichever job asks.
LinkSource linkSourceOf(int32_t code, const JobObject &job)
{
    if (code == static_cast<int32_t>(vyx::JobCode::ValidateCss))
        return LinkSource::StyleSheet;
    if (code == static_cast<int32_t>(vyx::JobCode::ExtractLinks) &&
        job.values.integer(vyx::kJobLinkSource, vyx::kLinkSourceMarkup) ==
            vyx::kLinkSourceStyleSheet)
        return LinkSource::StyleSheet;
    return LinkSource::Markup;
}

void validate(int32_t code, JobObject &job, const Input &input, const CheckSettings &settings,
              ResultObject &result)
{
    std::vector<Message> messages;
    LineIndex lines(input.text);
    Deadline deadline(settings.timeLimitSeconds);
    const int32_t error = static_cast<int32_t>(vyx::MessageType::Error);
    const int32_t warning = static_cast<int32_t>(vyx::MessageType::Warning);
    bool check = true;
    if (input.binary) {
        messages.push_back(libraryMessage(
            error, 0, kIdBinaryInput,
            u"The file holds binary data (NUL bytes), not text; it was not checked."));
        check = false;
    }
    if (input.invalidUtf8Line > 0)
        messages.push_back(libraryMessage(
            warning, input.invalidUtf8Line, kIdInvalidUtf8,
            u"The document is read as UTF-8, but this line holds bytes that are not valid "
            u"UTF-8; they were read as U+FFFD."));
    if (check && isBlankText(input.text))
        messages.push_back(libraryMessage(warning, 0, kIdEmptyDocument, u"The document is empty."));
    if (check && (code == static_cast<int32_t>(vyx::JobCode::ValidateHtml) ||
                  code == static_cast<int32_t>(vyx::JobCode::ValidateCss)))
        checkDeclaredCharset(input, messages);
    if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateHtml)) {
        validateMarkup(input, lines, settings, deadline, result, messages);
        if (input.utf8.empty() ? holdsPhp(std::u16string_view(input.text)) : holdsPhp(input.utf8))
            result.values.setFlag(vyx::kResultHintFlags, vyx::kNeedsPhpCheckBit, true);
        if (settings.spellInValidation && !deadline.expired()) {
            SpellCounts counts =
                spellCheckText(input.text, true, settings.repeatedWords, lines, messages);
            result.values.setInteger(vyx::kResultMisspellings, counts.misspellings);
            result.values.setInteger(vyx::kResultRepeatedWords, counts.repeatedWords);
        }
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateCss)) {
        checkCss(input.text, 0, input.text.size(), false, lines, deadline, messages);
        // In a style sheet of its own every message is about the document itself: none is a
        // styles message of a page, kept apart from the main list.
        for (Message &message : messages) {
            message.flags &= ~0x1u;
            message.category.clear();
        }
        if (deadline.expired())
            messages.push_back(engineEndMessage(EngineEnd::TimeUp, deadline));
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateJavaScript)) {
        if (!isBlankText(input.text))
            checkJavaScript(input.text, 1, 1, messages);
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::SpellCheck)) {
        bool markup = input.text.find(u'<') != std::u16string::npos;
        SpellCounts counts = spellCheckText(input.text, markup, true, lines, messages);
        if (!counts.checked)
            messages.push_back(
                libraryMessage(warning, 0, kIdEmptyDocument + 100,
                               u"No spell checker is available; the spelling was not checked."));
        result.values.setInteger(vyx::kResultMisspellings, counts.misspellings);
        result.values.setInteger(vyx::kResultRepeatedWords, counts.repeatedWords);
    }
    if (!input.binary && (code == static_cast<int32_t>(vyx::JobCode::ValidateHtml) ||
                          code == static_cast<int32_t>(vyx::JobCode::ExtractLinks) ||
                          code == static_cast<int32_t>(vyx::JobCode::ValidateCss)))
        deferLinks(result, job, linkSourceOf(code, job), input.codePage);
    finishMessages(result, std::move(messages), settings, job);
    const std::u16string *name = job.values.text(vyx::kJobName);
    buildXmlLines(result, name ? *name : std::u16string());
}

void markToolFailed(JobObject &job, ResultObject &result, const std::u16string &errorText)
{
    result.values.setFlag(vyx::kResultToolFlags, vyx::kToolNoOutputBit, true);
    result.values.setFlag(vyx::kResultErrorFlags, vyx::kJobErrorBit, true);
    job.values.setText(vyx::kJobErrorText, errorText);
    result.values.setInteger(vyx::kResultOutputLines, 0);
}

void runTool(int32_t code, JobObject &job, const Input &input, const CheckSettings &settings,
             ResultObject &result, std::u16string &errorText)
{
    std::u16string output;
    bool ok = true;
    int32_t quoted = 0;
    // A tool run on a file writes it back: rewriting binary data as text would corrupt it.
    if (input.binary && input.fromFile) {
        markToolFailed(job, result,
                       u"The file holds binary data (NUL bytes), not text; it was not changed.");
        return;
    }
    switch (static_cast<vyx::JobCode>(code)) {
    case vyx::JobCode::Lowercase:
        output = changeTagCase(input.text, false);
        break;
    case vyx::JobCode::Uppercase:
        output = changeTagCase(input.text, true);
        break;
    case vyx::JobCode::StripTags:
        output = stripTags(input.text);
        break;
    case vyx::JobCode::Template: {
        const std::u16string *name = job.values.text(vyx::kJobName);
        output = expandTemplate(input.text, settings, name ? *name : std::u16string());
        break;
    }
    case vyx::JobCode::Convert:
        output = input.text; // the line breaks change when the file is written
        break;
    case vyx::JobCode::QuoteAttributes:
        output = quoteAttributeValues(input.text, quoted);
        break;
    default: // the two Tidy tools
        if (input.binary) {
            ok = false;
            errorText = u"The file holds binary data (NUL bytes), not text.";
        } else {
            Deadline deadline(settings.timeLimitSeconds);
            EngineEnd end = EngineEnd::Finished;
            std::string converted;
            if (input.utf8.empty())
                converted = utf16ToUtf8(input.text);
            EngineDocument document(input.text, input.utf8.empty() ? converted : input.utf8);
            runWithLargeStack(
                [&] { end = tidyDocument(document, settings.tidyProfile, deadline, output); },
                document.stackNeeded());
            ok = end == EngineEnd::Finished;
            if (!ok)
                errorText = engineEndReason(end, deadline);
        }
        break;
    }
    if (!ok) {
        markToolFailed(job, result, errorText);
        return;
    }
    int32_t outputBreak = 0;
    result.outputLines = splitLines(output, &outputBreak);
    if (!output.empty() && (output.back() == u'\n' || output.back() == u'\r') &&
        result.outputLines.size() > 1 && result.outputLines.back().empty() &&
        !(input.text.size() > 0 && (input.text.back() == u'\n')))
        result.outputLines.pop_back(); // the engine's final line break is not a line
    std::vector<std::u16string> fileLines;
    if (!input.lines)
        fileLines = splitLines(input.text, nullptr);
    const std::vector<std::u16string> &inputLines = input.lines ? *input.lines : fileLines;
    bool unchanged = result.outputLines == inputLines;
    int32_t lineBreak = input.lineBreak;
    if (code == static_cast<int32_t>(vyx::JobCode::Convert)) {
        int32_t wanted = job.values.integer(vyx::kJobLineBreaks, 2);
        lineBreak = wanted >= 1 && wanted <= 3 ? wanted : 2;
        unchanged = lineBreak == input.lineBreak || inputLines.size() <= 1;
    }
    result.values.setFlag(vyx::kResultToolFlags, vyx::kToolUnchangedBit, unchanged);
    result.values.setInteger(vyx::kResultOutputLines,
                             static_cast<int32_t>(result.outputLines.size()));
    result.values.setInteger(vyx::kResultOutputCodePage, input.codePage);
    result.values.setInteger(vyx::kResultOutputBom, input.bom ? 1 : 0);
    result.values.setInteger2(vyx::kQuotedCount, 0, quoted);
    if (input.fromFile && !unchanged) {
        const char16_t *breakText = lineBreak == 3 ? u"\r\n" : lineBreak == 1 ? u"\r" : u"\n";
        std::u16string text;
        for (size_t i = 0; i < result.outputLines.size(); ++i) {
            if (i > 0)
                text += breakText;
            text += result.outputLines[i];
        }
        std::string bytes =
            encodeDocument(text, static_cast<uint32_t>(std::max(input.codePage, 0)), input.bom);
        const int32_t readFd = job.values.integer(vyx::kJobFileDescriptor, -1);
        const int32_t folder = job.values.integer(vyx::kJobFolderDescriptor, -1);
        const std::u16string *leafName = job.values.text(vyx::kJobLeafName);
        bool replaced = false;
        // The caller held the file it judged: the text goes in place of that file alone, and
        // without the folder it lies in it goes nowhere (its name may lead elsewhere now).
        bool written = false;
        if (readFd < 0)
            written = writeFileAtomically(input.path, bytes, errorText);
        else if (folder >= 0 && leafName != nullptr)
            written = writeHeldFile(folder, pathToBytes(*leafName), input.asRead,
                                    input.file.bytes(), input.path, bytes, errorText, replaced);
        else
            errorText = u"The file \"" + printablePath(input.path) +
                        u"\" was not written: the folder it was read in was not given.";
        if (!written) {
            result.values.setFlag(vyx::kResultToolFlags, vyx::kToolNoOutputBit, true);
            result.values.setFlag(vyx::kResultErrorFlags, vyx::kJobErrorBit, true);
            result.values.setFlag(vyx::kResultErrorFlags, vyx::kFileReplacedBit, replaced);
            job.values.setText(vyx::kJobErrorText, errorText);
        }
    }
}

} // namespace

const char16_t *jobName(int32_t code)
{
    switch (code) {
    case 1:
        return u"Lowercase Tags";
    case 2:
        return u"Uppercase Tags";
    case 3:
        return u"Remove Tags";
    case 4:
        return u"Template";
    case 5:
        return u"Convert Text File Format";
    case 6:
        return u"HTML Validator";
    case 7:
        return u"Link Checker";
    case 8:
        return u"Link Extraction";
    case 9:
        return u"Spell Checker";
    case 10:
        return u"CSS Validator";
    case 11:
        return u"Quote Attribute Values";
    case 12:
        return u"HTML Tidy";
    case 13:
        return u"HTML Tidy";
    case 14:
        return u"JavaScript Validator";
    default:
        return nullptr;
    }
}

int32_t runJob(JobObject &job, const CheckSettings &settings, std::shared_ptr<ResultObject> &result,
               std::u16string &errorText)
{
    int32_t code = job.values.integer(vyx::kJobCode, 0);
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        break;
    case 7:
        errorText = u"The link checker runs in the background and is started by itself.";
        return kRunNotAvailable;
    default:
        errorText = code == 0 ? u"The job has no job code (integer 5001)."
                              : u"The job code " + utf8ToUtf16(std::to_string(code)) +
                                    u" is not known to the validator library.";
        return kRunNoJobCode;
    }
    Input input;
    if (code == static_cast<int32_t>(vyx::JobCode::Convert) && !isFileJob(job)) {
        errorText = u"The Convert Text File Format tool works on files only.";
        return kRunFileOnly;
    }
    int32_t status = readInput(job, input, errorText);
    if (status < 0)
        return status;
    errorText = unreadableReason(job, input);
    if (!errorText.empty())
        return kRunInputUnreadable;
    result = std::make_shared<ResultObject>();
    // The encoding a file was read in: a style sheet followed from a page takes it.
    if (input.fromFile)
        result->values.setInteger(vyx::kResultOutputCodePage, input.codePage);
    bool tool = code <= 5 || code == 11 || code == 12 || code == 13;
    if (tool)
        runTool(code, job, input, settings, *result, errorText);
    else
        validate(code, job, input, settings, *result);
    // A file's lines are read back as the job's source lines (10000); they are split only if
    // the caller asks for them.
    if (input.fromFile || result->deferred.structure || result->deferred.links) {
        auto text = std::make_shared<const std::u16string>(std::move(input.text));
        if (result->deferred.structure || result->deferred.links)
            result->deferred.text = text;
        if (result->deferred.links && input.invalidUtf8Line > 0)
            result->deferred.linkText = linkTextKeepingBytes(input);
        if (input.fromFile)
            job.replaceText(std::move(text));
    }
    return 0;
}

} // namespace validator
