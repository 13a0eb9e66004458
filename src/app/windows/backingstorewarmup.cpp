#include "app/windows/backingstorewarmup.h"

#include "platform/warmupthread.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

constexpr uintptr_t kPagesPerSlice = 64; // the most finish() waits for once the helper runs

} // namespace

struct BackingStoreWarmUp::Job
{
    uintptr_t first = 0; // page-aligned start of the image's whole pages
    uintptr_t end = 0;   // page-aligned end
    uintptr_t pageSize = 4096;
    std::atomic<bool> stop{false};
    // Declared last, so that it goes first: its end waits for the pages still being mapped.
    std::unique_ptr<WarmUpThread> work;

    void run()
    {
        const uintptr_t slice = kPagesPerSlice * pageSize;
        for (uintptr_t at = first; at < end && !stop.load(std::memory_order_acquire);
             at += slice) {
            const uintptr_t length = std::min(slice, end - at);
            // A kernel without it (before 5.14) leaves the faults to the paint, as before.
            if (madvise(reinterpret_cast<void *>(at), length, MADV_POPULATE_WRITE) != 0)
                break;
            // One read of each page from user mode as well: where the hypervisor shadows the
            // page tables, the first user access of a page is the expensive part.
            for (uintptr_t page = at; page < at + length; page += pageSize)
                (void)*reinterpret_cast<const volatile unsigned char *>(page);
        }
    }
};

BackingStoreWarmUp::BackingStoreWarmUp(QWidget &window)
{
    if (!window.isWindow() || !window.isVisible() || window.isMinimized())
        return;
    QBackingStore *store = window.backingStore();
    if (store == nullptr || window.windowHandle() == nullptr)
        return;
    // The first paint sizes the store the same way; sizing it now makes its image exist.
    if (store->size() != window.size())
        store->resize(window.size());
    // Null before the first paint where the screen is scaled: nothing to warm then.
    QPaintDevice *device = store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return;
    const auto &image = *static_cast<const QImage *>(device);
    if (image.isNull())
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    auto job = std::make_unique<Job>();
    job->pageSize = pageSize > 0 ? uintptr_t(pageSize) : 4096;
    const auto bits = reinterpret_cast<uintptr_t>(image.constBits());
    // Whole pages only: the partial ones at either end may hold other allocations.
    job->first = (bits + job->pageSize - 1) & ~(job->pageSize - 1);
    job->end = (bits + uintptr_t(image.sizeInBytes())) & ~(job->pageSize - 1);
    if (job->end <= job->first)
        return;
    Job &started = *job;
    started.work = std::make_unique<WarmUpThread>([&started] { started.run(); });
    // Without a helper the first paint takes the faults itself, as it would without this.
    if (!started.work->isPending())
        return;
    m_window = &window;
    m_handle = window.windowHandle();
    window.installEventFilter(this);
    m_handle->installEventFilter(this);
    m_job = std::move(job);
}

BackingStoreWarmUp::~BackingStoreWarmUp()
{
    finish();
}

bool BackingStoreWarmUp::isRunning() const
{
    return m_job != nullptr;
}

void BackingStoreWarmUp::finish()
{
    if (m_job == nullptr)
        return;
    m_job->stop.store(true, std::memory_order_release);
    // Not begun, it is dropped and never touches the image; under way, it stops within a slice.
    m_job->work->wait();
    m_job.reset();
    if (m_window != nullptr)
        m_window->removeEventFilter(this);
    if (m_handle != nullptr)
        m_handle->removeEventFilter(this);
}

bool BackingStoreWarmUp::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Whatever paints into, resizes or frees the backing store comes through one of these.
    case QEvent::UpdateRequest:
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::PlatformSurface:
        finish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
