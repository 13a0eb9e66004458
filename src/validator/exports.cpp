// The 58 functions the library exports. Each one catches everything: nothing crosses the C
// boundary as an exception; a failure is a negative result or a null text.
#include "validator/vyx_api.h"

#include "platform/charclass.h"
#include "platform/processlauncher.h"
#include "platform/utf.h"
#include "validator/csscheck.h"
#include "validator/globals.h"
#include "validator/handletable.h"
#include "validator/jobs.h"
#include "validator/libraryglobals.h"
#include "validator/linkchecker.h"
#include "validator/markupscan.h"
#include "validator/optionswindow.h"
#include "validator/resultlinks.h"
#include "validator/structure.h"
#include "validator/settings.h"

#include <cstring>
#include <dlfcn.h>
#include <new>
#include <sys/stat.h>

using namespace validator;

namespace {

// The usual failure result. The getters ending in EZ return values the same way, so there a stored
// -1 looks like a failure; VyxGetInteger() reports the two separately.
constexpr int32_t kFail = -1;
constexpr int32_t kEdition = 2; // the professional edition

// Runs work and turns whatever it throws into kFail. Any locks work holds are released while the
// exception unwinds, before the caller gets its answer.
template <class F> int32_t guardInt(F work)
{
    try {
        return work();
    } catch (...) {
        return kFail;
    }
}

// The counterpart of guardInt() for texts, with null as the failure.
template <class F> const char16_t *guardText(F work)
{
    try {
        return work();
    } catch (...) {
        return nullptr;
    }
}

// Runs work on object with its mutex held; a stale handle (no object) gives missing.
template <class R, class T, class F> R withLock(const std::shared_ptr<T> &object, R missing, F work)
{
    // Checked before the mutex is touched, since there is no object to lock. The callers pass the
    // shared pointer straight from the handle table, and that temporary lives until this call has
    // returned. A handle freed meanwhile by another thread therefore does not destroy the object
    // under work.
    if (!object)
        return missing;
    // The mutex is recursive, so work may call something that locks the same object again on this
    // thread.
    std::lock_guard<std::recursive_mutex> lock(object->mutex);
    return work(*object);
}

// The common frame of the exports that take a handle of any kind: find the object, lock it, run
// work on it. Work has to check kind() before it casts the object to one of the derived types.
template <class F> int32_t guardLockedInt(int32_t handle, F work)
{
    return guardInt([&] { return withLock(HandleTable::instance().find(handle), kFail, work); });
}

// The pointer work returns is used by the caller after the lock is released. A text that lives in
// the object is therefore good until it is replaced or the object is freed.
template <class F> const char16_t *guardLockedText(int32_t handle, F work)
{
    return guardText([&] {
        // The result type is spelled out because it would otherwise be deduced from nullptr and
        // not fit the pointers work returns.
        return withLock<const char16_t *>(HandleTable::instance().find(handle), nullptr, work);
    });
}

// Asks the table for a configuration, so work gets the derived type without a cast of its own;
// when the table gives no object, the result is kFail.
template <class F> int32_t guardLockedConfiguration(int32_t handle, F work)
{
    return guardInt([&] {
        return withLock(
            HandleTable::instance().findAs<ConfigurationObject>(handle, HandleKind::Configuration),
            kFail, work);
    });
}

// Callers across the C boundary may pass null for "no text". Building a string from a null pointer
// is undefined, so null becomes the empty string here.
std::u16string textOf(const char16_t *text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::u16string decimal(intptr_t value)
{
    return utf8ToUtf16(std::to_string(value));
}

// The message of a result at a 1-based index, or null.
const Message *messageAt(const ResultObject &result, int32_t index)
{
    // The lower bound is tested before the cast: 0 or a negative index would turn into a huge or
    // wrong size_t. With three messages, 1 to 3 are accepted, and 3 reads messages[2].
    if (index < 1 || static_cast<size_t>(index) > result.messages.size())
        return nullptr;
    return &result.messages[static_cast<size_t>(index - 1)];
}

// Unlike messageAt(), this counts from 0: with three items, 0 to 2 are accepted. The pointer leads
// into the vector and ends with the next change that moves its items.
template <class T> const T *itemAt(const std::vector<T> &items, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < items.size()
               ? &items[static_cast<size_t>(index)]
               : nullptr;
}

// The links of a result as found, not yet resolved: enough for the names and lengths of their
// arrays, which a caller reads before it gives the base, so that the links are resolved once.
ResultLinks *foundLinks(HandleObject &object)
{
    // The kind is tested first because the cast below is unchecked; another kind of object gives
    // null, which the exports pass on as a failure.
    if (object.kind() != HandleKind::Result)
        return nullptr;
    auto &result = static_cast<ResultObject &>(object);
    // Has to run before result.links is read, which may be empty until then.
    completeLinks(result);
    return result.links.get();
}

// The links of a result, resolved against the base the caller gave it (string 9004); null for
// a handle that holds none.
ResultLinks *resolvedLinks(HandleObject &object)
{
    ResultLinks *links = foundLinks(object);
    // The base is read anew for each request, so it has to be stored in the result before the
    // first call that needs addresses. Where none was set, text() gives a null pointer, and
    // resolve() receives that.
    if (links)
        links->resolve(static_cast<ResultObject &>(object).values.text(vyx::kResultBaseUrl));
    return links;
}

// Serves the indexed integers of a result from three sources: the fields of a message, the tables
// built by completeStructure() and completeLinks(), and the plain value store for the rest. The
// caller holds the result's lock, which also covers the building of those tables.
int32_t resultInteger2(ResultObject &result, int32_t id, int32_t index)
{
    // The excluded ids do not belong to a message, even where their numbers fall inside this span.
    // Their index counts rows or arrays, so they have to reach the second switch; messageAt()
    // would read the index as a message number starting at 1. A new id in the span that is no
    // message field needs an exception here too.
    if (id >= vyx::kMsgType && id <= vyx::kMsgRepeats && id != vyx::kTagCountStart &&
        id != vyx::kTagCountEnd && id != vyx::kArrayLength && id != vyx::kTagCountUsed &&
        id != vyx::kOutlineSourceLine && id != vyx::kOutlineSourceColumn &&
        id != vyx::kQuotedCount) {
        const Message *message = messageAt(result, index);
        if (!message)
            return kFail;
        switch (id) {
        case vyx::kMsgType: return message->type;
        case vyx::kMsgLine: return message->line;
        case vyx::kMsgColumn: return message->column;
        case vyx::kMsgLength: return message->length;
        case vyx::kMsgProgramFlag: return message->programFlag;
        case vyx::kMsgFlags: return static_cast<int32_t>(message->flags);
        case vyx::kMsgProgramFlag2: return message->programFlag2;
        case vyx::kMsgId: return message->id;
        case vyx::kMsgCanDisable: return message->canDisable;
        case vyx::kMsgRepeats: return message->repeats;
        // An id in the span without a field of its own gives 0 for an existing message; a bad
        // index has already given kFail above.
        default: return 0;
        }
    }
    switch (id) {
    case vyx::kTagCountStart:
    case vyx::kTagCountEnd:
    case vyx::kTagCountUsed: {
        // The rows may not exist yet, so they are completed before the lookup. The row pointer
        // must be taken afterwards, since filling the vector can move its items.
        completeStructure(result);
        const TagCountRow *row = itemAt(result.tagCounts, index);
        if (!row)
            return kFail;
        return id == vyx::kTagCountStart ? row->start
               : id == vyx::kTagCountEnd ? row->end
                                         : row->used;
    }
    case vyx::kOutlineSourceLine:
    case vyx::kOutlineSourceColumn: {
        // The positions are filled on demand like the tag counts. In each pair, first is the line
        // and second the column.
        completeStructure(result);
        const auto *position = itemAt(result.outlinePositions, index);
        if (!position)
            return kFail;
        return id == vyx::kOutlineSourceLine ? position->first : position->second;
    }
    case vyx::kArrayLength: {
        // The length needs the links as found and no base address, so asking for it does not
        // resolve them.
        ResultLinks *links = foundLinks(result);
        return links ? links->length(index) : kFail;
    }
    default:
        // Ids without a case above come from the value store. A missing entry gives kFail, except
        // for kQuotedCount, where nothing stored means a count of 0.
        return result.values.integer2(id, index, id == vyx::kQuotedCount ? 0 : kFail);
    }
}

// The texts returned here belong to the result and are not copied. Lines and tag rows count from
// 0, messages from 1, and an index outside the range gives null rather than an empty text.
const char16_t *resultString2(ResultObject &result, int32_t id, int32_t index)
{
    switch (id) {
    case vyx::kResultOutputLine: {
        const std::u16string *line = itemAt(result.outputLines, index);
        return line ? line->c_str() : nullptr;
    }
    case vyx::kResultOutlineLine: {
        // Outline lines and tag names wait for completeStructure(), just as their numbers do in
        // resultInteger2(); output and XML lines are read as they stand.
        completeStructure(result);
        const std::u16string *line = itemAt(result.outlineLines, index);
        return line ? line->c_str() : nullptr;
    }
    case vyx::kResultTagName: {
        completeStructure(result);
        const TagCountRow *row = itemAt(result.tagCounts, index);
        return row ? row->name.c_str() : nullptr;
    }
    case vyx::kResultXmlLine: {
        const std::u16string *line = itemAt(result.xmlLines, index);
        return line ? line->c_str() : nullptr;
    }
    case vyx::kResultMessageText:
    case vyx::kResultCategory:
    case vyx::kResultExactText: {
        const Message *message = messageAt(result, index);
        if (!message)
            return nullptr;
        if (id == vyx::kResultMessageText)
            return message->text.c_str();
        if (id == vyx::kResultCategory)
            return message->category.c_str();
        // The flag separates a message without an exact text (null) from one whose exact text is
        // empty.
        return message->hasExactText ? message->exactText.c_str() : nullptr;
    }
    default: {
        const std::u16string *text = result.values.text2(id, index);
        return text ? text->c_str() : nullptr;
    }
    }
}

// Compares case as it stands, so mediaClass() lowers the type before it asks.
bool startsWith(const std::u16string &text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Media-type classes (25009, 25013-25016).
int32_t mediaClass(int32_t id, const std::u16string &mediaType)
{
    // Reduces the type to its bare name before any comparison: "Text/JavaScript ; charset=utf-8"
    // is lowered, cut at the semicolon to "text/javascript " and then loses its trailing space.
    // Without these steps the exact comparisons below would miss it.
    std::u16string type = toLowerAscii(mediaType);
    size_t semi = type.find(u';');
    if (semi != std::u16string::npos)
        type = type.substr(0, semi);
    while (!type.empty() && type.back() == u' ')
        type.pop_back();
    // The comparisons give a bool, which becomes 1 or 0, so a caller can tell "not of this class"
    // (0) from an id that is no class at all (kFail).
    switch (id) {
    case vyx::kMediaIsJavaScript:
        // "module" is no media type but the value a script element's type attribute has for module
        // scripts, so such an attribute can be tested here as well.
        return type == u"text/javascript" || type == u"application/javascript" ||
               type == u"application/x-javascript" || type == u"text/ecmascript" ||
               type == u"application/ecmascript" || type == u"module";
    case vyx::kMediaIsImage:
        return startsWith(type, u"image/");
    case vyx::kMediaIsAudio:
        return startsWith(type, u"audio/");
    case vyx::kMediaIsVideo:
        return startsWith(type, u"video/");
    case vyx::kMediaIsBinary:
        // The text formats are sorted out before the prefixes below are tried. "image/svg+xml"
        // contains "xml" and so is not binary, although it starts with "image/" and does count for
        // kMediaIsImage. An empty type is not binary either.
        if (type.empty() || startsWith(type, u"text/") || type.find(u"xml") != std::u16string::npos ||
            type.find(u"json") != std::u16string::npos || type.find(u"javascript") != std::u16string::npos)
            return 0;
        // A type that matches nothing in this list gives 0, so unknown application types count as
        // not binary.
        return startsWith(type, u"image/") || startsWith(type, u"audio/") ||
               startsWith(type, u"video/") || startsWith(type, u"font/") ||
               type == u"application/octet-stream" || type == u"application/pdf" ||
               type == u"application/zip" || type == u"application/gzip" ||
               type == u"application/x-gzip" || type == u"application/x-tar" ||
               type == u"application/x-7z-compressed" || type == u"application/x-rar-compressed" ||
               type == u"application/vnd.ms-excel" || type == u"application/msword" ||
               type == u"application/x-shockwave-flash" || type == u"application/wasm";
    default:
        return kFail;
    }
}

// Takes the name without its parenthesis. The list also holds functional pseudo-classes such as
// "not" and "nth-child", so a selector's functions are recognized along with those of values.
bool isCssFunction(const std::u16string &name)
{
    static const std::u16string_view kFunctions[] = {
        u"rgb", u"rgba", u"hsl", u"hsla", u"hwb", u"lab", u"lch", u"color", u"url", u"calc",
        u"min", u"max", u"clamp", u"var", u"env", u"attr", u"counter", u"counters",
        u"linear-gradient", u"radial-gradient", u"conic-gradient", u"repeating-linear-gradient",
        u"repeating-radial-gradient", u"translate", u"translatex", u"translatey", u"rotate",
        u"scale", u"skew", u"matrix", u"perspective", u"cubic-bezier", u"steps", u"image-set",
        u"format", u"local", u"minmax", u"repeat", u"fit-content", u"blur", u"brightness",
        u"contrast", u"drop-shadow", u"grayscale", u"hue-rotate", u"invert", u"opacity",
        u"saturate", u"sepia", u"not", u"is", u"where", u"has", u"nth-child", u"nth-of-type",
        u"lang", u"dir"};
    // The list is in lower case while CSS function names ignore case, so "RGB" has to become "rgb"
    // first. Callers may therefore pass the name as written.
    std::u16string lower = toLowerAscii(name);
    for (std::u16string_view function : kFunctions) {
        if (function == lower)
            return true;
    }
    return false;
}

// Answers some ids from the library's built-in knowledge and the others from the configuration's
// stored values. The built-in lookups get the lower-case name; the stored values are looked up
// under the name exactly as given, the way VyxSetInteger4W() stored it.
int32_t configurationNamed(const ConfigurationObject &config, int32_t id,
                           const std::u16string &name)
{
    std::u16string lower = toLowerAscii(name);
    switch (id) {
    case vyx::kCfgTakesEndTag:
        // Both conditions have to hold: an unknown name gives 0 just like a void element, so 0
        // alone does not say that the tag is void.
        return isKnownElement(lower) && !isVoidElement(lower) ? 1 : 0;
    case vyx::kCfgTextEnabled:
        // Texts are enabled until someone switches them off: a name without a stored value gives
        // 1.
        return config.values.named(id, name, 1);
    case vyx::kCfgKnownProperty:
        return isKnownCssProperty(lower) ? 1 : 0;
    case vyx::kCfgKnownTag:
        return isKnownElement(lower) ? 1 : 0;
    case vyx::kCfgKnownWord2:
        return 0;
    case vyx::kCfgKnownFunction:
        return isCssFunction(lower) ? 1 : 0;
    default:
        return config.values.named(id, name, kFail);
    }
}

// Reads one integer and reports through ok whether the handle led to an object. withLock() does
// not run the lambda without an object, so ok keeps its false; a returned -1 alone could also be a
// stored value.
int32_t getInteger(int32_t handle, int32_t id, bool &ok)
{
    ok = false;
    return withLock(HandleTable::instance().find(handle), kFail, [&](HandleObject &object) {
        ok = true;
        // What an id gives when nothing was stored: 0, except for a result's output code page,
        // which gives -1.
        int32_t fallback = 0;
        if (object.kind() == HandleKind::Result && id == vyx::kResultOutputCodePage)
            fallback = -1;
        // These two counts have to be right before the caller loops over the rows, so the tables
        // are completed before the number is read. Otherwise the caller could see 0 rows and stop.
        if (object.kind() == HandleKind::Result &&
            (id == vyx::kResultOutlineLines || id == vyx::kResultTagCountRows))
            completeStructure(static_cast<ResultObject &>(object));
        return object.values.integer(id, fallback);
    });
}

// Some ids are constants or live numbers of the link checker; the rest are values kept by
// VyxSetInteger3(). The globals' mutex is taken in the last branch alone, so the link checker is
// asked without it.
int32_t globalInteger(int32_t id)
{
    LibraryGlobals &globals = LibraryGlobals::instance();
    switch (id) {
    case vyx::kGlobalVersion:
        return vyx::kLibraryVersion;
    case vyx::kGlobalEdition:
        return kEdition;
    case vyx::kGlobalLinkThreads:
        return LinkChecker::instance().runningThreads();
    case vyx::kGlobalHelpCookie:
        return 0;
    case vyx::kGlobalHttpsAvailable:
        return 1;
    case vyx::kGlobalLinksChecked:
        return LinkChecker::instance().checkedCount();
    case vyx::kGlobalLinksQueued:
        return LinkChecker::instance().queuedCount();
    default: {
        std::lock_guard<std::mutex> lock(globals.mutex);
        auto found = globals.integers.find(id);
        // An id that was never set reads as 0, not as a failure. The stored value is narrowed to
        // 32 bits here.
        return found == globals.integers.end() ? 0 : static_cast<int32_t>(found->second);
    }
    }
}

// Opens an address or a file with the desktop's program, as an argument list, never a shell.
int32_t openWithDesktop(const std::u16string &target)
{
    if (target.empty())
        return kFail;
    // Through the launcher, so xdg-open and what it starts get the open-file limit the
    // program started with. It hands the work on and ends quickly, and is waited for.
    ProcessLauncher &launcher = systemProcessLauncher();
    int error = 0;
    // An empty path means that no such program was found; error receives the reason, which is not
    // passed on.
    const std::string opener = launcher.findExecutable("xdg-open", error);
    if (opener.empty())
        return kFail;
    // The target is one element of the argument list, so spaces and quotes in it need no escaping.
    // An exit code other than 0 becomes kFail.
    return launcher.run(opener, {utf16ToUtf8(target)}) == 0 ? 0 : kFail;
}

bool startsWithNoCase(const std::u16string &text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && toLowerAscii(text.substr(0, prefix.size())) == prefix;
}

// What 35001 may open: a web address, or, when asked to open a file with its program, a file
// that exists. Anything else (javascript:, file: with a script, a program's path) is refused.
bool isOpenableTarget(const std::u16string &target, int32_t flags)
{
    // A web address with a blank, tab or line break in it is refused, whatever the flags say.
    if (startsWithNoCase(target, u"http://") || startsWithNoCase(target, u"https://"))
        return target.find_first_of(u" \t\r\n") == std::u16string::npos;
    // Files need both the flag and an absolute path: "page.html" is refused even with the flag
    // set, because it does not start with a slash.
    if (!(flags & vyx::kHelpOpenWithProgram) || target.empty() || target[0] != u'/')
        return false;
    struct stat info = {};
    // stat() follows symbolic links, so a link to a regular file is accepted, while a folder, a
    // device or a missing file is refused.
    return ::stat(utf16ToUtf8(target).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A topic is a plain file name of the help: no folder, no way out of it.
bool isPlainTopicName(const std::u16string &topic)
{
    // With a leading dot refused, ".." and hidden files are out; a leading dash is refused too.
    // "index.html" passes, "../index.html" fails at its first character.
    if (topic.empty() || topic[0] == u'.' || topic[0] == u'-')
        return false;
    for (char16_t c : topic) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || c == u'.';
        // Only ASCII letters, digits, "_", "-" and "." may appear, so "a/b" fails at the slash and
        // the name cannot add a folder to the path built in helpTopicPath().
        if (!plain)
            return false;
    }
    return true;
}

// The help page of a topic: the Documentation folder beside the program, which is the
// library's own folder or, for a library under lib/tessaline, the bin folder beside lib.
std::string helpTopicPath(const std::u16string &topic)
{
    Dl_info info = {};
    // The name is tested first, so a refused topic never becomes part of a path. dladdr() is given
    // the address of one of this library's own functions and reports the file it was loaded from;
    // a return of 0 means it found none.
    if (!isPlainTopicName(topic) ||
        dladdr(reinterpret_cast<void *>(&VyxDisplayHelpW), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string folder = info.dli_fname;
    // Cuts the file name off: "/usr/lib/tessaline/x.so" leaves "/usr/lib/tessaline".
    folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
    const std::string name = utf16ToUtf8(topic);
    // The library's own folder is tried first. From "/usr/lib/tessaline" the second path climbs
    // two levels and reaches "/usr/bin/Documentation". The first regular file wins; when there is
    // none, the empty result tells the caller that the page is not installed.
    for (const std::string &candidate :
         {folder + "/Documentation/" + name, folder + "/../../bin/Documentation/" + name}) {
        struct stat page = {};
        if (::stat(candidate.c_str(), &page) == 0 && S_ISREG(page.st_mode))
            return candidate;
    }
    return {};
}

// The pointer stays good after the mutex is released, because VyxSetString3W() does not destroy a
// replaced text but moves it to keptTexts. A caller that still holds the old pointer reads the old
// text. An id that was never set gives null.
const char16_t *keptGlobalText(int32_t id)
{
    LibraryGlobals &globals = LibraryGlobals::instance();
    std::lock_guard<std::mutex> lock(globals.mutex);
    auto found = globals.texts.find(id);
    return found == globals.texts.end() ? nullptr : found->second->c_str();
}

// Parks a freshly made text in the caller's buffer so that a pointer to it can leave the function.
// The pointer is good until the same buffer is filled again.
const char16_t *threadText(std::u16string &buffer, std::u16string text)
{
    buffer = std::move(text);
    return buffer.c_str();
}

// The About box: the calling program first, by the edition and version it gave the library,
// then the library and its checkers.
std::u16string aboutText()
{
    const char16_t *edition = keptGlobalText(vyx::kGlobalEditorEdition);
    const char16_t *given = keptGlobalText(vyx::kGlobalEditorVersion);
    const std::u16string version = given != nullptr ? given : u"";
    std::u16string text = u"Tessaline";
    // The edition "Pro" is written out as "Professional"; any other one is added as given, and a
    // null or empty one adds nothing.
    if (edition != nullptr && *edition != 0)
        text += std::u16string_view(edition) == u"Pro" ? u" Professional"
                                                         : u" " + std::u16string(edition);
    // "15.0401" is version 15.04, release 01.
    const size_t dot = version.find(u'.');
    // Keeps two digits after the dot for the heading. For "15.0401" the dot is at 2 and the length
    // 7 is more than 4, so substr(0, 5) gives "15.04". "15.0" has length 4, fails the test, and
    // the heading goes without a number.
    if (dot != std::u16string::npos && version.size() > dot + 2)
        text += u" " + version.substr(0, dot + 3);
    text += u"\n";
    // Here the version appears in full, as the caller gave it.
    if (!version.empty())
        text += u"Version " + version + u" (Linux)\n";
    text += u"\nValidator library 15.0401.\nHTML and XHTML checks by HTML Tidy, CSS checks of "
            u"its own, JavaScript syntax by Duktape.";
    return text;
}

// Locks the job just for this look at its code and lets go before startLinkCheck() or the normal
// run locks it again.
bool isLinkCheckJob(JobObject &job)
{
    std::lock_guard<std::recursive_mutex> lock(job.mutex);
    return job.values.integer(vyx::kJobCode, 0) == static_cast<int32_t>(vyx::JobCode::CheckLinks);
}

// The link check runs on the library's own thread: the call returns at once, and the library
// frees the job, which the caller never does for this job.
int32_t startLinkCheck(JobObject &job, int32_t configHandle, int32_t jobHandle)
{
    // Without a configuration, these default settings are used. The configuration is locked just
    // while its values are copied, and that lock is gone before the job's is taken, so the two are
    // not held together.
    LinkCheckSettings settings;
    if (auto config = HandleTable::instance().findAs<ConfigurationObject>(
            configHandle, HandleKind::Configuration)) {
        std::lock_guard<std::recursive_mutex> lock(config->mutex);
        settings = linkCheckSettings(config.get());
    }
    std::u16string error;
    {
        std::lock_guard<std::recursive_mutex> lock(job.mutex);
        // Progress goes to the editor only when the job named its window (two lines of 8002).
        settings.postProgress = job.hasLines();
        // When the start fails, the job is kept and its handle stays valid, so that the caller can
        // read the error text stored here.
        if (!LinkChecker::instance().start(settings, error)) {
            job.values.setText(vyx::kJobErrorText, error);
            return kRunInternalFailure;
        }
    }
    // Comes after the block above, so the job's mutex is no longer held. The shared pointer in
    // VyxRunJob() keeps the job alive until this call is over. From here on the caller's job
    // handle is stale.
    HandleTable::instance().remove(jobHandle);
    return 0;
}

} // namespace

extern "C" {

// Takes the object out of the table; it is destroyed once the last call still using it lets go.
// Texts obtained through the handle must not be used after this, and freeing the same handle a
// second time gives kFail.
int32_t VyxFreeHandle(int32_t handle, int32_t)
{
    return guardInt([&] { return HandleTable::instance().remove(handle) ? 0 : kFail; });
}

// Releases a text that VyxGetCookies() returned. The delete[] on char16_t matches the new[] there,
// so texts from the other getters, which belong to the library, must not be passed in.
int32_t VyxFreeObject(void *object)
{
    return guardInt([&] {
        if (!object)
            return kFail;
        delete[] static_cast<char16_t *>(object);
        return 0;
    });
}

// Tells the kind of object behind a handle, which also tests whether the handle is still valid.
// Operations other than 0 are refused.
int32_t VyxHandle(int32_t handle, int32_t operation)
{
    return guardInt([&] {
        if (operation != 0)
            return kFail;
        std::shared_ptr<HandleObject> object = HandleTable::instance().find(handle);
        return object ? static_cast<int32_t>(object->kind()) : kFail;
    });
}

int32_t VyxDisplayHelpW(intptr_t owner, int32_t code, const char16_t *text, int32_t flags)
{
    return guardInt([&] {
        // The target is tested before the desktop is involved, and a refusal looks the same to the
        // caller as a program that could not be started.
        if (code == vyx::kHelpOpenAddress)
            return isOpenableTarget(textOf(text), flags) ? openWithDesktop(textOf(text)) : kFail;
        if (code == vyx::kHelpTopic) {
            // helpTopicPath() gives an empty path both for a refused name and for a page that is
            // not there, so both end in the message below and in kFail.
            const std::string page = helpTopicPath(textOf(text));
            if (!page.empty())
                return openWithDesktop(utf8ToUtf16(page));
            showMessage(owner,
                        u"The help topic \"" + textOf(text) +
                            u"\" is not installed with this version of the validator library.",
                        u"Tessaline Help", 0x40, 1);
            return kFail;
        }
        return kFail;
    });
}

int32_t VyxDisplayMessage(intptr_t owner, int32_t code, int32_t)
{
    return guardInt([&] {
        switch (code) {
        case vyx::kMessageQuickHelp:
            showMessage(owner,
                        u"Each message can be switched off by its message ID or by its exact "
                        u"text, and its type can be changed in the message ID options. Program "
                        u"flags switch whole families of messages (CSS, spelling, scripts) on "
                        u"or off. The validation mode chooses which types are shown.",
                        u"Tessaline: Message Options", 0x40, 1);
            return 0;
        case vyx::kMessageAbout:
            showMessage(owner, aboutText(), u"About Tessaline", 0x40, 1);
            return 0; // no update check asked for
        // A question, not a notice: the result is 1 to go ahead, which answer 6 stands for, and 0
        // for any other answer.
        case vyx::kMessageTidyNonHtml: {
            int32_t answer = showMessage(
                owner,
                u"This document does not look like an HTML document. Run the pretty print "
                u"tool on it anyway?",
                u"Tessaline: Pretty Print", 0x24, 7);
            return answer == 6 ? 1 : 0;
        }
        default:
            return kFail;
        }
    });
}

int32_t VyxDisplayHelp(intptr_t owner, int32_t code, intptr_t number, int32_t)
{
    return guardInt([&] {
        if (code != vyx::kHelpProgramFlag)
            return kFail;
        // An unknown flag number has no description and gives kFail without opening a box.
        const char16_t *description = programFlagDescription(static_cast<int32_t>(number));
        if (!description)
            return kFail;
        showMessage(owner, u"Program flag " + decimal(number) + u": " + description,
                    u"Tessaline: Program Flag", 0x40, 1);
        return 0;
    });
}

// Written with its own try block because the result is not const: it is a copy the caller owns and
// has to give back through VyxFreeObject(). Null stands for a missing address, no cookies or a
// failure alike.
char16_t *VyxGetCookies(const char16_t *url)
{
    try {
        if (!url)
            return nullptr;
        std::u16string header = cookieHeader(url);
        if (header.empty())
            return nullptr;
        // One unit more than the text, for the closing zero: a header of 10 characters needs 11
        // units, and the copy below moves 22 bytes, terminator included.
        auto *copy = new char16_t[header.size() + 1];
        std::memcpy(copy, header.c_str(), (header.size() + 1) * sizeof(char16_t));
        return copy;
    } catch (...) {
        return nullptr;
    }
}

int32_t VyxGetFlag(int32_t handle, int32_t id, uint32_t bits)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // For program flags, bits is not a mask but the number of one flag, kept as an indexed
        // integer. VyxSetFlag() makes the same distinction, and the two have to stay in step.
        if (object.kind() == HandleKind::Configuration && id == vyx::kCfgProgramFlags)
            return object.values.integer2(id, static_cast<int32_t>(bits), 0) != 0 ? 1 : 0;
        uint32_t word = object.values.flag(id);
        // A mask of 0 asks for the whole word. The top bit is cleared so that the answer cannot be
        // negative and pass for a failure: 0x80000005 comes back as 5.
        if (bits == 0)
            return static_cast<int32_t>(word & 0x7FFFFFFF);
        // With several bits in the mask, one of them being set is enough for 1.
        return (word & bits) != 0 ? 1 : 0;
    });
}

int32_t VyxGetFlag2(int32_t id, uint32_t bits)
{
    return guardInt([&] {
        if (id != vyx::kGlobalFlags)
            return kFail;
        // The flags are atomic, so they are read without the globals' mutex. The mask then works
        // as in VyxGetFlag().
        uint32_t word = LibraryGlobals::instance().flags.load();
        if (bits == 0)
            return static_cast<int32_t>(word & 0x7FFFFFFF);
        return (word & bits) != 0 ? 1 : 0;
    });
}

// The meaning of the name depends on the kind of object: element, property or text names for a
// configuration, array or element names of the links for a result, and stored names otherwise.
int32_t VyxGetInteger4EZW(int32_t handle, int32_t id, const char16_t *name)
{
    if (!name)
        return kFail;
    return guardLockedInt(handle, [&](HandleObject &object) {
        if (object.kind() == HandleKind::Configuration)
            return configurationNamed(static_cast<ConfigurationObject &>(object), id, name);
        if (object.kind() == HandleKind::Result && id == vyx::kNamedIndex) {
            // Finding an index needs just the names, so the links are not resolved here and the
            // base address may still be missing.
            ResultLinks *links = foundLinks(object);
            return links ? links->namedIndex(name) : kFail;
        }
        return object.values.named(id, name, kFail);
    });
}

int32_t VyxGetInteger4W(int32_t handle, int32_t id, const char16_t *name, int32_t *value)
{
    return guardInt([&] {
        if (!value)
            return kFail;
        // The value is written even when it is negative, so after a failure the caller finds that
        // negative number in it and not its old content.
        int32_t got = VyxGetInteger4EZW(handle, id, name);
        *value = got;
        return got < 0 ? kFail : 0;
    });
}

int32_t VyxGetInteger5EZW(int32_t id, const char16_t *key)
{
    return guardInt([&] {
        if (!key)
            return kFail;
        switch (id) {
        case vyx::kMediaIsJavaScript:
        case vyx::kMediaIsBinary:
        case vyx::kMediaIsImage:
        case vyx::kMediaIsAudio:
        case vyx::kMediaIsVideo:
            return mediaClass(id, key);
        case vyx::kLinkStatus:
        case vyx::kLinkSize: {
            // Filled with a copy of what the checker knows about the address.
            LinkChecker::Outcome outcome;
            // For an address the checker does not know, the status is 1 and the size 0. Neither is
            // negative, so VyxGetInteger5W() reports success for it.
            if (!LinkChecker::instance().outcome(key, outcome))
                return id == vyx::kLinkStatus ? 1 : 0; // never queued: not checked
            return id == vyx::kLinkStatus ? outcome.status : outcome.bytes;
        }
        case vyx::kScriptCheck:
            return 0;
        default:
            return kFail;
        }
    });
}

int32_t VyxGetInteger5W(int32_t id, const char16_t *key, int32_t *value)
{
    return guardInt([&] {
        if (!value)
            return kFail;
        // Any negative answer is reported as kFail, but value still receives the number itself.
        int32_t got = VyxGetInteger5EZW(id, key);
        *value = got;
        return got < 0 ? kFail : 0;
    });
}

int32_t VyxGetIntegerEZ(int32_t handle, int32_t id)
{
    return guardInt([&] {
        bool ok;
        return getInteger(handle, id, ok);
    });
}

int32_t VyxGetInteger(int32_t handle, int32_t id, int32_t *value)
{
    return guardInt([&] {
        bool ok;
        int32_t got = getInteger(handle, id, ok);
        // Success depends on the handle, not on the number: a stored -1 is delivered with result
        // 0. On failure value is left untouched, unlike in VyxGetInteger4W().
        if (!ok || !value)
            return kFail;
        *value = got;
        return 0;
    });
}

int32_t VyxGetInteger2EZ(int32_t handle, int32_t id, int32_t index)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        if (object.kind() == HandleKind::Result)
            return resultInteger2(static_cast<ResultObject &>(object), id, index);
        if (object.kind() == HandleKind::Configuration) {
            // Values nobody has set need defaults that mean "unchanged": no override of the
            // message type here, and enabled (1) for the messages below. The general default of 0
            // would read as switched off.
            if (id == vyx::kCfgMessageTypeOverride)
                return object.values.integer2(id, index, vyx::kMessageTypeDefault);
            if (id == vyx::kCfgMessageEnabled)
                return object.values.integer2(id, index, 1);
        }
        return object.values.integer2(id, index, 0);
    });
}

