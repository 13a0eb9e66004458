#pragma once

#include <cstdint>

class QWidget;

// BringFormToFront flags.
constexpr uint32_t kFrontDefaults = 0x1; // shorthand for the usual set
constexpr uint32_t kFrontShow = 0x2;
constexpr uint32_t kFrontFocus = 0x4;
constexpr uint32_t kFrontForeground = 0x8;
constexpr uint32_t kFrontActivate = 0x10;
constexpr uint32_t kFrontUnminimize = 0x20;
constexpr uint32_t kFrontRestoreApplication = 0x40;
constexpr uint32_t kFrontKeepRestore = 0x80; // with kFrontDefaults: no application restore

// Restores, shows, raises, focuses and activates a window as the flags ask. A null
// window does nothing.
void BringFormToFront(QWidget *form, uint32_t flags);
