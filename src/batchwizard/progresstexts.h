#pragma once

#include <cstdint>
#include <string>

// Progress of a run.

// The bar value that setProgress flags ask for: 0x1 zero, 0x2 current + value, 0x4 the
// value, 0x8 100; -1 for no change.
int32_t progressBarValue(int32_t current, int32_t value, uint32_t flags);
// "Overall: 40% Complete"
std::u16string overallProgressTitle(int32_t percent);
// "Overall: 40% [4<>10]"
std::u16string overallCountsTitle(int32_t percent, int32_t done, int32_t total);
// "Report Pages: 50% [1<>2]"; empty when there are no pages.
std::u16string reportPagesTitle(int32_t done, int32_t pages);
// "Links: 25% [1<>4]"; empty unless total > 0 and checked >= 0.
std::u16string linkCheckTitle(int32_t checked, int32_t total);