int32_t VyxGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t *value)
{
    return guardInt([&] {
        // The handle is looked up here so that a stale one is reported as a failure. With a live
        // handle the result is 0 even if the number is negative, so a row that does not exist
        // shows up as -1 in value.
        if (!value || !HandleTable::instance().find(handle))
            return kFail;
        *value = VyxGetInteger2EZ(handle, id, index);
        return 0;
    });
}

int32_t VyxGetInteger3EZ(int32_t id)
{
    return guardInt([&] { return globalInteger(id); });
}

int32_t VyxGetInteger3(int32_t id, int32_t *value)
{
    return guardInt([&] {
        if (!value)
            return kFail;
        *value = globalInteger(id);
        return 0;
    });
}

int32_t VyxGetInteger6EZ(int32_t id, int32_t index)
{
    return guardInt([&] {
        LibraryGlobals &globals = LibraryGlobals::instance();
        std::lock_guard<std::mutex> lock(globals.mutex);
        auto found = globals.indexedIntegers.find({id, index});
        // The id and the index together form the key, so the same index under two ids names two
        // values. A pair that was never set reads as 0.
        return found == globals.indexedIntegers.end() ? 0 : found->second;
    });
}

int32_t VyxGetInteger6(int32_t id, int32_t index, int32_t *value)
{
    return guardInt([&] {
        if (!value)
            return kFail;
        *value = VyxGetInteger6EZ(id, index);
        return 0;
    });
}

