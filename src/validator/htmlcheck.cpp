#include "validator/htmlcheck.h"

#include "platform/utf.h"
#include "validator/tidyrun.h"
#include "validator/vyx_api.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace validator {

namespace {

// Tidy counts columns in code points; the editor counts UTF-16 units. Per line, the code-point
// positions of its surrogate pairs are found once, so long lines with many messages stay fast.
class ColumnMapper
{
public:
    ColumnMapper(std::u16string_view text, const LineIndex &lines) : m_text(text), m_lines(lines) {}

    int32_t utf16Column(int32_t line, int32_t column)
    {
        if (line < 1 || column < 1 || static_cast<size_t>(line) > m_lines.lineCount())
            return column;
        auto found = m_pairs.find(line);
        if (found == m_pairs.end()) {
            std::vector<int32_t> pairs;
            size_t start = m_lines.lineStart(line);
            size_t end = m_text.find(u'\n', start);
            std::u16string_view text = m_text.substr(
                start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
            int32_t point = 1;
            for (size_t unit = 0; unit < text.size(); ++unit, ++point) {
                if (text[unit] >= 0xD800 && text[unit] <= 0xDBFF && unit + 1 < text.size() &&
                    text[unit + 1] >= 0xDC00 && text[unit + 1] <= 0xDFFF) {
                    pairs.push_back(point);
                    ++unit;
                }
            }
            found = m_pairs.emplace(line, std::move(pairs)).first;
        }
        const std::vector<int32_t> &pairs = found->second;
        // Every pair before the column adds one unit.
        auto before = std::lower_bound(pairs.begin(), pairs.end(), column);
        return column + static_cast<int32_t>(before - pairs.begin());
    }

private:
    std::u16string_view m_text;
    const LineIndex &m_lines;
    std::map<int32_t, std::vector<int32_t>> m_pairs;
};

// A message of the engine as it comes, kept in two flat buffers while the engine runs: mixed
// with the engine's own blocks, every message would slow its walks over the document.
struct MessageRecord
{
    int32_t type = 0;
    int32_t line = 0;
    int32_t column = 0;
    int32_t code = 0;
    int32_t programFlag = 0;
    uint32_t flags = 0;
    const char16_t *category = nullptr;
    size_t textStart = 0; // in CollectContext::texts, UTF-8
    size_t textLength = 0;
};

struct CollectContext
{
    TidyRun *run = nullptr;
    std::vector<MessageRecord> records;
    std::string texts;
    size_t dropped = 0;
};

// The category of an engine message: only accessibility messages have one. Every other
// finding of the engine is about the markup itself and belongs in the main list; a category
// would keep it out of that list unless the user asked for grouped messages there.
const char16_t *categoryOfLevel(TidyReportLevel level)
{
    return level == TidyAccess ? u"Accessibility" : nullptr;
}

// The engine writes its output charset over a declared one; the library has already read the
// page by its declaration, so that replacement says nothing about the page.
bool isCharsetReplacement(TidyMessage message)
{
    if (tidyGetMessageCode(message) != ATTRIBUTE_VALUE_REPLACED)
        return false;
    TidyIterator argument = tidyGetMessageArguments(message);
    while (argument) {
        TidyMessageArgument current = tidyGetNextMessageArgument(message, &argument);
        if (tidyGetArgType(message, &current) != tidyFormatType_STRING)
            continue;
        const char *value = tidyGetArgValueString(message, &current);
        if (value && strcasecmp(value, "charset") == 0)
            return true;
    }
    return false;
}

bool recordMessage(CollectContext &context, TidyMessage message, int32_t type, uint32_t flags,
                   int32_t programFlag)
{
    try {
        const char *text = tidyGetMessage(message);
        size_t length = text ? std::strlen(text) : 0;
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == ' '))
            --length;
        MessageRecord record;
        record.type = type;
        record.flags = flags;
        record.programFlag = programFlag;
        record.line = tidyGetMessageLine(message);
        record.column = tidyGetMessageColumn(message);
        record.code = static_cast<int32_t>(tidyGetMessageCode(message));
        record.category = categoryOfLevel(tidyGetMessageLevel(message));
        record.textStart = context.texts.size();
        record.textLength = length;
        context.texts.append(text ? text : "", length);
        context.records.push_back(record);
        return true;
    } catch (...) {
        return false;
    }
}

