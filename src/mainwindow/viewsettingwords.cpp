/*
 * Copies six flag words out of two settings objects and back, and lets callers pick one by
 * FlagWord.
 */
#include "mainwindow/viewsettingwords.h"

#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"

ViewSettingWords ViewSettingWords::of(const interfaceclass &settings, const prgconfigclass &options)
{
    // Filled by position, so the order must match the members in the header.
    return {{settings.Flags40}, {settings.Flags2V45}, {settings.Flags3},
            {settings.Flags4},  {settings.Flags5},    {options.Flags40}};
}

// Writes whole words: a change made to the settings after of() was called is overwritten.
void ViewSettingWords::storeTo(interfaceclass &settings, prgconfigclass &options) const
{
    settings.Flags40 = flags40.word;
    settings.Flags2V45 = flags2V45.word;
    settings.Flags3 = flags3.word;
    settings.Flags4 = flags4.word;
    settings.Flags5 = flags5.word;
    options.Flags40 = options40.word;
}

uint32_t &ViewSettingWords::word(FlagWord which)
{
    switch (which) {
    case FlagWord::Flags40:
        return flags40.word;
    case FlagWord::Flags2V45:
        return flags2V45.word;
    case FlagWord::Flags3:
        return flags3.word;
    case FlagWord::Flags4:
        return flags4.word;
    case FlagWord::Flags5:
        return flags5.word;
    case FlagWord::Options40:
        // Leaves the switch so that every path reaches a return.
        break;
    }
    return options40.word;
}

uint32_t ViewSettingWords::word(FlagWord which) const
{
    // Shares the switch above; the cast is only read through.
    return const_cast<ViewSettingWords *>(this)->word(which);
}