int32_t VyxGetInteger7EZ(int32_t handle, int32_t id, int32_t arrayIndex, int32_t elementIndex)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // Other ids leave links null and so end in kFail. Reading an element resolves the links,
        // so the base address should be in place by now.
        ResultLinks *links = id == vyx::kNamedElementInteger ? resolvedLinks(object) : nullptr;
        int32_t value = 0;
        // integer() reports success on its own and hands the number over in value, which is used
        // in that case alone.
        return links && links->integer(arrayIndex, elementIndex, value) ? value : kFail;
    });
}

int32_t VyxGetInteger7(int32_t handle, int32_t id, int32_t arrayIndex, int32_t elementIndex,
                       int32_t *value)
{
    return guardInt([&] {
        if (!value)
            return kFail;
        *value = VyxGetInteger7EZ(handle, id, arrayIndex, elementIndex);
        // A negative element value cannot be told from a missing element here; both give kFail,
        // with the number left in value.
        return *value < 0 ? kFail : 0;
    });
}

int32_t VyxGetNewHandle(int32_t kind)
{
    // Callers can create configurations and jobs. Results are not made here; they come from
    // VyxRunJob(). The handle table shares ownership of the new object until VyxFreeHandle() takes
    // it out.
    return guardInt([&] {
        std::shared_ptr<HandleObject> object;
        if (kind == vyx::kHandleConfiguration)
            object = std::make_shared<ConfigurationObject>();
        else if (kind == vyx::kHandleJob)
            object = std::make_shared<JobObject>();
        else
            return kFail;
        return HandleTable::instance().add(std::move(object));
    });
}

