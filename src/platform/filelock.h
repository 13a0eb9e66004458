#pragma once

#include <string>

// An exclusive lock between processes, held for the object's lifetime, on a lock file
// that exists only while it is held: the holder removes it on release, and a waiter
// that was handed a file removed meanwhile takes the new one. Nothing is left behind.
class FileLock
{
public:
    // Waits until the lock is held; path in UTF-8.
    explicit FileLock(std::string path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // The errno of a failure to take the lock; 0 when it is held.
    int error() const { return m_error; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};
