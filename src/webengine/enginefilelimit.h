#pragma once

#include <sys/resource.h>

// A page's request for a file it shows holds two of the engine's shared memory descriptors
// until the engine has followed it on to the file held for it, and in a slow process (a busy
// machine, a sanitizer) all of a page's requests hold theirs at once: the 8,192 the engine
// raises its own soft open-file limit to ran out at some 4,000 scripts. Programs we start get
// the limit we started with all the same (platform/startingfilelimit.h).

// Enough for any page. Each of the engine's shared memory descriptors is mapped too, and a
// process may hold some 65,530 mappings (vm.max_map_count): past them an allocation fails and
// the editor may end, so a hostile page must run out of descriptors first.
inline constexpr rlim_t kMostOpenFiles = 32768;

// Raises the soft open-file limit to the hard one, up to kMostOpenFiles; before the engine
// starts. Never lowers it; nothing where it cannot be read or raised.
void raiseEngineFileLimit();
