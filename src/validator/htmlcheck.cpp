#include "validator/htmlcheck.h"

#include "platform/utf.h"
#include "validator/vyx_api.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <climits>
#include <map>
#include <cstring>
#include <exception>
#include <pthread.h>

namespace validator {

namespace {

constexpr size_t kLargeStack = size_t(256) << 20;

struct ThreadWork
{
    const std::function<void()> *work = nullptr;
    std::exception_ptr failure;
};

void *threadMain(void *argument)
{
    auto *data = static_cast<ThreadWork *>(argument);
    try {
        (*data->work)();
    } catch (...) {
        data->failure = std::current_exception();
    }
    return nullptr;
}

struct TidyDocument
{
    TidyDoc doc = tidyCreate();
    ~TidyDocument() { tidyRelease(doc); }
    TidyDocument() = default;
    TidyDocument(const TidyDocument &) = delete;
    TidyDocument &operator=(const TidyDocument &) = delete;
};

struct TidyBufferOwner
{
    TidyBuffer buffer;
    TidyBufferOwner() { tidyBufInit(&buffer); }
    ~TidyBufferOwner() { tidyBufFree(&buffer); }
    TidyBufferOwner(const TidyBufferOwner &) = delete;
    TidyBufferOwner &operator=(const TidyBufferOwner &) = delete;
};

// Tidy counts columns in code points; the editor counts UTF-16 units. Per line, the code-point
// positions of its surrogate pairs are found once, so long lines with many messages stay fast.
class ColumnMapper
{
public:
    explicit ColumnMapper(const std::vector<std::u16string> &lines) : m_lines(lines) {}

