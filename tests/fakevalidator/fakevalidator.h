#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A scriptable stand-in of the validator library for the editor's tests: the same 58 exports
// over in-memory values a test sets, and a log of every call. It is a shared library (built
// as fakevalidator_full and two variants); a test loads it with dlopen, finds its state with
// dlsym("fakeValidatorState"), and either lets the editor's loader bind it or binds it itself
// (FakeValidatorLibrary in fakevalidatorlibrary.h does that for a scope).
//
// Reading values: a getter answers from the maps below (an absent value reads as 0 for plain
// integers, -1 for indexed ones, null for texts). Setters store into the same maps, so what
// the editor sets can be read back. Handles are plain numbers: VyxGetNewHandle hands out
// nextHandle, counting up, and keeps it in liveHandles until VyxFreeHandle.
//
// Scripting a result: take a handle (newHandle() or any number), then addMessage() per
// message and setNamedArray() per named value; the counts 6003, 6000, 6001, 6007 and 6008
// follow the messages. Links: the arrays named in vyx_api.h (kArrayLinks ...) and, per link
// text, its absolute address in keyedResultStrings (42001; absent reads as null, and 9006 is
// then read from `strings`). The link checker: VyxSetString3W 17009 appends to linkQueue (an
// address queued before keeps its index) and returns the index; its results are read from
// keyedIntegers (25003, 25007, and the media-type classes 25009/25014-25016: absent reads as
// -1) and keyedStrings (24000, 24001, 24004: absent reads as null), keyed by the address or
// media type. Failures: put a function's name in `failures` and it returns that
// value without doing its work. Assertions: `calls` holds "Name(arg,...)" per call, texts
// with non-ASCII characters as '?'; callsNamed() picks one function's calls.
struct FakeValidatorState
{
    // One message of a result, as the library's indexed values describe it.
    struct Message
    {
        int32_t type = 1;                        // 15000: 1 error, 2 warning, 3 message, 4 comment
        int32_t line = 1;                        // 15001, 1-based
        int32_t column = 1;                      // 15002, 1-based within the line
        int32_t length = 0;                      // 15003
        uint32_t flags = 0;                      // 15013: 0x1 styles, 0x2 accessibility
        std::u16string text;                     // 12001
        std::u16string category;                 // 12004
        std::optional<std::u16string> extraText; // 12006; absent reads as null
        int32_t programFlag = -1;                // 15005
        int32_t programFlag2 = -1;               // 15014
        int32_t id = -1;                         // 15015
        int32_t canDisable = 1;                  // 15017

        static Message make(int32_t type, std::u16string text = {}, std::u16string category = {},
                            uint32_t flags = 0, int32_t line = 1, int32_t column = 1,
                            int32_t length = 0)
        {
            Message m;
            m.type = type;
            m.text = std::move(text);
            m.category = std::move(category);
            m.flags = flags;
            m.line = line;
            m.column = column;
            m.length = length;
            return m;
        }
    };
    // A named value or array of a result: index through 23000, length through 15008, texts
    // through 20000, integers through 45000.
    struct NamedArray
    {
        std::u16string name;
        std::vector<std::u16string> texts;
        std::vector<int32_t> integers;
    };

