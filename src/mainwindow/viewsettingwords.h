#pragma once

#include "app/settings/interfaceflags2v45.h"
#include "app/settings/interfaceflags3.h"
#include "app/settings/interfaceflags4.h"
#include "app/settings/interfaceflags40.h"
#include "app/settings/interfaceflags5.h"
#include "app/settings/optionsflags40.h"

#include <cstdint>

class interfaceclass;
class prgconfigclass;

// The flag words the view options read and the view commands flip.
enum class FlagWord : uint8_t {
    Flags40,
    Flags2V45,
    Flags3,
    Flags4,
    Flags5,
    Options40, // the editor options' Flags40
};

// A copy of the view's flag words, so the plans are made and tested without the settings
// objects.
struct ViewSettingWords
{
    InterfaceFlags40 flags40;
    InterfaceFlags2V45 flags2V45;
    InterfaceFlags3 flags3;
    InterfaceFlags4 flags4;
    InterfaceFlags5 flags5;
    OptionsFlags40 options40;

    static ViewSettingWords of(const interfaceclass &settings, const prgconfigclass &options);
    void storeTo(interfaceclass &settings, prgconfigclass &options) const;

    uint32_t &word(FlagWord which);
    uint32_t word(FlagWord which) const;
    bool has(FlagWord which, uint32_t bit) const { return (word(which) & bit) != 0; }
};
