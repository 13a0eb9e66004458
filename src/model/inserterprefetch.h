#pragma once

#include "foundation/strstorew.h"
#include "platform/filestamp.h"

#include <atomic>
#include <memory>

struct InserterConfigurationRead;

// An inserter configuration file read on a helper thread ahead of the menu bar's first build,
// which takes what was read only when it is ready and the file is still the one read.
class InserterPrefetch
{
public:
    // Starts reading path; null when no thread can be had.
    static std::shared_ptr<InserterPrefetch> start(const StrStoreW &path);

    const StrStoreW &path() const { return m_path; }
    // Whether the helper is done; nothing waits for it.
    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // What was read from path, when the helper is done and the file has not changed since it
    // began (same file, size and time of writing); null otherwise. Given once.
    std::unique_ptr<InserterConfigurationRead> take(const StrStoreW &path);

    explicit InserterPrefetch(const StrStoreW &path);
    InserterPrefetch(const InserterPrefetch &) = delete;
    InserterPrefetch &operator=(const InserterPrefetch &) = delete;
    ~InserterPrefetch();

private:
    static FileStamp stampOf(const StrStoreW &path);
    void run();

    const StrStoreW m_path;
    std::atomic<bool> m_done{false};
    // Written by the helper before m_done is set; read after it.
    std::unique_ptr<InserterConfigurationRead> m_read; // null when the reading failed
    FileStamp m_before;
    FileStamp m_after;
};
