// What the libraries the tests preload into the real program share.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// Declares mode, the optional argument of an open-like call, read only when flags say it is
// there.
#define MODE_ARGUMENT(flags, mode)                                                                 \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        mode = va_arg(arguments, mode_t);                                                          \
        va_end(arguments);                                                                         \
    }

// Whether the descriptor fd leads to the first length bytes of path, as /proc tells.
static inline int descriptorLeadsTo(int fd, const char *path, size_t length)
{
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, target, sizeof target);
    return size >= 0 && (size_t)size == length && memcmp(target, path, length) == 0;
}
