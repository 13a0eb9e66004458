/*
 * Hands out settings by reference: the record that prg holds, or else a default one built on first
 * use and kept for the run.
 */
#include "model/modelsettings.h"

#include "app/prgclass.h"
#include "app/settings/interfaceclass.h"
#include "app/settings/prgconfigclass.h"

const interfaceclass &modelInterfaceSettings()
{
    if (prg != nullptr && prg->interfaceSettings != nullptr)
        return *prg->interfaceSettings;
    static const interfaceclass defaults{ScreenGeometry{}};
    return defaults;
}

const prgconfigclass &modelPreferences()
{
    if (prg != nullptr && prg->preferences != nullptr)
        return *prg->preferences;
    static const prgconfigclass defaults;
    return defaults;
}