int32_t VyxGetNumberOfHandles(void)
{
    return guardInt([&] { return HandleTable::instance().count(); });
}

const char16_t *VyxGetStringW(int32_t handle, int32_t id)
{
    return guardLockedText(handle, [&](HandleObject &object) -> const char16_t * {
        const std::u16string *text = object.values.text(id);
        // A text that was never set reads as empty, so null is left for a stale handle or a
        // failure. VyxGetString2W() differs: there a missing entry is null.
        return text ? text->c_str() : u"";
    });
}

// Each kind first answers the ids it computes or keeps in its own fields. Those cases return; the
// others break out of the switch and reach the indexed texts of the value store at the end.
const char16_t *VyxGetString2W(int32_t handle, int32_t id, int32_t index)
{
    return guardLockedText(handle, [&](HandleObject &object) -> const char16_t * {
        switch (object.kind()) {
        case HandleKind::Result:
            return resultString2(static_cast<ResultObject &>(object), id, index);
        case HandleKind::Job:
            if (id == vyx::kJobSourceLine) {
                // Reads back the lines VyxSetStringW() added, counted from 0. Adding another line
                // can move the strings, so a pointer from here should be used before the next line
                // is set.
                const auto &lines = static_cast<JobObject &>(object).lines();
                const std::u16string *line = itemAt(lines, index);
                return line ? line->c_str() : nullptr;
            }
            break;
        case HandleKind::Configuration:
            // Mode 0 has a built-in name; the names of the other modes are looked up in the value
            // store below.
            if (id == vyx::kCfgModeName && index == 0)
                return u"Full";
            if (id == vyx::kCfgTidyProfileName)
                return tidyProfileName(index);
            if (id == vyx::kCfgTidyProfileHint)
                return tidyProfileHint(index);
            if (id == vyx::kCfgProgramFlagText)
                return programFlagDescription(index);
            break;
        }
        const std::u16string *text = object.values.text2(id, index);
        return text ? text->c_str() : nullptr;
    });
}

