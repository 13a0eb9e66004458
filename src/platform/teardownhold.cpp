/*
 * One process-wide atomic counts the living holds; holdForTheRun adds a single hold however often
 * it is called.
 */
#include "platform/teardownhold.h"

#include <atomic>

namespace {

std::atomic<int> s_holds{0};

} // namespace

TeardownHold::TeardownHold()
{
    ++s_holds;
}

TeardownHold::~TeardownHold()
{
    --s_holds;
}

void TeardownHold::holdForTheRun()
{
    static const TeardownHold held;
}

bool TeardownHold::isHeld()
{
    return s_holds.load() > 0;
}
