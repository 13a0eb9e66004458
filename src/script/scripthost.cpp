/*
 * Gives hosts that do not override the launcher the system's one.
 */
#include "script/scripthost.h"

#include "platform/processlauncher.h"

ProcessLauncher &ScriptHost::processLauncher()
{
    return systemProcessLauncher();
}