    int32_t utf16Column(int32_t line, int32_t column)
    {
        if (line < 1 || column < 1 || static_cast<size_t>(line) > m_lines.size())
            return column;
        auto found = m_pairs.find(line);
        if (found == m_pairs.end()) {
            std::vector<int32_t> pairs;
            const std::u16string &text = m_lines[static_cast<size_t>(line - 1)];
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
    const std::vector<std::u16string> &m_lines;
    std::map<int32_t, std::vector<int32_t>> m_pairs;
};

struct CollectContext
{
    ColumnMapper *columns = nullptr;
    const CheckSettings *settings = nullptr;
    std::vector<Message> *messages = nullptr;
    size_t dropped = 0;
};

std::u16string categoryOfKey(const char *key, TidyReportLevel level)
{
    if (level == TidyAccess)
        return u"Accessibility";
    std::string k = key ? key : "";
    auto has = [&](const char *part) { return k.find(part) != std::string::npos; };
    if (has("ENCODING") || has("CHARACTER") || has("UTF") || has("VENDOR_SPECIFIC_CHARS"))
        return u"Characters and encoding";
    if (has("ENTITY") || has("AMPERSAND"))
        return u"Character references";
    if (has("DOCTYPE") || has("DTD"))
        return u"Document type";
    if (has("ATTR") || has("ATTRIBUTE") || has("QUOTEMARK") || has("ID_NAME"))
        return u"Attributes";
    if (has("TABLE") || has("CAPTION"))
        return u"Tables";
    if (has("TAG") || has("ELEMENT") || has("NESTED") || has("ILLEGAL") || has("DISCARDING"))
        return u"Elements";
    return u"Markup";
}

Bool TIDY_CALL collectMessage(TidyMessage message)
{
    auto *context = static_cast<CollectContext *>(tidyGetAppData(tidyGetMessageDoc(message)));
    if (!context)
        return no;
    TidyReportLevel level = tidyGetMessageLevel(message);
    Message out;
    switch (level) {
    case TidyError:
    case TidyBadDocument:
    case TidyFatal:
        out.type = static_cast<int32_t>(vyx::MessageType::Error);
        break;
    case TidyWarning:
        out.type = static_cast<int32_t>(vyx::MessageType::Warning);
        break;
    case TidyAccess:
        out.type = static_cast<int32_t>(vyx::MessageType::Warning);
        out.flags = 0x2;
        break;
    case TidyInfo:
        out.type = static_cast<int32_t>(vyx::MessageType::Message);
        out.programFlag = kFlagHtmlInfo;
        break;
    default:
        return no; // configuration and summary texts are not about the document
    }
    if (context->messages->size() >= kMessageLimit) {
        ++context->dropped;
        return no;
    }
    out.line = tidyGetMessageLine(message);
    out.column = context->columns->utf16Column(out.line, tidyGetMessageColumn(message));
    out.length = 1;
    out.id = static_cast<int32_t>(tidyGetMessageCode(message));
    const char *text = tidyGetMessage(message);
    out.text = utf8ToUtf16(text ? text : "");
    while (!out.text.empty() && (out.text.back() == u'\n' || out.text.back() == u' '))
        out.text.pop_back();
    out.category = categoryOfKey(tidyGetMessageKey(message), level);
    out.exactText = out.text;
    out.hasExactText = true;
    context->messages->push_back(std::move(out));
    return no;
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

} // namespace

void runWithLargeStack(const std::function<void()> &work)
{
    ThreadWork data;
    data.work = &work;
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, kLargeStack) == 0)
            started = pthread_create(&thread, &attributes, threadMain, &data) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) {
        work(); // no thread to be had: run here, on the caller's stack
        return;
    }
    pthread_join(thread, nullptr);
    if (data.failure)
        std::rethrow_exception(data.failure);
}

void checkHtmlMarkup(std::u16string_view text, const std::vector<std::u16string> &lines,
                     const CheckSettings &settings, std::vector<Message> &messages)
{
    std::string utf8 = utf16ToUtf8(text);
    ColumnMapper columns(lines);
    CollectContext context;
    context.columns = &columns;
    context.settings = &settings;
    context.messages = &messages;
    runWithLargeStack([&] {
        TidyDocument tidy;
        tidySetAppData(tidy.doc, &context);
        tidySetMessageCallback(tidy.doc, collectMessage);
        setCommonOptions(tidy.doc);
        tidyOptSetBool(tidy.doc, TidyShowInfo, yes);
        tidyOptSetBool(tidy.doc, TidyShowMarkup, no);
        if (settings.accessibility)
            tidyOptSetInt(tidy.doc, TidyAccessibilityCheckLevel, 1);
        TidyBufferOwner errors;
        tidySetErrorBuffer(tidy.doc, &errors.buffer);
        if (tidyParseString(tidy.doc, utf8.c_str()) >= 0) {
            tidyCleanAndRepair(tidy.doc);
            tidyRunDiagnostics(tidy.doc);
        }
        tidySetAppData(tidy.doc, nullptr);
    });
    if (context.dropped > 0) {
        Message note;
        note.type = static_cast<int32_t>(vyx::MessageType::Warning);
        note.id = kIdTooManyMessages;
        note.text = u"Too many messages: " + utf8ToUtf16(std::to_string(context.dropped)) +
                    u" further messages were left out.";
        note.category = u"Markup";
        note.canDisable = 0;
        messages.push_back(std::move(note));
    }
}

bool tidyDocument(std::u16string_view text, const std::u16string &profile,
                  std::u16string &output, std::u16string &error)
{
    std::string utf8 = utf16ToUtf8(text);
    bool ok = false;
    runWithLargeStack([&] {
        TidyDocument tidy;
        setCommonOptions(tidy.doc);
        tidyOptSetBool(tidy.doc, TidyShowInfo, no);
        tidyOptSetBool(tidy.doc, TidyForceOutput, yes);
        tidyOptSetInt(tidy.doc, TidyWrapLen, 0);
        tidyOptSetInt(tidy.doc, TidyNewline, TidyLF);
        if (profile == u"Indented") {
            tidyOptSetInt(tidy.doc, TidyIndentContent, TidyAutoState);
            tidyOptSetInt(tidy.doc, TidyIndentSpaces, 2);
        } else if (profile == u"Clean XHTML") {
            tidyOptSetBool(tidy.doc, TidyXhtmlOut, yes);
            tidyOptSetBool(tidy.doc, TidyMakeClean, yes);
        }
        TidyBufferOwner errors;
        tidySetErrorBuffer(tidy.doc, &errors.buffer);
        TidyBufferOwner result;
        int status = tidyParseString(tidy.doc, utf8.c_str());
        if (status >= 0)
            status = tidyCleanAndRepair(tidy.doc);
        if (status >= 0)
            status = tidySaveBuffer(tidy.doc, &result.buffer);
        if (status < 0 || result.buffer.size == 0) {
            error = u"The HTML engine could not repair this document.";
            return;
        }
        output = utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(result.buffer.bp),
                                              result.buffer.size));
        ok = true;
    });
    return ok;
}

} // namespace validator
