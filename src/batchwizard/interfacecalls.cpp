/*
 * Hands work from other threads to the context's thread through a queued call and makes the caller
 * wait on the gate's condition. The call record and the gate are held by shared pointers, so a
 * queued call that starts late still finds them after the caller has left. One mutex guards both,
 * so a call is either started or abandoned, not both.
 */
#include "batchwizard/interfacecalls.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

InterfaceCalls::InterfaceCalls(QObject &context)
    : m_context(context), m_gate(std::make_shared<Gate>())
{
}

bool InterfaceCalls::run(const std::function<void()> &work)
{
    if (QThread::currentThread() == m_context.thread()) {
        // Queuing here would deadlock, as this thread would wait for itself.
        work();
        return true;
    }
    struct Call
    {
        bool started = false;
        bool finished = false;
        bool abandoned = false;
    };
    auto call = std::make_shared<Call>();
    std::shared_ptr<Gate> gate = m_gate;
    {
        std::lock_guard lock(gate->mutex);
        if (gate->closed)
            return false;
    }
    // work is the caller's: it is touched only while the caller waits for it.
    QMetaObject::invokeMethod(
        &m_context,
        [gate, call, &work] {
            {
                std::lock_guard lock(gate->mutex);
                if (call->abandoned)
                    return;
                call->started = true;
            }
            try {
                work();
            } catch (...) {
                // An event handler lets nothing escape; the caller goes on either way.
            }
            {
                std::lock_guard lock(gate->mutex);
                call->finished = true;
            }
            gate->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(gate->mutex);
    // Closing releases only callers whose work has not begun; once begun, it still uses the
    // caller's work object, so the caller stays until it finishes.
    gate->changed.wait(lock, [&] { return call->finished || (gate->closed && !call->started); });
    if (call->finished)
        return true;
    call->abandoned = true;
    return false;
}

void InterfaceCalls::close()
{
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->closed = true;
    }
    m_gate->changed.notify_all();
}
