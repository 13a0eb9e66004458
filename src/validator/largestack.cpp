#include "validator/largestack.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <utility>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace validator {

namespace {

// One piece of work handed to a worker, and its outcome.
struct TaskState
{
    std::function<void()> work;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    void run()
    {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr; // whatever the work holds goes before the caller is woken
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    }
};

// Virtual size only: pages are committed as deep documents reach them.
constexpr size_t kStackSize = size_t(256) << 20;
// More simultaneous checks than this wait for a thread to come free.
constexpr size_t kMaxWorkers = 64;
// After a task, stack pages deeper than this below the worker's idle frame go back to the
// system, so one deep document does not keep its stack for the life of the program.
constexpr uintptr_t kKeptStack = uintptr_t(256) << 10;
// Kept clear of the end of a caller's stack (its guard page and what follows the check).
constexpr uintptr_t kStackMargin = uintptr_t(64) << 10;

// The lowest usable address of this thread's stack, 0 when it cannot be told.
uintptr_t stackLimitOfThisThread()
{
    uintptr_t limit = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void *address = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address) {
        (void)pthread_attr_getguardsize(&attributes, &guard);
        limit = reinterpret_cast<uintptr_t>(address) + guard + kStackMargin;
    }
    pthread_attr_destroy(&attributes);
    return limit;
}

// Bytes of stack still free below the caller's frame.
size_t freeStackHere()
{
    thread_local const uintptr_t limit = stackLimitOfThisThread();
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return limit != 0 && here > limit ? here - limit : 0;
}

class WorkerPool
{
public:
    static WorkerPool &instance()
    {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (pthread_t thread : m_threads)
            pthread_join(thread, nullptr);
    }

    // False when no worker thread exists and none can be started.
    bool submit(std::shared_ptr<TaskState> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return false;
        m_queue.push_back(std::move(task));
        if (m_queue.size() > m_idle && m_threads.size() < kMaxWorkers)
            startWorker();
        if (m_threads.empty()) {
            m_queue.pop_back();
            return false;
        }
        m_wake.notify_one();
        return true;
    }

private:
    WorkerPool() = default;

    void startWorker()
    {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return;
        pthread_t thread;
        if (pthread_attr_setstacksize(&attributes, kStackSize) == 0 &&
            pthread_create(&thread, &attributes, threadMain, this) == 0)
            m_threads.push_back(thread);
        pthread_attr_destroy(&attributes);
    }

    static void *threadMain(void *pool)
    {
        static_cast<WorkerPool *>(pool)->serve();
        return nullptr;
    }

    void serve()
    {
        uintptr_t stackLow = 0;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void *address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0)
                stackLow = reinterpret_cast<uintptr_t>(address);
            pthread_attr_destroy(&attributes);
        }
        for (;;) {
            std::shared_ptr<TaskState> task;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_idle;
                m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                --m_idle;
                if (m_queue.empty())
                    return; // stopping
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            task->run();
            task.reset();
            releaseStackBelowHere(stackLow);
        }
    }

    static void releaseStackBelowHere(uintptr_t stackLow)
    {
        static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        char marker = 0;
        uintptr_t here = reinterpret_cast<uintptr_t>(&marker);
        if (stackLow == 0 || here < stackLow + kKeptStack + page)
            return;
        uintptr_t begin = (stackLow + page - 1) & ~(page - 1);
        uintptr_t end = (here - kKeptStack) & ~(page - 1);
        if (end > begin && madvise(reinterpret_cast<void *>(begin), end - begin, MADV_FREE) != 0)
            (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<TaskState>> m_queue;
    std::vector<pthread_t> m_threads;
    size_t m_idle = 0; // workers waiting for a task
    bool m_stopping = false;
};

} // namespace

void runWithLargeStack(const std::function<void()> &work, size_t stackNeeded)
{
    if (freeStackHere() >= stackNeeded) {
        work();
        return;
    }
    auto task = std::make_shared<TaskState>();
    task->work = work;
    if (!WorkerPool::instance().submit(task)) {
        work(); // no thread to be had: run here, on the caller's stack
        return;
    }
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(task->mutex);
        task->finished.wait(lock, [&] { return task->done; });
        failure = task->failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace validator
