/*
 * Works out notice bits and tip indexes from its arguments alone and stores nothing itself.
 */
#include "mainwindow/noticepolicy.h"

namespace NoticePolicy {

bool isDue(uint32_t flagWord, uint32_t bit, bool started, uint32_t flags)
{
    return ((flagWord & bit) && started) || (flags & kForce);
}

uint32_t afterClose(uint32_t flagWord, uint32_t bit, bool doNotShowAgain)
{
    return doNotShowAgain ? (flagWord & ~bit) : (flagWord | bit);
}

int clampedTipIndex(int stored, int count)
{
    return stored >= count ? count - 1 : stored;
}

int nextTipIndex(int index, int count)
{
    // A negative index such as -1 gives 0, the first tip; with 5 tips, 4 wraps to 0.
    return index + 1 >= count ? 0 : index + 1;
}

int previousTipIndex(int index, int count)
{
    return index - 1 < 0 ? count - 1 : index - 1;
}

} // namespace NoticePolicy