const char16_t *VyxGetString3W(int32_t id)
{
    return guardText([&]() -> const char16_t * {
        switch (id) {
        case vyx::kGlobalVersionText:
            return u"15.0401";
        case vyx::kGlobalHtml5Notice:
            return u"";
        default:
            // Every other id gives the text set by VyxSetString3W(), or null when there is none.
            return keptGlobalText(id);
        }
    });
}

const char16_t *VyxGetString4W(int32_t handle, int32_t id, int32_t arrayIndex,
                               int32_t elementIndex)
{
    return guardLockedText(handle, [&](HandleObject &object) -> const char16_t * {
        // Works like VyxGetInteger7EZ(), but a wrong id or an object without links gives null
        // here.
        ResultLinks *links = id == vyx::kNamedElementText ? resolvedLinks(object) : nullptr;
        return links ? links->text(arrayIndex, elementIndex) : nullptr;
    });
}

const char16_t *VyxGetString5W(int32_t id, const char16_t *key)
{
    return guardText([&]() -> const char16_t * {
        // The texts below are put together during the call and would vanish with it. Each thread
        // has its own buffer, so threads do not disturb each other, but the next call on the same
        // thread that fills it overwrites the previous text. A caller that needs two texts has to
        // copy the first.
        thread_local std::u16string buffer;
        if (!key)
            return nullptr;
        switch (id) {
        case vyx::kLinkStatusText:
        case vyx::kLinkComment:
        case vyx::kLinkMediaType: {
            LinkChecker::Outcome outcome;
            // An address the checker does not know gives an empty text, in line with the plain
            // status VyxGetInteger5EZW() reports for it.
            if (!LinkChecker::instance().outcome(key, outcome))
                return u"";
            return threadText(buffer, id == vyx::kLinkStatusText ? outcome.statusText
                                      : id == vyx::kLinkComment  ? outcome.comment
                                                                 : outcome.mediaType);
        }
        case vyx::kPathMappedUrl:
        case vyx::kDocumentRoot:
            return u"";
        case vyx::kPropertyDescription:
            // The key is lowered for the lookup and for the sentence. An unknown name gives an
            // empty text, not null, and this holds for tags and functions below as well.
            return threadText(buffer, isKnownCssProperty(toLowerAscii(key))
                                          ? u"The CSS property \"" + toLowerAscii(key) + u"\"."
                                          : u"");
        case vyx::kTagDescription:
            return threadText(buffer, isKnownElement(toLowerAscii(key))
                                          ? u"The HTML element <" + toLowerAscii(key) + u">."
                                          : u"");
        case vyx::kFunctionDescription:
            // isCssFunction() lowers the name itself, so the key goes in as written: "RGB" gives
            // "The CSS function rgb()."
            return threadText(buffer, isCssFunction(key)
                                          ? u"The CSS function " + toLowerAscii(key) + u"()."
                                          : u"");
        default:
            return nullptr;
        }
    });
}

