// Appends and assigns texts of growing size with StrStoreW and std::u16string
// and prints the time of each and their ratio.
#include "foundation/strstorew.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the fastest of five runs, the one least disturbed by other load. The work is called again
// each time, so it must start from fresh state itself.
template <class Work>
double bestSeconds(Work &&work)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Writes to a volatile must be carried out, so the lengths added here keep the compiler from
// dropping the measured work as unused.
volatile size_t g_sink = 0;

} // namespace

int main()
{
    std::vector<std::u16string> pieces;
    // Doubling from 1 to 4096 gives 13 pieces, 8191 units together.
    for (size_t size = 1; size <= 4096; size *= 2)
        pieces.emplace_back(size, u'x');

    constexpr int kRounds = 2000;
    const double ours = bestSeconds([&] {
        for (int round = 0; round < kRounds; ++round) {
            // New objects each round make the growth from empty part of the time. With the
            // separators, built ends at 8204 units, while assigned takes ever longer texts and
            // ends at 4096.
            StrStoreW built;
            StrStoreW assigned;
            for (const std::u16string &piece : pieces) {
                built.append(piece.c_str(), static_cast<int>(piece.size()));
                built.appendChar(u';');
                assigned.setStringAndStringLength(piece.c_str(), static_cast<int>(piece.size()));
            }
            g_sink = g_sink + built.getLength() + assigned.getLength();
        }
    });
    // The same steps in the same order as above, so that the ratio compares only the two string
    // types.
    const double standard = bestSeconds([&] {
        for (int round = 0; round < kRounds; ++round) {
            std::u16string built;
            std::u16string assigned;
            for (const std::u16string &piece : pieces) {
                built.append(piece);
                built.push_back(u';');
                assigned.assign(piece);
            }
            g_sink = g_sink + built.size() + assigned.size();
        }
    });
    // The times are for all 2000 rounds together, turned from seconds into milliseconds.
    std::printf("StrStoreW        %8.3f ms\n", ours * 1e3);
    std::printf("std::u16string   %8.3f ms\n", standard * 1e3);
    std::printf("ratio (StrStoreW / std::u16string): %.2f\n", ours / standard);
    return 0;
}
