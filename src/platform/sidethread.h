#pragma once

#include <functional>
#include <pthread.h>

// Starts work on a thread of its own that the scheduler keeps off the processor the caller runs
// on, so that work started to run beside the caller does not take the caller's processor from
// it (on a virtual machine a new thread often lands there and the caller waits until one of
// the two is moved). With a single processor allowed the thread may run anywhere. False, with
// the work not started, when no thread could be made. With joinable null the thread is
// detached; otherwise the caller joins it.
bool startSideThread(std::function<void()> work, pthread_t *joinable);
