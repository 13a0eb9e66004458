/*
 * Decides whether memory is short by reading /proc/meminfo, turning two of its fields into bytes
 * and comparing them with a limit. A file that cannot be read, or a field that is absent or
 * malformed, counts as not low.
 */
#include "batchjob/memorycheck.h"

#include "platform/fileservices.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr uint64_t kLowFloor = 64ull * 1024 * 1024;

// The value in kB of "<name>:   <n> kB", converted to bytes.
std::optional<uint64_t> fieldOf(std::string_view text, std::string_view name)
{
    size_t at = 0;
    while ((at = text.find(name, at)) != std::string_view::npos) {
        // The name counts only at the start of a line and directly before a colon, so a longer
        // field name that contains it is passed over and the search goes on behind it.
        const bool lineStart = at == 0 || text[at - 1] == '\n';
        const size_t colon = at + name.size();
        if (lineStart && colon < text.size() && text[colon] == ':') {
            size_t digits = text.find_first_not_of(' ', colon + 1);
            if (digits == std::string_view::npos)
                return std::nullopt;
            uint64_t kilobytes = 0;
            const auto [end, error] =
                std::from_chars(text.data() + digits, text.data() + text.size(), kilobytes);
            // The limit is tested before multiplying, since the product would wrap round in 64
            // bits.
            if (error != std::errc() || kilobytes > UINT64_MAX / 1024)
                return std::nullopt;
            return kilobytes * 1024;
        }
        at = colon;
    }
    return std::nullopt;
}

} // namespace

std::optional<MemoryFigures> parseMemInfo(std::string_view text)
{
    const std::optional<uint64_t> available = fieldOf(text, "MemAvailable");
    const std::optional<uint64_t> total = fieldOf(text, "MemTotal");
    if (!available || !total)
        return std::nullopt;
    return MemoryFigures{*available, *total};
}

bool isMemoryLow(const MemoryFigures &figures)
{
    // The larger limit applies: with 1 GiB in total, 2 % is about 20 MiB and the 64 MiB floor
    // decides; with 8 GiB the limit is about 164 MiB.
    return figures.available < std::max(kLowFloor, figures.total / 50);
}

bool memoryIsLow()
{
    std::string text;
    int error = 0;
    if (!readWholeFile("/proc/meminfo", text, error))
        return false;
    const std::optional<MemoryFigures> figures = parseMemInfo(text);
    return figures && isMemoryLow(*figures);
}
