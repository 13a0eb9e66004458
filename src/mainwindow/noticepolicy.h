#pragma once

#include <cstdint>

// The rules of the one-time notices and of stepping through the tips.
namespace NoticePolicy {

// ShowNotice flags.
constexpr uint32_t kForce = 0x1; // shown even while its bit is clear
constexpr uint32_t kModal = 0x2;

// A notice is due while its bit is set once the program has started, or when forced.
bool isDue(uint32_t flagWord, uint32_t bit, bool started, uint32_t flags);
// The flag word after the notice closed: "do not show this again" clears the bit, else it is
// set (a forced notice left unchecked comes back).
uint32_t afterClose(uint32_t flagWord, uint32_t bit, bool doNotShowAgain);

// Tips: the stored index clamped into the table (the last tip beyond it); negative stays
// negative, so that the first tip follows.
int clampedTipIndex(int stored, int count);
int nextTipIndex(int index, int count);
int previousTipIndex(int index, int count);

} // namespace NoticePolicy
