#pragma once

#include <cstddef>
#include <functional>

namespace validator {

// Runs `work` where at least `stackNeeded` bytes of stack are free, and waits for it;
// exceptions are passed on. That is this thread when its stack has the room (most pages),
// otherwise one of a few worker threads with large stacks, kept and reused: the engines recurse
// once per level of nesting in the input, and a fresh thread with a large stack for every job
// would cost more than checking a small page.
void runWithLargeStack(const std::function<void()> &work, size_t stackNeeded);

} // namespace validator
