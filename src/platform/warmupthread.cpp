/*
 * Runs jobs one at a time on a helper thread that the first hand starts. A job goes from Waiting
 * through Running to Finished, or straight to Finished when dropped, and each change is made under
 * the helper's mutex. WarmUpThread shares its job with the queue so that wait can drop it or block
 * on it, while runAhead keeps no handle.
 */
#include "platform/warmupthread.h"

#include "platform/sidethread.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct WarmUpThread::Job
{
    enum class State { Waiting, Running, Finished };

    std::function<void()> work;
    State state = State::Waiting;
};

namespace {

using Job = WarmUpThread::Job;

class HelperThread
{
public:
    // Never destroyed: its thread waits on it until the process ends.
    static HelperThread &instance()
    {
        static HelperThread *const helper = new HelperThread;
        return *helper;
    }

    bool hand(const std::shared_ptr<Job> &job)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            // Set whatever the start returns: a failed one is not tried again, and later calls
            // return false.
            m_started = true;
            m_running = startSideThread([this] { run(); }, nullptr);
        }
        if (!m_running)
            return false;
        m_waiting.push_back(job);
        m_handed.notify_one();
        return true;
    }

    void finishOrDrop(const std::shared_ptr<Job> &job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // run takes jobs under this same mutex, so a Waiting job cannot start between this test
        // and its removal.
        if (job->state == Job::State::Waiting) {
            for (auto at = m_waiting.begin(); at != m_waiting.end(); ++at)
                if (*at == job) {
                    m_waiting.erase(at);
                    break;
                }
            job->state = Job::State::Finished;
            return;
        }
        m_finished.wait(lock, [&job] { return job->state == Job::State::Finished; });
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_handed.wait(lock, [this] { return !m_waiting.empty(); });
                job = std::move(m_waiting.front());
                m_waiting.pop_front();
                job->state = Job::State::Running;
            }
            // Run without the mutex, so other threads can hand over or drop jobs meanwhile.
            job->work();
            // Cleared before Finished is set, so a waiting caller goes on only after the captures
            // are destroyed.
            job->work = nullptr; // what it holds goes here, not with the last owner
            const std::lock_guard<std::mutex> lock(m_mutex);
            job->state = Job::State::Finished;
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Job>> m_waiting;
    bool m_started = false;
    bool m_running = false;
};

} // namespace

WarmUpThread::WarmUpThread(std::function<void()> work)
    : m_job(std::make_shared<Job>())
{
    m_job->work = std::move(work);
    // With no job kept, isPending is false and wait returns at once.
    if (!HelperThread::instance().hand(m_job))
        m_job.reset();
}

void WarmUpThread::wait()
{
    if (m_job == nullptr)
        return;
    HelperThread::instance().finishOrDrop(m_job);
    m_job.reset();
}

bool WarmUpThread::runAhead(std::function<void()> work)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    return HelperThread::instance().hand(job);
}
