#include "validator/jobs.h"

#include "platform/charclass.h"
#include "platform/utf.h"
#include "validator/csscheck.h"
#include "validator/htmlcheck.h"
#include "validator/jscheck.h"
#include "validator/markupscan.h"
#include "validator/resultlinks.h"
#include "validator/spelling.h"
#include "validator/structure.h"
#include "validator/textdecode.h"
#include "validator/texttools.h"
#include "validator/vyx_api.h"

#include <algorithm>
#include <climits>
#include <map>

namespace validator {

namespace {

struct Input
{
    std::vector<std::u16string> lines;
    std::u16string text; // the lines joined with '\n'
    int32_t codePage = -1;
    bool bom = false;
    bool fromFile = false;
    std::string path;
    int32_t lineBreak = 2;
    bool binary = false;
    int32_t invalidUtf8Line = 0;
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
    return (job.values.flag(vyx::kJobOptions) & vyx::kOptFileBit2) != 0 && job.lines.empty() &&
           !job.values.hasInt(vyx::kJobStartInput);
}

int32_t readInput(JobObject &job, Input &input, std::u16string &errorText)
{
    input.fromFile = isFileJob(job);
    if (!input.fromFile) {
        input.lines = job.lines;
        input.codePage = job.values.integer(vyx::kJobCodePage, -1);
        int32_t style = job.values.integer(vyx::kJobLineBreaks, 2);
        input.lineBreak = style >= 1 && style <= 3 ? style : 2;
        input.text = joinLines(input.lines);
        return 0;
    }
    const std::u16string *name = job.values.text(vyx::kJobName);
    if (!name || name->empty()) {
        errorText = u"No file was named for the job (string 8000).";
        return kRunInputUnreadable;
    }
    input.path = utf16ToUtf8(*name);
    std::string bytes;
    if (!readFileBytes(input.path, bytes, errorText))
        return kRunInputUnreadable;
    DecodedText decoded = decodeDocumentBytes(bytes);
    input.codePage = static_cast<int32_t>(decoded.codePage);
    input.bom = decoded.bom;
    input.binary = decoded.binary;
    input.invalidUtf8Line = decoded.firstInvalidUtf8Line;
    input.lines = splitLines(decoded.text, &input.lineBreak);
    if (input.lineBreak == 0)
        input.lineBreak = 2;
    input.text = joinLines(input.lines);
    job.replaceLines(input.lines); // read back as the source lines (10000)
    return 0;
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
    message.category = u"Document";
    message.canDisable = 0;
    return message;
}

bool isBlankText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return isSpaceChar(c); });
}

bool isJavaScriptType(std::u16string_view value)
{
    std::u16string type = toLowerAscii(value);
    return type.empty() || type == u"text/javascript" || type == u"application/javascript" ||
           type == u"application/ecmascript" || type == u"text/ecmascript" ||
           type == u"javascript";
}

