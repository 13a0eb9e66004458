#pragma once

#include "app/settings/recentlistkeys.h"

#include <cstdint>

class StrStoreW;
class StringArrayStoreW;

// The Recent Lists of the Batch Wizard: the store keeps up to its maximum (20), the menu
// shows the first 15, the registry keeps 15 under the wizard's "Reopen" key.

constexpr int kRecentListsShown = kRecentListEntries;

// Puts the path at the top; an older entry of the same path goes. Paths compare exactly: two
// names that differ in case are two files.
void addRecentList(StringArrayStoreW &lists, const StrStoreW &path);
// Replaces the store's entries by those kept in the registry.
void loadRecentLists(StringArrayStoreW &lists);
[[nodiscard]] bool saveRecentLists(StringArrayStoreW &lists);
