#include "batchjob/reportspill.h"

#include "foundation/filestorew.h"
#include "platform/utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// Writes all of data at offset; false on any failure.
bool writeAll(int fd, const char *data, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

bool readAll(int fd, char *data, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

void putLength(std::string &out, uint32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

} // namespace

ReportSpill::ReportSpill(std::string folder) : m_folder(std::move(folder))
{
}

ReportSpill::~ReportSpill()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReportSpill::openFile()
{
    if (m_fd >= 0)
        return true;
    if (m_failed)
        return false;
    std::string folder = m_folder;
    if (folder.empty()) {
        const char *temp = std::getenv("TMPDIR");
        folder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    }
    // Nameless where the file system allows it; otherwise named, then unlinked at once.
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        std::string pattern = folder + "/tessaline-report-XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(pattern.c_str());
    }
    m_failed = m_fd < 0;
    return !m_failed;
}

bool ReportSpill::store(const FileStoreW &part, int64_t &offset, uint32_t &length)
{
    // Each line as its UTF-8 length and bytes.
    std::string record;
    const int lines = part.getLineCount();
    for (int i = 0; i < lines; ++i) {
        const StrStoreW *line = part.getAt(static_cast<uint32_t>(i));
        const std::string bytes = line != nullptr ? utf16ToUtf8(line->view()) : std::string();
        putLength(record, static_cast<uint32_t>(bytes.size()));
        record += bytes;
    }
    if (record.size() > UINT32_MAX)
        return false;
    // The place is taken under the lock and written outside it: workers spill side by side.
    int fd = -1;
    int64_t at = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!openFile())
            return false;
        fd = m_fd;
        at = m_end;
        m_end += static_cast<int64_t>(record.size());
    }
    if (!writeAll(fd, record.data(), record.size(), at))
        return false; // the place stays unused
    offset = at;
    length = static_cast<uint32_t>(record.size());
    return true;
}

bool ReportSpill::load(int64_t offset, uint32_t length, FileStoreW &out)
{
    std::vector<char> record(length);
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 || offset < 0 || offset + length > m_end)
            return false;
        fd = m_fd;
    }
    // The file stays open as long as the store: read outside the lock.
    if (!readAll(fd, record.data(), length, offset))
        return false;
    size_t at = 0;
    while (at + 4 <= record.size()) {
        uint32_t size = 0;
        std::memcpy(&size, record.data() + at, 4);
        at += 4;
        if (size > record.size() - at)
            return false;
        auto *line = new StrStoreW(utf8ToUtf16(std::string_view(record.data() + at, size)).c_str());
        at += size;
        // One stored line is one line: added as it is, never split again.
        out.add(line);
    }
    return at == record.size();
}

int64_t ReportSpill::size() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}
