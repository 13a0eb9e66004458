#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Whether the system is short of memory. Linux hands out memory it may not have (overcommit),
// so a trial allocation never fails; the kernel's own estimate of what can still be had
// without swapping is asked instead.

// MemAvailable and MemTotal of a /proc/meminfo text, in bytes; none when absent.
struct MemoryFigures
{
    uint64_t available = 0;
    uint64_t total = 0;
};
std::optional<MemoryFigures> parseMemInfo(std::string_view text);
// Low: less than 64 MiB available, or less than 2 % of the total. False when the figures
// cannot be read.
bool isMemoryLow(const MemoryFigures &figures);
bool memoryIsLow();
