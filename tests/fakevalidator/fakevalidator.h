#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The state of the fake validator library, shared with the test that loaded it.
struct FakeValidatorState
{
    // Library-wide integers (VyxGetInteger3EZ): 16000 version, 16002 link threads, 16009 edition.
    std::map<int32_t, int32_t> globalIntegers{{16000, 150401}, {16002, 0}, {16009, 1}};
    std::map<int32_t, std::u16string> globalStrings;               // VyxSetString3W
    std::map<int32_t, uint32_t> globalFlags;                       // VyxSetFlag2
    std::map<int32_t, intptr_t> pointers;                          // VyxSetPointer
    std::map<std::pair<int32_t, int32_t>, int32_t> integers;       // handle, id: VyxGetIntegerEZ
    std::map<std::pair<int32_t, int32_t>, std::u16string> strings; // handle, id: VyxGetStringW
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::u16string>
        indexedStrings;                                    // VyxGetString2W
    std::map<std::pair<int32_t, int32_t>, uint32_t> flags; // handle, id: VyxGetFlag
    // A function named here returns the value instead of doing its work.
    std::map<std::string, int32_t> failures;
    // Every call: name and arguments, texts in UTF-8 ("VyxSetString3W(17006,15.0401)").
    std::vector<std::string> calls;
    int32_t nextHandle = 1;
    int32_t runJobResult = 500;
    int32_t optionsResult = 1;

    void reset() { *this = FakeValidatorState(); }
    std::vector<std::string> callsNamed(const std::string &name) const;
};

extern "C" {
// Exported beside the 58 functions; the test finds it with dlsym.
FakeValidatorState *fakeValidatorState();
typedef FakeValidatorState *(*FakeValidatorStateFn)();
}
