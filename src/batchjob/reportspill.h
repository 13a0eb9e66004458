#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class FileStoreW;

// Where the report parts of a run wait until their page is written: one nameless file in the
// program's private temporary folder, so a run over many thousands of targets does not hold
// every part in memory. Parts are appended by the workers and read back by the control
// thread. The file vanishes with the store, also when the process is killed.
class ReportSpill
{
public:
    // folder: where the file is made (UTF-8); the system's temporary folder when empty.
    explicit ReportSpill(std::string folder);
    ReportSpill(const ReportSpill &) = delete;
    ReportSpill &operator=(const ReportSpill &) = delete;
    ~ReportSpill();

    // Appends the lines of part; false (nothing stored) when the file cannot be made or
    // written: the caller keeps the part in memory then. Any thread.
    bool store(const FileStoreW &part, int64_t &offset, uint32_t &length);
    // Adds the lines stored at offset to out; false when they cannot be read back.
    bool load(int64_t offset, uint32_t length, FileStoreW &out);
    // Bytes stored so far, with those being written.
    int64_t size() const;

private:
    bool openFile();

    mutable std::mutex m_mutex;
    std::string m_folder;
    int m_fd = -1;
    bool m_failed = false; // the file could not be made: stop trying
    int64_t m_end = 0;
};
