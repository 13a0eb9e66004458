/*
 * Hands the caller's function to a new thread as a heap object that the thread deletes after
 * running it. The processor choice goes into the thread attributes before creation, so it holds
 * from the thread's first instruction.
 */
#include "platform/sidethread.h"

#include <memory>
#include <sched.h>

namespace {

void *runWork(void *work)
{
    const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()> *>(work));
    (*job)();
    return nullptr;
}

// The processors allowed to the calling thread, less the one it runs on now.
void keepOffCallersProcessor(pthread_attr_t &attributes)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    // With processors 2 and 5 allowed and the caller on 2, the thread gets 5; with only 2, removal
    // would leave an empty set.
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < 2 || !CPU_ISSET(here, &allowed))
        return;
    CPU_CLR(here, &allowed);
    (void)pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
}

} // namespace

bool startSideThread(std::function<void()> work, pthread_t *joinable)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    keepOffCallersProcessor(attributes);
    if (joinable == nullptr)
        (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto job = std::make_unique<std::function<void()>>(std::move(work));
    pthread_t thread{};
    // Until creation succeeds job still owns the work, so a failure frees it on return.
    const bool started = pthread_create(&thread, &attributes, runWork, job.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    job.release(); // the thread owns it now
    if (joinable != nullptr)
        *joinable = thread;
    return true;
}
