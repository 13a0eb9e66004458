#pragma once

#include <cstdint>

class QAction;
class QWidget;

// The editor's validator configuration as the Tools and Options commands use it. Every call
// takes the configuration handle, loading the configuration first when there is none.

// The configuration handle; -1 when the library has none to give.
int32_t configurationHandle();
// 1 when the bit of the flag word is set, 0 when clear, -1 when it cannot be read. Unreported:
// menus read their check marks with it as they open.
int32_t readConfigurationFlag(int32_t id, uint32_t bit);
// Sets or clears the bit; a failure is reported. False on failure.
bool writeConfigurationFlag(int32_t id, uint32_t bit, bool on);
// A string of the configuration; null when there is none (or no library).
const char16_t *configurationString(int32_t id);
// VyxHTMLConfiguration with the window as owner; -1 without a library or configuration.
int32_t runConfigurationOperation(QWidget *owner, int32_t operation);
// Checks the item when the flag reads set; greys it when the flag cannot be read.
void showConfigurationFlag(QAction *item, int32_t id, uint32_t bit);
