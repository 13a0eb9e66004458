/*
 * Stands in for the validator library with in-memory maps instead of real validation. Each Vyx
 * function first appends its name and input arguments to a call log, then, where it supports that,
 * returns a failure code set by the test, and only then reads or changes the state. All of them
 * share one state object, which a test gets from fakeValidatorState() to prepare answers, set
 * failures and read the log. Some maps are filled by the setters here, others only through that
 * pointer. Functions with no behaviour to imitate log the call and return a fixed result.
 */
#include "fakevalidator/fakevalidator.h"

#include "validator/vyx_api.h"

#include <algorithm>
#include <cstring>

namespace {

// Built on first use and kept until the process ends or the library is unloaded, so settings and
// logged calls carry over from one test to the next unless the state is reset.
FakeValidatorState &state()
{
    static FakeValidatorState s;
    return s;
}

std::string text(const char16_t *t)
{
    if (t == nullptr)
        return "null";
    std::string out;
    for (; *t; ++t)
        out += *t < 0x80 ? static_cast<char>(*t) : '?';
    return out;
}

std::string arg(const char16_t *t)
{
    return text(t);
}
std::string arg(const char *t)
{
    return t ? std::string(t) : std::string("null");
}
// Pointers are logged only as present or absent, since an address would differ from run to run and
// could not be compared with an expected line.
std::string arg(const void *p)
{
    return p ? "ptr" : "null";
}
std::string arg(int32_t v)
{
    return std::to_string(v);
}
std::string arg(uint32_t v)
{
    return std::to_string(v);
}
// This overload needs intptr_t to be a different type from int32_t, as it is on 64-bit platforms;
// otherwise the two would be the same function defined twice.
std::string arg(intptr_t v)
{
    return std::to_string(v);
}

// Builds one log line by folding over the arguments from left to right, with an arg() overload
// chosen by each one's type. Handle 5 and flags 0 give "VyxFreeHandle(5,0)", without a space after
// the comma; a call without arguments gives "VyxGetNumberOfHandles()". Expected lines in tests
// must match this form exactly.
template <class... Args> void log(const char *name, Args... args)
{
    std::string line(name);
    line += '(';
    bool first = true;
    ((line += (first ? "" : ","), line += arg(args), first = false), ...);
    line += ')';
    state().calls.push_back(std::move(line));
}

// True, with the result in out, when the test made the function fail.
bool failing(const char *name, int32_t &out)
{
    // The key is the exported function's exact name. An entry counts even when its code is 0: the
    // function then returns 0 early and skips its work.
    auto it = state().failures.find(name);
    if (it == state().failures.end())
        return false;
    out = it->second;
    return true;
}

// Returns from the function that uses it, so it fits only functions with an integer result. It
// stands after log() and before any change of state: a refused call is still recorded but leaves
// the stored values as they were. The do/while makes it a single statement that takes a semicolon.
#define FAIL_IF_SET(name)                                                                          \
    do {                                                                                           \
        int32_t failed;                                                                            \
        if (failing(name, failed))                                                                 \
            return failed;                                                                         \
    } while (0)

// The pointer is borrowed from the state: the caller must not free it, and it lasts only until
// that string is changed or removed. A missing entry gives null, while a stored empty text gives a
// valid pointer.
const char16_t *stored(const std::u16string *t)
{
    return t ? t->c_str() : nullptr;
}

// Looks up without operator[], so that asking for an unset key does not create an entry.
template <class Map, class Key> const std::u16string *find(const Map &map, const Key &key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The index is checked for being negative before the cast to size_t, which would turn -1 into a
// huge number. The result points into the state's own list and is good only until that list
// changes.
const FakeValidatorState::NamedArray *namedArray(int32_t handle, int32_t index)
{
    auto it = state().namedArrays.find(handle);
    if (it == state().namedArrays.end() || index < 0 ||
        static_cast<size_t>(index) >= it->second.size())
        return nullptr;
    return &it->second[static_cast<size_t>(index)];
}

} // namespace

extern "C" {

// C linkage and default visibility let a test find this function by its plain name in the loaded
// library and so reach the very state that the Vyx functions use.
__attribute__((visibility("default"))) FakeValidatorState *fakeValidatorState()
{
    return &state();
}

int32_t VyxFreeHandle(int32_t handle, int32_t flags)
{
    log("VyxFreeHandle", handle, flags);
    FAIL_IF_SET("VyxFreeHandle");
    // Only the handle's liveness ends here; flags, integers and strings stored under its number
    // stay. Freeing an unknown handle also returns 0, so a double free shows in the log, not in
    // the result.
    state().liveHandles.erase(handle);
    return 0;
}

int32_t VyxFreeObject(void *object)
{
    log("VyxFreeObject", static_cast<const void *>(object));
    // The object must be null or come from new char16_t[]; the array form of delete and the
    // element type have to match that allocation.
    delete[] static_cast<char16_t *>(object);
    return 0;
}

int32_t VyxHandle(int32_t handle, int32_t operation)
{
    log("VyxHandle", handle, operation);
    return state().liveHandles.count(handle) ? 2 : -1;
}

int32_t VyxDisplayHelpW(intptr_t owner, int32_t code, const char16_t *t, int32_t flags)
{
    log("VyxDisplayHelpW", owner, code, t, flags);
    FAIL_IF_SET("VyxDisplayHelpW");
    return 0;
}

int32_t VyxDisplayMessage(intptr_t owner, int32_t code, int32_t value)
{
    log("VyxDisplayMessage", owner, code, value);
    FAIL_IF_SET("VyxDisplayMessage");
    return 0;
}

int32_t VyxDisplayHelp(intptr_t owner, int32_t code, intptr_t number, int32_t flags)
{
    log("VyxDisplayHelp", owner, code, number, flags);
    return 0;
}

char16_t *VyxGetCookies(const char16_t *url)
{
    log("VyxGetCookies", url);
    return nullptr;
}

int32_t VyxGetFlag(int32_t handle, int32_t id, uint32_t bits)
{
    log("VyxGetFlag", handle, id, bits);
    FAIL_IF_SET("VyxGetFlag");
    auto it = state().flags.find({handle, id});
    const uint32_t word = it == state().flags.end() ? 0 : it->second;
    // With bits 0 the whole word is returned, otherwise 1 or 0 for whether at least one of the
    // bits is set. For a word of 6, bits 2 gives 1, bits 1 gives 0 and bits 0 gives 6.
    return bits == 0 ? static_cast<int32_t>(word) : ((word & bits) != 0);
}

int32_t VyxGetFlag2(int32_t id, uint32_t bits)
{
    log("VyxGetFlag2", id, bits);
    return (state().globalFlags[id] & bits) != 0;
}

int32_t VyxGetInteger4W(int32_t handle, int32_t id, const char16_t *name, int32_t *value)
{
    log("VyxGetInteger4W", handle, id, name);
    if (value)
        *value = 0;
    return -1;
}

int32_t VyxGetInteger4EZW(int32_t handle, int32_t id, const char16_t *name)
{
    log("VyxGetInteger4EZW", handle, id, name);
    auto it = state().namedArrays.find(handle);
    if (id != vyx::kNamedIndex || name == nullptr || it == state().namedArrays.end())
        return -1;
    // The position found is the array index that VyxGetInteger2EZ, VyxGetInteger7EZ and
    // VyxGetString4W take with the same handle. Names must match exactly, and the first of two
    // equal names wins.
    for (size_t i = 0; i < it->second.size(); ++i)
        if (it->second[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t VyxGetInteger5W(int32_t id, const char16_t *key, int32_t *value)
{
    log("VyxGetInteger5W", id, key);
    auto it = state().keyedIntegers.find({id, key ? key : u""});
    if (value)
        *value = it == state().keyedIntegers.end() ? 0 : it->second;
    // The status tells a missing key from a stored 0. VyxGetInteger5EZW has only its result for
    // both, so there a stored -1 looks like a missing key.
    return it == state().keyedIntegers.end() ? -1 : 0;
}

int32_t VyxGetInteger5EZW(int32_t id, const char16_t *key)
{
    log("VyxGetInteger5EZW", id, key);
    auto it = state().keyedIntegers.find({id, key ? key : u""});
    return it == state().keyedIntegers.end() ? -1 : it->second;
}

int32_t VyxGetInteger(int32_t handle, int32_t id, int32_t *value)
{
    log("VyxGetInteger", handle, id);
    auto it = state().integers.find({handle, id});
    if (value)
        *value = it == state().integers.end() ? 0 : it->second;
    // An unset integer is not an error here: the value is 0 and so is the status.
    return 0;
}

int32_t VyxGetIntegerEZ(int32_t handle, int32_t id)
{
    log("VyxGetIntegerEZ", handle, id);
    // The result is the value itself, so a failure code set by the test reaches the caller as if
    // it were the integer.
    FAIL_IF_SET("VyxGetIntegerEZ");
    auto it = state().integers.find({handle, id});
    return it == state().integers.end() ? 0 : it->second;
}

int32_t VyxGetInteger2(int32_t handle, int32_t id, int32_t index, int32_t *value)
{
    log("VyxGetInteger2", handle, id, index);
    if (value)
        *value = 0;
    return -1;
}

int32_t VyxGetInteger2EZ(int32_t handle, int32_t id, int32_t index)
{
    log("VyxGetInteger2EZ", handle, id, index);
    if (id == vyx::kArrayLength) {
        const FakeValidatorState::NamedArray *array = namedArray(handle, index);
        if (array == nullptr)
            return -1;
        // Texts and integers are separate lists that may differ in length, and the longer one
        // counts. With 3 texts and 2 integers the length is 3; for element 2 VyxGetString4W then
        // finds a text, while VyxGetInteger7EZ returns -1.
        return static_cast<int32_t>(std::max(array->texts.size(), array->integers.size()));
    }
    auto it = state().indexedIntegers.find({handle, id, index});
    return it == state().indexedIntegers.end() ? -1 : it->second;
}

int32_t VyxGetInteger3(int32_t id, int32_t *value)
{
    log("VyxGetInteger3", id);
    if (value)
        *value = state().globalIntegers[id];
    return 0;
}

int32_t VyxGetInteger3EZ(int32_t id)
{
    log("VyxGetInteger3EZ", id);
    return state().globalIntegers[id];
}

int32_t VyxGetInteger6(int32_t id, int32_t index, int32_t *value)
{
    log("VyxGetInteger6", id, index);
    if (value)
        *value = 0;
    return -1;
}

int32_t VyxGetInteger6EZ(int32_t id, int32_t index)
{
    log("VyxGetInteger6EZ", id, index);
    return -1;
}

int32_t VyxGetInteger7(int32_t handle, int32_t id, int32_t a, int32_t e, int32_t *value)
{
    log("VyxGetInteger7", handle, id, a, e);
    if (value)
        *value = 0;
    return -1;
}

int32_t VyxGetInteger7EZ(int32_t handle, int32_t id, int32_t a, int32_t e)
{
    log("VyxGetInteger7EZ", handle, id, a, e);
    const FakeValidatorState::NamedArray *array = namedArray(handle, a);
    if (id != vyx::kNamedElementInteger || array == nullptr || e < 0 ||
        static_cast<size_t>(e) >= array->integers.size())
        return -1;
    return array->integers[static_cast<size_t>(e)];
}

int32_t VyxGetNewHandle(int32_t kind)
{
    log("VyxGetNewHandle", kind);
    // Checked before newHandle() is called, so a refused request uses up no handle.
    FAIL_IF_SET("VyxGetNewHandle");
    return state().newHandle();
}

int32_t VyxGetNumberOfHandles(void)
{
    log("VyxGetNumberOfHandles");
    return static_cast<int32_t>(state().liveHandles.size());
}

const char16_t *VyxGetStringW(int32_t handle, int32_t id)
{
    log("VyxGetStringW", handle, id);
    return stored(find(state().strings, std::make_pair(handle, id)));
}

const char16_t *VyxGetString2W(int32_t handle, int32_t id, int32_t index)
{
    log("VyxGetString2W", handle, id, index);
    return stored(find(state().indexedStrings, std::make_tuple(handle, id, index)));
}

const char16_t *VyxGetString3W(int32_t id)
{
    log("VyxGetString3W", id);
    return stored(find(state().globalStrings, id));
}

const char16_t *VyxGetString4W(int32_t handle, int32_t id, int32_t a, int32_t e)
{
    log("VyxGetString4W", handle, id, a, e);
    const FakeValidatorState::NamedArray *array = namedArray(handle, a);
    if (id != vyx::kNamedElementText || array == nullptr || e < 0 ||
        static_cast<size_t>(e) >= array->texts.size())
        return nullptr;
    return array->texts[static_cast<size_t>(e)].c_str();
}

const char16_t *VyxGetString5W(int32_t id, const char16_t *key)
{
    log("VyxGetString5W", id, key);
    return stored(find(state().keyedStrings, std::make_pair(id, std::u16string(key ? key : u""))));
}

const char16_t *VyxGetString6W(int32_t table, int32_t index)
{
    log("VyxGetString6W", table, index);
    return stored(find(state().nameTables, std::make_pair(table, index)));
}

const char16_t *VyxGetString8W(int32_t handle, int32_t id, const char16_t *key)
{
    log("VyxGetString8W", handle, id, key);
    // VyxSetString8W does not write this map; its entries come from the test through the state
    // pointer.
    return stored(find(state().keyedResultStrings,
                       std::make_tuple(handle, id, std::u16string(key ? key : u""))));
}

int32_t VyxHTMLConfiguration(intptr_t owner, int32_t configHandle, int32_t operation)
{
    log("VyxHTMLConfiguration", owner, configHandle, operation);
    FAIL_IF_SET("VyxHTMLConfiguration");
    return 0;
}

int32_t VyxOpenConfigurationEditor(intptr_t owner, int32_t configHandle, int32_t mode)
{
    log("VyxOpenConfigurationEditor", owner, configHandle, mode);
    FAIL_IF_SET("VyxOpenConfigurationEditor");
    return 0;
}

int32_t VyxOpenValidatorOptions(intptr_t owner, int32_t configHandle, int32_t pageBits)
{
    log("VyxOpenValidatorOptions", owner, configHandle, pageBits);
    return state().optionsResult;
}

int32_t VyxReadFromRegistry(int32_t configHandle, int32_t flags)
{
    log("VyxReadFromRegistry", configHandle, flags);
    FAIL_IF_SET("VyxReadFromRegistry");
    return 0;
}

int32_t VyxRunJob(intptr_t owner, int32_t configHandle, int32_t jobHandle, int32_t runMode)
{
    log("VyxRunJob", owner, configHandle, jobHandle, runMode);
    FAIL_IF_SET("VyxRunJob");
    // A code set in failures for this function comes first; runJobResult is the outcome of a run
    // that was not made to fail.
    return state().runJobResult;
}

int32_t VyxSetCookie(const char16_t *cookie, const char16_t *url)
{
    log("VyxSetCookie", cookie, url);
    return 0;
}

int32_t VyxSetFlag(int32_t handle, int32_t id, uint32_t bits, int32_t on)
{
    log("VyxSetFlag", handle, id, bits, on);
    FAIL_IF_SET("VyxSetFlag");
    // A word not set before starts at 0. Only the given bits change: clearing bits 4 in a word of
    // 5 leaves 1.
    uint32_t &word = state().flags[{handle, id}];
    word = on ? (word | bits) : (word & ~bits);
    return 0;
}

int32_t VyxSetFlag2(int32_t id, uint32_t bits, int32_t on)
{
    log("VyxSetFlag2", id, bits, on);
    FAIL_IF_SET("VyxSetFlag2");
    uint32_t &word = state().globalFlags[id];
    word = on ? (word | bits) : (word & ~bits);
    return 0;
}

int32_t VyxSetFlag6(int32_t id, int32_t index, uint32_t bits, int32_t on)
{
    log("VyxSetFlag6", id, index, bits, on);
    return 0;
}

int32_t VyxSetInteger(int32_t handle, int32_t id, int32_t value)
{
    log("VyxSetInteger", handle, id, value);
    FAIL_IF_SET("VyxSetInteger");
    state().integers[{handle, id}] = value;
    return 0;
}

int32_t VyxSetInteger2(int32_t handle, int32_t id, int32_t index, int32_t value)
{
    log("VyxSetInteger2", handle, id, index, value);
    state().indexedIntegers[{handle, id, index}] = value;
    return 0;
}

int32_t VyxSetInteger3(int32_t id, intptr_t value)
{
    log("VyxSetInteger3", id, value);
    // The log line above has the full intptr_t value, while the state keeps it narrowed to 32
    // bits.
    state().globalIntegers[id] = static_cast<int32_t>(value);
    return 0;
}

int32_t VyxSetInteger4W(int32_t handle, int32_t id, const char16_t *name, int32_t value)
{
    log("VyxSetInteger4W", handle, id, name, value);
    return 0;
}

int32_t VyxSetInteger6(int32_t id, int32_t index, int32_t value)
{
    log("VyxSetInteger6", id, index, value);
    return -1;
}

int32_t VyxSetPointer(int32_t id, intptr_t pointer)
{
    // Turned into a pointer for the log, so that the line reads "ptr" or "null" instead of a
    // number that changes between runs.
    log("VyxSetPointer", id, static_cast<const void *>(reinterpret_cast<void *>(pointer)));
    FAIL_IF_SET("VyxSetPointer");
    state().pointers[id] = pointer;
    return 0;
}

int32_t VyxSetStringW(int32_t handle, int32_t id, const char16_t *t)
{
    log("VyxSetStringW", handle, id, t);
    FAIL_IF_SET("VyxSetStringW");
    // A null text is stored as an empty one, so VyxGetStringW afterwards returns a pointer, not
    // null. Assigning may also invalidate a pointer that VyxGetStringW gave out earlier for this
    // entry.
    state().strings[{handle, id}] = t ? t : u"";
    return 0;
}

int32_t VyxSetString2W(int32_t handle, int32_t id, int32_t index, const char16_t *t)
{
    log("VyxSetString2W", handle, id, index, t);
    return -1;
}

int32_t VyxSetString3W(int32_t id, const char16_t *t)
{
    log("VyxSetString3W", id, t);
    FAIL_IF_SET("VyxSetString3W");
    state().globalStrings[id] = t ? t : u"";
    // The queue id returns a position in the queue instead of a status, so 0 there means the first
    // link. A link already queued is not added again: queueing a, b, a on an empty queue returns
    // 0, 1, 0 and leaves two entries.
    if (id != vyx::kGlobalQueueLink)
        return 0;
    std::vector<std::u16string> &queue = state().linkQueue;
    auto found = std::find(queue.begin(), queue.end(), state().globalStrings[id]);
    if (found != queue.end())
        return static_cast<int32_t>(found - queue.begin());
    queue.push_back(state().globalStrings[id]);
    return static_cast<int32_t>(queue.size() - 1);
}

int32_t VyxSetString7W(int32_t id, int32_t index, const char16_t *t)
{
    log("VyxSetString7W", id, index, t);
    return 0;
}

#ifndef FAKE_VALIDATOR_OMIT_EXPORT
// Defining FAKE_VALIDATOR_OMIT_EXPORT builds a library that lacks just this function, so looking
// it up by name fails there.
int32_t VyxSetString8W(int32_t handle, int32_t id, const char16_t *key, const char16_t *t)
{
    log("VyxSetString8W", handle, id, key, t);
    return -1;
}
#endif

int32_t VyxSpellCheck(intptr_t owner, int32_t code, const char *t, int32_t flags)
{
    log("VyxSpellCheck", owner, code, t, flags);
    return -1;
}

int32_t VyxSpellCheck2(intptr_t owner, int32_t code, const char *t, int32_t flags)
{
    log("VyxSpellCheck2", owner, code, t, flags);
    return -1;
}

int32_t VyxSpellCheckW(intptr_t owner, int32_t code, const char16_t *t, int32_t flags)
{
    log("VyxSpellCheckW", owner, code, t, flags);
    // Of the five spelling functions, only this one reports 0; the others log the call and return
    // -1.
    return 0;
}

int32_t VyxSpellCheck2W(intptr_t owner, int32_t code, const char16_t *t, int32_t flags)
{
    log("VyxSpellCheck2W", owner, code, t, flags);
    return -1;
}

int32_t VyxSpellCheck3W(intptr_t owner, int32_t code, const char16_t *t, int32_t flags)
{
    log("VyxSpellCheck3W", owner, code, t, flags);
    return -1;
}

int32_t VyxWriteToRegistry(intptr_t owner, int32_t configHandle, int32_t flags)
{
    log("VyxWriteToRegistry", owner, configHandle, flags);
    // The hook is optional, hence the test before the call. It runs before this function returns
    // and after the call was logged, so it already finds this line in the log.
    if (state().onWriteToRegistry)
        state().onWriteToRegistry();
    return 0;
}

} // extern "C"