// Style sheets and scripts inside markup.
void checkEmbedded(std::u16string_view text, const LineIndex &lines, const CheckSettings &settings,
                   std::vector<Message> &messages)
{
    MarkupScanner scanner(text);
    MarkupToken token;
    std::u16string openRaw;
    bool scriptIsJs = false;
    while (scanner.next(token)) {
        if (token.kind == TokenKind::StartTag) {
            std::u16string name = scanner.name(token);
            openRaw = name;
            scriptIsJs = true;
            for (const MarkupAttribute &attribute : token.attributes) {
                std::u16string attributeName = toLowerAscii(
                    text.substr(attribute.nameStart, attribute.nameEnd - attribute.nameStart));
                if (attributeName == u"style" && attribute.hasValue && settings.cssChecks)
                    checkCss(text, attribute.valueStart, attribute.valueEnd, true, lines,
                             messages);
                if (name == u"script" && (attributeName == u"src" ||
                                          (attributeName == u"type" &&
                                           !isJavaScriptType(text.substr(
                                               attribute.valueStart,
                                               attribute.valueEnd - attribute.valueStart)))))
                    scriptIsJs = false;
            }
        } else if (token.kind == TokenKind::RawText) {
            if (openRaw == u"style" && settings.cssChecks) {
                checkCss(text, token.start, token.end, false, lines, messages);
            } else if (openRaw == u"script" && scriptIsJs && settings.scriptChecks &&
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
            if (message.programFlag2 > 0 &&
                settings.disabledIds.count(-message.programFlag2) != 0)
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
    if (combine) {
        std::map<std::pair<int32_t, std::u16string>, size_t> first;
        std::vector<Message> combined;
        for (Message &message : kept) {
            auto key = std::make_pair(message.type, message.text);
            auto found = first.find(key);
            if (found != first.end()) {
                ++combined[found->second].repeats;
                continue;
            }
            first.emplace(key, combined.size());
            combined.push_back(std::move(message));
        }
        kept = std::move(combined);
    }
    int32_t byType[5] = {0, 0, 0, 0, 0};
    for (const Message &message : kept) {
        if (message.type >= 1 && message.type <= 4)
            ++byType[message.type];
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
    case 1: return u"Error";
    case 2: return u"Warning";
    case 3: return u"Message";
    case 4: return u"Comment";
    default: return u"Other";
    }
}

std::u16string escapeXml(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        default: out.push_back(c); break;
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
                                  decimal(message.line) + u"\" char=\"" +
                                  decimal(message.column) + u"\" id=\"" + decimal(message.id) +
                                  u"\" category=\"" + escapeXml(message.category) + u"\">" +
                                  escapeXml(message.text) + u"</message>");
    }
    result.xmlLines.push_back(u"</messages>");
}

void validate(int32_t code, JobObject &job, const Input &input, const CheckSettings &settings,
              ResultObject &result)
{
    std::vector<Message> messages;
    LineIndex lines(input.text);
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
    if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateHtml)) {
        size_t depth = estimateNestingDepth(input.text);
        if (depth > kNestingLimit) {
            messages.push_back(libraryMessage(
                error, 0, kIdTooDeep,
                u"Elements are nested more than " +
                    utf8ToUtf16(std::to_string(kNestingLimit)) +
                    u" levels deep; the markup was not checked further."));
        } else if (settings.tidyMessages) {
            checkHtmlMarkup(input.text, input.lines, settings, messages);
        }
        checkEmbedded(input.text, lines, settings, messages);
        buildStructure(input.text, lines, result);
        if (input.text.find(u"<?php") != std::u16string::npos ||
            input.text.find(u"<?PHP") != std::u16string::npos)
            result.values.setFlag(vyx::kResultHintFlags, vyx::kNeedsPhpCheckBit, true);
        if (settings.spellInValidation) {
            SpellCounts counts = spellCheckText(input.text, true, settings.repeatedWords, lines,
                                                messages);
            result.values.setInteger(vyx::kResultMisspellings, counts.misspellings);
            result.values.setInteger(vyx::kResultRepeatedWords, counts.repeatedWords);
        }
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateCss)) {
        checkCss(input.text, 0, input.text.size(), false, lines, messages);
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::ValidateJavaScript)) {
        if (!isBlankText(input.text))
            checkJavaScript(input.text, 1, 1, messages);
    } else if (check && code == static_cast<int32_t>(vyx::JobCode::SpellCheck)) {
        bool markup = input.text.find(u'<') != std::u16string::npos;
        SpellCounts counts = spellCheckText(input.text, markup, true, lines, messages);
        if (!counts.checked)
            messages.push_back(libraryMessage(
                warning, 0, kIdEmptyDocument + 100,
                u"No spell checker is available; the spelling was not checked."));
        result.values.setInteger(vyx::kResultMisspellings, counts.misspellings);
        result.values.setInteger(vyx::kResultRepeatedWords, counts.repeatedWords);
    }
    if (!input.binary && (code == static_cast<int32_t>(vyx::JobCode::ValidateHtml) ||
                          code == static_cast<int32_t>(vyx::JobCode::ExtractLinks)))
        attachLinks(result, job, input.text, LinkSource::Markup);
    else if (!input.binary && code == static_cast<int32_t>(vyx::JobCode::ValidateCss))
        attachLinks(result, job, input.text, LinkSource::StyleSheet);
    finishMessages(result, std::move(messages), settings, job);
    result.values.setInteger(vyx::kResultOutlineLines,
                             static_cast<int32_t>(result.outlineLines.size()));
    result.values.setInteger(vyx::kResultTagCountRows,
                             static_cast<int32_t>(result.tagCounts.size()));
    const std::u16string *name = job.values.text(vyx::kJobName);
    buildXmlLines(result, name ? *name : std::u16string());
}

