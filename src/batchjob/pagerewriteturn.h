#pragma once

#include <sys/stat.h>

#include <utility>

// One file rewritten by one worker at a time: targets of a run that lead to one file (a page,
// a link to it, another hard link of it) are rewritten in turn, each reading what the one
// before wrote, so that the run's own rewriting neither looks like a page that changed under a
// tool nor is lost under another worker's. A worker that held the file before another's turn
// rewrote it finds a new file at its name when its own turn comes, and holds that one.
class PageRewriteTurn
{
public:
    // Waits while another worker has the turn of the file (its device and inode).
    explicit PageRewriteTurn(const struct stat &file);
    PageRewriteTurn(const PageRewriteTurn &) = delete;
    PageRewriteTurn &operator=(const PageRewriteTurn &) = delete;
    ~PageRewriteTurn();

private:
    std::pair<dev_t, ino_t> m_file;
};
