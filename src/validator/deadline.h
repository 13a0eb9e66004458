#pragma once

#include <chrono>
#include <cstdint>

namespace validator {

// The moment a check must give up by. Long loops ask often, so the clock is read only on every
// 64th question; once passed, it stays passed.
class Deadline
{
public:
    // No limit.
    Deadline() = default;
    // `seconds` from now; 0 or less means no limit.
    explicit Deadline(int32_t seconds);

    int32_t seconds() const { return m_seconds; }
    bool limited() const { return m_seconds > 0; }

    bool passed()
    {
        if (m_passed)
            return true;
        if (m_seconds <= 0 || (++m_questions & 63) != 0)
            return false;
        return passedNow();
    }
    // Reads the clock at once.
    bool passedNow();
    // Whether a question found the time up; the clock is not read.
    bool expired() const { return m_passed; }

private:
    std::chrono::steady_clock::time_point m_end;
    int32_t m_seconds = 0;
    uint32_t m_questions = 0;
    bool m_passed = false;
};

} // namespace validator