const char16_t *VyxGetString6W(int32_t tableId, int32_t index)
{
    return guardText([&]() -> const char16_t * {
        switch (tableId) {
        case vyx::kTableMessageTypeNames:
            switch (index) {
            case 1: return u"Error";
            case 2: return u"Warning";
            case 3: return u"Message";
            case 4: return u"Comment";
            default: return u"Other";
            }
        case vyx::kTableToolNames:
            return jobName(index);
        case vyx::kTableMessagePrefixes:
            // The index is a set of bits here, not a position. The second bit is tested first, so
            // 3, with both bits set, gives "Accessibility".
            if (index & 0x2)
                return u"Accessibility";
            if (index & 0x1)
                return u"Style";
            return u"";
        default:
            return nullptr;
        }
    });
}

const char16_t *VyxGetString8W(int32_t handle, int32_t id, const char16_t *key)
{
    return guardLockedText(handle, [&](HandleObject &object) -> const char16_t * {
        ResultLinks *links = id == vyx::kAbsoluteUrl ? resolvedLinks(object) : nullptr;
        if (!links || !key)
            return nullptr;
        std::u16string reason;
        // Null from absolute() means there is no address, and reason then says why. The reason is
        // stored in the result while its lock is still held, ready for the caller's next question.
        const char16_t *address = links->absolute(key, reason);
        if (address)
            return address;
        object.values.setText(vyx::kResultNoAbsoluteUrlReason, reason);
        return u""; // no absolute address; 9006 says why
    });
}

int32_t VyxHTMLConfiguration(intptr_t owner, int32_t configHandle, int32_t operation)
{
    // Said outside the configuration's lock: the box waits for the user.
    if (operation == vyx::kCfgOpExportPrograms || operation == vyx::kCfgOpImportPrograms)
        return guardInt([&] {
            // The configuration is looked up just to see that the handle is good. The result is
            // kFail either way, since nothing was exported or imported.
            if (HandleTable::instance().findAs<ConfigurationObject>(configHandle,
                                                                      HandleKind::Configuration))
                showMessage(owner,
                            u"Exporting and importing programs is not part of this version of "
                            u"the validator library. The configured programs stay as they are.",
                            u"Tessaline: Configuration Editor", 0x40, 1);
            return kFail;
        });
    return guardLockedConfiguration(configHandle, [&](ConfigurationObject &config) {
        switch (operation) {
        // Accepted without doing anything, so a caller that sends these operations sees success.
        case vyx::kCfgOpOpen:
        case vyx::kCfgOpClean:
        case vyx::kCfgOpReloadMessageIds:
        case vyx::kCfgOpReloadProfiles:
            return 0;
        case vyx::kCfgOpSaveAs:
        // Both ways of saving write to the place the configuration already names; no new name is
        // asked for.
        case vyx::kCfgOpSave:
            return writeSettings(config);
        case vyx::kCfgOpLoad:
            return readSettings(config);
        case vyx::kCfgOpExitCheck:
            return 0; // the library never holds the program back
        case vyx::kCfgOpReset: {
            // The name is copied into a string of its own, because resetToDefaults() would
            // otherwise take the stored text away before it is put back. A name that was never set
            // becomes empty.
            std::u16string caller = textOf(config.values.text(vyx::kCfgCallerName)
                                               ? config.values.text(vyx::kCfgCallerName)->c_str()
                                               : nullptr);
            config.resetToDefaults();
            if (!caller.empty()) {
                // The caller's name identifies the settings, so it survives the reset, and the
                // file name is derived from it again. Without this, a later save would not go to
                // the caller's own settings. The defaults themselves are not saved here.
                config.values.setText(vyx::kCfgCallerName, caller);
                config.values.setText(vyx::kCfgFileName, settingsKeyPath(caller));
            }
            return 1;
        }
        default:
            return kFail;
        }
    });
}

