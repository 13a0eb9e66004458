/*
 * Compiles a script with Duktape, without running it, and turns the outcome into at most one
 * message. checkJavaScript moves the work to a thread with enough stack, where a heap is made for
 * this one check, used for a single compile and destroyed. The heap draws its memory through three
 * allocator functions that share a Budget, so a huge script meets a limit instead of using up the
 * process's memory. An error line reported by the engine is then mapped back to the document, and
 * the text of that line decides between an error and a mere note.
 */
#include "validator/jscheck.h"

#include "platform/utf.h"
#include "validator/enginelibraries.h"
#include "validator/htmlcheck.h"
#include "validator/largestack.h"
#include "validator/vyx_api.h"

#include <duktape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace validator {

namespace {

constexpr int32_t kIdScriptSyntax = 30001;
constexpr int32_t kIdScriptNewerSyntax = 30002;
constexpr int32_t kIdScriptNotChecked = 30003;

// Each block carries its size, so the heap can keep to a budget.
struct Budget
{
    // Counts the bytes the engine asked for, without the header in front of each block.
    size_t used = 0;
    size_t limit = size_t(512) << 20;
};

// The size needs fewer bytes than this, but 16 keeps the pointer handed to the engine aligned as
// malloc aligned the block.
constexpr size_t kHeader = 16;

// A null result is an ordinary answer here: Duktape collects garbage and tries again, then raises
// an error that the protected compile catches.
void *budgetAlloc(void *data, duk_size_t size)
{
    auto *budget = static_cast<Budget *>(data);
    if (size == 0 || budget->used + size > budget->limit)
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->used += size;
    return block + kHeader;
}

// The size read back from the header must be the one last written, or the budget would drift with
// each freed block.
void budgetFree(void *data, void *pointer)
{
    if (!pointer)
        return;
    auto *budget = static_cast<Budget *>(data);
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    budget->used -= size;
    std::free(block);
}

// Follows the C realloc rules the engine relies on: a null pointer allocates, size 0 frees, and on
// failure the old block stays valid and counted.
void *budgetRealloc(void *data, void *pointer, duk_size_t size)
{
    if (!pointer)
        return budgetAlloc(data, size);
    if (size == 0) {
        budgetFree(data, pointer);
        return nullptr;
    }
    auto *budget = static_cast<Budget *>(data);
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    size_t old;
    std::memcpy(&old, block, sizeof old);
    // Only growth is tested against the limit: going from 100 to 150 bytes needs 50 more, while
    // shrinking is let through.
    if (size > old && budget->used + (size - old) > budget->limit)
        return nullptr;
    auto *grown = static_cast<unsigned char *>(std::realloc(block, size + kHeader));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    budget->used = budget->used - old + size;
    return grown + kHeader;
}

[[noreturn]] void fatalHandler(void *, const char *message)
{
    // Only reached by a fault inside the engine: every compile runs protected.
    std::fprintf(stderr, "libvyxvalidator: script engine failure: %s\n",
                 message ? message : "unknown");
    // Duktape requires that its fatal handler does not return, since the heap is unusable by then.
    std::abort();
}

// A plain text search, not a parse: a mark inside a string or a comment counts as well.
bool usesNewerSyntax(std::u16string_view line)
{
    static const std::u16string_view kMarks[] = {u"=>", u"`", u"class ", u"let ", u"const ",
                                                 u"async ", u"await ", u"...", u"?.", u"??",
                                                 u"import ", u"export ", u"yield", u"static ",
                                                 u"#"};
    for (std::u16string_view mark : kMarks) {
        if (line.find(mark) != std::u16string_view::npos)
            return true;
    }
    return false;
}

std::u16string_view lineOf(std::u16string_view script, int32_t line)
{
    size_t start = 0;
    for (int32_t i = 1; i < line; ++i) {
        size_t next = script.find(u'\n', start);
        if (next == std::u16string_view::npos)
            return {};
        start = next + 1;
    }
    size_t end = script.find(u'\n', start);
    return script.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos
                                                                 : end - start);
}

} // namespace

void checkJavaScript(std::u16string_view script, int32_t firstLine, int32_t firstColumn,
                     std::vector<Message> &messages)
{
    std::string source = utf16ToUtf8(script);
    Budget budget;
    std::string errorText;
    int32_t errorLine = 0;
    bool failed = false;
    // The lambda may capture locals by reference because the call returns only after the work is
    // done.
    bool noEngine = false;
    // The engine's own recursion limits keep it within a megabyte of stack.
    runWithLargeStack(
        [&] {
            // The engine is opened by the first script that needs it.
            if (!scriptEngineReady()) {
                noEngine = true;
                return;
            }
            // The heap keeps the address of `budget`, which therefore has to outlive
            // duk_destroy_heap.
            duk_context *ctx =
                duk_create_heap(budgetAlloc, budgetRealloc, budgetFree, &budget, fatalHandler);
            if (!ctx) {
                noEngine = true;
                return;
            }
            // The compile call takes the file name from the top of the stack and leaves either the
            // function or the error object in its place.
            duk_push_string(ctx, "script");
            if (duk_pcompile_lstring_filename(ctx, 0, source.data(), source.size()) != 0) {
                failed = true;
                if (duk_is_object(ctx, -1)) {
                    duk_get_prop_string(ctx, -1, "lineNumber");
                    errorLine = static_cast<int32_t>(duk_get_int(ctx, -1));
                    duk_pop(ctx);
                    duk_get_prop_string(ctx, -1, "message");
                    const char *text = duk_get_string(ctx, -1);
                    // Copied before the pop, because the characters belong to the engine's heap.
                    errorText = text ? text : "";
                    duk_pop(ctx);
                }
                if (errorText.empty())
                    errorText = duk_safe_to_string(ctx, -1);
            }
            duk_destroy_heap(ctx);
        },
        size_t(2) << 20);
    if (messages.size() >= kMessageLimit)
        return;
    Message message;
    message.programFlag = kFlagScripts;
    message.line = firstLine;
    message.column = firstColumn;
    message.length = 1;
    if (noEngine) {
        message.type = static_cast<int32_t>(vyx::MessageType::Warning);
        message.id = kIdScriptNotChecked;
        message.text = u"The script could not be checked: the script engine could not start.";
        messages.push_back(std::move(message));
        return;
    }
    if (!failed)
        return;
    if (errorLine > 0) {
        message.line = firstLine + errorLine - 1;
        message.column = errorLine == 1 ? firstColumn : 1;
    }
    std::u16string text = utf8ToUtf16(errorText);
    // The compiler knows ECMAScript 5.1 only; a failure on a line with later syntax says
    // nothing about the script, so it is reported as a note, not an error.
    if (usesNewerSyntax(lineOf(script, errorLine > 0 ? errorLine : 1))) {
        message.type = static_cast<int32_t>(vyx::MessageType::Comment);
        message.id = kIdScriptNewerSyntax;
        message.text = u"The script uses syntax newer than ECMAScript 5.1 here; its syntax "
                       u"was not checked beyond this line.";
    } else {
        message.type = static_cast<int32_t>(vyx::MessageType::Error);
        message.id = kIdScriptSyntax;
        message.text = u"JavaScript syntax error: " + text;
        message.exactText = message.text;
        message.hasExactText = true;
    }
    messages.push_back(std::move(message));
}

} // namespace validator