void runTool(int32_t code, JobObject &job, const Input &input, const CheckSettings &settings,
             ResultObject &result, std::u16string &errorText)
{
    std::u16string output;
    bool ok = true;
    int32_t quoted = 0;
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
            ok = tidyDocument(input.text, settings.tidyProfile, output, errorText);
        }
        break;
    }
    if (!ok) {
        result.values.setFlag(vyx::kResultToolFlags, vyx::kToolNoOutputBit, true);
        result.values.setFlag(vyx::kResultErrorFlags, vyx::kJobErrorBit, true);
        job.values.setText(vyx::kJobErrorText, errorText);
        result.values.setInteger(vyx::kResultOutputLines, 0);
        return;
    }
    int32_t outputBreak = 0;
    result.outputLines = splitLines(output, &outputBreak);
    if (!output.empty() && (output.back() == u'\n' || output.back() == u'\r') &&
        result.outputLines.size() > 1 && result.outputLines.back().empty() &&
        !(input.text.size() > 0 && (input.text.back() == u'\n')))
        result.outputLines.pop_back(); // the engine's final line break is not a line
    bool unchanged = result.outputLines == input.lines;
    int32_t lineBreak = input.lineBreak;
    if (code == static_cast<int32_t>(vyx::JobCode::Convert)) {
        int32_t wanted = job.values.integer(vyx::kJobLineBreaks, 2);
        lineBreak = wanted >= 1 && wanted <= 3 ? wanted : 2;
        unchanged = lineBreak == input.lineBreak || input.lines.size() <= 1;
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
        if (!writeFileAtomically(input.path, bytes, errorText)) {
            result.values.setFlag(vyx::kResultToolFlags, vyx::kToolNoOutputBit, true);
            result.values.setFlag(vyx::kResultErrorFlags, vyx::kJobErrorBit, true);
            job.values.setText(vyx::kJobErrorText, errorText);
        }
    }
}

} // namespace

const char16_t *jobName(int32_t code)
{
    switch (code) {
    case 1: return u"Lowercase Tags";
    case 2: return u"Uppercase Tags";
    case 3: return u"Remove Tags";
    case 4: return u"Template";
    case 5: return u"Convert Text File Format";
    case 6: return u"HTML Validator";
    case 7: return u"Link Checker";
    case 8: return u"Link Extraction";
    case 9: return u"Spell Checker";
    case 10: return u"CSS Validator";
    case 11: return u"Quote Attribute Values";
    case 12: return u"HTML Tidy";
    case 13: return u"HTML Tidy";
    case 14: return u"JavaScript Validator";
    default: return nullptr;
    }
}

int32_t runJob(JobObject &job, const CheckSettings &settings,
               std::shared_ptr<ResultObject> &result, std::u16string &errorText)
{
    int32_t code = job.values.integer(vyx::kJobCode, 0);
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12:
    case 13: case 14:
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
    result = std::make_shared<ResultObject>();
    bool tool = code <= 5 || code == 11 || code == 12 || code == 13;
    if (tool)
        runTool(code, job, input, settings, *result, errorText);
    else
        validate(code, job, input, settings, *result);
    return 0;
}

} // namespace validator