    // Library-wide integers (VyxGetInteger3EZ): 16000 version, 16002 link threads, 16009 edition.
    std::map<int32_t, int32_t> globalIntegers{{16000, 150401}, {16002, 0}, {16009, 1}};
    std::map<int32_t, std::u16string> globalStrings;               // VyxSetString3W
    std::map<int32_t, uint32_t> globalFlags;                       // VyxSetFlag2
    std::map<int32_t, intptr_t> pointers;                          // VyxSetPointer
    std::map<std::pair<int32_t, int32_t>, int32_t> integers;       // handle, id: VyxGetIntegerEZ
    std::map<std::pair<int32_t, int32_t>, std::u16string> strings; // handle, id: VyxGetStringW
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::u16string>
        indexedStrings; // handle, id, index: VyxGetString2W
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t>
        indexedIntegers;                                    // handle, id, index: VyxGetInteger2EZ
    std::map<std::pair<int32_t, int32_t>, uint32_t> flags;  // handle, id: VyxGetFlag
    std::map<int32_t, std::vector<NamedArray>> namedArrays; // handle: arrays by index
    std::map<std::pair<int32_t, int32_t>, std::u16string> nameTables;    // table, index: 27000 ...
    std::map<int32_t, int32_t> messageCounts;                            // handle: messages added
    std::map<std::pair<int32_t, std::u16string>, int32_t> keyedIntegers; // id, key
    std::map<std::pair<int32_t, std::u16string>, std::u16string> keyedStrings; // id, key
    std::map<std::tuple<int32_t, int32_t, std::u16string>, std::u16string>
        keyedResultStrings;                // handle, id, key: VyxGetString8W
    std::vector<std::u16string> linkQueue; // 17009, in the order queued
    // A function named here returns the value instead of doing its work.
    std::map<std::string, int32_t> failures;
    // Every call: name and arguments, texts in UTF-8 ("VyxSetString3W(17006,15.0401)").
    std::vector<std::string> calls;
    std::set<int32_t> liveHandles; // made by VyxGetNewHandle or newHandle, not yet freed;
                                   // VyxHandle gives 2 for them (the fake keeps no kinds)
    int32_t nextHandle = 1;
    int32_t runJobResult = 500;
    int32_t optionsResult = 1;
    // Runs in VyxWriteToRegistry, where the real library writes the settings file.
    std::function<void()> onWriteToRegistry;

    // The helpers are inline: the test and the library each have them, working on the one
    // state inside the library.
    void reset() { *this = FakeValidatorState(); }
    std::vector<std::string> callsNamed(const std::string &name) const
    {
        std::vector<std::string> found;
        for (const std::string &c : calls)
            if (c.compare(0, name.size() + 1, name + "(") == 0)
                found.push_back(c);
        return found;
    }
    // A new live handle, as VyxGetNewHandle gives one, without a log entry.
    int32_t newHandle()
    {
        liveHandles.insert(nextHandle);
        return nextHandle++;
    }
    // Appends a message to the handle's result; returns its 1-based index.
    int32_t addMessage(int32_t handle, const Message &message)
    {
        const int32_t i = ++messageCounts[handle];
        const std::pair<int32_t, int32_t> values[] = {
            {15000, message.type},         {15001, message.line},
            {15002, message.column},       {15003, message.length},
            {15005, message.programFlag},  {15013, static_cast<int32_t>(message.flags)},
            {15014, message.programFlag2}, {15015, message.id},
            {15017, message.canDisable}};
        for (const auto &[id, value] : values)
            indexedIntegers[{handle, id, i}] = value;
        indexedStrings[{handle, 12001, i}] = message.text;
        indexedStrings[{handle, 12004, i}] = message.category;
        if (message.extraText)
            indexedStrings[{handle, 12006, i}] = *message.extraText;
        integers[{handle, 6003}] = i;
        const int32_t countId = message.type == 1   ? 6000
                                : message.type == 2 ? 6001
                                : message.type == 3 ? 6007
                                : message.type == 4 ? 6008
                                                    : 0;
        if (countId != 0)
            ++integers[{handle, countId}];
        return i;
    }
    // Adds (or replaces) a named array of the handle's result; returns its index.
    int32_t setNamedArray(int32_t handle, const std::u16string &name,
                          std::vector<std::u16string> texts, std::vector<int32_t> integers = {})
    {
        std::vector<NamedArray> &arrays = namedArrays[handle];
        for (size_t i = 0; i < arrays.size(); ++i) {
            if (arrays[i].name == name) {
                arrays[i] = NamedArray{name, std::move(texts), std::move(integers)};
                return static_cast<int32_t>(i);
            }
        }
        arrays.push_back(NamedArray{name, std::move(texts), std::move(integers)});
        return static_cast<int32_t>(arrays.size() - 1);
    }
};

extern "C" {
// Exported beside the 58 functions; the test finds it with dlsym.
FakeValidatorState *fakeValidatorState();
typedef FakeValidatorState *(*FakeValidatorStateFn)();
}
