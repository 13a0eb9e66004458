/*
 * Gives the checks their libtidy and Duktape functions in one of two ways, chosen by
 * VYX_ENGINES_LINKED. With it set, the program brings the engines and both ready functions simply
 * answer true. Otherwise two lists of function names generate a table of pointers for each engine,
 * and the matching ready function opens the library once and fills its table. The extern "C"
 * functions at the end carry the engines' own names and pass each call on through the table. The
 * tables start out null, so a ready function must have answered true before a forwarder of that
 * engine runs.
 */
#include "validator/enginelibraries.h"

#include "platform/lazylibrary.h"

#include <duktape.h>
#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#ifdef VYX_ENGINES_LINKED

namespace validator {

// A program that links the engines itself has them from its start.
bool htmlEngineReady()
{
    return true;
}

bool scriptEngineReady()
{
    return true;
}

} // namespace validator

#else

// The engines' file names (their sonames) come from the build.
#ifndef VYX_TIDY_LIBRARY
#error "VYX_TIDY_LIBRARY names the HTML engine's library file"
#endif
#ifndef VYX_DUKTAPE_LIBRARY
#error "VYX_DUKTAPE_LIBRARY names the script engine's library file"
#endif

namespace validator {

namespace {

// Every engine function the checks call. A function missing here fails the link (the library
// links neither engine), so the lists cannot fall behind the checks.
#define VYX_HTML_ENGINE_FUNCTIONS(X)                                                              \
    X(tidyBufInitWithAllocator)                                                                    \
    X(tidyCleanAndRepair)                                                                          \
    X(tidyCreateWithAllocator)                                                                     \
    X(tidyGetAppData)                                                                              \
    X(tidyGetArgType)                                                                              \
    X(tidyGetArgValueString)                                                                       \
    X(tidyGetMessage)                                                                              \
    X(tidyGetMessageArguments)                                                                     \
    X(tidyGetMessageCode)                                                                          \
    X(tidyGetMessageColumn)                                                                        \
    X(tidyGetMessageDoc)                                                                           \
    X(tidyGetMessageKey)                                                                           \
    X(tidyGetMessageLevel)                                                                         \
    X(tidyGetMessageLine)                                                                          \
    X(tidyGetNextMessageArgument)                                                                  \
    X(tidyInitSource)                                                                              \
    X(tidyOptSetBool)                                                                              \
    X(tidyOptSetInt)                                                                               \
    X(tidyParseSource)                                                                             \
    X(tidyRunDiagnostics)                                                                          \
    X(tidySaveBuffer)                                                                              \
    X(tidySetAppData)                                                                              \
    X(tidySetCharEncoding)                                                                         \
    X(tidySetErrorBuffer)                                                                          \
    X(tidySetLanguage)                                                                             \
    X(tidySetMessageCallback)

// The list holds real functions, not the macros of duktape.h. A check that writes
// duk_safe_to_string(), a macro there, ends up in duk_safe_to_lstring(), so that is the name
// needed here. A new entry also needs its forwarder below.
#define VYX_SCRIPT_ENGINE_FUNCTIONS(X)                                                            \
    X(duk_compile_raw)                                                                             \
    X(duk_create_heap)                                                                             \
    X(duk_destroy_heap)                                                                            \
    X(duk_get_int)                                                                                 \
    X(duk_get_prop_string)                                                                         \
    X(duk_get_string)                                                                              \
    X(duk_is_object)                                                                               \
    X(duk_pop)                                                                                     \
    X(duk_push_string)                                                                             \
    X(duk_safe_to_lstring)

// Turns one list entry into a null pointer member of exactly the type the engine's header
// declares: X(duk_pop) becomes a member duk_pop of type decltype(&::duk_pop). The leading :: picks
// the global function, since the member being declared has the same name. decltype does not
// evaluate its operand, so this line calls and links nothing.
#define VYX_ENGINE_SLOT(name) decltype(&::name) name = nullptr;

// One pointer for each name in the HTML list. The members are generated, so the table and the
// binding loop in htmlEngineReady() cannot disagree about which functions exist.
struct HtmlEngineFunctions
{
    VYX_HTML_ENGINE_FUNCTIONS(VYX_ENGINE_SLOT)
};

// The same table for the script engine, kept apart so that either engine can be opened without the
// other.
struct ScriptEngineFunctions
{
    VYX_SCRIPT_ENGINE_FUNCTIONS(VYX_ENGINE_SLOT)
};

#undef VYX_ENGINE_SLOT

// Written once, before the first ready() answered true; read-only afterwards.
HtmlEngineFunctions g_htmlEngine;
// Filled by scriptEngineReady() alone; opening the HTML engine leaves these pointers null.
ScriptEngineFunctions g_scriptEngine;

// Looks up one symbol and stores it in its slot. Function is deduced from the slot, so the untyped
// address is cast to the type the header declares; the cast itself checks nothing, and the header
// used for the build has to match the library that is opened.
template <typename Function>
bool bindEngineFunction(const LazyLibrary &library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(library.symbol(name));
    // A missing symbol leaves null in the slot and is reported to the caller, which then refuses
    // the whole engine.
    return slot != nullptr;
}

} // namespace

// Both statics are initialized on the first call, and C++ makes other threads wait for that to
// finish, so no thread sees a half-filled table. The answer is kept for the life of the program, a
// false one too: an engine that could not be opened is not tried again.
bool htmlEngineReady()
{
    // Static, so that the library object outlives this call; the pointers in g_htmlEngine lead
    // into what it opened.
    static LazyLibrary library(VYX_TIDY_LIBRARY);
    static const bool ready = [] {
        if (!library.load())
            return false;
        bool all = true;
// The bind call stands before "&& all" on purpose. The other way round, the first missing function
// would make all false and short-circuit the lookups after it. As written, each name in the list
// is looked up, and one failure still leaves all false to the end.
#define VYX_ENGINE_BIND(name)                                                                      \
    all = bindEngineFunction(library, #name, g_htmlEngine.name) && all;
        // Expands to one assignment for each listed function, with #name giving the symbol to look
        // up and the same name choosing the slot.
        VYX_HTML_ENGINE_FUNCTIONS(VYX_ENGINE_BIND)
#undef VYX_ENGINE_BIND
        return all;
    }();
    return ready;
}

// Works like htmlEngineReady() with its own library and table, so a failure here does not affect
// HTML checks.
bool scriptEngineReady()
{
    static LazyLibrary library(VYX_DUKTAPE_LIBRARY);
    static const bool ready = [] {
        if (!library.load())
            return false;
        bool all = true;
// Defined again under the same name, because this version fills g_scriptEngine; the #undef after
// each use makes that possible.
#define VYX_ENGINE_BIND(name)                                                                      \
    all = bindEngineFunction(library, #name, g_scriptEngine.name) && all;
        VYX_SCRIPT_ENGINE_FUNCTIONS(VYX_ENGINE_BIND)
#undef VYX_ENGINE_BIND
        return all;
    }();
    return ready;
}

} // namespace validator

// The engines' functions under their own names, going to the opened engine.
using validator::g_htmlEngine;
using validator::g_scriptEngine;

extern "C" {

// From here on, each function has the engine's own name and C linkage, so the checks' calls link
// to it. The call inside names a member of the table, not this function, so it does not recurse.
void TIDY_CALL tidyBufInitWithAllocator(TidyBuffer *buf, TidyAllocator *allocator)
{
    g_htmlEngine.tidyBufInitWithAllocator(buf, allocator);
}
int TIDY_CALL tidyCleanAndRepair(TidyDoc doc)
{
    return g_htmlEngine.tidyCleanAndRepair(doc);
}
TidyDoc TIDY_CALL tidyCreateWithAllocator(TidyAllocator *allocator)
{
    return g_htmlEngine.tidyCreateWithAllocator(allocator);
}
// Hands back the pointer that tidySetAppData() stored with the document, which lets a message
// callback find its own data again.
void *TIDY_CALL tidyGetAppData(TidyDoc doc)
{
    return g_htmlEngine.tidyGetAppData(doc);
}
TidyFormatParameterType TIDY_CALL tidyGetArgType(TidyMessage message, TidyMessageArgument *arg)
{
    return g_htmlEngine.tidyGetArgType(message, arg);
}
ctmbstr TIDY_CALL tidyGetArgValueString(TidyMessage message, TidyMessageArgument *arg)
{
    return g_htmlEngine.tidyGetArgValueString(message, arg);
}
ctmbstr TIDY_CALL tidyGetMessage(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessage(message);
}
TidyIterator TIDY_CALL tidyGetMessageArguments(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageArguments(message);
}
uint TIDY_CALL tidyGetMessageCode(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageCode(message);
}
int TIDY_CALL tidyGetMessageColumn(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageColumn(message);
}
TidyDoc TIDY_CALL tidyGetMessageDoc(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageDoc(message);
}
ctmbstr TIDY_CALL tidyGetMessageKey(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageKey(message);
}
TidyReportLevel TIDY_CALL tidyGetMessageLevel(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageLevel(message);
}
int TIDY_CALL tidyGetMessageLine(TidyMessage message)
{
    return g_htmlEngine.tidyGetMessageLine(message);
}
// The iterator comes from tidyGetMessageArguments() and is passed by address, because the engine
// moves it on with each call.
TidyMessageArgument TIDY_CALL tidyGetNextMessageArgument(TidyMessage message, TidyIterator *iter)
{
    return g_htmlEngine.tidyGetNextMessageArgument(message, iter);
}
Bool TIDY_CALL tidyInitSource(TidyInputSource *source, void *data, TidyGetByteFunc getByte,
                              TidyUngetByteFunc ungetByte, TidyEOFFunc atEnd)
{
    return g_htmlEngine.tidyInitSource(source, data, getByte, ungetByte, atEnd);
}
Bool TIDY_CALL tidyOptSetBool(TidyDoc doc, TidyOptionId option, Bool value)
{
    return g_htmlEngine.tidyOptSetBool(doc, option, value);
}
Bool TIDY_CALL tidyOptSetInt(TidyDoc doc, TidyOptionId option, ulong value)
{
    return g_htmlEngine.tidyOptSetInt(doc, option, value);
}
int TIDY_CALL tidyParseSource(TidyDoc doc, TidyInputSource *source)
{
    return g_htmlEngine.tidyParseSource(doc, source);
}
int TIDY_CALL tidyRunDiagnostics(TidyDoc doc)
{
    return g_htmlEngine.tidyRunDiagnostics(doc);
}
int TIDY_CALL tidySaveBuffer(TidyDoc doc, TidyBuffer *buf)
{
    return g_htmlEngine.tidySaveBuffer(doc, buf);
}
void TIDY_CALL tidySetAppData(TidyDoc doc, void *data)
{
    g_htmlEngine.tidySetAppData(doc, data);
}
int TIDY_CALL tidySetCharEncoding(TidyDoc doc, ctmbstr encoding)
{
    return g_htmlEngine.tidySetCharEncoding(doc, encoding);
}
int TIDY_CALL tidySetErrorBuffer(TidyDoc doc, TidyBuffer *buffer)
{
    return g_htmlEngine.tidySetErrorBuffer(doc, buffer);
}
// Takes no document, unlike the calls around it: the language is set for the engine as a whole.
Bool TIDY_CALL tidySetLanguage(ctmbstr language)
{
    return g_htmlEngine.tidySetLanguage(language);
}
// The callback goes through unchanged, so the engine later calls the check's function directly,
// without a slot.
Bool TIDY_CALL tidySetMessageCallback(TidyDoc doc, TidyMessageCallback callback)
{
    return g_htmlEngine.tidySetMessageCallback(doc, callback);
}

duk_int_t duk_compile_raw(duk_context *ctx, const char *source, duk_size_t length, duk_uint_t flags)
{
    return g_scriptEngine.duk_compile_raw(ctx, source, length, flags);
}
// The allocation and fatal-error functions are handed on as they are; the engine calls them
// directly for as long as the heap lives, so they and data must stay valid until
// duk_destroy_heap().
duk_context *duk_create_heap(duk_alloc_function allocate, duk_realloc_function reallocate,
                             duk_free_function release, void *data, duk_fatal_function fatal)
{
    return g_scriptEngine.duk_create_heap(allocate, reallocate, release, data, fatal);
}
void duk_destroy_heap(duk_context *ctx)
{
    g_scriptEngine.duk_destroy_heap(ctx);
}
duk_int_t duk_get_int(duk_context *ctx, duk_idx_t index)
{
    return g_scriptEngine.duk_get_int(ctx, index);
}
// Pushes a value on the Duktape stack even when the property does not exist (undefined then), so
// each call has to be balanced by a duk_pop().
duk_bool_t duk_get_prop_string(duk_context *ctx, duk_idx_t object, const char *key)
{
    return g_scriptEngine.duk_get_prop_string(ctx, object, key);
}
const char *duk_get_string(duk_context *ctx, duk_idx_t index)
{
    return g_scriptEngine.duk_get_string(ctx, index);
}
duk_bool_t duk_is_object(duk_context *ctx, duk_idx_t index)
{
    return g_scriptEngine.duk_is_object(ctx, index);
}
void duk_pop(duk_context *ctx)
{
    g_scriptEngine.duk_pop(ctx);
}
const char *duk_push_string(duk_context *ctx, const char *text)
{
    return g_scriptEngine.duk_push_string(ctx, text);
}
// Replaces the value at index by its string form. The returned text belongs to that stack value,
// so it has to be copied before the value is popped.
const char *duk_safe_to_lstring(duk_context *ctx, duk_idx_t index, duk_size_t *length)
{
    return g_scriptEngine.duk_safe_to_lstring(ctx, index, length);
}

} // extern "C"

#endif
