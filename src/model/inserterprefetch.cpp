#include "model/inserterprefetch.h"

#include "model/inserterconfigread.h"
#include "platform/utf.h"
#include "platform/warmupthread.h"

InserterPrefetch::InserterPrefetch(const StrStoreW &path) : m_path(path) {}

InserterPrefetch::~InserterPrefetch() = default;

std::shared_ptr<InserterPrefetch> InserterPrefetch::start(const StrStoreW &path)
{
    auto prefetch = std::make_shared<InserterPrefetch>(path);
    // The helper keeps the reading alive until it is done, whoever still wants it.
    if (!WarmUpThread::runAhead([prefetch] { prefetch->run(); }))
        return nullptr; // no thread to spare: the build reads the file
    return prefetch;
}

void InserterPrefetch::run()
{
    m_before = stampOf(m_path);
    try {
        auto read = std::make_unique<InserterConfigurationRead>();
        readInserterConfiguration(m_path, *read);
        m_read = std::move(read);
    } catch (...) {
        // Whatever went wrong here, the build reads the file itself and meets it there.
    }
    m_after = stampOf(m_path);
    m_done.store(true, std::memory_order_release);
}

std::unique_ptr<InserterConfigurationRead> InserterPrefetch::take(const StrStoreW &path)
{
    if (!isDone() || m_read == nullptr || path.view() != m_path.view())
        return nullptr;
    if (m_before != m_after || stampOf(path) != m_after)
        return nullptr;
    return std::move(m_read);
}

FileStamp InserterPrefetch::stampOf(const StrStoreW &path)
{
    return fileStampOf(utf16ToUtf8(path.view()));
}
