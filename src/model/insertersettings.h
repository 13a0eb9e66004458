#pragma once

class QvRegistryExW;

// Gives the settings reader and writer the inserters' part: every inserter's placement in the
// Interface key and its configuration file in the Options key (read, never written), and the
// default files. The hooks make the five inserters of the run-time state on first use, so this
// is called once at start-up, before the settings are read.
void installInserterSettingsHooks();

// The hooks' work, on the inserters of the run-time state; false when a value failed.
[[nodiscard]] bool readWriteInserterPlacements(QvRegistryExW &registry, bool write);
[[nodiscard]] bool readInserterConfigFiles(QvRegistryExW &registry);