int32_t VyxOpenConfigurationEditor(intptr_t owner, int32_t configHandle, int32_t)
{
    return guardInt([&] {
        if (!HandleTable::instance().findAs<ConfigurationObject>(configHandle,
                                                                   HandleKind::Configuration))
            return kFail;
        showMessage(owner,
                    u"The configuration editor is not part of this version of the validator "
                    u"library. The configuration keeps its current values; the Options menu "
                    u"switches its checkers and logging.",
                    u"Tessaline: Configuration Editor", 0x40, 1);
        return 0;
    });
}

int32_t VyxOpenValidatorOptions(intptr_t owner, int32_t configHandle, int32_t pageBits)
{
    return guardInt([&] {
        std::shared_ptr<ConfigurationObject> config =
            HandleTable::instance().findAs<ConfigurationObject>(configHandle,
                                                                 HandleKind::Configuration);
        if (!config)
            return kFail;
        std::u16string error;
        // A null function means that the window's code could not be reached; error then holds the
        // reason shown to the user.
        const OptionsWindowFunction window = optionsWindowEntry(error);
        if (window == nullptr) {
            showMessage(owner,
                        u"The validator options window could not be opened: " + error +
                            u"\n\nThe options keep their current values.",
                        u"Tessaline: Validator Options", 0x10, 1);
            return kFail;
        }
        // The window edits this private copy. The configuration stays as it is until the user
        // accepts, so giving up needs no undoing.
        OptionsValues options;
        {
            std::lock_guard<std::recursive_mutex> lock(config->mutex);
            options = optionsValues(config->values);
        }
        // The window runs without the lock: jobs on other threads read the configuration.
        const int32_t answer = window(owner, pageBits, &options);
        // A negative answer means the window did not open, 1 that the user accepted, and anything
        // else that nothing is to change.
        if (answer < 0) {
            showMessage(owner,
                        u"The validator options window could not be opened here.\n\nThe "
                        u"options keep their current values.",
                        u"Tessaline: Validator Options", 0x10, 1);
            return kFail;
        }
        if (answer != 1)
            return 0;
        // Declared outside the block so that the outcome is still known after the lock is
        // released.
        bool saved = false;
        {
            std::lock_guard<std::recursive_mutex> lock(config->mutex);
            // The values are applied before they are saved, and a failed save does not take them
            // back: later jobs use the new options either way.
            applyOptionsValues(options, config->values);
            saved = writeSettings(*config) >= 0;
        }
        // The box waits for the user: never with the configuration locked.
        if (!saved) {
            showMessage(owner,
                        u"The validator options could not be saved. They apply until the "
                        u"program ends.",
                        u"Tessaline: Validator Options", 0x10, 1);
            return kFail;
        }
        // So 1 means accepted and saved, 0 closed without a change, and kFail that the window or
        // the save failed.
        return 1;
    });
}

int32_t VyxReadFromRegistry(int32_t configHandle, int32_t)
{
    return guardLockedConfiguration(
        configHandle, [&](ConfigurationObject &config) { return readSettings(config); });
}

// Runs one job and returns the handle of its result, 0 for a link check that was started, or a
// negative status. Except for a handle that names no job, the reason for a failure is usually left
// in the job's error text, which is why the job must outlive the call in the caller's hands.
int32_t VyxRunJob(intptr_t, int32_t configHandle, int32_t jobHandle, int32_t)
{
    // Declared before the try block so that the handler for a lack of memory can still reach the
    // job.
    std::shared_ptr<JobObject> job;
    try {
        job = HandleTable::instance().findAs<JobObject>(jobHandle, HandleKind::Job);
        if (!job)
            return kFail;
        // Branches off before a snapshot is made or a result created: this kind of job gives no
        // result handle, and its own handle is gone after a successful start.
        if (isLinkCheckJob(*job))
            return startLinkCheck(*job, configHandle, jobHandle);
        CheckSettings settings;
        if (auto config = HandleTable::instance().findAs<ConfigurationObject>(
                configHandle, HandleKind::Configuration)) {
            std::lock_guard<std::recursive_mutex> lock(config->mutex);
            // The job works on this snapshot, so the configuration is locked just for the copy.
            // Options changed while a long job runs take effect with the next one.
            settings = snapshotSettings(config.get());
        } else {
            settings = snapshotSettings(nullptr);
        }
        // Held for the whole run. Another thread that adds lines to this job or reads from it
        // waits until the check is done, so the input cannot change under it.
        std::lock_guard<std::recursive_mutex> lock(job->mutex);
        std::shared_ptr<ResultObject> result;
        std::u16string errorText;
        int32_t status = runJob(*job, settings, result, errorText);
        // A negative status from runJob() is passed on unchanged, so the caller sees the exact
        // code and finds the text in the job.
        if (status < 0) {
            job->values.setText(vyx::kJobErrorText, errorText);
            return status;
        }
        // The table now shares the result, which lives until the caller frees this handle. Freeing
        // the job does not free it.
        int32_t handle = HandleTable::instance().add(result);
        if (handle < 0) {
            job->values.setText(vyx::kJobErrorText, u"The validator library has no free handle.");
            return kRunInternalFailure;
        }
        return handle;
    } catch (const std::bad_alloc &) {
        // Storing the message needs memory too and may throw again; the inner handler drops that
        // second failure, so the caller still gets its status. The job's lock from the run was
        // released by the unwinding and is taken anew.
        try {
            if (job) {
                std::lock_guard<std::recursive_mutex> lock(job->mutex);
                job->values.setText(vyx::kJobErrorText,
                                    u"The validator library ran out of memory.");
            }
        } catch (...) {
        }
        return kRunInternalFailure;
    } catch (...) {
        return kRunInternalFailure;
    }
}

int32_t VyxSetCookie(const char16_t *cookieData, const char16_t *url)
{
    return guardInt([&] {
        if (!url)
            return kFail;
        if (!cookieData) {
            // Null data is accepted together with the address "*" alone, and that pair clears the
            // cookies. With any other address it is refused, so a forgotten argument does not wipe
            // anything.
            if (std::u16string(url) == u"*") {
                clearCookies();
                return 0;
            }
            return kFail;
        }
        storeCookie(cookieData, url);
        return 0;
    });
}

int32_t VyxSetFlag(int32_t handle, int32_t id, uint32_t bits, int32_t on)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // Mirrors VyxGetFlag(): for a configuration's program flags, bits is the flag's number and
        // the value is stored as 1 or 0, not merged into a word.
        if (object.kind() == HandleKind::Configuration && id == vyx::kCfgProgramFlags)
            object.values.setInteger2(id, static_cast<int32_t>(bits), on != 0 ? 1 : 0);
        else
            object.values.setFlag(id, bits, on != 0);
        return 0;
    });
}

int32_t VyxSetFlag2(int32_t id, uint32_t bits, int32_t on)
{
    return guardInt([&] {
        if (id != vyx::kGlobalFlags)
            return kFail;
        // One atomic operation sets or clears the masked bits and leaves the others alone, even if
        // two threads change flags at once. Clearing 2 from 6 gives 4.
        auto &flags = LibraryGlobals::instance().flags;
        if (on != 0)
            flags.fetch_or(bits);
        else
            flags.fetch_and(~bits);
        // The bits are stored before the wake-up, so the checker finds them when it looks.
        // Clearing them does not wake it.
        if (on != 0 && (bits & (vyx::kStopLinkCheckBit | vyx::kForceShutdownBit)) != 0)
            LinkChecker::instance().wake();
        return 0;
    });
}