Bool TIDY_CALL collectMessage(TidyMessage message)
{
    auto *context = static_cast<CollectContext *>(tidyGetAppData(tidyGetMessageDoc(message)));
    if (!context)
        return no;
    int32_t type = 0;
    uint32_t flags = 0;
    int32_t programFlag = 0;
    switch (tidyGetMessageLevel(message)) {
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        type = static_cast<int32_t>(vyx::MessageType::Error);
        break;
    case TidyWarning:
        type = static_cast<int32_t>(vyx::MessageType::Warning);
        break;
    case TidyAccess:
        type = static_cast<int32_t>(vyx::MessageType::Warning);
        flags = 0x2;
        break;
    case TidyInfo:
        type = static_cast<int32_t>(vyx::MessageType::Message);
        programFlag = kFlagHtmlInfo;
        break;
    default:
        return no; // configuration and summary texts are not about the document
    }
    if (isCharsetReplacement(message))
        return no;
    if (context->records.size() >= kMessageLimit) {
        ++context->dropped;
        return no;
    }
    if (!recordMessage(*context, message, type, flags, programFlag))
        context->run->leave(TidyRun::Outcome::OutOfMemory);
    return no;
}

// The document as the engine reads it, a byte at a time: leaner than the engine's own buffer
// reader, which the engine calls for every byte.
struct ByteSource
{
    const unsigned char *next;
    const unsigned char *end;

    explicit ByteSource(std::string_view bytes)
        : next(reinterpret_cast<const unsigned char *>(bytes.data())), end(next + bytes.size())
    {
    }

    static int TIDY_CALL getByte(void *data)
    {
        auto *source = static_cast<ByteSource *>(data);
        return source->next < source->end ? *source->next++ : static_cast<int>(EndOfStream);
    }
    static void TIDY_CALL ungetByte(void *data, byte) { --static_cast<ByteSource *>(data)->next; }
    static Bool TIDY_CALL atEnd(void *data)
    {
        auto *source = static_cast<ByteSource *>(data);
        return source->next < source->end ? no : yes;
    }
};

int parse(TidyDoc doc, ByteSource &bytes)
{
    TidyInputSource source;
    tidyInitSource(&source, &bytes, ByteSource::getByte, ByteSource::ungetByte, ByteSource::atEnd);
    return tidyParseSource(doc, &source);
}

void setCommonOptions(TidyDoc doc)
{
    tidySetCharEncoding(doc, "utf8");
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetInt(doc, TidyShowErrors, INT_MAX / 2);
    tidyOptSetInt(doc, TidyTabSize, 1);
    tidyOptSetBool(doc, TidyMark, no);
}

EngineEnd engineEnd(TidyRun::Outcome outcome)
{
    switch (outcome) {
    case TidyRun::Outcome::Finished:
        return EngineEnd::Finished;
    case TidyRun::Outcome::TimeUp:
        return EngineEnd::TimeUp;
    case TidyRun::Outcome::OutOfMemory:
        return EngineEnd::OutOfMemory;
    default:
        return EngineEnd::Failed;
    }
}

void appendMessages(const CollectContext &context, std::u16string_view text, const LineIndex &lines,
                    std::vector<Message> &messages)
{
    ColumnMapper columns(text, lines);
    messages.reserve(messages.size() + context.records.size() + 1);
    for (const MessageRecord &record : context.records) {
        Message out;
        out.type = record.type;
        out.flags = record.flags;
        out.programFlag = record.programFlag;
        out.line = record.line;
        out.column = columns.utf16Column(record.line, record.column);
        out.length = 1;
        out.id = record.code;
        out.text = utf8ToUtf16(
            std::string_view(context.texts).substr(record.textStart, record.textLength));
        if (record.category != nullptr)
            out.category = record.category;
        out.exactText = out.text;
        out.hasExactText = true;
        messages.push_back(std::move(out));
    }
    if (context.dropped > 0) {
        Message note;
        note.type = static_cast<int32_t>(vyx::MessageType::Warning);
        note.id = kIdTooManyMessages;
        note.text = u"Too many messages: " + utf8ToUtf16(std::to_string(context.dropped)) +
                    u" further messages were left out.";
        note.canDisable = 0;
        messages.push_back(std::move(note));
    }
}

// A document with fewer tags than the limit cannot nest deeper; only the others are scanned.
bool nestsTooDeep(const EngineDocument &document)
{
    return document.tagOpenings > kNestingLimit &&
           estimateNestingDepth(document.text) > kNestingLimit;
}

std::u16string limitText(const Deadline &deadline)
{
    int32_t seconds = deadline.seconds();
    return utf8ToUtf16(std::to_string(seconds)) + (seconds == 1 ? u" second" : u" seconds");
}

