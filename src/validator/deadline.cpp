/*
 * Sets a time limit on the steady clock, which wall-clock changes do not move, and latches the
 * moment it passes.
 */
#include "validator/deadline.h"

namespace validator {

// A negative limit is stored as 0, so limited() and passed() treat it as none.
Deadline::Deadline(int32_t seconds) : m_seconds(seconds > 0 ? seconds : 0)
{
    if (m_seconds > 0)
        m_end = std::chrono::steady_clock::now() + std::chrono::seconds(m_seconds);
}

bool Deadline::passedNow()
{
    if (!m_passed && m_seconds > 0)
        m_passed = std::chrono::steady_clock::now() >= m_end;
    return m_passed;
}

} // namespace validator
