#pragma once

#include <cstdint>
#include <string>

struct stat;

// What tells one state of a file from another without reading it: which file the path names
// (device and inode), its size and when it was last written. Equal stamps are taken as the
// same contents.
struct FileStamp
{
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp &other) const = default;
};

FileStamp fileStampOf(const struct stat &info);
// The stamp of the file at path (UTF-8); one that does not exist when it cannot be looked at.
FileStamp fileStampOf(const std::string &path);