// How many "<" the UTF-8 text holds, eight bytes at a time ("<" is never part of a longer
// sequence). The hits of a word are summed by a multiplication: without the processor's own
// instruction, a population count is a library call per word.
size_t countOpenings(std::string_view utf8)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kPattern = 0x3C3C3C3C3C3C3C3Cull;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= utf8.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, utf8.data() + i, 8);
        uint64_t x = word ^ kPattern; // a zero byte where a "<" stands
        uint64_t nonZero = ((x & kLow7) + kLow7) | x;
        uint64_t hits = (~nonZero & ~kLow7) >> 7; // 1 in each byte that was a "<"
        count += static_cast<size_t>((hits * kOnes) >> 56);
    }
    for (; i < utf8.size(); ++i)
        count += utf8[i] == '<' ? 1 : 0;
    return count;
}

// A tag with more attributes than the engine is given: the units of the text from its first
// hidden attribute to the end of its last.
struct CrowdedTag
{
    size_t start = 0; // of the tag
    size_t attributes = 0;
    size_t hiddenStart = 0;
    size_t hiddenEnd = 0;
};

std::vector<CrowdedTag> findCrowdedTags(std::u16string_view text)
{
    std::vector<CrowdedTag> found;
    // Each attribute takes a character and a blank at least.
    if (text.size() / 2 <= kAttributeLimit)
        return found;
    MarkupScanner scanner(text);
    MarkupToken token;
    while (scanner.next(token)) {
        if ((token.kind != TokenKind::StartTag && token.kind != TokenKind::EndTag) ||
            token.attributes.size() <= kAttributeLimit)
            continue;
        const MarkupAttribute &last = token.attributes.back();
        const size_t end = !last.hasValue ? last.nameEnd
                                          : last.valueEnd + (last.quote != 0 ? 1 : 0);
        found.push_back({token.start, token.attributes.size(),
                         token.attributes[kAttributeLimit].nameStart, std::min(end, text.size())});
    }
    return found;
}

// The text in UTF-8 with the crowded tags' hidden attributes made blank: a space for each
// character and the line breaks kept, so that every line and column the engine reports stays
// where it was.
std::string withAttributesHidden(std::u16string_view text, const std::vector<CrowdedTag> &tags)
{
    std::u16string copy;
    copy.reserve(text.size());
    size_t from = 0;
    for (const CrowdedTag &tag : tags) {
        copy.append(text.substr(from, tag.hiddenStart - from));
        for (size_t i = tag.hiddenStart; i < tag.hiddenEnd; ++i) {
            const char16_t c = text[i];
            if (c == u'\n' || c == u'\r') {
                copy.push_back(c);
                continue;
            }
            // The engine counts code points: a pair is one character.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < tag.hiddenEnd && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;
            copy.push_back(u' ');
        }
        from = tag.hiddenEnd;
    }
    copy.append(text.substr(from));
    return utf16ToUtf8(copy);
}

void appendCrowdedTagMessages(const std::vector<CrowdedTag> &tags, const LineIndex &lines,
                              std::vector<Message> &messages)
{
    size_t hint = 0;
    for (const CrowdedTag &tag : tags) {
        Message message;
        message.type = static_cast<int32_t>(vyx::MessageType::Warning);
        lines.position(tag.start, message.line, message.column, hint);
        message.length = 1;
        message.id = kIdTooManyAttributes;
        message.text = u"This tag has " + utf8ToUtf16(std::to_string(tag.attributes)) +
                       u" attributes; the HTML checker looked at the first " +
                       utf8ToUtf16(std::to_string(kAttributeLimit)) + u" only.";
        message.canDisable = 0;
        messages.push_back(std::move(message));
    }
}

} // namespace

EngineDocument::EngineDocument(std::u16string_view text, std::string_view utf8)
    : text(text), utf8(utf8), tagOpenings(countOpenings(utf8))
{
}

size_t EngineDocument::stackNeeded() const
{
    return (size_t(512) << 10) + 512 * std::min(tagOpenings, kNestingLimit);
}

