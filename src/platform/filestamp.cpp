/*
 * Turns a file's stat record into a comparable stamp; the path form looks the file up, following
 * symbolic links, then shares the same conversion.
 */
#include "platform/filestamp.h"

#include <sys/stat.h>

FileStamp fileStampOf(const struct stat &info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedSeconds = info.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return stamp;
}

FileStamp fileStampOf(const std::string &path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return fileStampOf(info);
}
