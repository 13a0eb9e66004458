#pragma once

#include <string>

// One page rewritten by one worker at a time: targets of a run that lead to one file (a page
// and a link to it) are rewritten in turn, each reading what the one before wrote, so that the
// run's own rewriting never looks like a page that changed under a tool.
class PageRewriteTurn
{
public:
    // Waits while another worker has the turn of realPath; an empty path takes no turn.
    explicit PageRewriteTurn(std::string realPath);
    PageRewriteTurn(const PageRewriteTurn &) = delete;
    PageRewriteTurn &operator=(const PageRewriteTurn &) = delete;
    ~PageRewriteTurn();

    const std::string &realPath() const { return m_realPath; }
    // Whether another worker had the turn first: the file held before the wait may have been
    // replaced by its rewriting.
    bool waited() const { return m_waited; }

private:
    std::string m_realPath;
    bool m_waited = false;
};