EngineEnd checkHtmlMarkup(const EngineDocument &document, const LineIndex &lines,
                          const CheckSettings &settings, const Deadline &deadline,
                          std::vector<Message> &messages)
{
    if (nestsTooDeep(document))
        return EngineEnd::TooDeep;
    const std::vector<CrowdedTag> crowded = findCrowdedTags(document.text);
    const std::string hidden =
        crowded.empty() ? std::string() : withAttributesHidden(document.text, crowded);
    CollectContext context;
    context.records.reserve(256);
    context.texts.reserve(size_t(32) << 10);
    TidyRun run(deadline);
    context.run = &run;
    ByteSource bytes(crowded.empty() ? document.utf8 : std::string_view(hidden));
    TidyRun::Outcome outcome = run.run([&](TidyDoc doc) {
        tidySetAppData(doc, &context);
        tidySetMessageCallback(doc, collectMessage);
        setCommonOptions(doc);
        tidyOptSetBool(doc, TidyShowInfo, yes);
        tidyOptSetBool(doc, TidyShowMarkup, no);
        if (settings.accessibility)
            tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 1);
        TidyBuffer errors;
        tidyBufInitWithAllocator(&errors, run.allocator());
        tidySetErrorBuffer(doc, &errors);
        if (parse(doc, bytes) >= 0) {
            tidyCleanAndRepair(doc);
            tidyRunDiagnostics(doc);
        }
    });
    appendMessages(context, document.text, lines, messages);
    appendCrowdedTagMessages(crowded, lines, messages);
    return engineEnd(outcome);
}

EngineEnd tidyDocument(const EngineDocument &document, const std::u16string &profile,
                       const Deadline &deadline, std::u16string &output)
{
    if (nestsTooDeep(document))
        return EngineEnd::TooDeep;
    TidyRun run(deadline);
    ByteSource bytes(document.utf8);
    bool repaired = false;
    TidyRun::Outcome outcome = run.run([&](TidyDoc doc) {
        setCommonOptions(doc);
        tidyOptSetBool(doc, TidyShowInfo, no);
        tidyOptSetBool(doc, TidyForceOutput, yes);
        tidyOptSetInt(doc, TidyWrapLen, 0);
        tidyOptSetInt(doc, TidyNewline, TidyLF);
        if (profile == u"Indented") {
            tidyOptSetInt(doc, TidyIndentContent, TidyAutoState);
            tidyOptSetInt(doc, TidyIndentSpaces, 2);
        } else if (profile == u"Clean XHTML") {
            tidyOptSetBool(doc, TidyXhtmlOut, yes);
            tidyOptSetBool(doc, TidyMakeClean, yes);
        }
        TidyBuffer errors;
        tidyBufInitWithAllocator(&errors, run.allocator());
        tidySetErrorBuffer(doc, &errors);
        TidyBuffer result;
        tidyBufInitWithAllocator(&result, run.allocator());
        int status = parse(doc, bytes);
        if (status >= 0)
            status = tidyCleanAndRepair(doc);
        if (status >= 0)
            status = tidySaveBuffer(doc, &result);
        if (status < 0 || result.size == 0)
            return;
        // Only a conversion of finished output can throw here, and nothing is left to unwind.
        output =
            utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(result.bp), result.size));
        repaired = true;
    });
    EngineEnd end = engineEnd(outcome);
    return end == EngineEnd::Finished && !repaired ? EngineEnd::Failed : end;
}

Message engineEndMessage(EngineEnd end, const Deadline &deadline)
{
    Message message;
    message.type = static_cast<int32_t>(vyx::MessageType::Error);
    message.canDisable = 0;
    switch (end) {
    case EngineEnd::Finished:
        break;
    case EngineEnd::TooDeep:
        message.id = kIdTooDeep;
        message.text = u"Elements are nested more than " +
                       utf8ToUtf16(std::to_string(kNestingLimit)) +
                       u" levels deep; the markup was not checked further.";
        break;
    case EngineEnd::TimeUp:
        message.id = kIdTimeLimit;
        message.text = u"The check was stopped at its time limit of " + limitText(deadline) +
                       u"; only the messages found until then are shown.";
        break;
    case EngineEnd::OutOfMemory:
        message.id = kIdEngineStopped;
        message.text = u"The HTML checker ran out of memory; the markup was checked only in part.";
        break;
    case EngineEnd::Failed:
        message.id = kIdEngineStopped;
        message.text = u"The HTML checker could not finish this document; the markup was "
                       u"checked only in part.";
        break;
    }
    return message;
}

std::u16string engineEndReason(EngineEnd end, const Deadline &deadline)
{
    switch (end) {
    case EngineEnd::Finished:
        return {};
    case EngineEnd::TooDeep:
        return u"Elements are nested more than " + utf8ToUtf16(std::to_string(kNestingLimit)) +
               u" levels deep; the HTML engine cannot repair this document.";
    case EngineEnd::TimeUp:
        return u"The HTML engine did not finish within the time limit of " + limitText(deadline) +
               u".";
    case EngineEnd::OutOfMemory:
        return u"The HTML engine ran out of memory on this document.";
    case EngineEnd::Failed:
        break;
    }
    return u"The HTML engine could not repair this document.";
}

} // namespace validator