int32_t VyxSetFlag6(int32_t id, int32_t index, uint32_t bits, int32_t on)
{
    return guardInt([&] {
        if (id != vyx::kQueueFlags)
            return kFail;
        return LinkChecker::instance().setLinkFlags(index, bits, on != 0) ? 0 : kFail;
    });
}

int32_t VyxSetInteger(int32_t handle, int32_t id, int32_t value)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // Drops the lines of the previous input, so a job can be used again without mixing two
        // documents. The value itself is still stored below.
        if (object.kind() == HandleKind::Job && id == vyx::kJobStartInput) {
            static_cast<JobObject &>(object).replaceLines({}); // a new input begins
        }
        // Completes the tables while the request is being made, so the counts are there when the
        // caller reads them next.
        if (object.kind() == HandleKind::Result && id == vyx::kResultTagCountsWanted)
            completeStructure(static_cast<ResultObject &>(object));
        object.values.setInteger(id, value);
        return 0;
    });
}

int32_t VyxSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // Writes into the message itself, because resultInteger2() reads kMsgLine from there; a
        // number put into the value store would not be seen. The index counts from 1, as in
        // messageAt().
        if (object.kind() == HandleKind::Result && id == vyx::kMsgLine) {
            auto &result = static_cast<ResultObject &>(object);
            if (index < 1 || static_cast<size_t>(index) > result.messages.size())
                return kFail;
            result.messages[static_cast<size_t>(index - 1)].line = value;
            return 0;
        }
        object.values.setInteger2(id, index, value);
        return 0;
    });
}

int32_t VyxSetInteger3(int32_t id, intptr_t value)
{
    return guardInt([&] {
        LibraryGlobals &globals = LibraryGlobals::instance();
        // Setting the queue length to 0 is a command that resets the link checker. It is given
        // without the globals' mutex held. Another number is merely stored, and globalInteger()
        // keeps answering this id from the checker.
        if (id == vyx::kGlobalLinksQueued && value == 0) {
            LinkChecker::instance().reset();
            globals.flags.fetch_or(vyx::kLinkCacheResetBit);
            return 0;
        }
        std::lock_guard<std::mutex> lock(globals.mutex);
        globals.integers[id] = value;
        return 0;
    });
}

int32_t VyxSetInteger4W(int32_t handle, int32_t id, const char16_t *name, int32_t value)
{
    if (!name)
        return kFail;
    return guardLockedInt(handle, [&](HandleObject &object) {
        // The name is stored as written, so reading it back takes the same spelling.
        object.values.setNamed(id, name, value);
        return 0;
    });
}

int32_t VyxSetInteger6(int32_t id, int32_t index, int32_t value)
{
    return guardInt([&] {
        LibraryGlobals &globals = LibraryGlobals::instance();
        std::lock_guard<std::mutex> lock(globals.mutex);
        globals.indexedIntegers[{id, index}] = value;
        return 0;
    });
}

int32_t VyxSetPointer(int32_t id, intptr_t pointer)
{
    return guardInt([&] {
        // The pointer ids form one unbroken range, and the distance from the first is the place in
        // the array: the first id gives 0. The test keeps the index below inside the array.
        if (id < vyx::kPointerSpellService || id > vyx::kPointerMessageBox)
            return kFail;
        // Stored atomically, so a thread that picks the pointer up meanwhile gets the old or the
        // new one, never a mixture.
        LibraryGlobals::instance().pointers[id - vyx::kPointerSpellService].store(pointer);
        return 0;
    });
}

int32_t VyxSetStringW(int32_t handle, int32_t id, const char16_t *text)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        // Lines are added, not replaced: each call appends one, and the order of the calls is the
        // order of the document. A null text counts as an empty line. Header lines below work the
        // same way.
        if (object.kind() == HandleKind::Job && id == vyx::kJobLine) {
            static_cast<JobObject &>(object).lines().push_back(textOf(text));
            return 0;
        }
        if (object.kind() == HandleKind::Job && id == vyx::kJobHeaderLine) {
            static_cast<JobObject &>(object).headerLines.push_back(textOf(text));
            return 0;
        }
        object.values.setText(id, textOf(text));
        return 0;
    });
}

int32_t VyxSetString2W(int32_t handle, int32_t id, int32_t index, const char16_t *text)
{
    return guardLockedInt(handle, [&](HandleObject &object) {
        object.values.setText2(id, index, textOf(text));
        return 0;
    });
}

int32_t VyxSetString3W(int32_t id, const char16_t *text)
{
    return guardInt([&] {
        // Queues an address for the link checker instead of storing a text; the result is the
        // checker's own, not a plain 0.
        if (id == vyx::kGlobalQueueLink)
            return LinkChecker::instance().queue(textOf(text));
        LibraryGlobals &globals = LibraryGlobals::instance();
        std::lock_guard<std::mutex> lock(globals.mutex);
        // Refers to the entry in the map, created empty for a new id, so the assignment below
        // changes the map itself.
        std::unique_ptr<std::u16string> &slot = globals.texts[id];
        // The old text is set aside and not freed, since a caller may still hold the pointer
        // keptGlobalText() gave out. Each replacement therefore keeps a little more memory.
        if (slot)
            globals.keptTexts.push_back(std::move(slot));
        slot = std::make_unique<std::u16string>(textOf(text));
        return 0;
    });
}

int32_t VyxSetString7W(int32_t id, int32_t index, const char16_t *text)
{
    return guardInt([&] {
        // setRequestText() takes the index before the id, the reverse of this function's own
        // order.
        return LinkChecker::instance().setRequestText(index, id, textOf(text)) ? 0 : kFail;
    });
}

int32_t VyxSetString8W(int32_t, int32_t, const char16_t *, const char16_t *)
{
    return kFail; // no keyed texts are set on a handle in this version
}

int32_t VyxSpellCheck(intptr_t, int32_t, const char *, int32_t)
{
    return kFail; // narrow-text variant: not used on this platform
}

int32_t VyxSpellCheck2(intptr_t, int32_t, const char *, int32_t)
{
    return kFail;
}

int32_t VyxSpellCheckW(intptr_t, int32_t code, const char16_t *, int32_t)
{
    return guardInt([&] {
        if (code != vyx::kSpellOptionsWindow)
            return kFail;
        // The spelling options are the editor's spell checker's: open its set-up.
        VyxSpellServiceCallback service = spellService();
        // The callback comes from the calling program; without one there is nothing to open.
        if (!service)
            return kFail;
        // No text goes along, because this operation just opens the set-up window. The call is
        // made without any of this file's locks held, so the window may stay open for as long as
        // the user likes.
        service(nullptr, static_cast<int32_t>(vyx::SpellOperation::SetupDialog));
        return 0;
    });
}

int32_t VyxSpellCheck2W(intptr_t, int32_t, const char16_t *, int32_t)
{
    return kFail;
}

int32_t VyxSpellCheck3W(intptr_t, int32_t, const char16_t *, int32_t)
{
    return kFail;
}

int32_t VyxWriteToRegistry(intptr_t, int32_t configHandle, int32_t)
{
    // Saves in the same way as the kCfgOpSave operation, under the configuration's lock, so no
    // other thread changes a value halfway through the writing.
    return guardLockedConfiguration(
        configHandle, [&](ConfigurationObject &config) { return writeSettings(config); });
}

} // extern "C"
